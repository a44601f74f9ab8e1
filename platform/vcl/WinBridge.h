// What the window layer's Win32 twin and its tests see of the system: window classes, colours, fonts and pictures.
// The program's own window code includes only the other headers; this one stays on the system's side.
#pragma once

#include "Controls.h"
#include "Graphics.h"

#include <windows.h>

#include <string>
#include <vector>

// The window class of every form; a test or a second start finds the program's windows by it.
inline constexpr const wchar_t* FormWindowClass = L"UnblurbedForm";

// Registers the form class and prepares the common controls, once per process.
void PrepareWindowClasses();

// The hidden window that holds controls while they have no parent.
HWND ParkingWindow();

// The control a window belongs to, or null for a window that is none of ours.
TControl* ControlOf(HWND window);

// The window procedure of forms (for the class) and the shared routing of every control's messages: a
// message about a child (WM_COMMAND, WM_CTLCOLOR...) goes to that child's ParentNotify, the rest to
// the control's OwnMessage, and what neither answers to `fallback`.
LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A colour for GDI: a system colour looked up by its index (the low byte), a fixed one as it is.
COLORREF ColorRefOf(TColor color);
// A brush of the colour: the system's own for a system colour, else one made once and kept.
HBRUSH BrushOf(TColor color);
// The font of the face and height, made once and kept.
HFONT FontOf(const TFont& font, bool underline = false);

// RGB pixels (three bytes each, rows top to bottom) as a 24-bit DIB keeps them: blue, green, red, each
// row padded to a multiple of four bytes.
std::vector<unsigned char> DibRowsOf(int width, int height, const std::vector<unsigned char>& rgb);
// A top-down DIB section of 24 or 32 bits a pixel, and where its pixels are; raises an error when the
// system has no room for it.
HBITMAP TopDownDib(int width, int height, int bitsPerPixel, void** pixels);
// A top-down 24-bit DIB section of the pixels; the caller frees it with DeleteObject.
HBITMAP BitmapOf(int width, int height, const std::vector<unsigned char>& rgb);

// The cursor a cursor number stands for now (crHandPoint: the program's URLHAND once a link installed it).
HCURSOR CursorOf(TCursor cursor);

// A window's text in UTF-8, and a new one for it.
std::string WindowTextOf(HWND window);
void SetWindowTextOf(HWND window, const std::string& text);

// The program's descendant window with this control number, or null.
HWND FindDescendantById(HWND root, int id);

// Where a window of this size goes when centred in the work area: never left of or above the area's
// corner, nor at a negative coordinate, so its caption stays reachable on a screen too small for it.
POINT ScreenCentredTopLeft(SIZE window, const RECT& area);
