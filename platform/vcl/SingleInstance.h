// Our own guard for one window per user session: a second start hands over to the open one over a local socket.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The first start of a session claims the session's lock and listens on a socket beside it; a later
// start finds the lock taken and asks the first to come to the front. Lock and socket live in a folder
// that only this user may enter, so that no other user can pose as the first start or block it.
class TSingleInstance {
public:
    // Key names the session; the default is the display the windows go to.
    explicit TSingleInstance(const QString& key = SessionKey());
    ~TSingleInstance();

    // True when this is the first start (or when no private folder could be had, so that the program
    // still starts): it then listens, and OnActivate runs on each later start.
    bool Claim();
    // Asks the first start to come to the front, handing on the activation token this start was given
    // (see ActivationToken; a token not of that form is left out); true once it has been told. Waits a
    // few seconds for a first start that holds the lock but does not listen yet.
    bool ActivateFirst(const QString& activationToken = QString());

    // Runs on each later start, with the activation token that start handed on (empty when none).
    std::function<void(const QString& activationToken)> OnActivate;

    // The token the desktop gave this start to let its window take the focus: $XDG_ACTIVATION_TOKEN
    // (Wayland), else $DESKTOP_STARTUP_ID (X11); empty when neither is a token of printable ASCII
    // without blanks, quotes or backslashes, of up to MaxTokenLength bytes. Qt takes the X11 variable
    // away when its application object is made: read it before.
    static QString ActivationToken();
    static bool IsActivationToken(const QByteArray& token);
    static constexpr int MaxTokenLength = 255;

    // The display this process's windows go to, as a name fit for a file (once Qt's application exists).
    static QString SessionKey();
    // $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may enter, else a folder of that
    // kind made in the temporary folder; empty when neither can be had.
    static QString PrivateFolder();
    QString SocketPath() const;

private:
    QString key_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};
