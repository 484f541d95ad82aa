/*
 * Reads a mountinfo text, splits it into lines and blank-separated fields, and turns each
 * well-formed line into a MountEntry with its octal escapes undone. mountHolding walks the entries
 * from the last to the first, so that a later mount covering a path wins. dataMounts keeps only
 * the last mount at each place and drops mounts judged to hold no data unless they hold home. It
 * then keeps each device once and sorts the entries on home's device first. readMountTable reads
 * the whole file before handing it to parseMountInfo.
 */
#include "platform/MountTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The kernel writes a blank, tab, line break and backslash in a field as \ooo.
std::string unescaped(std::string_view field)
{
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The escape is taken only when a backslash has three octal digits after it; any other
        // backslash is copied as it stands. For "a\040b" the digits give (0<<6)|(4<<3)|0 = 32, a
        // blank, and i moves past them.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            text.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return text;
}

std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        // find gives npos when no blank follows, which min clamps to the line's end; two blanks in
        // a row give end == at, so no empty field is kept.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at)
            fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

// File systems that hold no data of a disk: the kernel's own, memory (a tmpfs counts only when it
// holds home), and read-only images, which are always full.
bool holdsNoData(std::string_view type)
{
    static const std::unordered_set<std::string_view> pseudo = {
        "proc",     "sysfs",       "cgroup",   "cgroup2",    "devpts",    "debugfs", "tracefs",
        "securityfs", "pstore",    "bpf",      "configfs",   "efivarfs",  "selinuxfs", "smackfs",
        "binfmt_misc", "fusectl",  "nsfs",     "mqueue",     "hugetlbfs", "autofs",  "rpc_pipefs",
        "devtmpfs", "nfsd",        "tmpfs",    "ramfs",      "squashfs",  "overlay_pseudo_never"};
    return pseudo.contains(type);
}

bool isNetworkType(std::string_view type)
{
    static const std::unordered_set<std::string_view> network = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph", "glusterfs", "afs", "davfs", "lustre", "gfs2", "ocfs2"};
    return network.contains(type);
}

// Disk file systems that need not show a block device of their own: btrfs and bcachefs give
// their subvolumes anonymous devices, zfs names a pool, overlay stacks folders of a disk.
bool isDiskTypeWithoutDevice(std::string_view type)
{
    static const std::unordered_set<std::string_view> disk = {"btrfs", "zfs", "bcachefs", "overlay"};
    return disk.contains(type);
}

bool holdsData(const MountEntry &entry)
{
    const std::string_view type = entry.type;
    // FUSE types count as data before the pseudo table is asked.
    if (type.starts_with("fuse.") || type == "fuse" || type == "fuseblk")
        return true;
    if (holdsNoData(type))
        return false;
    // Otherwise a mount holds data when its source is a /dev path, its type is a network or
    // device-less disk type, or its device's major number is not 0 ("10:1" does not start with
    // "0:").
    return entry.source.starts_with("/dev/") || isNetworkType(type) || isDiskTypeWithoutDevice(type)
           || !entry.device.starts_with("0:");
}

