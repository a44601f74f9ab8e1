#include "StopSignals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace {

// Windows has no SIGHUP; the console's close event takes its number, as a closed terminal does elsewhere.
constexpr int ConsoleClosed = 1;

std::atomic<int> received{0};
HANDLE done = nullptr;  // set once the process has written its last report after a stop

BOOL WINAPI NoteStop(DWORD event)
{
    int signal = 0;
    switch (event) {
    case CTRL_C_EVENT:
        signal = SIGINT;
        break;
    case CTRL_BREAK_EVENT:
        signal = SIGBREAK;
        break;
    case CTRL_CLOSE_EVENT:
        signal = ConsoleClosed;
        break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        signal = SIGTERM;
        break;
    default:
        return FALSE;
    }
    int none = 0;
    received.compare_exchange_strong(none, signal);
    // The system ends the process as soon as the handler of a close, log-off or shut-down returns (or
    // after its own few seconds): it waits here for the run to finish the file at hand and report.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && done)
        ::WaitForSingleObject(done, INFINITE);
    return TRUE;
}

}  // namespace

TStopSignals::TStopSignals()
{
    if (!done)
        done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(NoteStop, TRUE);
}

TStopSignals::~TStopSignals()
{
    ::SetConsoleCtrlHandler(NoteStop, FALSE);
}

int TStopSignals::Received()
{
    return received.load();
}

std::string TStopSignals::NameOf(int Signal)
{
    switch (Signal) {
    case SIGINT:
        return "Ctrl+C";
    case SIGBREAK:
        return "Ctrl+Break";
    case ConsoleClosed:
        return "the console's close";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "signal " + std::to_string(Signal);
    }
}

void TStopSignals::Done()
{
    if (done)
        ::SetEvent(done);
}

void TStopSignals::ForgetForTests()
{
    received.store(0);
}
