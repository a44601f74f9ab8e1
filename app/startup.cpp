#include "startup.h"

#include "Activation.h"
#include "aboutunit.h"
#include "accessiblenames.h"
#include "hauptunit.h"
#include "SingleInstance.h"

#include <iostream>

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
