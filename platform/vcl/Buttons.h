// Stand-in for the platform's push button with glyph: a button that raises OnClick and can close its modal form with a result.
#pragma once

#include "Controls.h"

#include <string>

#if !defined(_WIN32)
class QPushButton;
#endif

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

#if defined(_WIN32)
    bool ParentNotify(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;
    bool IsDefault() const
    {
        return default_;
    }

private:
    bool default_ = false;

public:
#else
    // The toolkit's side, for the window layer itself and for tests.
    QPushButton* Button() const;
#endif

private:
    void EndModal();

    TModalResult modalResult_ = mrNone;
    TBitBtnKind kind_ = bkCustom;
};
