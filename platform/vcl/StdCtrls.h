// Stand-in for the platform's standard controls: the memo with its line list, and the label.
#pragma once

#include "Controls.h"
#include "LineLists.h"

#include <string>

class QLabel;
class QTextEdit;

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

    void SetVisible(bool visible) override;
    void SetWordWrap(bool wrap);
    void SetAlignment(TAlignment alignment);
    void SetBorder(bool border);
    void SetScrollBars(bool scrollBars);
    void SetReadOnly(bool readOnly);
    // Space in pixels between the box's edge and its text.
    void SetTextMargin(int pixels);

    QTextEdit* Edit() const;

private:
    void TakeTyping();
    void ForgetShownText();

    bool showing_ = false;
    std::string shownText_;  // the widget's text as last shown or taken, in UTF-8
};

// A line of text that sizes itself to its caption.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    void SetAutoSize(bool autoSize);
    using TControl::SetBounds;
    // A label that sizes itself keeps the position given and takes its text's size again.
    void SetBounds(int left, int top, int width, int height) override;

    QLabel* Label() const;

protected:
    // For labels that draw or handle the mouse their own way.
    TLabel(TComponent* AOwner, QLabel* label);

private:
    bool autoSize_ = true;
};
