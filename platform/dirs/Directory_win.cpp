// The system's side of the folder handles (DirHandle.h) and of the listing (Directory.h) on Windows.
// Our headers come before <windows.h>: it defines ERROR_* as macros with the values of ours.
#include "Directory.h"
#include "FileAttributes.h"
#include "Paths.h"
#include "WinText.h"

#include "WinOpen.h"

#include <cstdint>
#include <cstring>

// ---- the handle of an open folder ----

TDirHandle::~TDirHandle()
{
    ::CloseHandle(fd_);
    count_->fetch_sub(1, std::memory_order_relaxed);
}

// A process's handles are not numbered from the lowest free one up: there is no table to make room in.
void TDirHandle::MakeRoomFor(size_t) const {}

// A process may hold millions of handles: the walk never runs out of them before the system does.
size_t TDirHandle::Limit()
{
    return SIZE_MAX;
}

namespace {

bool IsDotOrDotDot(const wchar_t* n)
{
    return n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0));
}

bool HoldsLineBreak(const wchar_t* n)
{
    return std::wcspbrk(n, L"\r\n") != nullptr;
}

constexpr DWORD ListedBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;
static_assert(FILE_ATTRIBUTE_READONLY == faReadOnly && FILE_ATTRIBUTE_HIDDEN == faHidden &&
              FILE_ATTRIBUTE_SYSTEM == faSysFile && FILE_ATTRIBUTE_DIRECTORY == faDirectory &&
              FILE_ATTRIBUTE_ARCHIVE == faArchive);

// The code a walk tells failures apart by: gone or no longer a folder, refused, out of handles, or the rest.
int CodeOf(DWORD err)
{
    switch (err) {
    case ERROR_ACCESS_DENIED:
        return ERROR_ACCESS_DENIED;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DELETE_PENDING:
        return ERROR_PATH_NOT_FOUND;
    case ERROR_DIRECTORY:
        return ERROR_DIRECTORY;
    case ERROR_TOO_MANY_OPEN_FILES:
        return ERROR_TOO_MANY_OPEN_FILES;
    default:
        return ERROR_READ_FAULT;
    }
}

TDirError ErrorOf(DWORD err)
{
    return {CodeOf(err), SystemText(err)};
}

// The folder opened for listing, never through a link or junction unless the caller allows it. Others may
// read and write in it meanwhile but not rename or delete it, so the path stays this folder while it is read.
constexpr DWORD FolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD FolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

HANDLE OpenFolder(const std::wstring& path, bool followLink)
{
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (!followLink)
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    return ::CreateFileW(path.c_str(), FolderAccess, FolderSharing, nullptr, OPEN_EXISTING, flags, nullptr);
}

bool IsFolder(HANDLE h, bool followLink)
{
    if (followLink) {
        BY_HANDLE_FILE_INFORMATION info{};
        return ::GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    return IsPlainFolder(h);
}

std::string Joined(std::string path, const char* name)
{
    return IncludeTrailingPathDelimiter(std::move(path)) + name;
}

}  // namespace

// Opened inside the parent as the reparse point itself, and refused when it is one, so that a folder
// swapped for a link or junction since it was listed is never entered.
std::shared_ptr<TDirHandle> TDirHandle::OpenSubfolder(const TDirHandle& parent, const char* name, TDirError* why)
{
    HANDLE h =
        OpenRelative(parent.Fd(), name,
                     {FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      FILE_OPEN, FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT});
    if (h == INVALID_HANDLE_VALUE) {
        if (why)
            *why = ErrorOf(::GetLastError());
        return nullptr;
    }
    if (!IsPlainFolder(h)) {
        ::CloseHandle(h);
        if (why)
            *why = ErrorOf(ERROR_DIRECTORY);
        return nullptr;
    }
    auto folder = std::make_shared<TDirHandle>(h);
    folder->Path = Joined(parent.Path, name);
    return folder;
}

// ---- the listing of one directory ----

void TDirectory::Fail(const TDirError& error)
{
    error_ = error;
    handle_.reset();
    unexamined_.clear();
    names_.clear();
    offsets_.assign(1, 0);
    types_.clear();
    attrs_.clear();
    sizes_.clear();
}

void TDirectory::Close()
{
    handle_.reset();
}

