// Stand-in for the platform's forms and application object: top-level windows, the message loop and the title.
#pragma once

#include "Component.h"
#include "Controls.h"
#include "Dialogs.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if !defined(_WIN32)
class QApplication;
class QMainWindow;
#endif
class TMainMenu;
class TStatusBar;

// A top-level window. It owns a toolkit window rather than being one, so that its own surface is the
// platform's alone. Its client area is the client control with the status line below it; the menu bar
// sits above the client area. It starts hidden.
class TForm : public TControl, public TModalOwner {
public:
    explicit TForm(TComponent* AOwner);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    void SetColor(TColor color) override;
    // Size of the client area below the menu bar.
    void SetClientSize(int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetMenu(TMainMenu* menu);
    void SetStatusBar(TStatusBar* statusBar);
    // The control that fills the client area above the status line; without one, controls placed on the
    // form sit in a plain area without a layout, so that resizing the window moves none of them.
    void SetClientControl(TControl* control);
    // Centred on the screen the first time the window is shown.
    void SetScreenCenter(bool centre) { screenCentre_ = centre; }

    // Whether the window is on the screen (closing it by its title bar hides it too).
    bool Visible() const override;
    void SetVisible(bool visible) override;
    void Show();
    void Close();
    // Shows the window restored and in front of the others, with the input focus.
    void BringToFront();
    // Shows the window, keeps the other windows from input, and returns the modal result once it is closed:
    // the result a button set, or mrCancel when the window was closed otherwise.
    int ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result) override;

#if defined(_WIN32)
    bool OwnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;

protected:
    HWND ClientHandle() override
    {
        return Handle();
    }

private:
    void Layout();
    void CentreOnFirstShow();
    bool CentresNow();
    void WindowClosed();
    void Activated(bool active);
    std::intptr_t DefaultButtonId();

    TMainMenu* menu_ = nullptr;
    TStatusBar* statusBar_ = nullptr;
    TControl* clientControl_ = nullptr;
    HWND savedFocus_ = nullptr;
#else
protected:
    QWidget* ClientWidget() override;

private:
    QMainWindow* Window() const;
    void CentreOnFirstShow();
    bool CentresNow();
    void WindowClosed();
#endif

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

    // Prepares the Qt application, unless one exists (as in tests), the title and the program's icon.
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
    // The title is also the caption of every message box; it is handed down to them here.
    void SetTitle(const std::string& title);

    // The error report: the exception's text by the report's rule, the title as caption, the stop icon, OK.
    void ShowException(const std::exception& e) { ShowErrorReport(e); }

    // Runs an event handler at the boundary to the message loop (see RunEventHandler).
    template <class Handler>
    bool RunHandler(Handler&& handler) noexcept
    {
        return RunEventHandler(std::forward<Handler>(handler));
    }

private:
    void ReleaseForms();

    std::string programPath_;
#if !defined(_WIN32)
    std::unique_ptr<QApplication> qtApp_;
#endif
    std::vector<TForm*> forms_;
    TForm* mainForm_ = nullptr;
    std::string title_;
    bool terminated_ = false;
    int exitCode_ = 0;
};

extern TApplication* Application;

// The title the platform gives a program: the file name without its folder, cut at its first full stop,
// every character after the first in lower case and the first left as it is (TOOL.EXE gives Tool).
std::string TitleFromProgramFile(const std::string& path);
