// The program's start-up, kept apart from main() so that the tests and tools run exactly what the program runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

// What the command line asks for.
struct TCommandLine {
    enum TMode { mdWindow, mdHelp, mdVersion, mdList, mdPatch, mdError } Mode = mdWindow;
    std::vector<std::string> Folders;  // for mdList and mdPatch
    std::string Error;                 // for mdError: one line saying what was not understood
};

// Reads the program's own options from the arguments (the program's path first). Options meant for Qt
// must have been taken out before (QApplication does so), else they count as not understood.
TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments);

// The help text --help prints, and the line --version prints ("unblurbed 1.1").
// The help starts with the program's path as the application object has it, so one must exist.
std::string HelpText();
std::string VersionLine();

// The texts of --help: what the program does, its options and its arguments.
struct THelpOption {
    const char* Short;  // the letter, or null
    const char* Long;
    const char* Text;
};
extern const char* const HelpDescription;
extern const THelpOption HelpOptions[4];
extern const char* const HelpFoldersText;

// Whether a window could be shown: on Linux a display (X11 or Wayland) in the environment, or a Qt
// platform chosen explicitly (QT_QPA_PLATFORM, -platform) that Qt then answers for.
bool DisplayAvailable(const std::vector<std::string>& Arguments);

// Runs the program: --help, --version, --list and --patch without any window; otherwise creates the
// application object (Qt takes its own options such as -style from the arguments), the main window and
// the hidden About window, then runs the message loop until the main window is closed. `beforeRun`,
// when given, is called once both windows exist and before the loop starts (a test closes the window
// from there, a tool opens the About window). Returns the exit status.
int RunUnblurbed(int argc, char* argv[], const std::function<void()>& beforeRun = {});

// The parts both start-ups share. A line on standard error for a command line not understood; returns 2.
int ReportNotUnderstood(const std::string& error);
// One window per session, the application, the main window and the hidden About window, then the message
// loop until the main window is closed; argv0 is the program's path as started. Returns the exit status.
int RunWindows(const char* argv0, const std::function<void()>& beforeRun);
