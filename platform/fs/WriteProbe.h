// Stand-in for asking the system, without writing, whether a file could be replaced in its open folder:
// what a patch settles before it writes anything, and all that a dry run looks at. Every question goes
// through the open folder or file, never through a path, so no path is too long and none leads elsewhere.
#pragma once

#include "FileIO.h"

#include <string>

// Whether the open file or folder is marked append-only or immutable: no name can be removed from such a
// folder and such a file cannot be replaced, not even by root.
bool IsAppendOnlyOrImmutable(TNativeHandle handle);

// Which of the two marks the open file or folder carries: "append-only", "immutable", or nullptr for none.
const char* LockMarkOf(TNativeHandle handle);

// Whether new files can be made, renamed and removed in an open folder.
enum class TFolderWrite {
    Writable,
    ReadOnlyFileSystem,  // the folder's file system (or volume) is read-only
    NotWritable,         // this process may not, or the folder is append-only or immutable
};
TFolderWrite FolderWriteOf(const TFileHandle& folder);

// Whether this process may replace the open file: for root, a file with at least one write bit that is
// neither immutable nor append-only; for an ordinary user, what the system's permission check says, and
// not append-only either. A file mounted over the name (a bind mount) can never be replaced.
bool MayReplace(const TReadFile& file);

// Whether this process may replace whatever has the name `name` in the open folder (the name itself, a
// link is not followed): yes when there is nothing, never for a folder, else the rule of MayReplace; in a
// folder with the sticky bit only its owner, the folder's owner or root may.
bool MayReplaceIn(const TFileHandle& folder, const std::string& name);

// Whether a new file that this process makes in the folder can be given the owner and group of `access`:
// root can give any; an ordinary user only their own user and a group of their own (or the one the folder
// hands down).
bool MayKeepOwner(const TFileHandle& folder, const TFileAccess& access);
