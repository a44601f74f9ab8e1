#include "Menus.h"

#include "Graphics.h"

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), action_(new QAction) {}

TMenuItem::~TMenuItem()
{
    delete menu_.data();
    delete action_.data();
}

QMenu* TMenuItem::Menu()
{
    if (!menu_) {
        menu_ = new QMenu;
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
    // The menu stays in the window, as on the platform, also on desktops with a global menu bar.
    bar_->setNativeMenuBar(false);
}

TMainMenu::~TMainMenu()
{
    delete bar_.data();
}

void TMainMenu::Add(TMenuItem* item)
{
    bar_->addMenu(item->Menu());
}
