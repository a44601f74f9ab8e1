/*
 * Keeps a memo's Lines and the text of its box in step, and a self-sizing label fitted to its
 * caption. ShowLines carries Lines to the box while the memo is visible, and TakeTyping carries a
 * changed box text back. While showing_ is set, changes come from the memo itself and are not
 * taken as typing; shownText_ is what a reported change is compared with.
 */
#include "StdCtrls.h"

#include "Twins.h"

#include <string_view>

void TMemo::Clear()
{
    Lines.Clear();
    ShowLines();
}

void TMemo::SetVisible(bool visible)
{
    const bool wasVisible = Visible();
    TControl::SetVisible(visible);
    // ShowLines tests Visible(), so it has to come after the base call.
    if (visible && !wasVisible)
        ShowLines();
    else if (!visible && wasVisible)
        ForgetShownText();
}

void TMemo::ShowLines()
{
    if (!Visible())
        return;
    const std::string text = TextForBox();
    showing_ = true;
    shownText_ = PutBoxText(text);
    showing_ = false;
}

void TMemo::ForgetShownText()
{
    showing_ = true;
    ClearBox();
    showing_ = false;
    shownText_.clear();
}

void TMemo::TakeTyping()
{
    if (showing_ || !Visible())
        return;
    // Format changes (margins, options) also report a change; only a different text is the user's.
    std::string text = BoxText();
    if (text == shownText_)
        return;
    shownText_ = text;
    Lines.SetText(LinesTextOf(text));
}

// With "\n" as the box's break, "a\r\nb\r\n" becomes "a\nb", while "a\r\n\r\n" loses only its last
// break and becomes "a\n".
std::string TMemo::TextForBox() const
{
    const std::string& lines = Lines.Text();
    const std::string_view breakText(BoxLineBreak);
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
        // "a\nb" becomes "a\r\nb"; "a\r\nb" stays as it is.
        if (boxText[i] == '\n' && (i == 0 || boxText[i - 1] != '\r'))
            lines += '\r';
        lines += boxText[i];
    }
    return lines;
}

void TLabel::SetCaption(const std::string& caption)
{
    PutCaption(caption);
    if (autoSize_)
        FitToText();
}

void TLabel::SetBounds(int left, int top, int width, int height)
{
    TControl::SetBounds(left, top, width, height);
    if (autoSize_)
        FitToText();
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    if (autoSize_)
        FitToText();
}
