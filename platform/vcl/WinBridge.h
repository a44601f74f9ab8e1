// What the window layer's Win32 twin and its tests see of the system: the controls' windows, window classes,
// colours, fonts and pictures. The program's own window code includes only the other headers; this one
// stays on the system's side.
#pragma once

#include "Controls.h"
#include "Graphics.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class TForm;
class TMainMenu;
class TMenuItem;

// The Win32 side of a control: its window, and what the system does not keep for it (the parent control,
// the font and colour it takes from its parent, its cursor). Every message of the window passes through here.
class TControl::TPeer {
public:
    // A message and the answer to it: true when answered, with the answer in result.
    using TMessageHandler = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)>;

    // Creates the control's window of a system class (or the layer's own), parked until it gets a parent.
    TPeer(const wchar_t* windowClass, DWORD style, DWORD exStyle = 0);
    virtual ~TPeer();
    TPeer(const TPeer&) = delete;
    TPeer& operator=(const TPeer&) = delete;

    // Called once by the control that takes the peer over, and by it again when it goes: from then on the
    // window gets only the answers every control gives, as the kind of control is gone.
    void Attach(TControl& control);
    void Detach();

    HWND Handle() const { return handle_; }
    // The control, once it has taken the peer over.
    TControl* Control() const { return control_; }
    TPeer* Parent() const { return parent_; }
    bool IsChild() const { return child_; }

    // Puts the window into the parent's client area (or parks it); visible tells whether it is to be shown.
    void Reparent(TPeer* parent, bool visible);
    // Places the window: the bounds are in pixels at 96 per inch, as the window definitions give them, and
    // are kept so that a change of the screen's resolution places it again.
    void Place(const TBounds& bounds);

    // Pixels per inch of the window: its form's (the screen it is on), else the system's while parked.
    UINT Dpi() const { return parent_ ? parent_->Dpi() : dpi_; }
    // A form that moved to a screen of another resolution: every control in it placed and given its font
    // anew at that resolution.
    void SetDpi(UINT dpi);
    // Pixels at 96 per inch as pixels of this window's screen, and back.
    int Scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(Dpi()), 96); }
    int Unscaled(int pixels) const { return MulDiv(pixels, 96, static_cast<int>(Dpi())); }
    // The answer of the window's own class (the system's control) to a message.
    LRESULT CallSystem(UINT message, WPARAM wParam, LPARAM lParam) const;
    void SetFont(const TFont& font);
    void SetColor(TColor color);
    void SetCursor(TCursor cursor) { cursor_ = cursor; }
    // The font the control shows: its own, else its parent's, else the platform's default.
    const TFont& EffectiveFont() const;
    // The background the control fills: its own colour, else its parent's; false when neither has one.
    bool EffectiveColor(TColor& color) const;

    // The window again with other styles (some styles of the system's classes count only at creation);
    // place, visibility, text and font are carried over.
    void RecreateHandle(DWORD style, DWORD exStyle);

    // A message its parent window got about this control (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR...).
    bool ParentNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // A message to the control's own window, before the system's class sees it.
    bool OwnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // What a kind of control answers itself, before the answers every control gives.
    TMessageHandler OnParentNotify;
    TMessageHandler OnOwnMessage;
    // Called when the effective font has been sent to the window.
    std::function<void()> OnFontChanged;
    // Called when the window has been placed and given its font at another resolution.
    std::function<void()> OnDpiChanged;
    // The text colour a WM_CTLCOLOR answer sets: the window's font colour unless a control has its own.
    std::function<TColor()> TextColor = [] { return clWindowText; };
    // Whether the control shows its effective font underlined.
    bool FontUnderlined = false;

    // Sends the effective font to the window.
    void FontChanged();

private:
    void Adopt(HWND handle);
    void PropagateFont();
    // Places the window and its children anew and sends their fonts, at the resolution they now have.
    void RefreshForDpi();

    HWND handle_ = nullptr;
    bool child_;
    TControl* control_ = nullptr;
    TPeer* parent_ = nullptr;
    std::vector<TPeer*> children_;
    TFont font_{};
    bool ownFont_ = false;
    TColor color_ = 0;
    bool ownColor_ = false;
    TCursor cursor_ = crDefault;
    UINT dpi_ = 96;
    bool placed_ = false;
    TBounds bounds_{};
};

// The control's window, for the window layer itself and for tests.
inline HWND HandleOf(const TControl& control)
{
    return control.Peer().Handle();
}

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
// The font of the face and height (pixels at 96 per inch) at a resolution, made once and kept.
HFONT FontOf(const TFont& font, UINT dpi, bool underline = false);

// Pixels per inch of a window's screen (the system's where the system cannot tell one screen from another).
UINT DpiOfWindow(HWND window);

// The message a window gets when it moves to a screen of another resolution (Windows 8.1 and later).
inline constexpr UINT DpiChangedMessage = 0x02E0;

// RGB pixels (three bytes each, rows top to bottom) as a 24-bit DIB keeps them: blue, green, red, each
// row padded to a multiple of four bytes.
std::vector<unsigned char> DibRowsOf(int width, int height, const std::vector<unsigned char>& rgb);
// A top-down DIB section of 24 or 32 bits a pixel, and where its pixels are; raises an error when the
// system has no room for it.
HBITMAP TopDownDib(int width, int height, int bitsPerPixel, void** pixels);
// A top-down 24-bit DIB section of the pixels; the caller frees it with DeleteObject.
HBITMAP BitmapOf(int width, int height, const std::vector<unsigned char>& rgb);

// The cursor shown for a cursor number: the one installed for it, else the system's own.
void InstallCursor(TCursor cursor, HCURSOR picture);
// The cursor a cursor number stands for now (crHandPoint: the program's URLHAND once a link installed it).
HCURSOR CursorOf(TCursor cursor);

// A window's text in UTF-8, and a new one for it.
std::string WindowTextOf(HWND window);
void SetWindowTextOf(HWND window, const std::string& text);

// The program's descendant window with this control number, or null.
HWND FindDescendantById(HWND root, int id);

// The menu item that has this WM_COMMAND number, or null.
TMenuItem* MenuItemOfCommand(unsigned commandId);
// The menu bar, handed to the form's window, which frees it from now on.
HMENU AttachMenuBar(TMainMenu& menu);

// Called by a form asked to close: true when a run in that form holds the request until its end.
bool HoldCloseForRun(const TForm& form);

// The message a later start sends to the first one's window (registered once per session), and what a
// form does on it: runs OnActivate of this process's first start.
UINT ActivateMessage();
void ActivatedByLaterStart();
