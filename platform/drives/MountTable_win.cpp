#include "MountTable.h"

// Windows has no mount table to read: a folder that shows another volume is a reparse point (a mount
// point or junction), and the directory listing leaves every reparse point out, so a walk never enters one.

std::vector<TMountEntry> ParseMountInfo(std::string_view)
{
    return {};
}

std::string ReadMountInfoText(const std::string&)
{
    return {};
}

std::vector<TMountEntry> ReadMountTable(const std::string&)
{
    return {};
}

std::unordered_set<std::string> MountPointsBelow(const std::string&, const std::vector<TMountEntry>&)
{
    return {};
}
