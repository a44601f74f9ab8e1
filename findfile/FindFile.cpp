#include "FindFile.h"

#include "DirSearch.h"
#include "MountTable.h"
#include "Paths.h"
#include "ReadAhead.h"
#include "TextCompare.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The mask of the current run, one value shared by every finder: a run started from inside another
// finder's event handler replaces it, and the outer run goes on with the inner one's mask.
int32_t SearchAttr = 0;

// Folders kept open for reopening their subfolders; beyond this the least recently used are closed. Half
// the usual limit of 1024 open files: enough for the depth of nearly any tree, so that few are reopened.
constexpr size_t MaxOpenFolders = 512;
size_t OpenFolderLimit = MaxOpenFolders;

// A second thread reads folders ahead of the walk once it has visited this many: its start, and what
// every system call costs more once a process has two threads, pay only over thousands of folders. It
// holds at most ReadAheadSlots folders asked for or read, and is asked for at most ReadAheadSiblings
// folders after the next one at a time: those asked for before a large subtree wait for the walk's
// return, and a few per level leave room for the levels below. It runs only while the process may open
// this many handles more than the walk keeps, so that it never leaves the walk short (each folder held
// may hold its parent's handle too).
constexpr size_t ReadAheadAfter = 4096;
constexpr size_t ReadAheadSlots = ReadAheadFolders;
constexpr size_t ReadAheadSiblings = 4;
constexpr size_t ReadAheadHandles = 2 * ReadAheadSlots + 64;
// Room for this many open handles is made before the reader starts: what the walk keeps and the reader holds,
// with room to spare for a process that has others open.
constexpr size_t OpenHandlesRoom = 4096;
TReadAheadUse ReadAheadUse = TReadAheadUse::WhenItPays;

std::string WithTrailingSeparator(std::string path)
{
    return IncludeTrailingPathDelimiter(std::move(path));
}

}  // namespace

void SetOpenFolderLimitForTests(size_t limit)
{
    OpenFolderLimit = limit == 0 ? MaxOpenFolders : limit;
}

void SetReadAheadUse(TReadAheadUse use)
{
    ReadAheadUse = use;
}

// The first level (the primary weights) of a name's collation key, which is all that decides most
// comparisons of two paths; the paths themselves decide the rest.
struct TNameKey {
    std::string collation;
    size_t primary = 0;  // its length
    bool made = false;   // keys are made when a comparison first needs them
};

// A name's key for ordering the work list: the first level (the primary weights) of its collation key.
TNameKey KeyOf(std::string_view name)
{
    TNameKey k;
    k.primary = AppendTextPrimaryKey(name, k.collation);
    k.made = true;
    return k;
}

// The folders whose handles a walk keeps, most recently used first, linked through the folders
// themselves, so that keeping one allocates nothing and a folder that goes leaves the list.
template <typename Node>
struct TRecentList {
    Node* newest = nullptr;
    Node* oldest = nullptr;
    size_t size = 0;

    void PushFront(Node* n)
    {
        n->older = newest;
        n->newer = nullptr;
        (newest ? newest->newer : oldest) = n;
        newest = n;
        n->recentList = this;
        ++size;
    }
    void Unlink(Node* n)
    {
        (n->newer ? n->newer->older : newest) = n->older;
        (n->older ? n->older->newer : oldest) = n->newer;
        n->recentList = nullptr;
        --size;
    }
};

// A folder the walk has reached: its name and, while it is among the recently used, its open handle.
// Queued subfolders keep their parent alive, so that a folder whose handle has been closed is reopened
// from its nearest open ancestor one name at a time, never by its whole path: no link is followed below
// the start and no path length limit applies. Its name's key orders its descendants against others.
struct TzkFindFile::TFolderNode {
    std::shared_ptr<TFolderNode> parent;  // none for the start folder, which stays open for the whole walk
    std::string name;                     // for the start: its path, ending in the separator
    std::string path;                     // ending in the separator; kept only while pending is not 0
    size_t pending = 0;                   // its subfolders still queued
    size_t depth = 0;                     // 0 for the start
    // An ancestor further up, so that the walk up to a common folder takes steps in the logarithm of the
    // depth: how far it reaches depends on the depth alone (the jumps of a skew-binary list), so two
    // folders at one depth jump to one depth. None for the start.
    const TFolderNode* jump = nullptr;
    mutable TNameKey key;  // see Key()
    std::shared_ptr<TDirHandle> handle;
    // Among the recently used while recentList is set; a folder lives while a folder below it is queued.
    TFolderNode* newer = nullptr;
    TFolderNode* older = nullptr;
    TRecentList<TFolderNode>* recentList = nullptr;

