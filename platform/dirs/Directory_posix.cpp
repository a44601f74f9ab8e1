// The system's side of the folder handles (DirHandle.h) and of the listing (Directory.h) on Linux: both open
// folders below their parent without leaving its mount (openat2), and tell the system's errors apart alike.
#include "Directory.h"

#include "FileAttributes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

// ---- the handle of an open folder ----

TDirHandle::~TDirHandle()
{
    ::close(fd_);
    count_->fetch_sub(1, std::memory_order_relaxed);
}

void TDirHandle::MakeRoomFor(size_t count) const
{
    // A copy numbered count - 1 makes the table that long; closed at once, it leaves the room behind.
    const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, static_cast<int>(std::min<size_t>(count, INT_MAX) - 1));
    if (copy >= 0)
        ::close(copy);
}

size_t TDirHandle::Limit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    return static_cast<size_t>(limit.rlim_cur);
}

namespace {

// The code a walk tells failures apart by: gone or no longer a folder, refused, out of handles, or the rest.
int CodeOf(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
        return ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:  // O_NOFOLLOW's answer for a symbolic link
        return ERROR_DIRECTORY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    default:
        return ERROR_READ_FAULT;
    }
}

TDirError ErrorOf(int err)
{
    return {CodeOf(err), std::strerror(err)};
}

// Why a folder opened without leaving its parent's mount was refused (EXDEV): a file system is mounted there.
const TDirError NotOnDrive{ERROR_NOT_SAME_DEVICE, "not on the searched drive"};

// Set once this system is found to have no openat2 to use: Linux before 5.6, a sandbox whose filter forbids
// it, or one that refuses what it is asked.
std::atomic<bool> noOpenAt2{false};

// Opens `name` in the folder `at` as openat does, but never onto another mount: a file system mounted over
// `name` (or a folder moved over a mount point) is refused with EXDEV by the system itself, in the same step
// as the open, so that nothing can come between a check and the open. -1 with errno ENOSYS where the system
// cannot: the caller then checks the volume of what it opened on its own.
int OpenOnMount(int at, const char* name, int flags)
{
    if (noOpenAt2.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = RESOLVE_NO_XDEV;
    const auto fd = static_cast<int>(::syscall(SYS_openat2, at, name, &how, sizeof how));
    // EPERM on an open of a folder is a filter that forbids the call, EINVAL a system that takes the call
    // but not what it is asked: openat says what is really the matter.
    if (fd < 0 && (errno == ENOSYS || errno == EINVAL || (errno == EPERM && !(flags & O_NOATIME)))) {
        noOpenAt2.store(true, std::memory_order_relaxed);
        errno = ENOSYS;
    }
    return fd;
}

}  // namespace

void UseOpenOnMountForTests(bool use)
{
    noOpenAt2.store(!use, std::memory_order_relaxed);
}

std::shared_ptr<TDirHandle> TDirHandle::OpenSubfolder(const TDirHandle& parent, const char* name, TDirError* why)
{
    constexpr int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = OpenOnMount(parent.Fd(), name, flags);
    if (fd < 0 && errno == ENOSYS)
        fd = ::openat(parent.Fd(), name, flags);
    if (fd < 0) {
        if (why)
            *why = errno == EXDEV ? NotOnDrive : ErrorOf(errno);
        return nullptr;
    }
    return std::make_shared<TDirHandle>(fd);
}

// ---- the listing of one directory ----

