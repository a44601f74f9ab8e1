// Starts the tool: the application object, the main window, the About window (hidden), the message loop.
#include "startup.h"

int main(int /*argc*/, char* argv[]) { return RunUnblurbed(argv[0]); }
