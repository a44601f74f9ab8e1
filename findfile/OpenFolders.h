// The folders a walk keeps open, to open their subfolders through them, and the reader that reads ahead of it.
#pragma once

#include "CurrentPath.h"
#include "DirSearch.h"
#include "FolderTree.h"
#include "ReadAhead.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TWorkList;

// For tests: at most this many folders of a walk stay open besides its start, so that a small tree can
// exercise what a large one needs (closing folders, reopening them from an open ancestor); 0 restores
// the default. Applies from the next walk on.
void SetOpenFolderLimitForTests(size_t limit);
// Whether a walk reads folders ahead of itself on a second thread: WhenItPays (the default) once it has
// visited enough folders and the process may open handles enough besides the walk's; Always from the
// first folder on, whatever the limit on open files (for tests); Never (to measure what it gains).
enum class TReadAheadUse { WhenItPays, Always, Never };
void SetReadAheadUse(TReadAheadUse use);
// At most this many folders are read ahead at a time, each holding its handle and perhaps its parent's.
constexpr size_t ReadAheadFolders = 32;

// What it keeps: every folder but the start whose handle is open is in the list of the recently used, at
// most `limit_` of them, most recently used first; the start stays open for the whole walk. A folder whose
// handle was closed is reopened from its nearest open ancestor, one name at a time. When the process runs
// out of handles, the reader's go first, then the least recently used half of the walk's, and fewer are
// kept from then on, so that a low limit on open files costs reopenings, never a folder. This is how bfs
// keeps its descriptors.
class TOpenFolders {
public:
    TOpenFolders();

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
    bool CloseSome();

    // The folder `dir` as reached by the walk, its entries read into `listing`; `failure` says why they could
    // not be, when they could not. The start's read sets `drive`, which every other folder must be on.
    std::shared_ptr<TFolderNode> Enter(TQueuedDir dir, std::shared_ptr<TDirectory>& listing,
                                       std::optional<TVolumeId>& drive, TDirError& failure);

    // The path of the folder entered last, ending in the separator.
    const std::string& Path() const { return path_.Text(); }

    // Asks the reader ahead for the folders the walk visits after the next one, once the walk has visited
    // enough to make a thread worth its start.
    void ReadAhead(const TWorkList& workList, const TVolumeId& drive);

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
    std::shared_ptr<TDirHandle> HandleOf(const std::shared_ptr<TFolderNode>& node, TDirError& why);

private:
    // Whether a reader may start now.
    bool MayReadAhead();

    void CloseOldest()
    {
        TFolderNode* oldest = recent_.oldest;
        recent_.Unlink(oldest);
        oldest->handle.reset();
    }

    TRecentList<TFolderNode> recent_;
    size_t limit_;
    uint64_t entered_ = 0;
    TCurrentPath path_;
    size_t visited_ = 0;
    bool mayReadAhead_ = false;
    std::unique_ptr<TReadAhead> ahead_;  // once started; stopped and joined when the walk ends
};