namespace {

bool IsDotOrDotDot(const char* n)
{
    return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

bool HoldsLineBreak(const char* n)
{
    return std::strpbrk(n, "\r\n") != nullptr;
}

unsigned char TypeOfMode(mode_t m)
{
    if (S_ISDIR(m))
        return DT_DIR;
    if (S_ISREG(m))
        return DT_REG;
    if (S_ISLNK(m))
        return DT_LNK;
    return DT_FIFO;  // FIFOs, sockets and devices are treated alike: never listed
}

// Whether this process may not write the entry. The kernel's own check answers for an ordinary user, so
// another user's file counts as read-only whatever its bits; root passes that check for nearly anything,
// so for root a file without any write bit, or one marked immutable, is the read-only one.
bool IsWriteProtected(int folder, const char* name, const struct statx& st)
{
    if (::geteuid() != 0)
        return ::faccessat(folder, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0;
    const bool immutable =
        (st.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (st.stx_attributes & STATX_ATTR_IMMUTABLE);
    return (st.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || immutable;
}

// An entry whose type cannot be told, once IsSubdirectory or Describe failed to look at it.
constexpr unsigned char Unexaminable = 0xFF;

// Reading a folder sets its access time as reading a file does, and a dry run is to leave no trace: the
// folder is opened with O_NOATIME, which the system allows to its owner and to root and refuses to anyone
// else with EPERM, who then opens it as usual.
int OpenToRead(int at, const char* name, int flags)
{
    const int fd = ::openat(at, name, flags | O_NOATIME);
    return fd < 0 && errno == EPERM ? ::openat(at, name, flags) : fd;
}

// The same without leaving the mount of `at` (see OpenOnMount).
int OpenToReadOnMount(int at, const char* name, int flags)
{
    const int fd = OpenOnMount(at, name, flags | O_NOATIME);
    return fd < 0 && errno == EPERM ? OpenOnMount(at, name, flags) : fd;
}

// Whether a read of a folder on `drive` that reaches the folder's end says so. ext2, ext3 and ext4 (which share
// one magic number) give the last entry of a hashed folder's last read the offset INT64_MAX, and answer any
// read after it with nothing, at once; a read that stops short gives the offset of what follows, and their
// unhashed folders count offsets in bytes. On them that read needs no other read after it to tell the end,
// which spares a call of the system for each folder of the walk. Elsewhere the folder is read until a read
// gives nothing. Asked of the file system once for each volume in turn (every folder of a walk is on its drive).
bool EndsMarked(int fd, const TVolumeId& drive)
{
    thread_local std::optional<TVolumeId> known;
    thread_local bool marked = false;
    if (known != drive) {
        struct statfs fs {};
        if (::fstatfs(fd, &fs) != 0)
            return false;
        known = drive;
        marked = fs.f_type == EXT4_SUPER_MAGIC;
    }
    return marked;
}

}  // namespace

void TDirectory::Fail(const TDirError& error)
{
    error_ = error;
    unexamined_.clear();
    lineBreakNames_.clear();
    handle_.reset();
    fd_ = -1;
    end_ = true;
    names_.clear();
    offsets_.assign(1, 0);
    types_.clear();
}

int TDirectory::Open(const std::string& path, bool followLink)
{
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (!followLink)
        flags |= O_NOFOLLOW;
    const int fd = OpenToRead(AT_FDCWD, path.empty() ? "." : path.c_str(), flags);
    endMarked_ = false;
    if (fd < 0) {
        Fail(ErrorOf(errno));
        return error_.Code;
    }
    return Read(fd);
}

int TDirectory::OpenAt(const std::shared_ptr<TDirHandle>& parent, const char* name, const TVolumeId* drive)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    // Every handle of a walk is on its drive, so that a folder opened without leaving its parent's mount is too.
    int fd = drive ? OpenToReadOnMount(parent->Fd(), name, flags) : -1;
    const bool onDrive = drive && (fd >= 0 || errno != ENOSYS);
    if (!onDrive)
        fd = OpenToRead(parent->Fd(), name, flags);
    if (fd < 0) {
        Fail(errno == EXDEV && onDrive ? NotOnDrive : ErrorOf(errno));
        return error_.Code;
    }
    if (drive && !onDrive) {
        // Asked of the open folder itself: whatever was mounted or moved there since the walk began.
        const std::optional<TVolumeId> volume = VolumeOf(fd);
        if (!volume || *volume != *drive) {
            const int err = errno;
            ::close(fd);
            if (!volume)
                Fail({ERROR_READ_FAULT, std::strerror(err)});
            else
                Fail(NotOnDrive);
            return error_.Code;
        }
    }
    endMarked_ = drive && EndsMarked(fd, *drive);
    return Read(fd);
}

void TDirectory::Close()
{
    handle_.reset();
    fd_ = -1;
}

std::optional<TVolumeId> TDirectory::Volume()
{
    std::optional<TVolumeId> volume = VolumeOf(fd_);
    if (!volume)
        Fail({ERROR_READ_FAULT, std::strerror(errno)});
    return volume;
}

int TDirectory::Read(int fd)
{
    handle_ = std::make_shared<TDirHandle>(fd);
    fd_ = fd;
    error_ = {};
    unexamined_.clear();
    lineBreakNames_.clear();
    names_.clear();
    offsets_.assign(1, 0);
    types_.clear();
    end_ = false;
    if (pieceBytes_ != 0) {
        while (Count() == 0 && ReadMore(piece_.get(), pieceBytes_)) {
        }
        return error_.Code;
    }
    // One buffer per thread: the walk reads directory after directory.
    thread_local std::vector<char> buf(1 << 16);
    while (ReadMore(buf.data(), buf.size())) {
        if (types_.size() > mostEntries_) {
            Fail({ERROR_READ_FAULT, "more entries than asked for"});
            return error_.Code;
        }
    }
    return error_.Code;
}

size_t TDirectory::Room() const
{
    return names_.capacity() + offsets_.capacity() * sizeof(uint32_t) + types_.capacity();
}

void TDirectory::ReadInPieces(size_t bytes)
{
    pieceBytes_ = bytes;
    piece_ = bytes != 0 ? std::make_unique_for_overwrite<char[]>(bytes) : nullptr;
}

bool TDirectory::NextPiece()
{
    if (end_ || fd_ < 0)
        return false;
    names_.clear();
    offsets_.assign(1, 0);
    types_.clear();
    while (Count() == 0 && ReadMore(piece_.get(), pieceBytes_)) {
    }
    return Count() != 0;
}

// One read of the system, its entries appended; false at the end of the directory or when it failed.
bool TDirectory::ReadMore(char* buf, size_t size)
{
    if (end_)
        return false;
    ssize_t n = 0;
    do
        n = ::getdents64(fd_, buf, size);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno != ENOENT) {  // ENOENT: removed while it was read, nothing more is in it
        // Half a folder would read as a folder without the rest: it is left out whole and said so.
        TDirError e = ErrorOf(errno);
        if (e.Code == ERROR_PATH_NOT_FOUND || e.Code == ERROR_DIRECTORY)
            e.Code = ERROR_READ_FAULT;
        Fail(e);
    }
    if (n <= 0) {
        end_ = true;
        return false;
    }
    int64_t next = 0;  // where the next read would go on
    for (ssize_t pos = 0; pos < n;) {
        const auto* d = reinterpret_cast<const struct dirent64*>(buf + pos);
        pos += d->d_reclen;
        next = d->d_off;
        if (IsDotOrDotDot(d->d_name))
            continue;
        if (HoldsLineBreak(d->d_name)) {
            NoteLineBreakName(d->d_name, d->d_type);
            continue;
        }
        const size_t len = std::strlen(d->d_name);
        names_.insert(names_.end(), d->d_name, d->d_name + len + 1);
        offsets_.push_back(static_cast<uint32_t>(names_.size()));
        types_.push_back(d->d_type);
    }
    end_ = endMarked_ && next == INT64_MAX;
    return true;
}

void TDirectory::NoteLineBreakName(const char* name, unsigned char type)
{
    struct stat st {};
    if (type == DT_UNKNOWN && ::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        type = TypeOfMode(st.st_mode);
    lineBreakNames_.push_back({name, type == DT_DIR});
}

void TDirectory::NoteUnexamined(size_t i, int err)
{
    types_[i] = Unexaminable;
    // One that has gone since the folder was read, or that this user may not look at, is simply not there.
    const int code = CodeOf(err);
    if (code != ERROR_PATH_NOT_FOUND && code != ERROR_DIRECTORY && code != ERROR_ACCESS_DENIED)
        unexamined_.push_back({std::string(Name(i)), std::strerror(err)});
}

bool TDirectory::IsSubdirectory(size_t i)
{
    if (types_[i] == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(fd_, names_.data() + offsets_[i], &st, AT_SYMLINK_NOFOLLOW) != 0) {
            NoteUnexamined(i, errno);
            return false;
        }
        types_[i] = TypeOfMode(st.st_mode);
    }
    return types_[i] == DT_DIR;
}

bool TDirectory::IsKnownSubdirectory(size_t i) const
{
    return types_[i] == DT_DIR;
}

bool TDirectory::Describe(size_t i, int& attr, uint32_t& size)
{
    if (types_[i] != DT_UNKNOWN && types_[i] != DT_DIR && types_[i] != DT_REG)
        return false;
    const char* name = names_.data() + offsets_[i];
    struct statx st {};
    if (::statx(fd_, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_SIZE, &st) != 0) {
        NoteUnexamined(i, errno);
        return false;
    }
    types_[i] = TypeOfMode(st.stx_mode);
    if (types_[i] != DT_DIR && types_[i] != DT_REG)
        return false;
    attr = types_[i] == DT_DIR ? faDirectory : faArchive;
    if (names_[offsets_[i]] == '.')
        attr |= faHidden;
    if (IsWriteProtected(fd_, name, st))
        attr |= faReadOnly;
    size = types_[i] == DT_DIR ? 0 : static_cast<uint32_t>(st.stx_size);
    return true;
}
