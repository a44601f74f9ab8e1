// Stand-in for the platform's message boxes: modal, captioned with the application title, one OK button.
#pragma once

#include <functional>
#include <string>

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

// The platform's ShowMessage: the text, no icon, the application title as caption.
void ShowMessage(const std::string& text);

// Replaces the boxes by a handler (for tests, which record them in order); an empty handler brings the
// real boxes back. Returns the handler that was installed before.
using TMessageBoxHandler = std::function<void(const TMessageBoxRequest&)>;
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);

// The object name of a real box, so that a test can tell it from other modal windows.
inline constexpr const char* MessageBoxObjectName = "TMessageBox";
