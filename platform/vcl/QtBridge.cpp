/*
 * Converts the window layer's colours, fonts, positions and cursors to Qt's types and loads
 * pictures compiled into the program. Icons and cursors take one path: ResourceBytes reads the
 * file, LoadPixmap decodes it. Installed cursors sit in one map shared by InstallCursor and
 * CursorOf.
 */
#include "QtBridge.h"

#include "Exceptions.h"
#include "Forms.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QStringList>

#include <algorithm>
#include <map>

namespace {

void RegisterFallbacks()
{
    // The initializer of the static runs once, so later MakeFont calls do not insert the lists
    // again.
    static const bool done = [] {
        const QStringList sans{"Liberation Sans", "Arimo", "Arial", "Helvetica", "Nimbus Sans", "DejaVu Sans"};
        QFont::insertSubstitutions("MS Sans Serif", sans);
        QFont::insertSubstitutions("Arial", sans);
        return true;
    }();
    (void)done;
}

// The classic Windows scheme, by the scheme's index, for the system colours the windows use.
std::map<int, QCursor>& InstalledCursors()
{
    static std::map<int, QCursor> cursors;
    return cursors;
}

QPixmap LoadPixmap(const std::string& name)
{
    QPixmap pixmap;
    // Bytes that are there but do not decode as PNG raise the same error as a missing name.
    if (!pixmap.loadFromData(ResourceBytes(name), "PNG"))
        throw EResNotFound(name);
    return pixmap;
}

}  // namespace

QColor ToQColor(TColor color)
{
    // The result is the value at this moment; it does not follow a later palette change as
    // ApplyColor does.
    return ResolveColor(color, QGuiApplication::palette());
}

QFont MakeFont(const char* face, int pixelHeight, bool bold)
{
    RegisterFallbacks();
    QFont font(QString::fromLatin1(face));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QPoint ScreenCentredTopLeft(const QSize& window, const QRect& available)
{
    const TPoint topLeft = ScreenCentredTopLeft(window.width(), window.height(),
                                                {available.x(), available.y(), available.width(), available.height()});
    return {topLeft.x, topLeft.y};
}

void InstallCursor(TCursor cursor, const QCursor& picture)
{
    InstalledCursors()[cursor] = picture;
}

QCursor CursorOf(TCursor cursor)
{
    const auto it = InstalledCursors().find(cursor);
    if (it != InstalledCursors().end())
        return it->second;
    // Reached only when no picture is installed for the number; a number other than crHandPoint
    // gives the arrow.
    return cursor == crHandPoint ? QCursor(Qt::PointingHandCursor) : QCursor(Qt::ArrowCursor);
}

QByteArray ResourceBytes(const std::string& name)
{
    QFile file(QStringLiteral(":/") + ToQString(name));
    if (!file.open(QIODevice::ReadOnly))
        throw EResNotFound(name);
    return file.readAll();
}

QIcon LoadIconResource(const std::string& name)
{
    return QIcon(LoadPixmap(name));
}

QCursor LoadCursorResource(const std::string& name, QPoint hotSpot)
{
    return QCursor(LoadPixmap(name), hotSpot.x(), hotSpot.y());
}
