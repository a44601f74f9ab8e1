// The program as started, with its menu item "&pellinor" chosen at once: lets scripts/screenshot take the About window.
#include "aboutunit.h"
#include "hauptunit.h"

#include <QTimer>

int main(int /*argc*/, char* argv[])
{
    TApplication application(argv[0]);
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->CreateForm(About);
    QTimer::singleShot(500, MainForm, [] { MainForm->Info1->Action()->trigger(); });
    Application->Run();
    return Application->ExitCode();
}
