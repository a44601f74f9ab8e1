// Stand-in for openat() on Windows: a file or folder opened by its name inside an already open folder,
// through the native NtCreateFile, so that no path is looked up again from the drive's root.
#pragma once

#include <windows.h>

#include <string_view>

// What OpenRelative asks for beyond the name.
struct TRelativeOpen {
    ACCESS_MASK access = 0;
    ULONG share = 0;
    ULONG disposition = 0;     // FILE_OPEN, FILE_CREATE, ...
    ULONG options = 0;         // FILE_DIRECTORY_FILE, FILE_OPEN_REPARSE_POINT, ...; synchronous I/O is added
    ULONG attributes = 0;      // for a file created
    void* security = nullptr;  // a security descriptor for a file created
};

// Opens `name` (one component, UTF-8) inside the open folder `folder`. INVALID_HANDLE_VALUE on failure,
// with the system's error code (ERROR_*) left for GetLastError.
HANDLE OpenRelative(HANDLE folder, std::string_view name, const TRelativeOpen& how);

// Whether an open handle is a plain folder or a plain file: no reparse point (a link or a junction).
bool IsPlainFolder(HANDLE h);
bool IsPlainFile(HANDLE h);

// Whether an entry as a folder's listing reports it is one the walk neither lists nor enters: a reparse point
// (FILE_ATTRIBUTE_REPARSE_POINT, its kind in dwReserved0), whether a junction (IO_REPARSE_TAG_MOUNT_POINT), a
// symbolic link (IO_REPARSE_TAG_SYMLINK) or a kind this program does not know. A junction or link may lead
// anywhere, another drive or a folder above, and its target is searched where it really is, if at all.
bool LeftOutAsReparsePoint(const WIN32_FIND_DATAW& entry);

// Whether the folder's listing shows the entry at this extended path as a reparse point. Wine opens a
// Unix symbolic link as what it leads to, even as a reparse point, and shows it for what it is only in
// listings; on Windows the handle's own attributes already say so.
bool ListedAsReparsePoint(const std::wstring& extendedPath);
