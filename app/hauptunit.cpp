#include "hauptunit.h"

#include "AliveRun.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "Resources.h"
#include "aboutunit.h"
#include "hauptunit_dfm.h"
#include "prefspatch.h"
#include "prefsrun.h"
#include "runtexts.h"
#include "StopSignals.h"

TMainForm* MainForm = nullptr;

namespace {

// The run under way: it keeps the drive of each file found beside its line of Memo2, and the patch pass holds
// the file to it.
TPrefsRun* RunUnderWay = nullptr;

struct TRunUnderWay {
    explicit TRunUnderWay(TPrefsRun& run) { RunUnderWay = &run; }
    ~TRunUnderWay() { RunUnderWay = nullptr; }
    TRunUnderWay(const TRunUnderWay&) = delete;
    TRunUnderWay& operator=(const TRunUnderWay&) = delete;
};

// One box per file, which returns when the user has closed it. A failed file's error passes on, so that the
// window is idle again when its report shows; a path in it that holds control characters is shown escaped.
void ShowFileResult(const TFileResult& Result)
{
    switch (Result.Kind) {
    case rkPatched:
        ShowMessage(PatchedBoxText(Result.Path));
        return;
    case rkAlready:
        ShowMessage(AlreadyBoxText);
        return;
    case rkInUse:
        ShowMessage(InUseBoxText(Result.Path));
        return;
    case rkNotChanged:
        ShowMessage(NotChangedBoxText(Result.Path, Result.Reason));
        return;
    case rkNotPreferences:  // another program's prefs.js: it was never Netscape's, and gets no box
    case rkPatch:           // a dry run's answer; the window's run patches
    case rkReadOnly:        // never handed to the pass: counted in the box after it
    case rkUnpatch:         // the way back is the command line's alone
    case rkUnpatched:
    case rkNotPatched:
        return;
    case rkFailed:
        if (Printable(Result.Reason) != Result.Reason)
            throw Exception(Printable(Result.Reason));
        std::rethrow_exception(Result.Error);
    }
}

}  // namespace

namespace d = MainFormDefinition;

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

    BitBtn1->OnClick = [this](TObject* Sender) { BitBtn1Click(Sender); };
    Info1->OnClick = [this](TObject* Sender) { Info1Click(Sender); };
    zkFindFile1->AfterExecute = [this](TObject* Sender) { zkFindFile1AfterExecute(Sender); };
    zkFindFile1->OnNewPath = [this](TObject* Sender, const std::string& NewPath, bool& Abort) {
        zkFindFile1NewPath(Sender, NewPath, Abort);
    };
    // What the search leaves out is counted for the box after the pass; another drive is left out by design.
    zkFindFile1->OnSkipPath = [](TObject*, const std::string&, TSkipKind Kind, const std::string&) {
        if (RunUnderWay && Kind != skOtherDrive)
            RunUnderWay->NoteUnsearched();
    };
    zkFindFile1->OnLeftOut = [](TObject*, const std::string&) {
        if (RunUnderWay)
            RunUnderWay->NoteReadOnly();
    };

    Place();
}

void TMainForm::Define()
{
    SetCaption(d::Caption);
    SetColor(d::Color);
    SetFont(d::Font);
    SetScreenCenter(d::ScreenCenter);

    info2->SetCaption(d::info2Caption);
    Info1->SetCaption(d::Info1Caption);

    Image1->SetPicture(LoadJPEGResource(d::Image1Picture));

    for (const char* line : d::Memo1Lines)
        Memo1->Lines.Add(line);
    Memo1->SetBorder(d::Memo1Border);
    Memo1->SetScrollBars(d::Memo1ScrollBars);
    Memo1->SetAlignment(d::Memo1Alignment);
    Memo1->SetColor(d::Memo1Color);
    Memo1->SetWordWrap(d::Memo1WordWrap);
    Memo1->SetTextMargin(d::Memo1TextMargin);

    BitBtn1->SetCaption(d::BitBtn1Caption);
    BitBtn1->SetFont(d::BitBtn1Font);

    ProgressBar1->SetRange(d::ProgressBar1Min, d::ProgressBar1Max);
    ProgressBar1->SetVisible(d::ProgressBar1Visible);

    Memo3->SetWordWrap(d::Memo3WordWrap);
    Memo3->SetVisible(d::Memo3Visible);
    Memo2->SetWordWrap(d::Memo2WordWrap);
    Memo2->SetVisible(d::Memo2Visible);

    SetPrefsSearch(*zkFindFile1);
}

