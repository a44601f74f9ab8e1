/*
 * Stores a caption before ShowCaption displays it, and runs OnClick through RunEventHandler.
 */
#include "Menus.h"

#include "Dialogs.h"

void TMenuItem::SetCaption(const std::string& caption)
{
    caption_ = caption;
    ShowCaption();
}

void TMenuItem::Click()
{
    if (OnClick)
        RunEventHandler([this] { OnClick(this); });
}
