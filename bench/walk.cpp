// The floor of a walk, for bench/run: every folder below DIRECTORY opened by its parent's handle, its entries
// read with getdents64 into one large buffer, each file's name matched against "prefs.js" in any letter case.
// Nothing else: no order, no events, no check of the drive, no attributes. Prints "N files".
// Usage: walk_bench DIRECTORY
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<char> buffer(1 << 20);
long found = 0;

bool IsPrefs(const char* name)
{
    return strcasecmp(name, "prefs.js") == 0;
}

// Reads the folder open at `fd`, then walks its subfolders one after the other; closes `fd`.
void Walk(int fd)
{
    std::string subfolders;  // names, each ended by a zero byte: no allocation per entry
    for (;;) {
        const long n = ::getdents64(fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        for (long pos = 0; pos < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer.data() + pos);
            pos += d->d_reclen;
            const char* name = d->d_name;
            if (d->d_type == DT_DIR) {
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                    subfolders.append(name, std::strlen(name) + 1);
            } else if (d->d_type == DT_REG && IsPrefs(name)) {
                ++found;
            }
        }
    }
    for (size_t at = 0; at < subfolders.size(); at += std::strlen(subfolders.c_str() + at) + 1) {
        const int sub = ::openat(fd, subfolders.c_str() + at, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0)
            Walk(sub);
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    // One descriptor per level of the folder being walked: deep chains need more than the usual 1024.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    const int fd = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    Walk(fd);
    std::printf("%ld files\n", found);
    return 0;
}
