// The parts of paths by the system's own rules: the same table of paths on every system, each with what
// that system makes of it.
#include "Paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct PathCase {
    const char* path;
    size_t root;           // RootLength
    const char* filePath;  // ExtractFilePath
    const char* fileDir;   // ExtractFileDir
    const char* fileName;  // ExtractFileName
};

std::ostream& operator<<(std::ostream& out, const PathCase& c)
{
    return out << '"' << c.path << '"';
}

#ifdef _WIN32
const std::vector<PathCase> PathCases = {
    {"C:\\Users\\J\xc3\xb6rg\\prefs.js", 3, "C:\\Users\\J\xc3\xb6rg\\", "C:\\Users\\J\xc3\xb6rg", "prefs.js"},
    {"C:/Users/x/prefs.js", 3, "C:/Users/x/", "C:/Users/x", "prefs.js"},
    {"C:\\Users/x\\prefs.js", 3, "C:\\Users/x\\", "C:\\Users/x", "prefs.js"},
    {"C:\\prefs.js", 3, "C:\\", "C:\\", "prefs.js"},
    {"c:prefs.js", 2, "c:", "c:", "prefs.js"},
    {"C:", 2, "C:", "C:", ""},
    {"\\prefs.js", 1, "\\", "\\", "prefs.js"},
    {"prefs.js", 0, "", "", "prefs.js"},
    {"x\\y/prefs.js", 0, "x\\y/", "x\\y", "prefs.js"},
    {"D:\\\xe7\x94\xb0\xe4\xb8\xad\\\\prefs.js", 3, "D:\\\xe7\x94\xb0\xe4\xb8\xad\\\\", "D:\\\xe7\x94\xb0\xe4\xb8\xad",
     "prefs.js"},
    {"\\\\server\\share\\p\\prefs.js", 15, "\\\\server\\share\\p\\", "\\\\server\\share\\p", "prefs.js"},
    {"\\\\server\\share\\prefs.js", 15, "\\\\server\\share\\", "\\\\server\\share\\", "prefs.js"},
    {"//server/share/prefs.js", 15, "//server/share/", "//server/share/", "prefs.js"},
    {"\\\\server\\share", 14, "\\\\server\\share", "\\\\server\\share", ""},
    {"\\\\?\\C:\\p\\prefs.js", 7, "\\\\?\\C:\\p\\", "\\\\?\\C:\\p", "prefs.js"},
    // In the long form '/' is a character of a name, not a separator.
    {"\\\\?\\C:\\p\\a/b", 7, "\\\\?\\C:\\p\\", "\\\\?\\C:\\p", "a/b"},
    {"\\\\?\\UNC\\server\\share\\prefs.js", 21, "\\\\?\\UNC\\server\\share\\", "\\\\?\\UNC\\server\\share\\",
     "prefs.js"},
    {"", 0, "", "", ""},
};
#else
const std::vector<PathCase> PathCases = {
    {"/home/j\xc3\xb6rg/prefs.js", 1, "/home/j\xc3\xb6rg/", "/home/j\xc3\xb6rg", "prefs.js"},
    {"/prefs.js", 1, "/", "/", "prefs.js"},
    {"/", 1, "/", "/", ""},
    {"prefs.js", 0, "", "", "prefs.js"},
    {"a//prefs.js", 0, "a//", "a", "prefs.js"},
    // A backslash is a character of a name here, and "C:" a folder like any other.
    {"/home/a\\b", 1, "/home/", "/home", "a\\b"},
    {"C:\\x\\prefs.js", 0, "", "", "C:\\x\\prefs.js"},
    {"C:/prefs.js", 0, "C:/", "C:", "prefs.js"},
    {"//server/share/prefs.js", 1, "//server/share/", "//server/share", "prefs.js"},
    {"", 0, "", "", ""},
};
#endif

class Paths : public ::testing::TestWithParam<PathCase> {};

TEST_P(Paths, SplitByTheSystemsRules)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(RootLength(c.path), c.root);
    EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
    EXPECT_EQ(ExtractFileDir(c.path), c.fileDir);
    EXPECT_EQ(ExtractFileName(c.path), c.fileName);
    // The folder part and the name together are the whole path again.
    EXPECT_EQ(ExtractFilePath(c.path) + ExtractFileName(c.path), c.path);
}

INSTANTIATE_TEST_SUITE_P(Table, Paths, ::testing::ValuesIn(PathCases));

TEST(Paths, TrailingDelimiter)
{
#ifdef _WIN32
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\x", "C:\\x\\"},
        {"C:/x/", "C:/x/"},
        {"C:\\", "C:\\"},
        {"", "\\"},
        {"\\\\?\\C:\\x/", "\\\\?\\C:\\x/\\"},
        {"\\\\s\\sh", "\\\\s\\sh\\"},
    };
    EXPECT_TRUE(IsPathDelimiter('\\'));
#else
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/x", "/x/"}, {"/x/", "/x/"}, {"/", "/"}, {"", "/"}, {"a\\", "a\\/"},
    };
    EXPECT_FALSE(IsPathDelimiter('\\'));
#endif
    EXPECT_TRUE(IsPathDelimiter('/'));
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(IncludeTrailingPathDelimiter(folder), expected) << folder;
}

}  // namespace
