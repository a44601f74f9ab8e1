// The main window: start-up and its idle look, runs over a drive table of temporary folders, the progress
// bar's count, the error report with the return to idle, a profile held by a running browser, and the
// pictures the program carries.
#include "BoxRecorder.h"
#include "Dialogs.h"
#include "Drives.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "Jpeg.h"
#include "ProfileHolder.h"
#include "QtBridge.h"
#include "Resources.h"
#include "StopSignals.h"
#include "hauptunit.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Parent folders are made on the way, so one call is enough for a path such as C/b/deep/prefs.js.
// The single line written holds no start-page setting, so a run that finds the file has something
// to patch.
void MakeFile(const fs::path& p, bool readOnly = false)
{
    fs::create_directories(p.parent_path());
    // The unnamed stream closes at the semicolon, so the text is on disk before the write
    // permission is taken away.
    std::ofstream(p) << "// preferences\n";
    if (readOnly)
        fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// What the window showed while a run went on, seen from the finder's events.
struct RunLog {
    // One entry per listed directory, so the length of this list is also the number of directories
    // visited.
    std::vector<int> positions;       // the bar after each listed directory
    std::vector<std::string> status;  // each new status text seen while listing
    int searches = 0;                 // drives searched (AfterExecute)
};

}  // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these four by name: initTestCase and cleanupTestCase run once around the whole
    // class, init and cleanup around each test function.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startupShowsTheIdleWindowAndEndsWithCodeZero();
    void windowDefinitionIsPlacedAtItsSizes();
    void picturesCarriedByTheProgram();
    void keyboardMovesThroughTheWindow();

    void runSearchesOnlyFixedDrivesInLetterOrder();
    void runProbesEveryLetterFromAToZ();
    void runWithoutFixedDrives();
    void whatTheSearchLeftOutIsSaidAfterThePass_data();
    void whatTheSearchLeftOutIsSaidAfterThePass();
    void secondRunStartsFromAnEmptyListAndPositionZero();
    void progressWrapsAtTenThousandDirectories();
    void errorInARunIsReportedAndTheWindowReturnsToIdle();

    void patchPassReportsEachFileInItsOwnModalBox();
    void patchErrorEndsThePassAndTheWindowReturnsToIdle();
    void profileInUseIsReportedBetweenTwoPatchedFiles();
    void controlCharactersOfAPathAreEscapedInTheBoxes();
    void stopSignalEndsTheProgramAfterTheFileAtHand();

private:
    // Builds the main window for one test; the global follows, as the plain routines reach it that way.
    void Build();
    // Call it after Build and before the click. It hooks into the finder of the current window and
    // keeps a reference to the log, so the log must outlive the run.
    void Watch(RunLog& log);
    // Gives the folder that stands for a drive, with a trailing slash so that a relative path can
    // be appended: "C" gives <temporary folder>/C/, and Root("C") + "a/prefs.js" is a full path.
    // It does not create the folder.
    std::string Root(const char* letter) const
    {
        return (fs::path(dir_->path().toStdString()) / letter).string() + "/";
    }
    // A tree for each of several drives: C and D fixed, the other letters of other kinds.
    void DrivesCAndD();

    // Shared by all tests: made in initTestCase and deleted by hand in cleanupTestCase.
    TApplication* app_ = nullptr;
    std::unique_ptr<QTemporaryDir> dir_;
    // Every run ends with message boxes; a test that wants real ones takes the recorder away.
    std::unique_ptr<BoxRecorder> boxes_;
};

// QTEST_MAIN has already created the Qt application object when this runs, so the program's own
// application object is set up on top of it.
void MainFormTest::initTestCase()
{
    app_ = new TApplication("mainform_tests");
    app_->Initialize();
}

void MainFormTest::cleanupTestCase()
{
    RestoreDriveTable();
    delete app_;
}

void MainFormTest::init()
{
    // In memory where the machine has it: removing a tree of 10000 folders from a busy disk takes half a minute.
    dir_ = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
               ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/mainform_tests-XXXXXX"))
               : std::make_unique<QTemporaryDir>();
    // A failure here keeps Qt Test from running the test function, which would otherwise build its
    // trees below an empty path.
    QVERIFY(dir_->isValid());
    // A click on the button returns only when the run is over, so a real modal box would hold the
    // test up until something closed it. The recorder notes the requests instead.
    boxes_ = std::make_unique<BoxRecorder>();
}

// Takes things down in reverse: the recorder and the drive table first, then the window, and the
// temporary folder last, when nothing points into it any more.
void MainFormTest::cleanup()
{
    boxes_.reset();
    RestoreDriveTable();
    // A window made by Build is not the application's main form and is deleted here. The one from
    // the start-up test is the main form and is left to the application. If a test never got as
    // far as a window, the pointer is null and deleting it does nothing.
    if (MainForm != Application->MainForm())
        delete MainForm;
    MainForm = nullptr;
    dir_.reset();
}

void MainFormTest::Build()
{
    // The global is set before Show because the window's routines reach the form through it.
    MainForm = new TMainForm(Application);
    MainForm->Show();
    QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(*MainForm)));
}

