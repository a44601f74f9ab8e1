// What the twins of FileIO (FileIO_posix.cpp, FileIO_win.cpp) get from the source they share, FileIO.cpp:
// the test seams at the points where a save or a read meets the system.
#pragma once

// Where a test may change the file (FileIO.h).
enum class TChangePoint;

// Calls the save step hook, if one is set, at a write or flush step of ReplaceFile.
void SaveStep();
// The error the read fault hook gives the next read (0: none, or no hook set).
int ReadFault();
// Calls the change point hook, if one is set, where another program could change the file being patched.
void ChangePoint(TChangePoint point);
