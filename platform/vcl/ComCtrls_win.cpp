#include "ComCtrls.h"

#include "WinBridge.h"
#include "WinText.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

namespace {

// Apart from the numbers the bar's own class uses for its timers (animation, marquee).
constexpr UINT_PTR PositionTimer = 0x5542;

}  // namespace

// The form places the line itself (along its bottom edge, at the line's own height).
TStatusBar::TStatusBar(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TPeer>(
                           STATUSCLASSNAMEW, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN))
{
    SendMessageW(HandleOf(*this), SB_SIMPLE, TRUE, 0);
}

void TStatusBar::SetHeight(int height)
{
    TPeer& peer = Peer();
    peer.OnDpiChanged = [&peer, height] {
        RECT line{};
        GetWindowRect(peer.Handle(), &line);
        SetWindowPos(peer.Handle(), nullptr, 0, 0, std::max(static_cast<int>(line.right - line.left), 1),
                     peer.Scaled(height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    peer.OnDpiChanged();
}

void TStatusBar::ShowSimpleText()
{
    const HWND bar = HandleOf(*this);
    const std::wstring wide = WideOf(simpleText_);
    SendMessageW(bar, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(wide.c_str()));
    // The window text too (the first panel's, not shown in simple mode): what screen readers and tests read.
    SetWindowTextW(bar, wide.c_str());
    if (IsWindowVisible(bar))
        UpdateWindow(bar);
}

TProgressBar::TProgressBar(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TPeer>(PROGRESS_CLASSW, WS_CHILD | WS_VISIBLE | PBS_SMOOTH))
{
    Peer().OnOwnMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_TIMER || wParam != PositionTimer)
            return false;
        ShowPosition();
        result = 0;
        return true;
    };
    ShowRange();
}

void TProgressBar::ShowRange()
{
    SendMessageW(HandleOf(*this), PBM_SETRANGE32, min_, max_);
    ShowPosition();
}

void TProgressBar::ShowPosition()
{
    if (flushQueued_) {
        flushQueued_ = false;
        KillTimer(HandleOf(*this), PositionTimer);
    }
    SendMessageW(HandleOf(*this), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::PaintPosition()
{
    ShowPosition();
    UpdateWindow(HandleOf(*this));
}

// A change in between is shown by a timer, which a run's turns of the message loop and the boxes' own loops
// let through.
void TProgressBar::QueuePosition()
{
    SetTimer(HandleOf(*this), PositionTimer, static_cast<UINT>(RepaintInterval.count()), nullptr);
}
