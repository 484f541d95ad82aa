#include "platform/ScratchFile.h"

#include "platform/WriteAll.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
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

// $TMPDIR, then /tmp: an unusable or full $TMPDIR should not stop an export whose output is fine.
std::vector<std::string> scratchFolders()
{
    std::vector<std::string> folders;
    const char *chosen = std::getenv("TMPDIR");
    if (chosen && *chosen && std::string_view(chosen) != "/tmp")
        folders.emplace_back(chosen);
    folders.emplace_back("/tmp");
    return folders;
}

bool isFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

void ScratchFile::write(std::string_view bytes)
{
    if (m_folders.empty())
        m_folders = scratchFolders();
    for (;;) {
        if (m_file.isOpen()) {
            const int error = writeAll(m_file.get(), bytes, m_size);
            if (error == 0)
                break;
            if (!isFull(error))
                fail("write", error);
            failedIn(m_folders[m_next - 1], error);
        }
        moveOn();
    }
    m_size += static_cast<long long>(bytes.size());
}

// To the next folder that takes a file and what this one holds, or a failure naming every folder
// tried.
void ScratchFile::moveOn()
{
    while (m_next < m_folders.size()) {
        const std::string &folder = m_folders[m_next++];
        Descriptor next(openUnnamed(folder));
        int error = next.isOpen() ? 0 : errno;
        long long at = 0;
        if (error == 0 && m_file.isOpen()) {
            readPieces([&](std::string_view piece) {
                if (error == 0)
                    error = writeAll(next.get(), piece, at);
                at += static_cast<long long>(piece.size());
            });
        }
        if (error == 0) {
            m_file = std::move(next);
            return;
        }
        failedIn(folder, error);
    }
    throw std::runtime_error("cannot write a temporary file in " + m_tried);
}

void ScratchFile::failedIn(const std::string &folder, int error)
{
    m_tried.append(m_tried.empty() ? "" : "; ").append(folder).append(": ").append(std::strerror(error));
}

void ScratchFile::readPieces(const std::function<void(std::string_view)> &to) const
{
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
}

void ScratchFile::drain(const std::function<void(std::string_view)> &to)
{
    if (m_size == 0)
        return;
    readPieces(to);
    m_size = 0;
    if (ftruncate(m_file.get(), 0) != 0)
        fail("empty", errno);
}

} // namespace platform
