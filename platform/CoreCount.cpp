#include "platform/CoreCount.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {

namespace {

// Cores' worth of CPU time a quota of quota per period grants; 0 when there is no quota.
int quotaCores(double quota, double period)
{
    return quota > 0 && period > 0 ? std::max(1, static_cast<int>(std::ceil(quota / period))) : 0;
}

// The tightest "cpu.max" quota of the process's control group and of those above it (cgroup v2);
// 0 when none is set.
int unifiedQuota(const std::string &group)
{
    int cores = 0;
    for (std::string path = group;; path.erase(path.rfind('/'))) {
        std::ifstream file("/sys/fs/cgroup" + path + "/cpu.max");
        std::string quota;
        double period = 0;
        if (file >> quota >> period && quota != "max") {
            const int here = quotaCores(std::stod(quota), period);
            cores = cores == 0 ? here : std::min(cores, here);
        }
        if (path.empty() || path == "/")
            return cores;
    }
}

// The quota of the process's group under the cgroup v1 CPU controller; 0 when none is set.
int controllerQuota(const std::string &group)
{
    // Where the controller is mounted alone, and where it shares a mount with cpuacct, which
    // then links it under this name too.
    const std::string base = "/sys/fs/cgroup/cpu" + group;
    double quota = 0;
    double period = 0;
    std::ifstream(base + "/cpu.cfs_quota_us") >> quota;
    std::ifstream(base + "/cpu.cfs_period_us") >> period;
    return quotaCores(quota, period);
}

int groupQuota()
{
    std::ifstream groups("/proc/self/cgroup");
    int cores = 0;
    for (std::string line; std::getline(groups, line);) {
        // "hierarchy:controllers:path"; v2's has no controllers, v1's CPU one names "cpu".
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        std::istringstream names(controllers);
        bool cpu = false;
        for (std::string name; std::getline(names, name, ',');)
            cpu = cpu || name == "cpu";
        const int here = controllers.empty() ? unifiedQuota(path) : cpu ? controllerQuota(path) : 0;
        if (here > 0)
            cores = cores == 0 ? here : std::min(cores, here);
    }
    return cores;
}

} // namespace

int usableCores()
{
    cpu_set_t set;
    int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    if (const int quota = groupQuota(); quota > 0)
        cores = std::min(cores, quota);
    return std::max(cores, 1);
}

} // namespace platform
