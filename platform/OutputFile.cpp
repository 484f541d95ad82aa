#include "platform/OutputFile.h"

#include "platform/WriteAll.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The file that path names, through any links, so that a link keeps leading to what it did.
std::string resolved(const std::string &path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

// A new file beside target, ".NAME.XXXXXX" with six random letters, its name given in made; -1
// with errno set when none can be made.
int createBeside(const std::string &target, std::string &made)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::size_t slash = target.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // Cut short so that the temporary's name stays within NAME_MAX.
    const std::string stem = target.substr(0, nameAt) + "." + target.substr(nameAt, NAME_MAX - 8) + ".";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> letter(0, sizeof Letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = stem;
        for (int i = 0; i < 6; ++i)
            made.push_back(Letters[letter(random)]);
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

OutputFile::OutputFile(const std::string &path) : m_path(path == "-" ? "standard output" : "'" + path + "'")
{
    if (path == "-") {
        m_fd = STDOUT_FILENO;
        return;
    }
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    // A pipe or a device has no content to keep; a link that leads nowhere is written through.
    struct stat link {};
    if (exists ? S_ISREG(old.st_mode) : ::lstat(path.c_str(), &link) != 0) {
        m_target = exists ? resolved(path) : path;
        m_owned = Descriptor(createBeside(m_target, m_temporary));
        if (m_owned.isOpen()) {
            m_fd = m_owned.get();
            if (exists) {
                // Only root may give a file to another owner; anyone else's replaced file is theirs.
                if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
                    [[maybe_unused]] const int given = ::fchown(m_fd, old.st_uid, old.st_gid);
                }
                if (::fchmod(m_fd, old.st_mode & 07777) != 0) {
                    const int error = errno;
                    ::unlink(m_temporary.c_str()); // no destructor runs for a constructor that throws
                    fail(error);
                }
            }
            return;
        }
        m_temporary.clear();
        // A folder that takes no new file may still hold a file that can be written.
        if (errno != EACCES && errno != EPERM)
            fail(errno);
    }
    m_owned = Descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!m_owned.isOpen())
        fail(errno);
    m_fd = m_owned.get();
}

OutputFile::~OutputFile()
{
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

void OutputFile::write(std::string_view bytes)
{
    if (const int error = writeAll(m_fd, bytes))
        fail(error);
}

void OutputFile::close()
{
    if (!m_owned.isOpen())
        return;
    int error = 0;
    // What replaces a file is on the disk before it takes the file's name.
    if (!m_temporary.empty() && ::fsync(m_fd) != 0)
        error = errno;
    m_fd = -1;
    if (::close(m_owned.release()) != 0 && errno != EINTR && error == 0)
        error = errno;
    if (error != 0)
        fail(error);
}

void OutputFile::commit()
{
    close();
    if (m_temporary.empty())
        return;
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        fail(errno);
    m_temporary.clear();
}

void OutputFile::fail(int error) const
{
    throw std::runtime_error("cannot write " + m_path + ": " + std::strerror(error));
}

} // namespace platform
