// What each twin of the window layer (over Qt, over Win32) supplies to the code both share.
#pragma once

#include <string>

struct TMessageBoxRequest;

// The box itself, once no handler has taken the request.
void ShowSystemMessageBox(const TMessageBoxRequest& request);

// The text with every letter in lower case, by the system's own case rules.
std::string LowerCaseText(const std::string& text);

// Whether the character ends a folder in a path of the program file.
bool IsProgramPathSeparator(char c);
