// Stand-in for the platform's common controls: the status line and the progress bar, both kept current on screen during a run.
#pragma once

#include "Controls.h"

#include <chrono>
#include <string>

#if !defined(_WIN32)
class QLabel;
class QProgressBar;
class QStatusBar;
#endif

// The status line with one simple panel. A new SimpleText is painted at once: a run keeps the message
// loop waiting, and the user should still see which drive is being searched.
class TStatusBar : public TControl {
public:
    explicit TStatusBar(TComponent* AOwner);

    std::string SimpleText() const { return simpleText_; }
    void SetSimpleText(const std::string& text);
    // The line's height; it keeps it whatever the window's size.
    void SetHeight(int height);

#if !defined(_WIN32)
    // The toolkit's side, for the window layer itself and for tests.
    QStatusBar* Bar() const;
#endif

private:
#if !defined(_WIN32)
    QLabel* panel_;
#endif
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

#if defined(_WIN32)
    bool OwnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;
#else
    // The toolkit's side, for the window layer itself and for tests.
    QProgressBar* Bar() const;
#endif

private:
    void ShowPosition();

    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    bool flushQueued_ = false;
    std::chrono::steady_clock::time_point lastPaint_{};
};
