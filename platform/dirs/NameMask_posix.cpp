// The name mask's upper case over ICU.
#include "NameMask.h"

#include "Utf8.h"

#include <unicode/uchar.h>

std::u32string UpperCodePoints(std::string_view s)
{
    std::u32string out = DecodeUtf8(s);
    for (char32_t& c : out)
        c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
    return out;
}
