// Stand-in for the platform's colours and fonts: the classic Windows scheme's values, and faces with fallbacks.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string>

// System colours as the classic Windows scheme paints them.
inline const QColor clBtnFace{212, 208, 200};
inline const QColor clInactiveBorder{212, 208, 200};
inline const QColor clWindowText{0, 0, 0};
inline const QColor clBlue{0, 0, 255};
inline const QColor clRed{255, 0, 0};

// A face at a character height in pixels. "MS Sans Serif" and "Arial" are not on a Linux desktop, so they
// fall back to faces of the same widths (Liberation Sans, then the usual sans faces).
QFont MakeFont(const char* face, int pixelHeight, bool bold = false);

// The program's texts are 8-bit (UTF-8 where valid); Qt's are UTF-16.
inline QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string FromQString(const QString& s) { return s.toUtf8().toStdString(); }
