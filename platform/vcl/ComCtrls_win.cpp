#include "ComCtrls.h"

#include "WinBridge.h"
#include "WinText.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// Apart from the numbers the bar's own class uses for its timers (animation, marquee).
constexpr UINT_PTR PositionTimer = 0x5542;

}  // namespace

// The form places the line itself (along its bottom edge, at the line's own height).
TStatusBar::TStatusBar(TComponent* AOwner)
    : TControl(AOwner, STATUSCLASSNAMEW, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN)
{
    SendMessageW(Handle(), SB_SIMPLE, TRUE, 0);
}

void TStatusBar::SetHeight(int height)
{
    SetWindowPos(Handle(), nullptr, 0, 0, std::max(Width(), 1), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TStatusBar::SetSimpleText(const std::string& text)
{
    simpleText_ = text;
    const std::wstring wide = WideOf(text);
    SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(wide.c_str()));
    // The window text too (the first panel's, not shown in simple mode): what screen readers and tests read.
    SetWindowTextW(Handle(), wide.c_str());
    if (IsWindowVisible(Handle()))
        UpdateWindow(Handle());
}

TProgressBar::TProgressBar(TComponent* AOwner) : TControl(AOwner, PROGRESS_CLASSW, WS_CHILD | WS_VISIBLE | PBS_SMOOTH)
{
    SendMessageW(Handle(), PBM_SETRANGE32, min_, max_);
    ShowPosition();
}

void TProgressBar::SetRange(int min, int max)
{
    min_ = min;
    max_ = std::max(min, max);
    position_ = std::clamp(position_, min_, max_);
    SendMessageW(Handle(), PBM_SETRANGE32, min_, max_);
    ShowPosition();
}

// Painted at once at most every RepaintInterval; a change in between is shown by a timer, which a run's
// turns of the message loop and the boxes' own loops let through.
void TProgressBar::SetPosition(int position)
{
    position_ = std::clamp(position, min_, max_);
    const auto now = std::chrono::steady_clock::now();
    if (IsWindowVisible(Handle()) && now - lastPaint_ >= RepaintInterval) {
        lastPaint_ = now;
        ShowPosition();
        UpdateWindow(Handle());
    } else if (!flushQueued_) {
        flushQueued_ = true;
        SetTimer(Handle(), PositionTimer, static_cast<UINT>(RepaintInterval.count()), nullptr);
    }
}

void TProgressBar::SetVisible(bool visible)
{
    TControl::SetVisible(visible);
    ShowPosition();
}

void TProgressBar::ShowPosition()
{
    if (flushQueued_) {
        flushQueued_ = false;
        KillTimer(Handle(), PositionTimer);
    }
    SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

bool TProgressBar::OwnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result)
{
    if (message == WM_TIMER && wParam == PositionTimer) {
        ShowPosition();
        result = 0;
        return true;
    }
    return TControl::OwnMessage(message, wParam, lParam, result);
}
