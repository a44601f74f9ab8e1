// The window layer: the platform's rules (title, error report), message boxes real and recorded, the handler
// boundary, modal forms, the controls' own behaviour, and JPEG decoding of good and damaged streams.
#include "Buttons.h"
#include "ComCtrls.h"
#include "BoxRecorder.h"
#include "OpenerRecorder.h"
#include "Dialogs.h"
#include "ErrorReport.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "Graphics.h"
#include "Jpeg.h"
#include "QtBridge.h"
#include "Resources.h"
#include "StdCtrls.h"
#include "URLLabel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <string>
#include <vector>

namespace {

// The size is passed along, so zero bytes inside the data are kept and a byte such as 0xe4 arrives
// unchanged, with no conversion to UTF-8 on the way.
std::string Bytes(const QByteArray& a)
{
    return std::string(a.constData(), static_cast<size_t>(a.size()));
}

// The mouse sequences a link is tried with. The test turns them into a number of presses (two for
// TwoLeftClicks, none for ReleaseWithoutPress, else one), a button and a place of release.
enum class Gesture { LeftClick, TwoLeftClicks, ReleaseOutside, RightClick, ReleaseWithoutPress };

// A form whose constructor fails after its TForm part is built, so unwinding has a finished base
// to destroy. The text is thrown without the "JPEG error: " that the report later shows in front
// of it.
class ThrowingForm : public TForm {
public:
    explicit ThrowingForm(TComponent* AOwner) : TForm(AOwner) { throw EJPEG("Not a JPEG file: starts with 0x00 0x00"); }
};

}  // namespace

// Lets a Gesture travel through a test table (addColumn and QFETCH). The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(Gesture)

class VclTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test. The title set here is the caption that later
    // tests expect on recorded and real boxes.
    void initTestCase()
    {
        app_ = new TApplication("vcl-tests");
        app_->Initialize();
        app_->SetTitle("Unittest");
    }
    void cleanupTestCase() { delete app_; }

    // Qt Test calls the slot ending in _data first and then runs its partner once for each row, so
    // the two names have to stay in step.
    void titleFromProgramFile_data();
    void titleFromProgramFile();
    void errorReportText_data();
    void errorReportText();

    void showMessageIsModalCentredWithOneOkAndNoIcon();
    void handlerRecordsBoxesInOrderAndCanBeRemoved();
    void exceptionLeavingAHandlerBecomesTheErrorReport();
    void formThatCannotBeBuiltEndsTheProgramWithTheReport();
    void showModalReturnsTheButtonsResultOrCancel();
    void screenCentredTopLeft_data();
    void screenCentredTopLeft();

    void linkColourAndAddressByGesture_data();
    void linkColourAndAddressByGesture();
    void linkRunsOnClickFirstAndReportsItsError();
    void linkTakesTheWindowsFontAndTheInstalledHand();

    void buttonClickRunsOnClickThroughTheErrorReport();
    void menuItemRunsOnClickThroughTheErrorReport();
    void colorsAsThePlatformWritesThem_data();
    void colorsAsThePlatformWritesThem();
    void pictureKeepsItsOwnSizeWherePlaced();
    void formDestroysItsWindowWithTheControlsOnIt();

    void progressPositionReadsBackWithinRangeAndReachesTheWidget();
    void hiddenMemoKeepsItsTextOutOfTheWidget();
    void visibleMemoShowsLinesAndTakesTyping();

    void jpegDecodesToRgbRows();
    void damagedJpegRaisesInsteadOfCrashing_data();
    void damagedJpegRaisesInsteadOfCrashing();
    void missingResourceIsNamed();

private:
    // Lives from initTestCase to cleanupTestCase and is shared by all tests; a test that makes
    // another application has to put this one back into Application.
    TApplication* app_ = nullptr;
};

