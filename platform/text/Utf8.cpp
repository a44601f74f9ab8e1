/*
 * Converts between UTF-8 and code points, and tests for plain ASCII. Decoding accepts only
 * well-formed sequences and turns each other byte into an escape of its own, so it cannot fail on
 * any input.
 */
#include "Utf8.h"

#include <cstdint>
#include <cstring>

namespace {

// Bytes that are not valid UTF-8 become lone low surrogates (U+DC80 + byte), as Python's
// "surrogateescape" does: no byte is lost, so distinct texts stay distinct after decoding.
constexpr char32_t EscapedByte(unsigned char b)
{
    // Only bytes from 0x80 up get here, so the results run from U+DC80 to U+DCFF.
    return 0xDC00u + b;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0, min = 0;
        // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF; with
        // len left at 0 they are escaped, as is a stray continuation byte.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
            cp = b0 & 0x1F;
            min = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            cp = b0 & 0x0F;
            min = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            cp = b0 & 0x07;
            min = 0x10000;
        }
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto bk = static_cast<unsigned char>(s[i + k]);
            ok = (bk & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (bk & 0x3F);
        }
        // The minimum rejects overlong forms such as E0 80 80. Encoded surrogates are rejected
        // too, so ED B2 80 becomes three escapes and is not confused with the escape U+DC80 of a
        // single byte 80.
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) {
            out.push_back(EscapedByte(b0));
            // Only one byte is consumed, so a valid character right after a broken lead survives:
            // E2 41 gives U+DCE2 and then "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// The value is not checked: a surrogate gets the three-byte form, so an escape from DecodeUtf8
// does not become its single byte again here.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsAscii(std::string_view s)
{
    // The bytes are only OR-ed together, and the high bits are tested once at the end; an empty
    // text counts as ASCII. memcpy lets a word be read from any address.
    uint64_t bits = 0;
    size_t i = 0;
    for (; i + sizeof bits <= s.size(); i += sizeof bits) {
        uint64_t word = 0;
        std::memcpy(&word, s.data() + i, sizeof word);
        bits |= word;
    }
    for (; i < s.size(); ++i)
        bits |= static_cast<unsigned char>(s[i]);
    return (bits & 0x8080808080808080U) == 0;
}
