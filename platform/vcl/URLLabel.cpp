#include "URLLabel.h"

#include "Dialogs.h"

#include <utility>

namespace {

TAddressOpener& Opener()
{
    static TAddressOpener opener;
    return opener;
}

}  // namespace

TColor URLLabelActiveColor()
{
    return clRed;
}

TAddressOpener SetAddressOpener(TAddressOpener opener)
{
    return std::exchange(Opener(), std::move(opener));
}

std::string TURLLabel::Address() const
{
    // https rather than http: the page then comes over an encrypted connection.
    return (labelType_ == hmMAIL ? "mailto:" : "https://") + Caption();
}

void TURLLabel::Click()
{
    if (OnClick)
        OnClick(this);
    const std::string address = Address();
    if (Opener())
        Opener()(address);
    else
        OpenAddressWithDesktop(address);
}

TColor TURLLabel::LinkColor() const
{
    return pressed_ ? URLLabelActiveColor() : URLLabelColor();
}

void TURLLabel::Press()
{
    pressed_ = true;
    ShowPressState();
}

void TURLLabel::Release(bool overLink)
{
    const bool clicked = pressed_ && overLink;
    pressed_ = false;
    ShowPressState();
    if (clicked)
        // A click is an event handler at the edge of the message loop: an error from OnClick becomes the report.
        RunEventHandler([this] { Click(); });
}

void TURLLabel::KeyClick()
{
    RunEventHandler([this] { Click(); });
}