// The rows fix the rule: take the name after the last slash, cut it at its first full stop, keep
// the first character and lower the rest. "/opt/TOOL.EXE" gives "TOOL" and then "Tool", while
// "mYtOoL" keeps its small m and becomes "mytool".
void VclTest::titleFromProgramFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("upper case with extension") << "/opt/TOOL.EXE"
                                               << "Tool";
    QTest::newRow("first character kept in lower case") << "/usr/bin/unblurbed"
                                                        << "unblurbed";
    QTest::newRow("upper case without extension") << "UNBLURBED"
                                                  << "Unblurbed";
    QTest::newRow("cut at the first full stop") << "/x/My.Tool.exe"
                                                << "My";
    QTest::newRow("full stop in a folder does not count") << "/a.b/Prog"
                                                          << "Prog";
    QTest::newRow("mixed case") << "/x/mYtOoL"
                                << "mytool";
    // The first letter takes two bytes in UTF-8, so keeping "the first character" has to mean the
    // whole letter, and the rest is lowered as text.
    QTest::newRow("non-ASCII letters") << QString::fromUtf8("/x/ÄRGERLICH.bin") << QString::fromUtf8("Ärgerlich");
    // The cut falls before the first character, which leaves an empty title.
    QTest::newRow("starts with a full stop") << "/x/.hidden"
                                             << "";
    QTest::newRow("one character") << "/x/Q"
                                   << "Q";
}

void VclTest::titleFromProgramFile()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(QString::fromStdString(TitleFromProgramFile(path.toStdString())), title);
}

// The rows fix when a full stop is added: when the last byte sorts after '.' (0x2e). So '/'
// (0x2f), digits and letters get one, while '!' (0x21), ')' (0x29), '-' (0x2d) and '.' itself do
// not.
void VclTest::errorReportText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("report");
    QTest::newRow("letter") << QByteArray("Stream write error") << QByteArray("Stream write error.");
    QTest::newRow("digit") << QByteArray("Error 5") << QByteArray("Error 5.");
    QTest::newRow("path after the text") << QByteArray("Cannot open file C:\\prefs.js")
                                         << QByteArray("Cannot open file C:\\prefs.js.");
    QTest::newRow("full stop") << QByteArray("Done.") << QByteArray("Done.");
    QTest::newRow("exclamation mark") << QByteArray("Oops!") << QByteArray("Oops!");
    QTest::newRow("closing parenthesis") << QByteArray("Failed (5)") << QByteArray("Failed (5)");
    QTest::newRow("hyphen sorts before the full stop") << QByteArray("a -") << QByteArray("a -");
    QTest::newRow("slash sorts after the full stop") << QByteArray("a/") << QByteArray("a/.");
    // The byte has to be compared as unsigned: 0xe4 is 228 and sorts after the full stop, but as a
    // signed char it would be -28 and get none. It is also not valid UTF-8, which is why the
    // columns hold QByteArray and not QString.
    QTest::newRow("byte above 127") << QByteArray("Datei \xe4") << QByteArray("Datei \xe4.");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
}

void VclTest::errorReportText()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, report);
    QCOMPARE(QByteArray::fromStdString(ErrorReportText(Bytes(message))), report);
    // And the box the user sees when such an error leaves an event handler.
    BoxRecorder recorder;
    // RunHandler answers false when the handler threw. The box appears for each row, even the
    // empty message, whose box has an empty text.
    QVERIFY(!Application->RunHandler([&] { throw Exception(Bytes(message)); }));
    QCOMPARE(recorder.Boxes.size(), size_t{1});
    QCOMPARE(QByteArray::fromStdString(recorder.Boxes[0].Text), report);
}

// Centred on the screen, not over the window that is active, even where that window stands in a corner and
// the pointer is on another screen (the two-screen run of this test), where Qt by itself would put a box.
void VclTest::showMessageIsModalCentredWithOneOkAndNoIcon()
{
    TForm form(nullptr);
    form.SetClientSize(120, 40);
    form.Show();
    WidgetOf(form)->move(0, 0);
    // The form has to be the active window before the box opens; otherwise the test would not show
    // that the box ignores it.
    QVERIFY(QTest::qWaitForWindowActive(WidgetOf(form)));
    if (QGuiApplication::screens().size() > 1)
        QCursor::setPos(QGuiApplication::screens().at(1)->geometry().center());
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::Warning;
    int buttons = 0;
    bool modal = false, centred = false;
    QPoint offset;
    // ShowMessage does not return until the box is closed, so the inspection is queued beforehand
    // and runs inside the box's own message loop. What it finds is copied to the outer variables
    // and compared after ShowMessage has returned.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->objectName(), QString::fromLatin1(MessageBoxObjectName));
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        modal = box->isModal();
        // The centre of the area left free by panels and task bars, on the primary screen even
        // when the pointer was moved to another one.
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // The frame is measured, title bar and borders included, not just the box's contents.
        offset = box->frameGeometry().center() - screenCentre;
        // Whole-pixel centres can be off by rounding, so a little play is allowed: an offset of
        // (1, 1) adds up to 2 and passes, (2, 1) adds up to 3 and fails.
        centred = offset.manhattanLength() <= 2;
        // Ends the box's loop; without it ShowMessage below would wait on.
        box->button(QMessageBox::Ok)->click();
    });
    ShowMessage("Netscape was not found.");
    QCOMPARE(title, QString("Unittest"));
    QCOMPARE(text, QString("Netscape was not found."));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, 1);
    QVERIFY(modal);
    QVERIFY2(centred, qPrintable(QString("box centre off the screen's by %1, %2").arg(offset.x()).arg(offset.y())));
}

