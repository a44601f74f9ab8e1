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

#include <stdlib.h>

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // short: a socket's path must fit in about a hundred bytes
        char name[] = "/tmp/ub-XXXXXX";
        runtime = ::mkdtemp(name);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
    }
    void TearDown() override { std::filesystem::remove_all(runtime); }

    std::filesystem::path runtime;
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
