// Starts the tool: the application object, the main window, the About window (hidden), the message loop.
#include "aboutunit.h"
#include "hauptunit.h"

int main(int /*argc*/, char* argv[])
{
    TApplication application(argv[0]);
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->CreateForm(About);
    Application->Run();
    return Application->ExitCode();
}
