// The Windows start-up's own reading of the command line, which stands in for Qt's parser there.
#include "startup.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct LineCase {
    const char* name;
    std::vector<std::string> arguments;  // after the program's path
    TCommandLine::TMode mode;
    std::vector<std::string> folders;
    const char* error;
};

class WindowsCommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(WindowsCommandLine, IsReadAsTheQtStartUpReadsIt)
{
    std::vector<std::string> arguments = {"C:\\tools\\unblurbed.exe"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const TCommandLine line = ParseCommandLine(arguments);
    EXPECT_EQ(line.Mode, GetParam().mode);
    EXPECT_EQ(line.Error, GetParam().error);
    if (line.Mode != TCommandLine::mdError) {
        EXPECT_EQ(line.Folders, GetParam().folders);
    }
}

using M = TCommandLine;
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsCommandLine,
    ::testing::Values(
        LineCase{"Nothing", {}, M::mdWindow, {}, ""},
        LineCase{"ListWithFolders", {"--list", "C:\\a b", "D:\\\xC3\xA4"}, M::mdList, {"C:\\a b", "D:\\\xC3\xA4"}, ""},
        LineCase{"PatchAfterItsFolder", {"E:\\x", "--patch"}, M::mdPatch, {"E:\\x"}, ""},
        LineCase{"HelpBeforeAnyError", {"--nonsense", "-h"}, M::mdHelp, {}, ""},
        LineCase{"VersionShort", {"-v"}, M::mdVersion, {}, ""},
        LineCase{"UnknownOption", {"-x"}, M::mdError, {}, "Unknown option 'x'."},
        LineCase{"UnknownOptions", {"--foo", "--bar"}, M::mdError, {}, "Unknown options: foo, bar."},
        LineCase{"BothModes", {"--list", "--patch"}, M::mdError, {}, "--list and --patch cannot be combined"},
        LineCase{"DashesEndTheOptions", {"--list", "--", "--patch"}, M::mdList, {"--patch"}, ""},
        LineCase{"ALoneDashIsAFolder", {"--list", "-"}, M::mdList, {"-"}, ""},
        LineCase{"FolderWithoutMode", {"C:\\"}, M::mdWindow, {"C:\\"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The help names the program and every option; the entries are broken between words so that none of their
// lines passes 79 characters.
TEST(WindowsHelp, NamesEveryOptionWithinTheWidth)
{
    const std::string help = HelpText();
    EXPECT_EQ(help.rfind("Usage: ", 0), 0u);
    for (const THelpOption& option : HelpOptions)
        EXPECT_NE(help.find(std::string("--") + option.Long), std::string::npos) << option.Long;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) == 0) {
            EXPECT_LE(line.size(), 79u) << line;
        }
    }
    EXPECT_NE(help.find("found;\n                 write nothing."), std::string::npos) << help;
}

}  // namespace
