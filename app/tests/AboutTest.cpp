// The About window: start-up creates it hidden; the menu item shows it modally with its texts, places and the
// focus on OK; what ends the modal display and what does not; where a later opening shows it; its links'
// addresses, and a desktop that cannot open them.
#include "BoxRecorder.h"
#include "OpenerRecorder.h"
#include "Dialogs.h"
#include "Drives.h"
#include "Graphics.h"
#include "QtBridge.h"
#include "aboutunit.h"
#include "hauptunit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// The middle of a control in its window's coordinates, where a user's click lands.
QPoint CentreInWindow(TControl* control)
{
    QWidget* w = WidgetOf(*control);
    return w->mapTo(w->window(), w->rect().center());
}

enum class Ending { OkClick, Enter, Return, CloseButton, Escape };

}  // namespace

Q_DECLARE_METATYPE(Ending)

class AboutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void startupCreatesBothWindowsWithAboutHidden();
    void menuItemShowsTheWindowModallyWithFocusOnOk();
    void windowDefinition_data();
    void windowDefinition();
    void modalDisplayEnds_data();
    void modalDisplayEnds();
    void secondOpeningShowsTheSameWindowWhereTheFirstLeft();
    void firstOpeningIsCentredOnTheScreen();
    void resizingMovesNoControl();
    void linksHandOverTheirAddressOncePerClick_data();
    void linksHandOverTheirAddressOncePerClick();
    void desktopWithoutAProgramShowsNothing();
    void keyboardReachesAndOpensTheLinks_data();
    void keyboardReachesAndOpensTheLinks();

private:
    // A fresh main window, shown, and a fresh About window, hidden, as start-up leaves them.
    void Build();
    // Opens the About window with the menu item; `inside` runs in its modal loop once it is active and
    // has to close it. A guard ends a display that stays open, so that the test fails instead of hanging.
    // Returns the modal result the window ended with.
    int OpenThroughMenu(const std::function<void()>& inside);
    TURLLabel* Link(const QByteArray& name) const { return name == "URLLabel1" ? About->URLLabel1 : About->URLLabel2; }

    TApplication* app_ = nullptr;
    bool guardFired_ = false;
};

void AboutTest::initTestCase()
{
    app_ = new TApplication("about_tests");
    app_->Initialize();
    // No drive is fixed, so a click that reached the main window's button would run and end at once.
    ReplaceDriveTable({});
}

void AboutTest::cleanupTestCase()
{
    RestoreDriveTable();
    delete app_;
}

void AboutTest::cleanup()
{
    QVERIFY2(!guardFired_, "the About window stayed open");
    guardFired_ = false;
    // The windows start-up made belong to the application object; the others go here.
    if (MainForm != Application->MainForm()) {
        delete About;
        delete MainForm;
    }
    About = nullptr;
    MainForm = nullptr;
}

void AboutTest::Build()
{
    MainForm = new TMainForm(Application);
    About = new TAbout(Application);
    MainForm->Show();
    QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(*MainForm)));
}

int AboutTest::OpenThroughMenu(const std::function<void()>& inside)
{
    QTimer::singleShot(0, WidgetOf(*About), [inside] {
        if (QTest::qWaitForWindowActive(WidgetOf(*About)))
            inside();
    });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, WidgetOf(*About), [this] {
        guardFired_ = true;
        About->SetModalResult(mrCancel);
    });
    guard.start(10000);
    ActionOf(*MainForm->Info1)->trigger();
    return About->ModalResult();
}

void AboutTest::startupCreatesBothWindowsWithAboutHidden()
{
    Application->CreateForm(MainForm);
    Application->CreateForm(About);
    QVERIFY(MainForm && About);
    QVERIFY(Application->MainForm() == MainForm);
    bool seen = false, mainShown = false, aboutShown = true;
    QTimer::singleShot(0, [&] {
        seen = true;
        mainShown = WidgetOf(*MainForm)->isVisible();
        aboutShown = WidgetOf(*About)->isVisible();
        MainForm->Close();
    });
    Application->Run();
    QVERIFY(seen);
    QVERIFY(mainShown);
    QVERIFY(!aboutShown);
    QCOMPARE(Application->ExitCode(), 0);
}

