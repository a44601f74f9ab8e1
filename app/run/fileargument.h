// A prefs.js named on the command line instead of a folder: checked as a file the walk finds is, and
// otherwise refused, so that a mistyped argument never gets another file patched.
#pragma once

#include "FileIO.h"

#include <optional>
#include <string>

// A file argument accepted: its real path (the folder's links followed once, as for a folder argument,
// none at the file itself), and the drive of its folder as the checks opened it, which the patch holds the
// file to.
struct TFileArgument {
    std::string Path;
    std::optional<TVolumeId> Drive;
};

// What became of an argument that is no folder.
struct TFileArgumentCheck {
    std::optional<TFileArgument> File;  // accepted
    std::string Refusal;                // else, when it names something that is not such a file: why
};

// A file is accepted when it is named prefs.js in any letter case, is a regular file itself (not a link,
// folder, FIFO or device), this user may replace it (the walk's rule for leaving read-only files out), and
// is on a local drive (a fixed, removable or RAM disk) whose file system can be written. An argument that
// names nothing at all gives neither a file nor a refusal.
TFileArgumentCheck CheckFileArgument(const std::string& Argument);
