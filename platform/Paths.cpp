#include "platform/Paths.h"

#include <unistd.h>

#include <cerrno>

#include <vector>

namespace platform {

std::string MakeAbsolute(const std::string &path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return path;
        buffer.resize(buffer.size() * 2);
    }
    std::string result(buffer.data());
    if (result.back() != '/')
        result.push_back('/');
    return path.empty() ? result : result + path;
}

} // namespace platform