int TDirectory::Open(const std::string& path, bool followLink)
{
    const std::string folder = path.empty() ? "." : path;
    HANDLE h = OpenFolder(ExtendedPathOf(folder), followLink);
    if (h == INVALID_HANDLE_VALUE) {
        Fail(ErrorOf(::GetLastError()));
        return error_.Code;
    }
    if (!IsFolder(h, followLink)) {
        ::CloseHandle(h);
        Fail(ErrorOf(ERROR_DIRECTORY));
        return error_.Code;
    }
    auto handle = std::make_shared<TDirHandle>(h);
    handle->Path = folder;
    return Read(std::move(handle));
}

int TDirectory::OpenAt(const std::shared_ptr<TDirHandle>& parent, const char* name, const TVolumeId* drive)
{
    TDirError why;
    std::shared_ptr<TDirHandle> folder = TDirHandle::OpenSubfolder(*parent, name, &why);
    if (!folder) {
        Fail(why);
        return error_.Code;
    }
    if (drive) {
        const std::optional<TVolumeId> volume = VolumeOf(folder->Fd());
        if (!volume) {
            Fail(ErrorOf(::GetLastError()));
            return error_.Code;
        }
        if (*volume != *drive) {
            Fail({ERROR_NOT_SAME_DEVICE, "not on the searched drive"});
            return error_.Code;
        }
    }
    return Read(std::move(folder));
}

std::optional<TVolumeId> TDirectory::Volume()
{
    std::optional<TVolumeId> volume = handle_ ? VolumeOf(handle_->Fd()) : std::nullopt;
    if (!volume)
        Fail({ERROR_READ_FAULT, SystemText(::GetLastError())});
    return volume;
}

// Reads every entry with FindFirstFileExW, basic information (no short names) and large fetches. Links,
// junctions and other reparse points are left out altogether: never listed and never walked.
int TDirectory::Read(std::shared_ptr<TDirHandle> folder)
{
    handle_ = std::move(folder);
    error_ = {};
    const std::string& path = handle_->Path;
    names_.clear();
    offsets_.assign(1, 0);
    types_.clear();
    attrs_.clear();
    sizes_.clear();
    std::wstring pattern = ExtendedPathOf(path);
    if (pattern.back() != L'\\')
        pattern.push_back(L'\\');
    pattern.push_back(L'*');
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        if (CodeOf(err) == ERROR_READ_FAULT || err == ERROR_TOO_MANY_OPEN_FILES) {
            Fail(ErrorOf(err));
            return error_.Code;
        }
        return 0;  // an empty folder, or one that went away after it was opened: nothing in it
    }
    do {
        if (IsDotOrDotDot(data.cFileName) || HoldsLineBreak(data.cFileName) || LeftOutAsReparsePoint(data))
            continue;
        const std::string name = Utf8Of(data.cFileName);
        names_.insert(names_.end(), name.begin(), name.end());
        names_.push_back('\0');
        offsets_.push_back(static_cast<uint32_t>(names_.size()));
        const bool isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        types_.push_back(isDir ? 1 : 0);
        attrs_.push_back(static_cast<int>(data.dwFileAttributes & ListedBits));
        sizes_.push_back(isDir ? 0 : data.nFileSizeLow);
        if (types_.size() > mostEntries_) {
            ::FindClose(find);
            Fail({ERROR_READ_FAULT, "more entries than asked for"});
            return error_.Code;
        }
    } while (::FindNextFileW(find, &data));
    const DWORD err = ::GetLastError();
    ::FindClose(find);
    if (err != ERROR_NO_MORE_FILES && CodeOf(err) != ERROR_PATH_NOT_FOUND && CodeOf(err) != ERROR_DIRECTORY) {
        // Half a folder would read as a folder without the rest: it is left out whole and said so.
        Fail(ErrorOf(err));
        return error_.Code;
    }
    return 0;
}

// A folder is listed whole, in one piece: the listing call has no piece of its own to hand back.
size_t TDirectory::Room() const
{
    return names_.capacity() + offsets_.capacity() * sizeof(uint32_t) + types_.capacity() +
           attrs_.capacity() * sizeof(int) + sizes_.capacity() * sizeof(uint32_t);
}

void TDirectory::ReadInPieces(size_t) {}

bool TDirectory::NextPiece()
{
    return false;
}

bool TDirectory::IsSubdirectory(size_t i)
{
    return types_[i] == 1;
}

bool TDirectory::IsKnownSubdirectory(size_t i) const
{
    return types_[i] == 1;
}

bool TDirectory::Describe(size_t i, int& attr, uint32_t& size)
{
    attr = attrs_[i];
    size = sizes_[i];
    return true;
}
