#include "Folders.h"

#include "WinText.h"

#include <windows.h>

#include <string_view>

namespace {

// The handle of the folder at `path`, a link or junction at its end followed, or INVALID_HANDLE_VALUE.
HANDLE OpenFolder(const std::string& path)
{
    return ::CreateFileW(ExtendedPathOf(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The name the system gives the open handle, without the "\\?\" that it puts before every such name.
std::wstring FinalPathOf(HANDLE h)
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length);
    }
    constexpr std::wstring_view share = L"\\\\?\\UNC\\", local = L"\\\\?\\";
    if (name.starts_with(share))
        return L"\\\\" + name.substr(share.size());
    if (name.starts_with(local))
        return name.substr(local.size());
    return name;
}

}  // namespace

std::optional<std::string> RealFolder(const std::string& path)
{
    const TFileHandle folder(OpenFolder(path));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder.IsOpen() || !::GetFileInformationByHandle(folder.Native(), &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    const std::wstring real = FinalPathOf(folder.Native());
    if (real.empty())
        return std::nullopt;
    return Utf8Of(real);
}

std::optional<TFolderId> FolderIdOf(TNativeHandle folder)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder || folder == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(folder, &info))
        return std::nullopt;
    return TFolderId{info.dwVolumeSerialNumber,
                     (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}
