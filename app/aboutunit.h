// The About window: the maker's logo, three lines of text, the maker's web address and the author's e-mail as
// links, OK.
#pragma once

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "URLLabel.h"

// Everything the window does comes from its definition and its controls; it has no code of its own.
class TAbout : public TForm {
public:
    explicit TAbout(TComponent* AOwner);

    TBitBtn* BitBtn1;
    TImage* Image1;
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TURLLabel* URLLabel1;  // the maker's web address
    TURLLabel* URLLabel2;  // the author's e-mail address
    TLabel* Label4;

private:
    void Define();
    void Place();
};

extern TAbout* About;
