#include "Menus.h"

#include "Dialogs.h"
#include "QtBridge.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Keeps `slot` pointing at the object for as long as it lives; the connection goes with the object.
template <class T>
void NullWhenDestroyed(T*& slot)
{
    QObject::connect(slot, &QObject::destroyed, [&slot] { slot = nullptr; });
}

}  // namespace

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), action_(new QAction)
{
    NullWhenDestroyed(action_);
    QObject::connect(action_, &QAction::triggered, action_, [this] { Click(); });
}

TMenuItem::~TMenuItem()
{
    delete menu_;
    delete action_;
}

void TMenuItem::Click()
{
    if (OnClick)
        RunEventHandler([this] { OnClick(this); });
}

QMenu* TMenuItem::Menu()
{
    if (!menu_) {
        menu_ = new QMenu;
        NullWhenDestroyed(menu_);
        menu_->setTitle(action_->text());
    }
    return menu_;
}

std::string TMenuItem::Caption() const
{
    return FromQString(action_->text());
}

void TMenuItem::SetCaption(const std::string& caption)
{
    action_->setText(ToQString(caption));
    if (menu_)
        menu_->setTitle(action_->text());
}

void TMenuItem::Add(TMenuItem* item)
{
    Menu()->addAction(item->Action());
}

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), bar_(new QMenuBar)
{
    NullWhenDestroyed(bar_);
    // The menu stays in the window, as on the platform, also on desktops with a global menu bar.
    bar_->setNativeMenuBar(false);
}

TMainMenu::~TMainMenu()
{
    delete bar_;
}

void TMainMenu::Add(TMenuItem* item)
{
    bar_->addMenu(item->Menu());
}
