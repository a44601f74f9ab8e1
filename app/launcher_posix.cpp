/*
 * Serves the command line without Qt where it can, and otherwise replaces the process with the
 * window program. RunWithoutToolkit comes first: a status ends the program, an empty result means
 * that StartWindowProgram is to follow.
 */
#include "startup.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

constexpr const char* NoDisplayHint =
    "unblurbed: no display found; use --list to see what a run would do, or --patch to run without a window";

// The window program, found from this program's own file, not from PATH or argv[0]: a run as root starts
// only what was installed with it.
std::string WindowProgram()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    // readlink writes no terminating null, so the length it returned bounds the string.
    const std::string exe(self, static_cast<size_t>(length));
    return exe.substr(0, exe.rfind('/') + 1) + UNBLURBED_WINDOW_PROGRAM;
}

}  // namespace

bool DisplayAvailable(const std::vector<std::string>& Arguments)
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        // A variable set to an empty value counts as not set.
        return value && *value;
    };
    for (const std::string& a : Arguments)
        if (a == "-platform" || a.rfind("-platform=", 0) == 0)
            return true;
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

std::optional<int> RunWithoutToolkit(const std::vector<std::string>& Arguments)
{
    const TCommandLine commandLine = ParseCommandLine(Arguments);
    if (const std::optional<int> status = RunModeWithoutWindow(commandLine, Arguments.empty() ? "" : Arguments[0]))
        return *status;
    // With a display, even mdError goes on to the window program, since the argument not
    // understood may be one of Qt's own.
    if (!DisplayAvailable(Arguments)) {
        if (commandLine.Mode == TCommandLine::mdError)
            return ReportNotUnderstood(commandLine.Error);
        std::cerr << NoDisplayHint << std::endl;
        return 2;
    }
    return std::nullopt;
}

int StartWindowProgram(char* argv[])
{
    const std::string program = WindowProgram();
    // execv returns only when it fails, so the lines below are reached only without a started
    // program.
    if (!program.empty())
        execv(program.c_str(), argv);
    std::cerr << "unblurbed: cannot start the window program " << program << ": " << std::strerror(errno) << std::endl;
    return 1;
}
