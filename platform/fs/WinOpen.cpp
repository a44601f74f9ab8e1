#include "WinOpen.h"

#include "WinText.h"

#include <winternl.h>

HANDLE OpenRelative(HANDLE folder, std::string_view name, const TRelativeOpen& how)
{
    std::wstring wide = WideOf(name);
    // A name that would climb out of the folder or name a stream or subfolder is no entry of it.
    if (wide.empty() || wide == L"." || wide == L".." || wide.find_first_of(L"\\/:") != std::wstring::npos ||
        wide.size() * sizeof(wchar_t) > 0xFFFE) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING ustr;
    ustr.Buffer = wide.data();
    ustr.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    ustr.MaximumLength = ustr.Length;
    OBJECT_ATTRIBUTES attr;
    InitializeObjectAttributes(&attr, &ustr, OBJ_CASE_INSENSITIVE, folder, how.security);
    IO_STATUS_BLOCK io{};
    HANDLE h = INVALID_HANDLE_VALUE;
    const NTSTATUS status = ::NtCreateFile(&h, how.access | SYNCHRONIZE, &attr, &io, nullptr, how.attributes, how.share,
                                           how.disposition, how.options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status < 0) {
        ::SetLastError(::RtlNtStatusToDosError(status));
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

namespace {

bool AttributesOf(HANDLE h, DWORD& attributes)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info))
        return false;
    attributes = info.dwFileAttributes;
    return true;
}

}  // namespace

bool IsPlainFolder(HANDLE h)
{
    DWORD a = 0;
    return AttributesOf(h, a) && (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsPlainFile(HANDLE h)
{
    DWORD a = 0;
    return ::GetFileType(h) == FILE_TYPE_DISK && AttributesOf(h, a) &&
           (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The attribute decides, whatever the tag: a tag is only meaningful with it, and one of a kind not known here
// (a cloud placeholder, a deduplicated file) cannot be told to be a plain file without reading it through
// its filter, which the opening side refuses to do as well (IsPlainFile).
bool LeftOutAsReparsePoint(const WIN32_FIND_DATAW& entry)
{
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool ListedAsReparsePoint(const std::wstring& extendedPath)
{
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW(extendedPath.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    ::FindClose(find);
    return LeftOutAsReparsePoint(data);
}
