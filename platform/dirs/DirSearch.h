// Stand-in for the run-time library's directory search (FindFirst/FindNext/FindClose) over the system's directories.
#pragma once

#include "FileIO.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The attribute bits of a search record and of a search mask.
enum : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};

// The separator of the system's paths.
#if defined(_WIN32)
constexpr char PathDelim = '\\';
#else
constexpr char PathDelim = '/';
#endif

// What FindFirst and FindNext answer besides 0. (A file that also includes <windows.h> includes this
// header first: the system defines the same names, with the same values, as macros.)
enum : int {
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,       // gone, or a link or something else than a folder now
    ERROR_TOO_MANY_OPEN_FILES = 4,  // this process (or the system) has no handle left
    ERROR_ACCESS_DENIED = 5,
    ERROR_NOT_SAME_DEVICE = 17,  // on another volume than the walk's
    ERROR_NO_MORE_FILES = 18,
    ERROR_READ_FAULT = 30,  // any other failure to open or read it: an I/O error, a damaged file system ...
};

// Why a folder or an entry could not be opened or read: one of the codes above and the system's own words.
struct TDirError {
    int Code = 0;      // 0 when nothing failed
    std::string Text;  // "Input/output error", "Too many open files" ...
};

// An open directory that a walk may share: its subfolders are opened relative to it, which spares the
// system a lookup of the whole path for each one.
class TDirHandle {
public:
#if defined(_WIN32)
    using Native = void*;  // a HANDLE opened on the folder
#else
    using Native = int;
#endif
    // Takes over the open descriptor.
    explicit TDirHandle(Native fd) : fd_(fd), count_(Counter())
    {
        count_->fetch_add(1, std::memory_order_relaxed);
    }
    // Closes it.
    ~TDirHandle();
    TDirHandle(const TDirHandle&) = delete;
    TDirHandle& operator=(const TDirHandle&) = delete;

    // The descriptor, to open entries relative to it.
    Native Fd() const
    {
        return fd_;
    }
#if defined(_WIN32)
    // The folder's path, for the listing call that takes one; the open handle keeps it from being renamed meanwhile.
    std::string Path;
#endif
    // The subfolder `name` of `parent`, only to open folders below it; empty when it has gone or is now
    // a symbolic link or anything but a folder, when another file system is mounted there (where the system
    // can tell in the same step: ERROR_NOT_SAME_DEVICE), or when it could not be opened (`why` then says why).
    static std::shared_ptr<TDirHandle> OpenSubfolder(const TDirHandle& parent, const char* name,
                                                     TDirError* why = nullptr);
    // How many this thread has open, so that a walk can bound the descriptors it keeps: those a thread
    // opened on its behalf (see CountWith) included, wherever they are closed.
    static int Live();
    // The count of this thread, for a thread that opens handles on its behalf.
    static std::atomic<int>* Counter();
    // From now on the handles this thread opens count with `counter` (nullptr: its own again).
    static void CountWith(std::atomic<int>* counter);
    // How many handles this process may have open at once; SIZE_MAX where the system sets no such limit.
    static size_t Limit();
    // Makes room at once for `count` handles open at a time. The system's table of a process's handles
    // grows as they are opened, and once threads share it each growth waits for every processor (for
    // milliseconds): a walk that starts a thread grows it first.
    void MakeRoomFor(size_t count) const;

private:
    Native fd_;
    std::atomic<int>* count_;  // the count it was opened into, so that any thread may close it
    // Reached only from the source that defines them: a thread-local reached from other sources goes
    // through a wrapper that the undefined-behaviour checks misread in a thread of its own.
    static thread_local std::atomic<int> live_;
    static thread_local std::atomic<int>* countInto_;
};

// The entries of one directory, read in one go (or piece by piece, see ReadInPieces), in the order the file
// system gives them. Only what may ever be listed is kept: names holding a line break (CR or LF) are
// dropped, since a list of lines could not carry them intact, and so are "." and "..". The directory stays
// open for the per-entry look-ups.
class TDirectory {
public:
    // Nothing read yet.
    TDirectory() = default;
    TDirectory(const TDirectory&) = delete;
    TDirectory& operator=(const TDirectory&) = delete;

    // Reads the directory; 0 on success, else the code of Error() and no entries: ERROR_PATH_NOT_FOUND
    // (gone, not a folder), ERROR_ACCESS_DENIED, ERROR_TOO_MANY_OPEN_FILES or ERROR_READ_FAULT (any other
    // failure to open or read it). With followLink false a symbolic link at `path` is refused rather than followed.
    int Open(const std::string& path, bool followLink = true);
    // The same for the entry `name` of an open directory, never through a symbolic link. With `drive` (the
    // volume `parent` is on), a folder that is on another volume (a file system mounted there) is left
    // unread: ERROR_NOT_SAME_DEVICE.
    int OpenAt(const std::shared_ptr<TDirHandle>& parent, const char* name, const TVolumeId* drive = nullptr);
    // From the next Open or OpenAt on, a directory of more than `entries` entries fails unread
    // (ERROR_READ_FAULT) once that many are read, so that a listing read only in case it is needed holds
    // little memory whatever the folder.
    void ReadAtMost(size_t entries) { mostEntries_ = entries; }
    // Lets go of the open directory (a handle shared with a walk stays open there); the entries stay
    // readable by name, and their room is reused by the next Open or OpenAt.
    void Close();
    // The open directory, to open its subfolders relative to it; empty when it could not be opened or read.
    const std::shared_ptr<TDirHandle>& Handle() const { return handle_; }
    // The volume the open directory is on; nullopt when the system cannot tell, and then the directory
    // counts as unreadable: Error() says why, and its entries are dropped.
    std::optional<TVolumeId> Volume();
    // Why the last Open or OpenAt failed, or the last NextPiece.
    const TDirError& Error() const { return error_; }

