#include "startup.h"

#include "aboutunit.h"
#include "hauptunit.h"

int RunUnblurbed(char* argv0, const std::function<void()>& beforeRun)
{
    TApplication application(argv0);
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->CreateForm(About);
    if (beforeRun)
        beforeRun();
    Application->Run();
    return Application->ExitCode();
}
