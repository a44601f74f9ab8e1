// Starts the tool: the command line, then either a run without a window or the windows and the message loop.
#include "startup.h"

int main(int argc, char* argv[])
{
    return RunUnblurbed(argc, argv);
}
