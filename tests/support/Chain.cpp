/*
 * Builds and removes folder chains deeper than any whole path may name. makeChain walks down
 * through folder descriptors, so each call resolves one name; removeChain keeps its paths short by
 * moving the next level beside top before deleting the current one.
 */
#include "Chain.h"

#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> makeChain(const std::string &base, const std::string &name, int levels, int filesPerLevel,
                                   std::int64_t bottomSize, bool allPaths)
{
    std::vector<std::string> paths;
    int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY);
    std::string path = base;
    for (int level = 0; level < levels; ++level) {
        // An existing folder is kept, and openat below enters it.
        mkdirat(fd, name.c_str(), 0755);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        path += "/" + name;
        if (allPaths || paths.empty())
            paths.push_back(path);
        for (int k = 0; k < filesPerLevel; ++k) {
            const int f = openat(fd, ("f" + std::to_string(k)).c_str(), O_WRONLY | O_CREAT, 0644);
            ftruncate(f, 1);
            close(f);
        }
    }
    const int f = openat(fd, "bottom.bin", O_WRONLY | O_CREAT, 0644);
    ftruncate(f, bottomSize);
    close(f);
    close(fd);
    return paths;
}

void removeChain(const std::string &top, const std::string &name)
{
    const std::string base = top.substr(0, top.rfind('/'));
    std::string current = top;
    for (int level = 0;; ++level) {
        // Two alternating names keep the lifted child clear of current: level 0 moves top's child
        // to lifted0, level 1 moves lifted0's child to lifted1, and level 2 reuses lifted0,
        // already removed.
        const std::string lifted = base + "/lifted" + std::to_string(level % 2);
        const bool deeper = rename((current + "/" + name).c_str(), lifted.c_str()) == 0;
        for (const char *file : {"/f0", "/bottom.bin"})
            unlink((current + file).c_str());
        QCOMPARE(rmdir(current.c_str()), 0);
        if (!deeper)
            break;
        current = lifted;
    }
}
