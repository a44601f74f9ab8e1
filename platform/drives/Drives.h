// Stand-in for drive letters and GetDriveTypeA: the roots a run probes from A to Z, and the kind of each.
#pragma once

#include <functional>
#include <string>
#include <vector>

// In a namespace of their own, so that a file that also includes <windows.h> can tell them from the
// system's GetDriveTypeA and DRIVE_* (which the Windows twin calls, and whose values these are).
namespace winapi {

// The values GetDriveTypeA answers with.
enum : unsigned {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

// The kind of drive whose root this is; DRIVE_NO_ROOT_DIR for anything that is not a root of the table.
unsigned GetDriveTypeA(const std::string& root);

}  // namespace winapi

// The root that stands for a drive letter 'A'..'Z'. On Windows the letter, a colon and a backslash; on
// POSIX a folder ending in '/' (the mount point of a file system), or an empty text when the letter has no drive.
std::string DriveRootOf(char letter);

// The roots of every fixed drive, in the order a run searches them. On Windows the letters A to Z whose
// GetDriveTypeA says DRIVE_FIXED. On POSIX every fixed drive of the table, in letter order, then the drives
// past Z in the table's order: letters are only names there, and a machine with more than 26 writable
// disks has them all searched.
std::vector<std::string> FixedDriveRoots();

// The kind of drive that holds the real folder `folder` (a full path without links, as RealFolder gives
// it), also where it is no root of a drive: on POSIX the kind of the mount it is on, on Windows that of
// its volume. DRIVE_UNKNOWN when the system cannot say.
unsigned DriveTypeOfFolder(const std::string& folder);

// One drive of the table.
struct TDriveEntry {
    char letter;       // 'A'..'Z'; on POSIX '\0' for a drive past Z
    std::string root;  // ends with the path separator
    unsigned type;     // one of the DRIVE_ values
};

// Replaces the table read from the machine (for tests, or a caller that knows better);
// RestoreDriveTable goes back to the machine's own.
void ReplaceDriveTable(std::vector<TDriveEntry> table);
void RestoreDriveTable();

#if !defined(_WIN32)
#include "MountTable.h"

// What the machine says of one mount beyond the table's line: whether its mount point is a folder, and
// the block device behind it, if any.
struct TMountProbe {
    bool directory = true;
    bool blockDevice = false;
    bool removable = false;
    bool optical = false;
};
using TMountProber = std::function<TMountProbe(const TMountEntry&)>;

// The kind of drive one mount is: the root file system and a disk file system on a local, not removable
// block device are fixed; network file systems remote; tmpfs and ramfs RAM disks; pseudo file systems
// and mounts of single files no root at all.
unsigned DriveTypeOfMount(const TMountEntry& mount, const TMountProbe& probe);

// The drive table a mount table gives: mount points in the table's order, letters from A to Z, and the
// drives past Z without a letter. A read-only file system (mounted "ro", or of a kind that is never
// written: squashfs, iso9660, erofs, udf, cramfs, romfs) is no drive to patch and is left out, so it takes
// no letter. A mount point mounted over again keeps its first place and takes the kind of the mount on top.
// When there are more than 26, mounts that are no drive at all are left out, so that pseudo file systems
// never take a disk's letter.
std::vector<TDriveEntry> DriveTableOf(const std::vector<TMountEntry>& mounts, const TMountProber& probe);

// The machine's own probe: stat of the mount point and of the source device, and /sys/dev/block.
TMountProbe ProbeMount(const TMountEntry& mount);
#endif
