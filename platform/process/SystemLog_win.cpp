#include "SystemLog.h"

#include "WinText.h"

#include <windows.h>

void WriteToTheSystemLog(const std::string& Line)
{
    // A source that was never registered still logs: the viewer then shows the line among its notes.
    HANDLE log = ::RegisterEventSourceW(nullptr, L"unblurbed");
    if (!log)
        return;
    const std::wstring text = WideOf(Line);
    const wchar_t* strings[] = {text.c_str()};
    ::ReportEventW(log, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
    ::DeregisterEventSource(log);
}
