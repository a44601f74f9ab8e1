/*
 * Handles the modes that need no window and returns their exit status, or nothing for the rest.
 */
#include "startup.h"

#include "batchrun.h"

#include <iostream>

std::optional<int> RunModeWithoutWindow(const TCommandLine& CommandLine, const std::string& Program)
{
    switch (CommandLine.Mode) {
    case TCommandLine::mdHelp:
        std::cout << HelpText(Program) << std::flush;
        // Flushed first, so a failed write already shows here and gives 1.
        return std::cout ? 0 : 1;
    case TCommandLine::mdVersion:
        std::cout << VersionText() << std::flush;
        return std::cout ? 0 : 1;
    case TCommandLine::mdList:
    case TCommandLine::mdPatch:
        return RunWithoutWindow(CommandLine, std::cout, std::cerr);
    // An empty result covers errors too, not just the window.
    case TCommandLine::mdError:
    case TCommandLine::mdWindow:
        return std::nullopt;
    }
    return std::nullopt;
}
