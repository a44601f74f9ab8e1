// Our headers come before <windows.h>, whose macros would otherwise rewrite names in them.
#include "TextCompare.h"
#include "Utf8.h"
#include "WinText.h"

#include <windows.h>

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Upper case by the invariant rules: the tie-breaker that keeps names apart which the locale's
// comparison weighs alike, while names that differ only in letter case still come out equal.
std::u32string Folded(const std::wstring& wide)
{
    std::wstring upper(wide);
    if (!upper.empty())
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                        upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    return DecodeUtf8(Utf8Of(upper));
}

int CompareFolded(const std::u32string& a, const std::u32string& b)
{
    return Sign(a.compare(b));
}

constexpr DWORD CompareFlags = NORM_IGNORECASE;

}  // namespace

std::string CollationLocaleName()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0)
        return {};
    return Utf8Of(name);
}

int CompareText(std::string_view a, std::string_view b)
{
    const std::wstring wa = WideOf(a), wb = WideOf(b);
    const int r = ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, CompareFlags, wa.data(), static_cast<int>(wa.size()),
                                    wb.data(), static_cast<int>(wb.size()), nullptr, nullptr, 0);
    if (r == CSTR_LESS_THAN)
        return -1;
    if (r == CSTR_GREATER_THAN)
        return 1;
    return CompareFolded(Folded(wa), Folded(wb));
}

TTextSortKey MakeTextSortKey(std::string_view text)
{
    const std::wstring wide = WideOf(text);
    TTextSortKey key;
    if (!wide.empty()) {
        const int need = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY | CompareFlags, wide.data(),
                                         static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
        key.collation.resize(need > 0 ? need : 0);
        if (need > 0)
            ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY | CompareFlags, wide.data(),
                            static_cast<int>(wide.size()), reinterpret_cast<LPWSTR>(key.collation.data()), need,
                            nullptr, nullptr, 0);
        // The key ends in a zero byte; without it a key compares as bytes like any other.
        if (!key.collation.empty() && key.collation.back() == '\0')
            key.collation.pop_back();
    }
    key.folded = Folded(wide);
    return key;
}

size_t AppendTextPrimaryKey(std::string_view text, std::string& out)
{
    // The levels of a system sort key are separated by the byte 01.
    const std::string key = MakeTextSortKey(text).collation;
    const size_t n = std::min(key.find('\x01'), key.size());
    out.append(key, 0, n);
    return n;
}

TPrimaryKeyStart AppendTextPrimaryKeyStart(std::string_view text, std::string& out, size_t /*most*/)
{
    // The system writes a key whole.
    return {AppendTextPrimaryKey(text, out), true};
}

int CompareTextSortKeys(const TTextSortKey& a, const TTextSortKey& b)
{
    // Sort keys compare as unsigned bytes; std::string::compare does so through char_traits<char>.
    const int r = Sign(a.collation.compare(b.collation));
    return r != 0 ? r : CompareFolded(a.folded, b.folded);
}

// The system's comparison takes UTF-16 in any case, so the texts cross to it as CompareText does.
int CompareValidUtf8Text(std::string_view a, std::string_view b)
{
    return CompareText(a, b);
}

// A locale that weighs accents from the end orders "cote" < "côte" < "coté" < "côté" as
// "cote" < "coté" < "côte" < "côté"; there a text's end can outweigh a difference in the folders before it.
bool CompareTextSkipsCommonFolders()
{
    return CompareText("c\xc3\xb4te", "cot\xc3\xa9") > 0;
}
