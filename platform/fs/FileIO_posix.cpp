#include "FileIO.h"

#include "Exceptions.h"
#include "FileIOTwins.h"
#include "Paths.h"
#include "WriteProbe.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

// ---- handles ----

TFileHandle::TFileHandle(TNativeHandle handle) : handle_(handle) {}

TFileHandle::~TFileHandle()
{
    if (handle_ >= 0)
        ::close(handle_);
}

TFileHandle::TFileHandle(TFileHandle&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept
{
    if (this != &other) {
        if (handle_ >= 0)
            ::close(handle_);
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

bool TFileHandle::IsOpen() const
{
    return handle_ >= 0;
}

TNativeHandle TFileHandle::Release()
{
    return std::exchange(handle_, -1);
}

std::optional<TVolumeId> VolumeOf(TNativeHandle handle)
{
    struct statx sx {};
    if (handle < 0 || ::statx(handle, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO | STATX_MNT_ID, &sx) != 0)
        return std::nullopt;
    TVolumeId id;
    id.Device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    if (sx.stx_mask & STATX_MNT_ID)
        id.Mount = sx.stx_mnt_id;
    return id;
}

std::optional<TVolumeId> VolumeOfFolder(const std::string& path)
{
    const TFileHandle folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return VolumeOf(folder.Native());
}

namespace {

bool& NamedTemporaryFilesOnly()
{
    static bool named = false;
    return named;
}

int FolderOf(const TFileSpot& spot)
{
    return spot.Folder ? spot.Folder->Native() : -1;
}

}  // namespace

void SetNamedTemporaryFilesOnly(bool named)
{
    NamedTemporaryFilesOnly() = named;
}

// ---- finding a file's folder ----

TFileSpot LocateFile(const std::string& path)
{
    const std::string folders = ExtractFileDir(path);
    // Only search permission is needed on the way down; the last folder is opened for reading where it
    // may be, since flushing a folder to disk needs a handle that can read it.
    int fd = ::open(!path.empty() && path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    while (fd >= 0 && start < folders.size()) {
        size_t end = folders.find('/', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string name(folders.substr(start, end - start));
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd >= 0) {
        const int readable = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (readable >= 0) {
            ::close(fd);
            fd = readable;
        }
    }
    return {std::make_shared<const TFileHandle>(fd), ExtractFileName(path), path};
}

// ---- reading ----

namespace {

constexpr size_t ReadChunk = size_t{1} << 16;

// O_NOATIME leaves the access time alone, so that a dry run leaves no trace; the system allows it only to
// the file's owner and to root, and refuses it to anyone else with EPERM, who then opens the file as usual.
int OpenReadable(int folder, const std::string& name)
{
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::openat(folder, name.c_str(), flags | O_NOATIME);
    return fd < 0 && errno == EPERM ? ::openat(folder, name.c_str(), flags) : fd;
}

ssize_t ReadSome(int fd, char* buf, size_t size)
{
    if (const int fault = ReadFault()) {
        errno = fault;
        return -1;
    }
    return ::read(fd, buf, size);
}

int64_t Nanoseconds(const struct statx_timestamp& t)
{
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The stamp of `name` in `folder` (the handle itself with "" and AT_EMPTY_PATH); nullopt when it cannot be
// had. The change time moves with every write, cut, link count or attribute change, and no program can set
// it back (a program may set the modification time, never the change time).
std::optional<TFileStamp> StampOf(int folder, const char* name, int flags)
{
    struct statx sx {};
    constexpr unsigned mask = STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
    if (::statx(folder, name, flags | AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, mask, &sx) != 0 ||
        (sx.stx_mask & mask) != mask)
        return std::nullopt;
    return TFileStamp{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino, sx.stx_size, Nanoseconds(sx.stx_mtime),
                      Nanoseconds(sx.stx_ctime)};
}

std::optional<TFileStamp> StampOf(int fd)
{
    return StampOf(fd, "", AT_EMPTY_PATH);
}

}  // namespace

bool StillTheFileRead(const TReadFile& file)
{
    const std::optional<TFileStamp> now = StampOf(file.Handle.Native());
    if (!now || *now != file.Stamp)
        return false;
    const std::optional<TFileStamp> named = StampOf(FolderOf(file.Spot), file.Spot.Name.c_str(), 0);
    return named && named->Device == now->Device && named->Inode == now->Inode;
}

TReadFile OpenForReading(const TFileSpot& spot)
{
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; it is refused right after.
    TReadFile file;
    file.Handle = TFileHandle(FolderOf(spot) < 0 || spot.Name.empty() ? -1 : OpenReadable(FolderOf(spot), spot.Name));
    struct stat st {};
    if (!file.Handle.IsOpen() || ::fstat(file.Handle.Native(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError(spot.Path);
    file.Size = static_cast<uint64_t>(st.st_size);
    file.Access = {static_cast<unsigned>(st.st_mode & 0777), st.st_uid, st.st_gid};
    const std::optional<TFileStamp> stamp = StampOf(file.Handle.Native());
    if (!stamp || stamp->Size != file.Size)
        throw EChangedWhileRead();
    file.Stamp = *stamp;
    file.Spot = spot;
    return file;
}

void ReadInPieces(const TReadFile& file, const std::string& path, uint64_t limit,
                  const std::function<void(std::string_view piece)>& take)
{
    if (file.Size > limit)
        throw EMemoCapacity();
    uint64_t total = 0;
    std::vector<char> buf(ReadChunk);
    for (;;) {
        const ssize_t n = ReadSome(file.Handle.Native(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFOpenError(path);
        if (n == 0)
            break;
        if (static_cast<uint64_t>(n) > limit - total)
            throw EMemoCapacity();  // the file grew while it was read
        total += static_cast<uint64_t>(n);
        take(std::string_view(buf.data(), static_cast<size_t>(n)));
        ChangePoint(TChangePoint::BetweenPieces);
    }
    if (total != file.Size || StampOf(file.Handle.Native()) != file.Stamp)
        throw EChangedWhileRead();
}

// ---- replacing ----

namespace {

constexpr size_t WriteChunk = size_t{1} << 20;

std::string TemporaryName(const std::string& name)
{
    unsigned char random[TemporaryLetters];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        throw EFCreateError(name);
    return TemporaryNameOf(name, random);
}

// A failed create, change or rename: on a read-only file system the file cannot be changed at all, which
// is no fault of the run; anything else is a file that could not be made.
[[noreturn]] void CannotCreate(const std::string& path)
{
    if (errno == EROFS)
        throw ECannotChange("read-only file system");
    throw EFCreateError(path);
}

// A new file, unnamed where the file system allows it (O_TMPFILE), else under a temporary name from the
// start; removed again unless it has been put in place.
class TTemporaryFile {
public:
    TTemporaryFile(int folder, const TFileSpot& spot, mode_t mode) : folder_(folder), spot_(spot)
    {
        // An append-only or immutable folder lets no name be removed: a temporary file made there could
        // never go again.
        if (IsAppendOnlyOrImmutable(folder))
            throw ECannotChange("folder not writable");
        if (!NamedTemporaryFilesOnly())
            fd_ = TFileHandle(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (fd_.IsOpen())
            return;
        // A file system without unnamed files (EOPNOTSUPP; EISDIR from a kernel without O_TMPFILE).
        if (!NamedTemporaryFilesOnly() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            CannotCreate(spot.Path);
        for (int attempt = 0; attempt < 100 && !named_; ++attempt) {
            name_ = TemporaryName(spot.Name);
            fd_ = TFileHandle(
                ::openat(folder, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            named_ = fd_.IsOpen();
            if (!named_ && errno != EEXIST)
                break;
        }
        if (!named_)
            CannotCreate(spot.Path);
    }
    ~TTemporaryFile()
    {
        if (named_ && !renamed_)
            ::unlinkat(folder_, name_.c_str(), 0);
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    int Fd() const { return fd_.Native(); }

    // Names the file (an unnamed one only now), closes it and renames it over the file's name. With `like`,
    // the file read must still be at the name just before: the check and the rename are two calls apart.
    void PutInPlace(const TReadFile* like)
    {
        if (!named_)
            LinkUnnamed();
        if (::close(fd_.Release()) != 0)
            throw EWriteError();
        if (like) {
            ChangePoint(TChangePoint::BeforeRename);
            if (!StillTheFileRead(*like))
                throw EChangedWhileRead();
        }
        if (::renameat(folder_, name_.c_str(), folder_, spot_.Name.c_str()) != 0)
            CannotCreate(spot_.Path);
        renamed_ = true;
    }

private:
    // Linking through /proc/self/fd needs no privilege; AT_EMPTY_PATH does the same where /proc is missing,
    // for root (it needs CAP_DAC_READ_SEARCH).
    void LinkUnnamed()
    {
        for (int attempt = 0; attempt < 100 && !named_; ++attempt) {
            name_ = TemporaryName(spot_.Name);
            const std::string self = "/proc/self/fd/" + std::to_string(fd_.Native());
            named_ = ::linkat(AT_FDCWD, self.c_str(), folder_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                     (errno == ENOENT && ::linkat(fd_.Native(), "", folder_, name_.c_str(), AT_EMPTY_PATH) == 0);
            if (!named_ && errno != EEXIST)
                break;
        }
        if (!named_)
            CannotCreate(spot_.Path);
    }

    int folder_;
    const TFileSpot& spot_;
    std::string name_;
    TFileHandle fd_;
    bool named_ = false;
    bool renamed_ = false;
};

// The access list goes whole (libacl below); the other attributes, security labels among them, go with the
// content where they can: a file system or process that cannot take one does without, as a copy made by
// hand would.
bool IsAccessList(std::string_view name)
{
    return name == "system.posix_acl_access" || name == "system.posix_acl_default";
}

void CopyExtendedAttributes(int from, int to)
{
    const ssize_t listSize = ::flistxattr(from, nullptr, 0);
    if (listSize <= 0)
        return;
    std::vector<char> names(static_cast<size_t>(listSize));
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got <= 0)
        return;
    for (size_t i = 0; i < static_cast<size_t>(got); i += std::char_traits<char>::length(names.data() + i) + 1) {
        const char* name = names.data() + i;
        if (IsAccessList(name))
            continue;
        const ssize_t valueSize = ::fgetxattr(from, name, nullptr, 0);
        if (valueSize < 0)
            continue;
        std::vector<char> value(static_cast<size_t>(valueSize));
        const ssize_t n = ::fgetxattr(from, name, value.data(), value.size());
        if (n >= 0)
            ::fsetxattr(to, name, value.data(), static_cast<size_t>(n), 0);
    }
}

// A new file takes the default access list of its folder, which may grant more than the original did: the
// original's own list replaces it, entry for entry (a file without extended entries gets none). Where the
// file system has no access lists, the permission bits alone say it all.
void CopyAccessList(int from, int to, const std::string& path)
{
    const acl_t acl = ::acl_get_fd(from);
    if (acl == nullptr) {
        if (errno == ENOTSUP || errno == ENOSYS)
            return;
        CannotCreate(path);
    }
    const int set = ::acl_set_fd(to, acl);
    const int error = errno;
    ::acl_free(acl);
    errno = error;
    if (set != 0 && errno != ENOTSUP)
        CannotCreate(path);
}

// A file whose owner or group cannot be kept is not replaced at all: only root may hand a file to another
// user, and a user only to a group of their own.
void GiveAccessOf(const TReadFile& like, int fd, const std::string& path)
{
    if (::fchown(fd, like.Access.uid, like.Access.gid) != 0) {
        if (errno == EPERM)
            throw ECannotChange("owner cannot be kept");
        CannotCreate(path);
    }
    CopyAccessList(like.Handle.Native(), fd, path);
    CopyExtendedAttributes(like.Handle.Native(), fd);
    if (::fchmod(fd, like.Access.mode & 0777) != 0)
        CannotCreate(path);
}

// Reserves the blocks first, so that a full disk is found before 300 MB have been written for nothing.
void ReserveSpace(int fd, size_t size)
{
    if (size > 0 && ::fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0 && (errno == ENOSPC || errno == EDQUOT))
        throw EWriteError();
}

void WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min(WriteChunk, bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EWriteError();
        done += static_cast<size_t>(n);
        SaveStep();
    }
}

// A renamed name is only durable once its folder is on disk too. A folder that could only be opened for
// the walk down (no read permission) cannot be flushed by this process; the rename stands all the same.
void SyncFolder(int folder)
{
    if (::fsync(folder) != 0 && errno != EBADF)
        throw EWriteError();
    SaveStep();
}

}  // namespace

void ReplaceFile(const TFileSpot& spot, const std::string& bytes, const TReadFile* like)
{
    const int folder = FolderOf(spot);
    if (folder < 0 || spot.Name.empty())
        throw EFCreateError(spot.Path);
    // With a model the new file starts private and gets the model's bits once it is the model's owner's,
    // so a copy of a private file is never readable by others, even for a moment.
    TTemporaryFile temp(folder, spot, like ? 0600 : 0666);
    if (like)
        GiveAccessOf(*like, temp.Fd(), spot.Path);
    ReserveSpace(temp.Fd(), bytes.size());
    WriteAll(temp.Fd(), bytes);
    if (::fsync(temp.Fd()) != 0)
        throw EWriteError();
    SaveStep();
    temp.PutInPlace(like);
    SaveStep();
    SyncFolder(folder);
}

// ---- leftovers of a run killed outright ----

namespace {

bool IsLeftover(int folder, const char* entry, const TFileAccess& access)
{
    struct stat st {};
    return ::fstatat(folder, entry, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
           st.st_uid == access.uid && st.st_gid == access.gid;
}

}  // namespace

std::vector<std::string> RemoveLeftovers(const TFileSpot& spot, const TReadFile& like)
{
    const TFileAccess& access = like.Access;
    std::vector<std::string> removed;
    const int folder = FolderOf(spot);
    TFileHandle listing(folder < 0 ? -1 : ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = listing.IsOpen() ? ::fdopendir(listing.Native()) : nullptr;
    if (dir == nullptr)
        return removed;
    listing.Release();  // the listing closes it now
    const std::string folderPath = spot.Path.substr(0, spot.Path.size() - spot.Name.size());
    while (const struct dirent* e = ::readdir(dir)) {
        if ((IsTemporaryNameOf(e->d_name, spot.Name) || IsTemporaryNameOf(e->d_name, spot.Name + ".bak")) &&
            IsLeftover(folder, e->d_name, access) && ::unlinkat(folder, e->d_name, 0) == 0)
            removed.push_back(folderPath + e->d_name);
    }
    ::closedir(dir);
    return removed;
}
