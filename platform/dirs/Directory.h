// Stand-in for the system's listing of one folder: its entries read through an open handle, and what each is.
// The system's side of it, and of DirHandle.h, is in the twins Directory_posix.cpp and Directory_win.cpp.
#pragma once

#include "DirErrors.h"
#include "DirHandle.h"
#include "FileIO.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The entries of one directory, read in one go (or piece by piece, see ReadInPieces), in the order the file
// system gives them. Only what may ever be listed is kept: names holding a line break (CR or LF) are
// set apart (LineBreakNames), since a list of lines could not carry them intact, and "." and ".." are
// dropped. The directory stays open for the per-entry look-ups.
class TDirectory {
public:
    // Nothing read yet.
    TDirectory() = default;
    TDirectory(const TDirectory&) = delete;
    TDirectory& operator=(const TDirectory&) = delete;

    // Reads the directory; 0 on success, else the code of Error() and no entries: ERROR_PATH_NOT_FOUND
    // (gone), ERROR_DIRECTORY (a link or not a folder), ERROR_ACCESS_DENIED, ERROR_TOO_MANY_OPEN_FILES or
    // ERROR_READ_FAULT (any other failure to open or read it). With followLink false a symbolic link at
    // `path` is refused rather than followed.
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
    // The same where the read itself told the entry's type, without looking it up: false where it did not.
    bool IsKnownSubdirectory(size_t i) const;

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

    // An entry left out because its name holds a line break (never on Windows, whose names cannot).
    struct TLineBreakName {
        std::string Name;
        bool Folder = false;  // a real folder (a link to one is not)
    };
    // Those of every piece read so far.
    const std::vector<TLineBreakName>& LineBreakNames() const { return lineBreakNames_; }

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
    void NoteLineBreakName(const char* name, unsigned char type);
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
    std::vector<TLineBreakName> lineBreakNames_;
    std::vector<char> names_;           // every name, each followed by a zero byte
    std::vector<uint32_t> offsets_;     // start of each name, plus one past the last
    std::vector<unsigned char> types_;  // the d_type of each entry, refined by fstatat where it was unknown
};
