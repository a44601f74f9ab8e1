// The path of the folder a walk is in, kept in one buffer that follows it from folder to folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TFolderNode;

// Its invariant: the buffer holds the path of the folder entered last, and at each depth d below its length
// serials_[d] is the serial of the folder whose name ends the buffer's path at that depth; so a folder is
// on the buffer's path exactly when the serial at its depth is its own. Most steps go down one folder or
// over to a sibling, so a step costs the names that change, not the whole path: no path is copied for each
// folder, however deep.
class TCurrentPath {
public:
    // Makes the path that of `folder`, which its parents' serials and path lengths tell apart.
    void Enter(const TFolderNode& folder);
    // The path, ending in the separator.
    const std::string& Text() const { return text_; }

private:
    bool Holds(const TFolderNode& n) const;

    std::string text_;
    std::vector<uint64_t> serials_;         // the serial of the folder whose name ends the path at each depth
    std::vector<const TFolderNode*> down_;  // the folders whose names the buffer lacks, deepest first
};
