// Stand-in for the platform's standard controls: the memo with its line list, and the label.
#pragma once

#include "Controls.h"
#include "LineLists.h"

#include <string>

#if !defined(_WIN32)
class QLabel;
class QTextEdit;
#endif

// A multi-line text box. Lines is the memo's text as the program sees it: routines without Qt load, add
// and save through it. The widget shows Lines only while the memo is visible, so a hidden memo used as
// a work buffer never copies its (possibly large) text into Qt; what the user types goes back into Lines.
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

#if defined(_WIN32)
    bool ParentNotify(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;

private:
    void Restyle();

    bool wordWrap_ = true;
    bool scrollBars_ = false;
    bool border_ = true;
    bool readOnly_ = false;
    TAlignment alignment_ = taLeftJustify;
    int textMargin_ = 0;
#else
    // The toolkit's side, for the window layer itself and for tests.
    QTextEdit* Edit() const;

private:
#endif
    void TakeTyping();
    void ForgetShownText();
    // The text of Lines as a box shows it: the lines joined by lineBreak, without a break after the last.
    std::string TextForBox(const char* lineBreak) const;
    // What a box holds after typing (lines ending in LF or CR LF) as the text of Lines, whose lines end in CR LF.
    static std::string LinesTextOf(const std::string& boxText);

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

#if defined(_WIN32)
protected:
    // For labels that draw or handle the mouse their own way: other styles of the STATIC window.
    TLabel(TComponent* AOwner, unsigned long style);
    void FontChanged() override;

private:
    void FitToText();
#else
    // The toolkit's side, for the window layer itself and for tests.
    QLabel* Label() const;

protected:
    // For labels that draw or handle the mouse their own way.
    TLabel(TComponent* AOwner, QLabel* label);

private:
#endif
    bool autoSize_ = true;
};
