// The system's rules for the parts of a path, in one place: on Windows '\' and '/' both separate folders,
// and a path may start with a drive letter ("C:"), a share ("\\server\share") or the long form ("\\?\C:\",
// "\\?\UNC\server\share\"), in which '/' is a character of a name like any other. Elsewhere only '/'
// separates, and only "/" is a root.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The separator of the system's paths.
#if defined(_WIN32)
constexpr char PathDelim = '\\';
#else
constexpr char PathDelim = '/';
#endif

// Whether c separates folders in a path of this system.
bool IsPathDelimiter(char c);

// How many characters the root takes at the start of the path, its separator included: "/" (1), "C:\" (3),
// "C:" (2, the current folder of drive C), "\" (1, the root of the current drive), "\\server\share\",
// "\\?\C:\", "\\?\UNC\server\share\"; 0 for a path relative to the current folder.
size_t RootLength(std::string_view path);

// The folder part of the path with its last separator ("C:\x\" of "C:\x\prefs.js"); the root of a path
// that names something right in it ("C:" of "C:prefs.js"); empty when the path has no folder part.
std::string ExtractFilePath(std::string_view path);
// The folder without that last separator, but a root keeps its own ("C:\" of "C:\prefs.js"); empty when
// the path has no folder part.
std::string ExtractFileDir(std::string_view path);
// What follows the folder part: the name of the file or folder the path ends in.
std::string ExtractFileName(std::string_view path);

// The folder with a separator at its end, for a name to be put after it; an empty text becomes the
// separator alone.
std::string IncludeTrailingPathDelimiter(std::string folder);
