// Stand-in for the system's error codes that a directory search answers with (the values of Windows'
// ERROR_ codes), and the error of a folder that could not be opened or read.
#pragma once

#include <string>

// What FindFirst and FindNext answer besides 0. (A file that also includes <windows.h> includes this
// header first: the system defines the same names, with the same values, as macros.)
enum : int {
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,       // gone
    ERROR_TOO_MANY_OPEN_FILES = 4,  // this process (or the system) has no handle left
    ERROR_ACCESS_DENIED = 5,
    ERROR_NOT_SAME_DEVICE = 17,  // on another volume than the walk's
    ERROR_NO_MORE_FILES = 18,
    ERROR_READ_FAULT = 30,  // any other failure to open or read it: an I/O error, a damaged file system ...
    ERROR_DIRECTORY = 267,  // a link or something else than a folder now, where a folder was
};

// Why a folder or an entry could not be opened or read: one of the codes above and the system's own words.
struct TDirError {
    int Code = 0;      // 0 when nothing failed
    std::string Text;  // "Input/output error", "Too many open files" ...
};