void VclTest::handlerRecordsBoxesInOrderAndCanBeRemoved()
{
    {
        // The recorder takes the boxes only while it is in scope, so the inner block decides when
        // the real box comes back.
        BoxRecorder recorder;
        ShowMessage("first");
        ShowMessage("second");
        QCOMPARE(recorder.Boxes.size(), size_t{2});
        QCOMPARE(recorder.Boxes[0].Text, std::string("first"));
        QCOMPARE(recorder.Boxes[1].Text, std::string("second"));
        QCOMPARE(recorder.Boxes[1].Caption, std::string("Unittest"));
        QVERIFY(recorder.Boxes[1].Icon == TMsgIcon::None);
    }
    // With the recorder gone the real box is back.
    bool sawBox = false;
    QTimer::singleShot(0, [&] {
        // Only a real box is a modal widget here. If none is open, sawBox stays false and the
        // check after ShowMessage fails.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            sawBox = true;
            box->close();
        }
    });
    ShowMessage("third");
    QVERIFY(sawBox);
}

void VclTest::exceptionLeavingAHandlerBecomesTheErrorReport()
{
    BoxRecorder recorder;
    // A handler that ends normally gives true and no box, so the three boxes counted below belong
    // to the three throws.
    QVERIFY(Application->RunHandler([] {}));
    QVERIFY(!Application->RunHandler([] { throw EFOpenError("/data/prefs.js"); }));
    QVERIFY(!Application->RunHandler([] { throw EWriteError(); }));
    // Something thrown that is no Exception has no message to show; the report then reads "Unknown
    // error.".
    QVERIFY(!Application->RunHandler([] { throw 42; }));
    QCOMPARE(recorder.Boxes.size(), size_t{3});
    QCOMPARE(recorder.Boxes[0].Text, std::string("Cannot open file /data/prefs.js."));
    QCOMPARE(recorder.Boxes[0].Caption, std::string("Unittest"));
    QVERIFY(recorder.Boxes[0].Icon == TMsgIcon::Stop);
    QCOMPARE(recorder.Boxes[1].Text, std::string("Stream write error."));
    QCOMPARE(recorder.Boxes[2].Text, std::string("Unknown error."));
}

void VclTest::formThatCannotBeBuiltEndsTheProgramWithTheReport()
{
    // Declared outside the inner block, so that it outlives the second application and still holds
    // its report afterwards.
    BoxRecorder recorder;
    {
        TApplication second("second");
        second.Initialize();
        // A non-null value that is never dereferenced: finding nullptr after CreateForm proves
        // that the call wrote to the pointer, not that it merely left it alone.
        ThrowingForm* form = reinterpret_cast<ThrowingForm*>(1);
        second.CreateForm(form);
        QVERIFY(form == nullptr);
        QVERIFY(second.MainForm() == nullptr);
        // A failed main form ends the program by state, not by an exception: CreateForm returns
        // normally, the application counts as terminated and the exit code is 1.
        QVERIFY(second.Terminated());
        QCOMPARE(second.ExitCode(), 1);
        second.Run();  // returns at once: there is nothing to show
    }
    // The suite's application and title are put back here, as the later tests run handlers through
    // Application and compare captions with "Unittest".
    Application = app_;
    app_->SetTitle("Unittest");
    QCOMPARE(recorder.Boxes.size(), size_t{1});
    // The thrown text ends in the digit 0, which sorts after the full stop, so the report adds
    // one.
    QCOMPARE(recorder.Boxes[0].Text, std::string("JPEG error: Not a JPEG file: starts with 0x00 0x00."));
    QVERIFY(recorder.Boxes[0].Icon == TMsgIcon::Stop);
}