bool isAtOrBelow(const std::string &path, const std::string &mountPoint)
{
    // The root holds every absolute path and no relative one.
    if (mountPoint == "/")
        return path.starts_with('/');
    // The character after the prefix must be '/' or the end, so "/home" holds "/home" and
    // "/home/a" but not "/homework".
    return path.starts_with(mountPoint) && (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

} // namespace

std::optional<MountEntry> parseMountInfoLine(std::string_view line)
{
    // id parent major:minor root mount-point options [optional fields...] - type source super-options
    const std::vector<std::string_view> fields = fieldsOf(line);
    // Ten is the least a line has: six fixed fields, the dash, and type, source and super options
    // after it.
    if (fields.size() < 10)
        return std::nullopt;
    // The search starts at index 6, after the fixed fields; the dash needs three fields after it.
    const auto dash = std::find(fields.begin() + 6, fields.end(), std::string_view("-"));
    if (dash == fields.end() || fields.end() - dash < 3)
        return std::nullopt;
    // The device field is taken as it stands, without unescaping.
    return MountEntry{std::string(fields[2]), unescaped(fields[3]), unescaped(fields[4]), unescaped(dash[1]),
                      unescaped(dash[2])};
}

std::vector<MountEntry> parseMountInfo(std::string_view text)
{
    std::vector<MountEntry> entries;
    std::size_t at = 0;
    while (at < text.size()) {
        // A last line without a line break is parsed too; empty or malformed lines yield nothing
        // and are skipped.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (std::optional<MountEntry> entry = parseMountInfoLine(text.substr(at, end - at)))
            entries.push_back(std::move(*entry));
        at = end + 1;
    }
    return entries;
}

std::optional<MountEntry> mountHolding(const std::vector<MountEntry> &all, const std::string &path)
{
    // From the end, so that of two mounts covering path the one later in the table is returned.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (isAtOrBelow(path, it->mountPoint))
            return *it;
    }
    return std::nullopt;
}

std::vector<MountEntry> dataMounts(const std::vector<MountEntry> &all, const std::string &home)
{
    // Home's mount is sought among all entries, of any type, so a tmpfs holding home is still
    // recognised below.
    const std::optional<MountEntry> homeMount = mountHolding(all, home);
    // The last mount at a place hides the ones made there before it.
    std::unordered_map<std::string, std::size_t> topAt;
    // Each place ends up mapped to the largest index mounted there.
    for (std::size_t i = 0; i < all.size(); ++i)
        topAt[all[i].mountPoint] = i;

    std::unordered_map<std::string, std::size_t> chosenOfDevice;
    std::vector<MountEntry> kept;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const MountEntry &entry = all[i];
        const bool holdsHome = homeMount && homeMount->mountPoint == entry.mountPoint && homeMount->device == entry.device;
        // Skips an entry hidden by a later mount at the same place, and one that neither holds
        // home nor holds data.
        if (topAt[entry.mountPoint] != i || !(holdsHome || holdsData(entry)))
            continue;
        // try_emplace records the slot in kept that a new device will take; first is false when
        // the device is already kept.
        const auto [chosen, first] = chosenOfDevice.try_emplace(entry.device, kept.size());
        if (first) {
            kept.push_back(entry);
            continue;
        }
        MountEntry &standing = kept[chosen->second];
        const bool standingHoldsHome = homeMount && homeMount->mountPoint == standing.mountPoint;
        // An entry holding home always takes the slot; otherwise a shorter mount point does,
        // unless the kept one is at home's mount point. Device 8:1 at "/mnt/data" then at "/srv":
        // 4 < 9, so "/srv" stands. Equal lengths keep the earlier one.
        if (holdsHome || (!standingHoldsHome && entry.mountPoint.size() < standing.mountPoint.size()))
            standing = entry;
    }
    // Stable, so ties keep the order chosen above; home's device comes first, then mount points by
    // byte order.
    std::stable_sort(kept.begin(), kept.end(), [&](const MountEntry &a, const MountEntry &b) {
        const bool aHome = homeMount && homeMount->device == a.device;
        const bool bHome = homeMount && homeMount->device == b.device;
        if (aHome != bHome)
            return aHome;
        return a.mountPoint < b.mountPoint;
    });
    return kept;
}

std::vector<MountEntry> readMountTable(const char *file)
{
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(std::string("cannot read the mount table ") + file + ": " + std::strerror(errno));
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // An interrupted read is retried; the loop runs until read returns 0, so lines split
        // across reads are joined before parsing.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // errno is saved before close, which may change it.
            const int error = errno;
            close(fd);
            throw std::runtime_error(std::string("cannot read the mount table ") + file + ": " + std::strerror(error));
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return parseMountInfo(text);
}

} // namespace platform
