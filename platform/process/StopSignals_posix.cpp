#include "StopSignals.h"

#include <csignal>

namespace {

constexpr int StopSignalNumbers[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t received = 0;

// A signal handler may do nothing but note it: the run asks between files.
extern "C" void NoteStop(int signal)
{
    if (received == 0)
        received = signal;
}

struct sigaction before[sizeof StopSignalNumbers / sizeof StopSignalNumbers[0]];

}  // namespace

TStopSignals::TStopSignals()
{
    struct sigaction note {};
    note.sa_handler = NoteStop;
    sigemptyset(&note.sa_mask);
    // A write to a full pipe or a slow disk goes on after the note instead of failing with EINTR.
    note.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(StopSignalNumbers); ++i)
        ::sigaction(StopSignalNumbers[i], &note, &before[i]);
}

TStopSignals::~TStopSignals()
{
    for (size_t i = 0; i < std::size(StopSignalNumbers); ++i)
        ::sigaction(StopSignalNumbers[i], &before[i], nullptr);
}

int TStopSignals::Received()
{
    return received;
}

std::string TStopSignals::NameOf(int Signal)
{
    switch (Signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(Signal);
    }
}

void TStopSignals::Done() {}

void TStopSignals::ForgetForTests()
{
    received = 0;
}
