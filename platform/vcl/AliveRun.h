// Our own addition to the window layer: a run on the UI thread that keeps its window painted and answering.
#pragma once

#include <QPointer>
#include <QWidget>

class TForm;

#include <chrono>

// For as long as it lives, a run is under way in Window: KeepAlive lets Qt paint and answer the window
// system (the window manager's "are you alive" ping) at most every Interval, while what the user does
// (keys, clicks, a request to close Window) is held and handed on, in the order it came, once the run's
// handler has returned, so that nothing of the run is cut short, re-entered or run again, and nothing the
// user did is lost.
class TAliveRun {
public:
    static constexpr std::chrono::milliseconds Interval{50};

    explicit TAliveRun(TForm* form);
    ~TAliveRun();
    TAliveRun(const TAliveRun&) = delete;
    TAliveRun& operator=(const TAliveRun&) = delete;

    // Called often during a run (once per directory); does nothing outside one.
    static void KeepAlive();
    static bool Running();

private:
    class InputHolder;

    QPointer<QWidget> window_;
    InputHolder* holder_;
    TAliveRun* outer_;
};
