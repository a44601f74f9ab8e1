// Our own guard for one window per user session: a second start hands over to the open one over a local socket.
#pragma once

#include <functional>
#include <memory>
#include <string>

#if defined(_WIN32)

// The first start of a session claims a named mutex in the session's namespace; a later start finds the
// first one's window by its class and brings it to the front.
class TSingleInstance {
public:
    // Key names the mutex; the default is the program's own name.
    explicit TSingleInstance(const std::string& key = SessionKey());
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // True when this is the first start (or when no mutex could be had, so that the program still starts);
    // OnActivate then runs on each later start.
    bool Claim();
    // Brings the first start's window to the front; true once it has been found and told. Waits a few
    // seconds for a first start that holds the mutex but has no window yet.
    bool ActivateFirst();

    std::function<void()> OnActivate;

    static std::string SessionKey();
    // The message a later start sends to the first one's window (registered once per session).
    static unsigned ActivateMessage();
    // What a form does on ActivateMessage: runs OnActivate of this process's first start.
    static void Activated();

private:
    std::string key_;
    void* mutex_ = nullptr;
};

#else

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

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
    // Asks the first start to come to the front; true once it has been told. Waits a few seconds for
    // a first start that holds the lock but does not listen yet.
    bool ActivateFirst();

    std::function<void()> OnActivate;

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

#endif
