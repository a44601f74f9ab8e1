#include "Menus.h"

#include "QtBridge.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

class TMenuItem::TPeer {
public:
    QPointer<QAction> action{new QAction};  // null once the action's own destruction has come first
    QPointer<QMenu> menu;
};

class TMainMenu::TPeer {
public:
    QPointer<QMenuBar> bar{new QMenuBar};  // null when the form's window, which takes it over, goes first
};

QAction* ActionOf(const TMenuItem& item)
{
    return item.Peer().action;
}

QMenu* MenuOf(TMenuItem& item)
{
    QPointer<QMenu>& menu = item.Peer().menu;
    if (!menu) {
        menu = new QMenu;
        menu->setTitle(ActionOf(item)->text());
    }
    return menu;
}

QMenuBar* MenuBarOf(const TMainMenu& menu)
{
    return menu.Peer().bar;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), peer_(std::make_unique<TPeer>())
{
    QAction* action = ActionOf(*this);
    QObject::connect(action, &QAction::triggered, action, [this] { Click(); });
}

TMenuItem::~TMenuItem()
{
    delete peer_->menu;
    delete peer_->action;
}

void TMenuItem::ShowCaption()
{
    ActionOf(*this)->setText(ToQString(caption_));
    if (peer_->menu)
        peer_->menu->setTitle(ActionOf(*this)->text());
}

void TMenuItem::Add(TMenuItem* item)
{
    MenuOf(*this)->addAction(ActionOf(*item));
}

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), peer_(std::make_unique<TPeer>())
{
    // The menu stays in the window, as on the platform, also on desktops with a global menu bar.
    MenuBarOf(*this)->setNativeMenuBar(false);
}

TMainMenu::~TMainMenu()
{
    delete peer_->bar;
}

void TMainMenu::Add(TMenuItem* item)
{
    MenuBarOf(*this)->addMenu(MenuOf(*item));
}
