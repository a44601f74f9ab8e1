#include "AliveRun.h"

#include "Twins.h"

TAliveRun* TAliveRun::current_ = nullptr;

namespace {

std::chrono::steady_clock::time_point lastTurn{};

// True at most once every Interval during a run: the run then gives the loop a turn.
bool TurnDue()
{
    if (!TAliveRun::Running())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastTurn < TAliveRun::Interval)
        return false;
    lastTurn = now;
    return true;
}

}  // namespace

void RestartAliveTurns()
{
    lastTurn = std::chrono::steady_clock::now();
}

TAliveRun::TAliveRun(TForm* form) : outer_(current_)
{
    current_ = this;
    hold_ = HoldDuringRun(*form);
    RestartAliveTurns();
}

// The hold ends after the run, so that it sees the run as over.
TAliveRun::~TAliveRun()
{
    current_ = outer_;
    hold_.reset();
}

bool TAliveRun::Running()
{
    return current_ != nullptr;
}

void TAliveRun::KeepAlive()
{
    if (TurnDue())
        GiveLoopATurn();
}
