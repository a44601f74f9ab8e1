// The main window's definition: every position, size, text and setting, at 1:1 pixels. Data only, as a
// designer would edit it; hauptunit.cpp builds the window from it.
#pragma once

#include "Controls.h"
#include "Graphics.h"

namespace MainFormDefinition {

constexpr const char* Caption = "Netscape - unblurbed ! V1.1";
constexpr TColor Color = clBtnFace;
constexpr TFont Font{"MS Sans Serif", 13};
constexpr bool ScreenCenter = true;
constexpr int ClientWidth = 354;  // the client area below the menu bar
constexpr int ClientHeight = 374;

// MainMenu1: one menu, info2, holding one item, Info1.
constexpr const char* info2Caption = "&Info";
constexpr const char* Info1Caption = "&pellinor";

constexpr int StatusBar1Height = 19;

// Inside Panel1, which fills the client area above the status line.
constexpr TBounds Image1{85, 16, 184, 157};
constexpr const char* Image1Picture = "netscape.jpg";

constexpr TBounds Memo1{25, 180, 304, 133};
constexpr const char* Memo1Lines[] = {
    "This small tool removes the",
    "advertisment while opening the email service",
    "in Netscape. ",
    "",
    "By clicking on the button below Netscape will",
    "be searched for on this computer and the",
    "advertisment screen will be turned off",
    "permanently.",
};
constexpr bool Memo1Border = false;
constexpr bool Memo1ScrollBars = false;
constexpr TAlignment Memo1Alignment = taCenter;
constexpr TColor Memo1Color = clInactiveBorder;
constexpr bool Memo1WordWrap = true;
constexpr int Memo1TextMargin = 2;

constexpr TBounds BitBtn1{80, 320, 185, 25};
constexpr const char* BitBtn1Caption = "Make Netscape unblurbed !";
constexpr TFont BitBtn1Font{"MS Sans Serif", 13, true};

constexpr TBounds ProgressBar1{21, 325, 313, 20};
constexpr int ProgressBar1Min = 0;
constexpr int ProgressBar1Max = 10000;
constexpr bool ProgressBar1Visible = false;

// The two hidden text boxes: the patch pass's work buffer and the found-file list.
constexpr bool Memo3WordWrap = false;
constexpr bool Memo3Visible = false;
constexpr bool Memo2WordWrap = false;
constexpr bool Memo2Visible = false;

// zkFindFile1 gets the search's settings from SetPrefsSearch (prefsrun.h), which the command line's runs
// share; Sorted keeps the component's default, Directory is set by each search.

}  // namespace MainFormDefinition
