#include "AliveRun.h"

namespace {

std::chrono::steady_clock::time_point lastTurn{};

}  // namespace

void TAliveRun::RestartTurns()
{
    lastTurn = std::chrono::steady_clock::now();
}

bool TAliveRun::TurnDue()
{
    if (!Running())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastTurn < Interval)
        return false;
    lastTurn = now;
    return true;
}
