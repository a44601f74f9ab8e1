// Stand-in for the system code page's view of 8-bit texts: UTF-8 where valid, with every other byte kept.
#pragma once

#include <string>
#include <string_view>

// Decodes UTF-8 into code points. A byte that is not part of valid UTF-8 becomes a lone low surrogate
// (U+DC00 + byte), as Python's "surrogateescape" does: nothing is lost, so distinct texts stay distinct.
std::u32string DecodeUtf8(std::string_view s);

// Appends the code point as UTF-8 (the inverse of DecodeUtf8 for a valid text).
void AppendUtf8(std::string& out, char32_t c);

// Whether every byte is below 0x80, so that each byte is a code point of its own. Eight bytes at a time:
// the walk asks it of every name it matches or sorts.
bool IsAscii(std::string_view s);