void TMainForm::Place()
{
    info2->Add(Info1);
    MainMenu1->Add(info2);
    SetMenu(MainMenu1);

    StatusBar1->SetHeight(d::StatusBar1Height);
    SetStatusBar(StatusBar1);
    SetClientControl(Panel1);

    for (TControl* c :
         {static_cast<TControl*>(BitBtn1), static_cast<TControl*>(ProgressBar1), static_cast<TControl*>(Memo1),
          static_cast<TControl*>(Image1), static_cast<TControl*>(Memo3), static_cast<TControl*>(Memo2)})
        c->SetParent(Panel1);
    Image1->SetBounds(d::Image1);
    Memo1->SetBounds(d::Memo1);
    BitBtn1->SetBounds(d::BitBtn1);
    ProgressBar1->SetBounds(d::ProgressBar1);
    Memo1->ShowLines();

    SetClientSize(d::ClientWidth, d::ClientHeight);
}

// One run over every fixed drive, on the UI thread: the message loop gets no turn until it has ended.
// An error ends the run where it happens; the window is idle again before the error report shows, so
// that another run can be started.
void TMainForm::BitBtn1Click(TObject* /*Sender*/)
{
    Memo2->Clear();
    BitBtn1->SetVisible(false);
    ProgressBar1->SetVisible(true);
    ProgressBar1->SetPosition(0);
    {
        // During the run the window keeps painting and answering; input and a close request wait for its end.
        const TAliveRun alive(this);
        // SIGTERM, SIGINT and SIGHUP end the program after the file at hand, never halfway through one, and
        // however the run ends (an error's report still shows first).
        const TStopSignals stopSignals;
        // Back to idle when the search and the patch pass are over, however they end.
        struct TIdleAtEnd {
            TMainForm* form;
            ~TIdleAtEnd()
            {
                form->ReturnToIdle();
                if (const int signal = TStopSignals::Received(); signal != 0)
                    Application->Terminate(128 + signal);
            }
        } const idleAtEnd{this};
        TPrefsRun run(Memo2->Lines, false);
        const TRunUnderWay underWay(run);
        run.SearchFixedDrives([this](const std::string& root) {
            StatusBar1->SetSimpleText(SearchingStatus(root));
            SearchDrive(root);
        });
        PatchFoundFiles();
    }
    StatusBar1->SetSimpleText(RunEndStatus);
}

void TMainForm::ReturnToIdle()
{
    BitBtn1->SetVisible(true);
    ProgressBar1->SetVisible(false);
    ProgressBar1->SetPosition(0);
    // Hiding the button sent the focus elsewhere; Enter or Space should start the next run.
    BitBtn1->SetFocus();
}

// Files goes to Memo2 through the run, which keeps the drive of the walk beside each line. A search outside a
// run lists its files all the same; a pass over them holds them to no drive.
void TMainForm::zkFindFile1AfterExecute(TObject* /*Sender*/)
{
    if (RunUnderWay)
        RunUnderWay->Collect(*zkFindFile1);
    else
        TPrefsRun(Memo2->Lines, false).Collect(*zkFindFile1);
}

// The bar counts listed directories modulo 10000, across all drives of a run, and is never left full.
void TMainForm::zkFindFile1NewPath(TObject* /*Sender*/, const std::string& /*NewPath*/, bool& Abort)
{
    ProgressBar1->SetPosition(ProgressBar1->Position() + 1);
    if (ProgressBar1->Position() == ProgressBar1->Max())
        ProgressBar1->SetPosition(0);
    TAliveRun::KeepAlive();
    Abort = Abort || TStopSignals::Received() != 0;  // told to stop: the search ends, and the pass reaches nothing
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

uint8_t PatchPrefsFile(const std::string& Path, const std::optional<TVolumeId>& Drive)
{
    return PatchPrefsLines(MainForm->Memo3->Lines, Path, Drive);
}

void PatchFoundFiles()
{
    // Called outside a run, the pass has no drives to hold the files to.
    TPrefsRun withoutSearch(MainForm->Memo2->Lines, false);
    TPrefsRun& run = RunUnderWay ? *RunUnderWay : withoutSearch;
    run.StopWhen([] { return TStopSignals::Received() != 0; });
    run.Pass(PatchPrefsFile, ShowFileResult);
    // Nothing found is said only where nothing was left out, and never by a run cut short.
    const bool leftOut = run.Unsearched() > 0 || run.ReadOnly() > 0;
    if (TStopSignals::Received() == 0 && !run.NetscapeFound() && !leftOut)
        ShowMessage(NotFoundText);
    if (TStopSignals::Received() == 0 && leftOut)
        ShowMessage(LeftOutBoxText(run.Unsearched(), run.ReadOnly()));
    MainForm->StatusBar1->SetSimpleText(PassEndStatus);
}
