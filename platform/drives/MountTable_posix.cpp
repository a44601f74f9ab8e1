#include "MountTable.h"

#include "Paths.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The table writes blanks, tabs, line breaks and backslashes in a name as three octal digits (\040).
std::string Unescape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t end = std::min(line.find(' ', pos), line.size());
        if (end > pos)
            fields.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return fields;
}

bool HoldsOption(std::string_view options, std::string_view option)
{
    size_t pos = 0;
    while (pos <= options.size()) {
        const size_t end = std::min(options.find(',', pos), options.size());
        if (options.substr(pos, end - pos) == option)
            return true;
        pos = end + 1;
    }
    return false;
}

// "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue": a read-only bind
// mount says "ro" in the first options, a file system mounted read-only in the last.
bool ParseLine(std::string_view line, TMountEntry& e)
{
    const std::vector<std::string_view> f = Fields(line);
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-")
        ++dash;
    if (f.size() < 6 || dash + 2 >= f.size())
        return false;
    const std::string devs(f[2]);
    const size_t colon = devs.find(':');
    if (colon == std::string::npos)
        return false;
    e.major = static_cast<unsigned>(std::strtoul(devs.c_str(), nullptr, 10));
    e.minor = static_cast<unsigned>(std::strtoul(devs.c_str() + colon + 1, nullptr, 10));
    e.root = Unescape(f[3]);
    e.mountPoint = Unescape(f[4]);
    e.fsType = Unescape(f[dash + 1]);
    e.source = Unescape(f[dash + 2]);
    e.readOnly = HoldsOption(f[5], "ro") || (dash + 3 < f.size() && HoldsOption(f[dash + 3], "ro"));
    return !e.mountPoint.empty() && e.mountPoint[0] == '/';
}

}  // namespace

std::vector<TMountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<TMountEntry> mounts;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        TMountEntry e;
        if (ParseLine(text.substr(pos, end - pos), e))
            mounts.push_back(std::move(e));
        pos = end + 1;
    }
    return mounts;
}

std::string ReadMountInfoText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<TMountEntry> ReadMountTable(const std::string& path)
{
    return ParseMountInfo(ReadMountInfoText(path));
}

std::unordered_set<std::string> MountPointsBelow(const std::string& directory, const std::vector<TMountEntry>& mounts)
{
    std::unordered_set<std::string> below;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(directory.c_str(), nullptr), &std::free);
    if (!real)
        return below;
    const std::string base = IncludeTrailingPathDelimiter(real.get());
    for (const TMountEntry& m : mounts)
        if (m.mountPoint.size() > base.size() && m.mountPoint.compare(0, base.size(), base) == 0)
            below.insert(directory + m.mountPoint.substr(base.size()));
    return below;
}
