#pragma once

#include "platform/Descriptor.h"

#include <functional>
#include <string_view>

namespace platform {

// A temporary file without a name, in $TMPDIR or else /tmp, gone once closed however the program
// ends: room on disk for what would not fit in memory. Failures throw std::runtime_error.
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
    Descriptor m_file;
    long long m_size = 0;
};

} // namespace platform
