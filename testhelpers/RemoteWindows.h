// Drives a program's windows from another process, as a user would, with window messages only: it starts the
// program, waits for its windows, reads their texts and places, presses buttons, keys and menu items, answers
// its message boxes, and ends it again. Windows only.
#pragma once

#include <windows.h>
// After <windows.h>, which the common controls' header needs.
#include <commctrl.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace remote {

inline std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    std::wstring w(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0)),
                   L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), int(w.size()));
    return w;
}

inline std::string Narrow(const std::wstring& w)
{
    if (w.empty())
        return {};
    std::string s(
        static_cast<size_t>(::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr)),
        '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), int(s.size()), nullptr, nullptr);
    return s;
}

// Polls until the condition holds or the time is up; the answer is the condition's last value.
inline bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A message sent and its answer; a window that does not answer within two seconds answers -1.
inline LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &answer))
        return -1;
    return LRESULT(answer);
}

// A window's text through WM_GETTEXT, which the system carries across processes. A window that does not
// answer within two seconds reads as "(no answer)", so that a hung program fails a test instead of hanging it.
inline std::string TextOf(HWND window)
{
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
        return "(no answer)";
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                               2000, &copied))
        return "(no answer)";
    text.resize(copied);
    return Narrow(text);
}

inline std::string ClassOf(HWND window)
{
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return Narrow(name);
}

// Left, top, width and height of a window in its parent's client area (in the screen's for a top-level one).
struct Place {
    int left, top, width, height;
    bool operator==(const Place&) const = default;
};

