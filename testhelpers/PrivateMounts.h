// Tests that mount file systems do so in a child process with a mount namespace of its own: the machine's
// mount table never changes, and every mount vanishes with the child, whatever the test does.
#pragma once

#if !defined(_WIN32)

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace privatemounts {

namespace fs = std::filesystem;

// Why this process cannot have mounts of its own (not root, or a sandbox that refuses), or "" when it can.
inline std::string WhyNoPrivateMounts()
{
    if (::geteuid() != 0)
        return "mounting needs root";
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0
                                                                                                                 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "this sandbox refuses mount namespaces";
}

// Runs `body` in a child process with a private mount namespace. `body` returns "" when all is well, else
// what went wrong; so does InPrivateMounts, which also reports an exception or a signal that ended the child.
inline std::string InPrivateMounts(const std::function<std::string()>& body)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string failure;
        try {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                failure = "no private mount namespace";
            else
                failure = body();
        } catch (const std::exception& e) {
            failure = std::string("exception: ") + e.what();
        } catch (...) {
            failure = "unknown exception";
        }
        const ssize_t written = ::write(pipeFds[1], failure.data(), failure.size());
        ::_exit(written == static_cast<ssize_t>(failure.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string failure;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        failure.append(buf, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return failure + " (child ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    return failure;
}

// Runs a shell command in the child; throws with the command when it fails.
inline void Run(const std::string& command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// A word quoted for the shell.
inline std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A tmpfs at `at` (created when missing), with mount options such as "size=1m" or "ro".
inline void MountTmpfs(const fs::path& at, const std::string& options = "")
{
    fs::create_directories(at);
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.empty() ? nullptr : options.c_str()) != 0)
        throw std::runtime_error("tmpfs at " + at.string() + ": " + std::strerror(errno));
}

// A new ext4 image file of `megabytes`, loop-mounted at `at` with `options` ("", "ro", "acl" ...).
inline void MountExt4Image(const fs::path& image, const fs::path& at, int megabytes, const std::string& options = "")
{
    fs::create_directories(at);
    Run("truncate -s " + std::to_string(megabytes) + "M " + Quoted(image) + " && mkfs.ext4 -q -F " + Quoted(image));
    Run("mount -o loop" + (options.empty() ? "" : "," + options) + " " + Quoted(image) + " " + Quoted(at));
}

// `from` shown again at `at`; read-only when asked (a bind mount is remounted to become read-only).
inline void BindMount(const fs::path& from, const fs::path& at, bool readOnly = false)
{
    fs::create_directories(at);
    if (::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
        throw std::runtime_error("bind " + from.string() + ": " + std::strerror(errno));
    if (readOnly && ::mount(nullptr, at.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        throw std::runtime_error("read-only " + at.string() + ": " + std::strerror(errno));
}

// ---- the program's system log ----

// Set in a child that gave the program a log of its own at /dev/log (a test of the log): the programs it
// starts then reach that one.
inline bool& ProgramHasOwnSystemLog()
{
    static bool own = false;
    return own;
}

// Called in the child that is about to start the program: its lines for the system log (syslog(3), through
// /dev/log) go nowhere, not to the machine's log, since a test changes nothing outside its temporary
// folders. /dev/log is covered by /dev/null, which takes no connection, in a mount namespace of the child's
// own. Where there is no /dev/log there is no log to reach. A child that may have no mount namespace (not
// root) leaves it as it is: that program's lines still reach the machine's log.
inline void QuietSystemLogForProgram()
{
    struct stat log {};
    if (ProgramHasOwnSystemLog() || ::stat("/dev/log", &log) != 0 || ::geteuid() != 0)
        return;
    if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        ::mount("/dev/null", "/dev/log", nullptr, MS_BIND, nullptr);
}

}  // namespace privatemounts

#endif
