// A session of our own for tests of the one-window guard: a fresh private runtime folder, so that a test's
// lock and socket never meet those of a program the developer has open.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <filesystem>
#include <functional>
#include <string>

#include <stdlib.h>

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tempBefore = qgetenv("TMPDIR");
        hadTemp = qEnvironmentVariableIsSet("TMPDIR");
        // In the temporary folder, unless its name is long: a socket's path must fit in about a hundred bytes.
        std::string temp = std::filesystem::temp_directory_path().string();
        if (temp.size() > 40)
            temp = "/tmp";
        std::string name = temp + "/ub-XXXXXX";
        ASSERT_NE(::mkdtemp(name.data()), nullptr) << name;
        runtime = name;
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        // Without a private runtime folder the guard makes one in the temporary folder, and keeps it: here
        // that is a folder of the session's own, which goes with it.
        std::filesystem::create_directory(runtime / "tmp");
        qputenv("TMPDIR", QByteArray::fromStdString((runtime / "tmp").string()));
    }
    void TearDown() override
    {
        if (hadTemp)
            qputenv("TMPDIR", tempBefore);
        else
            qunsetenv("TMPDIR");
        std::filesystem::remove_all(runtime);
    }

    std::filesystem::path runtime;

private:
    QByteArray tempBefore;
    bool hadTemp = false;
};

// From the running message loop: asks done() every 20 ms, and once it holds, or after 15 s, calls close
// (which ends the loop by closing the window). The timer lives as long as window.
inline void CloseWhen(QWidget* window, std::function<bool()> done, std::function<void()> close)
{
    auto* poll = new QTimer(window);
    QElapsedTimer since;
    since.start();
    QObject::connect(poll, &QTimer::timeout, [poll, since, done = std::move(done), close = std::move(close)] {
        if (done() || since.elapsed() > 15000) {
            poll->stop();
            close();
        }
    });
    poll->start(20);
}
