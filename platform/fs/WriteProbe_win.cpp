#include "WriteProbe.h"

#include "WinOpen.h"

#include <windows.h>

// Windows keeps no append-only or immutable mark; what refuses a write there is the access list, which
// shows only at the write itself.
bool IsAppendOnlyOrImmutable(TNativeHandle handle)
{
    return LockMarkOf(handle) != nullptr;
}

const char* LockMarkOf(TNativeHandle)
{
    return nullptr;
}

// A volume mounted read-only (a CD, a write-protected disk) says so; the access list of the folder shows
// only at the write.
TFolderWrite FolderWriteOf(const TFileHandle& folder)
{
    DWORD flags = 0;
    if (::GetVolumeInformationByHandleW(folder.Native(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
        (flags & FILE_READ_ONLY_VOLUME))
        return TFolderWrite::ReadOnlyFileSystem;
    return TFolderWrite::Writable;
}

// A save moves the old file aside when it cannot take its name: the read-only attribute does not stop it.
bool MayReplace(const TReadFile&)
{
    return true;
}

// Only a folder or a link (a reparse point) at the name stops the move of the new file over it.
bool MayReplaceIn(const TFileHandle& folder, const std::string& name)
{
    const HANDLE h = OpenRelative(folder.Native(), name,
                                  {FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   FILE_OPEN, FILE_OPEN_REPARSE_POINT});
    if (h == INVALID_HANDLE_VALUE)
        return true;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(h, &info) != 0;
    ::CloseHandle(h);
    return !known || !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// The copy and the file are created with the original's access list; the owner is the one who saves.
bool MayKeepOwner(const TFileHandle&, const TFileAccess&)
{
    return true;
}
