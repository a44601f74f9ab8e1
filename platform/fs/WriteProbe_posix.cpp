#include "WriteProbe.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uint64_t AppendOrImmutable = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;

// A file mounted over a name (a bind mount of a file) is in place until it is unmounted: no rename replaces it.
bool IsMountedOver(int fd, const char* name, int flags)
{
    struct statx sx {};
    return ::statx(fd, name, flags | AT_STATX_DONT_SYNC, STATX_BASIC_STATS, &sx) == 0 &&
           (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

bool IsRoot()
{
    return ::geteuid() == 0;
}

// In a folder with the sticky bit (/tmp) a name is only for its owner, the folder's owner and root to replace.
bool StickyKeepsIt(int folder, uid_t owner)
{
    struct stat st {};
    if (::fstat(folder, &st) != 0 || !(st.st_mode & S_ISVTX))
        return false;
    const uid_t me = ::geteuid();
    return me != 0 && me != st.st_uid && me != owner;
}

bool InMyGroups(gid_t gid)
{
    if (gid == ::getegid())
        return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = ::getgroups(n, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

}  // namespace

bool IsAppendOnlyOrImmutable(TNativeHandle handle)
{
    return LockMarkOf(handle) != nullptr;
}

const char* LockMarkOf(TNativeHandle handle)
{
    struct statx sx {};
    bool append = false;
    bool immutable = false;
    if (::statx(handle, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_attributes_mask & AppendOrImmutable) == AppendOrImmutable) {
        append = (sx.stx_attributes & STATX_ATTR_APPEND) != 0;
        immutable = (sx.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
    } else {
        // A file system that does not say so through statx may through the older ioctl, on a readable handle.
        int flags = 0;
        if (::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0) {
            append = (flags & FS_APPEND_FL) != 0;
            immutable = (flags & FS_IMMUTABLE_FL) != 0;
        }
    }
    return immutable ? "immutable" : append ? "append-only" : nullptr;
}

// The mount's own flags count too: a read-only bind mount of a writable file system is read-only here.
TFolderWrite FolderWriteOf(const TFileHandle& folder)
{
    const int fd = folder.Native();
    struct statvfs vfs {};
    if (::fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
        return TFolderWrite::ReadOnlyFileSystem;
    // faccessat with AT_EACCESS answers for the effective user (a run under sudo is root).
    if (::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return errno == EROFS ? TFolderWrite::ReadOnlyFileSystem : TFolderWrite::NotWritable;
    return IsAppendOnlyOrImmutable(fd) ? TFolderWrite::NotWritable : TFolderWrite::Writable;
}

// Root may write any file; the write bits are what root's run goes by, as its search does.
bool MayReplace(const TReadFile& file)
{
    const int fd = file.Handle.Native();
    if (IsAppendOnlyOrImmutable(fd) || IsMountedOver(fd, "", AT_EMPTY_PATH))
        return false;
    if (IsRoot())
        return (file.Access.mode & 0222) != 0;
    return ::faccessat(fd, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0;
}

bool MayReplaceIn(const TFileHandle& folder, const std::string& name)
{
    const int fd = folder.Native();
    struct statx sx {};
    if (::statx(fd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_BASIC_STATS, &sx) != 0)
        return errno == ENOENT;
    if (S_ISDIR(sx.stx_mode) || (sx.stx_attributes & (AppendOrImmutable | STATX_ATTR_MOUNT_ROOT)) != 0 ||
        StickyKeepsIt(fd, sx.stx_uid))
        return false;
    if (IsRoot())
        return (sx.stx_mode & 0222) != 0;
    return ::faccessat(fd, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// A new file belongs to this process's user and to its group, or to the folder's where the folder hands its
// group down (set-group-ID); its owner may then give it any group they belong to.
bool MayKeepOwner(const TFileHandle& folder, const TFileAccess& access)
{
    if (IsRoot())
        return true;
    if (access.uid != ::geteuid())
        return false;
    struct stat st {};
    const bool handedDown = ::fstat(folder.Native(), &st) == 0 && (st.st_mode & S_ISGID) && st.st_gid == access.gid;
    return handedDown || InMyGroups(access.gid);
}
