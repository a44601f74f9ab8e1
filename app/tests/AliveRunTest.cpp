// A run on a real X server (Xvfb): during a long search the window keeps painting and answering, a click
// or a key made meanwhile waits until the run has ended and is then handled where it was aimed, once, a
// close request is carried out after it, and the keyboard focus is back on the button. Clicks and keys come
// from xdotool, through the X server, as a user's would.
#include "AliveRun.h"
#include "BoxRecorder.h"
#include "Drives.h"
#include "Exceptions.h"
#include "QtBridge.h"
#include "hauptunit.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <map>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A left click in the middle of the widget, made by xdotool as a user's through the X server.
void ClickAt(QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    QProcess::execute("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

void TypeKey(const QString& key)
{
    QProcess::execute("xdotool", {"key", key});
}

constexpr int DirectoriesPerRun = 421;  // 400 folders, 20 groups and the root

const QEvent::Type Echo = static_cast<QEvent::Type>(QEvent::User + 12);

// Counts what reaches the window during and after a run. An echo event posts itself again each time it
// is delivered, so the number delivered during a run is the number of turns the run gave the loop.
class Watcher : public QObject {
public:
    int pressesDuringRun = 0, pressesAfterRun = 0;
    int panelPaintsDuringRun = 0, echoesDuringRun = 0;
    QWidget* panel = nullptr;
    QWidget* clickTarget = nullptr;
    bool windowVisibleAtPress = false;
    QWidget* focusAtPress = nullptr;

    // On the widgets themselves, so as to see what reaches them, after any application-wide filter.
    void Watch()
    {
        for (QWidget* widget : {panel, clickTarget})
            if (widget)
                widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched == clickTarget) {
            ++(TAliveRun::Running() ? pressesDuringRun : pressesAfterRun);
            windowVisibleAtPress = clickTarget->window()->isVisible();
            focusAtPress = QApplication::focusWidget();
        }
        if (event->type() == QEvent::Paint && watched == panel && TAliveRun::Running())
            ++panelPaintsDuringRun;
        return false;
    }
    bool event(QEvent* event) override
    {
        if (event->type() != Echo)
            return QObject::event(event);
        if (TAliveRun::Running()) {
            ++echoesDuringRun;
            QCoreApplication::postEvent(this, new QEvent(Echo));
        }
        return true;
    }
};

}  // namespace

class AliveRunTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void paintsAndAnswersWhileAClickAndACloseWait();
    void heldInputIsHandledInOrderAfterTheRun_data();
    void heldInputIsHandledInOrderAfterTheRun();
    void heldInputWaitsUntilTheErrorReportIsClosed();
    void aClickJustBeforeABoxOfTheRunIsNotLost();
    void aMenuShortcutWaitsForTheRunsEnd();
    void focusIsBackOnTheButtonAfterARun();

private:
    // Starts a run by a click on the button and waits for its end; each step runs once, when the first run
    // lists the directory of that number (counted from 1; the run lists DirectoriesPerRun).
    void RunWith(std::map<int, std::function<void()>> steps);

    TApplication* app_ = nullptr;
    QTemporaryDir tree_;
};

void AliveRunTest::initTestCase()
{
    // 400 folders, no preference file: a run lists them all, then reports that nothing was found.
    const fs::path root = fs::path(tree_.path().toStdString()) / "C";
    for (int i = 0; i < 400; ++i)
        fs::create_directories(root / ("g" + std::to_string(i / 20)) / ("d" + std::to_string(i)));
    ReplaceDriveTable({{'C', root.string() + "/", winapi::DRIVE_FIXED}});
}

void AliveRunTest::cleanupTestCase()
{
    RestoreDriveTable();
}

// A fresh application per test: a close carried out after a run ends the application's message loop.
void AliveRunTest::init()
{
    app_ = new TApplication("alive_tests");
    app_->Initialize();
    Application->CreateForm(MainForm);
    MainForm->Show();
    WidgetOf(*MainForm)->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(*MainForm)));
    QVERIFY(QTest::qWaitForWindowActive(WidgetOf(*MainForm)));
}

void AliveRunTest::cleanup()
{
    delete app_;  // and the window with it
    MainForm = nullptr;
}

