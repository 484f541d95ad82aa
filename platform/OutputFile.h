#pragma once

#include "platform/Descriptor.h"

#include <string>
#include <string_view>

namespace platform {

// A file written from its start, or standard output. A regular file (or a new one) is written
// as a temporary file beside it, which takes its place only at commit(): until then, and when the
// writing fails or stops half way, the file that was there stays as it was. Anything else, a
// pipe or a device, is written directly. Every failure to write, a full disk or a closed pipe
// included, throws std::runtime_error naming the file and the system's reason.
class OutputFile {
public:
    // path "-" is standard output, which is written but left open. A new file gets the
    // permissions the umask leaves of 0666, a replaced one keeps its permissions (and its owner,
    // where the system allows). Where the folder takes no new file, the file is written in place.
    explicit OutputFile(const std::string &path);
    // A temporary file that was not committed is removed.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    void write(std::string_view bytes);
    // Closes the file, so that what the system reports only then (a full network disk) is heard;
    // a temporary file reaches the disk first.
    void close();
    // The temporary file, closed, takes the file's place.
    void commit();
    // Whether the file is written as a temporary one, which leaves it as it was until commit().
    bool replacesAtCommit() const { return !m_temporary.empty(); }

private:
    [[noreturn]] void fail(int error) const;

    std::string m_path;      // as a message names it
    std::string m_target;    // the file a temporary one replaces
    std::string m_temporary; // its name, until it is committed or removed
    Descriptor m_owned;      // none for standard output
    int m_fd = -1;
};

} // namespace platform
