#include "Forms.h"

#include "ComCtrls.h"
#include "Dialogs.h"
#include "Graphics.h"
#include "Menus.h"
#include "Resources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QScreen>

#include <algorithm>
#include <cstdio>

TApplication* Application = nullptr;

// ---- TForm ----

TForm::TForm(TComponent* AOwner) : TComponent(AOwner) {}

std::string TForm::Caption() const
{
    return FromQString(windowTitle());
}

void TForm::SetCaption(const std::string& caption)
{
    setWindowTitle(ToQString(caption));
}

void TForm::SetColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::Button, color);
    setPalette(p);
}

void TForm::SetColor(TColor color)
{
    ApplyColor(this, color, {QPalette::Window, QPalette::Button});
}

void TForm::SetClientSize(int width, int height)
{
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    resize(width, height + menuHeight);
}

int TForm::ClientWidth() const
{
    return width();
}

int TForm::ClientHeight() const
{
    return height() - (menuWidget() ? menuWidget()->height() : 0);
}

void TForm::SetMenu(TMainMenu* menu)
{
    setMenuBar(menu->MenuBar());
}

void TForm::SetStatusBar(TStatusBar* statusBar)
{
    setStatusBar(statusBar->Bar());
}

void TForm::SetClientControl(TControl* control)
{
    setCentralWidget(control->Widget());
}

QWidget* TForm::ClientArea()
{
    if (!centralWidget())
        setCentralWidget(new QWidget);
    return centralWidget();
}

void TForm::Show()
{
    CentreOnFirstShow();
    show();
}

void TForm::CentreOnFirstShow()
{
    if (shownBefore_)
        return;
    shownBefore_ = true;
    if (!screenCentre_)
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(ScreenCentredTopLeft(size(), screen->availableGeometry()));
}

int TForm::ShowModal()
{
    modalResult_ = mrNone;
    inModal_ = true;
    setWindowModality(Qt::ApplicationModal);
    Show();
    QEventLoop loop;
    while (isVisible() && modalResult_ == mrNone)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    inModal_ = false;
    hide();
    setWindowModality(Qt::NonModal);
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel;
    return modalResult_;
}

void TForm::SetModalResult(TModalResult result)
{
    modalResult_ = result;
}

void TForm::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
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
    // The windows go while Qt is still there, newest first; the Qt application goes after them.
    while (!forms_.empty()) {
        delete forms_.back();
        forms_.pop_back();
    }
    mainForm_ = nullptr;
    if (Application == this)
        Application = nullptr;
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
    title_ = TitleFromProgramFile(FromQString(QCoreApplication::applicationFilePath()));
    // The program's icon resource, when it has one, marks every window and the taskbar entry.
    if (QFile::exists(QStringLiteral(":/MAINICON")))
        SetIcon(LoadIconResource("MAINICON"));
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

void TApplication::SetIcon(const QIcon& icon)
{
    QApplication::setWindowIcon(icon);
}

void TApplication::ShowException(const std::exception& e)
{
    ShowMessageBox({title_, ErrorReportText(e.what()), TMsgIcon::Stop});
}

void TApplication::ReportSafely(const std::exception& e) noexcept
{
    try {
        ShowException(e);
    } catch (const std::exception& again) {
        // The report itself failed (no memory for the box): the error still goes somewhere visible.
        std::fprintf(stderr, "%s\n%s\n", ErrorReportText(e.what()).c_str(), again.what());
    } catch (...) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

// ---- rules of the platform ----

QPoint ScreenCentredTopLeft(const QSize& window, const QRect& available)
{
    QRect frame(QPoint(0, 0), window);
    frame.moveCenter(available.center());
    return {std::max({frame.left(), available.left(), 0}), std::max({frame.top(), available.top(), 0})};
}

std::string TitleFromProgramFile(const std::string& path)
{
    QString name = QFileInfo(ToQString(path)).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return {};
    const qsizetype firstLength = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return FromQString(name.left(firstLength) + name.mid(firstLength).toLower());
}

std::string ErrorReportText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}
