#include "SingleInstance.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QThread>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* ActivateMessage = "activate\n";

// A folder of this (effective) user that no one else may enter, reached without a symbolic link.
bool IsPrivateFolder(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

TSingleInstance::TSingleInstance(const QString& key) : key_(key) {}

TSingleInstance::~TSingleInstance()
{
    server_.close();
}

QString TSingleInstance::SessionKey()
{
    // Windows on another display, or on no screen at all (Qt's offscreen platform, as in tests), are
    // in another session than the desktop's.
    const QString platform = QGuiApplication::platformName();
    QString display = platform;
    if (platform == QLatin1String("xcb"))
        display = qEnvironmentVariable("DISPLAY");
    else if (platform.startsWith(QLatin1String("wayland")))
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    QString key = QStringLiteral("unblurbed-") + display;
    for (QChar& c : key)
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u'_'))
            c = u'_';
    return key;
}

QString TSingleInstance::PrivateFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime))
        return runtime;
    // The temporary folder is shared: a folder of that name made by someone else is refused, not used.
    const QString own = QDir::tempPath() + QStringLiteral("/unblurbed-") + QString::number(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return IsPrivateFolder(own) ? own : QString();
}

QString TSingleInstance::SocketPath() const
{
    return folder_ + u'/' + key_ + QStringLiteral(".socket");
}

bool TSingleInstance::Claim()
{
    folder_ = PrivateFolder();
    if (folder_.isEmpty()) {
        std::fprintf(
            stderr,
            "unblurbed: no private folder for the session's socket; a second start will open a second window\n");
        return true;
    }
    lock_ = std::make_unique<QLockFile>(folder_ + u'/' + key_ + QStringLiteral(".lock"));
    if (!lock_->tryLock(0))  // a lock left by a process that has gone is taken over
        return false;
    QLocalServer::removeServer(SocketPath());  // left behind by a start that crashed
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(SocketPath()))
        std::fprintf(stderr, "unblurbed: cannot listen on %s: %s\n", qPrintable(SocketPath()),
                     qPrintable(server_.errorString()));
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (socket->canReadLine() && socket->readLine() == ActivateMessage && OnActivate)
                    OnActivate();
            });
        }
    });
    return true;
}

bool TSingleInstance::ActivateFirst()
{
    for (int attempt = 0; attempt < 30; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        if (socket.waitForConnected(200)) {
            socket.write(ActivateMessage);
            const bool told = socket.waitForBytesWritten(2000);
            socket.disconnectFromServer();
            return told;
        }
        QThread::msleep(100);
    }
    return false;
}
