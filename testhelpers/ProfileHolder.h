// A stand-in for a running browser: a child process that holds the record lock on a profile's .parentlock.
#pragma once

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Forks a child that opens the lock file, takes a write lock over all of it and waits; the constructor
// returns once the child says through a pipe that it holds the lock. The child is killed and reaped by
// Exit() or at the latest by the destructor. Between fork and exit the child only makes async-signal-safe
// calls, so this is sound in a test process with threads (Qt) too.
class ProfileHolder {
public:
    explicit ProfileHolder(const std::string& lockFile)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(ready[0]);
            const int fd = ::open(lockFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0)
                ::_exit(1);
            const char held = 'L';
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char held = 0;
        ssize_t n;
        while ((n = ::read(ready[0], &held, 1)) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        if (n != 1) {
            Exit();
            throw std::runtime_error("the child could not lock " + lockFile);
        }
    }
    ~ProfileHolder() { Exit(); }
    ProfileHolder(const ProfileHolder&) = delete;
    ProfileHolder& operator=(const ProfileHolder&) = delete;

    pid_t Pid() const { return pid_; }

    // The browser goes away: the child is killed and reaped, and its lock goes with it.
    void Exit()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};

// The pid of a child that has already exited and been reaped: a process that no longer exists.
inline pid_t ReapedPid()
{
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
        ::_exit(0);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return pid;
}
