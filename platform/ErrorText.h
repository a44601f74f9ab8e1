// Stand-in for the rule of the platform's error report text, apart from its boxes: the command line reports with it too.
#pragma once

#include <string>

// The text of the error report: a full stop is added when the message's last character sorts after '.'
// by character code, so a text ending in a letter or digit gets one, and one ending in '.', '!' or ')' not.
inline std::string ErrorReportText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}
