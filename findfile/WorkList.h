// The folders a walk has still to visit, in the order it visits them.
#pragma once

#include "FolderTree.h"
#include "NameKey.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The order: sorted, the queued folders come in the order of the line-list comparison (CompareText) of their
// whole paths, and paths that compare equal (differing only in letter case) in the order of their bytes, as a
// list sorted after every visit would be; unsorted, in the order they were queued in, first in, first out.
//
// The list is three parts: the folders queued at its front by the current step, then a sorted part, then a
// first-in, first-out part. At the end of each step Settle either sorts it all, or, once Sorted is off, keeps
// the list's order as it stands and goes on first in, first out. The sorted part is a merge of runs: the
// subfolders of one folder are sorted once, among themselves, and the heap of runs keeps the run whose first
// folder comes earliest at its top (first_ when set, which comes before every run of the heap; else the
// heap's front), so each visit costs a few comparisons of names, whatever the depth or the width of the tree.
class TWorkList {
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
    void EndPiece(bool sorted);

    // The end of a step: the folders queued at the front join the list, sorted or in the order they came.
    void Settle(bool sorted);

    bool Empty() const { return !front_ && pieces_.empty() && !first_ && heap_.empty() && fifo_.empty(); }

    // The folders the walk visits after the next one, as far as the list can tell between steps: the rest
    // of the first run (the next one's siblings), or of the list in search order. Where the first runs
    // are the pieces of one large folder, merged, the next after the first run's head is as often another
    // piece's head: the run's next one comes first, then the heads of the runs at the top of the heap
    // from the same folder (the nearer the top, the sooner each comes), then the rest of the run. Each is
    // given to `f(parent, name)` until it answers false.
    template <typename F>
    void Upcoming(F f) const
    {
        if (first_ || !heap_.empty()) {
            // The runs of the heap beside the first: all of it when the first is kept out of it.
            const Run& front = first_ ? *first_ : *heap_.front();
            const size_t from = first_ ? 0 : 1, to = std::min(heap_.size(), from + MergedHeads);
            bool merged = false;
            for (size_t i = from; i < to && !merged; ++i)
                merged = heap_[i]->parent == front.parent;
            if (!merged) {
                front.AfterHead(f);
                return;
            }
            size_t ahead = FirstRunAhead(MergedHeads);
            bool go = true;
            if (ahead > 0)
                front.AfterHead([&](const std::shared_ptr<TFolderNode>& parent, std::string_view name) {
                    go = f(parent, name);
                    return go && --ahead > 0;
                });
            for (size_t i = from; go && i < to; ++i)
                if (heap_[i]->parent == front.parent)
                    go = f(heap_[i]->parent, heap_[i]->Head());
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
        TKeyView key;
        // A folder entered, as the entry it is in its parent.
        static Side Of(const TFolderNode& folder, bool whole)
        {
            const TNameKey& key = folder.Key(whole);
            return {folder.parent.get(), folder.name, {key.collation, key.whole}};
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
        TNameKey headKey;

        // Empty again, its room kept.
        void Clear()
        {
            parent.reset();
            text.clear();
            count = next = at = 0;
            keyed.clear();
            headSize = std::string::npos;
            headKey.collation.clear();
            headKey.made = headKey.whole = false;
        }

        std::string_view Head() const
        {
            if (!keyed.empty())
                return {text.data() + keyed[next].name, keyed[next].nameSize};
            if (headSize == std::string::npos)
                headSize = std::char_traits<char>::length(text.c_str() + at);
            return {text.data() + at, headSize};
        }
        Side HeadSide() const { return {parent.get(), Head(), {}}; }
        // The first item, keyed; whole if `whole`.
        Side KeyedHead(bool whole)
        {
            if (!keyed.empty()) {
                const Item& i = keyed[next];
                return {parent.get(), Head(), {std::string_view(text).substr(i.key, i.keySize)}};
            }
            if (!headKey.made || (whole && !headKey.whole)) {
                headKey.collation.clear();
                headKey.whole = AppendKey(Head(), headKey.collation, whole);
                headKey.made = true;
            }
            return {parent.get(), Head(), {headKey.collation, headKey.whole}};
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
                dir.key = {text.substr(keyed[next].key, keyed[next].keySize), true, true};
            } else if (headKey.made) {
                dir.key = std::move(headKey);
                headKey.made = false;
            }
            at += name.size() + 1;
            headSize = std::string::npos;
            ++next;
            return dir;
        }
    };

    // An item of a run being sorted, with the first bytes of its key that decide as one number, so that
    // most pairs are told apart by one comparison.
    struct Sorting {
        Run::Item item;
        TKeyStart start;
    };

    template <typename KeyedA, typename KeyedB>
    static int Compare(const Side& a, KeyedA keyedA, const Side& b, KeyedB keyedB);
    static bool MayCut();
    static int CompareHeads(Run& ra, Run& rb);
    static int CompareBelow(const Side& a, const Side& b, const TFolderNode* below);
    static bool RunComesLater(const std::unique_ptr<Run>& a, const std::unique_ptr<Run>& b);
    size_t FirstRunAhead(size_t most) const;

    void SortRun(Run& run, bool keepKeys);
    void SettleSorted();
    void PushRun(std::unique_ptr<Run> run);
    void Push(std::unique_ptr<Run> run);
    void PushHeap(std::unique_ptr<Run> run);
    TQueuedDir Pop();
    void Recycle(std::unique_ptr<Run> run);
    std::unique_ptr<Run> NewRun() { return spare_ ? std::move(spare_) : std::make_unique<Run>(); }
    void SinkFirst();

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
    static constexpr size_t MergedHeads = 6;  // the runs of the top four levels of the heap
    std::deque<TQueuedDir> fifo_;
};
