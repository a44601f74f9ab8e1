// The program under a dark desktop palette, for scripts/screenshot: `unblurbed_showdark` shows the main
// window, `unblurbed_showdark about` opens the About window through the menu item as well.
#include "hauptunit.h"
#include "startup.h"

#include <QApplication>
#include <QPalette>
#include <QTimer>

#include <cstring>

namespace {

// The colours of a typical dark desktop theme.
QPalette DarkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
    p.setColor(QPalette::Mid, QColor(0x28, 0x28, 0x28));
    p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::Link, QColor(0x5e, 0xa8, 0xf0));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

}  // namespace

int main(int argc, char* argv[])
{
    const bool about = argc > 1 && std::strcmp(argv[1], "about") == 0;
    int programArgc = 1;  // the tool's own word is not the program's option
    return RunUnblurbed(programArgc, argv, [about] {
        QApplication::setPalette(DarkPalette());
        if (about)
            QTimer::singleShot(500, [] { MainForm->Info1->Click(); });
    });
}
