// Stand-in for asking the system whether a write would be allowed, without writing: a dry run's look ahead.
#pragma once

#include <string>

// What a write to a path would meet, as far as can be told without trying it.
enum class TWriteProbe {
    Absent,       // nothing there: the folder decides
    Writable,     // a regular file this process may write
    NotWritable,  // a regular file this process may not write (permissions, a read-only mount)
    NotRegular,   // a symbolic link, folder, FIFO or device: never written through
};

// Looks at the path itself (not through a symbolic link) and asks with this process's effective user.
TWriteProbe ProbeWrite(const std::string& path);

// Whether this process may create and replace entries in the folder.
bool MayCreateIn(const std::string& folder);
