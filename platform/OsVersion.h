#pragma once

#include <string>

namespace platform {

// What a system says about its version. The numbers follow the Windows version record, whose
// platform ids 1 and 2 are its two families; a system outside that record (Linux) has platform
// id 0 and carries its own name.
struct OsVersionRecord {
    int platformId = 0;
    int major = 0;
    int minor = 0;
    unsigned build = 0;
    std::string name;
};

// A Linux record from the kernel's release text ("6.1.0-18-amd64": major, minor, patch level as
// the build) and the text of an os-release file (its PRETTY_NAME, or "Linux" without one).
OsVersionRecord linuxOsVersion(const std::string &kernelRelease, const std::string &osRelease);

// The record of the running system, from uname() and /etc/os-release (or /usr/lib/os-release).
// Never fails: what cannot be read counts as missing.
OsVersionRecord currentOsVersion();

} // namespace platform
