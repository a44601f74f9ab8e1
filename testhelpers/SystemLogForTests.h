// Stand-in for the system log in the test suites: a test changes nothing on the machine outside its
// temporary folders, and a run in the test's own process would otherwise write each file it changes to
// the machine's log (journald on a desktop). Every suite that links test_support or window_test_support
// gets QuietSystemLog.cpp, which drops those lines before the first test; a test of the log itself takes
// the real one back for its length. The program started as a child process logs for real: those tests
// give it a log of their own (privatemounts::PrivateSystemLog).
#pragma once

#include "SystemLog.h"

#include <utility>

// While one lives, the in-process runs write to the system's log again.
class TRealSystemLog {
public:
    TRealSystemLog() : before_(SetSystemLogForTests({})) {}
    ~TRealSystemLog() { SetSystemLogForTests(std::move(before_)); }
    TRealSystemLog(const TRealSystemLog&) = delete;
    TRealSystemLog& operator=(const TRealSystemLog&) = delete;

private:
    TSystemLogSink before_;
};
