// Starts the tool on Linux without the toolkit: the command line's modes run here, and only for the window
// is this process replaced by the window program, so that --list, --patch, --version and --help load no Qt.
#include "startup.h"

int main(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv, argv + argc);
    if (const std::optional<int> status = RunWithoutToolkit(arguments))
        return *status;
    return StartWindowProgram(argv);
}
