#include "CurrentPath.h"

#include "Paths.h"
#include "FolderTree.h"

void TCurrentPath::Enter(const TFolderNode& folder)
{
    down_.clear();
    const TFolderNode* n = &folder;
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

bool TCurrentPath::Holds(const TFolderNode& n) const
{
    return n.depth < serials_.size() && serials_[n.depth] == n.serial;
}