void VclTest::showModalReturnsTheButtonsResultOrCancel()
{
    TForm form(nullptr);
    auto* ok = new TBitBtn(&form);
    ok->SetModalResult(mrOk);
    form.SetClientControl(ok);

    // ShowModal blocks until the form closes, so the click is queued first and arrives in the
    // modal loop. The button's mrOk is what ends that loop.
    QTimer::singleShot(0, [&] { ButtonOf(*ok)->click(); });
    QCOMPARE(form.ShowModal(), int(mrOk));
    QVERIFY(!form.Visible());

    // A second run of the same form: Close gives mrCancel, which also shows that the mrOk of the
    // first run is not carried over.
    QTimer::singleShot(0, [&] {
        QVERIFY(QApplication::activeModalWidget() == WidgetOf(form));
        form.Close();
    });
    QCOMPARE(form.ShowModal(), int(mrCancel));
}

void VclTest::progressPositionReadsBackWithinRangeAndReachesTheWidget()
{
    TForm form(nullptr);
    auto* bar = new TProgressBar(&form);
    form.SetClientControl(bar);
    bar->SetRange(0, 10000);
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(form)));
    // Quick steps of one in a range of 10000: each has to read back exactly from Position, whether
    // or not the widget has been painted since. A position taken from a widget that lags behind
    // would lose steps here.
    for (int i = 1; i <= 500; ++i) {
        bar->SetPosition(bar->Position() + 1);
        QCOMPARE(bar->Position(), i);
    }
    bar->SetPosition(10000);
    QCOMPARE(bar->Position(), 10000);
    // Values outside the range are held at its ends, not refused: 10001 reads back as 10000 and -1
    // as 0.
    bar->SetPosition(10001);
    QCOMPARE(bar->Position(), 10000);
    bar->SetPosition(-1);
    QCOMPARE(bar->Position(), 0);
    bar->SetPosition(1234);
    // A change that came too soon after the last paint reaches the widget once the loop runs.
    QTRY_COMPARE(BarOf(*bar)->value(), 1234);
}

void VclTest::hiddenMemoKeepsItsTextOutOfTheWidget()
{
    TForm form(nullptr);
    auto* memo = new TMemo(&form);
    // Hidden before any line is added, so the lines have never had a reason to reach the widget.
    memo->SetVisible(false);
    memo->Lines.Add("C:/one/prefs.js");
    memo->Lines.Add("C:/two/prefs.js");
    QCOMPARE(memo->Lines.Count(), 2);
    // The lines are counted by the memo itself: two are there although the widget's document is
    // empty.
    QVERIFY(EditOf(*memo)->document()->isEmpty());
    memo->Clear();
    QCOMPARE(memo->Lines.Count(), 0);
}

void VclTest::visibleMemoShowsLinesAndTakesTyping()
{
    TForm form(nullptr);
    auto* memo = new TMemo(&form);
    form.SetClientControl(memo);
    memo->Lines.Add("first");
    // An empty line counts as a line and has to survive as the blank one between "first" and
    // "third".
    memo->Lines.Add("");
    memo->Lines.Add("third");
    memo->ShowLines();
    QCOMPARE(EditOf(*memo)->toPlainText(), QString("first\n\nthird"));
    // With everything selected, the first key typed replaces the old lines, so only typed text is
    // left to read back.
    EditOf(*memo)->selectAll();
    QTest::keyClicks(EditOf(*memo), "typed");
    QTest::keyClick(EditOf(*memo), Qt::Key_Return);
    QTest::keyClicks(EditOf(*memo), "by hand");
    // Lines follows what the user typed. Its text has "\r\n" between lines and none after the
    // last, whereas the widget's plain text uses "\n".
    QCOMPARE(memo->Lines.Text(), std::string("typed\r\nby hand"));
    QCOMPARE(memo->Lines.Count(), 2);
}

void VclTest::jpegDecodesToRgbRows()
{
    TJPEGImage picture = LoadJPEGResource("pellinor.jpg");
    QCOMPARE(picture.Width(), 150);
    QCOMPARE(picture.Height(), 35);
    // 150 * 35 * 3 = 15750 bytes: the rows follow one another without padding, unlike the rows of
    // a DIB.
    QCOMPARE(picture.Pixels().size(), size_t{150} * 35 * 3);
    // The word mark is drawn on white: the top-right pixel is (nearly) white.
    const unsigned char* last = &picture.Pixels()[size_t{150 - 1} * 3];
    // The pointer stands at byte 149 * 3 = 447, the last pixel of the first row. JPEG is lossy, so
    // the test asks for more than 240 in each channel rather than for exactly 255.
    QVERIFY(last[0] > 240 && last[1] > 240 && last[2] > 240);
}

