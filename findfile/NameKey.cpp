/*
 * Turns names into primary-level collation keys, whole or just begun.
 */
#include "NameKey.h"

#include "TextCompare.h"

bool AppendKey(std::string_view name, std::string& out, bool whole)
{
    if (whole) {
        AppendTextPrimaryKey(name, out);
        return true;
    }
    return AppendTextPrimaryKeyStart(name, out, KeyStartBytes).whole;
}

TNameKey KeyOf(std::string_view name, bool whole)
{
    TNameKey k;
    // Can be true even when only a start was asked, sparing a remake.
    k.whole = AppendKey(name, k.collation, whole);
    k.made = true;
    return k;
}
