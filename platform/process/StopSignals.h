// Stand-in for the signals (POSIX) and console events (Windows) by which a user, a terminal or a service
// manager tells a run to end: they only mark the request, and the run ends at its next safe point (between
// two files), so that no file is ever left half-written and no temporary file is left behind.
#pragma once

#include <string>

// While one lives, SIGINT, SIGTERM and SIGHUP (on Windows: Ctrl+C, Ctrl+Break and the console's close,
// log-off and shut-down events) no longer end the process: they are noted for the run to ask about. At its
// end the earlier handling is back.
class TStopSignals {
public:
    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // The number of the first stop signal received since the first TStopSignals was made, or 0 (Windows:
    // Ctrl+C is SIGINT, Ctrl+Break SIGBREAK, the console's close SIGHUP, log-off and shut-down SIGTERM).
    static int Received();
    // Its name: "SIGTERM", ...
    static std::string NameOf(int Signal);
    // The process is ending after a stop: on Windows the console's close event waits for this before the
    // system ends the process, so that the run's last report is written.
    static void Done();
    // For tests: as if none had been received.
    static void ForgetForTests();
};
