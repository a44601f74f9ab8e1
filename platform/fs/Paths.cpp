#include "Paths.h"

namespace {

#ifdef _WIN32
constexpr bool WindowsPaths = true;
#else
constexpr bool WindowsPaths = false;
#endif

// "\\?\": no separator but '\', no '.' or '..' resolved, no length limit.
constexpr std::string_view LongPrefix = "\\\\?\\";

bool IsLong(std::string_view path)
{
    return WindowsPaths && path.starts_with(LongPrefix);
}

bool IsDelimiterIn(std::string_view path, char c)
{
    return IsLong(path) ? c == '\\' : IsPathDelimiter(c);
}

bool IsDriveLetter(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z');
}

// The end of the next `count` separated parts from `start`, just past the separator that ends the last one.
size_t PastParts(std::string_view path, size_t start, int count)
{
    size_t i = start;
    for (; count > 0 && i < path.size(); --count) {
        while (i < path.size() && !IsDelimiterIn(path, path[i]))
            ++i;
        if (i < path.size())
            ++i;
    }
    return i;
}

size_t WindowsRootLength(std::string_view path)
{
    if (IsLong(path)) {
        const std::string_view rest = path.substr(LongPrefix.size());
        if (rest.size() >= 4 && (rest.substr(0, 4) == "UNC\\" || rest.substr(0, 4) == "unc\\"))
            return PastParts(path, LongPrefix.size() + 4, 2);
        return PastParts(path, LongPrefix.size(), 1);
    }
    if (path.size() >= 2 && IsPathDelimiter(path[0]) && IsPathDelimiter(path[1]))
        return PastParts(path, 2, 2);  // \\server\share\ (and \\.\device\)
    if (IsDriveLetter(path))
        return path.size() > 2 && IsPathDelimiter(path[2]) ? 3 : 2;
    return !path.empty() && IsPathDelimiter(path[0]) ? 1 : 0;
}

// Where the name at the end of the path starts.
size_t NameStart(std::string_view path)
{
    const size_t root = RootLength(path);
    size_t i = path.size();
    while (i > root && !IsDelimiterIn(path, path[i - 1]))
        --i;
    return i;
}

}  // namespace

bool IsPathDelimiter(char c)
{
    return c == '/' || (WindowsPaths && c == '\\');
}

size_t RootLength(std::string_view path)
{
    if (WindowsPaths)
        return WindowsRootLength(path);
    return !path.empty() && path[0] == '/' ? 1 : 0;
}

std::string ExtractFilePath(std::string_view path)
{
    return std::string(path.substr(0, NameStart(path)));
}

std::string ExtractFileDir(std::string_view path)
{
    const size_t root = RootLength(path);
    size_t end = NameStart(path);
    while (end > root && IsDelimiterIn(path, path[end - 1]))
        --end;
    return std::string(path.substr(0, end));
}

std::string ExtractFileName(std::string_view path)
{
    return std::string(path.substr(NameStart(path)));
}

std::string IncludeTrailingPathDelimiter(std::string folder)
{
    if (!folder.empty() && IsDelimiterIn(folder, folder.back()))
        return folder;
    folder.push_back(WindowsPaths ? '\\' : '/');
    return folder;
}
