#include "AliveRun.h"

#include "Forms.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

namespace {

TAliveRun* current = nullptr;

}  // namespace

// Holds close requests to the run's window, from the window manager or anyone else.
class TAliveRun::CloseHolder : public QObject {
public:
    explicit CloseHolder(QWidget* window) : window_(window) { window->installEventFilter(this); }

    bool held = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Close) {
            held = true;
            event->ignore();
            return true;
        }
        return false;
    }

private:
    QWidget* window_;
};

TAliveRun::TAliveRun(TForm* form) : window_(form->Widget()), holder_(new CloseHolder(form->Widget())), outer_(current)
{
    current = this;
    RestartTurns();
}

TAliveRun::~TAliveRun()
{
    current = outer_;
    const bool closeHeld = holder_->held;
    delete holder_;
    // After the handler has returned (and any report it shows), not from inside it.
    if (closeHeld && window_)
        QTimer::singleShot(0, window_, [window = window_] {
            if (window)
                window->close();
        });
}

void TAliveRun::KeepAlive()
{
    if (!TurnDue())
        return;
    // Paint events, expose and the window manager's messages are handled; input waits in its queue.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TAliveRun::Running()
{
    return current != nullptr;
}
