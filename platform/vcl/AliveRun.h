// Our own addition to the window layer: a run on the UI thread that keeps its window painted and answering.
#pragma once

#include <chrono>
#include <memory>

class TForm;

// For as long as it lives, a run is under way in Window: KeepAlive lets the toolkit paint and answer the window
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

    // What the toolkit holds for the run (the user's input, the close request): made by each twin.
    class THold {
    public:
        THold() = default;
        virtual ~THold() = default;
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;
    };

private:
    // The twin's hold while a run is under way in the form; its end, once the run is over, hands on what
    // was held.
    static std::unique_ptr<THold> HoldDuringRun(TForm& form);

    std::unique_ptr<THold> hold_;
    TAliveRun* outer_;

    static TAliveRun* current_;
};
