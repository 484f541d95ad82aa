/* The floor: the least work a walk of the same tree can do. openat/readdir/fstatat relative to
 * directory descriptors, d_type for the type, links not followed. With a suffix it stats only
 * names that end in it. With -j2, two threads share the top folder's entries, taking the next
 * one when done with the last. Prints the byte total. */
#define _GNU_SOURCE
#include <dirent.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char *suffix;
static size_t suffixLength;

static int wanted(const char *name)
{
    if (!suffix)
        return 1;
    size_t n = strlen(name);
    return n >= suffixLength && memcmp(name + n - suffixLength, suffix, suffixLength) == 0;
}

static long long walk(int fd)
{
    DIR *dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return 0;
    }
    long long total = 0;
    struct dirent *e;
    struct stat st;
    while ((e = readdir(dir))) {
        if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2])))
            continue;
        int isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN && fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            isDir = S_ISDIR(st.st_mode);
        if (isDir) {
            int sub = openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                total += walk(sub);
        } else if (wanted(e->d_name) && fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            total += st.st_size;
        }
    }
    closedir(dir);
    return total;
}

static int topFd;
static char **topNames;
static size_t topCount;
static atomic_size_t nextTop;

static long long entryBytes(int fd, const char *name)
{
    struct stat st;
    if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (S_ISDIR(st.st_mode)) {
        int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        return sub >= 0 ? walk(sub) : 0;
    }
    return wanted(name) ? st.st_size : 0;
}

static void *walkTops(void *result)
{
    long long total = 0;
    for (size_t i; (i = atomic_fetch_add(&nextTop, 1)) < topCount;)
        total += entryBytes(topFd, topNames[i]);
    *(long long *)result = total;
    return NULL;
}

static long long walkOnTwoThreads(int fd)
{
    DIR *dir = fdopendir(dup(fd));
    struct dirent *e;
    size_t room = 1024;
    topNames = malloc(room * sizeof *topNames);
    while (dir && (e = readdir(dir))) {
        if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2])))
            continue;
        if (topCount == room)
            topNames = realloc(topNames, (room *= 2) * sizeof *topNames);
        topNames[topCount++] = strdup(e->d_name);
    }
    topFd = fd;
    long long totals[2] = {0, 0};
    pthread_t other;
    pthread_create(&other, NULL, walkTops, &totals[1]);
    walkTops(&totals[0]);
    pthread_join(other, NULL);
    return totals[0] + totals[1];
}

int main(int argc, char **argv)
{
    int twoThreads = argc > 1 && strcmp(argv[1], "-j2") == 0;
    argv += twoThreads;
    argc -= twoThreads;
    if (argc < 2) {
        fprintf(stderr, "usage: floor [-j2] DIR [SUFFIX]\n");
        return 2;
    }
    if (argc > 2) {
        suffix = argv[2];
        suffixLength = strlen(suffix);
    }
    int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    printf("%lld\n", twoThreads ? walkOnTwoThreads(fd) : walk(fd));
    return 0;
}
