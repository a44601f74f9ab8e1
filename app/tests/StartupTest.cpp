// The program's own start-up and shut-down, as main() runs it: both windows are created (the About window
// hidden and not the main window), the main window is shown, closed from inside the loop, destroyed with
// everything it owns before the Qt application goes, and the exit code is 0.
#include "aboutunit.h"
#include "hauptunit.h"
#include "startup.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    bool shown = false;
    bool aboutCreatedHidden = false;
    bool qtThereWhenWindowWent = false;  // widgets outliving QApplication crash at exit
    const int exitCode = RunUnblurbed(argc, argv, [&] {
        aboutCreatedHidden = About != nullptr && !About->isVisible() && static_cast<TForm*>(About) != MainForm;
        QObject::connect(MainForm, &QObject::destroyed,
                         [&] { qtThereWhenWindowWent = QCoreApplication::instance() != nullptr; });
        QTimer::singleShot(0, [&] {
            shown = MainForm->isVisible();
            MainForm->Close();
        });
    });
    if (!shown || !aboutCreatedHidden || exitCode != 0 || !qtThereWhenWindowWent) {
        std::fprintf(stderr, "main window shown: %d, About created hidden: %d, exit code: %d, destroyed before Qt: %d\n",
                     shown, aboutCreatedHidden, exitCode, qtThereWhenWindowWent);
        return 1;
    }
    return 0;
}
