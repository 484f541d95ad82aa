#pragma once

#include "engine/export/ExportOutput.h"
#include "engine/walk/TreeRecorder.h"
#include "platform/ScratchFile.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Who wrote an export and when, for its header.
struct ExportHeader {
    std::string program;
    std::string version;
    std::int64_t timestamp = 0; // seconds since 1970
};

// Writes what a recording walk meets as the JSON export the disk-usage tools share: [1, 2,
// {header}, root], a folder being an array of its own info object and its items, a file an info
// object. Each item has its name and its apparent and disk size ("asize", "dsize", left out when
// 0); a folder its "dev" where it differs from the folder above (the root always); a file with
// several names its "ino", "nlink" and "hlnkc"; anything else than a folder or a regular file
// "notreg"; what could not be read "read_error"; a folder left unopened "excluded" ("pattern",
// "otherfs", "kernfs"). It streams: it holds one folder's files at most, and only up to a bound.
class ScanExport final : public TreeRecorder {
public:
    // The export of the folder named root (its path), told of as the root's listing first.
    ScanExport(ExportOutput &output, std::string root, const ExportHeader &header);
    // A part of an export, for one thread of the walk: items of a folder on device parent, each
    // written to output whole once done, holding lock, which the parts share; what does not fit
    // in memory meanwhile waits in a scratch file.
    ScanExport(ExportOutput &output, std::mutex &lock, dev_t parent);

    void listing(std::string_view name, const platform::DirReader &dir) override;
    void file(const char *name, const platform::FileStat &status, int error) override;
    void leftOut(const char *name, const char *why, dev_t device) override;
    void listed(const platform::DirReader &dir) override;
    void notEntered(const char *name, const platform::DirReader &dir) override;
    void folderDone(bool whole) override;

    // Ends the export once the walk is over. A root that never opened is written as unreadable
    // when rootUnreadable, else as on a kernel pseudo file system, which the walk does not open.
    // After a walk that stopped early, the export stays without its end, so that no reader takes
    // it for a whole scan.
    void finish(bool rootUnreadable);
    // Writes out what it holds, so that the parts may write after it.
    void flush() { writeOut(true); }

private:
    void openListed();
    void writeOut(bool always);

    ExportOutput &m_output;
    std::string m_root;
    std::string m_text;    // written out in large pieces
    std::string m_listing; // the items met while the folder being listed is, before its info
    std::string m_info;    // that folder's info object, without its closing brace
    bool m_open = false;   // whether its info is written, its items going straight to m_text
    std::vector<dev_t> m_devices; // of the folders open, the root first
    bool m_started = false;
    bool m_stopped = false;
    std::mutex *m_lock = nullptr; // a part's
    platform::ScratchFile m_spill;
};