void AboutTest::menuItemShowsTheWindowModallyWithFocusOnOk()
{
    Build();
    QCOMPARE(MainForm->Info1->Caption(), std::string("&pellinor"));
    const std::string statusBefore = MainForm->StatusBar1->SimpleText();
    int mainButtonClicks = 0;
    connect(ButtonOf(*MainForm->BitBtn1), &QPushButton::clicked, this, [&] { ++mainButtonClicks; });
    const QPoint mainButton = CentreInWindow(MainForm->BitBtn1);

    struct {
        bool shown = false, modal = false, focusOnOk = false;
        int focusableCount = 0;
    } seen;
    BoxRecorder boxes;
    OpenThroughMenu([&] {
        seen.shown = WidgetOf(*About)->isVisible();
        seen.modal = QApplication::activeModalWidget() == WidgetOf(*About);
        seen.focusOnOk = QApplication::focusWidget() == ButtonOf(*About->BitBtn1);
        // The main window takes no input: a user's click on its button does not get through.
        QTest::mouseClick(WidgetOf(*MainForm)->windowHandle(), Qt::LeftButton, {}, mainButton);
        for (QWidget* w : WidgetOf(*About)->findChildren<QWidget*>())
            if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(WidgetOf(*About)))
                ++seen.focusableCount;
        QTest::mouseClick(WidgetOf(*About)->windowHandle(), Qt::LeftButton, {}, CentreInWindow(About->BitBtn1));
    });
    QVERIFY(seen.shown);
    QVERIFY(seen.modal);
    QVERIFY(seen.focusOnOk);
    QCOMPARE(seen.focusableCount, 3);  // OK and the two links
    QCOMPARE(mainButtonClicks, 0);
    QVERIFY(!WidgetOf(*About)->isVisible());

    // Afterwards the main window is as it was, and takes input again.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(WidgetOf(*MainForm)->isVisible() && WidgetOf(*MainForm)->isEnabled());
    QCOMPARE(MainForm->StatusBar1->SimpleText(), statusBefore);
    QVERIFY(ButtonOf(*MainForm->BitBtn1)->isVisible());
    QTest::mouseClick(WidgetOf(*MainForm)->windowHandle(), Qt::LeftButton, {}, mainButton);
    QCOMPARE(mainButtonClicks, 1);
}

void AboutTest::windowDefinition_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("link");

    QTest::newRow("Label1") << QByteArray("Label1") << QPoint(81, 59) << "Webdesign for small prices. " << false;
    QTest::newRow("Label2") << QByteArray("Label2") << QPoint(79, 84) << "If you liked this little program," << false;
    QTest::newRow("Label3") << QByteArray("Label3") << QPoint(52, 108)
                            << "please visit our website on the internet:" << false;
    QTest::newRow("URLLabel1") << QByteArray("URLLabel1") << QPoint(102, 133) << "www.pellinor.net" << true;
    QTest::newRow("URLLabel2") << QByteArray("URLLabel2") << QPoint(102, 157) << "info@pellinor.net" << true;
    QTest::newRow("Label4") << QByteArray("Label4") << QPoint(54, 156) << "Author :" << false;
}

