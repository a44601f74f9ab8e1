// Our own guard for one window per user session: a second start hands over to the open one.
#pragma once

#include <functional>
#include <memory>
#include <string>

// The first start of a session claims the session; a later start finds it claimed and asks the first to
// come to the front. Over Qt the claim is a lock file with a local socket beside it, in a folder that only
// this user may enter, so that no other user can pose as the first start or block it; over Win32 it is a
// named mutex in the session's namespace, and the later start finds the first one's window by its class.
class TSingleInstance {
public:
    // Key names the session; the default is the display the windows go to (the program's name on Windows).
    explicit TSingleInstance(const std::string& key = SessionKey());
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // True when this is the first start (or when the session could not be claimed, so that the program
    // still starts): OnActivate then runs on each later start.
    bool Claim();
    // Asks the first start to come to the front, handing on the activation token this start was given
    // (see ActivationToken; a token not of that form is left out); true once it has been told. Waits a
    // few seconds for a first start that has claimed the session but does not answer yet. Windows has no
    // token to hand on: the later start, as the user's last input, allows the first to come to the front.
    bool ActivateFirst(const std::string& activationToken = {});

    // Runs on each later start, with the activation token that start handed on (empty when none).
    std::function<void(const std::string& activationToken)> OnActivate;

    // The token the desktop gave this start to let its window take the focus: $XDG_ACTIVATION_TOKEN
    // (Wayland), else $DESKTOP_STARTUP_ID (X11); empty when neither is a token (always on Windows). Qt
    // takes the X11 variable away when its application object is made: read it before.
    static std::string ActivationToken();
    // Printable ASCII without blanks, quotes or backslashes, of 1 to MaxTokenLength bytes.
    static bool IsActivationToken(const std::string& token);
    static constexpr int MaxTokenLength = 255;

    // The session's name, fit for a file: the display this process's windows go to (once Qt's application
    // exists), or the program's name on Windows.
    static std::string SessionKey();

    const std::string& Key() const { return key_; }

    // The toolkit's side of the claim (lock, socket or mutex), known to the window layer's twins and the
    // bridge headers alone.
    class TPeer;
    TPeer& Peer() const { return *peer_; }

private:
    std::string key_;
    std::unique_ptr<TPeer> peer_;
};
