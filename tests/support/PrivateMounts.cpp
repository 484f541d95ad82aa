/*
 * Makes throwaway mounts for tests. inPrivateMounts forks a child that enters a mount namespace of
 * its own, makes every mount below / private, then runs work; mountTmpfs and writeFilledFile are
 * called from inside that work.
 */
#include "PrivateMounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

bool writeWhole(const char *path, const std::string &text)
{
    const int fd = open(path, O_WRONLY);
    if (fd < 0)
        return false;
    // A short write counts as a failure, because the kernel takes a map file in one write.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written;
}

bool enterOwnMountNamespace()
{
    if (geteuid() == 0)
        return unshare(CLONE_NEWNS) == 0;
    const std::string uid = std::to_string(geteuid());
    const std::string gid = std::to_string(getegid());
    // Each map sends id 0 to this user alone; setgroups must read deny before an unprivileged
    // process may write gid_map.
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeWhole("/proc/self/uid_map", "0 " + uid + " 1\n")
           && writeWhole("/proc/self/setgroups", "deny") && writeWhole("/proc/self/gid_map", "0 " + gid + " 1\n");
}

} // namespace

int inPrivateMounts(const std::function<int()> &work)
{
    const pid_t child = fork();
    if (child == 0) {
        // Without MS_PRIVATE, the mounts that work makes could propagate back to the parent's
        // namespace.
        if (!enterOwnMountNamespace() || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(77);
        _exit(work());
    }
    int status = 0;
    // Exit code 77 marks a child that got no namespace; that, a failed fork and a killed child all
    // return -1.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 77)
        return -1;
    return WEXITSTATUS(status);
}

bool mountTmpfs(const std::string &folder, const char *source, const char *size)
{
    const std::string options = std::string("size=") + size;
    return mkdir(folder.c_str(), 0755) == 0 && mount(source, folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool writeFilledFile(const std::string &path, std::size_t bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const std::string data(bytes, 'x');
    const bool written = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    return close(fd) == 0 && written;
}
