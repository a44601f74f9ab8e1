#include "FindFile.h"

#include "DirSearch.h"
#include "MountTable.h"
#include "Paths.h"
#include "TextCompare.h"
#include "Utf8.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <deque>
#include <iterator>
#include <list>
#include <queue>
#include <unordered_set>

namespace {

// The mask of the current run, one value shared by every finder: a run started from inside another
// finder's event handler replaces it, and the outer run goes on with the inner one's mask.
int32_t SearchAttr = 0;

// Folders kept open for reopening their subfolders; beyond this the least recently used are closed.
constexpr size_t MaxOpenFolders = 128;

// Paths longer than this are sorted without a collation key.
constexpr size_t MaxKeyedPath = 256;

std::string WithTrailingSeparator(std::string path)
{
    return IncludeTrailingPathDelimiter(std::move(path));
}

}  // namespace

// A folder the walk has reached: its name in its parent and, while it is among the recently used, its open
// handle. Queued subfolders keep their parent alive, so that a folder whose handle has been closed is
// reopened from its nearest open ancestor one name at a time, never by its whole path: no link is followed
// below the start and no path length limit applies.
struct TzkFindFile::TFolderNode {
    std::shared_ptr<TFolderNode> parent;  // none for the start folder, which stays open for the whole walk
    std::string name;
    std::shared_ptr<TDirHandle> handle;
    std::list<std::shared_ptr<TFolderNode>>::iterator recent;
    bool inRecent = false;
};

// A directory still to visit: its path as queued and the folder it is in, its name starting at nameStart.
struct TzkFindFile::TQueuedDir {
    std::string path;
    std::shared_ptr<TFolderNode> parent;
    size_t nameStart = 0;
};

// The open folders of a walk, least recently used closed first, as bfs keeps its descriptors. When the
// process runs out of handles, the least recently used half is closed and fewer are kept from then on, so
// that a low limit on open files costs reopenings, never a folder.
class TzkFindFile::TOpenFolders {
public:
    // Makes the node's handle the most recently used one.
    void Keep(const std::shared_ptr<TFolderNode>& node, std::shared_ptr<TDirHandle> handle)
    {
        node->handle = std::move(handle);
        if (!node->parent)
            return;  // the start is never closed: it is the one folder reached by its caller's path
        if (node->inRecent)
            recent_.erase(node->recent);
        recent_.push_front(node);
        node->recent = recent_.begin();
        node->inRecent = true;
        while (recent_.size() > limit_)
            CloseOldest();
    }

    // After running out of handles: closes the least recently used half of the kept ones (the last one
    // too), and keeps at most half as many from now on; false when there is none left to close.
    bool CloseSome()
    {
        if (recent_.empty())
            return false;
        const size_t keep = recent_.size() / 2;
        limit_ = std::max<size_t>(1, keep);
        while (recent_.size() > keep)
            CloseOldest();
        return true;
    }

    // Runs `open` (which answers a TDirError code) again while it runs out of handles and some can be closed.
    template <typename Open>
    int Retrying(Open open)
    {
        int code = open();
        while (code == ERROR_TOO_MANY_OPEN_FILES && CloseSome())
            code = open();
        return code;
    }

    // The open handle of a folder, reopened from its nearest open ancestor when it was closed; empty when
    // a folder on the way has gone, is now a link or something else, or cannot be opened (`why` says which).
    std::shared_ptr<TDirHandle> HandleOf(const std::shared_ptr<TFolderNode>& node, TDirError& why)
    {
        std::vector<std::shared_ptr<TFolderNode>> closed;
        std::shared_ptr<TFolderNode> open = node;
        while (open && !open->handle) {
            closed.push_back(open);
            open = open->parent;
        }
        if (!open)
            return nullptr;
        std::shared_ptr<TDirHandle> handle = open->handle;
        Keep(open, handle);
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            std::shared_ptr<TDirHandle> sub;
            Retrying([&] {
                sub = TDirHandle::OpenSubfolder(*handle, (*it)->name.c_str(), &why);
                return sub ? 0 : why.Code;
            });
            if (!sub)
                return nullptr;
            handle = std::move(sub);
            Keep(*it, handle);
        }
        return handle;
    }

private:
    void CloseOldest()
    {
        const std::shared_ptr<TFolderNode> oldest = recent_.back();
        recent_.pop_back();
        oldest->inRecent = false;
        oldest->handle.reset();
    }

    std::list<std::shared_ptr<TFolderNode>> recent_;
    size_t limit_ = MaxOpenFolders;
};

// The directories still to visit, as one list: the folders queued at its front by the current step, then
// a sorted part (a heap of collation keys, each made once), then a first-in, first-out part. At the end of
// each step Settle either sorts it all, as a list sorted after every visit would be, or, once Sorted is
// off, keeps the list's order as it stands and goes on first in, first out.
class TzkFindFile::TWorkList {
public:
    explicit TWorkList(std::unordered_set<std::string> mountPoints) : mountPoints_(std::move(mountPoints)) {}

