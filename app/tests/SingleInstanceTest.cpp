// One window per session: the private folder the socket lives in, the hand-over between two starts, the
// real second start of the program bringing the open window to the front, and the names a screen reader says.
#include "SessionFolder.h"
#include "QtBridge.h"
#include "TestFiles.h"
#include "aboutunit.h"
#include "hauptunit.h"
#include "SingleInstance.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>

#include <optional>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

struct FolderCase {
    const char* name;
    fs::perms perms;
    bool symlink;
    bool runtimeUsed;
};
void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrivateFolderTest : public SessionTest, public ::testing::WithParamInterface<FolderCase> {};

// A runtime folder that others may enter, or that is reached through a link, is not used for the socket.
TEST_P(PrivateFolderTest, RuntimeFolderOnlyWhenPrivate)
{
    const FolderCase& c = GetParam();
    fs::path given = runtime / "run";
    fs::create_directories(given);
    fs::permissions(given, c.perms);
    if (c.symlink) {
        fs::create_directory_symlink(given, runtime / "link");
        given = runtime / "link";
    }
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(given.string()));
    const QString folder = PrivateSessionFolder();
    EXPECT_EQ(folder == QString::fromStdString(given.string()), c.runtimeUsed) << folder.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(folder.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PrivateFolderTest,
    ::testing::Values(FolderCase{"private", fs::perms::owner_all, false, true},
                      FolderCase{"others_may_enter", fs::perms::owner_all | fs::perms::others_exec, false, false},
                      FolderCase{"group_may_write", fs::perms::owner_all | fs::perms::group_all, false, false},
                      FolderCase{"through_a_link", fs::perms::owner_all, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A first start that records each activation and the token it came with.
class FirstStartTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        first.emplace("unblurbed-test");
        first->OnActivate = [this](const std::string& token) { tokens.push_back(token); };
        ASSERT_TRUE(first->Claim());
    }
    void TearDown() override
    {
        first.reset();  // lets go of its lock before the folder goes
        SessionTest::TearDown();
    }
    // Lets the first start read what has been sent until `count` activations have come, or a while passed.
    void WaitForActivations(size_t count, int ms = 5000)
    {
        QElapsedTimer waited;
        waited.start();
        while (tokens.size() < count && waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    std::optional<TSingleInstance> first;
    std::vector<std::string> tokens;
};

TEST_F(FirstStartTest, SecondClaimIsRefusedAndActivatesTheFirst)
{
    TSingleInstance second("unblurbed-test");
    EXPECT_FALSE(second.Claim());
    EXPECT_TRUE(second.ActivateFirst());
    WaitForActivations(1);
    EXPECT_EQ(tokens, std::vector<std::string>{""});

    // Another session (another display) has a window of its own.
    TSingleInstance otherSession("unblurbed-other");
    EXPECT_TRUE(otherSession.Claim());
}

struct TokenCase {
    const char* name;
    std::string given;     // to the second start by the desktop
    std::string received;  // by the first start
};
void PrintTo(const TokenCase& c, std::ostream* os)
{
    *os << c.name;
}

class HandedOnTokenTest : public FirstStartTest, public ::testing::WithParamInterface<TokenCase> {};

// The second start's token reaches the first as it was given; one that could break the line it travels
// in, or the messages it goes on in, is left out, and the first still comes to the front.
TEST_P(HandedOnTokenTest, ReachesTheFirstStartWhenItIsAToken)
{
    TSingleInstance second("unblurbed-test");
    ASSERT_FALSE(second.Claim());
    EXPECT_TRUE(second.ActivateFirst(GetParam().given));
    WaitForActivations(1);
    EXPECT_EQ(tokens, std::vector<std::string>{GetParam().received});
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, HandedOnTokenTest,
    ::testing::Values(
        TokenCase{"none", "", ""},
        TokenCase{"x11_startup_id", "host-4711-0-unblurbed-1_TIME84211", "host-4711-0-unblurbed-1_TIME84211"},
        TokenCase{"wayland_token", "8a3c0e1f-2b7d-4e55-9c61-d0e2f4a6b8c0", "8a3c0e1f-2b7d-4e55-9c61-d0e2f4a6b8c0"},
        TokenCase{"longest", std::string(TSingleInstance::MaxTokenLength, 'k'),
                  std::string(TSingleInstance::MaxTokenLength, 'k')},
        TokenCase{"too_long", std::string(TSingleInstance::MaxTokenLength + 1, 'k'), ""},
        TokenCase{"blank", "id with blanks", ""}, TokenCase{"line_break", "id\nactivate other", ""},
        TokenCase{"quote", "id\"x", ""}, TokenCase{"backslash", "id\\x", ""}, TokenCase{"not_ascii", "id\xc3\xa9", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ActivationToken, ComesFromWaylandFirstThenX11AndOnlyWhenItIsAToken)
{
    const struct {
        const char* wayland;
        const char* x11;
        const char* expected;
    } cases[] = {{nullptr, nullptr, ""},
                 {"wl-token", nullptr, "wl-token"},
                 {nullptr, "host-1-2_TIME5", "host-1-2_TIME5"},
                 {"wl-token", "host-1-2_TIME5", "wl-token"},
                 {"bad token", "host-1-2_TIME5", "host-1-2_TIME5"},
                 {"", "", ""}};
    for (const auto& c : cases) {
        const auto set = [](const char* name, const char* value) {
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        };
        set("XDG_ACTIVATION_TOKEN", c.wayland);
        set("DESKTOP_STARTUP_ID", c.x11);
        EXPECT_EQ(TSingleInstance::ActivationToken(), c.expected)
            << (c.wayland ? c.wayland : "-") << " / " << (c.x11 ? c.x11 : "-");
    }
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
}

// Whatever else reaches the socket (a line cut off, another word, a token that is none) brings nothing
// to the front.
TEST_F(FirstStartTest, OnlyAnActivationLineActivates)
{
    const std::vector<QByteArray> refused = {"activate",  // no line end: the sender went away mid-line
                                             "activate\r\n",
                                             "activated\n",
                                             "activate \n",
                                             "activate a b\n",
                                             "activate " + QByteArray(TSingleInstance::MaxTokenLength + 1, 'k') + "\n",
                                             "hello\n"};
    for (const QByteArray& line : refused) {
        QLocalSocket socket;
        socket.connectToServer(SocketPathOf(*first));
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(line);
        ASSERT_TRUE(socket.waitForBytesWritten(2000));
        socket.disconnectFromServer();
    }
    // A well-formed line after them all still works, and is the only one that did.
    TSingleInstance second("unblurbed-test");
    ASSERT_FALSE(second.Claim());
    EXPECT_TRUE(second.ActivateFirst("last_TIME1"));
    WaitForActivations(1);
    WaitForActivations(2, 300);  // anything more would come now
    EXPECT_EQ(tokens, std::vector<std::string>{"last_TIME1"});
}

TEST_F(SessionTest, SocketLeftByACrashIsTakenOver)
{
    TSingleInstance first("unblurbed-test");
    // a socket file with no lock holder: a start that died
    QLocalServer stale;
    ASSERT_TRUE(stale.listen(QString::fromStdString((runtime / "unblurbed-test.socket").string())));
    stale.close();
    EXPECT_TRUE(first.Claim());
    TSingleInstance second("unblurbed-test");
    EXPECT_FALSE(second.Claim());
}

// The program started a second time while its window is open (and minimised): the second start ends
// with status 0 and no window of its own, and the open window comes back to the front.
TEST_F(SessionTest, SecondStartOfTheProgramBringsTheOpenWindowToTheFront)
{
    int secondStatus = -1;
    bool broughtBack = false;
    QProcess second;
    char name[] = "unblurbed";
    char* argv[] = {name, nullptr};
    const int status = RunUnblurbed(1, argv, [&] {
        QObject::connect(&second, &QProcess::finished, [&](int code) { secondStatus = code; });
        QTimer::singleShot(0, [&] {
            WidgetOf(*MainForm)->showMinimized();
            second.start(QStringLiteral(UNBLURBED_PROGRAM), {});
        });
        CloseWhen(
            WidgetOf(*MainForm),
            [&] {
                broughtBack =
                    secondStatus >= 0 && !WidgetOf(*MainForm)->isMinimized() && WidgetOf(*MainForm)->isVisible();
                return broughtBack;
            },
            [] { MainForm->Close(); });
    });
    second.waitForFinished(5000);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(secondStatus, 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(broughtBack);
}

// ---- names for screen readers ----

QString AccessibleName(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

TEST_F(SessionTest, PicturesButtonLinksAndStatusLineHaveNames)
{
    std::vector<std::pair<std::string, QString>> names;
    char name[] = "unblurbed";
    char* argv[] = {name, nullptr};
    RunUnblurbed(1, argv, [&] {
        MainForm->StatusBar1->SetSimpleText("Ready !");
        auto* line = BarOf(*MainForm->StatusBar1)->findChild<QLabel*>();
        names = {{"Netscape logo", AccessibleName(WidgetOf(*MainForm->Image1))},
                 {"Make Netscape unblurbed !", AccessibleName(WidgetOf(*MainForm->BitBtn1))},
                 {"Status line", AccessibleName(WidgetOf(*MainForm->StatusBar1))},
                 {"Ready !", line ? AccessibleName(line) : QString()},
                 {"Pellinor logo", AccessibleName(WidgetOf(*About->Image1))},
                 {"Web site www.pellinor.net", AccessibleName(WidgetOf(*About->URLLabel1))},
                 {"E-mail to info@pellinor.net", AccessibleName(WidgetOf(*About->URLLabel2))}};
        QTimer::singleShot(0, [] { MainForm->Close(); });
    });
    ASSERT_EQ(names.size(), 7u);
    for (const auto& [expected, actual] : names)
        EXPECT_EQ(actual.toStdString(), expected);
}

}  // namespace

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    // The program's start-up reads the application's arguments: it gets its name alone, not the test's.
    int qtArgc = 1;
    char name[] = "unblurbed";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    return RUN_ALL_TESTS();
}
