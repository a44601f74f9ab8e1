#include "Graphics.h"

#include <QStringList>

namespace {

void RegisterFallbacks()
{
    static const bool done = [] {
        const QStringList sans{"Liberation Sans", "Arimo", "Arial", "Helvetica", "Nimbus Sans", "DejaVu Sans"};
        QFont::insertSubstitutions("MS Sans Serif", sans);
        QFont::insertSubstitutions("Arial", sans);
        return true;
    }();
    (void)done;
}

}  // namespace

QFont MakeFont(const char* face, int pixelHeight, bool bold)
{
    RegisterFallbacks();
    QFont font(QString::fromLatin1(face));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
