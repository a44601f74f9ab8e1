#include "FindFile.h"

#include "DirSearch.h"
#include "MountTable.h"
#include "Paths.h"
#include "Processors.h"
#include "ReadAhead.h"
#include "TextCompare.h"
#include "Utf8.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <string_view>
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
// may hold its parent's handle too), and only where the process may run on a second processor (its
// affinity and its CPU quota): on one, the reader would take the walk's own time.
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
// comparisons of two paths; the paths themselves decide the rest. Its first bytes tell most names apart,
// so a key is made whole only when they do not.
struct TNameKey {
    std::string collation;
    size_t primary = 0;  // its length
    bool made = false;   // keys are made when a comparison first needs them
    bool whole = false;  // the whole level, not only its start
};

// The bytes of a key made at first: enough to tell most names apart, however long the names are.
constexpr size_t KeyStartBytes = 8;

// Appends a name's key for ordering the work list to `out`: the first level (the primary weights) of its
// collation key, or with `whole` false, perhaps only its start; answers whether it is whole.
bool AppendKey(std::string_view name, std::string& out, bool whole)
{
    if (whole) {
        AppendTextPrimaryKey(name, out);
        return true;
    }
    return AppendTextPrimaryKeyStart(name, out, KeyStartBytes).whole;
}

TNameKey KeyOf(std::string_view name, bool whole)
{
    TNameKey k;
    k.whole = AppendKey(name, k.collation, whole);
    k.primary = k.collation.size();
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
    size_t depth = 0;                     // 0 for the start
    size_t pathSize = 0;                  // the length of its path, ending in the separator
    uint64_t serial = 0;                  // which folder of the walk it is: addresses are reused, serials not
    // An ancestor further up, so that the walk up to a common folder takes steps in the logarithm of the
    // depth: how far it reaches depends on the depth alone (the jumps of a skew-binary list), so two
    // folders at one depth jump to one depth. None for the start.
    const TFolderNode* jump = nullptr;
    mutable TNameKey key;  // see Key
    std::shared_ptr<TDirHandle> handle;
    // Among the recently used while recentList is set; a folder lives while a folder below it is queued.
    TFolderNode* newer = nullptr;
    TFolderNode* older = nullptr;
    TRecentList<TFolderNode>* recentList = nullptr;

    // Its name's key, made once a comparison needs it; whole, when its start did not decide.
    const TNameKey& Key(bool whole) const
    {
        if (!key.made || (whole && !key.whole))
            key = KeyOf(name, whole);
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

// The path of the folder the walk is in, in one buffer that follows it from folder to folder. Most steps
// go down one folder or over to a sibling, so a step costs the names that change, not the whole path: no
// path is copied for each folder, however deep.
template <typename Node>
class TCurrentPath {
public:
    // Makes the path that of `folder`, which its parents' serials and path lengths tell apart.
    void Enter(const Node& folder)
    {
        down_.clear();
        const Node* n = &folder;
        for (; n && !Holds(*n); n = n->parent.get())
            down_.push_back(n);
        text_.resize(n ? n->pathSize : 0);
        serials_.resize(n ? n->depth + 1 : 0);
        for (auto it = down_.rbegin(); it != down_.rend(); ++it) {
            text_ += (*it)->name;
            if ((*it)->parent)
                text_ += PathDelim;
            serials_.push_back((*it)->serial);
        }
    }
    const std::string& Text() const { return text_; }

private:
    bool Holds(const Node& n) const { return n.depth < serials_.size() && serials_[n.depth] == n.serial; }

    std::string text_;
    std::vector<uint64_t> serials_;  // the serial of the folder whose name ends the path at each depth
    std::vector<const Node*> down_;  // the folders whose names the buffer lacks, deepest first
};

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
        folder->serial = ++entered_;
        if (!folder->parent) {
            folder->pathSize = folder->name.size();
            path_.Enter(*folder);
            if (Retrying([&] { return listing->Open(folder->name, true); }) == 0)
                drive = listing->Volume();
            return folder;
        }
        TFolderNode& parent = *folder->parent;
        folder->depth = parent.depth + 1;
        folder->pathSize = parent.pathSize + folder->name.size() + 1;
        const TFolderNode* j = parent.jump;
        folder->jump = j && j->jump && parent.depth - j->depth == j->depth - j->jump->depth ? j->jump : &parent;
        path_.Enter(*folder);
        // A folder read ahead is taken whatever happens, so that its place is free again; its listing
        // serves only where the walk could have read the folder itself.
        std::shared_ptr<TDirectory> read = ahead_ ? ahead_->Take(folder->parent->serial, folder->name) : nullptr;
        if (const auto handle = HandleOf(folder->parent, failure)) {
            if (read)
                listing = std::move(read);
            else
                Retrying([&] { return listing->OpenAt(handle, folder->name.c_str(), &drive.value()); });
        } else if (read) {
            Done(std::move(read));
        }
        return folder;
    }

    // The path of the folder entered last, ending in the separator.
    const std::string& Path() const { return path_.Text(); }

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
    uint64_t entered_ = 0;
    TCurrentPath<TFolderNode> path_;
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
    void Add(const std::shared_ptr<TFolderNode>& parent, std::string_view name, bool sorted)
    {
        if (!sorted) {
            fifo_.push_back({parent, std::string(name), {}});
            return;
        }
        if (front_ && front_->parent != parent)
            PushRun(std::move(front_));  // folders queued unsorted, of one parent after another
        if (!front_) {
            front_ = NewRun();
            front_->parent = parent;
        }
        front_->text += name;
        front_->text += '\0';
        ++front_->count;
    }

    // Where the list stands before a folder's subfolders are queued, to drop them again with Drop.
    size_t Mark() const { return fifo_.size(); }
    // Drops what was queued since `mark`: the subfolders of a folder that could not be read to its end.
    void Drop(size_t mark)
    {
        front_.reset();
        pieces_.clear();
        keptKeys_ = 0;
        fifo_.resize(mark);
    }

    // The folders queued at the front so far are one piece of a large folder, more of which follow: they
    // are sorted among themselves (sorted) and kept apart until the step ends. They keep their keys for the
    // comparisons with the other pieces while the folder's keys kept so far take less than KeyRoom; the
    // pieces after that keep only their names, and each one keys its first alone when it is compared, so
    // that the queued subfolders of a very large folder take little more than their names.
    void EndPiece(bool sorted)
    {
        if (!front_)
            return;
        if (sorted) {
            SortRun(*front_, keptKeys_ < KeyRoom);
            keptKeys_ += front_->keyed.size() * sizeof(Run::Item) + front_->text.size();
        }
        pieces_.push_back(std::move(front_));
    }

    void Settle(bool sorted)
    {
        if (sorted) {
            SettleSorted();
        } else if (front_ || !pieces_.empty() || first_ || !heap_.empty()) {
            std::deque<TQueuedDir> list;
            EndPiece(false);
            for (const std::unique_ptr<Run>& run : pieces_)
                while (run->next < run->count)
                    list.push_back(run->Take());
            pieces_.clear();
            keptKeys_ = 0;
            while (first_ || !heap_.empty())
                list.push_back(Pop());
            std::move(fifo_.begin(), fifo_.end(), std::back_inserter(list));
            fifo_ = std::move(list);
        }
    }

    bool Empty() const { return !front_ && pieces_.empty() && !first_ && heap_.empty() && fifo_.empty(); }

    // The folders the walk visits after the next one, as far as the list can tell between steps: the rest
    // of the first run (the next one's siblings), or of the list in search order. Each is given to
    // `f(parent, name)` until it answers false.
    template <typename F>
    void Upcoming(F f) const
    {
        if (first_ || !heap_.empty()) {
            (first_ ? first_ : heap_.front())->AfterHead(f);
        } else {
            for (size_t i = 1; i < fifo_.size(); ++i)
                if (!f(fifo_[i].parent, std::string_view(fifo_[i].name)))
                    return;
        }
    }

    // The first directory of the list; called between steps, when the front part is empty.
    TQueuedDir Take()
    {
        if (first_ || !heap_.empty())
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
        bool whole = true;  // the key is the whole level, not only its start
        // A folder entered, as the entry it is in its parent.
        static Side Of(const TFolderNode& folder, bool whole)
        {
            const TNameKey& key = folder.Key(whole);
            return {folder.parent.get(), folder.name, key.collation, key.primary, key.whole};
        }
    };

    // Queued folders of one parent, sorted among themselves, their names in one block of text, each followed
    // by a zero byte. A run keyed whole keeps their keys after them and an item for each, in the run's
    // order; one that is not keeps just the names, in its order.
    struct Run {
        struct Item {
            uint32_t name, nameSize, key, keySize;
        };
        std::shared_ptr<TFolderNode> parent;
        std::string text;
        size_t count = 0;
        size_t next = 0;                              // the first item not yet taken
        std::vector<Item> keyed;                      // while the run is keyed whole
        size_t at = 0;                                // else where the first item's name starts in the text
        mutable size_t headSize = std::string::npos;  // and its length, once asked
        // A run not keyed whole keys its first item alone, once it is compared with another run's.
        std::string headKey;
        bool headKeyed = false;
        bool headWhole = false;

        // Empty again, its room kept.
        void Clear()
        {
            parent.reset();
            text.clear();
            count = next = at = 0;
            keyed.clear();
            headSize = std::string::npos;
            headKey.clear();
            headKeyed = headWhole = false;
        }

        std::string_view Head() const
        {
            if (!keyed.empty())
                return {text.data() + keyed[next].name, keyed[next].nameSize};
            if (headSize == std::string::npos)
                headSize = std::char_traits<char>::length(text.c_str() + at);
            return {text.data() + at, headSize};
        }
        Side HeadSide() const { return {parent.get(), Head(), {}, 0}; }
        // The first item, keyed; whole if `whole`.
        Side KeyedHead(bool whole)
        {
            if (!keyed.empty()) {
                const Item& i = keyed[next];
                return {parent.get(), Head(), std::string_view(text).substr(i.key, i.keySize), i.keySize};
            }
            if (!headKeyed || (whole && !headWhole)) {
                headKey.clear();
                headWhole = AppendKey(Head(), headKey, whole);
                headKeyed = true;
            }
            return {parent.get(), Head(), headKey, headKey.size(), headWhole};
        }
        // Calls f(parent, name) for the items after the first, in their order, while it answers true.
        template <typename F>
        void AfterHead(F f) const
        {
            if (!keyed.empty()) {
                for (size_t i = next + 1; i < count; ++i)
                    if (!f(parent, std::string_view(text).substr(keyed[i].name, keyed[i].nameSize)))
                        return;
                return;
            }
            size_t at = this->at + Head().size() + 1;
            for (size_t i = next + 1; i < count; ++i) {
                const std::string_view name = text.c_str() + at;
                if (!f(parent, name))
                    return;
                at += name.size() + 1;
            }
        }
        // The first item as a queued directory, taken off the run.
        TQueuedDir Take()
        {
            const std::string_view name = Head();
            TQueuedDir dir{parent, std::string(name), {}};
            if (!keyed.empty()) {
                dir.key = {text.substr(keyed[next].key, keyed[next].keySize), keyed[next].keySize, true, true};
            } else if (headKeyed) {
                dir.key.primary = headKey.size();
                dir.key.collation = std::move(headKey);
                dir.key.made = true;
                dir.key.whole = headWhole;
                headKeyed = false;
            }
            at += name.size() + 1;
            headSize = std::string::npos;
            ++next;
            return dir;
        }
    };

    // The queued paths in the order of the line-list comparison of their whole paths; paths that compare
    // equal (differing only in letter case) come in the order of their bytes. Two paths below one folder
    // compare as what follows it does, so the comparison starts at the two names below their nearest
    // common folder: where their first levels differ before either name ends, that decides it, at no cost
    // that grows with the depth; else (one name a prefix of the other, or equal but for letter case) what
    // follows the common folder is compared whole.
    // A queued name's key is made only when it is the one below the common folder.
    // `keyedA` and `keyedB` give the sides with their keys, which are made only when needed: a key's start
    // first, and the whole key only where the starts do not decide.
    template <typename KeyedA, typename KeyedB>
    static int Compare(const Side& a, KeyedA keyedA, const Side& b, KeyedB keyedB)
    {
        const TFolderNode* below = nullptr;
        if (MayCut()) {
            const std::pair<const TFolderNode*, const TFolderNode*> belowCommon = BelowCommonFolder(a.parent, b.parent);
            const TFolderNode* const u = belowCommon.first;
            const TFolderNode* const v = belowCommon.second;
            const auto primaries = [&](bool whole) {
                const Side x = u ? Side::Of(*u, whole) : keyedA(whole);
                const Side y = v ? Side::Of(*v, whole) : keyedB(whole);
                return ComparePrimaries(x, y);
            };
            int r = primaries(false);
            if (r == Undecided)
                r = primaries(true);
            if (r != 0)
                return r;
            below = u ? u->parent.get() : a.parent;
        }
        return CompareBelow(a, b, below);
    }

    // Whether two paths below one folder compare as what follows it does (see CompareTextSkipsCommonFolders).
    static bool MayCut()
    {
        static const bool mayCut = CompareTextSkipsCommonFolders();
        return mayCut;
    }

    // The first items of two runs.
    static int CompareHeads(Run& ra, Run& rb)
    {
        return Compare(
            ra.HeadSide(), [&](bool whole) { return ra.KeyedHead(whole); }, rb.HeadSide(),
            [&](bool whole) { return rb.KeyedHead(whole); });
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

    // Where the first levels of two keys differ before either ends, its sign; else 0, or Undecided when a
    // key's start ended before they differed. The last bytes of a level may stand for how its text ends
    // (ICU closes a run of compressed weights there), which a longer text holding it would encode
    // otherwise: a difference there does not decide. Nor does one in the last bytes of a start, which the
    // whole level may end just after: a start decides only what its whole key would.
    static constexpr int Undecided = 2;
    static constexpr size_t EndBytes = 2;
    static int ComparePrimaries(const Side& a, const Side& b)
    {
        const size_t na = a.primary > EndBytes ? a.primary - EndBytes : 0;
        const size_t nb = b.primary > EndBytes ? b.primary - EndBytes : 0;
        const size_t n = std::min(na, nb);
        const auto m = std::mismatch(a.key.begin(), a.key.begin() + static_cast<ptrdiff_t>(n), b.key.begin());
        if (m.first != a.key.begin() + static_cast<ptrdiff_t>(n))
            return static_cast<unsigned char>(*m.first) < static_cast<unsigned char>(*m.second) ? -1 : 1;
        return (!a.whole && na == n) || (!b.whole && nb == n) ? Undecided : 0;
    }

    // The paths compared by what follows the folder `below` that they share (nullptr: whole).
    static int CompareBelow(const Side& a, const Side& b, const TFolderNode* below)
    {
        const std::string x = PathBelow(a.parent, a.name, below), y = PathBelow(b.parent, b.name, below);
        const int r = CompareText(x, y);
        return r != 0 ? r : x.compare(y);
    }

    // Sorts the run's items; with `keepKeys` a run of several keeps their keys for its later comparisons.
    void SortRun(Run& run, bool keepKeys)
    {
        if (run.count < 2) {
            if (!keepKeys)
                run.text.shrink_to_fit();
            return;
        }
        const size_t namesEnd = run.text.size();
        // A few names of one folder cost less compared with one another than keyed: in one folder the
        // order is the text comparison's of the names, which their keys only hasten. Such a run keys each
        // of its names only once it is the first and the heap compares it.
        const bool byText = run.count <= SmallRun && MayCut() && IsAscii(run.text);
        sorting_.clear();
        for (size_t at = 0; at < namesEnd;) {
            const std::string_view name = run.text.c_str() + at;
            const auto key = static_cast<uint32_t>(run.text.size());
            const size_t size = byText ? 0 : AppendTextPrimaryKey(name, run.text);
            sorting_.push_back(SortingOf(
                {static_cast<uint32_t>(at), static_cast<uint32_t>(name.size()), key, static_cast<uint32_t>(size)},
                run.text));
            at += name.size() + 1;
        }
        const std::string_view text = run.text;
        if (byText) {
            std::sort(sorting_.begin(), sorting_.end(), [&](const Sorting& a, const Sorting& b) {
                const std::string_view x = text.substr(a.item.name, a.item.nameSize);
                const std::string_view y = text.substr(b.item.name, b.item.nameSize);
                const int r = CompareValidUtf8Text(x, y);
                return r != 0 ? r < 0 : x < y;
            });
        } else {
            const auto sideOf = [&](const Run::Item& i) {
                return Side{run.parent.get(), text.substr(i.name, i.nameSize), text.substr(i.key, i.keySize),
                            i.keySize};
            };
            std::sort(sorting_.begin(), sorting_.end(), [&](const Sorting& a, const Sorting& b) {
                if (const uint32_t n = std::min(a.startBytes, b.startBytes)) {
                    const uint64_t keep = ~uint64_t{0} << (64 - 8 * n);
                    if ((a.start & keep) != (b.start & keep))
                        return (a.start & keep) < (b.start & keep);
                }
                const Side x = sideOf(a.item), y = sideOf(b.item);
                return Compare(
                           x, [&](bool) { return x; }, y, [&](bool) { return y; }) < 0;
            });
        }
        run.headKeyed = false;
        run.headSize = std::string::npos;
        if (keepKeys && !byText) {
            run.keyed.clear();
            run.keyed.reserve(sorting_.size());
            for (const Sorting& i : sorting_)
                run.keyed.push_back(i.item);
            return;
        }
        // The names alone in their order, in just the room they need.
        std::string sorted;
        sorted.reserve(namesEnd);
        for (const Sorting& i : sorting_)
            sorted.append(text.substr(i.item.name, i.item.nameSize + 1));
        run.text = std::move(sorted);
    }

    // An item of a run being sorted, with the first bytes of its key that decide (as ComparePrimaries
    // has it) as one number, so that most pairs are told apart by one comparison.
    struct Sorting {
        Run::Item item;
        uint64_t start = 0;
        uint32_t startBytes = 0;
    };

    static Sorting SortingOf(const Run::Item& item, std::string_view text)
    {
        Sorting s{item};
        const size_t deciding = item.keySize > EndBytes ? item.keySize - EndBytes : 0;
        s.startBytes = static_cast<uint32_t>(std::min<size_t>(deciding, sizeof s.start));
        for (uint32_t i = 0; i < s.startBytes; ++i)
            s.start |= uint64_t{static_cast<unsigned char>(text[item.key + i])} << (56 - 8 * i);
        return s;
    }

    // At the end of a sorted step: the folder's subfolders, whole or in pieces, and the folders queued
    // unsorted join the heap as runs of their own.
    void SettleSorted()
    {
        if (front_ && pieces_.empty())
            PushRun(std::move(front_));
        EndPiece(true);
        for (std::unique_ptr<Run>& run : pieces_)
            Push(std::move(run));
        pieces_.clear();
        keptKeys_ = 0;
        for (TQueuedDir& dir : fifo_)
            Add(dir.parent, dir.name, true);
        fifo_.clear();
        if (front_)
            PushRun(std::move(front_));
    }

    // A folder's subfolders read whole, sorted and keyed, as one run of the heap.
    void PushRun(std::unique_ptr<Run> run)
    {
        SortRun(*run, true);
        Push(std::move(run));
    }

    // Most steps go down into the folder just visited, whose subfolders then come before every other
    // run: the run that comes first is kept out of the heap, so that such a step costs one comparison
    // with it, or with the heap's first, instead of one for each level of the heap on its way in and out.
    void Push(std::unique_ptr<Run> run)
    {
        std::unique_ptr<Run>* first = first_ ? &first_ : heap_.empty() ? nullptr : &heap_.front();
        if (first && RunComesLater(run, *first)) {
            PushHeap(std::move(run));
            return;
        }
        if (first_)
            PushHeap(std::move(first_));
        first_ = std::move(run);
    }

    void PushHeap(std::unique_ptr<Run> run)
    {
        heap_.push_back(std::move(run));
        std::push_heap(heap_.begin(), heap_.end(), RunComesLater);
    }

    static bool RunComesLater(const std::unique_ptr<Run>& a, const std::unique_ptr<Run>& b)
    {
        return CompareHeads(*a, *b) > 0;
    }

    // The first folder of the first run. The run's next one most often still comes before every other
    // run (it is the sibling of the folder taken, and a walk goes down before it goes back up), so the run
    // sinks from the top only as far as it must: two comparisons, where taking it out and putting it back
    // would cost some for each level of the heap.
    TQueuedDir Pop()
    {
        if (first_) {
            TQueuedDir dir = first_->Take();
            if (first_->next == first_->count)
                Recycle(std::move(first_));
            else if (!heap_.empty() && RunComesLater(first_, heap_.front()))
                PushHeap(std::move(first_));
            return dir;
        }
        Run& run = *heap_.front();
        TQueuedDir dir = run.Take();
        if (run.next == run.count) {
            std::pop_heap(heap_.begin(), heap_.end(), RunComesLater);
            Recycle(std::move(heap_.back()));
            heap_.pop_back();
        } else {
            SinkFirst();
        }
        return dir;
    }

    // A run taken to its end is kept for the next folder's subfolders, so that queuing them allocates
    // nothing; one that grew large for a large folder is freed.
    void Recycle(std::unique_ptr<Run> run)
    {
        constexpr size_t KeptRoom = 4096;
        if (spare_ || run->text.capacity() > KeptRoom || run->keyed.capacity() * sizeof(Run::Item) > KeptRoom)
            return;
        run->Clear();
        spare_ = std::move(run);
    }

    std::unique_ptr<Run> NewRun() { return spare_ ? std::move(spare_) : std::make_unique<Run>(); }

    void SinkFirst()
    {
        const size_t n = heap_.size();
        for (size_t i = 0;;) {
            size_t first = i;
            for (const size_t child : {2 * i + 1, 2 * i + 2})
                if (child < n && RunComesLater(heap_[first], heap_[child]))
                    first = child;
            if (first == i)
                return;
            std::swap(heap_[i], heap_[first]);
            i = first;
        }
    }

    std::unordered_set<std::string> mountPoints_;
    std::unique_ptr<Run> front_;                // none while nothing is queued at the front
    std::vector<std::unique_ptr<Run>> pieces_;  // the earlier pieces of the folder of this step
    std::unique_ptr<Run> first_;                // when set, it comes before every run of the heap
    std::unique_ptr<Run> spare_;                // an empty run, its room kept
    std::vector<std::unique_ptr<Run>> heap_;
    std::vector<Sorting> sorting_;  // room for sorting one run, reused
    size_t keptKeys_ = 0;           // what the pieces of this step's folder take, while they keep their keys
    static constexpr size_t KeyRoom = size_t{1} << 20;
    static constexpr size_t SmallRun = 16;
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
        mayReadAhead_ = UsableProcessors() > 1 && TDirHandle::Limit() >= limit_ + ReadAheadHandles;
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
        if (!ahead_->Asked(parent->serial, name))
            ahead_->Ask(parent->serial, parent->handle, name);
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
            ScanDirectory(Directory);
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

// The matches of one folder, gathered piece by piece of its listing and listed once it is read to its end.
struct TzkFindFile::TMatches {
    std::vector<std::string> paths;
    uint32_t size = 0;
    int32_t dirs = 0, files = 0;
    // Where the entries that the search itself could not look at begin and end among the listing's
    // unexamined ones, piece by piece: a folder names those after the subfolders it could not look at.
    std::vector<std::pair<size_t, size_t>> searched;
};

namespace {

// The listing of a walk holds what one read of this size gives: about 6 000 entries of names of 17 bytes,
// so that a folder of millions is never held whole, and nearly every other folder is read in one piece.
constexpr size_t ListingPieceBytes = size_t{1} << 18;
size_t ListingPiece = ListingPieceBytes;

}  // namespace

void SetListingPieceForTests(size_t bytes)
{
    ListingPiece = bytes == 0 ? ListingPieceBytes : bytes;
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
    reused->ReadInPieces(ListingPiece);
    while (!workList.Empty()) {
        TQueuedDir dir = workList.Take();
        // The subfolders are queued as the setting was before the folder's OnNewPath.
        const bool sorted = Sorted;
        // One read serves both the subdirectories and the matches. The starting folder may be reached
        // through a link its caller named; a folder found by the walk never is.
        std::shared_ptr<TDirectory> listing = reused;
        TDirError failure;
        const std::shared_ptr<TFolderNode> folder = openFolders.Enter(std::move(dir), listing, drive, failure);
        if (failure.Code == 0)
            failure = listing->Error();
        if (failure.Code == ERROR_NOT_SAME_DEVICE) {
            // Mounted there, or moved over a mount point, since the walk began: neither listed nor walked.
            Skip(openFolders.Path(), skOtherDrive, failure.Text);
        } else {
            if (listing->Handle() && failure.Code == 0)
                openFolders.Keep(folder, listing->Handle());
            else
                listing = std::make_shared<TDirectory>();  // nothing of it is listed
            ScanFolder(workList, openFolders.Path(), folder, listing, failure, sorted);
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

void TzkFindFile::ScanFolder(TWorkList& workList, const std::string& dir, const std::shared_ptr<TFolderNode>& folder,
                             const std::shared_ptr<TDirectory>& listing, TDirError failure, bool sorted)
{
    if (!NewPath(dir))
        return;
    const bool ownSearch = Filter.find(PathDelim) != std::string::npos;
    TMatches matches;
    if (!IsUnreadable(failure)) {
        const size_t mark = workList.Mark();
        for (;;) {
            AddSubdirectories(workList, dir, *listing, folder, sorted);
            if (!ownSearch) {
                const size_t from = listing->Unexamined().size();
                TSearchRec rec;
                Collect(dir, rec, FindFirstIn(listing, FilterMask(), SearchAttr, rec), matches);
                if (const size_t to = listing->Unexamined().size(); to != from)
                    matches.searched.emplace_back(from, to);
            }
            if (!listing->NextPiece())
                break;
            workList.EndPiece(Sorted);
        }
        if (listing->Error().Code != 0) {
            // Its earlier pieces are not the folder: nothing of it is listed or walked.
            failure = listing->Error();
            workList.Drop(mark);
            matches = {};
        }
    }
    Finish(dir, listing.get(), failure, matches);
}

void TzkFindFile::AddSubdirectories(TWorkList& workList, const std::string& path, TDirectory& listing,
                                    const std::shared_ptr<TFolderNode>& folder, bool sorted)
{
    for (size_t i = 0; i < listing.Count(); ++i) {
        if (!listing.IsSubdirectory(i))
            continue;
        const std::string_view name = listing.Name(i);
        if (!workList.IsMountPoint(path, name)) {
            workList.Add(folder, name, sorted);
        }
    }
}

const std::shared_ptr<const TNameMask>& TzkFindFile::FilterMask()
{
    if (!filterMask_ || filterMaskText_ != Filter) {
        filterMask_ = std::make_shared<const TNameMask>(Filter);
        filterMaskText_ = Filter;
    }
    return filterMask_;
}

bool TzkFindFile::NewPath(const std::string& dir)
{
    if (OnNewPath)
        OnNewPath(this, dir, Aborted);
    return !Aborted;
}

void TzkFindFile::ScanDirectory(const std::string& path)
{
    const std::string dir = WithTrailingSeparator(path);
    if (!NewPath(dir))
        return;
    // A filter naming a subfolder searches there, so it needs a search of its own.
    const bool ownSearch = Filter.find(PathDelim) != std::string::npos;
    std::shared_ptr<TDirectory> listing;
    TDirError failure;
    TMatches matches;
    if (!ownSearch) {
        listing = std::make_shared<TDirectory>();
        listing->Open(dir);
        failure = listing->Error();
        if (!IsUnreadable(failure)) {
            TSearchRec rec;
            Collect(dir, rec, FindFirstIn(listing, Filter, SearchAttr, rec), matches);
        }
    }
    Finish(dir, listing.get(), failure, matches);
}

void TzkFindFile::Collect(const std::string& dir, TSearchRec& rec, int found, TMatches& matches)
{
    while (found == 0) {
        if (rec.Name != "." && rec.Name != ".." && PassesReadOnlyRule(rec.Attr)) {
            matches.paths.push_back(dir + rec.Name);
            if (rec.Attr & faDirectory)
                ++matches.dirs;
            else
                ++matches.files;
            matches.size += rec.Size;
        }
        found = FindNext(rec);
    }
    FindClose(rec);
}

void TzkFindFile::Finish(const std::string& dir, const TDirectory* listing, const TDirError& failure, TMatches& matches)
{
    if (IsUnreadable(failure)) {
        Skip(dir, skUnreadable, failure.Text);
        return;
    }
    if (Filter.find(PathDelim) != std::string::npos) {
        TSearchRec rec;
        Collect(dir, rec, FindFirst(dir + Filter, SearchAttr, rec), matches);
    }
    if (Sorted)
        std::sort(matches.paths.begin(), matches.paths.end(), ComesBefore);
    for (const std::string& match : matches.paths)
        Files->Add(match);
    DirCount += matches.dirs;
    FileCount += matches.files;
    TotalSize += matches.size;
    if (!listing)
        return;
    // Those its subfolders' look-up could not look at first, then those of the search, as they were met.
    const std::vector<TDirectory::TUnexamined>& unexamined = listing->Unexamined();
    size_t i = 0;
    for (const auto& [from, to] : matches.searched) {
        for (; i < from; ++i)
            Skip(dir + unexamined[i].Name, skUnreadable, unexamined[i].Text);
        i = to;
    }
    for (; i < unexamined.size(); ++i)
        Skip(dir + unexamined[i].Name, skUnreadable, unexamined[i].Text);
    for (const auto& [from, to] : matches.searched)
        for (size_t j = from; j < to; ++j)
            Skip(dir + unexamined[j].Name, skUnreadable, unexamined[j].Text);
}
