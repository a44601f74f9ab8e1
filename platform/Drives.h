// Stand-in for drive letters and GetDriveTypeA: the roots a run probes from A to Z, and the kind of each.
#pragma once

#include <string>
#include <vector>

// The values GetDriveTypeA answers with.
enum : unsigned {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

// The root that stands for a drive letter 'A'..'Z': a folder ending in '/' (the mount point of a file
// system), or an empty text when the letter has no drive.
std::string DriveRootOf(char letter);

// The kind of drive whose root this is; DRIVE_NO_ROOT_DIR for anything that is not a root of the table.
unsigned GetDriveTypeA(const std::string& root);

// One letter of the drive table.
struct TDriveEntry {
    char letter;
    std::string root;  // ends with '/'
    unsigned type;
};

// Replaces the table read from the machine (for tests, or a caller that knows better); an empty
// optional-like call, RestoreDriveTable, goes back to the machine's own.
void ReplaceDriveTable(std::vector<TDriveEntry> table);
void RestoreDriveTable();
