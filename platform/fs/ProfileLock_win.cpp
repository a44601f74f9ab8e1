// Our headers come before <windows.h>, whose macros would otherwise rewrite names in them.
#include "ProfileLock.h"

#include "WinOpen.h"

// A running browser on Windows holds its profile's parent.lock open and shares it with no one: an open
// that asks to read it but fails with a sharing violation shows it held. A missing lock, or one that
// cannot be examined for any other reason, counts as not in use.
bool ProfileInUse(TNativeHandle profileFolder)
{
    HANDLE h = OpenRelative(profileFolder, "parent.lock",
                            {FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                             FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT});
    if (h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}
