// Stand-in for the platform's rule for an error's text as the error report shows it, beside the exceptions
// that carry the texts: the window's report and the command line's lines say the same.
#pragma once

#include <string>

// The text of the error report: a full stop is added when the message's last character sorts after '.'
// by character code, so a text ending in a letter or digit gets one, and one ending in '.', '!' or ')' not.
std::string ErrorReportText(const std::string& message);