    // Its name's key, made once a comparison needs it.
    const TNameKey& Key() const
    {
        if (!key.made)
            key = KeyOf(name);
        return key;
    }

    TFolderNode() = default;
    TFolderNode(const TFolderNode&) = delete;
    TFolderNode& operator=(const TFolderNode&) = delete;
    ~TFolderNode()
    {
        if (recentList)
            recentList->Unlink(this);
    }
};

// A directory still to visit: its name in the folder it is in (for the start: its path), and once the
// list is sorted, its name's key.
struct TzkFindFile::TQueuedDir {
    std::shared_ptr<TFolderNode> parent;
    std::string name;
    TNameKey key;
};

namespace {

// What follows the folder `below` (nullptr: the whole path, as queued) in the path of `name` in `parent`.
template <typename Node>
std::string PathBelow(const Node* parent, std::string_view name, const Node* below)
{
    std::vector<const Node*> way;
    for (const Node* n = parent; n != below; n = n->parent.get())
        way.push_back(n);
    std::string path;
    for (auto it = way.rbegin(); it != way.rend(); ++it) {
        path += (*it)->name;
        if ((*it)->parent)
            path += PathDelim;
    }
    path += name;
    return path;
}

}  // namespace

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
        if (node->recentList)
            recent_.Unlink(node.get());
        recent_.PushFront(node.get());
        while (recent_.size > limit_)
            CloseOldest();
    }

    // After running out of handles: closes the least recently used half of the kept ones (the last one
    // too), and keeps at most half as many from now on; false when there is none left to close.
    bool CloseSome()
    {
        if (recent_.size == 0)
            return false;
        const size_t keep = recent_.size / 2;
        limit_ = std::max<size_t>(1, keep);
        while (recent_.size > keep)
            CloseOldest();
        return true;
    }

    // The folder `dir` as reached by the walk, its entries read into `listing`; `failure` says why they could
    // not be, when they could not. The start's read sets `drive`, which every other folder must be on.
    std::shared_ptr<TFolderNode> Enter(TQueuedDir dir, std::shared_ptr<TDirectory>& listing,
                                       std::optional<TVolumeId>& drive, TDirError& failure)
    {
        auto folder = std::make_shared<TFolderNode>();
        folder->name = std::move(dir.name);
        folder->key = std::move(dir.key);
        folder->parent = std::move(dir.parent);
        if (!folder->parent) {
            folder->path = folder->name;
            if (Retrying([&] { return listing->Open(folder->name, true); }) == 0)
                drive = listing->Volume();
            return folder;
        }
        TFolderNode& parent = *folder->parent;
        folder->depth = parent.depth + 1;
        const TFolderNode* j = parent.jump;
        folder->jump = j && j->jump && parent.depth - j->depth == j->depth - j->jump->depth ? j->jump : &parent;
        // Only a folder with subfolders still to visit needs its path: paths kept for every folder on the
        // way would take memory in the square of the depth. Its last subfolder visited takes it over, so
        // that down a chain of lone folders the path grows in place instead of being copied at each step.
        if (--parent.pending == 0) {
            folder->path = std::move(parent.path);
            std::string().swap(parent.path);
        } else {
            folder->path.reserve(parent.path.size() + folder->name.size() + 1);
            folder->path += parent.path;
        }
        folder->path += folder->name;
        folder->path += PathDelim;
        if (const auto handle = HandleOf(folder->parent, failure)) {
            if (auto read = ahead_ ? ahead_->Take(folder->parent.get(), folder->name) : nullptr)
                listing = std::move(read);
            else
                Retrying([&] { return listing->OpenAt(handle, folder->name.c_str(), &drive.value()); });
        }
        return folder;
    }

    // Asks the reader ahead for the folders the walk visits after the next one, once the walk has visited
    // enough to make a thread worth its start.
    void ReadAhead(const TWorkList& workList, const TVolumeId& drive);
    // Whether a reader may start now.
    bool MayReadAhead();

    // A listing the walk is done with: one read ahead goes back to the reader for its room.
    void Done(std::shared_ptr<TDirectory> listing)
    {
        if (ahead_)
            ahead_->GiveBack(std::move(listing));
    }

    // Runs `open` (which answers a TDirError code) again while it runs out of handles and some can be closed.
    template <typename Open>
    int Retrying(Open open)
    {
        int code = open();
        // The reader's handles go first, and the reader with them: the walk's are the ones it cannot do without.
        while (code == ERROR_TOO_MANY_OPEN_FILES && ((ahead_ && ahead_->Stop()) || CloseSome()))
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
        TFolderNode* oldest = recent_.oldest;
        recent_.Unlink(oldest);
        oldest->handle.reset();
    }

    TRecentList<TFolderNode> recent_;
    size_t limit_ = OpenFolderLimit;
    size_t visited_ = 0;
    bool mayReadAhead_ = false;
    std::unique_ptr<TReadAhead> ahead_;  // once started; stopped and joined when the walk ends
};