void AboutTest::windowDefinition()
{
    QFETCH(QByteArray, control);
    QFETCH(QPoint, position);
    QFETCH(QString, caption);
    QFETCH(bool, link);
    Build();
    const struct {
        const char* name;
        TLabel* label;
    } labels[] = {{"Label1", About->Label1}, {"Label2", About->Label2},       {"Label3", About->Label3},
                  {"Label4", About->Label4}, {"URLLabel1", About->URLLabel1}, {"URLLabel2", About->URLLabel2}};
    TLabel* label = nullptr;
    for (const auto& l : labels)
        if (control == l.name)
            label = l.label;
    QVERIFY(label);

    // What the user sees is taken while the window is shown.
    struct {
        QString text;
        QRect geometry;
        QSize textSize;
        QFont font;
        QColor colour;
    } seen;
    OpenThroughMenu([&] {
        seen.text = LabelOf(*label)->text();
        seen.geometry = WidgetOf(*label)->geometry();
        seen.textSize = LabelOf(*label)->sizeHint();
        seen.font = WidgetOf(*label)->font();
        seen.colour = WidgetOf(*label)->palette().color(QPalette::WindowText);
        QTest::keyClick(WidgetOf(*About)->windowHandle(), Qt::Key_Return);
    });
    QCOMPARE(seen.text, caption);
    QCOMPARE(seen.geometry.topLeft(), position);
    QCOMPARE(seen.geometry.size(), seen.textSize);  // sized to its text, which shows whole
    QVERIFY(seen.geometry.right() < About->ClientWidth());
    QCOMPARE(seen.font.pixelSize(), 13);
    QCOMPARE(seen.font.family(), MakeFont("MS Sans Serif", 13).family());
    QCOMPARE(seen.font.underline(), link);
    QVERIFY(!seen.font.bold());
    QCOMPARE(seen.colour, ToQColor(link ? clBlue : clWindowText));
    if (link) {
        QCOMPARE(WidgetOf(*label)->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(WidgetOf(*label)->cursor().hotSpot(), QPoint(0, 0));
    }

    // The window itself, the picture and the button.
    QCOMPARE(About->Caption(), std::string("About Pellinor"));
    QCOMPARE(About->ClientWidth(), 330);
    QCOMPARE(About->ClientHeight(), 229);
    QCOMPARE(WidgetOf(*About->Image1)->geometry(), QRect(91, 16, 150, 35));
    QCOMPARE(About->Image1->Picture().Width(), 150);
    QCOMPARE(WidgetOf(*About->BitBtn1)->geometry(), QRect(129, 192, 75, 25));
    QCOMPARE(About->BitBtn1->Kind(), bkOK);
    QCOMPARE(About->BitBtn1->Caption(), std::string("OK"));
    QVERIFY(!ButtonOf(*About->BitBtn1)->icon().isNull());
    QVERIFY(ButtonOf(*About->BitBtn1)->isDefault());
    QCOMPARE(About->BitBtn1->ModalResult(), mrOk);
}

void AboutTest::modalDisplayEnds_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<int>("result");

    QTest::newRow("OK clicked") << Ending::OkClick << true << int(mrOk);
    QTest::newRow("Enter") << Ending::Enter << true << int(mrOk);
    QTest::newRow("Return") << Ending::Return << true << int(mrOk);
    QTest::newRow("close button") << Ending::CloseButton << true << int(mrCancel);
    QTest::newRow("Escape") << Ending::Escape << false << int(mrOk);  // then closed with OK
}

void AboutTest::modalDisplayEnds()
{
    QFETCH(Ending, ending);
    QFETCH(bool, ends);
    QFETCH(int, result);
    Build();
    bool endedByIt = false;
    const int modalResult = OpenThroughMenu([&] {
        QWindow* window = WidgetOf(*About)->windowHandle();
        switch (ending) {
        case Ending::OkClick:
            QTest::mouseClick(window, Qt::LeftButton, {}, CentreInWindow(About->BitBtn1));
            break;
        case Ending::Enter:
            QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case Ending::Return:
            QTest::keyClick(window, Qt::Key_Return);
            break;
        case Ending::CloseButton:
            window->close();
            break;
        case Ending::Escape:
            QTest::keyClick(window, Qt::Key_Escape);
            break;
        }
        QCoreApplication::processEvents();
        endedByIt = !WidgetOf(*About)->isVisible() || About->ModalResult() != mrNone;
        if (!endedByIt)
            QTest::mouseClick(window, Qt::LeftButton, {}, CentreInWindow(About->BitBtn1));
    });
    QCOMPARE(endedByIt, ends);
    QCOMPARE(modalResult, result);
    QVERIFY(!WidgetOf(*About)->isVisible());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(WidgetOf(*MainForm)->isVisible());
}