    // From the next Open or OpenAt on, the directory is read in pieces, each what one read of the system
    // into a buffer of `bytes` gives, so that a large folder is never held whole: Open and OpenAt read the
    // first piece, NextPiece each next one in its place. 0, the default: the whole directory at once.
    // Windows lists a folder whole, as one piece.
    void ReadInPieces(size_t bytes);
    // Reads the next piece in place of the last; false at the end of the directory, and when the read
    // failed: Error() then says why, and the folder counts as unread as a whole, its earlier pieces too.
    bool NextPiece();

    // How many entries were read (of the piece read last, when read in pieces).
    size_t Count() const { return types_.size(); }
    // The bytes of room its entries hold, kept for the next read.
    size_t Room() const;
    // The name of entry i.
    std::string_view Name(size_t i) const { return {names_.data() + offsets_[i], offsets_[i + 1] - offsets_[i] - 1}; }
    // True for a real directory; a symbolic link to one is not.
    bool IsSubdirectory(size_t i);

    // The attribute word and size of entry i, as a search reports them; false for an entry that is never
    // listed: a symbolic link, a FIFO, socket or device node, or one that has vanished. faReadOnly means
    // this process may not write it: for an ordinary user, what the kernel's permission check says; for
    // root, which may write anything, no write bit at all or the immutable attribute.
    bool Describe(size_t i, int& attr, uint32_t& size);

    // An entry that could not be looked at (its type or attributes) for another reason than having gone.
    struct TUnexamined {
        std::string Name;
        std::string Text;  // the system's words
    };
    // The entries IsSubdirectory and Describe could not look at so far, each once, of every piece read.
    const std::vector<TUnexamined>& Unexamined() const { return unexamined_; }

private:
#if defined(_WIN32)
    int Read(std::shared_ptr<TDirHandle> folder);
    void Fail(const TDirError& error);
    std::vector<int> attrs_;
    std::vector<uint32_t> sizes_;
#else
    int Read(int fd);
    bool ReadMore(char* buf, size_t size);
    void NoteUnexamined(size_t i, int err);
    void Fail(const TDirError& error);
    int fd_ = -1;
    bool end_ = true;         // the directory has been read to its end (or could not be)
    bool endMarked_ = false;  // its file system marks the read that reaches its end
    size_t pieceBytes_ = 0;
    std::unique_ptr<char[]> piece_;  // the buffer of one piece, the listing's own
#endif

    std::shared_ptr<TDirHandle> handle_;
    size_t mostEntries_ = SIZE_MAX;
    TDirError error_;
    std::vector<TUnexamined> unexamined_;
    std::vector<char> names_;           // every name, each followed by a zero byte
    std::vector<uint32_t> offsets_;     // start of each name, plus one past the last
    std::vector<unsigned char> types_;  // the d_type of each entry, refined by fstatat where it was unknown
};

#if !defined(_WIN32)
// For tests: false opens every folder below another as on a system that cannot open without leaving the
// parent's mount (the volume of the folder opened is asked after the open); true restores the default.
void UseOpenOnMountForTests(bool use);
#endif

// An open search: the listing it walks and where it stands.
struct TSearchState;

// One search: the entry it stands at, and the search itself in FindHandle.
struct TSearchRec {
    std::string Name;   // the entry's name, without its directory
    uint32_t Size = 0;  // the low 32 bits of the file's size; 0 for a directory
    int Attr = 0;  // faDirectory, faHidden (a name starting with "."), faReadOnly (see Describe), faArchive (files)
    std::shared_ptr<TSearchState> FindHandle;
};

// Starts a search for `pattern`, a directory path followed by a name pattern ("/home/x/*.txt"). Returns 0
// with the first entry that `attr` admits, else non-zero with the search already closed. An entry is
// skipped when it carries any of faHidden, faSysFile, faVolumeID, faDirectory that `attr` lacks.
int FindFirst(const std::string& pattern, int attr, TSearchRec& F);
// The same over a directory already read, so that one read can serve several searches.
int FindFirstIn(std::shared_ptr<TDirectory> dir, const std::string& mask, int attr, TSearchRec& F);
// The same with a mask prepared once for folder after folder.
class TNameMask;
int FindFirstIn(std::shared_ptr<TDirectory> dir, std::shared_ptr<const TNameMask> mask, int attr, TSearchRec& F);
// The next admitted entry: 0 with it in F, else non-zero.
int FindNext(TSearchRec& F);
// Ends the search; harmless when none is open.
void FindClose(TSearchRec& F);

// A name pattern: letter case ignored, "*" any run of characters, "?" one character; "*.*" matches every
// name, with or without a dot.
class TNameMask {
public:
    // Prepares the mask once for many names.
    explicit TNameMask(std::string_view mask);
    // Whether the name matches.
    bool Matches(std::string_view name) const;

private:
    bool matchesAll_ = false;
    bool ascii_ = true;
    size_t literal_ = 0;  // with no wildcard, the mask's length in code points, which a match shares
    std::string mask_;
    std::string asciiUpper_;                       // the mask upper-cased, when it is all ASCII
    mutable std::optional<std::u32string> upper_;  // the mask as upper-cased code points, once a name needs them
};

// One name against one mask.
bool MatchesMask(std::string_view name, std::string_view mask);
