// What a run needs of the folders it starts from and meets: the real folder a name leads to, and which
// folder an open handle is, so that one folder reached twice is known as one.
#pragma once

#include "FileIO.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

// The folder `path` names, as a full path without any link on the way (links, and on Windows junctions,
// followed once, here); nullopt when it names no folder that can be opened.
std::optional<std::string> RealFolder(const std::string& path);

// One folder of one file system: two handles with equal ids are the same folder, by whatever path or
// mount they were reached.
struct TFolderId {
    uint64_t Device = 0;
    uint64_t Inode = 0;  // on Windows the file index
    bool operator==(const TFolderId&) const = default;
    bool operator<(const TFolderId& other) const
    {
        return std::tie(Device, Inode) < std::tie(other.Device, other.Inode);
    }
};

// The id of an open folder; nullopt when the system cannot say.
std::optional<TFolderId> FolderIdOf(TNativeHandle folder);
