#include "Activation.h"

#include "Forms.h"
#include "QtBridge.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include <xcb/xcb.h>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    const xcb_window_t root = reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return root;
}

// The startup notification protocol's message: 20 bytes to a client message, the first of type
// _NET_STARTUP_INFO_BEGIN and the rest _NET_STARTUP_INFO, the text ending with its NUL byte, sent to the
// root window for whoever shows the launch feedback.
void SendStartupMessage(xcb_connection_t* connection, xcb_window_t root, xcb_window_t from, const QByteArray& text)
{
    const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
    const QByteArray bytes = text + '\0';
    for (qsizetype sent = 0; sent < bytes.size(); sent += 20) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 8;
        message.window = from;
        message.type = sent == 0 ? begin : more;
        std::memcpy(message.data.data8, bytes.constData() + sent, std::min<qsizetype>(20, bytes.size() - sent));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&message));
    }
}

// Asks the window manager to activate Window as the application's own request, time-stamped with the user's
// action that started the later start: a window manager that guards against focus stealing lets it through.
void RequestActivation(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, std::uint32_t time)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(connection, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 1;  // source: an application
    message.data.data32[1] = time;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

void FinishStartupOnX11(QWidget* window, const QString& startupId)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window)
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = RootOf(connection, id);
    if (root == XCB_WINDOW_NONE)
        return;
    if (const std::optional<std::uint32_t> time = StartupIdTime(startupId.toStdString()))
        RequestActivation(connection, root, id, *time);
    SendStartupMessage(connection, root, id, "remove: ID=" + startupId.toLatin1());
    xcb_flush(connection);
}

}  // namespace

std::optional<std::uint32_t> StartupIdTime(const std::string& startupId)
{
    const QString StartupId = QString::fromStdString(startupId);
    const qsizetype at = StartupId.lastIndexOf(QLatin1String("_TIME"));
    if (at < 0)
        return std::nullopt;
    bool ok = false;
    const std::uint32_t time = StartupId.mid(at + 5).toUInt(&ok);
    return ok ? std::optional<std::uint32_t>(time) : std::nullopt;
}

void BringToFrontForLaterStart(TForm& Form, const std::string& activationToken)
{
    const QString ActivationToken = QString::fromStdString(activationToken);
    const QString platform = QGuiApplication::platformName();
    const bool wayland = platform.startsWith(QLatin1String("wayland"));
    // Qt's Wayland layer sends the token in this variable with its next activation request, and clears it.
    if (wayland && !ActivationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", ActivationToken.toLatin1());
    Form.BringToFront();
    if (platform == QLatin1String("xcb") && !ActivationToken.isEmpty())
        FinishStartupOnX11(WidgetOf(Form), ActivationToken);
}