void AliveRunTest::RunWith(std::map<int, std::function<void()>> steps)
{
    // Each directory takes a little longer than on a fast disk, so that a run lasts about a second. The
    // handler outlives this call: runs that a held key starts afterwards go through it too.
    MainForm->zkFindFile1->OnNewPath = [original = MainForm->zkFindFile1->OnNewPath, steps = std::move(steps),
                                        directories = 0](TObject* Sender, const std::string& NewPath,
                                                         bool& Abort) mutable {
        original(Sender, NewPath, Abort);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (const auto step = steps.find(++directories); step != steps.end())
            step->second();
    };
    // A real click on the button, through the X server, as the clicks during the run are made.
    ClickAt(ButtonOf(*MainForm->BitBtn1));
    QTRY_COMPARE_WITH_TIMEOUT(MainForm->StatusBar1->SimpleText(), std::string("Ready !"), 30000);
}

void AliveRunTest::paintsAndAnswersWhileAClickAndACloseWait()
{
    BoxRecorder boxes;
    Watcher watcher;
    watcher.panel = WidgetOf(*MainForm->Panel1);
    watcher.clickTarget = EditOf(*MainForm->Memo1)->viewport();
    watcher.Watch();

    bool visibleAtEndOfRun = false;
    QElapsedTimer runTime;
    RunWith({{20,
              [&] {
                  runTime.start();
                  ClickAt(watcher.clickTarget);
                  watcher.panel->update();  // as a window dragged over it
                  QCoreApplication::postEvent(&watcher, new QEvent(Echo));
              }},
             // Well after the click, as the window manager's close button pressed next.
             {120, [] { QCoreApplication::postEvent(WidgetOf(*MainForm), new QCloseEvent); }},
             {DirectoriesPerRun, [&] { visibleAtEndOfRun = WidgetOf(*MainForm)->isVisible(); }}});
    QVERIFY(visibleAtEndOfRun);
    const qint64 runMs = runTime.elapsed();

    // The run went to its end, once, with the window open.
    QCOMPARE(boxes.Boxes.size(), size_t(1));
    QCOMPARE(boxes.Boxes[0].Text, std::string("Netscape was not found."));
    QCOMPARE(MainForm->StatusBar1->SimpleText(), std::string("Ready !"));
    // Painted and answered meanwhile, but not once per directory: at most every 50 ms or so.
    QVERIFY2(watcher.panelPaintsDuringRun >= 1, "the damaged panel was not repainted during the run");
    QVERIFY2(watcher.echoesDuringRun >= 2, qPrintable(QString::number(watcher.echoesDuringRun)));
    QVERIFY2(watcher.echoesDuringRun <= runMs / 50 + 2,
             qPrintable(QStringLiteral("%1 turns in %2 ms").arg(watcher.echoesDuringRun).arg(runMs)));
    // The click was held back, and is handled now that the run has ended, without any further event from
    // the X server, as a click of the user's own (it gives the text box the focus); then, and only then,
    // the close is carried out.
    QCOMPARE(watcher.pressesDuringRun, 0);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.pressesAfterRun, 1, 2000);
    QVERIFY(watcher.windowVisibleAtPress);
    QCOMPARE(watcher.focusAtPress, EditOf(*MainForm->Memo1));
    QTRY_VERIFY(!WidgetOf(*MainForm)->isVisible());
}

// During a run the button is hidden and the progress bar shown in its place: a click there is a click on the
// bar, and stays one when it is handled after the run (the bar is hidden by then; nothing happens). A key
// goes to what has the focus when it is handled: after a run that is the button again, and Space presses
// it, so each Space typed during the first run starts one more run after it, one after the other, as keys
// typed ahead do; none starts inside another.
void AliveRunTest::heldInputIsHandledInOrderAfterTheRun_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<int>("runs");
    QTest::newRow("Space") << QStringList{"space"} << 2;
    QTest::newRow("a click where the button was, then Space") << QStringList{"click", "space"} << 2;
    QTest::newRow("Space twice") << QStringList{"space", "space"} << 3;
}

void AliveRunTest::heldInputIsHandledInOrderAfterTheRun()
{
    QFETCH(QStringList, input);
    QFETCH(int, runs);
    BoxRecorder boxes;

    // For every directory listed, the number of boxes shown before it: a run started inside another would
    // list directories before the first run's box.
    std::vector<size_t> boxesBeforeDirectory;
    MainForm->zkFindFile1->OnNewPath = [&, listed = MainForm->zkFindFile1->OnNewPath](
                                           TObject* Sender, const std::string& NewPath, bool& Abort) {
        boxesBeforeDirectory.push_back(boxes.Boxes.size());
        listed(Sender, NewPath, Abort);
    };
    RunWith({{20, [&] {
                  for (const QString& what : input)
                      if (what == "click")
                          ClickAt(ButtonOf(*MainForm->BitBtn1));
                      else
                          TypeKey(what);
              }}});

    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), size_t(runs), 30000);
    QTRY_COMPARE(MainForm->StatusBar1->SimpleText(), std::string("Ready !"));
    QCOMPARE(boxesBeforeDirectory.size(), size_t(DirectoriesPerRun) * runs);
    for (size_t i = 0; i < boxesBeforeDirectory.size(); ++i)
        QCOMPARE(boxesBeforeDirectory[i], i / DirectoriesPerRun);
}

