// Our own addition to the window layer: a run on the UI thread that keeps its window painted and answering.
#pragma once

#include <QPointer>
#include <QWidget>

class TForm;

#include <chrono>

// For as long as it lives, a run is under way in Window: KeepAlive lets Qt paint and answer the window
// system (the window manager's "are you alive" ping) at most every Interval, while what the user does
// (keys, clicks) stays queued until the run has ended. A request to close Window is held meanwhile and
// carried out once the run's handler has returned, so that nothing of the run is cut short or run again.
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
    class CloseHolder;

    QPointer<QWidget> window_;
    CloseHolder* holder_;
    TAliveRun* outer_;
};
