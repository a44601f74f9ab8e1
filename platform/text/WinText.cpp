/*
 * Carries texts between the program's UTF-8 and the UTF-16 of the Windows calls. WideOf and Utf8Of
 * are the two directions and agree on how a byte that is not UTF-8 travels; error messages and
 * file paths are built on top of them.
 */
#include "WinText.h"

#include "Utf8.h"

std::wstring WideOf(std::string_view utf8)
{
    std::wstring out;
    // The UTF-16 form never has more units than the text has bytes, so this reservation is enough.
    out.reserve(utf8.size());
    for (char32_t c : DecodeUtf8(utf8)) {
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            c -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

namespace {

// Splits the code point into groups of six bits behind a lead byte: U+00E9 becomes C3 A9.
// Surrogates are not refused, which Utf8Of relies on for lone ones.
void PutUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string Utf8Of(std::wstring_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const char32_t c = static_cast<char16_t>(wide[i]);
        // Pairs are tried before byte escapes, because the low half of a real pair may itself lie
        // in DC80..DCFF. D83D DE00 joins to U+1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            const char32_t low = static_cast<char16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                PutUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // The byte escapes of WideOf: U+DC80..U+DCFF stand for the bytes 0x80..0xFF that were not UTF-8.
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out.push_back(static_cast<char>(c - 0xDC00));
            continue;
        }
        PutUtf8(out, c);
    }
    return out;
}

#include <windows.h>

std::string SystemText(unsigned long err)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast and the LocalFree after the copy. IGNORE_INSERTS leaves placeholders such as %1 as
    // they are, since no arguments are given for them.
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // An error code without a message still gives readable words, such as "error 99999".
    std::wstring words = n ? std::wstring(text, n) : L"error " + std::to_wstring(err);
    ::LocalFree(text);
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' '))
        words.pop_back();
    return Utf8Of(words);
}

// ---- long paths ----

std::wstring ExtendedPathOf(std::string_view utf8)
{
    std::wstring path = WideOf(utf8);
    // A path already in this form is returned unchanged, so applying the function twice adds no
    // second prefix.
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    // GetFullPathNameW resolves "." and ".." and the current folder, which the "\\?\" form no longer does.
    DWORD need = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    // The first call answers the size with the terminating null, the second the length without it:
    // for "C:\a" 5 and then 4, so the resize drops the null.
    if (need > 0) {
        std::wstring full(need, L'\0');
        need = ::GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
        full.resize(need);
        path = std::move(full);
    }
    // A share loses its two leading backslashes to the prefix: "//server/share" ends as
    // "\\?\UNC\server\share". The slashes have to be turned before this test for it to match.
    if (path.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}
