// Stand-in for the platform's standard controls: the memo with its line list, and the label.
#pragma once

#include "Controls.h"
#include "LineLists.h"

#include <memory>
#include <string>

// A multi-line text box. Lines is the memo's text as the program sees it: routines without a window load,
// add and save through it. The widget shows Lines only while the memo is visible, so a hidden memo used as
// a work buffer never copies its (possibly large) text into the toolkit; what the user types goes back
// into Lines.
class TMemo : public TControl {
public:
    explicit TMemo(TComponent* AOwner);

    TMemoLines Lines;

    // Empties the text.
    void Clear();
    // Shows the current Lines in the widget; call after changing Lines of a visible memo.
    void ShowLines();

    // Showing the memo puts Lines in the widget; hiding it empties the widget again.
    void SetVisible(bool visible) override;
    // Long lines break at the box's width (on) or run on to the right (off).
    void SetWordWrap(bool wrap);
    // How every line is placed across the box.
    void SetAlignment(TAlignment alignment);
    // A sunken frame around the box, or none.
    void SetBorder(bool border);
    // Scroll bars when the text needs them, or never.
    void SetScrollBars(bool scrollBars);
    // Whether the user may type into the box.
    void SetReadOnly(bool readOnly);
    // Space in pixels between the box's edge and its text.
    void SetTextMargin(int pixels);

private:
    void TakeTyping();
    void ForgetShownText();
    // The text of Lines as the box shows it: the lines joined by the box's line break, without one after
    // the last.
    std::string TextForBox() const;
    // What a box holds after typing (lines ending in LF or CR LF) as the text of Lines, whose lines end in CR LF.
    static std::string LinesTextOf(const std::string& boxText);
    // The twin's side: puts a text into the box, returning it as the box now holds it; empties the box;
    // the box's text.
    std::string PutBoxText(const std::string& text);
    void ClearBox();
    std::string BoxText() const;

    bool showing_ = false;
    std::string shownText_;  // the widget's text as last shown or taken, in UTF-8
};

// A line of text that sizes itself to its caption.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);

    // The text shown; a label that sizes itself takes the text's size.
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // On (the default): the label's size follows its text; off: it keeps the size it is given.
    void SetAutoSize(bool autoSize);
    using TControl::SetBounds;
    // A label that sizes itself keeps the position given and takes its text's size again.
    void SetBounds(int left, int top, int width, int height) override;

protected:
    // For labels that draw or handle the mouse their own way: the twin's peer of their making.
    TLabel(TComponent* AOwner, std::unique_ptr<TPeer> peer);

private:
    // The twin's side: the text to the widget, and the label's size made the text's.
    void PutCaption(const std::string& caption);
    void FitToText();

    bool autoSize_ = true;
};
