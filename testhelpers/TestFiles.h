// Small helpers the tests share: a fresh folder per test, whole-file reads and writes, and error texts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>
#if defined(_WIN32)
#include <process.h>
#else
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace testfiles {

namespace fs = std::filesystem;

inline std::string ReadRaw(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the bytes, creating the folders on the way.
inline void WriteRaw(const fs::path& p, const std::string& bytes)
{
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

inline long ProcessId()
{
#if defined(_WIN32)
    return ::_getpid();
#else
    return ::getpid();
#endif
}

// Removes, when each test ends, the folders FreshTestFolder made for it, so that a test that fails half-way,
// or forgets its own clean-up, leaves nothing in the temporary folder. gtest owns the listener once it is
// appended; it is appended by the first folder made.
class FreshFolderSweeper : public ::testing::EmptyTestEventListener {
public:
    static void Remember(const fs::path& dir)
    {
        static FreshFolderSweeper* const sweeper = [] {
            auto* made = new FreshFolderSweeper;
            ::testing::UnitTest::GetInstance()->listeners().Append(made);
            return made;
        }();
        sweeper->made_.push_back(dir);
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const fs::path& dir : made_) {
            std::error_code failed;
            fs::remove_all(dir, failed);
            if (failed)
                std::fprintf(stderr, "cannot remove the test folder %s: %s\n", dir.string().c_str(),
                             failed.message().c_str());
        }
        made_.clear();
    }

private:
    std::vector<fs::path> made_;
};

// An empty folder of its own for the running test, named after it so that parallel tests never meet. A
// parameterized test's name holds a slash ("Case/3"), which would make a folder inside a folder: it becomes a
// hyphen. The folder is removed when the test ends.
inline fs::path FreshTestFolder(const std::string& prefix)
{
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '-');
    fs::path dir = fs::temp_directory_path() / (prefix + "-" + std::to_string(ProcessId()) + "-" + test);
    fs::remove_all(dir);
    fs::create_directories(dir);
    FreshFolderSweeper::Remember(dir);
    return dir;
}

// The message of the exception of type E that f raises, or "(nothing raised)".
template <typename E>
std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.Message;
    }
    return "(nothing raised)";
}

#if !defined(_WIN32)
// A small tmpfs mounted for as long as it lives, to try what a full disk does. Mounting needs root and a
// sandbox that allows it: WhyNot says why there is none, for the test to skip with.
class SmallDisk {
public:
    SmallDisk(const fs::path& at, const std::string& size)
    {
        if (::geteuid() != 0) {
            whyNot_ = "mounting a small tmpfs needs root";
            return;
        }
        fs::create_directories(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
            whyNot_ = "this sandbox does not allow mounting a tmpfs";
            return;
        }
        at_ = at;
    }
    ~SmallDisk()
    {
        if (!at_.empty())
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return !at_.empty(); }
    const std::string& WhyNot() const { return whyNot_; }

private:
    fs::path at_;
    std::string whyNot_;
};

#endif

}  // namespace testfiles