inline Place PlaceOf(HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    if (HWND parent = ::GetAncestor(window, GA_PARENT); parent && parent != ::GetDesktopWindow())
        ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

inline SIZE ClientSizeOf(HWND window)
{
    RECT r{};
    ::GetClientRect(window, &r);
    return {r.right, r.bottom};
}

// Every window below this one, children's children included, in the system's order.
inline std::vector<HWND> DescendantsOf(HWND window)
{
    std::vector<HWND> all;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM into) {
            reinterpret_cast<std::vector<HWND>*>(into)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

// The first window below this one of the class (any class when empty) whose text is the one given.
inline HWND FindDescendant(HWND window, const std::string& className, const std::string& text)
{
    for (HWND child : DescendantsOf(window))
        if ((className.empty() || ClassOf(child) == className) && TextOf(child) == text)
            return child;
    return nullptr;
}

// The window that has the keyboard focus in the thread that owns this window.
inline HWND FocusIn(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

// A key pressed and released, posted as the keyboard would deliver it to the window with the focus.
inline void PressKey(HWND window, WORD key)
{
    const UINT scan = ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    ::PostMessageW(window, WM_KEYDOWN, key, LPARAM(1 | (scan << 16)));
    ::PostMessageW(window, WM_KEYUP, key, LPARAM(1 | (scan << 16) | (1u << 30) | (1u << 31)));
}

// A button pressed with the mouse. Posted, since the click may start a modal loop that returns only later.
inline void Click(HWND button)
{
    ::PostMessageW(button, BM_CLICK, 0, 0);
}

// Whether a pop-up menu of the thread that owns this window is showing.
inline bool MenuShowing(HWND window)
{
    bool showing = false;
    ::EnumThreadWindows(
        ::GetWindowThreadProcessId(window, nullptr),
        [](HWND w, LPARAM found) {
            wchar_t name[16] = {};
            ::GetClassNameW(w, name, 16);
            if (std::wstring(name) == L"#32768" && ::IsWindowVisible(w))
                *reinterpret_cast<bool*>(found) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&showing));
    return showing;
}

// A menu item chosen with the keyboard, as Alt, the menu's letter and then the item's letter do. Wine reads no
// menu of another process (GetMenu's handle answers nothing there), so the menus are reached through their
// underlined letters, which the captions' ampersands give. The item's letter goes only to a menu that shows:
// the system opens the menu with a key of its own, which must not come after the letter.
inline bool ChooseMenuItem(HWND window, wchar_t menuLetter, WORD itemKey)
{
    ::PostMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, menuLetter);
    if (!WaitUntil([&] { return MenuShowing(window); }, 5000))
        return false;
    PressKey(window, itemKey);
    return true;
}

// The text of a status bar's one simple panel. The common controls' own messages carry pointers, which the
// system does not carry across processes: the text is written into memory lent inside the program's process.
inline std::string StatusTextOf(HWND statusBar)
{
    DWORD pid = 0;
    ::GetWindowThreadProcessId(statusBar, &pid);
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process)
        return "(no process)";
    constexpr size_t capacity = 1024;
    void* lent = ::VirtualAllocEx(process, nullptr, capacity * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE);
    std::wstring text;
    // A simple panel answers as part 0 under Wine and as SB_SIMPLEID under Windows.
    for (WPARAM part : {WPARAM(0), WPARAM(SB_SIMPLEID)}) {
        DWORD_PTR length = 0;
        ::SendMessageTimeoutW(statusBar, SB_GETTEXTLENGTHW, part, 0, SMTO_ABORTIFHUNG, 2000, &length);
        if (LOWORD(length) == 0 || LOWORD(length) >= capacity)
            continue;
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(statusBar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(lent), SMTO_ABORTIFHUNG, 2000,
                              &ignored);
        text.assign(LOWORD(length), L'\0');
        ::ReadProcessMemory(process, lent, text.data(), text.size() * sizeof(wchar_t), nullptr);
        break;
    }
    ::VirtualFreeEx(process, lent, 0, MEM_RELEASE);
    ::CloseHandle(process);
    return Narrow(text);
}

// A message box as the user sees it: its caption, its text, whether it shows an icon.
struct Box {
    std::string caption, text;
    bool icon = false;
};

inline Box ReadBox(HWND box)
{
    Box seen{TextOf(box), {}, false};
    for (HWND child : DescendantsOf(box)) {
        if (ClassOf(child) != "Static" || !::IsWindowVisible(child))
            continue;
        if (Ask(child, STM_GETICON) > 0)
            seen.icon = true;
        else if (const std::string text = TextOf(child); !text.empty())
            seen.text = text;
    }
    return seen;
}

// The started program, ended again when this goes: closed as a user would, killed if it will not go.
class Program {
public:
    explicit Program(const std::wstring& path)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring commandLine = L"\"" + path + L"\"";
        started_ = ::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    &startup, &process_);
    }
    ~Program() { End(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return started_; }
    HANDLE Process() const { return process_.hProcess; }

    // The program's visible top-level windows of the class (any when empty) and caption (any when empty).
    std::vector<HWND> Windows(const std::string& className = {}, const std::string& caption = {}) const
    {
        struct Search {
            DWORD pid;
            std::vector<HWND> found;
        } search{process_.dwProcessId, {}};
        ::EnumWindows(
            [](HWND w, LPARAM s) {
                DWORD pid = 0;
                ::GetWindowThreadProcessId(w, &pid);
                auto* into = reinterpret_cast<Search*>(s);
                if (pid == into->pid && ::IsWindowVisible(w))
                    into->found.push_back(w);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        std::vector<HWND> matching;
        for (HWND w : search.found)
            if ((className.empty() || ClassOf(w) == className) && (caption.empty() || TextOf(w) == caption))
                matching.push_back(w);
        return matching;
    }

    HWND WaitForWindow(const std::string& caption, int milliseconds = 20000) const
    {
        HWND found = nullptr;
        WaitUntil(
            [&] {
                const auto windows = Windows({}, caption);
                found = windows.empty() ? nullptr : windows.front();
                return found != nullptr;
            },
            milliseconds);
        return found;
    }

    // The next message box the program shows, or nullptr when none comes in time.
    HWND WaitForBox(int milliseconds = 20000) const
    {
        HWND box = nullptr;
        WaitUntil(
            [&] {
                const auto windows = Windows();
                if (!windows.empty() && MenuShowing(windows.front())) {
                    PressKey(windows.front(), VK_ESCAPE);
                    PressKey(windows.front(), VK_ESCAPE);
                }
                const auto boxes = Windows("#32770");
                box = boxes.empty() ? nullptr : boxes.front();
                return box != nullptr;
            },
            milliseconds);
        return box;
    }

    // Whether the program has ended, waiting for it at most this long.
    bool Ended(int milliseconds) const
    {
        return !started_ || ::WaitForSingleObject(process_.hProcess, DWORD(milliseconds)) == WAIT_OBJECT_0;
    }

    // Ends the program as a user would: every message box answered with OK, every other window asked to close,
    // the main window last. One that is still there after that is killed. The answer is the exit code, or -1
    // when it had to be killed.
    int End()
    {
        if (!started_)
            return -1;
        // An open menu is left with Escape; a modal window disables the ones below it, so only the enabled ones
        // are closed in each round.
        for (int round = 0; round < 20 && !Ended(0); ++round) {
            const auto windows = Windows();
            const auto boxes = Windows("#32770");
            if (!windows.empty() && MenuShowing(windows.front())) {
                PressKey(windows.front(), VK_ESCAPE);
                PressKey(windows.front(), VK_ESCAPE);
            } else if (!boxes.empty()) {
                for (HWND box : boxes)
                    Click(::GetDlgItem(box, IDOK));
            } else {
                for (HWND w : windows)
                    if (::IsWindowEnabled(w))
                        ::PostMessageW(w, WM_CLOSE, 0, 0);
            }
            Ended(windows.empty() ? 50 : 500);
        }
        int code = -1;
        if (!Ended(5000)) {
            ::TerminateProcess(process_.hProcess, 99);
            ::WaitForSingleObject(process_.hProcess, 5000);
        } else {
            DWORD exitCode = 0;
            ::GetExitCodeProcess(process_.hProcess, &exitCode);
            code = int(exitCode);
        }
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
        started_ = false;
        return code;
    }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

}  // namespace remote
