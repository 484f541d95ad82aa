#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One line of /proc/self/mountinfo, its octal escapes (\040 for a blank) undone.
struct MountEntry {
    std::string device;     // major:minor of the file system, shared by its bind mounts and btrfs subvolumes
    std::string root;       // the folder of the file system mounted here
    std::string mountPoint;
    std::string type;       // "ext4", "nfs4", "fuse.sshfs", ...
    std::string source;     // "/dev/sda1", "server:/export", ...
};

// One mountinfo line; nothing for a line that lacks a field or the "-" that ends the optional
// fields.
std::optional<MountEntry> parseMountInfoLine(std::string_view line);

// Every well-formed line of a mountinfo text, in its order.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// The mounted file systems that hold data, each once: block devices, network and FUSE file
// systems and disk file systems without a block device of their own; not the kernel's pseudo
// file systems, and a tmpfs only when it holds home. A file system mounted at several places
// (bind mounts, btrfs subvolumes) stands once, at the place that holds home or else at the
// shortest mount point. The one that holds home comes first, the others by mount point.
std::vector<MountEntry> dataMounts(const std::vector<MountEntry> &all, const std::string &home);

// The mount that path lies on, of any type: the last mounted of those whose mount point is path
// or a folder above it. Nothing when none is (a relative path).
std::optional<MountEntry> mountHolding(const std::vector<MountEntry> &all, const std::string &path);

// The mount table of this process; throws std::runtime_error naming the file and the reason
// when it cannot be read.
std::vector<MountEntry> readMountTable(const char *file = "/proc/self/mountinfo");

} // namespace platform
