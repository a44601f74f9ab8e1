#include "FileIO.h"

#include "Exceptions.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// Closes the descriptor on every way out of a function.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool IsRegular(int fd)
{
    struct stat st{};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

void WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EWriteError();
        done += static_cast<size_t>(n);
    }
}

// Gives an existing or new file the wanted access. The owner can only be handed over by a privileged
// process; an ordinary user's copy stays its own, which is as far as it may go.
void ApplyAccess(int fd, const FileAccess& access, const std::string& path)
{
    if (::fchown(fd, access.uid, access.gid) != 0 && errno != EPERM)
        throw EFCreateError(path);
    if (::fchmod(fd, access.mode & 0777) != 0)
        throw EFCreateError(path);
}

}  // namespace

std::string ReadFileBytes(const std::string& path)
{
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; it is refused right after.
    FileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0 || !IsRegular(fd.get()))
        throw EFOpenError(path);
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EFOpenError(path);
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    return bytes;
}

std::optional<FileAccess> FileAccessOf(const std::string& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileAccess{static_cast<unsigned>(st.st_mode & 0777), st.st_uid, st.st_gid};
}

namespace {

// Reserves the blocks the new content needs before any old byte is overwritten, so a full disk is found
// while the file is still whole. File systems that cannot reserve just go on; the write then reports it.
void ReserveSpace(int fd, size_t size)
{
    if (size == 0)
        return;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 && (errno == ENOSPC || errno == EDQUOT))
        throw EWriteError();
}

// A new name is only durable once its folder is on disk too.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0)
        throw EWriteError();
}

}  // namespace

void WriteFileBytes(const std::string& path, const std::string& bytes, const std::optional<FileAccess>& access)
{
    // Refuse anything but a regular file before opening it: opening a device for writing can act on it.
    struct stat st{};
    const bool existed = ::lstat(path.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode))
        throw EFCreateError(path);
    // A new file starts with no access for others until it has its final bits, so a copy of a private
    // file is never readable by others, even for a moment.
    const mode_t createMode = access ? 0600 : 0666;
    FileHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                         createMode));
    if (fd.get() < 0 || !IsRegular(fd.get()))
        throw EFCreateError(path);
    if (access)
        ApplyAccess(fd.get(), *access, path);
    ReserveSpace(fd.get(), bytes.size());
    // Overwrite from the start and cut what is left over, which ends as a truncate-and-write does.
    WriteAll(fd.get(), bytes);
    if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0)
        throw EWriteError();
    if (::fsync(fd.get()) != 0)
        throw EWriteError();
    if (::close(fd.release()) != 0)
        throw EWriteError();
    if (!existed)
        SyncFolderOf(path);
}
