// Stand-in for a terminal in the tests that start the real program as a child process: what it writes
// to its standard streams and its exit status, and the texts expected of it with "@" for the fixture's
// root folder. The program gets no log of the machine's (privatemounts::QuietSystemLogForProgram).
#pragma once

#if !defined(_WIN32)

#include "PrivateMounts.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace programrun {

namespace fs = std::filesystem;

// What one start of a program gave back: 128 + the signal's number for one that ended it.
struct Outcome {
    int status = -1;
    std::string out, err;
};

inline std::string ReadAll(int fd)
{
    std::string s;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        s.append(buffer, size_t(n));
    return s;
}

// Runs a program with the arguments and collects what it prints; Input goes to its standard input, and its
// standard output goes to StdoutFile instead when one is named. Output is small, so reading stdout then
// stderr cannot block it.
inline Outcome RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& env = {}, const std::string& input = "",
                          const std::string& stdoutFile = "")
{
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(stdoutFile.empty() ? out[1] : ::open(stdoutFile.c_str(), O_WRONLY), 1);
        ::dup2(err[1], 2);
        // The program gets its standard handles and nothing else of the test's.
        ::close_range(3, ~0U, 0);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            ::unsetenv(name);
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        // The alarm outlives exec: a program that waits (a window opened by mistake) ends well within the
        // test's own time limit instead of staying behind it, holding the session's one window.
        ::alarm(30);
        privatemounts::QuietSystemLogForProgram();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    const ssize_t written = ::write(in[1], input.data(), input.size());
    (void)written;
    ::close(in[1]);
    Outcome o;
    o.out = ReadAll(out[0]);
    o.err = ReadAll(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return o;
}

#if defined(UNBLURBED_PROGRAM)
// The program, without any display in its environment (as over ssh).
inline Outcome RunProgram(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env = {})
{
    return RunCommand(UNBLURBED_PROGRAM, arguments, env);
}
#endif

// The text with each "@" replaced by the root folder.
inline std::string WithRoot(std::string text, const fs::path& root)
{
    for (size_t at; (at = text.find('@')) != std::string::npos;)
        text.replace(at, 1, root.string());
    return text;
}

// What differs between the outcome and the one expected ("@" in them stands for the root), or "".
inline std::string Differs(const Outcome& o, int status, const std::string& out, const std::string& err,
                           const fs::path& root)
{
    std::string d;
    if (o.status != status)
        d += "status " + std::to_string(o.status) + ", expected " + std::to_string(status) + "; ";
    if (o.out != WithRoot(out, root))
        d += "standard output \"" + o.out + "\", expected \"" + WithRoot(out, root) + "\"; ";
    if (o.err != WithRoot(err, root))
        d += "standard error \"" + o.err + "\", expected \"" + WithRoot(err, root) + "\"; ";
    return d;
}

}  // namespace programrun

#endif
