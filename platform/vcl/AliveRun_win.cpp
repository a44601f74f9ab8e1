#include "AliveRun.h"

#include "Forms.h"

#include <windows.h>

namespace {

TAliveRun* current = nullptr;

}  // namespace

TAliveRun::TAliveRun(TForm* form) : form_(form), outer_(current)
{
    current = this;
    RestartTurns();
}

TAliveRun::~TAliveRun()
{
    current = outer_;
    // Carried out once the run's handler has returned (and any report it shows), not from inside it.
    if (closeHeld_ && form_->Handle())
        PostMessageW(form_->Handle(), WM_CLOSE, 0, 0);
}

bool TAliveRun::HoldClose(const TForm* form)
{
    for (TAliveRun* run = current; run; run = run->outer_)
        if (run->form_ == form) {
            run->closeHeld_ = true;
            return true;
        }
    return false;
}

void TAliveRun::KeepAlive()
{
    if (!TurnDue())
        return;
    // Painting, timers, posted and sent messages are handled; keys and clicks stay queued for the loop.
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool TAliveRun::Running()
{
    return current != nullptr;
}
