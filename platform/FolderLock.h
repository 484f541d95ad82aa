#pragma once

#include <QString>

namespace platform {

// Holds an exclusive advisory lock on a folder for its life, so that processes replacing files
// in it take turns. Waits while another holds it. Where the folder cannot be opened or its file
// system has no such locks, it holds nothing and the work goes on unguarded, as it would
// without it.
class FolderLock {
public:
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace platform
