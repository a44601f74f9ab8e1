#include "Resources.h"

#include "WinText.h"

#include <windows.h>

#include <cctype>

// The definitions name a picture by its file name; the program carries it as RCDATA under that name in
// upper case with '.' written '_' (netscape.jpg is NETSCAPE_JPG).
TJPEGImage LoadJPEGResource(const std::string& name)
{
    std::string resourceName = name;
    for (char& c : resourceName)
        c = c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const HMODULE program = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(program, WideOf(resourceName).c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
    HGLOBAL loaded = found ? LoadResource(program, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        throw EResNotFound(name);
    TJPEGImage picture;
    picture.LoadFromBytes(static_cast<const unsigned char*>(bytes), SizeofResource(program, found));
    return picture;
}
