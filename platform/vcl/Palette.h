// The desktop's palette behind the system colours: which palette role each stands for, and painting anew
// when the theme changes, so that windows read well under light and dark themes alike.
#pragma once

#include "Graphics.h"

#include <QColor>
#include <QPalette>

#include <functional>
#include <initializer_list>

class QObject;
class QWidget;

// The palette role a system colour stands for. Qt has no role for window borders: an inactive border
// shows as the window's own background.
QPalette::ColorRole SystemColorRole(TColor color);

// The value of a colour under a palette: a system colour's role there, else the fixed value.
QColor ResolveColor(TColor color, const QPalette& palette);

// A fixed colour of the same value.
TColor FixedColor(const QColor& color);

// Paints the widget's roles in the colour; a system colour is painted anew whenever the desktop's
// palette changes (a switch between light and dark theme while the program runs).
void ApplyColor(QWidget* widget, TColor color, std::initializer_list<QPalette::ColorRole> roles);

// Calls f whenever the desktop's palette changes, for as long as the context lives: for colours that
// are worked out from the palette rather than taken from one role.
void OnPaletteChange(QObject* context, std::function<void()> f);

// The contrast ratio of two colours by their relative luminance (1 to 21; 4.5 is enough for text).
double ContrastRatio(const QColor& a, const QColor& b);
