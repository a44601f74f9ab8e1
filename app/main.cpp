// Starts the tool: the application object, the main window, the message loop.
#include "hauptunit.h"

int main(int /*argc*/, char* argv[])
{
    TApplication application(argv[0]);
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->Run();
    return Application->ExitCode();
}
