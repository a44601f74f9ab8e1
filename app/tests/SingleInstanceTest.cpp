// One window per session: the private folder the socket lives in, the hand-over between two starts, the
// real second start of the program bringing the open window to the front, and the names a screen reader says.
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
#include <QProcess>
#include <QStatusBar>
#include <QTimer>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // short: a socket's path must fit in about a hundred bytes
        char name[] = "/tmp/ub-XXXXXX";
        runtime = ::mkdtemp(name);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
    }
    void TearDown() override { fs::remove_all(runtime); }

    fs::path runtime;
};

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
    const QString folder = TSingleInstance::PrivateFolder();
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

TEST_F(SessionTest, SecondClaimIsRefusedAndActivatesTheFirst)
{
    TSingleInstance first(QStringLiteral("unblurbed-test"));
    int activations = 0;
    first.OnActivate = [&] { ++activations; };
    ASSERT_TRUE(first.Claim());

    TSingleInstance second(QStringLiteral("unblurbed-test"));
    EXPECT_FALSE(second.Claim());
    EXPECT_TRUE(second.ActivateFirst());
    QElapsedTimer waited;
    waited.start();
    while (activations == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(activations, 1);

    // Another session (another display) has a window of its own.
    TSingleInstance otherSession(QStringLiteral("unblurbed-other"));
    EXPECT_TRUE(otherSession.Claim());
}

TEST_F(SessionTest, SocketLeftByACrashIsTakenOver)
{
    TSingleInstance first(QStringLiteral("unblurbed-test"));
    // a socket file with no lock holder: a start that died
    QLocalServer stale;
    ASSERT_TRUE(stale.listen(QString::fromStdString((runtime / "unblurbed-test.socket").string())));
    stale.close();
    EXPECT_TRUE(first.Claim());
    TSingleInstance second(QStringLiteral("unblurbed-test"));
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
            MainForm->Widget()->showMinimized();
            second.start(QStringLiteral(UNBLURBED_PROGRAM), {});
        });
        auto* poll = new QTimer(MainForm->Widget());
        QElapsedTimer* since = new QElapsedTimer;
        since->start();
        QObject::connect(poll, &QTimer::timeout, [&, since] {
            broughtBack = secondStatus >= 0 && !MainForm->Widget()->isMinimized() && MainForm->Widget()->isVisible();
            if (broughtBack || since->elapsed() > 15000) {
                delete since;
                MainForm->Close();
            }
        });
        poll->start(20);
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
        auto* line = MainForm->StatusBar1->Bar()->findChild<QLabel*>();
        names = {{"Netscape logo", AccessibleName(MainForm->Image1->Widget())},
                 {"Make Netscape unblurbed !", AccessibleName(MainForm->BitBtn1->Widget())},
                 {"Status line", AccessibleName(MainForm->StatusBar1->Widget())},
                 {"Ready !", line ? AccessibleName(line) : QString()},
                 {"Pellinor logo", AccessibleName(About->Image1->Widget())},
                 {"Web site www.pellinor.net", AccessibleName(About->URLLabel1->Widget())},
                 {"E-mail to info@pellinor.net", AccessibleName(About->URLLabel2->Widget())}};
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
