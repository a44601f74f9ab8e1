// Stand-in for the system code page at the edge to the wide (W) calls: texts are UTF-8 inside the program.
#pragma once

#include <string>
#include <string_view>

// UTF-8 to UTF-16 for a W call. A byte that is not valid UTF-8 is carried as a lone low surrogate
// (U+DC00 + byte), and Utf8Of gives the same byte back, so no name is lost on the way in and out.
std::wstring WideOf(std::string_view utf8);
// UTF-16 from a W call to UTF-8; a lone surrogate that stood for a byte becomes that byte again, any other
// lone surrogate (a name Windows allows but UTF-8 cannot carry) is written as its three-byte form.
std::string Utf8Of(std::wstring_view wide);

// The system's own words for an error code (GetLastError's), without the line break it ends them with.
std::string SystemText(unsigned long err);

// The form of a path for the wide file calls: made absolute, '/' turned into '\', and prefixed with
// "\\?\" (or "\\?\UNC\" for a share) so that paths past 260 characters work like any other.
std::wstring ExtendedPathOf(std::string_view utf8);
