#include "Buttons.h"

#include "Dialogs.h"

void TBitBtn::Click()
{
    // The click is the edge of the message loop: an error from OnClick is reported here, and the modal
    // result still ends the window, as the platform's button does.
    if (OnClick)
        RunEventHandler([this] { OnClick(this); });
    EndModal();
}

void TBitBtn::EndModal()
{
    if (modalResult_ == mrNone)
        return;
    if (auto* owner = dynamic_cast<TModalOwner*>(Owner()))
        owner->SetModalResult(modalResult_);
}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    kind_ = kind;
    if (kind != bkOK)
        return;
    SetCaption("OK");
    ShowOkGlyph();
    SetDefault(true);
    SetModalResult(mrOk);
}
