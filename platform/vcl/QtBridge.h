// What the window layer and its tests see of Qt: conversions to Qt's types and the helpers that speak them.
// The program's own window code includes only the other headers; this one stays on the toolkit's side.
#pragma once

#include "Graphics.h"

#include <QByteArray>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <string>

// The program's texts are 8-bit (UTF-8 where valid); Qt's are UTF-16.
inline QString ToQString(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string FromQString(const QString& s)
{
    return s.toUtf8().toStdString();
}

// A fixed colour as it is; a system colour as the desktop's palette has its role now.
QColor ToQColor(TColor color);

// The face with its fallbacks registered, at the character height in pixels.
QFont MakeFont(const char* face, int pixelHeight, bool bold = false);
inline QFont ToQFont(const TFont& font)
{
    return MakeFont(font.Name, font.Height, font.Bold);
}

// Where a window of this size goes when centred on the screen's free area: never left of or above that
// area's corner, nor at a negative coordinate, so its caption stays reachable on a screen too small for it.
QPoint ScreenCentredTopLeft(const QSize& window, const QRect& available);

// The picture a cursor number stands for; crHandPoint is Qt's pointing hand until a program installs its own.
void InstallCursor(TCursor cursor, const QCursor& picture);
QCursor CursorOf(TCursor cursor);

// The bytes of the resource ":/<name>" as they were compiled in; raises EResNotFound for a name not carried.
QByteArray ResourceBytes(const std::string& name);

// An icon or cursor resource (PNG, read by Qt's built-in PNG reader); raises EResNotFound.
QIcon LoadIconResource(const std::string& name);
QCursor LoadCursorResource(const std::string& name, QPoint hotSpot);
