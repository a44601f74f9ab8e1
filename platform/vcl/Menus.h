// Stand-in for the platform's menus: a menu bar of menus whose items raise OnClick.
#pragma once

#include "Component.h"

#include <string>

#if defined(_WIN32)
struct HMENU__;
using HMENU = HMENU__*;
#else
class QAction;
class QMenu;
class QMenuBar;
#endif

// One menu item. An item that gets items of its own becomes a menu.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    // The item's text; '&' marks the access key, as on the platform.
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // Puts an item into this one, which becomes a menu, below the items it has.
    void Add(TMenuItem* item);

    // Raised when the user chooses the item; an error leaving the handler becomes the error report.
    TNotifyEvent OnClick;

    // What choosing the item does, also when the program chooses it itself.
    void Click();

#if defined(_WIN32)
    // The system's side: the WM_COMMAND number of the item, and the drop-down menu once it has items.
    unsigned CommandId() const
    {
        return commandId_;
    }
    HMENU Menu();
    // The item that has this WM_COMMAND number, or null.
    static TMenuItem* FindCommand(unsigned commandId);

private:
    friend class TMainMenu;
    void ShowCaption();

    std::string caption_;
    unsigned commandId_;
    HMENU menu_ = nullptr;
    HMENU container_ = nullptr;  // the menu or menu bar that holds the item
};
#else
    // The toolkit's side, for the window layer itself and for tests.
    QAction* Action() const
    {
        return action_;
    }
    QMenu* Menu();

private:
    QAction* action_;  // set to null by the action's own destruction
    QMenu* menu_ = nullptr;
};
#endif

// The menu bar of a form (TForm::SetMenu puts it in place).
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;

    // Puts a menu on the bar, right of the menus it has.
    void Add(TMenuItem* item);

#if defined(_WIN32)
    // The system's side: the menu bar (freed with its form's window once SetMenu has put it there).
    HMENU Handle() const
    {
        return bar_;
    }
    void AttachedToWindow()
    {
        attached_ = true;
    }

private:
    HMENU bar_;
    bool attached_ = false;
};
#else
    // The toolkit's side, for the window layer itself and for tests.
    QMenuBar* MenuBar() const
    {
        return bar_;
    }

private:
    QMenuBar* bar_;  // set to null when the form's window, which takes it over, goes first
};
#endif
