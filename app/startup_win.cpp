#include "startup.h"

#include "batchrun.h"
#include "WinText.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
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

// As the Qt start-up words it: "Unknown option 'x'." or "Unknown options: a, b.".
std::string UnknownOptionsText(const std::vector<std::string>& unknown)
{
    if (unknown.size() == 1)
        return "Unknown option '" + unknown.front() + "'.";
    std::string text = "Unknown options: ";
    for (size_t i = 0; i < unknown.size(); ++i)
        text += (i ? ", " : "") + unknown[i];
    return text + ".";
}

// One entry of the help: the names in a column of their own, the text after them broken between words
// so that no line passes 79 characters.
void AppendEntry(std::string& help, const std::string& names, const std::string& text)
{
    constexpr size_t column = 17;
    constexpr size_t width = 79;
    std::string line = "  " + names;
    line.resize(std::max(column, line.size() + 2), ' ');
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!first && line.size() + 1 + word.size() > width) {
            help += line + "\n";
            line = std::string(column, ' ');
            first = true;
        }
        line += (first ? "" : " ") + word;
        first = false;
        at = end + 1;
    }
    help += line + "\n";
}

std::string FormatHelp(const std::string& program)
{
    std::string help = "Usage: " + program + " [options] [FOLDER...]\n" + HelpDescription + "\n\nOptions:\n";
    for (const THelpOption& option : HelpOptions) {
        const std::string names =
            option.Short ? std::string("-") + option.Short + ", --" + option.Long : std::string("--") + option.Long;
        AppendEntry(help, names, option.Text);
    }
    help += "\nArguments:\n";
    AppendEntry(help, "folders", HelpFoldersText);
    return help;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments)
{
    bool help = false, version = false, list = false, patch = false, optionsEnd = false;
    std::vector<std::string> unknown;
    TCommandLine result;
    for (size_t i = 1; i < Arguments.size(); ++i) {
        const std::string& a = Arguments[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (optionsEnd || a.size() < 2 || a[0] != '-') {
            result.Folders.push_back(a);
        } else if (a == "-h" || a == "--help") {
            help = true;
        } else if (a == "-v" || a == "--version") {
            version = true;
        } else if (a == "--list") {
            list = true;
        } else if (a == "--patch") {
            patch = true;
        } else {
            unknown.push_back(a.substr(a.find_first_not_of('-')));
        }
    }
    if (help)
        result.Mode = TCommandLine::mdHelp;
    else if (version)
        result.Mode = TCommandLine::mdVersion;
    else if (!unknown.empty())
        result = {TCommandLine::mdError, {}, UnknownOptionsText(unknown)};
    else if (list && patch)
        result = {TCommandLine::mdError, {}, "--list and --patch cannot be combined"};
    else if (list)
        result.Mode = TCommandLine::mdList;
    else if (patch)
        result.Mode = TCommandLine::mdPatch;
    return result;
}

std::string HelpText()
{
    return FormatHelp(ProgramPath());
}

bool DisplayAvailable(const std::vector<std::string>& /*Arguments*/)
{
    return true;  // a Windows session always has its desktop
}

int RunUnblurbed(int argc, char* argv[], const std::function<void()>& beforeRun)
{
    const std::vector<std::string> arguments = Arguments(argc, argv);
    const TCommandLine commandLine = ParseCommandLine(arguments);
    switch (commandLine.Mode) {
    case TCommandLine::mdHelp:
        AttachParentConsole();
        std::cout << HelpText() << std::flush;
        return 0;
    case TCommandLine::mdVersion:
        AttachParentConsole();
        std::cout << VersionLine() << std::endl;
        return 0;
    case TCommandLine::mdList:
    case TCommandLine::mdPatch:
        AttachParentConsole();
        return RunWithoutWindow({commandLine.Mode == TCommandLine::mdList, commandLine.Folders}, std::cout, std::cerr);
    case TCommandLine::mdError:
        AttachParentConsole();
        return ReportNotUnderstood(commandLine.Error);
    case TCommandLine::mdWindow:
        break;
    }
    if (!commandLine.Folders.empty()) {
        AttachParentConsole();
        return ReportNotUnderstood("folders are taken only with --list or --patch");
    }
    return RunWindows(arguments.empty() ? "" : arguments[0].c_str(), beforeRun);
}
