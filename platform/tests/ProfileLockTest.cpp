#include "ProfileLock.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// A browser run by another user answers kill() with EPERM, and is running all the same. Run as root, the
// test asks from a child that has given up root; run as anyone else, pid 1 already belongs to someone else.
TEST(ProfileLock, LiveProcessOfAnotherUserCountsAsRunning)
{
    const fs::path profile = testfiles::FreshTestFolder("profilelock");
    const bool root = ::geteuid() == 0;
    fs::create_symlink("127.0.0.1:+" + std::to_string(root ? ::getpid() : 1), profile / "lock");
    const int folder = ::open(profile.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    if (!root) {
        EXPECT_TRUE(ProfileInUse(folder));
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            ::_exit(ProfileInUse(folder) ? 1 : 2);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "1: in use, 2: not in use, 3: could not give up root";
    }
    ::close(folder);
    fs::remove_all(profile);
}
