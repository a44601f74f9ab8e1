#include "startup.h"

#include "SingleInstance.h"
#include "WinText.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <iostream>

namespace {

// The arguments as the system has them, wide, in UTF-8: every folder name survives, whatever the code page.
std::vector<std::string> WideArguments()
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; wide && i < count; ++i)
        arguments.push_back(Utf8Of(wide[i]));
    LocalFree(wide);
    return arguments;
}

// The process's own command line when argv is it, else argv as given (a test's).
std::vector<std::string> Arguments(int argc, char* argv[])
{
    std::vector<std::string> wide = WideArguments();
    if (static_cast<int>(wide.size()) == argc)
        return wide;
    return {argv, argv + argc};
}

std::string ProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return Utf8Of(path);
        }
        path.resize(path.size() * 2);
    }
}

// A program of the window subsystem has no console of its own: the lines of the modes without a window
// go to the terminal it was started from, unless they are sent elsewhere already (a file, a pipe).
void AttachParentConsole()
{
    const auto redirected = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
    };
    const bool out = redirected(STD_OUTPUT_HANDLE);
    const bool err = redirected(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!out && std::freopen("CONOUT$", "w", stdout))
        std::cout.clear();
    if (!err && std::freopen("CONOUT$", "w", stderr))
        std::cerr.clear();
}

}  // namespace

bool DisplayAvailable(const std::vector<std::string>& /*Arguments*/)
{
    return true;  // a Windows session always has its desktop
}

int RunUnblurbed(int argc, char* argv[], const std::function<void()>& beforeRun)
{
    const std::vector<std::string> arguments = Arguments(argc, argv);
    const TCommandLine commandLine = ParseCommandLine(arguments);
    if (commandLine.Mode != TCommandLine::mdWindow)
        AttachParentConsole();
    if (const std::optional<int> status = RunModeWithoutWindow(commandLine, ProgramPath()))
        return *status;
    if (commandLine.Mode == TCommandLine::mdError)
        return ReportNotUnderstood(commandLine.Error);
    return RunWindows(arguments.empty() ? "" : arguments[0].c_str(), TSingleInstance::ActivationToken(), beforeRun);
}
