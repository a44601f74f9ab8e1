#include "TextCompare.h"

#include "Utf8.h"

#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/uiter.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::u16string ToUtf16(const std::u32string& cps)
{
    std::u16string out;
    out.reserve(cps.size());
    for (char32_t c : cps) {
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::u32string CaseFold(std::u32string cps)
{
    for (char32_t& c : cps)
        c = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
    return cps;
}

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};

UCollator* OpenCollator(const std::string& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        c = ucol_open("", &status);
    }
    if (U_FAILURE(status) || !c)
        std::abort();  // ICU without its root collation data is a broken installation
    // Secondary strength: accents count, letter case does not.
    ucol_setStrength(c, UCOL_SECONDARY);
    return c;
}

const UCollator* Collator()
{
    static const std::unique_ptr<UCollator, CollatorCloser> collator(OpenCollator(CollationLocaleName()));
    return collator.get();
}

// The same collator at its first level alone: its keys are the first level of the full ones, written without
// the rest.
const UCollator* PrimaryCollator()
{
    static const std::unique_ptr<UCollator, CollatorCloser> collator([] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_clone(Collator(), &status);
        if (U_FAILURE(status) || !c)
            std::abort();  // out of memory
        ucol_setStrength(c, UCOL_PRIMARY);
        return c;
    }());
    return collator.get();
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

int CompareFolded(const std::u32string& a, const std::u32string& b)
{
    return Sign(a.compare(b));
}

}  // namespace

std::string CollationLocaleName()
{
    std::string name;
    for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            name = v;
            break;
        }
    }
    name = name.substr(0, name.find_first_of(".@"));  // drop the code set and modifier: en_US.UTF-8 -> en_US
    if (name == "C" || name == "POSIX")
        name.clear();
    return name;
}

int CompareText(std::string_view a, std::string_view b)
{
    const std::u32string ca = DecodeUtf8(a), cb = DecodeUtf8(b);
    const std::u16string ua = ToUtf16(ca), ub = ToUtf16(cb);
    const UCollationResult r =
        ucol_strcoll(Collator(), reinterpret_cast<const UChar*>(ua.data()), static_cast<int32_t>(ua.size()),
                     reinterpret_cast<const UChar*>(ub.data()), static_cast<int32_t>(ub.size()));
    if (r != UCOL_EQUAL)
        return r == UCOL_LESS ? -1 : 1;
    return CompareFolded(CaseFold(ca), CaseFold(cb));
}

int CompareValidUtf8Text(std::string_view a, std::string_view b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(Collator(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status))
        return CompareText(a, b);
    if (r != UCOL_EQUAL)
        return r == UCOL_LESS ? -1 : 1;
    return CompareFolded(CaseFold(DecodeUtf8(a)), CaseFold(DecodeUtf8(b)));
}

bool CompareTextSkipsCommonFolders()
{
    UErrorCode status = U_ZERO_ERROR;
    return ucol_getAttribute(Collator(), UCOL_FRENCH_COLLATION, &status) != UCOL_ON;
}

namespace {

// Appends the collator's sort key of the UTF-16 text to `out`, without its terminating zero byte.
void AppendSortKey(const UCollator* collator, std::u16string_view u, std::string& out)
{
    const size_t start = out.size();
    size_t room = std::max<size_t>(64, u.size() * 4);
    for (;;) {
        out.resize(start + room);
        const int32_t need =
            ucol_getSortKey(collator, reinterpret_cast<const UChar*>(u.data()), static_cast<int32_t>(u.size()),
                            reinterpret_cast<uint8_t*>(out.data() + start), static_cast<int32_t>(room));
        if (static_cast<size_t>(need) <= room) {
            out.resize(start + (need > 0 ? static_cast<size_t>(need) - 1 : 0));
            return;
        }
        room = static_cast<size_t>(need);
    }
}

}  // namespace

TTextSortKey MakeTextSortKey(std::string_view text)
{
    const std::u32string cps = DecodeUtf8(text);
    TTextSortKey key;
    AppendSortKey(Collator(), ToUtf16(cps), key.collation);
    key.folded = CaseFold(cps);
    return key;
}

size_t AppendTextPrimaryKey(std::string_view text, std::string& out)
{
    const size_t start = out.size();
    if (!IsAscii(text)) {
        AppendSortKey(PrimaryCollator(), ToUtf16(DecodeUtf8(text)), out);
        return out.size() - start;
    }
    // An ASCII text's UTF-16 form is its bytes widened; one buffer serves name after name.
    thread_local std::u16string wide;
    wide.assign(text.begin(), text.end());
    AppendSortKey(PrimaryCollator(), wide, out);
    return out.size() - start;
}

TPrimaryKeyStart AppendTextPrimaryKeyStart(std::string_view text, std::string& out, size_t most)
{
    // A short text costs less whole than in parts, which the collator writes more slowly.
    if (text.size() <= 2 * most || !IsAscii(text))
        return {AppendTextPrimaryKey(text, out), true};
    // The collator writes a key in parts that join into the whole key: asked for one byte more than
    // wanted, it tells by writing fewer whether the level has ended. ASCII is read as UTF-8 in place, from a
    // copy, since `out` may hold the text.
    thread_local std::string copy;
    copy.assign(text);
    UCharIterator it;
    uiter_setUTF8(&it, copy.data(), static_cast<int32_t>(copy.size()));
    uint32_t state[2] = {0, 0};
    UErrorCode status = U_ZERO_ERROR;
    const size_t start = out.size();
    const auto room = static_cast<int32_t>(most + 1);
    out.resize(start + static_cast<size_t>(room));
    const int32_t n = ucol_nextSortKeyPart(PrimaryCollator(), &it, state,
                                           reinterpret_cast<uint8_t*>(out.data() + start), room, &status);
    if (U_FAILURE(status)) {
        out.resize(start);
        return {AppendTextPrimaryKey(copy, out), true};
    }
    out.resize(start + static_cast<size_t>(n));
    return {static_cast<size_t>(n), n < room};
}

int CompareTextSortKeys(const TTextSortKey& a, const TTextSortKey& b)
{
    const int r = Sign(a.collation.compare(b.collation));
    return r != 0 ? r : CompareFolded(a.folded, b.folded);
}
