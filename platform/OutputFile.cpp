#include "platform/OutputFile.h"

#include "platform/WriteAll.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace platform {

OutputFile::OutputFile(const std::string &path) : m_path(path == "-" ? "standard output" : "'" + path + "'")
{
    if (path == "-") {
        m_fd = STDOUT_FILENO;
        return;
    }
    m_owned = Descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!m_owned.isOpen())
        fail(errno);
    m_fd = m_owned.get();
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
    m_fd = -1;
    if (::close(m_owned.release()) != 0 && errno != EINTR)
        fail(errno);
}

void OutputFile::fail(int error) const
{
    throw std::runtime_error("cannot write " + m_path + ": " + std::strerror(error));
}

} // namespace platform
