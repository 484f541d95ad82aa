#include "platform/ScratchFile.h"

#include "platform/WriteAll.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t PieceSize = 256 * 1024;

[[noreturn]] void fail(const char *what, int error)
{
    throw std::runtime_error(std::string("cannot ") + what + " a temporary file: " + std::strerror(error));
}

// A file without a name in folder: unnamed from the start where the file system allows it,
// otherwise named for a moment. -1 with errno set when neither works.
int openUnnamed(const std::string &folder)
{
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string name = folder + "/dirweight-XXXXXX";
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        unlink(name.c_str());
    return named;
}

// $TMPDIR, then /tmp: an unusable $TMPDIR should not stop an export whose output is fine.
int openScratch()
{
    std::vector<std::string> folders;
    const char *chosen = std::getenv("TMPDIR");
    if (chosen && *chosen && std::string_view(chosen) != "/tmp")
        folders.emplace_back(chosen);
    folders.emplace_back("/tmp");
    std::string failures;
    for (const std::string &folder : folders) {
        const int fd = openUnnamed(folder);
        if (fd >= 0)
            return fd;
        failures += (failures.empty() ? "" : "; ") + folder + ": " + std::strerror(errno);
    }
    throw std::runtime_error("cannot make a temporary file in " + failures);
}

} // namespace

void ScratchFile::write(std::string_view bytes)
{
    if (!m_file.isOpen())
        m_file = Descriptor(openScratch());
    if (const int error = writeAll(m_file.get(), bytes, m_size))
        fail("write", error);
    m_size += static_cast<long long>(bytes.size());
}

void ScratchFile::drain(const std::function<void(std::string_view)> &to)
{
    if (m_size == 0)
        return;
    const std::unique_ptr<char[]> piece(new char[PieceSize]);
    for (long long at = 0; at < m_size;) {
        const ssize_t got = pread(m_file.get(), piece.get(), PieceSize, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            fail("read", got < 0 ? errno : EIO);
        to(std::string_view(piece.get(), static_cast<std::size_t>(got)));
        at += got;
    }
    m_size = 0;
    if (ftruncate(m_file.get(), 0) != 0)
        fail("empty", errno);
}

} // namespace platform
