#include "FolderTree.h"

#include "Paths.h"

#include <vector>

std::shared_ptr<TFolderNode> NewFolder(TQueuedDir&& dir, uint64_t serial)
{
    auto folder = std::make_shared<TFolderNode>();
    folder->name = std::move(dir.name);
    folder->key = std::move(dir.key);
    folder->parent = std::move(dir.parent);
    folder->serial = serial;
    if (!folder->parent) {
        folder->pathSize = folder->name.size();
        return folder;
    }
    const TFolderNode& parent = *folder->parent;
    folder->depth = parent.depth + 1;
    folder->pathSize = parent.pathSize + folder->name.size() + 1;
    const TFolderNode* j = parent.jump;
    folder->jump = j && j->jump && parent.depth - j->depth == j->depth - j->jump->depth ? j->jump : &parent;
    return folder;
}

std::string PathBelow(const TFolderNode* parent, std::string_view name, const TFolderNode* below)
{
    std::vector<const TFolderNode*> way;
    for (const TFolderNode* n = parent; n != below; n = n->parent.get())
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
