#include "Drives.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace winapi;

namespace {

const std::set<std::string_view> RemoteTypes = {
    "nfs",   "nfs4",       "cifs",        "smb3",      "smbfs",          "ncpfs",
    "9p",    "afs",        "ceph",        "glusterfs", "lustre",         "coda",
    "davfs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.glusterfs", "fuse.cephfs",
};
const std::set<std::string_view> RamTypes = {"tmpfs", "ramfs"};
const std::set<std::string_view> OpticalTypes = {"iso9660", "udf"};
constexpr unsigned ScsiCdromMajor = 11;

std::optional<std::vector<TDriveEntry>>& Replacement()
{
    static std::optional<std::vector<TDriveEntry>> table;
    return table;
}

// A run asks for every letter's root and type: the table is worked out again only when the mount table
// has changed since the last question, so 52 questions cost 52 reads of it, not 52 probes of every mount.
const std::vector<TDriveEntry>& CurrentTable()
{
    // Tests whether a replacement is set, not whether it has entries: an empty replacement table
    // means a machine without drives.
    if (Replacement())
        return *Replacement();
    static std::string lastText;
    static std::vector<TDriveEntry> lastTable;
    std::string text = ReadMountInfoText();
    if (text != lastText || lastTable.empty()) {
        lastTable = DriveTableOf(ParseMountInfo(text), ProbeMount);
        lastText = std::move(text);
    }
    return lastTable;
}

std::string RootOfMountPoint(const std::string& mountPoint)
{
    return mountPoint.back() == '/' ? mountPoint : mountPoint + "/";
}

bool ReadsOne(const std::string& path)
{
    std::ifstream in(path);
    int v = 0;
    return (in >> v) && v == 1;
}

// The whole disk carries the removable flag; a partition's folder sits inside its disk's.
bool IsRemovable(const std::string& sysBlock)
{
    struct stat st {};
    // The entry under /sys/dev/block is a symbolic link, so ".." leads from the partition's real
    // folder to its disk's: for 8:1, from sda1 to sda.
    if (::stat((sysBlock + "/partition").c_str(), &st) == 0)
        return ReadsOne(sysBlock + "/../removable");
    return ReadsOne(sysBlock + "/removable");
}

}  // namespace

unsigned DriveTypeOfMount(const TMountEntry& mount, const TMountProbe& probe)
{
    if (!probe.directory)
        return DRIVE_NO_ROOT_DIR;
    // Comes before the type checks, so a root on tmpfs or an overlay still counts as fixed.
    if (mount.mountPoint == "/")
        return DRIVE_FIXED;
    if (RemoteTypes.contains(mount.fsType))
        return DRIVE_REMOTE;
    if (RamTypes.contains(mount.fsType))
        return DRIVE_RAMDISK;
    if (OpticalTypes.contains(mount.fsType) || (probe.blockDevice && probe.optical))
        return DRIVE_CDROM;
    if (!probe.blockDevice)
        return DRIVE_NO_ROOT_DIR;
    return probe.removable ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

std::vector<TDriveEntry> DriveTableOf(const std::vector<TMountEntry>& mounts, const TMountProber& probe)
{
    std::vector<TDriveEntry> table;
    for (const TMountEntry& m : mounts) {
        const std::string root = RootOfMountPoint(m.mountPoint);
        const unsigned type = DriveTypeOfMount(m, probe(m));
        auto same = std::find_if(table.begin(), table.end(), [&](const TDriveEntry& e) { return e.root == root; });
        if (same != table.end())
            same->type = type;
        else
            table.push_back({0, root, type});
    }
    if (table.size() > 26)
        std::erase_if(table, [](const TDriveEntry& e) { return e.type == DRIVE_NO_ROOT_DIR; });
    if (table.size() > 26)
        table.resize(26);
    for (size_t i = 0; i < table.size(); ++i)
        table[i].letter = static_cast<char>('A' + i);
    return table;
}

TMountProbe ProbeMount(const TMountEntry& mount)
{
    TMountProbe probe;
    struct stat st {};
    probe.directory = ::stat(mount.mountPoint.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    dev_t dev = 0;
    // The source is asked first because some file systems, btrfs among them, report an anonymous
    // device with major 0 although a real disk lies behind them. A source that is no block device
    // falls back to the mount's own numbers.
    if (!mount.source.empty() && mount.source[0] == '/' && ::stat(mount.source.c_str(), &st) == 0 &&
        S_ISBLK(st.st_mode))
        dev = st.st_rdev;
    else if (mount.major != 0)
        dev = makedev(mount.major, mount.minor);
    if (dev == 0)
        return probe;
    const std::string sysBlock = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    if (::stat(sysBlock.c_str(), &st) != 0)
        return probe;
    probe.blockDevice = true;
    probe.optical = major(dev) == ScsiCdromMajor;
    probe.removable = IsRemovable(sysBlock);
    return probe;
}

std::string DriveRootOf(char letter)
{
    for (const TDriveEntry& e : CurrentTable())
        if (e.letter == letter)
            return e.root;
    return {};
}

unsigned winapi::GetDriveTypeA(const std::string& root)
{
    // Roots are compared as exact text: "/home/" matches its entry, "/home" does not.
    for (const TDriveEntry& e : CurrentTable())
        if (e.root == root)
            return e.type;
    return DRIVE_NO_ROOT_DIR;
}

void ReplaceDriveTable(std::vector<TDriveEntry> table)
{
    Replacement() = std::move(table);
}

void RestoreDriveTable()
{
    Replacement().reset();
}