// The directories still to visit, as one list: the folders queued at its front by the current step, then
// a sorted part (a heap of collation keys, each made once), then a first-in, first-out part. At the end of
// each step Settle either sorts it all, as a list sorted after every visit would be, or, once Sorted is
// off, keeps the list's order as it stands and goes on first in, first out.
// The directories still to visit, as one list: the folders queued at its front by the current step, then
// a sorted part, then a first-in, first-out part. At the end of each step Settle either sorts it all, as a
// list sorted after every visit would be, or, once Sorted is off, keeps the list's order as it stands and
// goes on first in, first out. The sorted part is a merge of runs: the subfolders of one folder are sorted
// once, among themselves, and a heap of runs keeps the earliest first, so each visit costs a few
// comparisons of names, whatever the depth or the width of the tree.
class TzkFindFile::TWorkList {
public:
    explicit TWorkList(std::unordered_set<std::string> mountPoints) : mountPoints_(std::move(mountPoints)) {}

    // Sorted: queued at the front, in the order of the search; unsorted: at the end.
    // Room for up to `count` more folders at the front. A large folder's room is taken at once: the system
    // maps a large block's pages only as they are written, where growing it step by step would hold the
    // old copy and the new at once.
    void Reserve(size_t count)
    {
        if (count < LargeFolder)
            return;
        if (!front_)
            front_ = std::make_unique<Run>();
        front_->items.reserve(front_->items.size() + count);
    }

    void Add(const std::shared_ptr<TFolderNode>& parent, std::string_view name, bool sorted)
    {
        if (!sorted) {
            fifo_.push_back({parent, std::string(name), {}});
            return;
        }
        if (!front_)
            front_ = std::make_unique<Run>();
        front_->items.push_back(
            {parent, static_cast<uint32_t>(front_->text.size()), static_cast<uint32_t>(name.size()), 0, 0, 0});
        front_->text += name;
    }

    void Settle(bool sorted)
    {
        if (sorted) {
            for (TQueuedDir& dir : fifo_)
                Add(dir.parent, dir.name, true);
            fifo_.clear();
            if (front_ && front_->items.empty())
                front_.reset();  // room reserved for a large folder without subfolders
            if (front_)
                Merge();
        } else if (front_ || !heap_.empty()) {
            std::deque<TQueuedDir> list;
            for (size_t i = 0; front_ && i < front_->items.size(); ++i)
                list.push_back(front_->Queued(i));
            front_.reset();
            while (!heap_.empty())
                list.push_back(Pop());
            std::move(fifo_.begin(), fifo_.end(), std::back_inserter(list));
            fifo_ = std::move(list);
        }
    }

