// Stand-in for the platform's forms and application object: top-level windows, the message loop and the title.
#pragma once

#include "Component.h"
#include "Controls.h"
#include "Dialogs.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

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
    // Takes the window off the screen; nothing ends (the main window's message loop goes on).
    void Hide();
    void Close();
    // Shows the window restored and in front of the others, with the input focus.
    void BringToFront();
    // Shows the window, keeps the other windows from input, and returns the modal result once it is closed:
    // the result a button set, or mrCancel when the window was closed otherwise.
    int ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result) override;

private:
    // The twin's modal run: shows the window, keeps the other windows from input and returns once a result
    // is set or the window is closed, with the modal state ended and the window hidden again.
    void RunModal();
    void CentreOnFirstShow();
    bool CentresNow();
    void WindowClosed();

    bool screenCentre_ = false;
    bool shownBefore_ = false;
    bool inModal_ = false;
    TModalResult modalResult_ = mrNone;
};

class TApplication : public TComponent {
public:
    // Sets the global Application. argv0 is the program's path as the process was started; nothing else
    // of the command line is read, and none of it goes to the toolkit.
    explicit TApplication(const char* argv0);
    ~TApplication() override;

    // Prepares the toolkit (over Qt its application object, unless one exists, as in tests), the title and
    // the program's icon.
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
    std::vector<TForm*> forms_;
    TForm* mainForm_ = nullptr;
    std::string title_;
    bool terminated_ = false;
    int exitCode_ = 0;
};

extern TApplication* Application;

// A point on the screen, in pixels.
struct TPoint {
    int x, y;
};

// Where a window of this size goes when centred in an area of the screen (the screen less its panels):
// never left of or above the area's corner, nor at a negative coordinate, so that its caption stays
// reachable on a screen too small for it.
TPoint ScreenCentredTopLeft(int width, int height, const TBounds& area);

// The title the platform gives a program: the file name without its folder, cut at its first full stop,
// every character after the first in lower case and the first left as it is (TOOL.EXE gives Tool).
std::string TitleFromProgramFile(const std::string& path);
