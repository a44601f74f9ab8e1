// The program's start-up, kept apart from main() so that the tests and tools run exactly what the program runs.
#pragma once

#include <functional>

// Creates the application object, the main window and the hidden About window, then runs the message loop
// until the main window is closed. `beforeRun`, when given, is called once both windows exist and before the
// loop starts (a test closes the window from there, a tool opens the About window). Returns the exit code.
int RunUnblurbed(char* argv0, const std::function<void()>& beforeRun = {});