    bool Empty() const { return !front_ && heap_.empty() && fifo_.empty(); }

    // The folders the walk visits after the next one, as far as the list can tell between steps: the rest
    // of the first run (the next one's siblings), or of the list in search order. Each is given to
    // `f(parent, name)` until it answers false.
    template <typename F>
    void Upcoming(F f) const
    {
        if (!heap_.empty()) {
            const Run& run = *heap_.front();
            for (size_t i = run.next + 1; i < run.items.size(); ++i)
                if (!f(run.items[i].parent, run.SideOf(run.items[i]).name))
                    return;
        } else {
            for (size_t i = 1; i < fifo_.size(); ++i)
                if (!f(fifo_[i].parent, std::string_view(fifo_[i].name)))
                    return;
        }
    }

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
    bool IsMountPoint(const std::string& folder, std::string_view name) const
    {
        return !mountPoints_.empty() && mountPoints_.contains(folder + std::string(name));
    }

private:
    // One side of a comparison: an entry's name with its key, in the folder `parent`.
    struct Side {
        const TFolderNode* parent;
        std::string_view name;
        std::string_view key;
        size_t primary;
        // A folder entered, as the entry it is in its parent.
        static Side Of(const TFolderNode& folder)
        {
            const TNameKey& key = folder.Key();
            return {folder.parent.get(), folder.name, key.collation, key.primary};
        }
    };

    // Queued folders sorted among themselves; their names and keys in one block of text.
    struct Run {
        struct Item {
            std::shared_ptr<TFolderNode> parent;
            uint32_t name, nameSize, key, keySize, primary;
        };
        std::string text;
        std::vector<Item> items;
        size_t next = 0;
        bool keyed = false;  // a lone folder is keyed only once it is compared with another run's

        Side SideOf(const Item& i) const
        {
            const std::string_view t = text;
            return {i.parent.get(), t.substr(i.name, i.nameSize), t.substr(i.key, i.keySize), i.primary};
        }
        // Item i, keyed. Keying appends to the text, which moves the names: two sides compared come from
        // two runs, or from one run already keyed whole.
        Side KeyedSide(const Item& i)
        {
            if (!keyed)
                MakeKeys();
            return SideOf(i);
        }
        void MakeKeys()
        {
            for (Item& item : items) {
                item.key = static_cast<uint32_t>(text.size());
                item.primary = item.keySize = static_cast<uint32_t>(
                    AppendTextPrimaryKey(std::string_view(text).substr(item.name, item.nameSize), text));
            }
            keyed = true;
        }
        // Item i as a queued directory, its parent handed over.
        TQueuedDir Queued(size_t i)
        {
            const Side side = SideOf(items[i]);
            return {std::move(items[i].parent), std::string(side.name), {std::string(side.key), side.primary, keyed}};
        }
    };

    // The queued paths in the order of the line-list comparison of their whole paths; paths that compare
    // equal (differing only in letter case) come in the order of their bytes. Two paths below one folder
    // compare as what follows it does, so the comparison starts at the two names below their nearest
    // common folder: where their first levels differ before either name ends, that decides it, at no cost
    // that grows with the depth; else (one name a prefix of the other, or equal but for letter case) what
    // follows the common folder is compared whole.
    // A queued name's key is made only when it is the one below the common folder.
    static int Compare(Run& ra, const Run::Item& ia, Run& rb, const Run::Item& ib)
    {
        static const bool mayCut = CompareTextSkipsCommonFolders();
        const TFolderNode* below = nullptr;
        if (mayCut) {
            const auto [u, v] = BelowCommonFolder(ia.parent.get(), ib.parent.get());
            const Side x = u ? Side::Of(*u) : ra.KeyedSide(ia);
            const Side y = v ? Side::Of(*v) : rb.KeyedSide(ib);
            if (const int r = ComparePrimaries(x, y); r != 0)
                return r;
            below = x.parent;
        }
        return CompareBelow(ra.SideOf(ia), rb.SideOf(ib), below);
    }

