#include "hauptunit.h"

#include "Dialogs.h"
#include "aboutunit.h"
#include "Drives.h"
#include "Graphics.h"
#include "Resources.h"
#include "prefspatch.h"

#include <QAction>
#include <QPushButton>
#include <QTextDocument>

TMainForm* MainForm = nullptr;

namespace {

// The window definition: every position, size, text and setting of the main window, at 1:1 pixels.
namespace definition {
constexpr const char* Caption = "Netscape - unblurbed ! V1.1";
constexpr const char* FontFace = "MS Sans Serif";
constexpr int FontPixels = 13;
constexpr int ClientWidth = 354;  // the client area below the menu bar
constexpr int ClientHeight = 374;
constexpr int StatusBarHeight = 19;
constexpr const char* MenuCaption = "&Info";
constexpr const char* ItemCaption = "&pellinor";
constexpr TBounds Image1{85, 16, 184, 157};
constexpr const char* Picture = "netscape.jpg";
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
constexpr TBounds BitBtn1{80, 320, 185, 25};
constexpr const char* ButtonCaption = "Make Netscape unblurbed !";
constexpr TBounds ProgressBar1{21, 325, 313, 20};
constexpr int ProgressMax = 10000;
constexpr const char* Filter = "prefs.js";
}  // namespace definition

}  // namespace

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner)
{
    StatusBar1 = new TStatusBar(this);
    MainMenu1 = new TMainMenu(this);
    Info1 = new TMenuItem(this);
    info2 = new TMenuItem(this);
    Panel1 = new TPanel(this);
    BitBtn1 = new TBitBtn(this);
    ProgressBar1 = new TProgressBar(this);
    Memo1 = new TMemo(this);
    Image1 = new TImage(this);
    Memo3 = new TMemo(this);
    zkFindFile1 = new TzkFindFile(this);
    Memo2 = new TMemo(this);
    Define();

    // An exception leaving the run is reported here, at the edge of Qt's event loop; the window then
    // goes back to idle so that another run can be started.
    connect(BitBtn1->Button(), &QPushButton::clicked, this, [this] {
        if (!Application->RunHandler([this] { BitBtn1Click(BitBtn1); }))
            ReturnToIdle();
    });
    connect(Info1->Action(), &QAction::triggered, this, [this] { Application->RunHandler([this] { Info1Click(Info1); }); });
    zkFindFile1->AfterExecute = [this](TObject* Sender) { zkFindFile1AfterExecute(Sender); };
    zkFindFile1->OnNewPath = [this](TObject* Sender, std::string NewPath, bool& Abort) {
        zkFindFile1NewPath(Sender, std::move(NewPath), Abort);
    };

    Place();
}

void TMainForm::Define()
{
    namespace d = definition;
    SetCaption(d::Caption);
    SetColor(clBtnFace);
    setFont(MakeFont(d::FontFace, d::FontPixels));
    SetScreenCenter(true);

    info2->SetCaption(d::MenuCaption);
    Info1->SetCaption(d::ItemCaption);

    Image1->SetPicture(LoadJPEGResource(d::Picture));

    for (const char* line : d::Memo1Lines)
        Memo1->Lines.Add(line);
    Memo1->SetBorder(false);
    Memo1->SetScrollBars(false);
    Memo1->SetAlignment(Qt::AlignHCenter);
    Memo1->SetColor(clInactiveBorder);
    Memo1->SetWordWrap(true);
    Memo1->Edit()->document()->setDocumentMargin(2);

    BitBtn1->SetCaption(d::ButtonCaption);
    BitBtn1->SetFont(MakeFont(d::FontFace, d::FontPixels, true));

    ProgressBar1->SetRange(0, d::ProgressMax);
    ProgressBar1->SetVisible(false);

    Memo3->SetWordWrap(false);
    Memo3->SetVisible(false);
    Memo2->SetWordWrap(false);
    Memo2->SetVisible(false);

    zkFindFile1->Attributes = {ffHidden, ffSysFile};
    zkFindFile1->Filter = d::Filter;
    zkFindFile1->Recurse = true;
    zkFindFile1->StrictRO = true;
}

void TMainForm::Place()
{
    namespace d = definition;
    info2->Add(Info1);
    MainMenu1->Add(info2);
    SetMenu(MainMenu1);

    StatusBar1->Bar()->setFixedHeight(d::StatusBarHeight);
    SetStatusBar(StatusBar1);
    SetClientControl(Panel1);

    for (TControl* c : {static_cast<TControl*>(BitBtn1), static_cast<TControl*>(ProgressBar1),
                        static_cast<TControl*>(Memo1), static_cast<TControl*>(Image1), static_cast<TControl*>(Memo3),
                        static_cast<TControl*>(Memo2)})
        c->SetParent(Panel1);
    Image1->SetBounds(d::Image1);
    Memo1->SetBounds(d::Memo1);
    BitBtn1->SetBounds(d::BitBtn1);
    ProgressBar1->SetBounds(d::ProgressBar1);
    Memo1->ShowLines();

    SetClientSize(d::ClientWidth, d::ClientHeight);
}

// One run over every fixed drive, on the UI thread: the message loop gets no turn until it has ended.
void TMainForm::BitBtn1Click(TObject* /*Sender*/)
{
    Memo2->Clear();
    BitBtn1->SetVisible(false);
    ProgressBar1->SetVisible(true);
    ProgressBar1->SetPosition(0);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string root = DriveRootOf(letter);
        if (winapi::GetDriveTypeA(root) != winapi::DRIVE_FIXED)
            continue;
        StatusBar1->SetSimpleText("Searching... " + root);
        SearchDrive(root);
    }
    PatchFoundFiles();
    ReturnToIdle();
    StatusBar1->SetSimpleText("Ready !");
}

void TMainForm::ReturnToIdle()
{
    BitBtn1->SetVisible(true);
    ProgressBar1->SetVisible(false);
    ProgressBar1->SetPosition(0);
}

void TMainForm::zkFindFile1AfterExecute(TObject* /*Sender*/)
{
    for (int i = 0; i < zkFindFile1->Files->Count(); ++i)
        Memo2->Lines.Add(zkFindFile1->Files->Strings(i));
}

// The bar counts listed directories modulo 10000, across all drives of a run, and is never left full.
void TMainForm::zkFindFile1NewPath(TObject* /*Sender*/, std::string /*NewPath*/, bool& /*Abort*/)
{
    ProgressBar1->SetPosition(ProgressBar1->Position() + 1);
    if (ProgressBar1->Position() == definition::ProgressMax)
        ProgressBar1->SetPosition(0);
}

void TMainForm::Info1Click(TObject* /*Sender*/)
{
    About->ShowModal();
}

void SearchDrive(const std::string& Root)
{
    MainForm->zkFindFile1->Directory = Root;
    MainForm->zkFindFile1->Execute();
}

uint8_t PatchPrefsFile(const std::string& Path)
{
    return PatchPrefsLines(MainForm->Memo3->Lines, Path);
}

void PatchFoundFiles()
{
    RunPatchPass(MainForm->Memo2->Lines, TPatchPassEvents{
                                             PatchPrefsFile,
                                             [](const std::string& Text) { ShowMessage(Text); },
                                             [](const std::string& Text) { MainForm->StatusBar1->SetSimpleText(Text); },
                                         });
}
