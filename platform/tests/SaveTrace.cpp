/*
 * Wraps the system calls of a save, noting them as short lines before handing them on to the real
 * ones. The wrappers and the functions of savetrace share one Trace, reached through TheTrace. The
 * queue of random bytes is apart from the recording: it answers getrandom even while recording is
 * off, and Start does not clear it. Nothing here takes a lock, so the calls traced must come from
 * one thread at a time.
 */
#include "SaveTrace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

// The system's own calls, which the wrappers below hand on to: the link's --wrap gives them these names,
// which are the implementation's own.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
int __real_fsync(int fd);
ssize_t __real_write(int fd, const void* buf, size_t count);
int __real_fallocate(int fd, int mode, off_t offset, off_t len);
int __real_renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath);
ssize_t __real_getrandom(void* buf, size_t buflen, unsigned int flags);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

struct Trace {
    bool on = false;
    std::vector<std::string> calls;
    std::vector<std::string> renamedFrom;
    // Keyed by device and inode, so a file keeps its number through a rename and under another
    // descriptor.
    std::map<std::pair<dev_t, ino_t>, int> tags;
    std::deque<std::string> random;
};

Trace& TheTrace()
{
    static Trace trace;
    return trace;
}

std::string TagOf(const struct stat& st)
{
    auto& tags = TheTrace().tags;
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    // The number is worked out before the insertion: with two files known, a third gets 3, and a
    // known one keeps its own.
    const auto found = tags.try_emplace(key, static_cast<int>(tags.size()) + 1).first;
    return "[" + std::to_string(found->second) + "]";
}

std::string TagOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? TagOf(st) : "[fd " + std::to_string(fd) + "]";
}

void Note(std::string call)
{
    auto& calls = TheTrace().calls;
    // Only the last line is compared, so write, flush, write on one file stays three lines.
    if (calls.empty() || calls.back() != call)
        calls.push_back(std::move(call));
}

bool IsRegularFile(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

int __wrap_fsync(int fd)
{
    // Noted before the real call, so a flush that fails is in the trace as well.
    if (TheTrace().on)
        Note("flush " + TagOf(fd));
    return __real_fsync(fd);
}

ssize_t __wrap_write(int fd, const void* buf, size_t count)
{
    if (TheTrace().on && IsRegularFile(fd))
        Note("write " + TagOf(fd));
    return __real_write(fd, buf, count);
}

int __wrap_fallocate(int fd, int mode, off_t offset, off_t len)
{
    if (TheTrace().on)
        Note("reserve " + TagOf(fd) + " " + std::to_string(offset) + "+" + std::to_string(len) +
             (mode ? " mode " + std::to_string(mode) : ""));
    return __real_fallocate(fd, mode, offset, len);
}

int __wrap_renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath)
{
    if (TheTrace().on) {
        struct stat st {};
        // Looked up before the rename, while the old name still leads to the file. A link is
        // tagged itself, since renameat moves the link and not its target.
        const std::string from = ::fstatat(olddirfd, oldpath, &st, AT_SYMLINK_NOFOLLOW) == 0 ? TagOf(st) : "(none)";
        Note("rename " + from + " to " + TagOf(newdirfd) + "/" + newpath);
        TheTrace().renamedFrom.emplace_back(oldpath);
    }
    return __real_renameat(olddirfd, oldpath, newdirfd, newpath);
}

ssize_t __wrap_getrandom(void* buf, size_t buflen, unsigned int flags)
{
    auto& random = TheTrace().random;
    if (random.empty())
        return __real_getrandom(buf, buflen, flags);
    const std::string bytes = std::move(random.front());
    random.pop_front();
    // An entry longer than the buffer loses its tail, and a shorter one gives a short count, which
    // the caller has to handle.
    const size_t n = std::min(buflen, bytes.size());
    std::memcpy(buf, bytes.data(), n);
    return static_cast<ssize_t>(n);
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier)

namespace savetrace {

void Start()
{
    Trace& trace = TheTrace();
    trace.calls.clear();
    trace.renamedFrom.clear();
    trace.tags.clear();
    trace.on = true;
}

std::vector<std::string> Stop()
{
    TheTrace().on = false;
    // Leaves calls empty, while renamedFrom stays readable until the next Start.
    return std::exchange(TheTrace().calls, {});
}

std::vector<std::string> RenamedFrom()
{
    return TheTrace().renamedFrom;
}

void GiveRandomBytes(std::vector<std::string> bytes)
{
    TheTrace().random.assign(std::make_move_iterator(bytes.begin()), std::make_move_iterator(bytes.end()));
}

}  // namespace savetrace
