#include "platform/DirReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

std::atomic<std::uint64_t> g_openedCount{0};
constexpr std::size_t bufferSize = 32 * 1024;

// Listing buffers of closed readers, kept for the next directory: a walk opens one directory
// after another, and a fresh 32 KiB block for each costs more than the walk's own work. A thread
// that closes readers other threads opened keeps only a few.
thread_local std::vector<std::unique_ptr<char[]>> t_spareBuffers;
constexpr std::size_t SpareBuffersKept = 16;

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

FileStat fileStat(const struct stat &st)
{
    return {st.st_size, st.st_blocks, st.st_nlink, {st.st_dev, st.st_ino}, S_ISDIR(st.st_mode), S_ISREG(st.st_mode)};
}

// Descriptors this process holds now; 0 where it cannot tell.
rlim_t descriptorsOpen()
{
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return 0;
    rlim_t count = 0;
    while (const dirent *d = readdir(fds))
        count += d->d_name[0] != '.';
    closedir(fds);
    return count > 0 ? count - 1 : 0; // less the one that listed them
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens a path longer than the kernel takes in one call a piece at a time, each piece ending
// at a "/" and resolved from the folder the one before it reached, as the kernel would.
int openLongPath(const char *path, int flags)
{
    constexpr std::size_t pieceLength = PATH_MAX / 2;
    std::string_view rest(path);
    int base = AT_FDCWD;
    if (rest.front() == '/') {
        base = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        rest.remove_prefix(1);
    }
    int fd = -1;
    while (base != -1) {
        if (rest.size() < pieceLength) {
            fd = openat(base, rest.empty() ? "." : std::string(rest).c_str(), flags);
            break;
        }
        const std::size_t cut = rest.rfind('/', pieceLength);
        if (cut == std::string_view::npos) {
            errno = ENAMETOOLONG;
            break;
        }
        const int next = openat(base, std::string(rest.substr(0, cut)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (base != AT_FDCWD)
            close(base);
        base = next;
        rest.remove_prefix(cut + 1);
    }
    const int error = errno;
    if (base >= 0)
        close(base);
    errno = error;
    return fd;
}

int openPath(const char *path, int flags)
{
    const int fd = open(path, flags);
    return fd < 0 && errno == ENAMETOOLONG ? openLongPath(path, flags) : fd;
}

} // namespace

DescriptorBudget::DescriptorBudget()
{
    // Half of what the process has free leaves the rest of it room (the window, a descriptor
    // inherited from whoever started us); more than this many open at once buys nothing.
    struct rlimit limit;
    const rlim_t soft = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    const rlim_t open = std::min(descriptorsOpen(), soft);
    m_limit = static_cast<int>(std::clamp<rlim_t>((soft - open) / 2, 1, 1024));
}

// Only failures a user should hear of are kept: a directory that vanished meanwhile is none.
static int failureOf(int error)
{
    return error == ENOENT ? 0 : error;
}

DirReader::DirReader(const char *path, LastLink last, DescriptorBudget *budget) : m_budget(budget)
{
    // Counted before it is opened, so that a thread waiting for a descriptor sees the ones about
    // to be held.
    if (m_budget)
        m_budget->take();
    if (last == LastLink::Followed) {
        const int fd = openPath(path, directoryFlags);
        if (fd < 0)
            m_error = failureOf(errno);
        adopt(fd, nullptr);
        return;
    }
    // A trailing "/" would make the kernel follow the link after all.
    std::string_view name(path);
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    const int fd = openPath(std::string(name).c_str(), directoryFlags | O_NOFOLLOW);
    m_replaced = fd < 0 && (errno == ELOOP || errno == ENOTDIR);
    if (fd < 0 && !m_replaced)
        m_error = failureOf(errno);
    adopt(fd, nullptr);
}

DirReader::DirReader(const DirReader &open, DescriptorBudget *budget) : m_budget(budget)
{
    if (m_budget)
        m_budget->take();
    const int fd = open.holdsDescriptor() ? fcntl(open.m_fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0) {
        m_error = failureOf(errno);
        if (m_budget)
            m_budget->give();
        return;
    }
    m_fd = fd;
    m_id = open.m_id;
    m_state = State::Unread;
}

DirReader::DirReader(DirReader &parent, const char *name, DescriptorBudget *budget) : m_budget(budget)
{
    if (m_budget)
        m_budget->take();
    const int fd = openat(parent.m_fd, name, directoryFlags | O_NOFOLLOW);
    if (fd < 0) {
        m_replaced = errno == ELOOP || errno == ENOTDIR;
        if (!m_replaced)
            m_error = failureOf(errno);
    }
    adopt(fd, &parent);
}

void DirReader::closeDescriptor()
{
    close(m_fd);
    m_fd = -1;
    if (m_budget)
        m_budget->close();
}

void DirReader::park()
{
    keepOnlyUnlisted();
    m_resumeAt = m_state == State::Reading ? lseek(m_fd, 0, SEEK_CUR) : 0;
    closeDescriptor();
    m_state = State::Parked;
}

void DirReader::finish()
{
    if (holdsDescriptor())
        closeDescriptor();
    if (m_state != State::Failed)
        m_state = State::Finished;
    giveBackBuffer();
}

void DirReader::reopenAbove(const DirReader &child)
{
    if (m_budget)
        m_budget->take();
    resume(openat(child.m_fd, "..", directoryFlags));
}

void DirReader::reopenAt(const char *path)
{
    std::string_view name(path);
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    if (m_budget)
        m_budget->take();
    resume(openPath(std::string(name).c_str(), directoryFlags | O_NOFOLLOW));
}

// Takes fd, counted in the budget already, as the parked directory's descriptor if it is the same
// directory.
void DirReader::resume(int fd)
{
    m_error = 0;
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && FolderId{st.st_dev, st.st_ino} == m_id && m_resumeAt >= 0
        && (m_resumeAt == 0 || lseek(fd, m_resumeAt, SEEK_SET) == m_resumeAt)) {
        m_fd = fd;
        m_state = m_resumeAt == 0 ? State::Unread : State::Reading;
        g_openedCount.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const int error = fd < 0 ? errno : ESTALE;
    if (m_budget)
        m_budget->give();
    if (error == EMFILE || error == ENFILE) {
        m_error = error;
        return;
    }
    // Moved away while the walk was below it: what is left of its listing is lost. Removed is no
    // failure, as for a folder removed before it was first opened.
    m_error = failureOf(error);
    if (fd >= 0)
        close(fd);
    m_state = State::Failed;
}

void DirReader::adopt(int fd, const DirReader *parent)
{
    if (fd < 0) {
        if (m_budget)
            m_budget->give();
        return;
    }
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    // statfs only where a mount can begin: at the top and where the device changes.
    m_pseudo = known && (!parent || parent->m_id.device != st.st_dev) && isPseudoFileSystem(fd);
    if (!known || m_pseudo) {
        close(fd);
        if (m_budget)
            m_budget->close();
        return;
    }
    m_id = {st.st_dev, st.st_ino};
    m_status = fileStat(st);
    m_fd = fd;
    m_state = State::Unread;
    g_openedCount.fetch_add(1, std::memory_order_relaxed);
}

FolderChain DirReader::ancestors() const
{
    FolderChain chain;
    struct stat st;
    if (m_fd < 0 || stat("/", &st) != 0)
        return chain;
    // Only "/" ends the climb: a folder bound onto its own subfolder is its own parent there, once
    // in a row. A ".." that keeps giving the same folder is taken for a root all the same.
    const FolderId root{st.st_dev, st.st_ino};
    if (m_id == root)
        return chain;
    FolderId below = m_id;
    int repeats = 0;
    int fd = openat(m_fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0 && fstat(fd, &st) == 0) {
        const FolderId id{st.st_dev, st.st_ino};
        repeats = id == below ? repeats + 1 : 0;
        if (repeats > 1)
            break;
        chain.push(id);
        if (id == root)
            break;
        below = id;
        const int up = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = up;
    }
    if (fd >= 0)
        close(fd);
    return chain;
}

DirReader::~DirReader()
{
    if (holdsDescriptor())
        closeDescriptor();
    giveBackBuffer();
}

void DirReader::giveBackBuffer()
{
    if (m_buffer && m_capacity == bufferSize && t_spareBuffers.size() < SpareBuffersKept)
        t_spareBuffers.push_back(std::move(m_buffer));
    m_buffer.reset();
    m_capacity = 0;
}

// A parked reader may wait long, and a deep walk parks one per level: it keeps only the entries
// it read from the kernel but has not listed yet, not a whole listing buffer.
void DirReader::keepOnlyUnlisted()
{
    if (!m_buffer || m_capacity < bufferSize)
        return;
    const long unlisted = m_filled - m_offset;
    std::unique_ptr<char[]> kept;
    if (unlisted > 0) {
        kept.reset(new char[static_cast<std::size_t>(unlisted)]);
        std::memcpy(kept.get(), m_buffer.get() + m_offset, static_cast<std::size_t>(unlisted));
    }
    giveBackBuffer();
    m_buffer = std::move(kept);
    m_capacity = static_cast<std::size_t>(std::max(unlisted, 0L));
    m_filled = m_capacity;
    m_offset = 0;
}

// Taken at the first listing, so that a reader waiting for a thread holds only its descriptor.
void DirReader::takeBuffer()
{
    if (t_spareBuffers.empty()) {
        m_buffer.reset(new char[bufferSize]);
    } else {
        m_buffer = std::move(t_spareBuffers.back());
        t_spareBuffers.pop_back();
    }
    m_capacity = bufferSize;
}

bool DirReader::next(DirEntry &entry)
{
    if (!holdsDescriptor())
        return false;
    for (;;) {
        if (m_offset >= m_filled) {
            if (m_capacity < bufferSize) {
                giveBackBuffer();
                takeBuffer();
            }
            m_state = State::Reading;
            const ssize_t n = getdents64(m_fd, m_buffer.get(), bufferSize);
            if (n < 0)
                m_error = failureOf(errno);
            if (n <= 0) {
                giveBackBuffer();
                m_filled = m_offset = 0;
                return false;
            }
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
        if (fstatat(m_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue; // vanished between listing and stat
            entry.isDirectory = false; // not known; its size cannot be read either
            return true;
        }
        entry.isDirectory = S_ISDIR(st.st_mode);
        entry.sizeKnown = true;
        entry.stat = fileStat(st);
        return true;
    }
}

FolderId DirReader::idOf(const DirEntry &entry)
{
    struct stat st;
    if (fstatat(m_fd, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

std::int64_t DirReader::sizeOf(const DirEntry &entry, int *error)
{
    return statOf(entry, error).size;
}

FileStat DirReader::statOf(const DirEntry &entry, int *error)
{
    if (entry.sizeKnown)
        return entry.stat;
    struct stat st;
    if (fstatat(m_fd, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (error)
            *error = failureOf(errno);
        return {};
    }
    return fileStat(st);
}

std::uint64_t DirReader::openedCount()
{
    return g_openedCount.load(std::memory_order_relaxed);
}

FileStat linkStatus(const char *path, int *error)
{
    const int fd = openPath(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    const bool known = fd >= 0 && fstat(fd, &st) == 0;
    if (!known && error)
        *error = failureOf(errno);
    if (fd >= 0)
        close(fd);
    return known ? fileStat(st) : FileStat{};
}

std::int64_t apparentSize(const char *path)
{
    return linkStatus(path).size;
}

bool isExistingFolder(const char *path, int *error)
{
    struct stat st;
    if (stat(path, &st) == 0)
        return S_ISDIR(st.st_mode);
    int fd = -1;
    if (errno == ENAMETOOLONG)
        fd = openLongPath(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    if (error && errno != ENOTDIR)
        *error = failureOf(errno);
    return false;
}

void raiseOpenFileLimit()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace platform
