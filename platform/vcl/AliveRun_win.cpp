#include "AliveRun.h"

#include "Forms.h"
#include "Twins.h"
#include "WinBridge.h"

namespace {

class Hold;
Hold* innermost = nullptr;

// A close request for the run's form waits until the run is over.
class Hold : public TAliveRun::THold {
public:
    explicit Hold(TForm& form) : form_(form), outer_(innermost) { innermost = this; }
    // Carried out once the run's handler has returned (and any report it shows), not from inside it.
    ~Hold() override
    {
        innermost = outer_;
        if (closeHeld_ && HandleOf(form_))
            PostMessageW(HandleOf(form_), WM_CLOSE, 0, 0);
    }

    static bool HoldClose(const TForm& form)
    {
        for (Hold* hold = innermost; hold; hold = hold->outer_)
            if (&hold->form_ == &form) {
                hold->closeHeld_ = true;
                return true;
            }
        return false;
    }

private:
    TForm& form_;
    Hold* outer_;
    bool closeHeld_ = false;
};

}  // namespace

std::unique_ptr<TAliveRun::THold> TAliveRun::HoldDuringRun(TForm& form)
{
    return std::make_unique<Hold>(form);
}

bool HoldCloseForRun(const TForm& form)
{
    return Hold::HoldClose(form);
}

// Painting, timers, posted and sent messages are handled; keys and clicks stay queued for the loop.
void GiveLoopATurn()
{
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
