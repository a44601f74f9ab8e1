// For scripts/screenshot-windows: waits for the running program's main window, or opens its About window
// through the menu, and prints where that window is on the screen as a crop geometry (WxH+X+Y); or closes
// both windows again, the About window first.
//   unblurbed_windowplaces main|about|close
#include "RemoteWindows.h"

#include <cstdio>
#include <string>

namespace {

HWND WaitForCaption(const wchar_t* caption)
{
    HWND found = nullptr;
    remote::WaitUntil(
        [&] {
            found = ::FindWindowW(nullptr, caption);
            return found && ::IsWindowVisible(found);
        },
        30000);
    return found;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string which = argc > 1 ? argv[1] : "";
    if (which != "main" && which != "about" && which != "close") {
        std::fprintf(stderr, "usage: unblurbed_windowplaces main|about|close\n");
        return 2;
    }
    if (which == "close") {
        if (HWND about = ::FindWindowW(nullptr, L"About Pellinor"))
            ::PostMessageW(about, WM_CLOSE, 0, 0);
        remote::WaitUntil([] { return !::IsWindowVisible(::FindWindowW(nullptr, L"About Pellinor")); }, 5000);
        if (HWND main = ::FindWindowW(nullptr, L"Netscape - unblurbed ! V1.1"))
            ::PostMessageW(main, WM_CLOSE, 0, 0);
        return 0;
    }
    HWND window = WaitForCaption(L"Netscape - unblurbed ! V1.1");
    if (window && which == "about") {
        remote::ChooseMenuItem(window, L'i', 'P');
        window = WaitForCaption(L"About Pellinor");
    }
    if (!window) {
        std::fprintf(stderr, "unblurbed_windowplaces: no %s window showed\n", which.c_str());
        return 1;
    }
    RECT r{};
    ::GetWindowRect(window, &r);
    std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
    return 0;
}
