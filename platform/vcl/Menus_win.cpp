#include "Menus.h"

#include "Dialogs.h"
#include "WinText.h"

#include <windows.h>

#include <map>

namespace {

std::map<unsigned, TMenuItem*>& Commands()
{
    static std::map<unsigned, TMenuItem*> commands;
    return commands;
}

// Menu commands count from 40001, apart from the controls' numbers.
unsigned nextCommandId = 40001;

}  // namespace

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), commandId_(nextCommandId++)
{
    Commands()[commandId_] = this;
}

TMenuItem::~TMenuItem()
{
    Commands().erase(commandId_);
    // A drop-down menu that went into a menu or a menu bar is freed with it.
    if (menu_ && !container_)
        DestroyMenu(menu_);
}

TMenuItem* TMenuItem::FindCommand(unsigned commandId)
{
    const auto found = Commands().find(commandId);
    return found == Commands().end() ? nullptr : found->second;
}

void TMenuItem::Click()
{
    if (OnClick)
        RunEventHandler([this] { OnClick(this); });
}

HMENU TMenuItem::Menu()
{
    if (!menu_)
        menu_ = CreatePopupMenu();
    return menu_;
}

std::string TMenuItem::Caption() const
{
    return caption_;
}

void TMenuItem::SetCaption(const std::string& caption)
{
    caption_ = caption;
    ShowCaption();
}

void TMenuItem::ShowCaption()
{
    if (!container_ || !IsMenu(container_))
        return;
    std::wstring text = WideOf(caption_);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text.data();
    if (!menu_) {
        SetMenuItemInfoW(container_, commandId_, FALSE, &info);
        return;
    }
    for (int i = 0; i < GetMenuItemCount(container_); ++i)
        if (GetSubMenu(container_, i) == menu_)
            SetMenuItemInfoW(container_, static_cast<UINT>(i), TRUE, &info);
}

void TMenuItem::Add(TMenuItem* item)
{
    const std::wstring text = WideOf(item->caption_);
    if (item->menu_)
        AppendMenuW(Menu(), MF_POPUP, reinterpret_cast<UINT_PTR>(item->menu_), text.c_str());
    else
        AppendMenuW(Menu(), MF_STRING, item->commandId_, text.c_str());
    item->container_ = Menu();
}

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), bar_(CreateMenu()) {}

TMainMenu::~TMainMenu()
{
    if (!attached_)
        DestroyMenu(bar_);
}

void TMainMenu::Add(TMenuItem* item)
{
    AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(item->Menu()), WideOf(item->caption_).c_str());
    item->container_ = bar_;
}
