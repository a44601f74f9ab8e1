#include "aboutunit.h"

#include "Graphics.h"
#include "Resources.h"

TAbout* About = nullptr;

namespace {

// The window definition: every position, size, text and setting of the About window, at 1:1 pixels.
// Labels size themselves to their text; their sizes here are those the window was laid out with.
namespace definition {
constexpr const char* Caption = "About Pellinor";
constexpr const char* FontFace = "MS Sans Serif";
constexpr int FontPixels = 13;
constexpr int ClientWidth = 330;  // the 338 x 260 outer size less the frame and caption
constexpr int ClientHeight = 229;
constexpr TBounds Image1{91, 16, 150, 35};
constexpr const char* Picture = "pellinor.jpg";
constexpr TBounds Label1{81, 59, 169, 16};
constexpr const char* Label1Caption = "Webdesign for small prices. ";
constexpr TBounds Label2{79, 84, 169, 16};
constexpr const char* Label2Caption = "If you liked this little program,";
constexpr TBounds Label3{52, 108, 227, 16};
constexpr const char* Label3Caption = "please visit our website on the internet:";
constexpr TBounds URLLabel1{102, 133, 126, 16};
constexpr const char* WebHost = "www.pellinor.net";  // host name alone: the link adds the scheme
constexpr TBounds URLLabel2{102, 157, 162, 16};
constexpr const char* MailAddress = "info@pellinor.net";
constexpr TBounds Label4{54, 156, 44, 16};
constexpr const char* Label4Caption = "Author :";
constexpr TBounds BitBtn1{129, 192, 75, 25};
}  // namespace definition

}  // namespace

TAbout::TAbout(TComponent* AOwner) : TForm(AOwner)
{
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
    namespace d = definition;
    SetCaption(d::Caption);
    SetColor(clBtnFace);
    setFont(MakeFont(d::FontFace, d::FontPixels));
    SetScreenCenter(true);

    Image1->SetPicture(LoadJPEGResource(d::Picture));
    Label1->SetCaption(d::Label1Caption);
    Label2->SetCaption(d::Label2Caption);
    Label3->SetCaption(d::Label3Caption);
    URLLabel1->SetCaption(d::WebHost);
    URLLabel1->SetLabelType(hmHTTP);
    URLLabel2->SetCaption(d::MailAddress);
    URLLabel2->SetLabelType(hmMAIL);
    Label4->SetCaption(d::Label4Caption);
    BitBtn1->SetKind(bkOK);
}

void TAbout::Place()
{
    namespace d = definition;
    // In tab order: the button first, and the only control that takes the focus.
    for (TControl* c : {static_cast<TControl*>(BitBtn1), static_cast<TControl*>(Image1),
                        static_cast<TControl*>(Label1), static_cast<TControl*>(Label2),
                        static_cast<TControl*>(Label3), static_cast<TControl*>(URLLabel1),
                        static_cast<TControl*>(URLLabel2), static_cast<TControl*>(Label4)})
        c->SetParent(this);
    BitBtn1->SetBounds(d::BitBtn1);
    Image1->Widget()->move(d::Image1.left, d::Image1.top);  // the picture keeps its own size
    Label1->SetBounds(d::Label1);
    Label2->SetBounds(d::Label2);
    Label3->SetBounds(d::Label3);
    URLLabel1->SetBounds(d::URLLabel1);
    URLLabel2->SetBounds(d::URLLabel2);
    Label4->SetBounds(d::Label4);

    SetClientSize(d::ClientWidth, d::ClientHeight);
}
