// The search over a directory's listing, the same on every system: the listing is the twins'
// (Directory_posix.cpp, Directory_win.cpp), the name mask is NameMask.cpp's.
#include "DirSearch.h"

#include "Paths.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

// A search is a cursor over a listing already read: each step tests entries in listing order and
// stops at the first that passes. FindFirst opens the folder and hands over to FindFirstIn, which
// installs a fresh state and takes the first step; FindNext takes the later ones. Copies of a
// TSearchRec share that state through FindHandle, so advancing one moves the others on.
struct TSearchState {
    std::shared_ptr<TDirectory> dir;
    std::shared_ptr<const TNameMask> mask;
    int attr;
    size_t next = 0;
};

namespace {

constexpr int SkippableBits = faHidden | faSysFile | faVolumeID | faDirectory;

int Advance(TSearchRec& F)
{
    TSearchState& s = *F.FindHandle;
    while (s.next < s.dir->Count()) {
        // Moved on before the tests, so that the next call resumes after this entry whether it is
        // returned or skipped.
        const size_t i = s.next++;
        const std::string_view name = s.dir->Name(i);
        // The name goes first because Describe may ask the system about the entry.
        if (!s.mask->Matches(name))
            continue;
        int attr = 0;
        uint32_t size = 0;
        // With `attr` = faDirectory a hidden folder still has faHidden left over and is skipped;
        // faReadOnly and faArchive lie outside SkippableBits and exclude nothing.
        if (!s.dir->Describe(i, attr, size) || (attr & SkippableBits & ~s.attr) != 0)
            continue;
        F.Name.assign(name);
        F.Size = size;
        F.Attr = attr;
        return 0;
    }
    return ERROR_NO_MORE_FILES;
}

}  // namespace

int FindFirstIn(std::shared_ptr<TDirectory> dir, const std::string& mask, int attr, TSearchRec& F)
{
    return FindFirstIn(std::move(dir), std::make_shared<const TNameMask>(mask), attr, F);
}

int FindFirstIn(std::shared_ptr<TDirectory> dir, std::shared_ptr<const TNameMask> mask, int attr, TSearchRec& F)
{
    FindClose(F);
    F.FindHandle = std::make_shared<TSearchState>(TSearchState{std::move(dir), std::move(mask), attr});
    if (Advance(F) == 0)
        return 0;
    // Drops the exhausted state, so that a later FindNext finds no handle and returns
    // ERROR_NO_MORE_FILES.
    FindClose(F);
    return ERROR_FILE_NOT_FOUND;
}

int FindFirst(const std::string& pattern, int attr, TSearchRec& F)
{
    // Done before the folder is opened: if Open fails, F must not still hold an earlier search.
    FindClose(F);
    const std::string folder = ExtractFilePath(pattern);
    const std::string dirPath = folder.empty() ? "." : folder;
    const std::string mask = ExtractFileName(pattern);
    auto dir = std::make_shared<TDirectory>();
    if (const int r = dir->Open(dirPath); r != 0)
        return r;
    return FindFirstIn(std::move(dir), mask, attr, F);
}

int FindNext(TSearchRec& F)
{
    if (!F.FindHandle)
        return ERROR_NO_MORE_FILES;
    return Advance(F);
}

void FindClose(TSearchRec& F)
{
    F.FindHandle.reset();
}
