// What the twins of FileIO (FileIO_posix.cpp, FileIO_win.cpp) get from the source they share, FileIO.cpp:
// the test seams at the points where a save or a read meets the system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Where a test may change the file (FileIO.h).
enum class TChangePoint;

// Calls the save step hook, if one is set, at a write or flush step of ReplaceFile.
void SaveStep();
// The error the read fault hook gives the next read (0: none, or no hook set).
int ReadFault();
// The temporary names of new files: ".prefs.js.unblurbed-Ab3xYz" for "prefs.js", hidden, saying whose
// they are, and never the name of a file the walk lists. TemporaryNameOf makes one of random bytes;
// IsTemporaryNameOf knows one such a name could be, so that a later run finds what a killed one left.
inline constexpr size_t TemporaryLetters = 6;
std::string TemporaryNameOf(const std::string& name, const unsigned char (&random)[TemporaryLetters]);
bool IsTemporaryNameOf(std::string_view entry, const std::string& name);
// Calls the change point hook, if one is set, where another program could change the file being patched.
void ChangePoint(TChangePoint point);
