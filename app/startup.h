// The program's start-up, kept apart from main() so that the tests and tools run exactly what the program runs.
#pragma once

#include "commandline.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Whether a window could be shown: on Linux a display (X11 or Wayland) in the environment, or a Qt
// platform chosen explicitly (QT_QPA_PLATFORM, -platform) that Qt then answers for.
bool DisplayAvailable(const std::vector<std::string>& Arguments);

// Runs the program: --help, --version, --list and --patch without any window; otherwise creates the
// application object (Qt takes its own options such as -style from the arguments), the main window and
// the hidden About window, then runs the message loop until the main window is closed. `beforeRun`,
// when given, is called once both windows exist and before the loop starts (a test closes the window
// from there, a tool opens the About window). Returns the exit status.
int RunUnblurbed(int argc, char* argv[], const std::function<void()>& beforeRun = {});
// Linux only: the part of RunUnblurbed that loads no toolkit: the modes without a window, and the hint (or
// the error) when no display could show one. nullopt when the window is to be shown.
std::optional<int> RunWithoutToolkit(const std::vector<std::string>& Arguments);
// Linux only: replaces this process by the window program installed with it (unblurbed-window, in the
// program's libexec folder), with the same arguments; returns only when it cannot, with the exit status.
int StartWindowProgram(char* argv[]);
// Windows only: the console form of the program (unblurbed.com), which cmd.exe waits for and whose exit
// status it keeps. It runs the modes without a window itself, and for the window starts unblurbed.exe
// beside it and returns at once.
int RunConsoleForm(int argc, char* argv[]);

// The parts both start-ups share. The modes that need no window (--help, --version, --list, --patch), run
// with their output on the standard streams; nullopt when the command line asks for the window or was not
// understood. Program names the program in the help.
std::optional<int> RunModeWithoutWindow(const TCommandLine& CommandLine, const std::string& Program);
// One window per session, the application, the main window and the hidden About window, then the message
// loop until the main window is closed; argv0 is the program's path as started, activationToken the one the
// desktop gave this start (TSingleInstance::ActivationToken, read before the toolkit takes it away).
// Returns the exit status.
int RunWindows(const char* argv0, const std::string& activationToken, const std::function<void()>& beforeRun);