    // Sorted: queued at the front, in the order of the search; unsorted: at the end.
    void Add(TQueuedDir dir, bool sorted)
    {
        if (sorted)
            front_.push_back(std::move(dir));
        else
            fifo_.push_back(std::move(dir));
    }

    void Settle(bool sorted)
    {
        if (sorted) {
            for (TQueuedDir& dir : front_)
                Push(std::move(dir));
            for (TQueuedDir& dir : fifo_)
                Push(std::move(dir));
            front_.clear();
            fifo_.clear();
        } else if (!front_.empty() || !heap_.empty()) {
            std::deque<TQueuedDir> list(std::make_move_iterator(front_.begin()), std::make_move_iterator(front_.end()));
            front_.clear();
            while (!heap_.empty())
                list.push_back(Pop());
            std::move(fifo_.begin(), fifo_.end(), std::back_inserter(list));
            fifo_ = std::move(list);
        }
    }

    bool Empty() const { return front_.empty() && heap_.empty() && fifo_.empty(); }

    // The first directory of the list; called between steps, when the front part is empty.
    TQueuedDir Take()
    {
        if (!heap_.empty())
            return Pop();
        TQueuedDir dir = std::move(fifo_.front());
        fifo_.pop_front();
        return dir;
    }

    // A mount point is a drive of its own, or a bind mount showing folders again: the walk stays out.
    bool IsMountPoint(const std::string& path) const { return !mountPoints_.empty() && mountPoints_.contains(path); }

private:
    // A path with its collation key, made once; a long path has none, as keys of deep paths would cost
    // time in the square of the depth, and is compared from its last folder in common with the other.
    struct Keyed {
        bool keyed;
        bool utf8;  // valid UTF-8 throughout, so that it can be compared in place
        TextSortKey key;
        TQueuedDir dir;
    };
    // Paths that compare equal (differing only in letter case) come in the order of their bytes.
    struct ComesLater {
        bool operator()(const Keyed& a, const Keyed& b) const
        {
            const int r = Compare(a, b);
            return r != 0 ? r > 0 : a.dir.path > b.dir.path;
        }
        static int Compare(const Keyed& a, const Keyed& b)
        {
            if (a.keyed && b.keyed)
                return CompareTextSortKeys(a.key, b.key);
            const std::string_view x = a.dir.path, y = b.dir.path;
            const size_t same = CommonLength(x, y);
            const size_t cut = same == 0 ? 0 : x.rfind(PathDelim, same - 1) + 1;  // npos + 1 is 0
            return a.utf8 && b.utf8 ? CompareValidUtf8Text(x.substr(cut), y.substr(cut))
                                    : CompareText(x.substr(cut), y.substr(cut));
        }
    };

    static size_t CommonLength(std::string_view x, std::string_view y)
    {
        const size_t n = std::min(x.size(), y.size());
        size_t i = 0;
        for (uint64_t wx, wy; i + 8 <= n; i += 8) {
            std::memcpy(&wx, x.data() + i, 8);
            std::memcpy(&wy, y.data() + i, 8);
            if (wx != wy)
                break;
        }
        while (i < n && x[i] == y[i])
            ++i;
        return i;
    }

    static bool IsValidUtf8(std::string_view s)
    {
        size_t i = 0;
        for (uint64_t w; i + 8 <= s.size(); i += 8) {
            std::memcpy(&w, s.data() + i, 8);
            if (w & 0x8080808080808080u)
                break;
        }
        while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80)
            ++i;
        if (i == s.size())
            return true;  // plain ASCII, the common case
        for (char32_t c : DecodeUtf8(s))
            if (c >= 0xDC80 && c <= 0xDCFF)  // a byte that was not part of valid UTF-8
                return false;
        return true;
    }

    void Push(TQueuedDir dir)
    {
        static const bool mayCut = CompareTextSkipsCommonFolders();
        const bool keyed = !mayCut || dir.path.size() <= MaxKeyedPath;
        TextSortKey key = keyed ? MakeTextSortKey(dir.path) : TextSortKey();
        const bool utf8 = !keyed && IsValidUtf8(dir.path);
        heap_.push({keyed, utf8, std::move(key), std::move(dir)});
    }
    TQueuedDir Pop()
    {
        TQueuedDir dir = std::move(const_cast<Keyed&>(heap_.top()).dir);
        heap_.pop();
        return dir;
    }

    std::unordered_set<std::string> mountPoints_;
    std::vector<TQueuedDir> front_;
    std::priority_queue<Keyed, std::vector<Keyed>, ComesLater> heap_;
    std::deque<TQueuedDir> fifo_;
};

TzkFindFile::TzkFindFile(TComponent* AOwner) : TComponent(AOwner), Files(new TStringList) {}

TzkFindFile::~TzkFindFile()
{
    delete Files;
}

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
            ScanDirectory(Directory, nullptr, {});
    }
    if (AfterExecute)
        AfterExecute(this);
}

bool TzkFindFile::PassesReadOnlyRule(int attr) const
{
    return !(StrictRO && (SearchAttr & faReadOnly) == 0 && (attr & faReadOnly) != 0);
}

