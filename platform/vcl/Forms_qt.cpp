#include "Forms.h"

#include "ComCtrls.h"
#include "Menus.h"
#include "QtBridge.h"
#include "Twins.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>
#include <QStatusBar>

#include <functional>
#include <memory>

namespace {

// The toolkit window a form owns; it tells the form when the user closes it.
class FormWindow : public QMainWindow {
public:
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QMainWindow::closeEvent(event);
        if (onClose)
            onClose();
    }
};

// Controls placed on a form without a client control sit in a plain area that the form makes when the
// first one comes.
class FormPeer : public TControl::TPeer {
public:
    explicit FormPeer(FormWindow* window) : TPeer(window) {}

    QWidget* ClientWidget() override
    {
        auto* window = static_cast<QMainWindow*>(Widget());
        if (!window->centralWidget())
            window->setCentralWidget(new QWidget);
        return window->centralWidget();
    }
};

// The Qt application the layer made, when no other was there (tests make their own).
std::unique_ptr<QApplication>& OwnApplication()
{
    static std::unique_ptr<QApplication> application;
    return application;
}

}  // namespace

QMainWindow* WindowOf(const TForm& form)
{
    return static_cast<QMainWindow*>(WidgetOf(form));
}

// ---- TForm ----

TForm::TForm(TComponent* AOwner) : TControl(AOwner, std::make_unique<FormPeer>(new FormWindow))
{
    static_cast<FormWindow*>(WindowOf(*this))->onClose = [this] { WindowClosed(); };
}

std::string TForm::Caption() const
{
    return FromQString(WindowOf(*this)->windowTitle());
}

void TForm::SetCaption(const std::string& caption)
{
    WindowOf(*this)->setWindowTitle(ToQString(caption));
}

void TForm::SetColor(TColor color)
{
    ApplyColor(WindowOf(*this), color, {QPalette::Window, QPalette::Button});
}

void TForm::SetClientSize(int width, int height)
{
    QWidget* menu = WindowOf(*this)->menuWidget();
    const int menuHeight = menu ? menu->sizeHint().height() : 0;
    WindowOf(*this)->resize(width, height + menuHeight);
}

int TForm::ClientWidth() const
{
    return WindowOf(*this)->width();
}

int TForm::ClientHeight() const
{
    QWidget* menu = WindowOf(*this)->menuWidget();
    return WindowOf(*this)->height() - (menu ? menu->height() : 0);
}

void TForm::SetMenu(TMainMenu* menu)
{
    WindowOf(*this)->setMenuBar(MenuBarOf(*menu));
}

void TForm::SetStatusBar(TStatusBar* statusBar)
{
    WindowOf(*this)->setStatusBar(BarOf(*statusBar));
}

void TForm::SetClientControl(TControl* control)
{
    WindowOf(*this)->setCentralWidget(WidgetOf(*control));
}

void TForm::Hide()
{
    WindowOf(*this)->hide();
}

void TForm::Show()
{
    CentreOnFirstShow();
    WindowOf(*this)->show();
}

void TForm::Close()
{
    WindowOf(*this)->close();
}

void TForm::CentreOnFirstShow()
{
    if (!CentresNow())
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        WindowOf(*this)->move(ScreenCentredTopLeft(WindowOf(*this)->size(), screen->availableGeometry()));
}

void TForm::RunModal()
{
    QMainWindow* window = WindowOf(*this);
    window->setWindowModality(Qt::ApplicationModal);
    Show();
    QEventLoop loop;
    while (window->isVisible() && modalResult_ == mrNone)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    inModal_ = false;
    Hide();
    window->setWindowModality(Qt::NonModal);
}

void TForm::WindowClosed()
{
    if (inModal_ && modalResult_ == mrNone)
        modalResult_ = mrCancel;
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

void TForm::BringToFront()
{
    QMainWindow* window = WindowOf(*this);
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

// ---- the application ----

void PrepareToolkit(std::string& programPath)
{
    if (!QCoreApplication::instance()) {
        // Qt reads its own options from the command line; the program has none, so Qt gets the name alone.
        static int argc = 1;
        static char* argv[] = {programPath.data(), nullptr};
        OwnApplication() = std::make_unique<QApplication>(argc, argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    // The program's icon resource, when it has one, marks every window and the taskbar entry.
    if (QFile::exists(QStringLiteral(":/MAINICON")))
        QApplication::setWindowIcon(LoadIconResource("MAINICON"));
}

void ReleaseToolkit()
{
    OwnApplication().reset();
}

std::string ProgramFilePath()
{
    return FromQString(QCoreApplication::applicationFilePath());
}

void RunMessageLoop()
{
    QCoreApplication::exec();
}

void QuitMessageLoop(int exitCode)
{
    QCoreApplication::exit(exitCode);
}

// ---- rules of the platform ----

std::string LowerCaseText(const std::string& text)
{
    return FromQString(ToQString(text).toLower());
}
