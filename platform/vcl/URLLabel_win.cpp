#include "URLLabel.h"

#include "Dialogs.h"
#include "WinBridge.h"
#include "WinText.h"

#include <shellapi.h>
#include <windowsx.h>

bool OpenAddressWithDesktop(const std::string& address)
{
    const auto answer = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", WideOf(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return answer > 32;
}

TColor URLLabelColor()
{
    return clBlue;
}

// SS_NOTIFY: the STATIC takes the mouse rather than letting it through to its parent.
TURLLabel::TURLLabel(TComponent* AOwner) : TLabel(AOwner, SS_NOTIFY)
{
    if (HCURSOR hand = LoadCursorW(GetModuleHandleW(nullptr), L"URLHAND"))
        InstallCursor(crHandPoint, hand);
    SetCursor(crHandPoint);
    FontChanged();
}

TColor TURLLabel::TextColor() const
{
    return pressed_ ? URLLabelActiveColor() : URLLabelColor();
}

void TURLLabel::Press()
{
    pressed_ = true;
    InvalidateRect(Handle(), nullptr, TRUE);
    UpdateWindow(Handle());
}

void TURLLabel::Release(bool overLink)
{
    const bool clicked = pressed_ && overLink;
    pressed_ = false;
    if (GetCapture() == Handle())
        ReleaseCapture();
    InvalidateRect(Handle(), nullptr, TRUE);
    UpdateWindow(Handle());
    if (clicked)
        // A click is an event handler at the edge of the message loop: an error from OnClick is reported.
        RunEventHandler([this] { Click(); });
}

bool TURLLabel::OwnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // the second press of a quick pair is a press like any other
        SetCapture(Handle());
        Press();
        result = 0;
        return true;
    case WM_LBUTTONUP: {
        RECT client{};
        GetClientRect(Handle(), &client);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        Release(PtInRect(&client, at) != FALSE);
        result = 0;
        return true;
    }
    case WM_CAPTURECHANGED:
        // The capture taken away (a box opened, say): the press is over without a click.
        if (pressed_ && reinterpret_cast<HWND>(lParam) != Handle())
            Release(false);
        return false;
    default:
        return TLabel::OwnMessage(message, wParam, lParam, result);
    }
}
