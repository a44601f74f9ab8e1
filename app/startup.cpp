#include "startup.h"

#include "Activation.h"
#include "aboutunit.h"
#include "accessiblenames.h"
#include "batchrun.h"
#include "hauptunit.h"
#include "SingleInstance.h"

#include <iostream>

std::optional<int> RunModeWithoutWindow(const TCommandLine& CommandLine, const std::string& Program)
{
    switch (CommandLine.Mode) {
    case TCommandLine::mdHelp:
        std::cout << HelpText(Program) << std::flush;
        return std::cout ? 0 : 1;
    case TCommandLine::mdVersion:
        std::cout << VersionText() << std::flush;
        return std::cout ? 0 : 1;
    case TCommandLine::mdList:
    case TCommandLine::mdPatch:
        return RunWithoutWindow(
            {CommandLine.Mode == TCommandLine::mdList, CommandLine.Json, CommandLine.Quiet, CommandLine.Folders},
            std::cout, std::cerr);
    case TCommandLine::mdError:
    case TCommandLine::mdWindow:
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {

void BringMainFormToFront(const std::string& activationToken)
{
    if (MainForm)
        BringToFrontForLaterStart(*MainForm, activationToken);
}

}  // namespace

int RunWindows(const char* argv0, const std::string& activationToken, const std::function<void()>& beforeRun)
{
    // One window per session: a second run beside the first would race it over the same files.
    TSingleInstance instance;
    if (!instance.Claim()) {
        if (instance.ActivateFirst(activationToken)) {
            std::cerr << "unblurbed: already open; its window has been brought to the front" << std::endl;
            return 0;
        }
        std::cerr << "unblurbed: already started, but the open window does not answer" << std::endl;
        return 1;
    }

    TApplication application(argv0);
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->CreateForm(About);
    if (MainForm && About)
        NameForScreenReaders(*MainForm, *About);
    instance.OnActivate = BringMainFormToFront;
    if (beforeRun)
        beforeRun();
    Application->Run();
    return Application->ExitCode();
}