void AboutTest::secondOpeningShowsTheSameWindowWhereTheFirstLeft()
{
    Build();
    TAbout* const first = About;
    QPoint firstPlace, movedTo, secondPlace;
    std::string secondText;
    OpenThroughMenu([&] {
        firstPlace = WidgetOf(*About)->pos();
        // The user drags it elsewhere before closing it.
        movedTo = firstPlace + QPoint(-37, 23);
        WidgetOf(*About)->move(movedTo);
        QCoreApplication::processEvents();
        WidgetOf(*About)->windowHandle()->close();
    });
    OpenThroughMenu([&] {
        secondPlace = WidgetOf(*About)->pos();
        secondText = About->Label1->Caption();
        QTest::keyClick(WidgetOf(*About)->windowHandle(), Qt::Key_Return);
    });
    QVERIFY(About == first);
    QCOMPARE(secondPlace, movedTo);
    QCOMPARE(secondText, std::string("Webdesign for small prices. "));
}

void AboutTest::firstOpeningIsCentredOnTheScreen()
{
    Build();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QPoint place;
    OpenThroughMenu([&] {
        place = WidgetOf(*About)->pos();
        QTest::keyClick(WidgetOf(*About)->windowHandle(), Qt::Key_Return);
    });
    QCOMPARE(place, ScreenCentredTopLeft(WidgetOf(*About)->size(), screen));
    QVERIFY(place.x() >= 0 && place.y() >= 0);
    QVERIFY(qAbs(QRect(place, WidgetOf(*About)->size()).center().x() - screen.center().x()) <= 1);
}

void AboutTest::resizingMovesNoControl()
{
    Build();
    std::vector<QRect> before, wider, narrower;
    const auto take = [](std::vector<QRect>& into) {
        for (TControl* c : {static_cast<TControl*>(About->BitBtn1), static_cast<TControl*>(About->Image1),
                            static_cast<TControl*>(About->Label1), static_cast<TControl*>(About->Label2),
                            static_cast<TControl*>(About->Label3), static_cast<TControl*>(About->URLLabel1),
                            static_cast<TControl*>(About->URLLabel2), static_cast<TControl*>(About->Label4)})
            into.push_back(WidgetOf(*c)->geometry());
    };
    OpenThroughMenu([&] {
        take(before);
        WidgetOf(*About)->resize(600, 450);
        QCoreApplication::processEvents();
        take(wider);
        WidgetOf(*About)->resize(200, 120);
        QCoreApplication::processEvents();
        take(narrower);
        WidgetOf(*About)->windowHandle()->close();
    });
    QCOMPARE(wider, before);
    QCOMPARE(narrower, before);
}

void AboutTest::linksHandOverTheirAddressOncePerClick_data()
{
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("address");

    QTest::newRow("web, one click") << QByteArray("URLLabel1") << 1 << "https://www.pellinor.net";
    QTest::newRow("web, three clicks") << QByteArray("URLLabel1") << 3 << "https://www.pellinor.net";
    QTest::newRow("mail, one click") << QByteArray("URLLabel2") << 1 << "mailto:info@pellinor.net";
    QTest::newRow("mail, two clicks") << QByteArray("URLLabel2") << 2 << "mailto:info@pellinor.net";
}

