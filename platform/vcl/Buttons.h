// Stand-in for the platform's push button with glyph: a QPushButton that can close its modal form with a result.
#pragma once

#include "Controls.h"

#include <QPushButton>

#include <string>

// Results a modal form ends with (TForm::ShowModal).
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// Ready-made buttons: bkCustom leaves caption, glyph and the rest to the program.
enum TBitBtnKind { bkCustom, bkOK };

class TBitBtn : public TControl {
public:
    explicit TBitBtn(TComponent* AOwner);

    QPushButton* Button() const { return static_cast<QPushButton*>(Widget()); }

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    void SetGlyph(const QIcon& glyph) { Button()->setIcon(glyph); }
    // Enter presses the default button while it has the focus; a window whose only focusable control
    // it is (the About window) thus closes on Enter.
    void SetDefault(bool isDefault) { Button()->setDefault(isDefault); }
    // A result other than mrNone ends the modal run of the form that owns the button when it is clicked.
    void SetModalResult(TModalResult result) { modalResult_ = result; }
    TModalResult ModalResult() const { return modalResult_; }

    // bkOK makes the platform's OK button: caption "OK", a check mark at its left, the default button of
    // its window, modal result mrOk.
    void SetKind(TBitBtnKind kind);
    TBitBtnKind Kind() const { return kind_; }

private:
    void EndModal();

    TModalResult modalResult_ = mrNone;
    TBitBtnKind kind_ = bkCustom;
};
