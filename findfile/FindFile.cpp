#include "FindFile.h"

#include "DirSearch.h"
#include "MountTable.h"
#include "TextCompare.h"

#include <deque>
#include <queue>
#include <unordered_set>

namespace {

// The mask of the current run, one value shared by every finder: a run started from inside another
// finder's event handler replaces it, and the outer run goes on with the inner one's mask.
int32_t SearchAttr = 0;

constexpr int MaxSharedHandles = 64;

std::string WithTrailingSeparator(std::string path)
{
    if (path.empty() || path.back() != PathDelim)
        path.push_back(PathDelim);
    return path;
}

}  // namespace

// A directory still to visit: its path as queued and, while descriptors are to spare, its open parent
// with the offset of its own name in the path.
struct TzkFindFile::TQueuedDir {
    std::string path;
    std::shared_ptr<TDirHandle> parent;
    size_t nameStart = 0;
};

// The directories still to visit. Sorted, the least path under the line-list comparison comes out first,
// which is the order a list sorted after every visit gives; each path's collation key is made once, when
// it is queued. Unsorted, it is a first-in, first-out queue: breadth first in the order of the search.
class TzkFindFile::TWorkList {
public:
    TWorkList(bool sorted, std::unordered_set<std::string> mountPoints)
        : sorted_(sorted), mountPoints_(std::move(mountPoints))
    {
    }

    void Add(TQueuedDir dir)
    {
        if (!sorted_) {
            fifo_.push_back(std::move(dir));
            return;
        }
        TextSortKey key = MakeTextSortKey(dir.path);
        heap_.push({std::move(key), std::move(dir)});
    }

    bool Empty() const { return sorted_ ? heap_.empty() : fifo_.empty(); }

    TQueuedDir Take()
    {
        TQueuedDir dir;
        if (sorted_) {
            dir = std::move(const_cast<Keyed&>(heap_.top()).dir);
            heap_.pop();
        } else {
            dir = std::move(fifo_.front());
            fifo_.pop_front();
        }
        return dir;
    }

    // A mount point is a drive of its own, or a bind mount showing folders again: the walk stays out.
    bool IsMountPoint(const std::string& path) const
    {
        return !mountPoints_.empty() && mountPoints_.contains(path);
    }

private:
    struct Keyed {
        TextSortKey key;
        TQueuedDir dir;
    };
    struct ComesLater {
        bool operator()(const Keyed& a, const Keyed& b) const { return CompareTextSortKeys(a.key, b.key) > 0; }
    };

    bool sorted_;
    std::unordered_set<std::string> mountPoints_;
    std::priority_queue<Keyed, std::vector<Keyed>, ComesLater> heap_;
    std::deque<TQueuedDir> fifo_;
};

TzkFindFile::TzkFindFile(TComponent* AOwner) : TComponent(AOwner), Files(new TStringList) {}

TzkFindFile::~TzkFindFile() { delete Files; }

void TzkFindFile::Execute()
{
    Aborted = false;
    SearchAttr = 0;
    if (Attributes.Contains(ffReadOnly))
        SearchAttr |= faReadOnly;
    if (Attributes.Contains(ffHidden))
        SearchAttr |= faHidden;
    if (Attributes.Contains(ffSysFile))
        SearchAttr |= faSysFile;
    if (Attributes.Contains(ffVolumeID))
        SearchAttr |= faVolumeID;
    if (Attributes.Contains(ffDirectory))
        SearchAttr |= faDirectory;
    Files->Clear();
    TotalSize = 0;
    DirCount = 0;
    FileCount = 0;
    if (BeforeExecute)
        BeforeExecute(this);
    if (!Directory.empty()) {
        if (Recurse)
            ScanTree(Directory);
        else
            ScanDirectory(Directory);
    }
    if (AfterExecute)
        AfterExecute(this);
}

bool TzkFindFile::PassesReadOnlyRule(int attr) const
{
    return !(StrictRO && (SearchAttr & faReadOnly) == 0 && (attr & faReadOnly) != 0);
}

void TzkFindFile::ScanTree(const std::string& path)
{
    const std::string start = WithTrailingSeparator(path);
    TWorkList workList(Sorted, MountPointsBelow(start, ReadMountTable()));
    workList.Add({start, nullptr, 0});
    bool first = true;
    while (!workList.Empty()) {
        TQueuedDir dir = workList.Take();
        // One read serves both the subdirectories and the matches. The starting folder may be reached
        // through a link its caller named; a folder found by the walk never is.
        auto listing = std::make_shared<TDirectory>();
        if (dir.parent)
            listing->OpenAt(dir.parent, dir.path.c_str() + dir.nameStart);
        else
            listing->Open(dir.path, first);
        first = false;
        dir.parent.reset();
        AddSubdirectories(workList, dir.path, *listing);
        ScanDirectory(dir.path, listing);
        if (Aborted)
            break;
    }
}

void TzkFindFile::AddSubdirectories(TWorkList& workList, const std::string& path, TDirectory& listing)
{
    const std::string dir = WithTrailingSeparator(path);
    // A breadth-first walk would hold a whole level of folders open; beyond a few, paths are used.
    const bool share = TDirHandle::Live() <= MaxSharedHandles;
    for (size_t i = 0; i < listing.Count(); ++i) {
        if (!listing.IsSubdirectory(i))
            continue;
        std::string sub = dir;
        sub += listing.Name(i);
        if (!workList.IsMountPoint(sub))
            workList.Add({std::move(sub), share ? listing.Handle() : nullptr, dir.size()});
    }
}

void TzkFindFile::ScanDirectory(const std::string& path, const std::shared_ptr<TDirectory>& listing)
{
    const std::string dir = WithTrailingSeparator(path);
    if (OnNewPath)
        OnNewPath(this, dir, Aborted);
    if (Aborted)
        return;
    std::unique_ptr<TStringList> sorted;
    if (Sorted) {
        sorted = std::make_unique<TStringList>();
        sorted->SetSorted(true);
    }
    TSearchRec rec;
    // A filter naming a subfolder searches there, so it needs a search of its own.
    int found = listing && Filter.find(PathDelim) == std::string::npos
                    ? FindFirstIn(listing, Filter, SearchAttr, rec)
                    : FindFirst(dir + Filter, SearchAttr, rec);
    while (found == 0) {
        if (rec.Name != "." && rec.Name != ".." && PassesReadOnlyRule(rec.Attr)) {
            (sorted ? sorted.get() : Files)->Add(dir + rec.Name);
            if (rec.Attr & faDirectory)
                ++DirCount;
            else
                ++FileCount;
            TotalSize += rec.Size;
        }
        found = FindNext(rec);
    }
    if (sorted)
        for (int i = 0; i < sorted->Count(); ++i)
            Files->Add(sorted->Strings(i));
    FindClose(rec);
}