    // The ancestor of `folder` (or itself) at `depth`.
    static const TFolderNode* AncestorAt(const TFolderNode* folder, size_t depth)
    {
        while (folder->depth > depth)
            folder = folder->jump->depth >= depth ? folder->jump : folder->parent.get();
        return folder;
    }

    // On the paths of entries of the folders p and q, the folders just below their nearest common folder;
    // nullptr for a side whose entry is itself in the common folder.
    static std::pair<const TFolderNode*, const TFolderNode*> BelowCommonFolder(const TFolderNode* p,
                                                                               const TFolderNode* q)
    {
        if (p == q)
            return {nullptr, nullptr};
        const size_t d = std::min(p->depth, q->depth);
        const TFolderNode* u = p->depth > d ? AncestorAt(p, d + 1) : nullptr;
        const TFolderNode* v = q->depth > d ? AncestorAt(q, d + 1) : nullptr;
        const TFolderNode* pd = u ? u->parent.get() : p;
        const TFolderNode* qd = v ? v->parent.get() : q;
        if (pd == qd)
            return {u, v};
        // Two folders at one depth: their ancestors at a jump's depth differ as long as their jumps do.
        while (pd->parent != qd->parent) {
            if (pd->jump != qd->jump) {
                pd = pd->jump;
                qd = qd->jump;
            } else {
                pd = pd->parent.get();
                qd = qd->parent.get();
            }
        }
        return {pd, qd};
    }

    // Where the first levels of two keys differ before either ends, its sign; else 0. The last bytes of a
    // level may stand for how its text ends (ICU closes a run of compressed weights there), which a longer
    // text holding it would encode otherwise: a difference there does not decide.
    static int ComparePrimaries(const Side& a, const Side& b)
    {
        constexpr size_t EndBytes = 2;
        const size_t n = std::min(a.primary, b.primary);
        if (n <= EndBytes)
            return 0;
        const auto m =
            std::mismatch(a.key.begin(), a.key.begin() + static_cast<ptrdiff_t>(n - EndBytes), b.key.begin());
        if (m.first == a.key.begin() + static_cast<ptrdiff_t>(n - EndBytes))
            return 0;
        return static_cast<unsigned char>(*m.first) < static_cast<unsigned char>(*m.second) ? -1 : 1;
    }

    // The paths compared by what follows the folder `below` that they share (nullptr: whole).
    static int CompareBelow(const Side& a, const Side& b, const TFolderNode* below)
    {
        const std::string x = PathBelow(a.parent, a.name, below), y = PathBelow(b.parent, b.name, below);
        const int r = CompareText(x, y);
        return r != 0 ? r : x.compare(y);
    }

    // The front part, keyed and sorted, as one run of its own.
    void Merge()
    {
        std::unique_ptr<Run> run = std::move(front_);
        if (run->items.size() >= LargeFolder)
            run->text.reserve(run->text.size() * 4);  // the keys of names are seldom more than thrice as long
        if (run->items.size() > 1)
            run->MakeKeys();
        Run& r = *run;
        std::sort(run->items.begin(), run->items.end(),
                  [&r](const Run::Item& a, const Run::Item& b) { return Compare(r, a, r, b) < 0; });
        heap_.push_back(std::move(run));
        std::push_heap(heap_.begin(), heap_.end(), RunComesLater);
    }

    static bool RunComesLater(const std::unique_ptr<Run>& a, const std::unique_ptr<Run>& b)
    {
        return Compare(*a, a->items[a->next], *b, b->items[b->next]) > 0;
    }

    TQueuedDir Pop()
    {
        std::pop_heap(heap_.begin(), heap_.end(), RunComesLater);
        Run& run = *heap_.back();
        TQueuedDir dir = run.Queued(run.next++);
        if (run.next == run.items.size())
            heap_.pop_back();
        else
            std::push_heap(heap_.begin(), heap_.end(), RunComesLater);
        return dir;
    }

    static constexpr size_t LargeFolder = 4096;

    std::unordered_set<std::string> mountPoints_;
    std::unique_ptr<Run> front_;  // none while nothing is queued at the front
    std::vector<std::unique_ptr<Run>> heap_;
    std::deque<TQueuedDir> fifo_;
};

