#include "startup.h"

#include "aboutunit.h"
#include "accessiblenames.h"
#include "hauptunit.h"
#include "SingleInstance.h"

#include <iostream>

const char* const HelpDescription =
    "Switches off the advertising start page of Netscape's mail window in every prefs.js on the\n"
    "fixed drives (or in the given folders). Without options it opens its window.";
const THelpOption HelpOptions[4] = {
    {"h", "help", "Show this help and exit."},
    {"v", "version", "Show the program's name and version and exit."},
    {nullptr, "list", "Dry run: print what a run would do with every file found; write nothing."},
    {nullptr, "patch", "Run without a window: patch every file found, one report line each."},
};
const char* const HelpFoldersText = "With --list or --patch: search these folders instead of the drives.";

std::string VersionLine()
{
    return std::string("unblurbed ") + UNBLURBED_VERSION;
}

int ReportNotUnderstood(const std::string& error)
{
    std::cerr << "unblurbed: " << error << "\nTry 'unblurbed --help'." << std::endl;
    return 2;
}

namespace {

void BringMainFormToFront()
{
    if (MainForm)
        MainForm->BringToFront();
}

}  // namespace

int RunWindows(const char* argv0, const std::function<void()>& beforeRun)
{
    // One window per session: a second run beside the first would race it over the same files.
    TSingleInstance instance;
    if (!instance.Claim()) {
        if (instance.ActivateFirst()) {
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
