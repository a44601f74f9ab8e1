// A second start on a real X server (Xvfb) hands its startup notification id to the open window, which
// ends that start's launch feedback ("remove") and asks the window manager to activate it, time-stamped with
// the time the id carries. A small X client stands in for the window manager and the launch feedback: it
// watches the root window for the messages a desktop would act on.
#include "Activation.h"
#include "SessionFolder.h"
#include "Forms.h"
#include "QtBridge.h"
#include "hauptunit.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace {

struct TimeCase {
    const char* id;
    std::optional<std::uint32_t> time;
};

class StartupIdTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(StartupIdTimeTest, IsTheNumberAfterTheLastTimeMark)
{
    EXPECT_EQ(StartupIdTime(GetParam().id), GetParam().time) << GetParam().id;
}

INSTANTIATE_TEST_SUITE_P(Ids, StartupIdTimeTest,
                         ::testing::Values(TimeCase{"host-4711-0-unblurbed-1_TIME84211", 84211u},
                                           TimeCase{"a_TIME1_TIME2", 2u}, TimeCase{"a_TIME4294967295", 4294967295u},
                                           TimeCase{"a_TIME4294967296", std::nullopt},
                                           TimeCase{"host-4711-0-unblurbed-1", std::nullopt},
                                           TimeCase{"a_TIME", std::nullopt}, TimeCase{"a_TIME12ab", std::nullopt},
                                           TimeCase{"a_TIME-1", std::nullopt}));

// What a desktop would see on the root window: startup notification texts and activation requests.
class RootWatcher {
public:
    RootWatcher() : connection_(xcb_connect(nullptr, nullptr))
    {
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
        begin_ = Atom("_NET_STARTUP_INFO_BEGIN");
        more_ = Atom("_NET_STARTUP_INFO");
        activate_ = Atom("_NET_ACTIVE_WINDOW");
        xcb_flush(connection_);
    }
    ~RootWatcher() { xcb_disconnect(connection_); }
    RootWatcher(const RootWatcher&) = delete;
    RootWatcher& operator=(const RootWatcher&) = delete;

    struct Activation {
        xcb_window_t window;
        std::uint32_t source, time;
    };
    std::vector<std::string> StartupTexts;
    std::vector<Activation> Activations;

    void Read()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
                Take(*reinterpret_cast<xcb_client_message_event_t*>(event));
            std::free(event);
        }
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    void Take(const xcb_client_message_event_t& message)
    {
        if (message.type == activate_) {
            Activations.push_back({message.window, message.data.data32[0], message.data.data32[1]});
            return;
        }
        if (message.type != begin_ && message.type != more_)
            return;
        std::string& text = partial_[message.window];
        if (message.type == begin_)
            text.clear();
        const char* bytes = reinterpret_cast<const char*>(message.data.data8);
        const std::string piece(bytes, strnlen(bytes, 20));
        text += piece;
        if (piece.size() < 20) {  // its NUL byte: the text is whole
            StartupTexts.push_back(text);
            partial_.erase(message.window);
        }
    }

    xcb_connection_t* connection_;
    xcb_atom_t begin_ = 0, more_ = 0, activate_ = 0;
    std::map<xcb_window_t, std::string> partial_;
};

using SecondStartTest = SessionTest;

// The id is long enough to take several messages, as real ones do.
TEST_F(SecondStartTest, EndsItsLaunchFeedbackAndActivatesWithItsTime)
{
    const QString startupId = QStringLiteral("workstation-2741-0-launcher-unblurbed-7_TIME84211");
    RootWatcher desktop;
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), startupId);
    environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    second.setProcessEnvironment(environment);
    int secondStatus = -1;
    xcb_window_t window = 0;

    char name[] = "unblurbed";
    char* argv[] = {name, nullptr};
    const int status = RunUnblurbed(1, argv, [&] {
        QObject::connect(&second, &QProcess::finished, [&](int code) { secondStatus = code; });
        QTimer::singleShot(0, [&] {
            window = static_cast<xcb_window_t>(WidgetOf(*MainForm)->winId());
            second.start(QStringLiteral(UNBLURBED_PROGRAM), {});
        });
        CloseWhen(
            WidgetOf(*MainForm),
            [&] {
                desktop.Read();
                return secondStatus >= 0 && !desktop.StartupTexts.empty() && !desktop.Activations.empty();
            },
            [] { MainForm->Close(); });
    });
    second.waitForFinished(5000);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(secondStatus, 0) << second.readAllStandardError().toStdString();
    ASSERT_EQ(desktop.StartupTexts, std::vector<std::string>{"remove: ID=" + startupId.toStdString()});
    ASSERT_EQ(desktop.Activations.size(), 1u);
    EXPECT_EQ(desktop.Activations[0].window, window);
    EXPECT_EQ(desktop.Activations[0].source, 1u);  // an application's request
    EXPECT_EQ(desktop.Activations[0].time, 84211u);
}

}  // namespace

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    qunsetenv("DESKTOP_STARTUP_ID");  // this process is the first start, not started by a launcher
    int qtArgc = 1;
    char name[] = "unblurbed";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    return RUN_ALL_TESTS();
}
