// Files for the Windows tests, through the system's own wide calls and in the long form of their paths,
// which no length limit stops: whole-file reads and writes, and a tree removed with all it holds.
#pragma once

#include "RemoteWindows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace remote {

// A path in its long form, which no length limit stops.
inline std::wstring OnDisk(const std::string& path)
{
    return L"\\\\?\\" + Wide(path);
}

inline std::string ReadBytes(const std::string& path)
{
    HANDLE h = ::CreateFileW(OnDisk(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "(missing)";
    std::string bytes(::GetFileSize(h, nullptr), '\0');
    DWORD read = 0;
    ::ReadFile(h, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    ::CloseHandle(h);
    bytes.resize(read);
    return bytes;
}

inline void MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('\\', 3); slash != std::string::npos; slash = path.find('\\', slash + 1))
        ::CreateDirectoryW(OnDisk(path.substr(0, slash)).c_str(), nullptr);
}

inline void WriteBytes(const std::string& path, const std::string& bytes, DWORD attributes = 0)
{
    MakeFolders(path);
    HANDLE h =
        ::CreateFileW(OnDisk(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    ::CloseHandle(h);
    if (attributes)
        ::SetFileAttributesW(OnDisk(path).c_str(), attributes);
}

inline void RemoveTree(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (!::DeleteFileW(path.c_str()))
            ::RemoveDirectoryW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..")
                RemoveTree(path + L"\\" + name);
        } while (::FindNextFileW(find, &entry));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(path.c_str());
}

}  // namespace remote
