#include "platform/DirReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

std::uint64_t g_openedCount = 0;
constexpr std::size_t BufferSize = 32 * 1024;

// Listing buffers of closed readers, kept for the next directory: a walk opens one directory
// after another, and a fresh 32 KiB block for each costs more than the walk's own work.
thread_local std::vector<std::unique_ptr<char[]>> t_spareBuffers;

// Kernel file systems whose sizes are not disk space (/proc/kcore alone claims terabytes).
bool isPseudoFileSystem(int fd)
{
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case 0x62656570: // configfs
    case DEVPTS_SUPER_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BINFMTFS_MAGIC:
    case 0x65735543: // fusectl
    case NSFS_MAGIC:
        return true;
    default:
        return false;
    }
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

DirReader::DirReader(const char *path)
{
    adopt(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC), nullptr);
}

DirReader::DirReader(const DirReader &parent, const char *name)
{
    if (parent.m_fd >= 0)
        adopt(openat(parent.m_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), &parent);
}

void DirReader::adopt(int fd, const DirReader *parent)
{
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return;
    }
    m_parent = parent;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    // statfs only where a mount can begin: at the top and where the device changes.
    const bool crossesDevice = !parent || parent->m_device != st.st_dev;
    if ((crossesDevice && isPseudoFileSystem(fd)) || isOwnAncestor()) {
        close(fd);
        return;
    }
    if (t_spareBuffers.empty()) {
        m_buffer.reset(new char[BufferSize]);
    } else {
        m_buffer = std::move(t_spareBuffers.back());
        t_spareBuffers.pop_back();
    }
    m_fd = fd;
    ++g_openedCount;
}

bool DirReader::isOwnAncestor() const
{
    for (const DirReader *a = m_parent; a; a = a->m_parent) {
        if (a->m_inode == m_inode && a->m_device == m_device)
            return true;
    }
    return false;
}

DirReader::~DirReader()
{
    if (m_fd >= 0)
        close(m_fd);
    if (m_buffer)
        t_spareBuffers.push_back(std::move(m_buffer));
}

bool DirReader::next(DirEntry &entry)
{
    if (m_fd < 0)
        return false;
    for (;;) {
        if (m_offset >= m_filled) {
            const ssize_t n = getdents64(m_fd, m_buffer.get(), BufferSize);
            if (n <= 0)
                return false;
            m_filled = n;
            m_offset = 0;
        }
        const auto *d = reinterpret_cast<const dirent64 *>(m_buffer.get() + m_offset);
        m_offset += d->d_reclen;
        if (isDotOrDotDot(d->d_name))
            continue;
        entry.name = d->d_name;
        entry.sizeKnown = false;
        if (d->d_type != DT_UNKNOWN) {
            entry.isDirectory = d->d_type == DT_DIR;
            return true;
        }
        struct stat st;
        if (fstatat(m_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // vanished between listing and stat
        entry.isDirectory = S_ISDIR(st.st_mode);
        entry.sizeKnown = true;
        entry.size = st.st_size;
        return true;
    }
}

std::int64_t DirReader::sizeOf(const DirEntry &entry) const
{
    if (entry.sizeKnown)
        return entry.size;
    struct stat st;
    if (fstatat(m_fd, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return st.st_size;
}

std::uint64_t DirReader::openedCount()
{
    return g_openedCount;
}

bool IsExistingFolder(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void RaiseOpenFileLimit()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace platform
