// Stand-in for the platform's menus: a menu bar of menus whose items raise OnClick.
#pragma once

#include "Component.h"

#include <memory>
#include <string>

// One menu item. An item that gets items of its own becomes a menu.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    // The item's text; '&' marks the access key, as on the platform.
    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // Puts an item into this one, which becomes a menu, below the items it has.
    void Add(TMenuItem* item);

    // Raised when the user chooses the item; an error leaving the handler becomes the error report.
    TNotifyEvent OnClick;

    // What choosing the item does, also when the program chooses it itself.
    void Click();

    // The toolkit's side of the item (an action and its drop-down menu over Qt, a command number and a
    // menu over Win32), known to the window layer's twins and the bridge headers alone.
    class TPeer;
    TPeer& Peer() const { return *peer_; }

private:
    // The twin's side: the caption to the menu that shows the item.
    void ShowCaption();

    std::string caption_;
    std::unique_ptr<TPeer> peer_;
};

// The menu bar of a form (TForm::SetMenu puts it in place).
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;

    // Puts a menu on the bar, right of the menus it has.
    void Add(TMenuItem* item);

    // The toolkit's side of the bar, known to the window layer's twins and the bridge headers alone.
    class TPeer;
    TPeer& Peer() const { return *peer_; }

private:
    std::unique_ptr<TPeer> peer_;
};
