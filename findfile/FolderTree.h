// The folders a walk has reached, as a tree linked upwards, so that two queued folders can be compared by
// the names below their nearest common folder instead of by whole paths.
#pragma once

#include "NameKey.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// A jump pointer: each folder but the start points to an ancestor whose depth depends on its own depth
// alone, as in a skew-binary list: its parent, unless the parent's jump and that jump's own jump span equal
// distances, in which case it is that jump's jump. So two folders at one depth jump to one depth, and any
// ancestor is reached in steps that grow with the logarithm of the depth.

class TDirHandle;
template <typename Node>
struct TRecentList;

// A folder the walk has reached: its name and, while it is among the recently used, its open handle.
// Queued subfolders keep their parent alive, so that a folder whose handle has been closed is reopened
// from its nearest open ancestor one name at a time, never by its whole path: no link is followed below
// the start and no path length limit applies. Its name's key orders its descendants against others.
struct TFolderNode {
    std::shared_ptr<TFolderNode> parent;  // none for the start folder, which stays open for the whole walk
    std::string name;                     // for the start: its path, ending in the separator
    size_t depth = 0;                     // 0 for the start
    size_t pathSize = 0;                  // the length of its path, ending in the separator
    uint64_t serial = 0;                  // which folder of the walk it is: addresses are reused, serials not
    const TFolderNode* jump = nullptr;    // see above; none for the start
    mutable TNameKey key;                 // see Key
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
    ~TFolderNode();
};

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

inline TFolderNode::~TFolderNode()
{
    if (recentList)
        recentList->Unlink(this);
}

// A directory still to visit: its name in the folder it is in (for the start: its path), and once the
// list is sorted, its name's key.
struct TQueuedDir {
    std::shared_ptr<TFolderNode> parent;
    std::string name;
    TNameKey key;
};

// The folder `dir` as the walk enters it, the `serial`th of the walk: its depth, its path's length and its
// jump follow from its parent's.
std::shared_ptr<TFolderNode> NewFolder(TQueuedDir&& dir, uint64_t serial);

// What follows the folder `below` (nullptr: the whole path, as queued) in the path of `name` in `parent`.
std::string PathBelow(const TFolderNode* parent, std::string_view name, const TFolderNode* below);

// The ancestor of `folder` (or itself) at `depth`.
inline const TFolderNode* AncestorAt(const TFolderNode* folder, size_t depth)
{
    while (folder->depth > depth)
        folder = folder->jump->depth >= depth ? folder->jump : folder->parent.get();
    return folder;
}

// On the paths of entries of the folders p and q, the folders just below their nearest common folder;
// nullptr for a side whose entry is itself in the common folder.
inline std::pair<const TFolderNode*, const TFolderNode*> BelowCommonFolder(const TFolderNode* p, const TFolderNode* q)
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
