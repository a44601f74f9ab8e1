// The program's own start-up and shut-down, with the Qt application made by the application object: the main
// window is shown, closed from inside the loop, destroyed with everything it owns, and the exit code is 0.
#include "hauptunit.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int /*argc*/, char* argv[])
{
    int exitCode = -1;
    bool shown = false;
    bool qtThereWhenWindowWent = false;  // widgets outliving QApplication crash at exit
    {
        TApplication application(argv[0]);
        Application->Initialize();
        Application->CreateForm(MainForm);
        QObject::connect(MainForm, &QObject::destroyed,
                         [&] { qtThereWhenWindowWent = QCoreApplication::instance() != nullptr; });
        QTimer::singleShot(0, [&] {
            shown = MainForm->isVisible();
            MainForm->Close();
        });
        Application->Run();
        exitCode = Application->ExitCode();
    }
    if (!shown || exitCode != 0 || !qtThereWhenWindowWent) {
        std::fprintf(stderr, "main window shown: %d, exit code: %d, destroyed before Qt: %d\n", shown, exitCode,
                     qtThereWhenWindowWent);
        return 1;
    }
    return 0;
}
