// The About window's definition: every position, size, text and setting, at 1:1 pixels. Data only, as a
// designer would edit it; aboutunit.cpp builds the window from it. Labels size themselves to their text;
// their sizes here are those the window was laid out with.
#pragma once

#include "Buttons.h"
#include "Controls.h"
#include "Graphics.h"
#include "URLLabel.h"

namespace AboutDefinition {

constexpr const char* Caption = "About Pellinor";
constexpr TColor Color = clBtnFace;
constexpr TFont Font{"MS Sans Serif", 13};
constexpr bool ScreenCenter = true;
constexpr int ClientWidth = 330;  // the 338 x 260 outer size less the frame and caption
constexpr int ClientHeight = 229;

constexpr TBounds Image1{91, 16, 150, 35};
constexpr const char* Image1Picture = "pellinor.jpg";

constexpr TBounds Label1{81, 59, 169, 16};
constexpr const char* Label1Caption = "Webdesign for small prices. ";
constexpr TBounds Label2{79, 84, 169, 16};
constexpr const char* Label2Caption = "If you liked this little program,";
constexpr TBounds Label3{52, 108, 227, 16};
constexpr const char* Label3Caption = "please visit our website on the internet:";

constexpr TBounds URLLabel1{102, 133, 126, 16};
constexpr const char* URLLabel1Caption = "www.pellinor.net";  // host name alone: the link adds the scheme
constexpr TURLLabelType URLLabel1LabelType = hmHTTP;
constexpr TBounds URLLabel2{102, 157, 162, 16};
constexpr const char* URLLabel2Caption = "info@pellinor.net";
constexpr TURLLabelType URLLabel2LabelType = hmMAIL;

constexpr TBounds Label4{54, 156, 44, 16};
constexpr const char* Label4Caption = "Author :";

constexpr TBounds BitBtn1{129, 192, 75, 25};
constexpr TBitBtnKind BitBtn1Kind = bkOK;

}  // namespace AboutDefinition
