#include "StdCtrls.h"

void TMemo::Clear()
{
    Lines.Clear();
    ShowLines();
}

void TMemo::SetVisible(bool visible)
{
    const bool wasVisible = Visible();
    TControl::SetVisible(visible);
    if (visible && !wasVisible)
        ShowLines();
    else if (!visible && wasVisible)
        ForgetShownText();
}

std::string TMemo::TextForBox(const char* lineBreak) const
{
    const std::string& lines = Lines.Text();
    const std::string_view breakText(lineBreak);
    std::string text;
    text.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines.compare(i, 2, "\r\n") == 0) {
            text += breakText;
            ++i;
        } else {
            text += lines[i];
        }
    }
    // The lines end in line breaks; a last one that is empty is no line of its own.
    if (text.ends_with(breakText))
        text.resize(text.size() - breakText.size());
    return text;
}

std::string TMemo::LinesTextOf(const std::string& boxText)
{
    std::string lines;
    lines.reserve(boxText.size());
    for (size_t i = 0; i < boxText.size(); ++i) {
        if (boxText[i] == '\n' && (i == 0 || boxText[i - 1] != '\r'))
            lines += '\r';
        lines += boxText[i];
    }
    return lines;
}
