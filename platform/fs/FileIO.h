// Stand-in for the platform's file streams behind the line lists: files reached through open folders,
// read whole and replaced whole, so that a folder changed by its owner during a run is never a way around.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Who may reach a file: its permission bits, owner and group, so that a copy can be given the same.
struct TFileAccess {
    unsigned mode = 0;  // permission bits only (0777)
    unsigned uid = 0;
    unsigned gid = 0;
#if defined(_WIN32)
    std::string security;     // the file's access list, a self-relative security descriptor, for a copy to take
    unsigned attributes = 0;  // its read-only, hidden, system and archive attributes, for a copy to take
#endif
};

#ifdef _WIN32
using TNativeHandle = void*;  // a HANDLE
#else
using TNativeHandle = int;  // a file descriptor
#endif

// Which mounted file system an open handle is on: the device and, where the system gives it, the mount's
// own id (a bind mount of the same device is another mount). Two handles with equal ids are on one drive.
struct TVolumeId {
    uint64_t Device = 0;
    uint64_t Mount = 0;  // 0 where the system does not say
    bool operator==(const TVolumeId&) const = default;
};

// The volume of an open handle; nullopt when the system cannot say (a closed or invalid handle).
std::optional<TVolumeId> VolumeOf(TNativeHandle handle);
// The volume of the folder at `path` (a link at `path` itself is followed: a caller names its start so);
// nullopt when it cannot be opened.
std::optional<TVolumeId> VolumeOfFolder(const std::string& path);

// One open folder or file, closed when the last owner lets go. Every open below a folder goes through it.
class TFileHandle {
public:
    TFileHandle() = default;
    // Takes over an open handle (or an invalid one, from a failed open).
    explicit TFileHandle(TNativeHandle handle);
    ~TFileHandle();
    // Handles move; the one moved from is left without.
    TFileHandle(TFileHandle&& other) noexcept;
    TFileHandle& operator=(TFileHandle&& other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    // Whether it holds an open handle.
    bool IsOpen() const;
    // The system's handle, to open or act relative to it.
    TNativeHandle Native() const { return handle_; }
    // Hands the handle over to the caller, who closes it.
    TNativeHandle Release();

private:
#ifdef _WIN32
    TNativeHandle handle_ = nullptr;
#else
    TNativeHandle handle_ = -1;
#endif
};

// A file named by a path: the open folder it is in, its name there, and the path for error texts. The folder
// is opened once; the file and its copy are then opened, created and replaced through it, never by path.
struct TFileSpot {
    std::shared_ptr<const TFileHandle> Folder;  // not open when the path cannot be reached (see LocateFile)
    std::string Name;
    std::string Path;

