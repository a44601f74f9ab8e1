// Our headers come before <windows.h>, whose macros would otherwise rewrite names in them.
#include "ProfileLock.h"
#include "WinText.h"

#include <windows.h>

// A running browser on Windows holds its profile's parent.lock open and shares it with no one: an open
// that asks for no access at all but still fails with a sharing violation shows it held. A missing
// lock, or one that cannot be examined for any other reason, counts as not in use.
bool ProfileOfFileInUse(const std::string& filePath)
{
    const size_t sep = filePath.find_last_of("\\/");
    const std::string folder = sep == std::string::npos ? "." : filePath.substr(0, sep);
    const std::wstring lock = ExtendedPathOf(folder + "\\parent.lock");
    HANDLE h = ::CreateFileW(lock.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}
