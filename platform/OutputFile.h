#pragma once

#include "platform/Descriptor.h"

#include <string>
#include <string_view>

namespace platform {

// A file written from its start, or standard output. Every failure to write, a full disk or a
// closed pipe included, throws std::runtime_error naming the file and the system's reason.
class OutputFile {
public:
    // path "-" is standard output, which is written but left open; any other path is created, or
    // emptied when it is there, with the permissions the umask leaves of 0666.
    explicit OutputFile(const std::string &path);
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    void write(std::string_view bytes);
    // Closes the file, so that what the system reports only then (a full network disk) is heard.
    void close();

private:
    [[noreturn]] void fail(int error) const;

    std::string m_path; // as a message names it
    Descriptor m_owned; // none for standard output
    int m_fd = -1;
};

} // namespace platform