void MainFormTest::Watch(RunLog& log)
{
    // The form's own handler is copied first and called from the wrapper, so a watched run still
    // behaves like an unwatched one. The copy is captured by value, as this local is gone by the
    // time the run starts.
    TNewPathEvent onNewPath = MainForm->zkFindFile1->OnNewPath;
    MainForm->zkFindFile1->OnNewPath = [&log, onNewPath](TObject* Sender, const std::string& NewPath, bool& Abort) {
        // The form's handler goes first: the position and the status read below are then those
        // after this directory has been counted.
        onNewPath(Sender, NewPath, Abort);
        log.positions.push_back(MainForm->ProgressBar1->Position());
        const std::string status = MainForm->StatusBar1->SimpleText();
        // Repeats in a row are dropped, so the seven directories of DrivesCAndD leave two entries,
        // one for each drive searched.
        if (log.status.empty() || log.status.back() != status)
            log.status.push_back(status);
    };
    // Wrapped in the same way. It fires once at the end of each search, which makes the count
    // comparable with the number of fixed drives.
    TNotifyEvent afterExecute = MainForm->zkFindFile1->AfterExecute;
    MainForm->zkFindFile1->AfterExecute = [&log, afterExecute](TObject* Sender) {
        afterExecute(Sender);
        ++log.searches;
    };
}

// Five files are to be found here: three on C (top, a, b/deep) and two on D (top, x). Each drive
// of another kind holds a prefs.js too, so searching one by mistake would show up as an extra line
// in the list.
void MainFormTest::DrivesCAndD()
{
    const fs::path top = dir_->path().toStdString();
    MakeFile(top / "A/prefs.js");  // removable
    MakeFile(top / "C/prefs.js");
    MakeFile(top / "C/a/prefs.js");
    // This name only begins like the filter and the next one shares only its ending; neither may
    // be listed.
    MakeFile(top / "C/a/prefs.js.bak");
    MakeFile(top / "C/a/user.js");
    MakeFile(top / "C/b/deep/prefs.js");
    // The folder itself is still visited, so it counts for the progress bar although its file is
    // skipped.
    MakeFile(top / "C/ro/prefs.js", true);  // read-only files are left out
    MakeFile(top / "D/prefs.js");
    MakeFile(top / "D/x/prefs.js");
    MakeFile(top / "E/prefs.js");  // remote
    MakeFile(top / "F/prefs.js");  // optical
    MakeFile(top / "G/prefs.js");  // RAM disk
    ReplaceDriveTable({
        {'A', Root("A"), winapi::DRIVE_REMOVABLE},
        {'C', Root("C"), winapi::DRIVE_FIXED},
        {'D', Root("D"), winapi::DRIVE_FIXED},
        {'E', Root("E"), winapi::DRIVE_REMOTE},
        {'F', Root("F"), winapi::DRIVE_CDROM},
        {'G', Root("G"), winapi::DRIVE_RAMDISK},
    });
}

void MainFormTest::startupShowsTheIdleWindowAndEndsWithCodeZero()
{
    // CreateForm, unlike Build, makes the window the application's main form, which is what lets
    // closing it end the loop.
    Application->CreateForm(MainForm);
    QVERIFY(MainForm);
    QVERIFY(Application->MainForm() == MainForm);
    // What the running window shows is taken inside the loop and checked once the loop has ended.
    struct {
        // The starting values are the opposite of what is expected (bar and memos shown, position
        // -1, status "?"), so a callback that never ran cannot pass for an idle window.
        bool seen = false, shown = false, centred = false, buttonShown = false, barShown = true, memosShown = true;
        int position = -1;
        std::string status = "?";
    } idle;
    // The timer fires once Run has started its loop. QVERIFY inside the lambda would return from
    // the lambda alone, so the values are carried out and tested after Run.
    QTimer::singleShot(0, [&] {
        idle.seen = true;
        idle.shown = WidgetOf(*MainForm)->isVisible();
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // Centred by the window's size; the frame the desktop adds may shift it by its own width.
        idle.centred = (WidgetOf(*MainForm)->frameGeometry().center() - screenCentre).manhattanLength() <= 10;
        // The component's property and the Qt widget behind it are both asked, as the two could
        // disagree. For the bar and the memos below, either one being visible is enough to fail.
        idle.buttonShown = MainForm->BitBtn1->Visible() && ButtonOf(*MainForm->BitBtn1)->isVisible();
        idle.barShown = MainForm->ProgressBar1->Visible() || BarOf(*MainForm->ProgressBar1)->isVisible();
        idle.memosShown = EditOf(*MainForm->Memo2)->isVisible() || EditOf(*MainForm->Memo3)->isVisible();
        idle.position = MainForm->ProgressBar1->Position();
        idle.status = MainForm->StatusBar1->SimpleText();
        // Without this Run would not return and the test would hang.
        MainForm->Close();
    });
    Application->Run();
    QVERIFY(Application->Terminated());
    QCOMPARE(Application->ExitCode(), 0);
    QVERIFY(idle.seen);
    QVERIFY(idle.shown);
    QVERIFY(idle.centred);
    QVERIFY(idle.buttonShown);
    QVERIFY(!idle.barShown);
    QCOMPARE(idle.position, 0);
    QCOMPARE(idle.status, std::string());
    QVERIFY(!idle.memosShown);
    QCOMPARE(MainForm->Memo2->Lines.Count(), 0);
    QVERIFY(!QGuiApplication::windowIcon().isNull());
}

