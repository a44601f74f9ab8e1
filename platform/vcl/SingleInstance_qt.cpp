#include "SingleInstance.h"

#include "QtBridge.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <cstdio>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line from a later start: "activate", then a blank and its activation token when it has one.
constexpr const char* ActivateWord = "activate";

// The token an activation line carries ("" for none); nothing for a line that is not one.
std::optional<QString> ActivationIn(const QByteArray& line)
{
    if (!line.endsWith('\n'))
        return std::nullopt;
    const QByteArray words = line.chopped(1);
    if (words == ActivateWord)
        return QString();
    const QByteArray prefix = QByteArray(ActivateWord) + ' ';
    if (words.startsWith(prefix) && TSingleInstance::IsActivationToken(words.mid(prefix.size()).toStdString()))
        return QString::fromLatin1(words.mid(prefix.size()));
    return std::nullopt;
}

// A folder of this (effective) user that no one else may enter, reached without a symbolic link.
bool IsPrivateFolder(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

class TSingleInstance::TPeer {
public:
    ~TPeer() { server.close(); }

    QString folder;
    std::unique_ptr<QLockFile> lock;
    QLocalServer server;
};

TSingleInstance::TSingleInstance(const std::string& key) : key_(key), peer_(std::make_unique<TPeer>()) {}

TSingleInstance::~TSingleInstance() = default;

std::string TSingleInstance::SessionKey()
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
    return FromQString(key);
}

QString PrivateSessionFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime))
        return runtime;
    // The temporary folder is shared: a folder of that name made by someone else is refused, not used.
    const QString own = QDir::tempPath() + QStringLiteral("/unblurbed-") + QString::number(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return IsPrivateFolder(own) ? own : QString();
}

QString SocketPathOf(const TSingleInstance& instance)
{
    return instance.Peer().folder + u'/' + ToQString(instance.Key()) + QStringLiteral(".socket");
}

bool TSingleInstance::Claim()
{
    QString& folder = peer_->folder;
    folder = PrivateSessionFolder();
    if (folder.isEmpty()) {
        std::fprintf(
            stderr,
            "unblurbed: no private folder for the session's socket; a second start will open a second window\n");
        return true;
    }
    peer_->lock = std::make_unique<QLockFile>(folder + u'/' + ToQString(key_) + QStringLiteral(".lock"));
    if (!peer_->lock->tryLock(0))  // a lock left by a process that has gone is taken over
        return false;
    const QString socketPath = SocketPathOf(*this);
    QLocalServer::removeServer(socketPath);  // left behind by a start that crashed
    QLocalServer& server = peer_->server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(socketPath))
        std::fprintf(stderr, "unblurbed: cannot listen on %s: %s\n", qPrintable(socketPath),
                     qPrintable(server.errorString()));
    QObject::connect(&server, &QLocalServer::newConnection, &server, [this, &server] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine())
                    return;
                // A longer line is cut short, so it lacks its line end and is refused.
                const std::optional<QString> token = ActivationIn(socket->readLine(MaxTokenLength + 32));
                if (token && OnActivate)
                    OnActivate(token->toStdString());
            });
        }
    });
    return true;
}

std::string TSingleInstance::ActivationToken()
{
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        std::string token = qgetenv(name).toStdString();
        if (IsActivationToken(token))
            return token;
    }
    return {};
}

bool TSingleInstance::ActivateFirst(const std::string& activationToken)
{
    QByteArray message = ActivateWord;
    if (IsActivationToken(activationToken))
        message += ' ' + QByteArray::fromStdString(activationToken);
    message += '\n';
    for (int attempt = 0; attempt < 30; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(SocketPathOf(*this));
        if (socket.waitForConnected(200)) {
            socket.write(message);
            const bool told = socket.waitForBytesWritten(2000);
            socket.disconnectFromServer();
            return told;
        }
        QThread::msleep(100);
    }
    return false;
}
