// Starts the console form of the Windows program: the command line runs in the console it was typed in.
#include "startup.h"

int main(int argc, char* argv[])
{
    return RunConsoleForm(argc, argv);
}
