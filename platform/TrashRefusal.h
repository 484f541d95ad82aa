#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Why a measured item was not moved to the trash or deleted; nothing was moved, removed or
// written when it is thrown.
class TrashRefusal : public std::runtime_error {
public:
    explicit TrashRefusal(const std::string &reason) : std::runtime_error(reason) {}
};

// The system's text for an errno value.
std::string systemReason(int error);

} // namespace platform
