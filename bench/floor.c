/* The floor: the least work a walk of the same tree can do. Single-threaded openat/readdir/
 * fstatat relative to directory descriptors, d_type for the type, links not followed. With a
 * suffix it stats only names that end in it. Prints the byte total. */
#define _GNU_SOURCE
#include <dirent.h>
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

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: floor DIR [SUFFIX]\n");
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
    printf("%lld\n", walk(fd));
    return 0;
}
