// Our headers come before <windows.h>, whose DRIVE_* macros would otherwise rewrite our names.
#include "Drives.h"
#include "WinText.h"

#include <windows.h>

#include <optional>

static_assert(DRIVE_FIXED == 3 && DRIVE_NO_ROOT_DIR == 1 && DRIVE_RAMDISK == 6);

namespace {

std::optional<std::vector<TDriveEntry>>& Replacement()
{
    static std::optional<std::vector<TDriveEntry>> table;
    return table;
}

}  // namespace

std::string DriveRootOf(char letter)
{
    if (Replacement()) {
        for (const TDriveEntry& e : *Replacement())
            if (e.letter == letter)
                return e.root;
        return {};
    }
    return {letter, ':', '\\'};
}

// GetDriveTypeW answers for the real letters: nothing to map. A letter that GetLogicalDrives does not
// report has no drive, and is not asked about. A root must end with its backslash, as the system wants
// it; "C:" alone would ask for the current folder of drive C instead.
unsigned winapi::GetDriveTypeA(const std::string& root)
{
    if (Replacement()) {
        for (const TDriveEntry& e : *Replacement())
            if (e.root == root)
                return e.type;
        return DRIVE_NO_ROOT_DIR;
    }
    if (root.empty() || root.back() != '\\')
        return DRIVE_NO_ROOT_DIR;
    const char letter = static_cast<char>(root[0] & ~0x20);
    if (root.size() == 3 && root[1] == ':' && letter >= 'A' && letter <= 'Z' &&
        !(::GetLogicalDrives() & (1u << (letter - 'A'))))
        return DRIVE_NO_ROOT_DIR;
    return ::GetDriveTypeW(WideOf(root).c_str());
}

unsigned DriveTypeOfFolder(const std::string& folder)
{
    wchar_t volume[MAX_PATH + 1];
    if (!::GetVolumePathNameW(WideOf(folder).c_str(), volume, MAX_PATH + 1))
        return DRIVE_UNKNOWN;
    return ::GetDriveTypeW(volume);
}

std::vector<std::string> FixedDriveRoots()
{
    std::vector<std::string> roots;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string root = DriveRootOf(letter);
        if (winapi::GetDriveTypeA(root) == DRIVE_FIXED)
            roots.push_back(std::move(root));
    }
    return roots;
}

void ReplaceDriveTable(std::vector<TDriveEntry> table)
{
    Replacement() = std::move(table);
}

void RestoreDriveTable()
{
    Replacement().reset();
}
