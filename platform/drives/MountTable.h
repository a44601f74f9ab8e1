// Stand-in for the system's table of mounted file systems (/proc/self/mountinfo), shared by drives and the walk.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// One mounted file system, as one line of the mount table gives it.
struct TMountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;        // the folder of the file system that is mounted ("/" unless a bind mount)
    std::string mountPoint;  // where it is mounted, without a trailing "/" except for "/" itself
    std::string fsType;      // "ext4", "tmpfs", "fuse.sshfs" ...
    std::string source;      // "/dev/sda1", "server:/export", "proc" ...
    bool readOnly = false;   // "ro" among the mount's own options or its file system's (super block) options
};

// The lines of a mountinfo text, in order; lines that do not parse are left out.
std::vector<TMountEntry> ParseMountInfo(std::string_view text);

// The text of the machine's mount table; empty when it cannot be read.
std::string ReadMountInfoText(const std::string& path = "/proc/self/mountinfo");

// The machine's mount table; empty when it cannot be read.
std::vector<TMountEntry> ReadMountTable(const std::string& path = "/proc/self/mountinfo");

// The mount points strictly below `directory` (which ends with "/"), spelled as a walk from `directory`
// spells them: `directory` followed by the relative path, no trailing "/". The directory is resolved
// once, so a relative or linked spelling finds the same mount points.
std::unordered_set<std::string> MountPointsBelow(const std::string& directory, const std::vector<TMountEntry>& mounts);