void MainFormTest::windowDefinitionIsPlacedAtItsSizes()
{
    Build();
    TMainForm* f = MainForm;
    QCOMPARE(f->Caption(), std::string("Netscape - unblurbed ! V1.1"));
    QCOMPARE(f->ClientWidth(), 354);
    QCOMPARE(f->ClientHeight(), 374);
    // The heights add up: 355 for the panel and 19 for the status bar fill the client height of
    // 374. Changing one means changing another.
    QCOMPARE(f->StatusBar1->Height(), 19);
    QCOMPARE(f->Panel1->Width(), 354);
    QCOMPARE(f->Panel1->Height(), 355);

    QCOMPARE(f->info2->Caption(), std::string("&Info"));
    QCOMPARE(f->Info1->Caption(), std::string("&pellinor"));
    QCOMPARE(MenuBarOf(*f->MainMenu1)->actions().size(), 1);
    QCOMPARE(MenuOf(*f->info2)->actions().value(0), ActionOf(*f->Info1));

    // Bounds are left, top, width and height within Panel1, since Qt gives a widget's geometry
    // relative to its parent. The button (320 + 25) and the bar (325 + 20) both end at 345 and
    // overlap, which works because the run shows one while it hides the other.
    const struct {
        TControl* control;
        QRect bounds;
    } placed[] = {{f->Image1, {85, 16, 184, 157}},
                  {f->Memo1, {25, 180, 304, 133}},
                  {f->BitBtn1, {80, 320, 185, 25}},
                  {f->ProgressBar1, {21, 325, 313, 20}}};
    for (const auto& p : placed) {
        QVERIFY(WidgetOf(*p.control)->parentWidget() == WidgetOf(*f->Panel1));
        QCOMPARE(WidgetOf(*p.control)->geometry(), p.bounds);
    }

    QCOMPARE(f->BitBtn1->Caption(), std::string("Make Netscape unblurbed !"));
    QVERIFY(ButtonOf(*f->BitBtn1)->font().bold());
    QVERIFY(ButtonOf(*f->BitBtn1)->icon().isNull());
    const QFontMetrics bold(ButtonOf(*f->BitBtn1)->font());
    // The bold caption needs its own width plus 8 pixels within the button's 185.
    QVERIFY2(bold.horizontalAdvance(ButtonOf(*f->BitBtn1)->text()) + 8 <= 185, "the button's caption does not fit");
    QCOMPARE(f->ProgressBar1->Min(), 0);
    QCOMPARE(f->ProgressBar1->Max(), 10000);

    // The text is compared exactly, with the blank at the end of the third line and the empty
    // fourth line.
    const std::vector<std::string> lines{"This small tool removes the",
                                         "advertisment while opening the email service",
                                         "in Netscape. ",
                                         "",
                                         "By clicking on the button below Netscape will",
                                         "be searched for on this computer and the",
                                         "advertisment screen will be turned off",
                                         "permanently."};
    // The count is checked first because a failed QCOMPARE leaves the test, so the loop below
    // stays within both lists.
    QCOMPARE(f->Memo1->Lines.Count(), 8);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(f->Memo1->Lines.Strings(i), lines[static_cast<size_t>(i)]);
    // Every line shows whole: one screen line each, and all of them inside the box.
    QTextDocument* doc = EditOf(*f->Memo1)->document();
    // Each memo line is one text block; a block laid out in more than one line would mean that the
    // text had been wrapped.
    QCOMPARE(doc->blockCount(), 8);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        QCOMPARE(b.layout()->lineCount(), 1);
    QVERIFY(doc->documentLayout()->documentSize().height() <= EditOf(*f->Memo1)->viewport()->height());
    QCOMPARE(EditOf(*f->Memo1)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    TzkFindFile* finder = f->zkFindFile1;
    // HostileTree::Search in HostileTreeTest.cpp sets the same attributes, filter, recursion and
    // read-only rule by hand, so a change to these has to be made there as well.
    QVERIFY(finder->Attributes == (TAttrOptions{ffHidden, ffSysFile}));
    QCOMPARE(finder->Filter, std::string("prefs.js"));
    QVERIFY(finder->Recurse && finder->StrictRO && finder->Sorted);
    QCOMPARE(finder->Directory, std::string());
}

void MainFormTest::picturesCarriedByTheProgram()
{
    Build();
    // The picture's own size equals the 184 by 157 of Image1's bounds, so it fills the control
    // without scaling.
    QCOMPARE(MainForm->Image1->Picture().Width(), 184);
    QCOMPARE(MainForm->Image1->Picture().Height(), 157);

    const QByteArray logo = ResourceBytes("pellinor.jpg");
    const TJPEGHeader h = ReadJPEGHeader(reinterpret_cast<const unsigned char*>(logo.constData()), size_t(logo.size()));
    QCOMPARE(h.Width, 150);
    QCOMPARE(h.Height, 35);
    QVERIFY(h.HasJFIF);
    QCOMPARE(h.JFIFMajor, 1);
    QCOMPARE(h.JFIFMinor, 1);
    QCOMPARE(h.BitsPerSample, 8);
    QVERIFY(!h.Progressive);
    QCOMPARE(h.Components, 3);
    // One pair of sampling factors per component. 2x2 for the first against 1x1 for the other two
    // means those two are stored at half the width and half the height.
    QCOMPARE(h.Sampling, (std::vector<std::pair<int, int>>{{2, 2}, {1, 1}, {1, 1}}));

    QImage icon = QImage::fromData(ResourceBytes("MAINICON"), "PNG");
    QCOMPARE(icon.size(), QSize(32, 32));
    // QImage reports 0 colours for an image without a palette, so the lower bound proves that the
    // icon is a palette image.
    QVERIFY(icon.colorCount() > 0 && icon.colorCount() <= 256);

    // The hand: black and white only, the rest transparent, its finger tip on the hot spot (0, 0).
    const QImage hand = QImage::fromData(ResourceBytes("URLHAND"), "PNG").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(hand.size(), QSize(32, 32));
    // Gathers the distinct colours of the fully opaque pixels. Any other pixel must have alpha 0,
    // so a half-transparent edge fails in the loop before the set is compared.
    QSet<QRgb> opaque;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (qAlpha(hand.pixel(x, y)) == 255)
                opaque.insert(hand.pixel(x, y));
            else
                QCOMPARE(qAlpha(hand.pixel(x, y)), 0);
    QCOMPARE(opaque, (QSet<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
    QCOMPARE(qAlpha(hand.pixel(0, 0)), 255);
    QCOMPARE(LoadCursorResource("URLHAND", {0, 0}).hotSpot(), QPoint(0, 0));
}

// Tab goes from the button to the explanatory text and on again, typing nothing into it; Ctrl+A there
// selects all of the text, and Escape closes nothing. Enter or Space on the button starts a run.
void MainFormTest::keyboardMovesThroughTheWindow()
{
    ReplaceDriveTable({});
    Build();
    QWidget* window = WidgetOf(*MainForm);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget* button = ButtonOf(*MainForm->BitBtn1);
    QTextEdit* text = EditOf(*MainForm->Memo1);
    button->setFocus();
    const QString before = text->toPlainText();
    QList<QWidget*> stops;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        stops << QApplication::focusWidget();
    }
    QCOMPARE(stops, (QList<QWidget*>{text, button, text}));
    QCOMPARE(text->toPlainText(), before);

    QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(text->textCursor().selectedText().size(), before.size());
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(window->isVisible());
    QCOMPARE(text->toPlainText(), before);

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        const size_t boxesBefore = boxes_->Boxes.size();
        QTest::keyClick(window->windowHandle(), key);
        QCOMPARE(boxes_->Boxes.size(), boxesBefore + 1);
        QCOMPARE(boxes_->Boxes.back().Text, std::string("Netscape was not found."));
        QCOMPARE(MainForm->StatusBar1->SimpleText(), std::string("Ready !"));
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);  // back to the text, as before the loop
    }
}

