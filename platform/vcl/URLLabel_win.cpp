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

namespace {

// Enter would otherwise press the window's default button; Space reaches the link anyway.
LRESULT LinkDialogCode(const TControl::TPeer& link, WPARAM wParam, LPARAM lParam)
{
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return DLGC_WANTALLKEYS;
    return link.CallSystem(WM_GETDLGCODE, wParam, lParam);
}

// The link drawn as the system draws a label, with the focus frame around it while it has the focus.
void PaintLink(const TControl::TPeer& link, WPARAM wParam, LPARAM lParam)
{
    const bool focused = GetFocus() == link.Handle();
    if (focused)  // the frame is drawn inverted: the whole link is painted afresh under it
        InvalidateRect(link.Handle(), nullptr, TRUE);
    link.CallSystem(WM_PAINT, wParam, lParam);
    if (!focused)
        return;
    RECT client{};
    GetClientRect(link.Handle(), &client);
    HDC dc = GetDC(link.Handle());
    DrawFocusRect(dc, &client);
    ReleaseDC(link.Handle(), dc);
}

}  // namespace

// SS_NOTIFY: the STATIC takes the mouse rather than letting it through to its parent. WS_TABSTOP: Tab stops
// on it.
TURLLabel::TURLLabel(TComponent* AOwner)
    : TLabel(AOwner, std::make_unique<TPeer>(L"STATIC", WS_CHILD | WS_VISIBLE | WS_TABSTOP | SS_LEFT | SS_NOTIFY))
{
    if (HCURSOR hand = LoadCursorW(GetModuleHandleW(nullptr), L"URLHAND"))
        InstallCursor(crHandPoint, hand);
    SetCursor(crHandPoint);
    TPeer& peer = Peer();
    peer.FontUnderlined = true;
    peer.TextColor = [this] { return LinkColor(); };
    peer.OnOwnMessage = [this, &peer](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        switch (message) {
        case WM_GETDLGCODE:
            result = LinkDialogCode(peer, wParam, lParam);
            return true;
        case WM_KEYDOWN:
            if (wParam != VK_RETURN && wParam != VK_SPACE)
                return false;
            if ((lParam & (1 << 30)) == 0)  // not the key's repeat while held down
                KeyClick();
            result = 0;
            return true;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(peer.Handle(), nullptr, TRUE);
            return false;
        case WM_PAINT:
            PaintLink(peer, wParam, lParam);
            result = 0;
            return true;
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
