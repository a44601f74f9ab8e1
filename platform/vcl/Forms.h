// Stand-in for the platform's forms and application object: top-level windows, the message loop, the title and the error report.
#pragma once

#include "Buttons.h"
#include "Component.h"
#include "Controls.h"
#include "Palette.h"

#include <QMainWindow>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class QApplication;
class TMainMenu;
class TStatusBar;

// A top-level window. Its client area is the central control with the status line below it; the menu bar
// sits above the client area.
class TForm : public QMainWindow, public TComponent {
public:
    explicit TForm(TComponent* AOwner);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    void SetColor(const QColor& color);
    void SetColor(TColor color);
    // Size of the client area below the menu bar.
    void SetClientSize(int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetMenu(TMainMenu* menu);
    void SetStatusBar(TStatusBar* statusBar);
    // The control that fills the client area above the status line.
    void SetClientControl(TControl* control);
    // The widget that holds the controls placed straight on the form: the client control, or else a plain
    // area without a layout, so that resizing the window moves none of them.
    QWidget* ClientArea();
    // Centred on the screen the first time the window is shown.
    void SetScreenCenter(bool centre) { screenCentre_ = centre; }

    void Show();
    void Close() { close(); }
    // Shows the window, keeps the other windows from input, and returns the modal result once it is closed:
    // the result a button set, or mrCancel when the window was closed otherwise.
    int ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CentreOnFirstShow();

    bool screenCentre_ = false;
    bool shownBefore_ = false;
    bool inModal_ = false;
    TModalResult modalResult_ = mrNone;
};

class TApplication : public TComponent {
public:
    // Sets the global Application. argv0 is the program's path as the process was started; nothing else
    // of the command line is read, and none of it goes to Qt.
    explicit TApplication(const char* argv0);
    ~TApplication() override;

    // Prepares the Qt application, unless one exists (as in tests), and the title.
    void Initialize();

    // Builds a window into the global; the first one built is the main window. A window that cannot be
    // built (its picture damaged, say) is shown as the error report, and the program then ends with code 1.
    template <class T>
    void CreateForm(T*& reference)
    {
        reference = nullptr;
        if (terminated_)
            return;
        if (!RunHandler([&] { reference = new T(this); })) {
            Terminate(1);
            return;
        }
        forms_.push_back(reference);
        if (!mainForm_)
            mainForm_ = reference;
    }

    // Shows the main window and runs the message loop until the main window is closed.
    void Run();
    void Terminate(int exitCode = 0);
    bool Terminated() const { return terminated_; }
    int ExitCode() const { return exitCode_; }

    TForm* MainForm() const { return mainForm_; }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    void SetIcon(const QIcon& icon);

    // The error report: the exception's text by the report's rule, the title as caption, the stop icon, OK.
    void ShowException(const std::exception& e);

    // Runs an event handler at the boundary to Qt's event loop: an exception that leaves the handler is
    // shown as the error report and goes no further. Returns false when the handler ended that way.
    template <class Handler>
    bool RunHandler(Handler&& handler) noexcept
    {
        try {
            std::forward<Handler>(handler)();
            return true;
        } catch (const std::exception& e) {
            ReportSafely(e);
        } catch (...) {
            ReportSafely(std::runtime_error("Unknown error"));
        }
        return false;
    }

private:
    void ReportSafely(const std::exception& e) noexcept;

    std::string programPath_;
    std::unique_ptr<QApplication> qtApp_;
    std::vector<TForm*> forms_;
    TForm* mainForm_ = nullptr;
    std::string title_;
    bool terminated_ = false;
    int exitCode_ = 0;
};

extern TApplication* Application;

// Where a window of this size goes when centred on the screen's free area: never left of or above that
// area's corner, nor at a negative coordinate, so its caption stays reachable on a screen too small for it.
QPoint ScreenCentredTopLeft(const QSize& window, const QRect& available);

// The title the platform gives a program: the file name without its folder, cut at its first full stop,
// every character after the first in lower case and the first left as it is (TOOL.EXE gives Tool).
std::string TitleFromProgramFile(const std::string& path);

// The text of the error report: a full stop is added when the message's last character sorts after '.'
// by character code, so a text ending in a letter or digit gets one, and one ending in '.', '!' or ')' not.
std::string ErrorReportText(const std::string& message);