void VclTest::damagedJpegRaisesInsteadOfCrashing_data()
{
    const QByteArray good = ResourceBytes("pellinor.jpg");
    // 0xff 0xda is the marker that starts the scan; cutting before it leaves the headers whole but
    // no picture data.
    QByteArray noScanData = good.left(good.indexOf("\xff\xda"));
    QByteArray scrambled = good;
    // Starts 20 bytes past the scan marker, to get beyond the scan's own header, and spares the
    // last two bytes, where the end marker stands. Every seventh byte becomes 0xff, the value that
    // introduces a marker.
    for (qsizetype i = good.indexOf("\xff\xda") + 20; i < scrambled.size() - 2; i += 7)
        scrambled[i] = static_cast<char>(0xff);
    QByteArray badMarker = good;
    // Bytes 0 and 1 are the start marker; byte 2 should be the 0xff that opens the next one.
    badMarker[2] = 0x00;

    QTest::addColumn<QByteArray>("stream");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a JPEG") << QByteArray("GIF89a this is not what it claims");
    QTest::newRow("only the start marker") << good.left(2);
    QTest::newRow("header without scan") << noScanData;
    QTest::newRow("cut in the middle of the data") << good.left(good.size() / 2);
    QTest::newRow("scan data scrambled") << scrambled;
    QTest::newRow("broken marker after SOI") << badMarker;
}

void VclTest::damagedJpegRaisesInsteadOfCrashing()
{
    QFETCH(QByteArray, stream);
    TJPEGImage picture;
    try {
        picture.LoadFromBytes(reinterpret_cast<const unsigned char*>(stream.constData()),
                              static_cast<size_t>(stream.size()));
        // Reached only if the damaged stream was accepted. QFAIL records the failure and returns;
        // it does not throw into the handler below.
        QFAIL("no error raised");
    } catch (const EJPEG& e) {
        const std::string text = e.Message;
        // rfind with position 0 asks whether the text starts with the prefix. The prefix is 12
        // characters long, so a longer text means that some detail follows it.
        QVERIFY2(text.rfind("JPEG error: ", 0) == 0 && text.size() > 12, text.c_str());
    }
    // A failed load must not leave a half-decoded picture behind.
    QVERIFY(picture.Empty());
}

void VclTest::missingResourceIsNamed()
{
    try {
        ResourceBytes("NOSUCHTHING");
        QFAIL("no error raised");
    } catch (const EResNotFound& e) {
        QCOMPARE(e.Message, std::string("Resource NOSUCHTHING not found"));
    }
}

// The rows fix the sum: the free area's corner plus half the room left over, so (1024 - 338) / 2 =
// 343 and (768 - 260) / 2 = 254. With a panel of 30 above, the top is 30 + (738 - 260) / 2 = 269.
void VclTest::screenCentredTopLeft_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("topLeft");

    QTest::newRow("fits") << QSize(338, 260) << QRect(0, 0, 1024, 768) << QPoint(343, 254);
    QTest::newRow("panel above the free area") << QSize(338, 260) << QRect(0, 30, 1024, 738) << QPoint(343, 269);
    // Half of 1024 - 1200 is -88; the left edge is held at 0 so that the window's start stays in
    // sight.
    QTest::newRow("wider than the screen") << QSize(1200, 260) << QRect(0, 0, 1024, 768) << QPoint(0, 254);
    QTest::newRow("taller than the screen") << QSize(338, 900) << QRect(0, 0, 1024, 768) << QPoint(343, 0);
    // 30 + (738 - 900) / 2 would be -51; the window is held at the top of the free area, 30, and
    // not at 0, which would put its title bar under the panel.
    QTest::newRow("taller than the free area") << QSize(338, 900) << QRect(0, 30, 1024, 738) << QPoint(343, 30);
    // Centring alone would give -1024 + 343 = -681, but the row expects 0: the left edge does not
    // go below the origin, even for a screen that lies to the left of it.
    QTest::newRow("screen left of the origin") << QSize(338, 260) << QRect(-1024, 0, 1024, 768) << QPoint(0, 254);
}

void VclTest::screenCentredTopLeft()
{
    QFETCH(QSize, window);
    QFETCH(QRect, available);
    QFETCH(QPoint, topLeft);
    QCOMPARE(ScreenCentredTopLeft(window, available), topLeft);
}

