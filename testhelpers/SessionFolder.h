// A session of our own for tests of the one-window guard: a fresh private runtime folder, so that a test's
// lock and socket never meet those of a program the developer has open.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>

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