// An error ends a run at once, and its report is a modal box over the window. What the user did during the
// run was aimed at the window behind the box: it waits until the report has been answered, rather than
// being handed to a window that the box blocks, which would drop it.
void AliveRunTest::heldInputWaitsUntilTheErrorReportIsClosed()
{
    BoxRecorder boxes;
    size_t boxesWhenReportClosed = 0;
    const TMessageBoxHandler record = SetMessageBoxHandler({});
    SetMessageBoxHandler([&, record](const TMessageBoxRequest& request) {
        record(request);
        if (request.Icon != TMsgIcon::Stop)
            return;
        QMessageBox report;  // answered by the user a little later
        report.setWindowModality(Qt::ApplicationModal);
        QTimer::singleShot(300, &report, &QDialog::accept);
        report.exec();
        boxesWhenReportClosed = boxes.Boxes.size();
    });

    RunWith({{20, [] { TypeKey("space"); }}, {DirectoriesPerRun, [] { throw EFOpenError("/C/prefs.js"); }}});

    // The Space held during the failed run started the next run only once the report had been closed.
    QCOMPARE(boxesWhenReportClosed, size_t(1));
    QCOMPARE(boxes.Boxes.size(), size_t(2));
    QCOMPARE(boxes.Boxes[0].Text, std::string("Cannot open file /C/prefs.js."));
    QCOMPARE(boxes.Boxes[1].Text, std::string("Netscape was not found."));
}

// The run's last box opens right after the search: a click made just before it, not yet taken by a turn of
// the run, would meet a window blocked by the box, which drops it. It is held like any other.
void AliveRunTest::aClickJustBeforeABoxOfTheRunIsNotLost()
{
    BoxRecorder boxes;
    const TMessageBoxHandler record = SetMessageBoxHandler({});
    SetMessageBoxHandler([record](const TMessageBoxRequest& request) {
        record(request);
        QMessageBox box;  // answered by the user a little later
        box.setWindowModality(Qt::ApplicationModal);
        QTimer::singleShot(300, &box, &QDialog::accept);
        box.exec();
    });
    Watcher watcher;
    watcher.clickTarget = EditOf(*MainForm->Memo1)->viewport();
    watcher.Watch();

    RunWith({{DirectoriesPerRun, [&] { ClickAt(watcher.clickTarget); }}});

    QTRY_COMPARE_WITH_TIMEOUT(watcher.pressesAfterRun, 1, 2000);
    QCOMPARE(watcher.pressesDuringRun, 0);
    QCOMPARE(boxes.Boxes.size(), size_t(1));
}

// The menu's shortcut is a key like any other: typed during the run, it opens the menu only after it.
void AliveRunTest::aMenuShortcutWaitsForTheRunsEnd()
{
    BoxRecorder boxes;
    bool menuOpenDuringRun = false;
    RunWith({{20, [] { TypeKey("alt+i"); }},
             {DirectoriesPerRun, [&] { menuOpenDuringRun = QApplication::activePopupWidget() != nullptr; }}});
    QVERIFY(!menuOpenDuringRun);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != nullptr, 2000);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("&Info"));
    menu->close();
    QCOMPARE(boxes.Boxes.size(), size_t(1));
}

void AliveRunTest::focusIsBackOnTheButtonAfterARun()
{
    BoxRecorder boxes;
    bool buttonHadFocusDuringRun = true;
    RunWith({{20, [&] { buttonHadFocusDuringRun = ButtonOf(*MainForm->BitBtn1)->hasFocus(); }}});
    QVERIFY(!buttonHadFocusDuringRun);  // hidden, it cannot keep it
    QVERIFY(ButtonOf(*MainForm->BitBtn1)->isVisible());
    QCOMPARE(QApplication::focusWidget(), ButtonOf(*MainForm->BitBtn1));
}

QTEST_MAIN(AliveRunTest)
#include "AliveRunTest.moc"
