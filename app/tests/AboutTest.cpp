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
    QWidget* w = control->Widget();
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
    QVERIFY(QTest::qWaitForWindowExposed(MainForm->Widget()));
}

int AboutTest::OpenThroughMenu(const std::function<void()>& inside)
{
    QTimer::singleShot(0, About->Widget(), [inside] {
        if (QTest::qWaitForWindowActive(About->Widget()))
            inside();
    });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, About->Widget(), [this] {
        guardFired_ = true;
        About->SetModalResult(mrCancel);
    });
    guard.start(10000);
    MainForm->Info1->Action()->trigger();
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
        mainShown = MainForm->Widget()->isVisible();
        aboutShown = About->Widget()->isVisible();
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
    connect(MainForm->BitBtn1->Button(), &QPushButton::clicked, this, [&] { ++mainButtonClicks; });
    const QPoint mainButton = CentreInWindow(MainForm->BitBtn1);

    struct {
        bool shown = false, modal = false, focusOnOk = false;
        QWidget* focusable = nullptr;
        int focusableCount = 0;
    } seen;
    BoxRecorder boxes;
    OpenThroughMenu([&] {
        seen.shown = About->Widget()->isVisible();
        seen.modal = QApplication::activeModalWidget() == About->Widget();
        seen.focusOnOk = QApplication::focusWidget() == About->BitBtn1->Button();
        // The main window takes no input: a user's click on its button does not get through.
        QTest::mouseClick(MainForm->Widget()->windowHandle(), Qt::LeftButton, {}, mainButton);
        for (QWidget* w : About->Widget()->findChildren<QWidget*>())
            if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(About->Widget())) {
                seen.focusable = w;
                ++seen.focusableCount;
            }
        QTest::mouseClick(About->Widget()->windowHandle(), Qt::LeftButton, {}, CentreInWindow(About->BitBtn1));
    });
    QVERIFY(seen.shown);
    QVERIFY(seen.modal);
    QVERIFY(seen.focusOnOk);
    QCOMPARE(seen.focusableCount, 1);
    QVERIFY(seen.focusable == About->BitBtn1->Button());
    QCOMPARE(mainButtonClicks, 0);
    QVERIFY(!About->Widget()->isVisible());

    // Afterwards the main window is as it was, and takes input again.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(MainForm->Widget()->isVisible() && MainForm->Widget()->isEnabled());
    QCOMPARE(MainForm->StatusBar1->SimpleText(), statusBefore);
    QVERIFY(MainForm->BitBtn1->Button()->isVisible());
    QTest::mouseClick(MainForm->Widget()->windowHandle(), Qt::LeftButton, {}, mainButton);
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
        seen.text = label->Label()->text();
        seen.geometry = label->Widget()->geometry();
        seen.textSize = label->Label()->sizeHint();
        seen.font = label->Widget()->font();
        seen.colour = label->Widget()->palette().color(QPalette::WindowText);
        QTest::keyClick(About->Widget()->windowHandle(), Qt::Key_Return);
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
        QCOMPARE(label->Widget()->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(label->Widget()->cursor().hotSpot(), QPoint(0, 0));
    }

    // The window itself, the picture and the button.
    QCOMPARE(About->Caption(), std::string("About Pellinor"));
    QCOMPARE(About->ClientWidth(), 330);
    QCOMPARE(About->ClientHeight(), 229);
    QCOMPARE(About->Image1->Widget()->geometry(), QRect(91, 16, 150, 35));
    QCOMPARE(About->Image1->Picture().Width(), 150);
    QCOMPARE(About->BitBtn1->Widget()->geometry(), QRect(129, 192, 75, 25));
    QCOMPARE(About->BitBtn1->Kind(), bkOK);
    QCOMPARE(About->BitBtn1->Caption(), std::string("OK"));
    QVERIFY(!About->BitBtn1->Button()->icon().isNull());
    QVERIFY(About->BitBtn1->Button()->isDefault());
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
        QWindow* window = About->Widget()->windowHandle();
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
        endedByIt = !About->Widget()->isVisible() || About->ModalResult() != mrNone;
        if (!endedByIt)
            QTest::mouseClick(window, Qt::LeftButton, {}, CentreInWindow(About->BitBtn1));
    });
    QCOMPARE(endedByIt, ends);
    QCOMPARE(modalResult, result);
    QVERIFY(!About->Widget()->isVisible());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(MainForm->Widget()->isVisible());
}

void AboutTest::secondOpeningShowsTheSameWindowWhereTheFirstLeft()
{
    Build();
    TAbout* const first = About;
    QPoint firstPlace, movedTo, secondPlace;
    std::string secondText;
    OpenThroughMenu([&] {
        firstPlace = About->Widget()->pos();
        // The user drags it elsewhere before closing it.
        movedTo = firstPlace + QPoint(-37, 23);
        About->Widget()->move(movedTo);
        QCoreApplication::processEvents();
        About->Widget()->windowHandle()->close();
    });
    OpenThroughMenu([&] {
        secondPlace = About->Widget()->pos();
        secondText = About->Label1->Caption();
        QTest::keyClick(About->Widget()->windowHandle(), Qt::Key_Return);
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
        place = About->Widget()->pos();
        QTest::keyClick(About->Widget()->windowHandle(), Qt::Key_Return);
    });
    QCOMPARE(place, ScreenCentredTopLeft(About->Widget()->size(), screen));
    QVERIFY(place.x() >= 0 && place.y() >= 0);
    QVERIFY(qAbs(QRect(place, About->Widget()->size()).center().x() - screen.center().x()) <= 1);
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
            into.push_back(c->Widget()->geometry());
    };
    OpenThroughMenu([&] {
        take(before);
        About->Widget()->resize(600, 450);
        QCoreApplication::processEvents();
        take(wider);
        About->Widget()->resize(200, 120);
        QCoreApplication::processEvents();
        take(narrower);
        About->Widget()->windowHandle()->close();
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
        QWindow* window = About->Widget()->windowHandle();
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
        QWindow* window = About->Widget()->windowHandle();
        QTest::mouseClick(window, Qt::LeftButton, {}, CentreInWindow(About->URLLabel1));
        QTest::mouseClick(window, Qt::LeftButton, {}, CentreInWindow(About->URLLabel2));
        QCoreApplication::processEvents();
        stillShown = About->Widget()->isVisible() && QApplication::activeModalWidget() == About->Widget();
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

QTEST_MAIN(AboutTest)
#include "AboutTest.moc"
