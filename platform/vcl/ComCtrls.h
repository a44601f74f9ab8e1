// Stand-in for the platform's common controls: the status line and the progress bar, both kept current on screen
// during a run.
#pragma once

#include "Controls.h"

#include <chrono>
#include <string>

// The status line with one simple panel. A new SimpleText is painted at once: a run keeps the message
// loop waiting, and the user should still see which drive is being searched.
class TStatusBar : public TControl {
public:
    explicit TStatusBar(TComponent* AOwner);

    std::string SimpleText() const { return simpleText_; }
    void SetSimpleText(const std::string& text);
    // The line's height; it keeps it whatever the window's size.
    void SetHeight(int height);

private:
    // The twin's panel shows the text and, when it is on the screen, paints it at once.
    void ShowSimpleText();

    std::string simpleText_;
};

// A bar from Min to Max. Position reads back what was set (within Min..Max). During a run it changes once per
// directory, so the widget is brought up to date (and paints itself) at most every RepaintInterval while it
// is on screen; a change in between, or while it is not on screen, reaches it when the message loop next runs.
class TProgressBar : public TControl {
public:
    static constexpr std::chrono::milliseconds RepaintInterval{40};

    explicit TProgressBar(TComponent* AOwner);

    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetRange(int min, int max);
    int Position() const { return position_; }
    void SetPosition(int position);

    void SetVisible(bool visible) override;

private:
    // The twin's side: the range and position to the widget; the position painted at once; the position
    // brought to the widget when the message loop next runs (which calls ShowPosition).
    void ShowRange();
    void ShowPosition();
    void PaintPosition();
    void QueuePosition();

    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    bool flushQueued_ = false;
    std::chrono::steady_clock::time_point lastPaint_{};
};
