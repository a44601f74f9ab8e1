#include "startup.h"

#include "Console.h"
#include "Paths.h"
#include "SingleInstance.h"
#include "WinText.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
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
// go to the console it was started from, unless they are sent elsewhere already (a file, a pipe). The
// console's handle is opened for reading too, which the console's own calls ask for.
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
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return;
    if (!out)
        SetStdHandle(STD_OUTPUT_HANDLE, console);
    if (!err)
        SetStdHandle(STD_ERROR_HANDLE, console);
}

// The modes without a window, with the standard streams writing what a console or a pipe can take.
std::optional<int> RunOnStandardStreams(const TCommandLine& commandLine)
{
    const TStandardText text;
    if (const std::optional<int> status = RunModeWithoutWindow(commandLine, ProgramPath()))
        return *status;
    if (commandLine.Mode == TCommandLine::mdError)
        return ReportNotUnderstood(commandLine.Error);
    return std::nullopt;
}

// The console form asked for the window: the window program beside it is started as the Start menu starts
// it, and the prompt comes back at once, as it does after any other window program. It gets neither this
// program's console nor its standard handles: a pipe that it, or the console, held would keep whoever
// reads this program's output waiting until the window was closed.
int StartWindowProgram()
{
    const std::string program = ExtractFilePath(ProgramPath()) + "unblurbed.exe";
    const std::wstring path = WideOf(program);
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                        &startup, &process)) {
        const TStandardText text;
        std::cerr << "unblurbed: cannot start " << program << ": " << SystemText(GetLastError()) << std::endl;
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

// The caller's standard handles (a script's redirections to files among them) let go of as the console form
// is done, everything written: none of them waits for the system to close it with the ended process, so
// that a script's next line may open the same file again at once. The window program this form may have
// started got none of them.
void LetGoOfStandardHandles()
{
    std::cout.flush();
    std::cerr.flush();
    HANDLE closed[3] = {};
    int count = 0;
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(which);
        SetStdHandle(which, nullptr);
        // One handle may stand for two streams; it is closed once.
        if (!handle || handle == INVALID_HANDLE_VALUE || std::find(closed, closed + count, handle) != closed + count)
            continue;
        CloseHandle(handle);
        closed[count++] = handle;
    }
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
    if (const std::optional<int> status = RunOnStandardStreams(commandLine))
        return *status;
    return RunWindows(arguments.empty() ? "" : arguments[0].c_str(), TSingleInstance::ActivationToken(), beforeRun);
}

int RunConsoleForm(int argc, char* argv[])
{
    const TCommandLine commandLine = ParseCommandLine(Arguments(argc, argv));
    const std::optional<int> status = RunOnStandardStreams(commandLine);
    const int exitStatus = status ? *status : StartWindowProgram();
    LetGoOfStandardHandles();
    return exitStatus;
}