void AboutTest::linksHandOverTheirAddressOncePerClick()
{
    QFETCH(QByteArray, link);
    QFETCH(int, clicks);
    QFETCH(QString, address);
    Build();
    OpenerRecorder opener;
    std::vector<std::string> afterOutsideRelease;
    OpenThroughMenu([&] {
        QWindow* window = WidgetOf(*About)->windowHandle();
        const QPoint on = CentreInWindow(Link(link));
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(window, Qt::LeftButton, {}, on);
        // Pressed on the link, let go beside it; and a right click on it: neither opens anything.
        QTest::mousePress(window, Qt::LeftButton, {}, on);
        QTest::mouseRelease(window, Qt::LeftButton, {}, CentreInWindow(About->Label3));
        QTest::mouseClick(window, Qt::RightButton, {}, on);
        afterOutsideRelease = opener.Addresses;
        QTest::keyClick(window, Qt::Key_Return);
    });
    QCOMPARE(afterOutsideRelease, std::vector<std::string>(size_t(clicks), address.toStdString()));
}

void AboutTest::desktopWithoutAProgramShowsNothing()
{
    Build();
    BoxRecorder boxes;
    OpenerRecorder failing(false);
    bool stillShown = false;
    int windowsShown = 0;
    TModalResult resultMeanwhile = mrOk;
    OpenThroughMenu([&] {
        QWindow* window = WidgetOf(*About)->windowHandle();
        QTest::mouseClick(window, Qt::LeftButton, {}, CentreInWindow(About->URLLabel1));
        QTest::mouseClick(window, Qt::LeftButton, {}, CentreInWindow(About->URLLabel2));
        QCoreApplication::processEvents();
        stillShown = WidgetOf(*About)->isVisible() && QApplication::activeModalWidget() == WidgetOf(*About);
        resultMeanwhile = About->ModalResult();
        for (QWidget* w : QApplication::topLevelWidgets())
            windowsShown += w->isVisible();
        QTest::keyClick(window, Qt::Key_Return);
    });
    QCOMPARE(failing.Addresses.size(), size_t(2));
    QVERIFY(boxes.Boxes.empty());
    QCOMPARE(windowsShown, 2);  // the main window and the About window, nothing else
    QVERIFY(stillShown);
    QCOMPARE(resultMeanwhile, mrNone);
}

void AboutTest::keyboardReachesAndOpensTheLinks_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
}

// Tab goes from OK to the web link, the mail link and back to OK; the key opens the link with the focus,
// once, and leaves the window open; a link with the focus looks otherwise than one without.
void AboutTest::keyboardReachesAndOpensTheLinks()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Build();
    OpenerRecorder opener;
    QList<QWidget*> stops;
    std::vector<std::vector<std::string>> opened;
    std::vector<TModalResult> resultsMeanwhile;
    bool focusShows = false;
    OpenThroughMenu([&] {
        QWindow* window = WidgetOf(*About)->windowHandle();
        QWidget* web = WidgetOf(*About->URLLabel1);
        const QImage unfocused = web->grab().toImage();
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            stops << QApplication::focusWidget();
            if (i == 0)
                focusShows = web->grab().toImage() != unfocused;
            if (i < 2) {
                QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                opened.push_back(opener.Addresses);
                resultsMeanwhile.push_back(About->ModalResult());
            }
        }
        QTest::keyClick(window, Qt::Key_Return);
    });
    QCOMPARE(stops,
             (QList<QWidget*>{WidgetOf(*About->URLLabel1), WidgetOf(*About->URLLabel2), ButtonOf(*About->BitBtn1)}));
    const std::vector<std::vector<std::string>> expected{{"https://www.pellinor.net"},
                                                         {"https://www.pellinor.net", "mailto:info@pellinor.net"}};
    QCOMPARE(opened, expected);
    QCOMPARE(resultsMeanwhile, (std::vector<TModalResult>{mrNone, mrNone}));
    QVERIFY2(focusShows, "the focus frame shows on the link");
    QCOMPARE(About->ModalResult(), mrOk);  // Return on OK at the end
}

QTEST_MAIN(AboutTest)
#include "AboutTest.moc"
