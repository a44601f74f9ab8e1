// The name mask, the same on every system: ASCII names matched byte by byte, any other name as upper-cased
// code points, which each twin supplies (NameMask_posix.cpp, NameMask_win.cpp).
#include "NameMask.h"

#include "Utf8.h"

#include <string>
#include <string_view>

namespace {

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Wildcard match with one remembered star: linear in the common cases, never exponential.
// `up` gives a name's character in the mask's (upper) case.
template <typename Mask, typename Name, typename Up>
bool Glob(const Mask& mask, const Name& name, Up up)
{
    size_t m = 0, n = 0, starM = Mask::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && (mask[m] == '?' || mask[m] == up(name[n]))) {
            ++m;
            ++n;
        } else if (starM != Mask::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

}  // namespace

TNameMask::TNameMask(std::string_view mask)
{
    matchesAll_ = mask == "*.*" || mask == "*";
    ascii_ = IsAscii(mask);
    if (ascii_)
        for (char c : mask)
            asciiUpper_.push_back(AsciiUpper(c));
    else
        upper_ = UpperCodePoints(mask);
    if (mask.find_first_of("*?") == std::string_view::npos)
        literal_ = ascii_ ? mask.size() : upper_->size();
    mask_ = mask;
}

bool TNameMask::Matches(std::string_view name) const
{
    if (matchesAll_)
        return true;
    // Letter case keeps the number of code points, each of one to four bytes: most names of a folder
    // are told from a plain mask by their length alone.
    if (literal_ && (name.size() < literal_ || name.size() > 4 * literal_))
        return false;
    if (ascii_ && IsAscii(name))
        return Glob(std::string_view(asciiUpper_), name, AsciiUpper);
    if (!upper_)
        upper_ = UpperCodePoints(mask_);
    return Glob(*upper_, UpperCodePoints(name), [](char32_t c) { return c; });
}

bool MatchesMask(std::string_view name, std::string_view mask)
{
    return TNameMask(mask).Matches(name);
}