bool TzkFindFile::TOpenFolders::MayReadAhead()
{
    switch (ReadAheadUse) {
    case TReadAheadUse::Never:
        return false;
    case TReadAheadUse::Always:
        return true;
    case TReadAheadUse::WhenItPays:
        break;
    }
    if (visited_ < ReadAheadAfter) {
        if (++visited_ < ReadAheadAfter)
            return false;
        mayReadAhead_ = std::thread::hardware_concurrency() > 1 && TDirHandle::Limit() >= limit_ + ReadAheadHandles;
    }
    return mayReadAhead_;
}

void TzkFindFile::TOpenFolders::ReadAhead(const TWorkList& workList, const TVolumeId& drive)
{
    if (!ahead_ && !MayReadAhead())
        return;
    size_t asked = 0;
    workList.Upcoming([&](const std::shared_ptr<TFolderNode>& parent, std::string_view name) {
        if (++asked > ReadAheadSiblings)
            return false;
        if (!parent->handle)
            return true;
        // Started with the first folder it can read ahead: down a chain of lone folders it never is.
        if (!ahead_) {
            parent->handle->MakeRoomFor(std::min(TDirHandle::Limit(), OpenHandlesRoom));
            ahead_ = std::make_unique<TReadAhead>(drive, ReadAheadSlots);
        }
        if (!ahead_->HasRoom())
            return false;
        if (!ahead_->Asked(parent.get(), name))
            ahead_->Ask(parent.get(), parent->handle, name);
        return true;
    });
}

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
    TOpenFolders openFolders;  // first made, last gone: the folders of the work list leave it as they go
    TWorkList workList(MountPointsBelow(start, ReadMountTable()));
    std::optional<TVolumeId> drive;  // the volume of the start: every folder listed must be on it
    workList.Add(nullptr, start, false);
    // One listing serves folder after folder, its room for names reused.
    const auto reused = std::make_shared<TDirectory>();
    while (!workList.Empty()) {
        TQueuedDir dir = workList.Take();
        // One read serves both the subdirectories and the matches. The starting folder may be reached
        // through a link its caller named; a folder found by the walk never is.
        std::shared_ptr<TDirectory> listing = reused;
        TDirError failure;
        const std::shared_ptr<TFolderNode> folder = openFolders.Enter(std::move(dir), listing, drive, failure);
        if (failure.Code == 0)
            failure = listing->Error();
        if (failure.Code == ERROR_NOT_SAME_DEVICE) {
            // Mounted there, or moved over a mount point, since the walk began: neither listed nor walked.
            Skip(folder->path, skOtherDrive, failure.Text);
        } else {
            if (listing->Handle() && failure.Code == 0)
                openFolders.Keep(folder, listing->Handle());
            else
                listing = std::make_shared<TDirectory>();  // nothing of it is listed
            AddSubdirectories(workList, folder->path, *listing, folder);
            ScanDirectory(folder->path, listing, failure);
        }
        reused->Close();
        if (listing != reused)
            openFolders.Done(std::move(listing));
        workList.Settle(Sorted);
        if (Aborted)
            break;
        if (drive)
            openFolders.ReadAhead(workList, *drive);
    }
}

void TzkFindFile::AddSubdirectories(TWorkList& workList, const std::string& path, TDirectory& listing,
                                    const std::shared_ptr<TFolderNode>& folder)
{
    const bool sorted = Sorted;
    if (sorted)
        workList.Reserve(listing.Count());
    for (size_t i = 0; i < listing.Count(); ++i) {
        if (!listing.IsSubdirectory(i))
            continue;
        const std::string_view name = listing.Name(i);
        if (!workList.IsMountPoint(path, name)) {
            workList.Add(folder, name, sorted);
            ++folder->pending;
        }
    }
}

void TzkFindFile::ScanDirectory(const std::string& path, std::shared_ptr<TDirectory> listing, TDirError failure)
{
    std::string own;  // the path with its separator, where the caller's lacks one
    const std::string& dir = !path.empty() && path.back() == PathDelim ? path : (own = WithTrailingSeparator(path));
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
