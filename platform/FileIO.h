// Stand-in for the platform's file streams behind the line lists: whole-file reads and writes of bytes.
#pragma once

#include <optional>
#include <string>

// Reads the whole file. Only a regular file is read: a FIFO, socket or device of that name fails at once
// rather than blocking. Throws EFOpenError("Cannot open file <path>").
std::string ReadFileBytes(const std::string& path);

// Who may reach a file: its permission bits and owner, so that a copy can be given the same.
struct FileAccess {
    unsigned mode = 0;  // permission bits only (0777)
    unsigned uid = 0;
    unsigned gid = 0;
#if defined(_WIN32)
    std::string security;  // the file's access list, a self-relative security descriptor, for a copy to take
#endif
};

// The access of an existing regular file, without following a symbolic link; nothing when it has none.
std::optional<FileAccess> FileAccessOf(const std::string& path);

// Creates the file anew, or truncates it in place when it exists, and writes the bytes as they stand,
// then flushes them to disk (and, for a new file, its folder). The space is reserved before the first old
// byte is overwritten, so a full disk leaves an existing file whole where the file system can reserve.
// A symbolic link or any other non-regular file at that path is never written
// through. With `access` given the file gets exactly those permission bits and, where this process may,
// that owner and group; otherwise a new file gets the default bits and an existing one keeps its own.
// Throws EFCreateError("Cannot create file <path>") or EWriteError("Stream write error").
void WriteFileBytes(const std::string& path, const std::string& bytes,
                    const std::optional<FileAccess>& access = std::nullopt);
