// Stand-in for the platform's colours and fonts: system colours from the desktop's palette, and faces with fallbacks.
#pragma once

#include "Palette.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <string>

// System colours: each stands for the desktop palette's matching role, so they follow its theme.
// Qt has no role for window borders; an inactive border shows as the window's own background.
inline constexpr TColor clBtnFace = TColor::System(QPalette::Button);
inline constexpr TColor clBtnText = TColor::System(QPalette::ButtonText);
inline constexpr TColor clWindow = TColor::System(QPalette::Base);
inline constexpr TColor clWindowText = TColor::System(QPalette::WindowText);
inline constexpr TColor clInactiveBorder = TColor::System(QPalette::Window);
inline constexpr TColor clHighlight = TColor::System(QPalette::Highlight);
inline constexpr TColor clHighlightText = TColor::System(QPalette::HighlightedText);

// Fixed colours.
inline const QColor clBlue{0, 0, 255};
inline const QColor clRed{255, 0, 0};

// A face at a character height in pixels. "MS Sans Serif" and "Arial" are not on a Linux desktop, so they
// fall back to faces of the same widths (Liberation Sans, then the usual sans faces).
QFont MakeFont(const char* face, int pixelHeight, bool bold = false);

// The program's texts are 8-bit (UTF-8 where valid); Qt's are UTF-16.
inline QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string FromQString(const QString& s) { return s.toUtf8().toStdString(); }
