// Stand-in for the platform's push button with glyph: a button that raises OnClick and can close its modal form
// with a result.
#pragma once

#include "Controls.h"

#include <string>

// Ready-made buttons: bkCustom leaves caption, glyph and the rest to the program.
enum TBitBtnKind { bkCustom, bkOK };

class TBitBtn : public TControl {
public:
    explicit TBitBtn(TComponent* AOwner);

    // The text on the button; '&' marks the access key.
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // Enter presses the default button while it has the focus; a window whose only focusable control
    // it is (the About window) thus closes on Enter.
    void SetDefault(bool isDefault);
    bool IsDefault() const { return default_; }
    // A result other than mrNone ends the modal run of the form that owns the button when it is clicked.
    void SetModalResult(TModalResult result) { modalResult_ = result; }
    TModalResult ModalResult() const { return modalResult_; }

    // bkOK makes the platform's OK button: caption "OK", a check mark at its left, the default button of
    // its window, modal result mrOk.
    void SetKind(TBitBtnKind kind);
    TBitBtnKind Kind() const { return kind_; }

    // Raised by a click (mouse, Space, or Enter on the default button) before the modal result is passed on.
    // An error leaving the handler becomes the error report.
    TNotifyEvent OnClick;

    // What a click does, also when the program clicks the button itself.
    void Click();

private:
    void EndModal();
    // The twin's check mark at the left of the caption.
    void ShowOkGlyph();

    TModalResult modalResult_ = mrNone;
    TBitBtnKind kind_ = bkCustom;
    bool default_ = false;
};