    // The file beside this one whose name and path carry `suffix` ("prefs.js" -> "prefs.js.bak").
    TFileSpot WithSuffix(const std::string& suffix) const { return {Folder, Name + suffix, Path + suffix}; }
};

// Opens the folder of `path` one component at a time, from "/" for an absolute path or the current folder
// otherwise, following no symbolic link on the way; no path length limit applies. The folder is left
// unopened when a component has gone, is a link, or is not a folder: the open or save then fails as for a
// file that has gone. Drive roots are mount points and so have no link in their own path.
TFileSpot LocateFile(const std::string& path);

// What says that a file is still the one it was: which file it is and when its content or its
// attributes last changed (size, modification and change time), as its open handle tells them.
struct TFileStamp {
    uint64_t Device = 0;
    uint64_t Inode = 0;  // on Windows the volume's file index
    uint64_t Size = 0;
    int64_t Modified = 0;  // nanoseconds on Linux, 100 ns on Windows
    int64_t Changed = 0;
    bool operator==(const TFileStamp&) const = default;
};

// A regular file open for reading, with what its open handle says of it.
struct TReadFile {
    TFileHandle Handle;  // open for reading
    uint64_t Size = 0;   // in bytes, when it was opened
    TFileAccess Access;  // bits, owner and group, from the handle itself
    TFileStamp Stamp;    // when it was opened
    TFileSpot Spot;      // the folder and name it was opened by
};

// Whether the open file is as it was when it was opened (its stamp unchanged) and its name in its folder
// still names it: false once it has been written, cut, or replaced by another file under its name.
bool StillTheFileRead(const TReadFile& file);

// Opens the file of `spot` for reading: never through a symbolic link, only a regular file (a FIFO or
// device of that name fails at once rather than blocking). Where the system lets this process (its owner,
// or root), reading leaves the file's access time as it was. Throws EFOpenError("Cannot open file <path>").
TReadFile OpenForReading(const TFileSpot& spot);

// Reads the open file to its end, handing `take` one piece after another, at most `limit` bytes in all: a
// file that is or grows longer raises EMemoCapacity ("Text exceeds memo capacity") before more than `limit`
// bytes have been read. A read error raises EFOpenError("Cannot open file <path>"); it is never taken for
// the end of the file. A file written, cut or replaced while it was read (its stamp differs afterwards, or
// fewer or more bytes came than it held) raises EChangedWhileRead: the pieces are then no one state of it.
void ReadInPieces(const TReadFile& file, const std::string& path, uint64_t limit,
                  const std::function<void(std::string_view piece)>& take);

// Reads the whole open file (ReadInPieces into one text).
std::string ReadAll(const TReadFile& file, const std::string& path, uint64_t limit);

// Replaces the file of `spot` with one holding `bytes`: a new file is made beside it under a hidden
// temporary name, written, flushed to disk, renamed over the name and the folder flushed, so the name holds
// the old or the new content whatever happens, and a link or hard link at the name is replaced as a name,
// never written through. With `like` the new file gets exactly that file's owner and group, access list
// (ACL), permission bits and other extended attributes (security labels), where the file system has them;
// a default access list of the folder does not widen it; and `like` must still be the file read (see
// StillTheFileRead) just before the new file takes the name, else EChangedWhileRead and nothing is put in
// place, so that neither a copy nor the file itself is ever written from a text that is no longer the
// file's. Without `like`, the bits a new file gets. The new file is made unnamed where the file system
// allows it (Linux's O_TMPFILE) and given a name only just before the rename, so that a run killed
// outright leaves nothing behind but in that moment. No
// temporary file is made in a folder where it could not be removed again (an append-only folder), and any
// failure removes it and leaves the name as it was. Throws ECannotChange("read-only file system") on a
// read-only file system, ECannotChange("folder not writable") for an append-only or immutable folder,
// ECannotChange("owner cannot be kept") when the new file cannot be given `like`'s owner and group,
// EFCreateError("Cannot create file <path>") when the new file cannot be made or put in place, and
// EWriteError("Stream write error") when its bytes cannot all be written (a full disk).
void ReplaceFile(const TFileSpot& spot, const std::string& bytes, const TReadFile* like = nullptr);

// The whole file at `path` (LocateFile, OpenForReading, ReadAll without a limit below memory's).
std::string ReadFileBytes(const std::string& path);
// ReplaceFile for the file at `path`, with the default bits of a new file.
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Test seam: called at each write and flush step of ReplaceFile, so that a test can stop the process
// at any of them. Empty by default.
void SetSaveStepHook(std::function<void()> hook);

// Where a file read may be changed under the run, for the test seam below.
enum class TChangePoint {
    BetweenPieces,  // after a piece of ReadInPieces, before the next read
    BeforeRename,   // in ReplaceFile with a model, just before the last look at it and the rename
};

// Test seam: called at each TChangePoint, so that a test can change the file there as another program
// might. Empty by default.
void SetChangePointHook(std::function<void(TChangePoint)> hook);

// Test seam: true makes every new file of ReplaceFile a named one from the start, as on a file system
// without unnamed files. False by default.
void SetNamedTemporaryFilesOnly(bool named);

// Removes what a run killed outright left beside the file of `spot`: regular files of this program's own
// temporary pattern for the file or its copy (".prefs.js.unblurbed-" or ".prefs.js.bak.unblurbed-" and
// six letters or digits), with one link, owned by the owner (on Linux also the group) of the file read
// `like`. Returns the paths removed.
std::vector<std::string> RemoveLeftovers(const TFileSpot& spot, const TReadFile& like);

// Test seam: called before each read of ReadInPieces; a result other than 0 is taken as the error code
// that read met (EIO), as a failing disk would give it. Empty by default.
void SetReadFaultHook(std::function<int()> hook);