// Builds ten rows, each of two kinds of address with each of five gestures, named for instance
// "web, left click". The type travels as an int, since only Gesture is declared to Qt as a table
// type, and is cast back in the test.
void VclTest::linkColourAndAddressByGesture_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QColor>("whileDown");
    QTest::addColumn<QStringList>("opened");

    const struct {
        const char* name;
        TURLLabelType type;
        const char* caption;
        const char* address;
    } kinds[] = {{"web", hmHTTP, "www.example.org", "https://www.example.org"},
                 {"mail", hmMAIL, "someone@example.org", "mailto:someone@example.org"}};
    for (const auto& k : kinds) {
        const QString a = QString::fromLatin1(k.address);
        // whileDown is the colour expected while the button is held, and opened lists the
        // addresses handed over, in order. Only a left press turns the link red, and only a
        // release over the link opens the address, so "released outside" is red with nothing
        // opened.
        const struct {
            const char* name;
            Gesture gesture;
            QColor whileDown;
            QStringList opened;
        } gestures[] = {{"left click", Gesture::LeftClick, ToQColor(clRed), {a}},
                        {"two left clicks", Gesture::TwoLeftClicks, ToQColor(clRed), {a, a}},
                        {"released outside", Gesture::ReleaseOutside, ToQColor(clRed), {}},
                        {"right click", Gesture::RightClick, ToQColor(clBlue), {}},
                        {"release without press", Gesture::ReleaseWithoutPress, ToQColor(clBlue), {}}};
        for (const auto& g : gestures)
            QTest::addRow("%s, %s", k.name, g.name)
                << int(k.type) << QString::fromLatin1(k.caption) << g.gesture << g.whileDown << g.opened;
    }
}

void VclTest::linkColourAndAddressByGesture()
{
    QFETCH(int, type);
    QFETCH(QString, caption);
    QFETCH(Gesture, gesture);
    QFETCH(QColor, whileDown);
    QFETCH(QStringList, opened);

    TForm form(nullptr);
    auto* link = new TURLLabel(&form);
    link->SetParent(&form);
    link->SetCaption(caption.toStdString());
    link->SetLabelType(TURLLabelType(type));
    link->SetBounds(10, 10, 100, 16);
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(form)));
    // While it is in scope the addresses are recorded and do not reach the desktop.
    OpenerRecorder opener;

    QWidget* w = WidgetOf(*link);
    // The link shows its state by setting the text role of its widget's palette, so the colour can
    // be read there without looking at pixels.
    const auto colour = [w] { return w->palette().color(QPalette::WindowText); };
    const QPoint on = w->rect().center();
    // Beyond the right and bottom edges, so the widget's rectangle does not contain it and the
    // link is told that the release was not over it.
    const QPoint outside(w->width() + 20, w->height() + 20);
    const Qt::MouseButton button = gesture == Gesture::RightClick ? Qt::RightButton : Qt::LeftButton;
    // Holds where blue is readable on the desktop's window colour, at a contrast of 4.5 or more;
    // on a dark theme URLLabelColor picks another colour.
    QCOMPARE(colour(), ToQColor(clBlue));
    const int presses = gesture == Gesture::TwoLeftClicks ? 2 : gesture == Gesture::ReleaseWithoutPress ? 0 : 1;
    std::vector<QColor> down;
    // Without a press there is no moment with the button down, so the colour at rest is taken to
    // give the comparison below something to check.
    if (presses == 0)
        down.push_back(colour());
    for (int i = 0; i < presses; ++i) {
        QTest::mousePress(w, button, {}, on);
        down.push_back(colour());
        QTest::mouseRelease(w, button, {}, gesture == Gesture::ReleaseOutside ? outside : on);
        // Checked after each release, so a release outside the link has to bring the colour back
        // just as a click does.
        QCOMPARE(colour(), ToQColor(clBlue));
    }
    // The link has not been pressed, so this release must not count as a click.
    if (presses == 0)
        QTest::mouseRelease(w, Qt::LeftButton, {}, on);
    for (const QColor& c : down)
        QCOMPARE(c, whileDown);
    QStringList calls;
    for (const std::string& a : opener.Addresses)
        calls << QString::fromStdString(a);
    // The whole list is compared: an address opened twice, or one opened where none is expected,
    // fails as well as a wrong one.
    QCOMPARE(calls, opened);
}

