// Stand-in for the platform's colour values: fixed colours, and system colours that follow the desktop's theme.
#pragma once

#include <QColor>
#include <QPalette>

#include <functional>

class QWidget;

// A colour as a window definition names it: a fixed value, or a system colour, which names a role of
// the desktop's palette rather than a value, so that light and dark themes alike read well.
class TColor {
public:
    constexpr TColor(int r, int g, int b) : rgb_(qRgb(r, g, b)) {}
    static constexpr TColor System(QPalette::ColorRole role) { return TColor(role); }

    constexpr bool IsSystem() const { return system_; }
    constexpr QPalette::ColorRole Role() const { return role_; }
    // The value under the palette: the role's colour for a system colour, else the fixed value.
    QColor Resolve(const QPalette& palette) const;
    // The value under the application's palette as it is now.
    operator QColor() const;

private:
    explicit constexpr TColor(QPalette::ColorRole role) : system_(true), role_(role) {}

    QRgb rgb_ = 0;
    bool system_ = false;
    QPalette::ColorRole role_ = QPalette::NoRole;
};

// Paints the widget's roles in the colour; a system colour is painted anew whenever the desktop's
// palette changes (a switch between light and dark theme while the program runs).
void ApplyColor(QWidget* widget, TColor color, std::initializer_list<QPalette::ColorRole> roles);

// Calls f whenever the desktop's palette changes, for as long as the context lives: for colours that
// are worked out from the palette rather than taken from one role.
void OnPaletteChange(QObject* context, std::function<void()> f);

// The contrast ratio of two colours by their relative luminance (1 to 21; 4.5 is enough for text).
double ContrastRatio(const QColor& a, const QColor& b);
