/*
 * Shows the status line as a label inside a QStatusBar and the progress bar as a QProgressBar. The
 * shared setters store a value first and then call in here, so these methods read the stored
 * members and take no arguments.
 */
#include "ComCtrls.h"

#include "QtBridge.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include <memory>

namespace {

// The bar's one panel, which shows the simple text.
class StatusBarPeer : public TControl::TPeer {
public:
    StatusBarPeer() : TPeer(new QStatusBar), panel(new QLabel)
    {
        // Ignored keeps the text's width out of the layout, so a long text is cut off rather than
        // widening the window.
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        panel->setContentsMargins(2, 0, 2, 0);
        auto* bar = static_cast<QStatusBar*>(Widget());
        bar->addWidget(panel, 1);
        bar->setSizeGripEnabled(true);
    }

    QLabel* panel;
};

}  // namespace

QStatusBar* BarOf(const TStatusBar& statusBar)
{
    return static_cast<QStatusBar*>(WidgetOf(statusBar));
}

QProgressBar* BarOf(const TProgressBar& progressBar)
{
    return static_cast<QProgressBar*>(WidgetOf(progressBar));
}

TStatusBar::TStatusBar(TComponent* AOwner) : TControl(AOwner, std::make_unique<StatusBarPeer>()) {}

void TStatusBar::SetHeight(int height)
{
    BarOf(*this)->setFixedHeight(height);
}

void TStatusBar::ShowSimpleText()
{
    QLabel* panel = static_cast<StatusBarPeer&>(Peer()).panel;
    panel->setText(ToQString(simpleText_));
    // repaint draws now, whereas update would wait for the message loop.
    if (panel->isVisible())
        panel->repaint();
}

TProgressBar::TProgressBar(TComponent* AOwner) : TControl(AOwner, std::make_unique<TPeer>(new QProgressBar))
{
    BarOf(*this)->setTextVisible(false);
    ShowRange();
}

void TProgressBar::ShowRange()
{
    // The range goes first because QProgressBar ignores a value outside its current range.
    BarOf(*this)->setRange(min_, max_);
    ShowPosition();
}

// QProgressBar paints itself at once when a new value changes what it shows.
void TProgressBar::ShowPosition()
{
    BarOf(*this)->setValue(position_);
}

void TProgressBar::PaintPosition()
{
    ShowPosition();
}

void TProgressBar::QueuePosition()
{
    // Runs when the loop next turns and reads the position then: after 10, 11 and 12 in one go,
    // only 12 is shown. Clearing the flag lets the next change queue again, and the bar as context
    // drops the call if the widget goes first.
    QTimer::singleShot(0, BarOf(*this), [this] {
        flushQueued_ = false;
        ShowPosition();
    });
}
