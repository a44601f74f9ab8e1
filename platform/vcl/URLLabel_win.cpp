#include "URLLabel.h"

#include "WinBridge.h"
#include "WinText.h"

#include <shellapi.h>
#include <windowsx.h>

#include <memory>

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
TURLLabel::TURLLabel(TComponent* AOwner)
    : TLabel(AOwner, std::make_unique<TPeer>(L"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOTIFY))
{
    if (HCURSOR hand = LoadCursorW(GetModuleHandleW(nullptr), L"URLHAND"))
        InstallCursor(crHandPoint, hand);
    SetCursor(crHandPoint);
    TPeer& peer = Peer();
    peer.FontUnderlined = true;
    peer.TextColor = [this] { return LinkColor(); };
    peer.OnOwnMessage = [this, &peer](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:  // the second press of a quick pair is a press like any other
            SetCapture(peer.Handle());
            Press();
            result = 0;
            return true;
        case WM_LBUTTONUP: {
            RECT client{};
            GetClientRect(peer.Handle(), &client);
            const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            Release(PtInRect(&client, at) != FALSE);
            result = 0;
            return true;
        }
        case WM_CAPTURECHANGED:
            // The capture taken away (a box opened, say): the press is over without a click.
            if (pressed_ && reinterpret_cast<HWND>(lParam) != peer.Handle())
                Release(false);
            return false;
        default:
            return false;
        }
    };
    peer.FontChanged();
}

void TURLLabel::ShowPressState()
{
    const HWND link = HandleOf(*this);
    if (!pressed_ && GetCapture() == link)
        ReleaseCapture();
    InvalidateRect(link, nullptr, TRUE);
    UpdateWindow(link);
}
