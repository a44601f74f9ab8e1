// Our own addition to the window layer: a run on the UI thread that keeps its window painted and answering.
#pragma once

#include <chrono>

#if !defined(_WIN32)
#include <QPointer>
#include <QWidget>
#endif

class TForm;

// For as long as it lives, a run is under way in Window: KeepAlive lets the toolkit paint and answer the window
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
    // True at most once every Interval during a run: the run then gives the loop a turn.
    static bool TurnDue();
    static void RestartTurns();

public:
#if defined(_WIN32)
    // Called by a form asked to close: true when a run in that form holds the request until its end.
    static bool HoldClose(const TForm* form);

private:
    TForm* form_;
    bool closeHeld_ = false;
#else
private:
    class CloseHolder;

    QPointer<QWidget> window_;
    CloseHolder* holder_;
#endif
    TAliveRun* outer_;
};