void VclTest::linkRunsOnClickFirstAndReportsItsError()
{
    TForm form(nullptr);
    auto* link = new TURLLabel(&form);
    link->SetParent(&form);
    link->SetCaption("www.example.org");
    OpenerRecorder opener;
    BoxRecorder boxes;
    std::vector<std::string> order;
    // Notes how many addresses had been handed over when OnClick ran. "0 opened" together with one
    // address after the click proves that the handler comes first.
    link->OnClick = [&](TObject* Sender) {
        QVERIFY(Sender == link);
        order.push_back("OnClick, " + std::to_string(opener.Addresses.size()) + " opened");
    };
    QTest::mouseClick(WidgetOf(*link), Qt::LeftButton);
    QCOMPARE(order, std::vector<std::string>{"OnClick, 0 opened"});
    QCOMPARE(opener.Addresses.size(), size_t(1));

    // An error from the handler is the error report, and the address is not handed over.
    link->OnClick = [](TObject*) { throw Exception("Handler failed"); };
    // The exception leaves Click before the opener is reached, so the count stays at the one
    // address of the first click.
    QTest::mouseClick(WidgetOf(*link), Qt::LeftButton);
    QCOMPARE(opener.Addresses.size(), size_t(1));
    QCOMPARE(boxes.Boxes.size(), size_t(1));
    QCOMPARE(boxes.Boxes[0].Text, std::string("Handler failed."));
    // Release resets the pressed state and the colour before it runs the click, so a failing
    // handler cannot leave the link red.
    QCOMPARE(WidgetOf(*link)->palette().color(QPalette::WindowText), ToQColor(clBlue));
}

void VclTest::linkTakesTheWindowsFontAndTheInstalledHand()
{
    TForm form(nullptr);
    form.SetFont(TFont{"MS Sans Serif", 13});
    // The platform's own hand goes in first, so that a bitmap cursor found later can only come
    // from creating the link.
    InstallCursor(crHandPoint, QCursor(Qt::PointingHandCursor));
    auto* link = new TURLLabel(&form);
    link->SetParent(&form);
    link->SetCaption("someone@example.org");

    // The link sets nothing but the underline on its font; family and size have to come through
    // from the form, and the underline must not spread back to it.
    const QFont font = WidgetOf(*link)->font();
    QCOMPARE(font.family(), WidgetOf(form)->font().family());
    QCOMPARE(font.pixelSize(), 13);
    QVERIFY(font.underline());
    QVERIFY(!WidgetOf(form)->font().underline());

    // Creating the link put the program's hand in place of the platform's, hot spot at the finger tip.
    const QCursor hand = CursorOf(crHandPoint);
    QCOMPARE(hand.shape(), Qt::BitmapCursor);
    QCOMPARE(hand.hotSpot(), QPoint(0, 0));
    // This cursor is loaded afresh, so the two are compared by their pictures and not as cursor
    // objects.
    QCOMPARE(hand.pixmap().toImage(), LoadCursorResource("URLHAND", QPoint(0, 0)).pixmap().toImage());
    QCOMPARE(WidgetOf(*link)->cursor().pixmap().toImage(), hand.pixmap().toImage());
    QCOMPARE(WidgetOf(*link)->cursor().hotSpot(), QPoint(0, 0));
}

void VclTest::buttonClickRunsOnClickThroughTheErrorReport()
{
    TForm form(nullptr);
    auto* button = new TBitBtn(&form);
    button->SetParent(&form);
    button->SetModalResult(mrOk);
    BoxRecorder boxes;
    std::vector<TObject*> senders;
    button->OnClick = [&](TObject* Sender) {
        senders.push_back(Sender);
        throw EWriteError();
    };
    QTest::mouseClick(ButtonOf(*button), Qt::LeftButton);
    // Exactly one call, with the button itself as the sender.
    QCOMPARE(senders, std::vector<TObject*>{button});
    QCOMPARE(boxes.Boxes.size(), size_t{1});
    QCOMPARE(boxes.Boxes[0].Text, std::string("Stream write error."));
    QCOMPARE(boxes.Boxes[0].Caption, std::string("Unittest"));
    QVERIFY(boxes.Boxes[0].Icon == TMsgIcon::Stop);
    // The error went no further than the report; the button still hands its result to the form.
    QCOMPARE(form.ModalResult(), mrOk);

    // An empty handler has to be skipped, not called: the click adds no box to the one already
    // recorded.
    button->OnClick = nullptr;
    button->Click();  // a button without a handler only passes its result on
    QCOMPARE(boxes.Boxes.size(), size_t{1});
}

