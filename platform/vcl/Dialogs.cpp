/*
 * Sends every message box through ShowMessageBox, which runs the hook and then gives the request
 * to the installed handler or, without one, to the system's box. Handler, hook and caption are
 * shared by the whole program.
 */
#include "Dialogs.h"

#include "Twins.h"

#include <cstdio>
#include <utility>

namespace {

// A static inside a function is built at its first use, so start-up code elsewhere can already
// call in here.
TMessageBoxHandler& Handler()
{
    static TMessageBoxHandler handler;
    return handler;
}

std::function<void()>& BeforeBox()
{
    static std::function<void()> hook;
    return hook;
}

std::string& Caption()
{
    static std::string caption;
    return caption;
}

}  // namespace

void ShowMessageBox(const TMessageBoxRequest& request)
{
    // The hook also runs when a handler takes the request.
    if (BeforeBox())
        BeforeBox()();
    if (Handler()) {
        Handler()(request);
        return;
    }
    ShowSystemMessageBox(request);
}

void SetBeforeMessageBox(std::function<void()> hook)
{
    BeforeBox() = std::move(hook);
}

void SetMessageBoxCaption(const std::string& caption)
{
    Caption() = caption;
}

const std::string& MessageBoxCaption()
{
    return Caption();
}

void ShowMessage(const std::string& text)
{
    ShowMessageBox({Caption(), text, TMsgIcon::None});
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler)
{
    // Returning the old handler lets the caller put it back afterwards.
    return std::exchange(Handler(), std::move(handler));
}

void ShowErrorReport(const std::exception& e)
{
    ShowMessageBox({Caption(), ErrorReportText(e.what()), TMsgIcon::Stop});
}

void ReportErrorSafely(const std::exception& e) noexcept
{
    try {
        ShowErrorReport(e);
    } catch (const std::exception& again) {
        // The report itself failed (no memory for the box): the error still goes somewhere visible.
        std::fprintf(stderr, "%s\n%s\n", ErrorReportText(e.what()).c_str(), again.what());
    } catch (...) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}
