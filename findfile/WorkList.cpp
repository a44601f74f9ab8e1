#include "WorkList.h"

#include "TextCompare.h"
#include "Utf8.h"

#include <algorithm>
#include <iterator>
#include <utility>

void TWorkList::EndPiece(bool sorted)
{
    if (!front_)
        return;
    if (sorted) {
        SortRun(*front_, keptKeys_ < KeyRoom);
        keptKeys_ += front_->keyed.size() * sizeof(Run::Item) + front_->text.size();
    }
    pieces_.push_back(std::move(front_));
}

void TWorkList::Settle(bool sorted)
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

// Two paths below one folder compare as what follows it does, so the comparison starts at the two names
// below their nearest common folder: where their first levels differ before either name ends, that decides
// it, at no cost that grows with the depth; else (one name a prefix of the other, or equal but for letter
// case) what follows the common folder is compared whole. A queued name's key is made only when it is the one
// below the common folder. `keyedA` and `keyedB` give the sides with their keys, which are made only when
// needed: a key's start first, and the whole key only where the starts do not decide.
template <typename KeyedA, typename KeyedB>
int TWorkList::Compare(const Side& a, KeyedA keyedA, const Side& b, KeyedB keyedB)
{
    const TFolderNode* below = nullptr;
    if (MayCut()) {
        const std::pair<const TFolderNode*, const TFolderNode*> belowCommon = BelowCommonFolder(a.parent, b.parent);
        const TFolderNode* const u = belowCommon.first;
        const TFolderNode* const v = belowCommon.second;
        const auto primaries = [&](bool whole) {
            const Side x = u ? Side::Of(*u, whole) : keyedA(whole);
            const Side y = v ? Side::Of(*v, whole) : keyedB(whole);
            return ComparePrimaries(x.key, y.key);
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
bool TWorkList::MayCut()
{
    static const bool mayCut = CompareTextSkipsCommonFolders();
    return mayCut;
}

// The first items of two runs.
int TWorkList::CompareHeads(Run& ra, Run& rb)
{
    return Compare(
        ra.HeadSide(), [&](bool whole) { return ra.KeyedHead(whole); }, rb.HeadSide(),
        [&](bool whole) { return rb.KeyedHead(whole); });
}

// How many of the first run's items after its head come before every other run, up to `most`: the folders
// the walk visits after the next one before it turns to another run. Called where the heap holds runs of
// the same folder (its pieces), so that the first run may or may not go on with the walk's next step. A run
// that keeps no keys (the later pieces of a very large folder) gives none: keying its next name at every
// step cost more than the folders read ahead gained.
size_t TWorkList::FirstRunAhead(size_t most) const
{
    Run& front = first_ ? *first_ : *heap_.front();
    const size_t from = first_ ? 0 : 1;
    if (heap_.size() <= from || front.keyed.empty())
        return 0;
    // The other run that comes first: the top of the heap, or the first of the top's two children.
    Run& other =
        heap_.size() > from + 1 && RunComesLater(heap_[from], heap_[from + 1]) ? *heap_[from + 1] : *heap_[from];
    size_t ahead = 0;
    size_t index = front.next;
    TNameKey key;
    front.AfterHead([&](const std::shared_ptr<TFolderNode>& parent, std::string_view name) {
        ++index;
        const auto keyed = [&](bool whole) {
            if (!front.keyed.empty()) {
                const Run::Item& i = front.keyed[index];
                return Side{parent.get(), name, {std::string_view(front.text).substr(i.key, i.keySize)}};
            }
            if (!key.made || (whole && !key.whole)) {
                key.collation.clear();
                key.whole = AppendKey(name, key.collation, whole);
                key.made = true;
            }
            return Side{parent.get(), name, {key.collation, key.whole}};
        };
        key.made = false;
        if (Compare(Side{parent.get(), name, {}}, keyed, other.HeadSide(),
                    [&](bool whole) { return other.KeyedHead(whole); }) > 0)
            return false;
        return ++ahead < most;
    });
    return ahead;
}

// The paths compared by what follows the folder `below` that they share (nullptr: whole).
int TWorkList::CompareBelow(const Side& a, const Side& b, const TFolderNode* below)
{
    const std::string x = PathBelow(a.parent, a.name, below), y = PathBelow(b.parent, b.name, below);
    const int r = CompareText(x, y);
    return r != 0 ? r : x.compare(y);
}

// Sorts the run's items; with `keepKeys` a run of several keeps their keys for its later comparisons.
void TWorkList::SortRun(Run& run, bool keepKeys)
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
        const Run::Item item{static_cast<uint32_t>(at), static_cast<uint32_t>(name.size()), key,
                             static_cast<uint32_t>(size)};
        sorting_.push_back({item, KeyStartNumber(std::string_view(run.text).substr(key, size))});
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
            return Side{run.parent.get(), text.substr(i.name, i.nameSize), {text.substr(i.key, i.keySize)}};
        };
        std::sort(sorting_.begin(), sorting_.end(), [&](const Sorting& a, const Sorting& b) {
            if (const int r = CompareKeyStarts(a.start, b.start))
                return r < 0;
            const Side x = sideOf(a.item), y = sideOf(b.item);
            return Compare(
                       x, [&](bool) { return x; }, y, [&](bool) { return y; }) < 0;
        });
    }
    run.headKey.made = false;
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

// At the end of a sorted step: the folder's subfolders, whole or in pieces, and the folders queued
// unsorted join the heap as runs of their own.
void TWorkList::SettleSorted()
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
void TWorkList::PushRun(std::unique_ptr<Run> run)
{
    SortRun(*run, true);
    Push(std::move(run));
}

// Most steps go down into the folder just visited, whose subfolders then come before every other
// run: the run that comes first is kept out of the heap, so that such a step costs one comparison
// with it, or with the heap's first, instead of one for each level of the heap on its way in and out.
void TWorkList::Push(std::unique_ptr<Run> run)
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

void TWorkList::PushHeap(std::unique_ptr<Run> run)
{
    heap_.push_back(std::move(run));
    std::push_heap(heap_.begin(), heap_.end(), RunComesLater);
}

bool TWorkList::RunComesLater(const std::unique_ptr<Run>& a, const std::unique_ptr<Run>& b)
{
    return CompareHeads(*a, *b) > 0;
}

// The first folder of the first run. The run's next one most often still comes before every other
// run (it is the sibling of the folder taken, and a walk goes down before it goes back up), so the run
// sinks from the top only as far as it must: two comparisons, where taking it out and putting it back
// would cost some for each level of the heap.
TQueuedDir TWorkList::Pop()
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
void TWorkList::Recycle(std::unique_ptr<Run> run)
{
    constexpr size_t KeptRoom = 4096;
    if (spare_ || run->text.capacity() > KeptRoom || run->keyed.capacity() * sizeof(Run::Item) > KeptRoom)
        return;
    run->Clear();
    spare_ = std::move(run);
}

void TWorkList::SinkFirst()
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
