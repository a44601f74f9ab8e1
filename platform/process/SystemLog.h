// Stand-in for the system's log (syslog(3) on Linux, the Application event log on Windows): an
// administrator's record of every file a run changed, kept where the machine keeps its other records.
#pragma once

#include <functional>
#include <string>

// Writes one line to the system log as "unblurbed": on Linux with facility LOG_USER, on Windows as an
// information event of the source "unblurbed", registered or not. A log that cannot be reached (no
// logging service) loses the line without stopping the run: the run's own report still names the file.
void WriteSystemLog(const std::string& Line);

// For tests, which must not write to the log of the machine they run on: from now on the lines go to
// Sink instead (one that does nothing drops them), and an empty Sink gives the system's log back. Returns
// the sink it replaces. The test helpers set one for every suite (testhelpers/SystemLogForTests.h).
using TSystemLogSink = std::function<void(const std::string& Line)>;
TSystemLogSink SetSystemLogForTests(TSystemLogSink Sink);

// The system's own log, whatever sink is set: what WriteSystemLog calls without one (SystemLog_posix.cpp,
// SystemLog_win.cpp).
void WriteToTheSystemLog(const std::string& Line);
