// Stand-in for the locale comparison behind sorted line lists: the user's locale, letter case ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Compares two 8-bit texts (UTF-8 where valid) by the user's collation with letter case ignored.
// Returns 0 only for texts that differ at most in letter case; any other difference orders them,
// so a sorted list never merges two distinct names that merely share a collation weight.
int CompareText(std::string_view a, std::string_view b);

// A text's comparison key, computed once so that many comparisons of the same text stay cheap.
// Comparing two keys gives the same sign as CompareText on their texts.
struct TTextSortKey {
    std::string collation;  // the collator's sort key, compared as bytes
    std::u32string folded;  // the case-folded code points, the tie-breaker
};

// The key of one text; worth it when the text takes part in many comparisons (a sort, a queue).
TTextSortKey MakeTextSortKey(std::string_view text);
// Negative, zero or positive as a sorts before, equal to or after b; the same sign as CompareText.
int CompareTextSortKeys(const TTextSortKey& a, const TTextSortKey& b);
// Appends the first level of the text's key (the weights that tell letters apart, before accents and letter
// case: the bytes of MakeTextSortKey(text).collation up to the end of that level) to `out`, and answers its
// length; for a caller that keeps many keys in one block and orders by that level first. An ASCII text is
// handed to the collator without the general conversion and without allocating. `text` may lie inside
// `out`: it is read before `out` grows.
size_t AppendTextPrimaryKey(std::string_view text, std::string& out);
// The start of that first level, for a caller that can often tell two texts apart by their first bytes: at
// least its first `most` bytes (all of it when it is shorter), exactly as AppendTextPrimaryKey writes them.
// Long texts cost their start alone, not their whole length.
struct TPrimaryKeyStart {
    size_t size;  // the bytes appended
    bool whole;   // they are known to be the whole level (else there are more than `most`, perhaps no more)
};
TPrimaryKeyStart AppendTextPrimaryKeyStart(std::string_view text, std::string& out, size_t most);

// CompareText for two texts that are both valid UTF-8, compared in place: the collator stops at the first
// difference that decides, so two long texts that differ early cost little.
int CompareValidUtf8Text(std::string_view a, std::string_view b);

// Whether two texts that begin with the same run of folders (the same bytes up to a "/") compare as what
// follows that run does, so a comparison may skip it: true unless the locale weighs accents from the end
// of the text, as Canadian French does.
bool CompareTextSkipsCommonFolders();

// The locale the comparison follows: from LC_ALL, LC_COLLATE or LANG, or "" for the root locale.
std::string CollationLocaleName();
