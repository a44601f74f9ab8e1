// The windows under the desktop's theme: every text they show must stand out from what it is drawn on
// (contrast at least 4.5 : 1) under a dark palette, under a light one, and after a switch while open.
#include "Graphics.h"
#include "QtBridge.h"
#include "aboutunit.h"
#include "hauptunit.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QtTest>

namespace {

QPalette DarkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

QPalette LightPalette()
{
    QPalette p(QColor(0xef, 0xef, 0xef));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    return p;
}

// The colour a widget is filled with where it shows nothing, as it is painted on screen.
QColor PaintedAt(QWidget* widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

}  // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { original_ = QApplication::palette(); }
    void cleanupTestCase() { QApplication::setPalette(original_); }

    void textStandsOutUnderEveryTheme_data();
    void textStandsOutUnderEveryTheme();

private:
    QPalette original_;
};

void ThemeTest::textStandsOutUnderEveryTheme_data()
{
    QTest::addColumn<QPalette>("before");  // the palette when the windows are made
    QTest::addColumn<QPalette>("after");   // the palette they are looked at under
    QTest::newRow("dark") << DarkPalette() << DarkPalette();
    QTest::newRow("light") << LightPalette() << LightPalette();
    QTest::newRow("light, then switched to dark") << LightPalette() << DarkPalette();
    QTest::newRow("dark, then switched to light") << DarkPalette() << LightPalette();
}

void ThemeTest::textStandsOutUnderEveryTheme()
{
    QFETCH(QPalette, before);
    QFETCH(QPalette, after);
    QApplication::setPalette(before);
    TApplication application("theme_tests");  // destroys the windows when the row ends, also on failure
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->CreateForm(About);
    QApplication::setPalette(after);
    MainForm->Show();
    About->Show();
    QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(*MainForm)));
    QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(*About)));
    MainForm->StatusBar1->SetSimpleText("Ready !");

    QWidget* memoInside = EditOf(*MainForm->Memo1)->viewport();
    QWidget* panel = WidgetOf(*MainForm->Panel1);
    QWidget* button = WidgetOf(*MainForm->BitBtn1);
    QWidget* statusLine = BarOf(*MainForm->StatusBar1)->findChild<QLabel*>();
    QVERIFY(statusLine);
    const struct {
        const char* what;
        QColor text;
        QColor ground;
    } texts[] = {
        {"explanatory text", EditOf(*MainForm->Memo1)->palette().color(QPalette::Text), PaintedAt(memoInside, {1, 1})},
        {"main window", WidgetOf(*MainForm)->palette().color(QPalette::WindowText), PaintedAt(panel, {10, 200})},
        {"button caption", button->palette().color(QPalette::ButtonText), button->palette().color(QPalette::Button)},
        {"status line", statusLine->palette().color(QPalette::WindowText),
         PaintedAt(BarOf(*MainForm->StatusBar1), {1, 1})},
        {"About text", WidgetOf(*About->Label1)->palette().color(QPalette::WindowText),
         PaintedAt(WidgetOf(*About), {5, 5})},
        {"web link", WidgetOf(*About->URLLabel1)->palette().color(QPalette::WindowText),
         PaintedAt(WidgetOf(*About), {5, 5})},
        {"mail link", WidgetOf(*About->URLLabel2)->palette().color(QPalette::WindowText),
         PaintedAt(WidgetOf(*About), {5, 5})},
    };
    for (const auto& t : texts) {
        const double ratio = ContrastRatio(t.text, t.ground);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 is %4 : 1")
                                              .arg(QLatin1String(t.what), t.text.name(), t.ground.name())
                                              .arg(ratio, 0, 'f', 2)));
    }
    // The window's face is the theme's, not a fixed grey.
    QCOMPARE(PaintedAt(panel, {10, 200}), after.color(QPalette::Button));
}

QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
