#include "Processors.h"

#include <sched.h>

#include <cerrno>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

unsigned AffinityProcessors()
{
    // A mask as large as the system may need: CPU_SETSIZE (1024) is too small on the largest machines.
    for (int count = 1024; count <= (1 << 16); count *= 2) {
        const size_t size = CPU_ALLOC_SIZE(count);
        const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> mask(CPU_ALLOC(count),
                                                                    [](cpu_set_t* m) { CPU_FREE(m); });
        if (!mask)
            return 1;
        if (sched_getaffinity(0, size, mask.get()) == 0) {
            const int usable = CPU_COUNT_S(size, mask.get());
            return usable > 0 ? static_cast<unsigned>(usable) : 1;
        }
        if (errno != EINVAL)
            return 1;
    }
    return 1;
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// This process's group in the unified (v2) hierarchy: the path of the line "0::/...", or empty.
std::string OwnCgroup()
{
    const std::string text = FileText("/proc/self/cgroup");
    size_t line = 0;
    while (line < text.size()) {
        size_t end = text.find('\n', line);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(line, 3, "0::") == 0)
            return text.substr(line + 3, end - line - 3);
        line = end + 1;
    }
    return {};
}

// The smallest quota of the group and those above it: each limits all below it.
unsigned QuotaProcessors()
{
    std::string group = OwnCgroup();
    if (group.empty() || group[0] != '/')
        return 0;
    unsigned least = 0;
    for (;;) {
        std::string quota = "/sys/fs/cgroup";
        quota += group;
        quota += "/cpu.max";
        const unsigned here = ProcessorsOfQuota(FileText(quota));
        if (here != 0 && (least == 0 || here < least))
            least = here;
        if (group.size() <= 1)
            return least;
        // One group up: "/a/b" to "/a", "/a" to "/".
        const size_t cut = group.find_last_of('/');
        group.resize(cut == 0 ? 1 : cut);
    }
}

}  // namespace

unsigned UsableProcessors()
{
    const unsigned affinity = AffinityProcessors();
    const unsigned quota = QuotaProcessors();
    return quota != 0 && quota < affinity ? quota : affinity;
}
