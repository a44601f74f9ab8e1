// The program as started, with its menu item "&pellinor" chosen at once: lets scripts/screenshot take the About window.
#include "hauptunit.h"
#include "startup.h"

#include <QTimer>

int main(int argc, char* argv[])
{
    return RunUnblurbed(argc, argv, [] { QTimer::singleShot(500, [] { MainForm->Info1->Click(); }); });
}
