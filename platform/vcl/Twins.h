// What each twin of the window layer (over Qt, over Win32) supplies to the code both share, and what the
// shared code gives the twins in return.
#pragma once

#include <string>

struct TMessageBoxRequest;

// The box itself, once no handler has taken the request.
void ShowSystemMessageBox(const TMessageBoxRequest& request);

// The text with every letter in lower case, by the system's own case rules.
std::string LowerCaseText(const std::string& text);

// The toolkit made ready for the first window (over Qt its application object, unless one exists, reading
// nothing of the command line but programPath, which it may keep a pointer into), and let go of again
// once the windows have gone.
void PrepareToolkit(std::string& programPath);
void ReleaseToolkit();
// The path of the program file as the system has it.
std::string ProgramFilePath();
// The message loop, until QuitMessageLoop is called.
void RunMessageLoop();
void QuitMessageLoop(int exitCode);

// A turn of the message loop during a run: painting and the window system's messages are handled, what the
// user does waits (see AliveRun.h).
void GiveLoopATurn();
// From the shared side: the next turn comes a full interval from now.
void RestartAliveTurns();

// The line break of the toolkit's multi-line text box.
extern const char* const BoxLineBreak;
