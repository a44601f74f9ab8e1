// Stand-in for the platform's colours, fonts and cursors, in the platform's own terms so that window code needs no
// toolkit type.
#pragma once

#include <cstdint>

// A colour as the platform writes it: 0x00BBGGRR for a fixed colour, or a colour of the system scheme
// (high byte 0xFF, low byte the scheme's index), which the window layer looks up when it applies it.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clInactiveBorder = static_cast<TColor>(0xFF00000B);
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);

// True for a colour of the system scheme rather than a fixed one.
constexpr bool IsSystemColor(TColor color)
{
    return (static_cast<std::uint32_t>(color) & 0xFF000000u) == 0xFF000000u;
}

// A face at a character height in pixels. "MS Sans Serif" and "Arial" are not on a Linux desktop, so the
// layer falls back to faces of the same widths (Liberation Sans, then the usual sans faces).
struct TFont {
    const char* Name = "MS Sans Serif";
    int Height = 13;  // pixels
    bool Bold = false;
};

// Cursor numbers as the platform has them.
enum TCursor : int { crDefault = 0, crHandPoint = -21 };
