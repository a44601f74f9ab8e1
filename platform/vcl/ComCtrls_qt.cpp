#include "ComCtrls.h"

#include "QtBridge.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

TStatusBar::TStatusBar(TComponent* AOwner) : TControl(AOwner, new QStatusBar), panel_(new QLabel)
{
    panel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    panel_->setContentsMargins(2, 0, 2, 0);
    Bar()->addWidget(panel_, 1);
    Bar()->setSizeGripEnabled(true);
}

QStatusBar* TStatusBar::Bar() const
{
    return static_cast<QStatusBar*>(Widget());
}

void TStatusBar::SetHeight(int height)
{
    Bar()->setFixedHeight(height);
}

void TStatusBar::SetSimpleText(const std::string& text)
{
    simpleText_ = text;
    panel_->setText(ToQString(text));
    if (panel_->isVisible())
        panel_->repaint();
}

TProgressBar::TProgressBar(TComponent* AOwner) : TControl(AOwner, new QProgressBar)
{
    Bar()->setTextVisible(false);
    Bar()->setRange(min_, max_);
    Bar()->setValue(position_);
}

QProgressBar* TProgressBar::Bar() const
{
    return static_cast<QProgressBar*>(Widget());
}

void TProgressBar::SetRange(int min, int max)
{
    min_ = min;
    max_ = std::max(min, max);
    position_ = std::clamp(position_, min_, max_);
    Bar()->setRange(min_, max_);
    Bar()->setValue(position_);
}

void TProgressBar::SetPosition(int position)
{
    position_ = std::clamp(position, min_, max_);
    const auto now = std::chrono::steady_clock::now();
    if (Bar()->isVisible() && now - lastPaint_ >= RepaintInterval) {
        lastPaint_ = now;
        ShowPosition();
    } else if (!flushQueued_) {
        flushQueued_ = true;
        QTimer::singleShot(0, Bar(), [this] {
            flushQueued_ = false;
            ShowPosition();
        });
    }
}

void TProgressBar::SetVisible(bool visible)
{
    TControl::SetVisible(visible);
    ShowPosition();
}

// QProgressBar paints itself at once when a new value changes what it shows.
void TProgressBar::ShowPosition()
{
    Bar()->setValue(position_);
}
