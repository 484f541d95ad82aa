#include "platform/Paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace platform {

namespace {

std::string currentFolder()
{
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        // A relative name in a removed folder names nothing: measuring "/" in its place would be
        // a plausible answer to a question nobody asked.
        if (errno == ENOENT)
            throw std::runtime_error("the current folder no longer exists");
        if (errno != ERANGE)
            throw std::runtime_error(std::string("the current folder cannot be found: ") + std::strerror(errno));
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

} // namespace

std::string makeAbsolute(const std::string &path)
{
    return cleanAbsolute(!path.empty() && path.front() == '/' ? path : currentFolder() + "/" + path);
}

std::string cleanAbsolute(const std::string &absolute)
{
    // Resolved by the text alone, links untouched: "a/link/.." is "a", whatever the link points to.
    std::string clean;
    std::size_t at = 0;
    while (at < absolute.size()) {
        std::size_t end = absolute.find('/', at);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string_view part(absolute.data() + at, end - at);
        if (part == "..") {
            clean.resize(clean.empty() ? 0 : clean.rfind('/'));
        } else if (!part.empty() && part != ".") {
            clean.push_back('/');
            clean.append(part);
        }
        at = end + 1;
    }
    return clean.empty() ? "/" : clean;
}

} // namespace platform
