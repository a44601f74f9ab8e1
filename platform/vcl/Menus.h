// Stand-in for the platform's menus: a menu bar of menus whose items are Qt actions.
#pragma once

#include "Component.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <string>

// One menu item. Its Action is what is clicked; an item that gets items of its own becomes a menu.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    QAction* Action() const { return action_; }
    QMenu* Menu();

    std::string Caption() const;
    // '&' marks the access key, as on the platform.
    void SetCaption(const std::string& caption);
    void Add(TMenuItem* item);

private:
    QPointer<QAction> action_;
    QPointer<QMenu> menu_;
};

// The menu bar of a form (TForm::SetMenu puts it in place).
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;

    QMenuBar* MenuBar() const { return bar_; }
    void Add(TMenuItem* item);

private:
    QPointer<QMenuBar> bar_;
};
