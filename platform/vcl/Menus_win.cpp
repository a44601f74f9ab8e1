#include "Menus.h"

#include "WinBridge.h"
#include "WinText.h"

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

class TMenuItem::TPeer {
public:
    // The drop-down menu once the item has items, made when first asked for.
    HMENU Menu()
    {
        if (!menu)
            menu = CreatePopupMenu();
        return menu;
    }

    unsigned commandId = nextCommandId++;  // the item's WM_COMMAND number
    HMENU menu = nullptr;
    HMENU container = nullptr;  // the menu or menu bar that holds the item
};

class TMainMenu::TPeer {
public:
    HMENU bar = CreateMenu();
    bool attached = false;  // freed with its form's window once SetMenu has put it there
};

TMenuItem* MenuItemOfCommand(unsigned commandId)
{
    const auto found = Commands().find(commandId);
    return found == Commands().end() ? nullptr : found->second;
}

HMENU AttachMenuBar(TMainMenu& menu)
{
    menu.Peer().attached = true;
    return menu.Peer().bar;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), peer_(std::make_unique<TPeer>())
{
    Commands()[peer_->commandId] = this;
}

TMenuItem::~TMenuItem()
{
    Commands().erase(peer_->commandId);
    // A drop-down menu that went into a menu or a menu bar is freed with it.
    if (peer_->menu && !peer_->container)
        DestroyMenu(peer_->menu);
}

void TMenuItem::ShowCaption()
{
    const HMENU container = peer_->container;
    if (!container || !IsMenu(container))
        return;
    std::wstring text = WideOf(caption_);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text.data();
    if (!peer_->menu) {
        SetMenuItemInfoW(container, peer_->commandId, FALSE, &info);
        return;
    }
    for (int i = 0; i < GetMenuItemCount(container); ++i)
        if (GetSubMenu(container, i) == peer_->menu)
            SetMenuItemInfoW(container, static_cast<UINT>(i), TRUE, &info);
}

void TMenuItem::Add(TMenuItem* item)
{
    const std::wstring text = WideOf(item->caption_);
    TPeer& added = item->Peer();
    if (added.menu)
        AppendMenuW(peer_->Menu(), MF_POPUP, reinterpret_cast<UINT_PTR>(added.menu), text.c_str());
    else
        AppendMenuW(peer_->Menu(), MF_STRING, added.commandId, text.c_str());
    added.container = peer_->Menu();
}

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), peer_(std::make_unique<TPeer>()) {}

TMainMenu::~TMainMenu()
{
    if (!peer_->attached)
        DestroyMenu(peer_->bar);
}

void TMainMenu::Add(TMenuItem* item)
{
    TMenuItem::TPeer& added = item->Peer();
    AppendMenuW(peer_->bar, MF_POPUP, reinterpret_cast<UINT_PTR>(added.Menu()), WideOf(item->Caption()).c_str());
    added.container = peer_->bar;
}
