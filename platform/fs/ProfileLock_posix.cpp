#include "ProfileLock.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_NONBLOCK keeps a FIFO planted under the lock's name from blocking the open; fstat then refuses it.
bool ParentLockHeld(int folderFd)
{
    const int fd = ::openat(folderFd, ".parentlock", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool held = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // A query for a write lock over the whole file reports any lock another holder has on it. The
        // open-file-description form also sees a lock this very process holds, and takes none itself.
        struct flock query {};
        query.l_type = F_WRLCK;
        query.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
        const int getLock = F_OFD_GETLK;
#else
        const int getLock = F_GETLK;
#endif
        held = ::fcntl(fd, getLock, &query) == 0 && query.l_type != F_UNLCK;
    }
    ::close(fd);
    return held;
}

// The pid at the end of a lock link's target, after its last colon and an optional '+'. Only a positive
// pid counts: 0 and negative numbers would ask kill() about whole process groups.
std::optional<pid_t> PidOfLockTarget(std::string_view target)
{
    const size_t colon = target.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view digits = target.substr(colon + 1);
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    long long pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

// A stale link, left by a program that died, names a pid that no longer exists. EPERM means the process
// exists but belongs to someone else.
bool LockLinkLive(int folderFd)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(folderFd, "lock", target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) == sizeof target)
        return false;
    const auto pid = PidOfLockTarget(std::string_view(target, static_cast<size_t>(n)));
    return pid && (::kill(*pid, 0) == 0 || errno == EPERM);
}

}  // namespace

bool ProfileInUse(int profileFolderFd)
{
    return LockLinkLive(profileFolderFd) || ParentLockHeld(profileFolderFd);
}
