// The name mask's upper case by the invariant rules, as the system's own name comparison does.
#include "NameMask.h"
#include "Utf8.h"
#include "WinText.h"

#include <windows.h>

std::u32string UpperCodePoints(std::string_view s)
{
    const std::wstring wide = WideOf(s);
    std::wstring upper(wide);
    if (!upper.empty())
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                        upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    return DecodeUtf8(Utf8Of(upper));
}
