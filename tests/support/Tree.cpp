/*
 * Builds test trees in a temporary folder from paths relative to its root. folder, file and
 * symlink first create missing parents through makeParents; the destructor deletes every entry by
 * its raw bytes.
 */
#include "Tree.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The modes are set whatever the umask, so that a test's child running as another user
// can read what the test made.
void makeParents(const std::string &path)
{
    // Tries each prefix that ends before a '/', skipping the leading one: for /t/a/b it tries /t
    // and /t/a, and existing folders just fail.
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string folder = path.substr(0, at);
        if (mkdir(folder.c_str(), 0755) == 0)
            chmod(folder.c_str(), 0755);
    }
}

} // namespace

Tree::Tree()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

Tree::~Tree()
{
    // FTW_DEPTH visits contents before their folder, so each folder is empty when removed;
    // FTW_PHYS removes links, not their targets.
    nftw(root().c_str(), [](const char *path, const struct stat *, int, struct FTW *) {
             std::remove(path);
             return 0;
         },
         64, FTW_DEPTH | FTW_PHYS);
}

std::string Tree::root() const
{
    return QFile::encodeName(m_dir.path()).toStdString();
}

std::string Tree::path(const QByteArray &relative) const
{
    return root() + "/" + relative.toStdString();
}

void Tree::folder(const QByteArray &relative) const
{
    // The trailing '/' turns the last name into a prefix, so makeParents creates it too.
    const std::string p = path(relative) + "/";
    makeParents(p);
}

void Tree::file(const QByteArray &relative, std::int64_t size) const
{
    const std::string p = path(relative);
    makeParents(p);
    // Only a new file gets its mode forced; an existing one is truncated and keeps its mode.
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0)
        fchmod(fd, 0644);
    else if (errno == EEXIST)
        fd = open(p.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0 || ftruncate(fd, size) != 0)
        throw std::runtime_error("cannot create " + p);
    close(fd);
}

void Tree::symlink(const QByteArray &relative, const QByteArray &target) const
{
    const std::string p = path(relative);
    makeParents(p);
    if (::symlink(target.constData(), p.c_str()) != 0)
        throw std::runtime_error("cannot link " + p);
}
