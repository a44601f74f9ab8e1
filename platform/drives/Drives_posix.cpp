#include "Drives.h"

#include "Paths.h"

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
const std::set<std::string_view> ReadOnlyTypes = {"squashfs", "iso9660", "erofs", "udf", "cramfs", "romfs"};
constexpr size_t Letters = 26;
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
    return IncludeTrailingPathDelimiter(mountPoint);
}

bool IsReadOnly(const TMountEntry& mount)
{
    return mount.readOnly || ReadOnlyTypes.contains(mount.fsType);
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
    if (::stat((sysBlock + "/partition").c_str(), &st) == 0)
        return ReadsOne(sysBlock + "/../removable");
    return ReadsOne(sysBlock + "/removable");
}

}  // namespace

unsigned DriveTypeOfMount(const TMountEntry& mount, const TMountProbe& probe)
{
    if (!probe.directory)
        return DRIVE_NO_ROOT_DIR;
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
    struct TPlace {
        TDriveEntry entry;
        bool readOnly;
    };
    std::vector<TPlace> places;
    for (const TMountEntry& m : mounts) {
        const std::string root = RootOfMountPoint(m.mountPoint);
        const TPlace place{{0, root, DriveTypeOfMount(m, probe(m))}, IsReadOnly(m)};
        auto same = std::find_if(places.begin(), places.end(), [&](const TPlace& p) { return p.entry.root == root; });
        if (same != places.end())
            *same = place;
        else
            places.push_back(place);
    }
    std::erase_if(places, [](const TPlace& p) { return p.readOnly; });
    if (places.size() > Letters)
        std::erase_if(places, [](const TPlace& p) { return p.entry.type == DRIVE_NO_ROOT_DIR; });
    std::vector<TDriveEntry> table;
    for (TPlace& p : places) {
        p.entry.letter = table.size() < Letters ? static_cast<char>('A' + table.size()) : '\0';
        table.push_back(std::move(p.entry));
    }
    return table;
}

TMountProbe ProbeMount(const TMountEntry& mount)
{
    TMountProbe probe;
    struct stat st {};
    probe.directory = ::stat(mount.mountPoint.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    dev_t dev = 0;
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

unsigned DriveTypeOfFolder(const std::string& folder)
{
    // The mount on top at the deepest mount point above the folder; a later line of the table lies on top.
    const std::vector<TMountEntry> mounts = ReadMountTable();
    const TMountEntry* holder = nullptr;
    for (const TMountEntry& m : mounts) {
        const std::string& at = m.mountPoint;
        const bool above =
            at == "/" || (folder.starts_with(at) && (folder.size() == at.size() || folder[at.size()] == '/'));
        if (above && (!holder || at.size() >= holder->mountPoint.size()))
            holder = &m;
    }
    return holder ? DriveTypeOfMount(*holder, ProbeMount(*holder)) : DRIVE_UNKNOWN;
}

std::vector<std::string> FixedDriveRoots()
{
    std::vector<TDriveEntry> table = CurrentTable();
    const auto order = [](const TDriveEntry& e) { return e.letter == '\0' ? 'Z' + 1 : static_cast<int>(e.letter); };
    std::stable_sort(table.begin(), table.end(),
                     [&](const TDriveEntry& a, const TDriveEntry& b) { return order(a) < order(b); });
    std::vector<std::string> roots;
    for (const TDriveEntry& e : table)
        if (e.type == DRIVE_FIXED)
            roots.push_back(e.root);
    return roots;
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
