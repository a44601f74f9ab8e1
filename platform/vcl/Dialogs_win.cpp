#include "Dialogs.h"

#include "Twins.h"
#include "WinText.h"

#include <windows.h>

void ShowSystemMessageBox(const TMessageBoxRequest& request)
{
    // Owned by the active window, which the box keeps from input; with none, every window of the program.
    const HWND owner = GetActiveWindow();
    UINT flags = MB_OK | MB_SETFOREGROUND;
    if (request.Icon == TMsgIcon::Stop)
        flags |= MB_ICONSTOP;
    if (!owner)
        flags |= MB_TASKMODAL;
    MessageBoxW(owner, WideOf(request.Text).c_str(), WideOf(request.Caption).c_str(), flags);
}
