/*
 * Builds the About form from the constants in AboutDefinition. The constructor creates the
 * controls, Define gives them their content, and Place puts them on the form, positions them and
 * sets the client size. Define and Place both work through the control pointers, so they can run
 * only after creation.
 */
#include "aboutunit.h"

#include "Resources.h"
#include "aboutunit_dfm.h"

// The constructor does not set this; it must point to a form before TMainForm::Info1Click calls
// ShowModal through it.
TAbout* About = nullptr;

namespace d = AboutDefinition;

TAbout::TAbout(TComponent* AOwner) : TForm(AOwner)
{
    // The argument makes the form the owner only; Place sets the parent separately.
    BitBtn1 = new TBitBtn(this);
    Image1 = new TImage(this);
    Label1 = new TLabel(this);
    Label2 = new TLabel(this);
    Label3 = new TLabel(this);
    URLLabel1 = new TURLLabel(this);
    URLLabel2 = new TURLLabel(this);
    Label4 = new TLabel(this);
    Define();
    Place();
}

void TAbout::Define()
{
    SetCaption(d::Caption);
    SetColor(d::Color);
    SetFont(d::Font);
    SetScreenCenter(d::ScreenCenter);

    Image1->SetPicture(LoadJPEGResource(d::Image1Picture));
    Label1->SetCaption(d::Label1Caption);
    Label2->SetCaption(d::Label2Caption);
    Label3->SetCaption(d::Label3Caption);
    URLLabel1->SetCaption(d::URLLabel1Caption);
    URLLabel1->SetLabelType(d::URLLabel1LabelType);
    URLLabel2->SetCaption(d::URLLabel2Caption);
    URLLabel2->SetLabelType(d::URLLabel2LabelType);
    Label4->SetCaption(d::Label4Caption);
    BitBtn1->SetKind(d::BitBtn1Kind);
}

void TAbout::Place()
{
    // In tab order: the button first, and the only control that takes the focus.
    for (TControl* c :
         {static_cast<TControl*>(BitBtn1), static_cast<TControl*>(Image1), static_cast<TControl*>(Label1),
          static_cast<TControl*>(Label2), static_cast<TControl*>(Label3), static_cast<TControl*>(URLLabel1),
          static_cast<TControl*>(URLLabel2), static_cast<TControl*>(Label4)})
        c->SetParent(this);
    BitBtn1->SetBounds(d::BitBtn1);
    Image1->SetBounds(d::Image1);  // the picture keeps its own size
    Label1->SetBounds(d::Label1);
    Label2->SetBounds(d::Label2);
    Label3->SetBounds(d::Label3);
    URLLabel1->SetBounds(d::URLLabel1);
    URLLabel2->SetBounds(d::URLLabel2);
    Label4->SetBounds(d::Label4);

    // The lowest control, the button, ends at 192 + 25 = 217, leaving 12 of the 229 pixels below
    // it.
    SetClientSize(d::ClientWidth, d::ClientHeight);
}
