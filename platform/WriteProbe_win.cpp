#include "WriteProbe.h"

#include "WinText.h"

#include <windows.h>

// Windows says no through the read-only attribute and the access list; the attribute is what can be
// read without opening anything, so a file or folder whose access list refuses shows only at the write.
TWriteProbe ProbeWrite(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(ExtendedPathOf(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TWriteProbe::Absent;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return TWriteProbe::NotRegular;
    return (attributes & FILE_ATTRIBUTE_READONLY) ? TWriteProbe::NotWritable : TWriteProbe::Writable;
}

bool MayCreateIn(const std::string& folder)
{
    const DWORD attributes = ::GetFileAttributesW(ExtendedPathOf(folder.empty() ? "." : folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
