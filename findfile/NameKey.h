// The keys that order a walk's folders: the first level of a name's collation key, made only as far as a
// comparison needs it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The order: two names compare as the bytes of their keys do, where those differ before the last EndBytes of
// either key and before a key's start ends; anything else is left to the comparison of the texts (see
// ComparePrimaries). A key is the first level (the primary weights) of the name's collation key, which is all
// that decides most comparisons of two paths; the paths themselves decide the rest. Its first bytes tell most
// names apart, so a key is made whole only when they do not.
//
// The key comes in these forms, each for where it is kept: TNameKey owns one (a folder entered, a queued
// folder, a run's first name); TKeyView looks at one kept elsewhere (in a run's block of text); a run's
// items keep only where their key lies in that block, and a run being sorted holds the start of each key as
// one number (KeyStartNumber).
struct TNameKey {
    std::string collation;
    bool made = false;   // keys are made when a comparison first needs them
    bool whole = false;  // the whole level, not only its start
};

// A key kept elsewhere, for one comparison.
struct TKeyView {
    std::string_view bytes;
    bool whole = true;  // the whole level, not only its start
};

// The bytes of a key made at first: enough to tell most names apart, however long the names are.
constexpr size_t KeyStartBytes = 8;

// Appends a name's key to `out`: the first level of its collation key, or with `whole` false, perhaps only
// its start; answers whether it is whole.
bool AppendKey(std::string_view name, std::string& out, bool whole);
// A name's key, whole or perhaps only its start.
TNameKey KeyOf(std::string_view name, bool whole);

// ComparePrimaries' answer when a key's start ended before the keys differed.
constexpr int Undecided = 2;
// The last bytes of a level may stand for how its text ends (ICU closes a run of compressed weights there),
// which a longer text holding it would encode otherwise: a difference there does not decide.
constexpr size_t EndBytes = 2;

// Where the first levels of two keys differ before either ends, its sign; else 0, or Undecided when a key's
// start ended before they differed. Nor does a difference in the last bytes of a start decide, which the
// whole level may end just after: a start decides only what its whole key would.
inline int ComparePrimaries(const TKeyView& a, const TKeyView& b)
{
    const size_t na = a.bytes.size() > EndBytes ? a.bytes.size() - EndBytes : 0;
    const size_t nb = b.bytes.size() > EndBytes ? b.bytes.size() - EndBytes : 0;
    const size_t n = std::min(na, nb);
    const auto m = std::mismatch(a.bytes.begin(), a.bytes.begin() + static_cast<ptrdiff_t>(n), b.bytes.begin());
    if (m.first != a.bytes.begin() + static_cast<ptrdiff_t>(n))
        return static_cast<unsigned char>(*m.first) < static_cast<unsigned char>(*m.second) ? -1 : 1;
    return (!a.whole && na == n) || (!b.whole && nb == n) ? Undecided : 0;
}

// The bytes of a whole key that decide (as ComparePrimaries has it), up to eight, as one number, its first
// byte highest: two keys whose numbers differ in the bytes both have are ordered as the numbers are.
struct TKeyStart {
    uint64_t number = 0;
    uint32_t bytes = 0;
};

inline TKeyStart KeyStartNumber(std::string_view key)
{
    TKeyStart s;
    const size_t deciding = key.size() > EndBytes ? key.size() - EndBytes : 0;
    s.bytes = static_cast<uint32_t>(std::min<size_t>(deciding, sizeof s.number));
    for (uint32_t i = 0; i < s.bytes; ++i)
        s.number |= uint64_t{static_cast<unsigned char>(key[i])} << (56 - 8 * i);
    return s;
}

// Whether two key starts decide, and which comes first: -1 or 1, else 0 (the keys must be compared).
inline int CompareKeyStarts(const TKeyStart& a, const TKeyStart& b)
{
    if (const uint32_t n = std::min(a.bytes, b.bytes)) {
        const uint64_t keep = ~uint64_t{0} << (64 - 8 * n);
        if ((a.number & keep) != (b.number & keep))
            return (a.number & keep) < (b.number & keep) ? -1 : 1;
    }
    return 0;
}
