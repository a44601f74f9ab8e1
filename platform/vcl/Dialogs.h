// Stand-in for the platform's message boxes and its error report: modal, captioned with the application title, one OK button.
#pragma once

#include "ErrorText.h"

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

enum class TMsgIcon { None, Stop };

// One box as it is asked for.
struct TMessageBoxRequest {
    std::string Caption;
    std::string Text;
    TMsgIcon Icon = TMsgIcon::None;
};

// Shows the box and returns when it has been closed, in whatever way. It opens centred on the screen.
// With a handler installed, the handler gets the request instead and no box appears.
void ShowMessageBox(const TMessageBoxRequest& request);

// The caption of ShowMessage and of the error report. The application object hands its title down here,
// so that the boxes never have to reach up to it.
void SetMessageBoxCaption(const std::string& caption);
const std::string& MessageBoxCaption();

// The platform's ShowMessage: the text, no icon, the application title as caption.
void ShowMessage(const std::string& text);

// Replaces the boxes by a handler (for tests, which record them in order); an empty handler brings the
// real boxes back. Returns the handler that was installed before.
using TMessageBoxHandler = std::function<void(const TMessageBoxRequest&)>;
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);

// Runs before every box opens, whoever shows it (a run under way takes in the input that has come for the
// window the box is about to block: see AliveRun). One hook; an empty one removes it.
void SetBeforeMessageBox(std::function<void()> hook);

// The object name of a real box, so that a test can tell it from other modal windows.
inline constexpr const char* MessageBoxObjectName = "TMessageBox";

// The text of the error report (ErrorReportText) is in ErrorText.h, which the command line shares.

// The error report: the exception's text by the rule above, the application title, the stop icon, OK.
void ShowErrorReport(const std::exception& e);

// The error report that cannot fail: when even the box cannot be shown, the text goes to standard error.
void ReportErrorSafely(const std::exception& e) noexcept;

// Runs an event handler at the boundary to the message loop: an exception that leaves the handler is shown
// as the error report and goes no further. Returns false when the handler ended that way. Every event the
// window layer raises for a user's action (OnClick of buttons, menu items and links) runs through here.
template <class Handler>
bool RunEventHandler(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception& e) {
        ReportErrorSafely(e);
    } catch (...) {
        ReportErrorSafely(std::runtime_error("Unknown error"));
    }
    return false;
}
