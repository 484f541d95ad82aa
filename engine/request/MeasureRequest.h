#pragma once

#include "engine/filters/ActiveFilter.h"
#include "engine/filters/Matcher.h"
#include "engine/request/MeasureOptions.h"
#include "engine/request/MeasurePolicy.h"

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

class StoredTree;

// What one user action measures, settled once when it is made and read by everything that
// measures for it: the folder in the form of a cache key, whether it is there and on which
// device, the filter prepared for matching, the measuring options with the walk policy they
// give, and the key its totals are cached by. Nothing in it changes afterwards, so the walk's
// threads share it. For a folder that is not there nothing is prepared, as nothing is measured:
// the prepared filter, the policy and the size key are only to be asked for when exists().
class MeasureRequest {
public:
    // folder is absolute, with or without its trailing "/". With stored, a scan loaded from an
    // export, the folder is one of the scan's, which is measured instead of the disk; one file
    // system is then left out of options when the scan gives no devices.
    MeasureRequest(const std::string &folder, ActiveFilter filter, MeasureOptions options,
                   std::shared_ptr<const StoredTree> stored = {});
    MeasureRequest(const MeasureRequest &) = delete;
    MeasureRequest &operator=(const MeasureRequest &) = delete;

    // The folder without its trailing "/" ("/" stays as it is), as the user is shown it.
    const std::string &folder() const { return m_folder; }
    // The folder with exactly one trailing "/": the form of a cache key.
    const std::string &key() const { return m_key; }
    // Whether the folder is there (links followed); when not, error() may say why it could not
    // be looked at (0 when nothing, or no folder, is there).
    bool exists() const { return m_exists; }
    int error() const { return m_error; }
    // The device the folder lies on, which one file system keeps to.
    dev_t device() const { return m_device; }

    const ActiveFilter &filter() const { return m_filter; }
    const PreparedFilter &prepared() const { return *m_prepared; }
    const MeasureOptions &options() const { return m_options; }
    const MeasurePolicy &policy() const { return *m_policy; }
    // What the totals measured under it are cached by.
    const std::string &sizeKey() const { return m_sizeKey; }
    // The loaded scan it measures; null for the live file system.
    const std::shared_ptr<const StoredTree> &stored() const { return m_stored; }
    // Why the subfolder at path, directly in the folder, is left out unopened ("skipped", "other
    // file system"), by the options or as the loaded scan marks it; null when it is measured.
    const char *leftOut(const std::string &path) const;

private:
    std::string m_key;
    std::string m_folder;
    bool m_exists;
    int m_error = 0;
    dev_t m_device = 0;
    ActiveFilter m_filter;
    MeasureOptions m_options;
    std::optional<PreparedFilter> m_prepared;
    std::optional<MeasurePolicy> m_policy;
    std::string m_sizeKey;
    std::shared_ptr<const StoredTree> m_stored;
};
