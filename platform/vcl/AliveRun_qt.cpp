#include "AliveRun.h"

#include "Dialogs.h"
#include "Forms.h"
#include "QtBridge.h"
#include "Twins.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <memory>

namespace {

// What the user does with a pointer: held at the widget it is aimed at, which Qt picks when the input
// comes, as the window system does; so a click on the progress bar during a run stays a click on the
// bar, and does not become one on the button that takes its place afterwards.
bool IsPointerInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

// Keys are held where they enter, at the window, and go to whatever has the focus when they are handed on,
// as typed-ahead keys do: after a run that is the button again.
bool IsKeyInput(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

// Qt's own way to keep input waiting (processEvents with ExcludeUserInputEvents) leaves it in the X
// connection's queue, which Qt reads again only when the X server sends something new: without a new
// event the click waits on, and when the held close hides the window first, the click reaches a closed
// window and is dropped. So the run lets Qt take the input, and this filter keeps copies of it instead,
// in order, with any close request among them, until the run has ended. One per application.
class InputHolder : public QObject {
public:
    static InputHolder* ForApplication()
    {
        static QPointer<InputHolder> holder;
        if (!holder) {
            holder = new InputHolder(qApp);
            qApp->installEventFilter(holder);
            SetBeforeMessageBox(HoldWaitingInput);
        }
        return holder;
    }

    void RunStarts(QWidget* window) { window_ = window; }

    // Before a box opens during a run: the box would drop input still waiting for the window it blocks, so a
    // last turn takes what has come into the hold first.
    static void HoldWaitingInput()
    {
        if (!TAliveRun::Running())
            return;
        RestartAliveTurns();
        QCoreApplication::processEvents();
    }

    void RunEnded()
    {
        if (!held_.empty())
            ScheduleHandOn(std::chrono::milliseconds(0));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!Holding())
            return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::ShortcutOverride) {
            // Taken by the focus widget, so no shortcut fires now; the key press itself then reaches the
            // window and is held, and handed on later it meets the shortcuts again.
            event->accept();
            return true;
        }
        if (type == QEvent::Close && watched == window_) {
            held_.push_back({watched, nullptr});
            event->ignore();
            return true;
        }
        // Only what comes from the window system; the program's own events go their way.
        const bool pointer = watched->isWidgetType() && event->spontaneous() && IsPointerInput(type);
        const bool key = watched->isWindowType() && IsKeyInput(type);
        const bool composedText = watched->isWidgetType() && type == QEvent::InputMethod;
        if (!pointer && !key && !composedText)
            return false;
        if (ContinuesAMove(watched, event))
            held_.pop_back();  // of a row of moves only the last is kept, as Qt itself does: a long run holds little
        held_.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
        event->accept();  // taken: nothing passes it on to a parent, nor makes a mouse event of it
        return true;
    }

private:
    struct Held {
        QPointer<QObject> target;
        std::unique_ptr<QEvent> event;  // none for a close request
    };

    explicit InputHolder(QObject* parent) : QObject(parent) {}

    bool ContinuesAMove(const QObject* watched, const QEvent* event) const
    {
        if (event->type() != QEvent::MouseMove || held_.empty())
            return false;
        const Held& last = held_.back();
        return last.target == watched && last.event && last.event->type() == QEvent::MouseMove &&
               static_cast<const QMouseEvent*>(last.event.get())->buttons() ==
                   static_cast<const QMouseEvent*>(event)->buttons();
    }

    // During a run, and after it until what was held has been handed on, so that later input keeps its
    // place behind it. Never while a modal box is open: its own input is the user's answer to it.
    bool Holding() const
    {
        if (!TAliveRun::Running() && (handingOn_ || held_.empty()))
            return false;
        return QApplication::activeModalWidget() == nullptr;
    }

    void ScheduleHandOn(std::chrono::milliseconds delay)
    {
        if (!scheduled_) {
            scheduled_ = true;
            QTimer::singleShot(delay, this, &InputHolder::HandOn);
        }
    }

    // Runs from the message loop once the run's handler has returned. A box still open then (the error
    // report of a run that failed) is answered first: the held input is for the window behind it.
    void HandOn()
    {
        scheduled_ = false;
        if (TAliveRun::Running() || handingOn_)
            return;  // that run, or the hand-on under way, takes what is held
        if (QApplication::activeModalWidget()) {
            ScheduleHandOn(TAliveRun::Interval);
            return;
        }
        handingOn_ = true;
        // One at a time from the front: a click handed on may start a new run, which holds what comes
        // meanwhile behind what is still waiting here.
        while (!held_.empty()) {
            Held next = std::move(held_.front());
            held_.pop_front();
            Deliver(next);
        }
        handingOn_ = false;
    }

    static void Deliver(Held& held)
    {
        if (!held.target)
            return;
        if (!held.event) {
            static_cast<QWidget*>(held.target.data())->close();
            return;
        }
        if (IsPointerInput(held.event->type()))
            // Still the window system's own: a click gives the focus to what it lands on, as it would have.
            QCoreApplication::instance()->notify(held.target, held.event.get());
        else
            // Sent, not spontaneous: a key press then meets the application's shortcuts on its way.
            QCoreApplication::sendEvent(held.target, held.event.get());
    }

    QPointer<QWidget> window_;
    std::deque<Held> held_;
    bool scheduled_ = false;
    bool handingOn_ = false;
};

class Hold : public TAliveRun::THold {
public:
    explicit Hold(TForm& form) : holder_(InputHolder::ForApplication()) { holder_->RunStarts(WidgetOf(form)); }
    // Once the last run has ended, what was held is handed on.
    ~Hold() override
    {
        if (!TAliveRun::Running())
            holder_->RunEnded();
    }

private:
    InputHolder* holder_;
};

}  // namespace

std::unique_ptr<TAliveRun::THold> TAliveRun::HoldDuringRun(TForm& form)
{
    return std::make_unique<Hold>(form);
}

// Everything is handled, painting and the window manager's messages included; what the user does
// reaches the holder and waits there.
void GiveLoopATurn()
{
    QCoreApplication::processEvents();
}