namespace {

// Whether a folder that could not be opened or read is left out for a reason its user must hear of: not
// access denied, nor a folder that has gone or turned into a link or something else meanwhile.
bool IsUnreadable(const TDirError& error)
{
    return error.Code == ERROR_READ_FAULT || error.Code == ERROR_TOO_MANY_OPEN_FILES;
}

// Matches in the order of the line-list comparison; two that compare equal (names that differ only in
// letter case) are both kept, in the order of their bytes, so that each is handled.
bool ComesBefore(const std::string& a, const std::string& b)
{
    const int r = CompareText(a, b);
    return r != 0 ? r < 0 : a < b;
}

}  // namespace

void TzkFindFile::Skip(const std::string& path, TSkipKind kind, const std::string& reason)
{
    if (OnSkipPath)
        OnSkipPath(this, path, kind, reason);
}

void TzkFindFile::ScanTree(const std::string& path)
{
    const std::string start = WithTrailingSeparator(path);
    TWorkList workList(MountPointsBelow(start, ReadMountTable()));
    TOpenFolders openFolders;
    std::optional<TVolumeId> drive;  // the volume of the start: every folder listed must be on it
    workList.Add({start, nullptr, 0}, false);
    while (!workList.Empty()) {
        TQueuedDir dir = workList.Take();
        // One read serves both the subdirectories and the matches. The starting folder may be reached
        // through a link its caller named; a folder found by the walk never is.
        auto listing = std::make_shared<TDirectory>();
        auto folder = std::make_shared<TFolderNode>();
        TDirError failure;
        folder->parent = std::move(dir.parent);
        if (!folder->parent) {
            if (openFolders.Retrying([&] { return listing->Open(dir.path, true); }) == 0)
                drive = listing->Volume();
        } else {
            folder->name = dir.path.substr(dir.nameStart);
            if (const auto parent = openFolders.HandleOf(folder->parent, failure))
                openFolders.Retrying([&] { return listing->OpenAt(parent, folder->name.c_str(), &drive.value()); });
        }
        if (failure.Code == 0)
            failure = listing->Error();
        if (failure.Code == ERROR_NOT_SAME_DEVICE) {
            // Mounted there, or moved over a mount point, since the walk began: neither listed nor walked.
            Skip(WithTrailingSeparator(dir.path), skOtherDrive, failure.Text);
        } else {
            if (listing->Handle() && failure.Code == 0)
                openFolders.Keep(folder, listing->Handle());
            else
                listing = std::make_shared<TDirectory>();  // nothing of it is listed
            AddSubdirectories(workList, dir.path, *listing, folder);
            ScanDirectory(dir.path, listing, failure);
        }
        workList.Settle(Sorted);
        if (Aborted)
            break;
    }
}

void TzkFindFile::AddSubdirectories(TWorkList& workList, const std::string& path, TDirectory& listing,
                                    const std::shared_ptr<TFolderNode>& folder)
{
    const std::string dir = WithTrailingSeparator(path);
    const bool sorted = Sorted;
    for (size_t i = 0; i < listing.Count(); ++i) {
        if (!listing.IsSubdirectory(i))
            continue;
        std::string sub = dir;
        sub += listing.Name(i);
        if (!workList.IsMountPoint(sub))
            workList.Add({std::move(sub), folder, dir.size()}, sorted);
    }
}

void TzkFindFile::ScanDirectory(const std::string& path, std::shared_ptr<TDirectory> listing, TDirError failure)
{
    const std::string dir = WithTrailingSeparator(path);
    if (OnNewPath)
        OnNewPath(this, dir, Aborted);
    if (Aborted)
        return;
    // A filter naming a subfolder searches there, so it needs a search of its own.
    const bool ownSearch = Filter.find(PathDelim) != std::string::npos;
    if (!listing && !ownSearch) {
        listing = std::make_shared<TDirectory>();
        listing->Open(dir);
        failure = listing->Error();
    }
    if (IsUnreadable(failure)) {
        Skip(dir, skUnreadable, failure.Text);
        return;
    }
    std::vector<std::string> sorted;
    TSearchRec rec;
    int found = ownSearch ? FindFirst(dir + Filter, SearchAttr, rec) : FindFirstIn(listing, Filter, SearchAttr, rec);
    while (found == 0) {
        if (rec.Name != "." && rec.Name != ".." && PassesReadOnlyRule(rec.Attr)) {
            if (Sorted)
                sorted.push_back(dir + rec.Name);
            else
                Files->Add(dir + rec.Name);
            if (rec.Attr & faDirectory)
                ++DirCount;
            else
                ++FileCount;
            TotalSize += rec.Size;
        }
        found = FindNext(rec);
    }
    std::sort(sorted.begin(), sorted.end(), ComesBefore);
    for (const std::string& match : sorted)
        Files->Add(match);
    FindClose(rec);
    if (listing)
        for (const TDirectory::TUnexamined& entry : listing->Unexamined())
            Skip(dir + entry.Name, skUnreadable, entry.Text);
}
