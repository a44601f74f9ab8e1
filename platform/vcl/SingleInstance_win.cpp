/*
 * Lets the first start of the program hold a named mutex, and a later start bring the first one's
 * window forward. Claim decides which of the two a process is. The later one calls ActivateFirst,
 * which looks for a form window of the other process and sends it ActivateMessage; in the first
 * process ActivatedByLaterStart then runs OnActivate of the instance kept in claimed.
 */
#include "SingleInstance.h"

#include "WinBridge.h"
#include "WinText.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

TSingleInstance* claimed = nullptr;

// A form window of another process of this program: the visible one highest up, else any.
HWND FirstStartWindow()
{
    struct Search {
        DWORD self;
        HWND visible;
        HWND any;
    } search{GetCurrentProcessId(), nullptr, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t className[64] = {};
            GetClassNameW(window, className, 64);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == s->self || lstrcmpW(className, FormWindowClass) != 0)
                return TRUE;
            if (!s->any)
                s->any = window;
            if (IsWindowVisible(window)) {
                s->visible = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.visible ? search.visible : search.any;
}

}  // namespace

class TSingleInstance::TPeer {
public:
    ~TPeer()
    {
        if (mutex)
            CloseHandle(mutex);
    }

    HANDLE mutex = nullptr;
};

TSingleInstance::TSingleInstance(const std::string& key) : key_(key), peer_(std::make_unique<TPeer>()) {}

TSingleInstance::~TSingleInstance()
{
    if (claimed == this)
        claimed = nullptr;
}

std::string TSingleInstance::SessionKey()
{
    return "unblurbed";
}

UINT ActivateMessage()
{
    static const UINT message = RegisterWindowMessageW(L"UnblurbedActivate");
    return message;
}

// "Local\" is the namespace of the user's session: a start in another session is a first start there.
bool TSingleInstance::Claim()
{
    HANDLE& mutex = peer_->mutex;
    // No thread owns the mutex: that it exists is the mark. The system drops it with its last
    // handle, so a first start that crashed blocks no later one.
    mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + WideOf(key_)).c_str());
    if (!mutex)
        return true;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // CreateMutexW opens the existing mutex too. Left open, this handle would keep the name
        // taken after the first start has ended.
        CloseHandle(mutex);
        mutex = nullptr;
        return false;
    }
    claimed = this;
    return true;
}

bool TSingleInstance::ActivateFirst(const std::string& /*activationToken*/)
{
    // The first start can hold the mutex before it has a window, so the search repeats every 100
    // ms for about 5 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        if (HWND window = FirstStartWindow()) {
            // This start was the user's last input, so it may hand the right to come to the front on.
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            AllowSetForegroundWindow(process);
            DWORD_PTR answer = 0;
            // The result is not looked at: a window that hangs or needs more than 3 seconds still
            // counts as found.
            SendMessageTimeoutW(window, ActivateMessage(), 0, 0, SMTO_ABORTIFHUNG, 3000, &answer);
            SetForegroundWindow(window);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void ActivatedByLaterStart()
{
    if (claimed && claimed->OnActivate)
        claimed->OnActivate({});
}

std::string TSingleInstance::ActivationToken()
{
    return {};
}
