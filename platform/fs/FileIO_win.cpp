// Our headers come before <windows.h>, whose macros would otherwise rewrite names in them.
#include "FileIO.h"
#include "Exceptions.h"
#include "FileIOTwins.h"
#include "Paths.h"
#include "WinText.h"

#include "WinOpen.h"

#include <bcrypt.h>
#include <winternl.h>
// <windows.h> names its own ReplaceFileW so; ours is the one meant here.
#undef ReplaceFile

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

// ---- handles ----

namespace {

bool Valid(TNativeHandle h)
{
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

}  // namespace

TFileHandle::TFileHandle(TNativeHandle handle) : handle_(handle) {}

// Windows has no mount ids: a volume is known by its serial number.
std::optional<TVolumeId> VolumeOf(TNativeHandle handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!Valid(handle) || !::GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    TVolumeId id;
    id.Device = info.dwVolumeSerialNumber;
    return id;
}

std::optional<TVolumeId> VolumeOfFolder(const std::string& path)
{
    const TFileHandle folder(::CreateFileW(ExtendedPathOf(path).c_str(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return VolumeOf(folder.Native());
}

TFileHandle::~TFileHandle()
{
    if (Valid(handle_))
        ::CloseHandle(handle_);
}

TFileHandle::TFileHandle(TFileHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept
{
    if (this != &other) {
        if (Valid(handle_))
            ::CloseHandle(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

bool TFileHandle::IsOpen() const
{
    return Valid(handle_);
}

TNativeHandle TFileHandle::Release()
{
    return std::exchange(handle_, nullptr);
}

namespace {

HANDLE FolderOf(const TFileSpot& spot)
{
    return spot.Folder ? spot.Folder->Native() : nullptr;
}

}  // namespace

// Windows has no unnamed files: every new file is named from the start.
void SetNamedTemporaryFilesOnly(bool) {}

// ---- finding a file's folder ----

namespace {

// Others may read and write in a folder held open, but may not rename or delete it, nor any folder above.
constexpr ULONG FolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ACCESS_MASK FolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// The folder's path in the extended form, ending in a backslash, for the calls that take paths. It is the
// path the folder was reached by: the open handles on it and on each folder above keep it from being
// renamed or removed meanwhile.
std::string FolderOf(const std::string& path)
{
    const std::string folder = ExtractFileDir(path);
    return folder.empty() ? "." : folder;
}

std::wstring FolderPathOf(const TFileSpot& spot)
{
    std::wstring path = ExtendedPathOf(FolderOf(spot.Path));
    if (path.back() != L'\\')
        path.push_back(L'\\');
    return path;
}

// The root of an extended path ("\\?\C:\" or "\\?\UNC\server\share\") and the length it takes.
size_t RootLength(const std::wstring& path)
{
    const std::wstring unc = L"\\\\?\\UNC\\";
    if (path.rfind(unc, 0) == 0) {
        const size_t server = path.find(L'\\', unc.size());
        if (server == std::wstring::npos)
            return path.size();
        const size_t share = path.find(L'\\', server + 1);
        return share == std::wstring::npos ? path.size() : share + 1;
    }
    const size_t first = path.find(L'\\', 4);
    return first == std::wstring::npos ? path.size() : first + 1;
}

HANDLE OpenRoot(std::wstring root)
{
    if (root.back() != L'\\')
        root.push_back(L'\\');
    return ::CreateFileW(root.c_str(), FolderAccess, FolderSharing, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
}

}  // namespace

// The root of the drive or share is opened by its name (a drive root is no link); every folder below it
// is opened inside the one above, as the reparse point itself, and refused when it is one.
TFileSpot LocateFile(const std::string& path)
{
    const std::string name = ExtractFileName(path);
    const std::wstring folder = ExtendedPathOf(FolderOf(path));
    const size_t rootLength = RootLength(folder);
    HANDLE h = OpenRoot(folder.substr(0, rootLength));
    size_t start = rootLength;
    while (h != INVALID_HANDLE_VALUE && start < folder.size()) {
        size_t end = folder.find(L'\\', start);
        if (end == std::wstring::npos)
            end = folder.size();
        const std::string component = Utf8Of(folder.substr(start, end - start));
        start = end + 1;
        if (component.empty())
            continue;
        HANDLE next = OpenRelative(h, component,
                                   {FolderAccess, FolderSharing, FILE_OPEN,
                                    FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT});
        ::CloseHandle(h);
        if (next != INVALID_HANDLE_VALUE && (!IsPlainFolder(next) || ListedAsReparsePoint(folder.substr(0, end)))) {
            ::CloseHandle(next);
            next = INVALID_HANDLE_VALUE;
        }
        h = next;
    }
    return {std::make_shared<const TFileHandle>(h == INVALID_HANDLE_VALUE ? nullptr : h), name, path};
}

// ---- reading ----

namespace {

// The attributes a user sets on a file, which a replaced file or a copy keeps.
constexpr DWORD KeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

std::string AccessListOf(HANDLE h)
{
    DWORD need = 0;
    ::GetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION, nullptr, 0, &need);
    std::string sd(need, '\0');
    if (need == 0 || !::GetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION, sd.data(), need, &need))
        return {};
    return sd;
}

int64_t TimeOf(const LARGE_INTEGER& t)
{
    return t.QuadPart;
}

// Which file the handle is (volume and file index), its size and its last write and change times.
std::optional<TFileStamp> StampOf(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandle(h, &info) ||
        !::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    return TFileStamp{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                      (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                      TimeOf(basic.LastWriteTime), TimeOf(basic.ChangeTime)};
}

}  // namespace

// A writer is refused while the file is open for reading; a rename over the name (which the sharing allows,
// as this program's own replace needs it) shows in the name no longer naming the file read.
bool StillTheFileRead(const TReadFile& file)
{
    const std::optional<TFileStamp> now = StampOf(file.Handle.Native());
    if (!now || *now != file.Stamp || !FolderOf(file.Spot))
        return false;
    const HANDLE h = OpenRelative(FolderOf(file.Spot), file.Spot.Name,
                                  {FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT});
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const TFileHandle named(h);
    const std::optional<TFileStamp> there = StampOf(named.Native());
    return there && there->Device == now->Device && there->Inode == now->Inode;
}

// Others may read the file meanwhile, and rename or replace it, but not write it, so the text read is one
// state of the file. (Renaming stays open to others since this program replaces the file by a rename
// while it still holds it open.)
TReadFile OpenForReading(const TFileSpot& spot)
{
    TReadFile file;
    if (FolderOf(spot) && !spot.Name.empty()) {
        HANDLE h =
            OpenRelative(FolderOf(spot), spot.Name,
                         {FILE_READ_DATA | FILE_READ_ATTRIBUTES | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_DELETE,
                          FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SEQUENTIAL_ONLY});
        file.Handle = TFileHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.Handle.IsOpen() || !IsPlainFile(file.Handle.Native()) ||
        ListedAsReparsePoint(FolderPathOf(spot) + WideOf(spot.Name)) ||
        !::GetFileInformationByHandle(file.Handle.Native(), &info))
        throw EFOpenError(spot.Path);
    file.Size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    file.Access.security = AccessListOf(file.Handle.Native());
    file.Access.attributes = info.dwFileAttributes & KeptAttributes;
    const std::optional<TFileStamp> stamp = StampOf(file.Handle.Native());
    if (!stamp || stamp->Size != file.Size)
        throw EChangedWhileRead();
    file.Stamp = *stamp;
    file.Spot = spot;
    return file;
}

namespace {

constexpr DWORD ReadChunk = 65536;

bool ReadSome(HANDLE h, char* buf, DWORD size, DWORD& got)
{
    if (ReadFault() != 0) {
        ::SetLastError(ERROR_CRC);
        return false;
    }
    return ::ReadFile(h, buf, size, &got, nullptr) != 0;
}

}  // namespace

void ReadInPieces(const TReadFile& file, const std::string& path, uint64_t limit,
                  const std::function<void(std::string_view piece)>& take)
{
    if (file.Size > limit)
        throw EMemoCapacity();
    uint64_t total = 0;
    std::vector<char> buf(ReadChunk);
    for (;;) {
        DWORD n = 0;
        if (!ReadSome(file.Handle.Native(), buf.data(), ReadChunk, n))
            throw EFOpenError(path);
        if (n == 0)
            break;
        if (n > limit - total)
            throw EMemoCapacity();  // the file grew while it was read
        total += n;
        take(std::string_view(buf.data(), n));
        ChangePoint(TChangePoint::BetweenPieces);
    }
    if (total != file.Size || StampOf(file.Handle.Native()) != file.Stamp)
        throw EChangedWhileRead();
}

// ---- replacing ----

namespace {

constexpr size_t WriteChunk = size_t{1} << 20;

std::string TemporaryName(const TFileSpot& spot)
{
    unsigned char random[TemporaryLetters];
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        throw EFCreateError(spot.Path);
    return TemporaryNameOf(spot.Name, random);
}

// A new file under a temporary name, hidden while it is being written, removed again unless it has been
// put in place.
class TTemporaryFile {
public:
    TTemporaryFile(HANDLE folder, const TFileSpot& spot, const std::string* security) : spot_(spot)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            name_ = TemporaryName(spot);
            HANDLE h = OpenRelative(folder, name_,
                                    {FILE_GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0, FILE_CREATE,
                                     FILE_NON_DIRECTORY_FILE | FILE_WRITE_THROUGH, FILE_ATTRIBUTE_HIDDEN,
                                     security && !security->empty() ? const_cast<char*>(security->data()) : nullptr});
            if (h != INVALID_HANDLE_VALUE) {
                handle_ = TFileHandle(h);
                break;
            }
            if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
                break;
        }
        if (!handle_.IsOpen() && ::GetLastError() == ERROR_WRITE_PROTECT)
            throw ECannotChange("read-only file system");
        if (!handle_.IsOpen())
            throw EFCreateError(spot.Path);
    }
    ~TTemporaryFile()
    {
        if (handle_.IsOpen()) {
            FILE_DISPOSITION_INFO gone{TRUE};
            ::SetFileInformationByHandle(handle_.Native(), FileDispositionInfo, &gone, sizeof gone);
        } else if (!renamed_ && !path_.empty()) {
            ::SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path_.c_str());
        }
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    HANDLE Handle() const { return handle_.Native(); }

    // Gives the file its final attributes, closes it and moves it over the target's name in one step,
    // written through to the disk. MoveFileExW takes paths, so they are the open folder's own.
    void MoveOver(DWORD attributes, const TReadFile* like)
    {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
        if (!::SetFileInformationByHandle(handle_.Native(), FileBasicInfo, &basic, sizeof basic))
            throw EFCreateError(spot_.Path);
        const std::wstring folderPath = FolderPathOf(spot_);
        path_ = folderPath + WideOf(name_);
        if (!::CloseHandle(handle_.Release()))
            throw EWriteError();
        const std::wstring target = folderPath + WideOf(spot_.Name);
        if (like) {
            ChangePoint(TChangePoint::BeforeRename);
            if (!StillTheFileRead(*like))
                throw EChangedWhileRead();
        }
        if (!::MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) &&
            !MoveAsideAndOver(folderPath, target))
            throw EFCreateError(spot_.Path);
        renamed_ = true;
    }

private:
    // Windows replaces no name whose file is still open, as the file just read still is. An open file may
    // still be renamed where all its openers allow it: the old file moves aside under a temporary name, the
    // new one takes its name, and the old one goes (at once, or when the last opener lets go). Should the
    // new one not take the name, the old one gets it back. Another program that holds the file open
    // without allowing it keeps it from being moved, and the save fails with the file untouched; so does a
    // folder or link at the name.
    bool MoveAsideAndOver(const std::wstring& folderPath, const std::wstring& target)
    {
        const DWORD refused = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        if ((refused != ERROR_ACCESS_DENIED && refused != ERROR_SHARING_VIOLATION) ||
            attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            return false;
        const std::wstring aside = folderPath + WideOf(TemporaryName(spot_));
        if (!::MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH))
            return false;
        if (!::MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            ::MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
            return false;
        }
        ::SetFileAttributesW(aside.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(aside.c_str());
        return true;
    }

    const TFileSpot& spot_;
    std::string name_;
    std::wstring path_;
    TFileHandle handle_;
    bool renamed_ = false;
};

// Reserves the space first, so that a full disk is found before 300 MB have been written for nothing.
void ReserveSpace(HANDLE h, size_t size)
{
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (size > 0 && !::SetFileInformationByHandle(h, FileAllocationInfo, &allocation, sizeof allocation) &&
        (::GetLastError() == ERROR_DISK_FULL || ::GetLastError() == ERROR_HANDLE_DISK_FULL))
        throw EWriteError();
}

void WriteAll(HANDLE h, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min(WriteChunk, bytes.size() - done));
        DWORD written = 0;
        if (!::WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            throw EWriteError();
        done += written;
        SaveStep();
    }
}

}  // namespace

// With `like` the new file is created with that file's access list, so a copy is never open to more
// people than its original, and takes its attributes just before it is put in place.
void ReplaceFile(const TFileSpot& spot, const std::string& bytes, const TReadFile* like)
{
    const HANDLE folder = FolderOf(spot);
    if (!folder || spot.Name.empty())
        throw EFCreateError(spot.Path);
    TTemporaryFile temp(folder, spot, like ? &like->Access.security : nullptr);
    ReserveSpace(temp.Handle(), bytes.size());
    WriteAll(temp.Handle(), bytes);
    if (!::FlushFileBuffers(temp.Handle()))
        throw EWriteError();
    SaveStep();
    temp.MoveOver(like ? like->Access.attributes : 0, like);
    SaveStep();
}

namespace {

// The owner of an open file, as a self-relative security descriptor holding it.
std::string OwnerOf(HANDLE h)
{
    DWORD need = 0;
    ::GetKernelObjectSecurity(h, OWNER_SECURITY_INFORMATION, nullptr, 0, &need);
    std::string sd(need, '\0');
    if (need == 0 || !::GetKernelObjectSecurity(h, OWNER_SECURITY_INFORMATION, sd.data(), need, &need))
        return {};
    return sd;
}

bool SameOwner(const std::string& a, const std::string& b)
{
    PSID ownerA = nullptr;
    PSID ownerB = nullptr;
    BOOL defaulted = FALSE;
    return !a.empty() && !b.empty() && ::GetSecurityDescriptorOwner(const_cast<char*>(a.data()), &ownerA, &defaulted) &&
           ownerA && ::GetSecurityDescriptorOwner(const_cast<char*>(b.data()), &ownerB, &defaulted) && ownerB &&
           ::EqualSid(ownerA, ownerB);
}

// Removes the entry when it is a plain file with one link and the given owner: opened by its name in the
// open folder, checked and deleted through that one handle.
bool RemoveIfLeftover(HANDLE folder, const std::string& entry, const std::string& owner)
{
    const HANDLE h = OpenRelative(folder, entry,
                                  {DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, FILE_OPEN,
                                   FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT});
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const TFileHandle file(h);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!IsPlainFile(h) || !::GetFileInformationByHandle(h, &info) || info.nNumberOfLinks != 1 ||
        !SameOwner(OwnerOf(h), owner))
        return false;
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;  // a read-only file cannot be deleted
    ::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
    FILE_DISPOSITION_INFO gone{TRUE};
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone) != 0;
}

}  // namespace

// A leftover is this program's when its owner is the file's: a file another user made under such a name
// is theirs to keep.
std::vector<std::string> RemoveLeftovers(const TFileSpot& spot, const TReadFile& like)
{
    std::vector<std::string> removed;
    const HANDLE folder = FolderOf(spot);
    const std::string owner = OwnerOf(like.Handle.Native());
    if (!folder || owner.empty())
        return removed;
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = FolderPathOf(spot) + WideOf("." + spot.Name) + L"*";
    const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return removed;
    std::vector<std::string> names;
    do
        names.push_back(Utf8Of(data.cFileName));
    while (::FindNextFileW(find, &data));
    ::FindClose(find);
    const std::string folderPath = spot.Path.substr(0, spot.Path.size() - spot.Name.size());
    for (const std::string& name : names)
        if ((IsTemporaryNameOf(name, spot.Name) || IsTemporaryNameOf(name, spot.Name + ".bak")) &&
            RemoveIfLeftover(folder, name, owner))
            removed.push_back(folderPath + name);
    return removed;
}
