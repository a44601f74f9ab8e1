/*
 * Turns colour values and font requests into Qt's own: a system colour is looked up in a fixed
 * table, other colours are unpacked byte by byte, and substitutes for missing faces are registered
 * before a font is built.
 */
#include "Graphics.h"

#include "QtBridge.h"

#include <QStringList>

namespace {

void RegisterFallbacks()
{
    // The static's initialiser runs on the first call only, so later fonts skip the registration.
    static const bool done = [] {
        const QStringList sans{"Liberation Sans", "Arimo", "Arial", "Helvetica", "Nimbus Sans", "DejaVu Sans"};
        QFont::insertSubstitutions("MS Sans Serif", sans);
        QFont::insertSubstitutions("Arial", sans);
        return true;
    }();
    (void)done;
}

// The classic Windows scheme, by the scheme's index, for the system colours the windows use.
QColor SchemeColor(int index)
{
    switch (index) {
    case 0x08:  // clWindowText
        return {0, 0, 0};
    case 0x0B:  // clInactiveBorder
    case 0x0F:  // clBtnFace
        return {212, 208, 200};
    default:
        return {0, 0, 0};
    }
}

}  // namespace

QColor ToQColor(TColor color)
{
    const auto bits = static_cast<std::uint32_t>(color);
    if (IsSystemColor(color))
        return SchemeColor(static_cast<int>(bits & 0xFFu));
    // Red is the lowest byte, then green, then blue: 0x00FF8000 gives 0, 128, 255.
    return {static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu), static_cast<int>((bits >> 16) & 0xFFu)};
}

QFont MakeFont(const char* face, int pixelHeight, bool bold)
{
    RegisterFallbacks();
    QFont font(QString::fromLatin1(face));
    // Pixels, unlike points, keep the height independent of the screen's DPI; Qt ignores a value
    // of zero or less.
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
