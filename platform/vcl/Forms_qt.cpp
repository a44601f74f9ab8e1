#include "Forms.h"

#include "ComCtrls.h"
#include "Menus.h"
#include "Palette.h"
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

}  // namespace

// ---- TForm ----

TForm::TForm(TComponent* AOwner) : TControl(AOwner, new FormWindow)
{
    static_cast<FormWindow*>(Window())->onClose = [this] { WindowClosed(); };
}

QMainWindow* TForm::Window() const
{
    return static_cast<QMainWindow*>(Widget());
}

std::string TForm::Caption() const
{
    return FromQString(Window()->windowTitle());
}

void TForm::SetCaption(const std::string& caption)
{
    Window()->setWindowTitle(ToQString(caption));
}

void TForm::SetColor(TColor color)
{
    ApplyColor(Window(), color, {QPalette::Window, QPalette::Button});
}

void TForm::SetClientSize(int width, int height)
{
    QWidget* menu = Window()->menuWidget();
    const int menuHeight = menu ? menu->sizeHint().height() : 0;
    Window()->resize(width, height + menuHeight);
}

int TForm::ClientWidth() const
{
    return Window()->width();
}

int TForm::ClientHeight() const
{
    QWidget* menu = Window()->menuWidget();
    return Window()->height() - (menu ? menu->height() : 0);
}

void TForm::SetMenu(TMainMenu* menu)
{
    Window()->setMenuBar(menu->MenuBar());
}

void TForm::SetStatusBar(TStatusBar* statusBar)
{
    Window()->setStatusBar(statusBar->Bar());
}

void TForm::SetClientControl(TControl* control)
{
    Window()->setCentralWidget(control->Widget());
}

QWidget* TForm::ClientWidget()
{
    if (!Window()->centralWidget())
        Window()->setCentralWidget(new QWidget);
    return Window()->centralWidget();
}

bool TForm::Visible() const
{
    return Window()->isVisible();
}

void TForm::SetVisible(bool visible)
{
    if (visible)
        Show();
    else
        Window()->hide();
}

void TForm::Show()
{
    CentreOnFirstShow();
    Window()->show();
}

void TForm::Close()
{
    Window()->close();
}

void TForm::CentreOnFirstShow()
{
    if (!CentresNow())
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        Window()->move(ScreenCentredTopLeft(Window()->size(), screen->availableGeometry()));
}

int TForm::ShowModal()
{
    modalResult_ = mrNone;
    inModal_ = true;
    Window()->setWindowModality(Qt::ApplicationModal);
    Show();
    QEventLoop loop;
    while (Window()->isVisible() && modalResult_ == mrNone)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    inModal_ = false;
    Window()->hide();
    Window()->setWindowModality(Qt::NonModal);
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel;
    return modalResult_;
}

void TForm::WindowClosed()
{
    if (inModal_ && modalResult_ == mrNone)
        modalResult_ = mrCancel;
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

// ---- TApplication ----

TApplication::TApplication(const char* argv0) : TComponent(nullptr), programPath_(argv0 ? argv0 : "")
{
    Application = this;
}

TApplication::~TApplication()
{
    // The Qt application goes after the windows.
    ReleaseForms();
}

void TApplication::Initialize()
{
    if (!QCoreApplication::instance()) {
        // Qt reads its own options from the command line; the program has none, so Qt gets the name alone.
        static int argc = 1;
        static char* argv[] = {programPath_.data(), nullptr};
        qtApp_ = std::make_unique<QApplication>(argc, argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    SetTitle(TitleFromProgramFile(FromQString(QCoreApplication::applicationFilePath())));
    // The program's icon resource, when it has one, marks every window and the taskbar entry.
    if (QFile::exists(QStringLiteral(":/MAINICON")))
        QApplication::setWindowIcon(LoadIconResource("MAINICON"));
}

void TApplication::Run()
{
    if (terminated_ || !mainForm_)
        return;
    mainForm_->Show();
    QCoreApplication::exec();
    terminated_ = true;
}

void TApplication::Terminate(int exitCode)
{
    terminated_ = true;
    exitCode_ = exitCode;
    QCoreApplication::exit(exitCode);
}

// ---- rules of the platform ----

std::string LowerCaseText(const std::string& text)
{
    return FromQString(ToQString(text).toLower());
}

bool IsProgramPathSeparator(char c)
{
    return c == '/';
}

void TForm::BringToFront()
{
    QMainWindow* window = Window();
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}