void MainFormTest::runSearchesOnlyFixedDrivesInLetterOrder()
{
    DrivesCAndD();
    Build();
    RunLog log;
    Watch(log);
    ButtonOf(*MainForm->BitBtn1)->click();

    // The expected order is part of the test: a folder's own file comes before those of its
    // subfolders, the subfolders follow by name, and all of C comes before D.
    const std::vector<std::string> found{Root("C") + "prefs.js", Root("C") + "a/prefs.js",
                                         Root("C") + "b/deep/prefs.js", Root("D") + "prefs.js",
                                         Root("D") + "x/prefs.js"};
    QCOMPARE(MainForm->Memo2->Lines.Count(), int(found.size()));
    for (int i = 0; i < MainForm->Memo2->Lines.Count(); ++i)
        QCOMPARE(MainForm->Memo2->Lines.Strings(i), found[size_t(i)]);
    QCOMPARE(log.status, (std::vector<std::string>{"Searching... " + Root("C"), "Searching... " + Root("D")}));
    QCOMPARE(log.searches, 2);
    // C lists C, a, b, b/deep and ro; D lists D and x: one count across both drives.
    QCOMPARE(log.positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

    QCOMPARE(MainForm->StatusBar1->SimpleText(), std::string("Ready !"));
    QVERIFY(MainForm->BitBtn1->Visible());
    QVERIFY(!MainForm->ProgressBar1->Visible());
    // The last position logged was 7, so 0 here shows that the run resets the bar when it ends.
    QCOMPARE(MainForm->ProgressBar1->Position(), 0);
}

void MainFormTest::runProbesEveryLetterFromAToZ()
{
    // Every letter a fixed drive, listed out of order: all 26 are searched, A first and Z last.
    const fs::path top = dir_->path().toStdString();
    std::vector<TDriveEntry> table;
    std::vector<std::string> status, found;
    // The table is filled from Z down to A while the expected lists below go from A to Z, so a run
    // that followed the table's order would fail.
    for (char letter = 'Z'; letter >= 'A'; --letter) {
        const std::string name(1, letter);
        MakeFile(top / name / "prefs.js");
        table.push_back({letter, Root(name.c_str()), winapi::DRIVE_FIXED});
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        status.push_back("Searching... " + Root(std::string(1, letter).c_str()));
        found.push_back(Root(std::string(1, letter).c_str()) + "prefs.js");
    }
    ReplaceDriveTable(table);
    Build();
    RunLog log;
    Watch(log);
    ButtonOf(*MainForm->BitBtn1)->click();

    QCOMPARE(log.status, status);
    QCOMPARE(log.searches, 26);
    std::vector<std::string> listed;
    for (int i = 0; i < MainForm->Memo2->Lines.Count(); ++i)
        listed.push_back(MainForm->Memo2->Lines.Strings(i));
    QCOMPARE(listed, found);
    // One box for each file found, which also rules out an extra message at the end of the run.
    QCOMPARE(boxes_->Boxes.size(), size_t{26});
}

void MainFormTest::runWithoutFixedDrives()
{
    const fs::path top = dir_->path().toStdString();
    // Both drives do hold a matching file, so the "not found" message comes from their kind and
    // not from empty folders.
    MakeFile(top / "A/prefs.js");
    MakeFile(top / "Z/prefs.js");
    ReplaceDriveTable({{'A', Root("A"), winapi::DRIVE_REMOVABLE}, {'Z', Root("Z"), winapi::DRIVE_REMOTE}});
    Build();
    RunLog log;
    Watch(log);
    ButtonOf(*MainForm->BitBtn1)->click();
    QCOMPARE(log.searches, 0);
    QCOMPARE(MainForm->Memo2->Lines.Count(), 0);
    QCOMPARE(boxes_->Boxes.size(), size_t{1});
    QCOMPARE(boxes_->Boxes[0].Text, std::string("Netscape was not found."));
    QCOMPARE(MainForm->StatusBar1->SimpleText(), std::string("Ready !"));
    QVERIFY(MainForm->BitBtn1->Visible());
    QVERIFY(!MainForm->ProgressBar1->Visible());
}

void MainFormTest::secondRunStartsFromAnEmptyListAndPositionZero()
{
    DrivesCAndD();
    Build();
    ButtonOf(*MainForm->BitBtn1)->click();
    QCOMPARE(MainForm->Memo2->Lines.Count(), 5);

    // Between the runs D goes away and C loses a file: nothing of the first list may remain.
    fs::remove(fs::path(Root("C")) / "a/prefs.js");
    ReplaceDriveTable({{'C', Root("C"), winapi::DRIVE_FIXED}});
    RunLog log;
    Watch(log);
    const size_t boxesBefore = boxes_->Boxes.size();
    ButtonOf(*MainForm->BitBtn1)->click();
    QCOMPARE(MainForm->Memo2->Lines.Count(), 2);
    QCOMPARE(MainForm->Memo2->Lines.Strings(0), Root("C") + "prefs.js");
    QCOMPARE(MainForm->Memo2->Lines.Strings(1), Root("C") + "b/deep/prefs.js");
    QCOMPARE(log.positions.front(), 1);
    // Both were patched by the first run, so each now gets the other box, word for word.
    QVERIFY(boxes_->Boxes.size() >= boxesBefore + 2);
    QCOMPARE(boxes_->Boxes[boxesBefore].Text, std::string("Netscape is already unblurbed"));
    QCOMPARE(boxes_->Boxes[boxesBefore + 1].Text, std::string("Netscape is already unblurbed"));
}

void MainFormTest::progressWrapsAtTenThousandDirectories()
{
    const fs::path c = fs::path(dir_->path().toStdString()) / "C";
    // Numbers are padded to five digits, d00000 to d09999. No folder holds a preference file, so
    // the run is about counting alone.
    for (int i = 0; i < 10000; ++i)
        fs::create_directories(c / QString::asprintf("d%05d", i).toStdString());
    ReplaceDriveTable({{'C', Root("C"), winapi::DRIVE_FIXED}});
    Build();
    RunLog log;
    Watch(log);
    ButtonOf(*MainForm->BitBtn1)->click();

    // C and its 10000 folders: 10001 directories listed.
    QCOMPARE(log.positions.size(), size_t{10001});
    // Index n belongs to directory n + 1, and the bar shows that count modulo 10000: the 9999th
    // gives 9999, the 10000th gives 0 and the 10001st gives 1. The bar's maximum of 10000 is
    // therefore never reached.
    QCOMPARE(log.positions[9998], 9999);
    QCOMPARE(log.positions[9999], 0);
    QCOMPARE(log.positions[10000], 1);
    QVERIFY(std::find(log.positions.begin(), log.positions.end(), 10000) == log.positions.end());
    QCOMPARE(MainForm->ProgressBar1->Position(), 0);
}

void MainFormTest::errorInARunIsReportedAndTheWindowReturnsToIdle()
{
    DrivesCAndD();
    Build();
    // A platform error inside the run, raised while D is being listed.
    TNewPathEvent onNewPath = MainForm->zkFindFile1->OnNewPath;
    MainForm->zkFindFile1->OnNewPath = [this, onNewPath](TObject* Sender, const std::string& NewPath, bool& Abort) {
        if (NewPath.rfind(Root("D"), 0) == 0)
            throw EFOpenError(Root("D") + "prefs.js");
        onNewPath(Sender, NewPath, Abort);
    };
    BoxRecorder boxes;
    // The window is idle again by the time the report shows, so that the user can start over at once.
    bool idleWhenReported = false;
    const TMessageBoxHandler record = SetMessageBoxHandler({});
    SetMessageBoxHandler([&idleWhenReported, record](const TMessageBoxRequest& r) {
        idleWhenReported = MainForm->BitBtn1->Visible() && !MainForm->ProgressBar1->Visible();
        record(r);
    });
    ButtonOf(*MainForm->BitBtn1)->click();

    QCOMPARE(boxes.Boxes.size(), size_t{1});
    QVERIFY(idleWhenReported);
    QCOMPARE(boxes.Boxes[0].Text, "Cannot open file " + Root("D") + "prefs.js.");
    QCOMPARE(boxes.Boxes[0].Caption, Application->Title());
    QVERIFY(boxes.Boxes[0].Icon == TMsgIcon::Stop);
    // Back to idle; the status line keeps what the run last set, the list what it had found.
    QVERIFY(MainForm->BitBtn1->Visible());
    QVERIFY(!MainForm->ProgressBar1->Visible());
    QCOMPARE(MainForm->ProgressBar1->Position(), 0);
    QCOMPARE(MainForm->StatusBar1->SimpleText(), "Searching... " + Root("D"));
    QCOMPARE(MainForm->Memo2->Lines.Count(), 3);

    // And a new run can start without restarting.
    MainForm->zkFindFile1->OnNewPath = onNewPath;
    ButtonOf(*MainForm->BitBtn1)->click();
    QCOMPARE(boxes.Boxes.size(), size_t{1 + 5 + 1});
    QCOMPARE(boxes.Boxes[1].Text, "File " + Root("C") + "prefs.js is now unblurbed!");
    QCOMPARE(boxes.Boxes.back().Text, std::string("1 read-only prefs.js file was left alone."));
    QCOMPARE(MainForm->Memo2->Lines.Count(), 5);
    QCOMPARE(MainForm->StatusBar1->SimpleText(), std::string("Ready !"));
}

namespace {

// Has bare line feeds and no start-page setting, so a patch has to change both.
const std::string PrefsText = "# Mozilla User Preferences\n\nuser_pref(\"browser.startup.page\", 1);\n";
// The patch ends each line with a carriage return and line feed and adds its setting as the last
// line.
const std::string PatchedText =
    "# Mozilla User Preferences\r\n\r\nuser_pref(\"browser.startup.page\", 1);\r\n"
    "user_pref(\"mailnews.start_page.enabled\", false);\r\n";
// A script that shares the file name but holds no preferences; it must stay as it is, without a
// copy and without a box.
const std::string ExtensionText = "import Gtk from 'gi://Gtk';\nexport default class Prefs {}\n";

// Binary mode keeps the carriage returns for an exact comparison. A file that is missing gives an
// empty string, so the comparison fails instead of the read throwing.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// What one real message box showed, and what stood around it while it was open.
struct SeenBox {
    std::string caption, text, status;
    bool noIcon = false, mainWindowBlocked = false;
    QPoint centreOffset;   // from the centre of the screen's free area
    // Shows whether the pass waits for a box to be closed before it goes on to the next file.
    std::string nextFile;  // the next preference file's bytes while this box was open
};

}  // namespace

void MainFormTest::whatTheSearchLeftOutIsSaidAfterThePass_data()
{
    QTest::addColumn<int>("readOnly");
    QTest::addColumn<bool>("swapped");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<std::vector<std::string>>("boxes");
    const std::string patched = "File @w/prefs.js is now unblurbed!";  // @: the drive's root
    QTest::newRow("oneReadOnlyFileAlone")
        << 1 << false << false << std::vector<std::string>{"1 read-only prefs.js file was left alone."};
    QTest::newRow("aFolderSwappedDuringTheSearch")
        << 0 << true << false << std::vector<std::string>{"1 folder could not be searched."};
    QTest::newRow("bothAfterAPatchedFile")
        << 2 << true << true
        << std::vector<std::string>{patched,
                                    "1 folder could not be searched; 2 read-only prefs.js files were left alone."};
}

// Never "Netscape was not found." where the search left something out: one more box says what.
void MainFormTest::whatTheSearchLeftOutIsSaidAfterThePass()
{
    QFETCH(int, readOnly);
    QFETCH(bool, swapped);
    QFETCH(bool, writable);
    QFETCH(std::vector<std::string>, boxes);
    const fs::path top = dir_->path().toStdString();
    fs::create_directories(top / "C/a");
    for (int i = 0; i < readOnly; ++i)
        MakeFile(top / "C" / ("ro" + std::to_string(i)) / "prefs.js", true);
    if (swapped)
        MakeFile(top / "C/q/prefs.js");
    if (writable)
        WriteAll(top / "C/w/prefs.js", PrefsText);
    ReplaceDriveTable({{'C', Root("C"), winapi::DRIVE_FIXED}});
    Build();
    // The walk's visit to a comes between the read of C, where q is a folder, and the open of q.
    TNewPathEvent onNewPath = MainForm->zkFindFile1->OnNewPath;
    MainForm->zkFindFile1->OnNewPath = [&, onNewPath](TObject* Sender, const std::string& NewPath, bool& Abort) {
        onNewPath(Sender, NewPath, Abort);
        if (swapped && NewPath == Root("C") + "a/") {
            fs::rename(top / "C/q", top / "q.moved");
            fs::create_directory_symlink(top / "q.moved", top / "C/q");
        }
    };
    ButtonOf(*MainForm->BitBtn1)->click();
    std::vector<std::string> shown;
    for (const auto& box : boxes_->Boxes)
        shown.push_back(box.Text);
    for (std::string& box : boxes)
        if (const size_t at = box.find('@'); at != std::string::npos)
            box.replace(at, 1, Root("C"));
    QCOMPARE(shown, boxes);
    if (swapped)
        QCOMPARE(ReadAll(top / "q.moved/prefs.js"), std::string("// preferences\n"));
    QCOMPARE(MainForm->StatusBar1->SimpleText(), std::string("Ready !"));
}

void MainFormTest::patchPassReportsEachFileInItsOwnModalBox()
{
    const fs::path top = dir_->path().toStdString();
    // The script in C/ext sorts before C/profile, so it is met first and still must not produce a
    // box.
    const fs::path c = top / "C/profile/prefs.js", d = top / "D/profile/prefs.js", ext = top / "C/ext/prefs.js";
    WriteAll(c, PrefsText);
    WriteAll(d, PrefsText);
    WriteAll(ext, ExtensionText);
    ReplaceDriveTable({{'C', Root("C"), winapi::DRIVE_FIXED}, {'D', Root("D"), winapi::DRIVE_FIXED}});
    Build();
    boxes_.reset();  // real, modal boxes this time
    // The user has moved the window into a corner: the boxes still open in the middle of the screen.
    WidgetOf(*MainForm)->move(0, 0);
    QVERIFY(QTest::qWaitForWindowActive(WidgetOf(*MainForm)));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Checks the set-up: with the window still near the middle, a box centred on the window could
    // not be told from one centred on the screen.
    QVERIFY((WidgetOf(*MainForm)->frameGeometry().center() - screenCentre).manhattanLength() > 100);

    std::vector<SeenBox> seen;
    // The click below blocks until the last box is closed, so the boxes are read and closed from a
    // timer, which keeps firing in the event loop of an open box.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != MessageBoxObjectName || !box->isVisible())
            return;
        // All this has to be taken before the box is closed, since the pass then moves on. During
        // the first box the file read is D's, during the second it is C's.
        seen.push_back({box->windowTitle().toStdString(), box->text().toStdString(), MainForm->StatusBar1->SimpleText(),
                        box->icon() == QMessageBox::NoIcon,
                        !WidgetOf(*MainForm)->isEnabled() || QApplication::activeModalWidget() != WidgetOf(*MainForm),
                        box->frameGeometry().center() - screenCentre, ReadAll(seen.empty() ? d : c)});
        // Pressing OK lets the pass continue; the next tick of the timer that finds a box sees the
        // second one.
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(5);
    ButtonOf(*MainForm->BitBtn1)->click();
    closer.stop();

    QCOMPARE(seen.size(), size_t{2});
    QCOMPARE(seen[0].text, "File " + c.string() + " is now unblurbed!");
    QCOMPARE(seen[1].text, "File " + d.string() + " is now unblurbed!");
    for (const SeenBox& box : seen) {
        QCOMPARE(box.caption, Application->Title());
        QVERIFY(box.noIcon);
        QVERIFY(box.mainWindowBlocked);
        QVERIFY2(
            box.centreOffset.manhattanLength() <= 2,
            qPrintable(
                QString("box centre off the screen's by %1, %2").arg(box.centreOffset.x()).arg(box.centreOffset.y())));
        // Even the box for C's file shows D here: all drives are searched first, and the files are
        // patched in a separate pass after that.
        QCOMPARE(box.status, "Searching... " + Root("D"));
    }
    QCOMPARE(seen[0].nextFile, PrefsText);  // D is read only after C's box has been closed
    QCOMPARE(ReadAll(c), PatchedText);
    // The copy holds the patched text, not the original.
    QCOMPARE(ReadAll(c.string() + ".bak"), PatchedText);
    QCOMPARE(ReadAll(d), PatchedText);
    QCOMPARE(ReadAll(ext), ExtensionText);
    QVERIFY(!fs::exists(ext.string() + ".bak"));
    QCOMPARE(MainForm->StatusBar1->SimpleText(), std::string("Ready !"));
    QVERIFY(MainForm->BitBtn1->Visible());
    QVERIFY(!MainForm->ProgressBar1->Visible());
}

void MainFormTest::patchErrorEndsThePassAndTheWindowReturnsToIdle()
{
    const fs::path top = dir_->path().toStdString();
    const fs::path first = top / "C/a/prefs.js", blocked = top / "C/b/prefs.js", last = top / "C/c/prefs.js";
    for (const fs::path& p : {first, blocked, last})
        WriteAll(p, PrefsText);
    // A folder already has the name the copy needs.
    fs::create_directory(blocked.string() + ".bak");  // the copy cannot be created
    ReplaceDriveTable({{'C', Root("C"), winapi::DRIVE_FIXED}});
    Build();
    ButtonOf(*MainForm->BitBtn1)->click();

    // One report for a and one error for b. There is no third box, because an error ends the pass
    // before c is reached.
    QCOMPARE(boxes_->Boxes.size(), size_t{2});
    QCOMPARE(boxes_->Boxes[0].Text, "File " + first.string() + " is now unblurbed!");
    QCOMPARE(boxes_->Boxes[1].Text, "Cannot create file " + blocked.string() + ".bak.");
    QVERIFY(boxes_->Boxes[1].Icon == TMsgIcon::Stop);
    // The copy is written before the file, so a failed copy leaves the preferences untouched.
    QCOMPARE(ReadAll(blocked), PrefsText);
    QCOMPARE(ReadAll(last), PrefsText);
    // "Ready !" is set by a run that gets to its end; after an error the last search text stays.
    QCOMPARE(MainForm->StatusBar1->SimpleText(), "Searching... " + Root("C"));
    QVERIFY(MainForm->BitBtn1->Visible());
    QVERIFY(!MainForm->ProgressBar1->Visible());
}

void MainFormTest::profileInUseIsReportedBetweenTwoPatchedFiles()
{
    const fs::path top = dir_->path().toStdString();
    const fs::path first = top / "C/a/prefs.js", held = top / "C/b/prefs.js", last = top / "C/c/prefs.js";
    for (const fs::path& p : {first, held, last})
        WriteAll(p, PrefsText);
    // Stands in for a browser that has this profile open, through the .parentlock in the profile's
    // folder, until Exit is called.
    ProfileHolder browser((top / "C/b/.parentlock").string());
    ReplaceDriveTable({{'C', Root("C"), winapi::DRIVE_FIXED}});
    Build();
    ButtonOf(*MainForm->BitBtn1)->click();

    // Unlike an error, a profile in use is skipped with a message and no Stop icon, and the pass
    // goes on to c.
    QCOMPARE(boxes_->Boxes.size(), size_t{3});
    QCOMPARE(boxes_->Boxes[0].Text, "File " + first.string() + " is now unblurbed!");
    QCOMPARE(boxes_->Boxes[1].Text,
             "File " + held.string() + " is in use: close Netscape, then press the button again.");
    QCOMPARE(boxes_->Boxes[2].Text, "File " + last.string() + " is now unblurbed!");
    QVERIFY(boxes_->Boxes[1].Icon == TMsgIcon::None);
    QCOMPARE(ReadAll(first), PatchedText);
    QCOMPARE(ReadAll(held), PrefsText);
    QVERIFY(!fs::exists(held.string() + ".bak"));
    QCOMPARE(ReadAll(last), PatchedText);
    QCOMPARE(MainForm->StatusBar1->SimpleText(), std::string("Ready !"));
    QVERIFY(MainForm->BitBtn1->Visible());
    QVERIFY(!MainForm->ProgressBar1->Visible());

    // Once the browser has been closed, pressing the button again patches it.
    browser.Exit();
    ButtonOf(*MainForm->BitBtn1)->click();
    // The second run adds three more boxes, so files patched earlier are reported again. Index 4
    // is the second box of that run, the one for b.
    QCOMPARE(boxes_->Boxes.size(), size_t{6});
    QCOMPARE(boxes_->Boxes[4].Text, "File " + held.string() + " is now unblurbed!");
    QCOMPARE(ReadAll(held), PatchedText);
}

// A file name cannot put a terminal's or a box's text out of order: its control characters are shown escaped,
// in the report of a file and in the error report alike.
void MainFormTest::controlCharactersOfAPathAreEscapedInTheBoxes()
{
    const fs::path top = dir_->path().toStdString();
    // The name holds an escape sequence that clears a terminal's screen, and a tab. The hex escape
    // ends at the bracket, which is not a hex digit.
    const std::string folder = "a\x1b[2J\tb";
    // The doubled backslashes make this the visible text \x1b and \t, which is how the boxes must
    // spell the two control characters.
    const std::string shown = top.string() + "/C/a\\x1b[2J\\tb";
    WriteAll(top / "C" / folder / "one" / "prefs.js", PrefsText);
    WriteAll(top / "C" / folder / "two" / "prefs.js", PrefsText);
    fs::create_directory(top / "C" / folder / "two" / "prefs.js.bak");  // the copy cannot be created
    ReplaceDriveTable({{'C', Root("C"), winapi::DRIVE_FIXED}});
    Build();
    ButtonOf(*MainForm->BitBtn1)->click();

    // "one" sorts before "two", so the report of a patched file comes first and the error second;
    // both texts are built from the same folder name.
    QCOMPARE(boxes_->Boxes.size(), size_t{2});
    QCOMPARE(boxes_->Boxes[0].Text, "File " + shown + "/one/prefs.js is now unblurbed!");
    QCOMPARE(boxes_->Boxes[1].Text, "Cannot create file " + shown + "/two/prefs.js.bak.");
    QVERIFY(boxes_->Boxes[1].Icon == TMsgIcon::Stop);
}

// SIGTERM while the first file's box is open: the pass ends before the second file, and the program with
// 128 + 15. The last test of the suite: the application it ends is the suite's.
void MainFormTest::stopSignalEndsTheProgramAfterTheFileAtHand()
{
    const fs::path top = dir_->path().toStdString();
    const fs::path a = top / "C/a/prefs.js", b = top / "C/b/prefs.js", c = top / "C/c/prefs.js";
    for (const fs::path& p : {a, b, c})
        WriteAll(p, PrefsText);
    ReplaceDriveTable({{'C', Root("C"), winapi::DRIVE_FIXED}});
    Build();
    struct TRaiseAtFirstBox {
        TRaiseAtFirstBox()
        {
            before = SetMessageBoxHandler([this](const TMessageBoxRequest& r) {
                texts.push_back(r.Text);
                if (texts.size() == 1)
                    ::raise(SIGTERM);  // noted only, while a run is under way: else it would end the suite
            });
        }
        ~TRaiseAtFirstBox()
        {
            SetMessageBoxHandler(std::move(before));
            TStopSignals::ForgetForTests();
        }
        TMessageBoxHandler before;
        std::vector<std::string> texts;
    } boxes;
    ButtonOf(*MainForm->BitBtn1)->click();
    QCOMPARE(boxes.texts, std::vector<std::string>{"File " + a.string() + " is now unblurbed!"});
    QCOMPARE(ReadAll(a), PatchedText);
    QCOMPARE(ReadAll(a.string() + ".bak"), PatchedText);
    for (const fs::path& p : {b, c}) {
        QCOMPARE(ReadAll(p), PrefsText);
        QVERIFY(!fs::exists(p.string() + ".bak"));
    }
    QVERIFY(Application->Terminated());
    QCOMPARE(Application->ExitCode(), 128 + SIGTERM);
}

// Supplies main, which creates the Qt application and runs the class's slots. The class is defined
// in a source file, so its generated meta-object code is included below, after the definition it
// needs.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
