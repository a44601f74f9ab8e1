// Small helpers the tests share: a fresh folder per test, whole-file reads and writes, and error texts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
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

// An empty folder of its own for the running test, named after it so that parallel tests never meet. The
// name of a parameterized test ("Test/Case") is made one folder, so that removing it leaves nothing behind.
inline fs::path FreshTestFolder(const std::string& prefix)
{
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    fs::path dir = fs::temp_directory_path() / (prefix + "-" + std::to_string(ProcessId()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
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
