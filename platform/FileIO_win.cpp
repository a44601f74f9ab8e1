// Our headers come before <windows.h>, whose macros would otherwise rewrite names in them.
#include "FileIO.h"
#include "Exceptions.h"
#include "WinText.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// Closes the handle on every way out of a function.
class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(h_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }

private:
    HANDLE h_;
};

// A file on a disk that is no folder and no reparse point (a link or a junction is never read or
// written through), rather than a device, a pipe or a console.
bool IsPlainFile(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

void WriteAll(HANDLE h, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            throw EWriteError();
        done += written;
    }
}

// A name beside the target for the new content, unique within this process and run.
std::wstring FreshNameBeside(const std::wstring& target)
{
    static std::atomic<unsigned> counter{0};
    return target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) + L".new";
}

}  // namespace

std::string ReadFileBytes(const std::string& path)
{
    // Others may read the file meanwhile but not write it, so the text read is one state of the file.
    FileHandle h(::CreateFileW(ExtendedPathOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valid() || !IsPlainFile(h.get()))
        throw EFOpenError(path);
    std::string bytes;
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr))
            throw EFOpenError(path);
        if (n == 0)
            break;
        bytes.append(buf, n);
    }
    return bytes;
}

namespace {

// The file at this path opened for its attributes only, never through a link or junction.
HANDLE OpenForAttributes(const std::wstring& path)
{
    return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::string AccessListOf(const std::wstring& path)
{
    DWORD need = 0;
    ::GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &need);
    std::string sd(need, '\0');
    if (need == 0 || !::GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, sd.data(), need, &need))
        return {};
    return sd;
}

// The attributes a user sets on a file, which a replaced file keeps.
constexpr DWORD KeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

}  // namespace

// A plain file reached by its own name has an access list for a copy to take; anything else has none.
std::optional<FileAccess> FileAccessOf(const std::string& path)
{
    const std::wstring wide = ExtendedPathOf(path);
    FileHandle h(OpenForAttributes(wide));
    if (!h.valid() || !IsPlainFile(h.get()))
        return std::nullopt;
    FileAccess access;
    access.security = AccessListOf(wide);
    return access;
}

// The new content goes to a file created anew beside the target, written through to the disk, and is
// then moved over the target in one step (MoveFileExW, write-through). A failure at any point leaves the
// old file whole, and a file another program holds open is not replaced. The replaced file keeps its
// attributes and access list; with `access` given the file takes that access list instead, so a copy is
// never open to more people than its original. (ReplaceFileW would keep them too, but Wine's leaves a
// work file behind when it fails.)
void WriteFileBytes(const std::string& path, const std::string& bytes, const std::optional<FileAccess>& access)
{
    const std::wstring target = ExtendedPathOf(path);
    DWORD oldAttributes = 0;
    bool existed = false;
    {
        FileHandle old(OpenForAttributes(target));
        existed = old.valid();
        if (existed && !IsPlainFile(old.get()))
            throw EFCreateError(path);
        BY_HANDLE_FILE_INFORMATION info{};
        if (existed && ::GetFileInformationByHandle(old.get(), &info))
            oldAttributes = info.dwFileAttributes & KeptAttributes;
    }
    std::string security = access ? access->security : existed ? AccessListOf(target) : std::string();
    const std::wstring fresh = FreshNameBeside(target);
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
    if (!security.empty())
        sa.lpSecurityDescriptor = security.data();
    FileHandle h(::CreateFileW(fresh.c_str(), GENERIC_WRITE | DELETE, 0, &sa, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!h.valid())
        throw EFCreateError(path);
    try {
        WriteAll(h.get(), bytes);
        if (!::FlushFileBuffers(h.get()))
            throw EWriteError();
    } catch (...) {
        ::CloseHandle(h.release());
        ::DeleteFileW(fresh.c_str());
        throw;
    }
    ::CloseHandle(h.release());
    const DWORD moveFlags = MOVEFILE_WRITE_THROUGH | (existed ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::MoveFileExW(fresh.c_str(), target.c_str(), moveFlags)) {
        ::DeleteFileW(fresh.c_str());
        throw EFCreateError(path);
    }
    if (oldAttributes != 0)
        ::SetFileAttributesW(target.c_str(), oldAttributes);
    if (sa.lpSecurityDescriptor)
        ::SetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, sa.lpSecurityDescriptor);
}
