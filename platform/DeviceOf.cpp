/*
 * Looks up a path's device with stat, which follows links; any failure gives no value.
 */
#include "platform/DeviceOf.h"

#include <sys/stat.h>

namespace platform {

std::optional<dev_t> deviceOf(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return std::nullopt;
    return st.st_dev;
}

} // namespace platform
