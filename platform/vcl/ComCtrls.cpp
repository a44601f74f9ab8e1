/*
 * Keeps the values both controls read back and decides when a new position reaches the widget: at
 * once if showing and the interval has passed, otherwise through one queued update.
 */
#include "ComCtrls.h"

#include <algorithm>

void TStatusBar::SetSimpleText(const std::string& text)
{
    simpleText_ = text;
    ShowSimpleText();
}

void TProgressBar::SetRange(int min, int max)
{
    min_ = min;
    // SetRange(5, 3) becomes 5 to 5, as clamp needs bounds in order.
    max_ = std::max(min, max);
    position_ = std::clamp(position_, min_, max_);
    ShowRange();
}

void TProgressBar::SetPosition(int position)
{
    position_ = std::clamp(position, min_, max_);
    const auto now = std::chrono::steady_clock::now();
    if (Showing() && now - lastPaint_ >= RepaintInterval) {
        lastPaint_ = now;
        PaintPosition();
    } else if (!flushQueued_) {
        flushQueued_ = true;
        QueuePosition();
    }
}

void TProgressBar::SetVisible(bool visible)
{
    TControl::SetVisible(visible);
    ShowPosition();
}
