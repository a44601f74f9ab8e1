// Stand-in for the run-time library's directory search (FindFirst/FindNext/FindClose) over the system's directories.
#pragma once

#include "DirErrors.h"
#include "Directory.h"
#include "FileAttributes.h"
#include "NameMask.h"

#include <cstdint>
#include <memory>
#include <string>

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
int FindFirstIn(std::shared_ptr<TDirectory> dir, std::shared_ptr<const TNameMask> mask, int attr, TSearchRec& F);
// The next admitted entry: 0 with it in F, else non-zero.
int FindNext(TSearchRec& F);
// Ends the search; harmless when none is open.
void FindClose(TSearchRec& F);
