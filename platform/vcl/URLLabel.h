// Stand-in for the ready-made hyperlink label TURLLabel: a label drawn as a link that hands its address to the desktop.
#pragma once

#include "StdCtrls.h"

#include <functional>
#include <string>

// What kind of address the caption is.
enum TURLLabelType { hmHTTP, hmMAIL };

// A label in its window's font, blue and underlined, with the pointing hand. A left press turns it red
// until the button is released; a release over the link after a press on it is a click: OnClick runs,
// then the address goes to the address opener, whose answer is not looked at. Tab reaches the link, which
// then shows a focus frame, and Enter or Space on it is a click too.
class TURLLabel : public TLabel {
public:
    // Creating a link installs the program's hand cursor URLHAND as the application's crHandPoint.
    explicit TURLLabel(TComponent* AOwner);

    TURLLabelType LabelType() const { return labelType_; }
    void SetLabelType(TURLLabelType type) { labelType_ = type; }

    // The caption as an address of its kind: "https://" + caption, or "mailto:" + caption. The kind fixes
    // the scheme, so no caption can make the desktop run a program or open a local file.
    std::string Address() const;

    TNotifyEvent OnClick;

    // What a click does, also when the program clicks the link itself.
    void Click();

private:
    void Press();
    void Release(bool overLink);
    // Enter or Space while the link has the focus.
    void KeyClick();
    // The link's colour now: URLLabelActiveColor while pressed, else URLLabelColor.
    TColor LinkColor() const;
    // The twin's side: the link drawn as pressed or not; a release lets go of the mouse the press took.
    void ShowPressState();

    TURLLabelType labelType_ = hmHTTP;
    bool pressed_ = false;
};

// The colours of a link at rest and while the left button is held down on it.
TColor URLLabelColor();
TColor URLLabelActiveColor();

// Hands an address to the desktop's service for its kind and tells whether one took it. The default is
// the desktop's own opener (below); a test puts a recorder in its place. An empty opener brings the default back.
// Returns the opener that was installed before.
using TAddressOpener = std::function<bool(const std::string& address)>;
TAddressOpener SetAddressOpener(TAddressOpener opener);

// The desktop's own opener, which a link uses while no other is installed: QDesktopServices::openUrl, or
// on Windows the shell's "open" (ShellExecuteW). True when the desktop took the address.
bool OpenAddressWithDesktop(const std::string& address);
