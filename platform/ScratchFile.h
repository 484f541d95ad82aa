#pragma once

#include "platform/Descriptor.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A temporary file without a name, in $TMPDIR or else /tmp, gone once closed however the program
// ends: room on disk for what would not fit in memory. A folder that is full moves it to the
// next, with what it holds. Failures throw std::runtime_error.
class ScratchFile {
public:
    ScratchFile() = default;
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    // Adds bytes at its end; the file is made at the first write.
    void write(std::string_view bytes);
    // Hands what it holds to to, a piece at a time from its start, and empties it.
    void drain(const std::function<void(std::string_view)> &to);

private:
    void moveOn();
    void failedIn(const std::string &folder, int error);
    void readPieces(const std::function<void(std::string_view)> &to) const;

    Descriptor m_file;
    long long m_size = 0;
    std::vector<std::string> m_folders; // where it may go, in order
    std::size_t m_next = 0;             // the first of those not tried yet
    std::string m_tried;                // each folder that failed, and why
};

} // namespace platform