void VclTest::menuItemRunsOnClickThroughTheErrorReport()
{
    TForm form(nullptr);
    auto* menu = new TMainMenu(&form);
    auto* top = new TMenuItem(&form);
    auto* item = new TMenuItem(&form);
    top->SetCaption("&Info");
    item->SetCaption("&pellinor");
    top->Add(item);
    menu->Add(top);
    form.SetMenu(menu);
    BoxRecorder boxes;
    int clicks = 0;
    item->OnClick = [&](TObject* Sender) {
        QVERIFY(Sender == item);
        // Only the second click throws, so the same handler shows the quiet case, the reported
        // one, and then that the item still works after an error.
        if (++clicks == 2)
            throw EFOpenError("/x/prefs.js");
    };
    // Triggering the action takes the path of a user's choice from the menu, whereas Click further
    // down is called by the program.
    ActionOf(*item)->trigger();
    QCOMPARE(clicks, 1);
    QVERIFY(boxes.Boxes.empty());
    ActionOf(*item)->trigger();
    QCOMPARE(clicks, 2);
    QCOMPARE(boxes.Boxes.size(), size_t{1});
    QCOMPARE(boxes.Boxes[0].Text, std::string("Cannot open file /x/prefs.js."));
    item->Click();  // the program choosing the item does what the user's choice does
    QCOMPARE(clicks, 3);
}

void VclTest::colorsAsThePlatformWritesThem_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<QColor>("shown");
    QTest::newRow("clBlue") << int(clBlue) << QColor(0, 0, 255);
    QTest::newRow("clRed") << int(clRed) << QColor(255, 0, 0);
    // The low byte is red: 0x00336699 is blue 0x33, green 0x66 and red 0x99, which QColor takes in
    // the order red, green, blue.
    QTest::newRow("blue, green, red bytes") << 0x00336699 << QColor(0x99, 0x66, 0x33);
    // System colours are the desktop palette's roles, set below to values of their own.
    QTest::newRow("clBtnFace is the button role") << int(clBtnFace) << QColor(1, 2, 3);
    QTest::newRow("clInactiveBorder is the window role") << int(clInactiveBorder) << QColor(4, 5, 6);
    QTest::newRow("clWindowText is the window text role") << int(clWindowText) << QColor(7, 8, 9);
}

void VclTest::colorsAsThePlatformWritesThem()
{
    QFETCH(int, color);
    QFETCH(QColor, shown);
    const QPalette before = QGuiApplication::palette();
    QPalette palette = before;
    palette.setColor(QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Window, QColor(4, 5, 6));
    palette.setColor(QPalette::WindowText, QColor(7, 8, 9));
    QGuiApplication::setPalette(palette);
    // Resolved while the test palette is in force but compared only after the old one is back: a
    // failing QCOMPARE returns at once and would otherwise leave the changed palette to the tests
    // that follow.
    const QColor resolved = ToQColor(TColor(color));
    QGuiApplication::setPalette(before);
    QCOMPARE(resolved, shown);
}

void VclTest::pictureKeepsItsOwnSizeWherePlaced()
{
    TForm form(nullptr);
    auto* image = new TImage(&form);
    image->SetParent(&form);
    image->SetBounds(5, 6, 10, 10);  // no picture yet: the size given
    QCOMPARE(WidgetOf(*image)->geometry(), QRect(5, 6, 10, 10));
    image->SetPicture(LoadJPEGResource("pellinor.jpg"));
    // With a picture loaded only the position counts: the 20 by 20 asked for gives way to the
    // picture's 150 by 35.
    image->SetBounds(91, 16, 20, 20);
    QCOMPARE(WidgetOf(*image)->geometry(), QRect(91, 16, 150, 35));
}

void VclTest::formDestroysItsWindowWithTheControlsOnIt()
{
    // Made with new, unlike the forms of the other tests, because the test itself chooses the
    // moment of deletion.
    auto* form = new TForm(nullptr);
    auto* memo = new TMemo(form);
    memo->SetParent(form);
    auto* bar = new TStatusBar(form);
    form->SetStatusBar(bar);
    // A QPointer turns null when its object is destroyed, so the widgets can be asked about after
    // the delete without touching freed memory.
    const QPointer<QWidget> window = WidgetOf(*form);
    const QPointer<QWidget> memoWidget = WidgetOf(*memo);
    QVERIFY(!form->Visible());
    form->Show();
    QVERIFY(form->Visible() && window->isVisible());
    delete form;  // the window goes, and with it the widgets of the controls the form owned
    QVERIFY(window.isNull());
    QVERIFY(memoWidget.isNull());
}

QTEST_MAIN(VclTest)
#include "VclTest.moc"
