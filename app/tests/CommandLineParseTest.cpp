// The one grammar of the command line, as both start-ups read it: modes, folders, options, the messages for
// what is not understood, and the help.
#include "commandline.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using M = TCommandLine;

// One row of the table: the arguments and the whole result expected from them. The members from
// error on have defaults, so a short row leaves them out, but a row that needs a later flag must
// write those before it: "", false, true sets quiet and passes json as false. The three flags are
// all bool, so reordering them would change the rows without a compile error.
struct LineCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::vector<std::string> arguments;  // after the program's path
    TCommandLine::TMode mode;
    // Compared in order and byte for byte. Rows that end in help or an error expect none, even
    // where a folder was given: "--list", "C:\\", "-?" leaves this empty.
    std::vector<std::string> folders;
    // Stays empty for help even when an unknown option came first, as in "--nonsense", "--list",
    // "-h".
    const char* error = "";
    // Expected false in the error rows too: "--json" alone gives mdError and leaves the flag
    // unset.
    bool json = false;
    bool quiet = false;
    // Has no mode of its own: "--unpatch" alone gives mdPatch with this set, and together with
    // "--list" it gives mdList with this set.
    bool unpatch = false;
};

class CommandLine : public ::testing::TestWithParam<LineCase> {};

// Every member is compared for every row, so a flag left out of a row is a check that it is false.
TEST_P(CommandLine, IsReadOneWay)
{
    const LineCase& c = GetParam();
    // The program's name takes the first place, so the row "Nothing" parses a list of one element,
    // not an empty one.
    std::vector<std::string> arguments = {"unblurbed"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const TCommandLine line = ParseCommandLine(arguments);
    EXPECT_EQ(line.Mode, c.mode);
    EXPECT_EQ(line.Error, c.error);
    EXPECT_EQ(line.Folders, c.folders);
    EXPECT_EQ(line.Json, c.json);
    EXPECT_EQ(line.Quiet, c.quiet);
    EXPECT_EQ(line.Unpatch, c.unpatch);
}

// The function at the end names each test after its row, as in
// Cases/CommandLine.IsReadOneWay/Nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        LineCase{"Nothing", {}, M::mdWindow, {}}, LineCase{"ListEverywhere", {"--list"}, M::mdList, {}},
        LineCase{"ListFoldersInOrder", {"--list", "b", "a"}, M::mdList, {"b", "a"}},
        LineCase{
            "ListWithWindowsFolders", {"--list", "C:\\a b", "D:\\\xC3\xA4"}, M::mdList, {"C:\\a b", "D:\\\xC3\xA4"}},
        LineCase{"PatchAfterItsFolder", {"x", "--patch", "y"}, M::mdPatch, {"x", "y"}},
        // a name that is not UTF-8 reaches the search byte for byte
        LineCase{"FolderBytesKept", {"--list", "caf\xe9"}, M::mdList, {"caf\xe9"}},
        LineCase{"DashesEndTheOptions", {"--list", "--", "--patch", "-odd"}, M::mdList, {"--patch", "-odd"}},
        LineCase{"ALoneDashIsAFolder", {"--list", "-"}, M::mdList, {"-"}},
        LineCase{"JsonWithPatch", {"--patch", "--json", "/srv"}, M::mdPatch, {"/srv"}, "", true},
        LineCase{"QuietShortWithList", {"-q", "--list"}, M::mdList, {}, "", false, true},
        LineCase{"HelpWinsOverAnError", {"--nonsense", "--list", "-h"}, M::mdHelp, {}},
        LineCase{"HelpTheWindowsWay", {"/?"}, M::mdHelp, {}},
        LineCase{"HelpWithAQuestionMark", {"--list", "C:\\", "-?"}, M::mdHelp, {}},
        LineCase{"QuestionMarkAfterDashesIsAFolder", {"--list", "--", "/?", "-?"}, M::mdList, {"/?", "-?"}},
        LineCase{"VersionShort", {"-v", "--patch"}, M::mdVersion, {}},
        LineCase{"UnknownLongOption", {"--lsit"}, M::mdError, {}, "Unknown option 'lsit'."},
        LineCase{"UnknownShortOption", {"-x"}, M::mdError, {}, "Unknown option 'x'."},
        LineCase{"LongNameWithOneDash", {"-list"}, M::mdError, {}, "Unknown option 'list'."},
        LineCase{"UnknownOptions", {"--foo", "--patch", "--bar"}, M::mdError, {}, "Unknown options: foo, bar."},
        LineCase{"ValueForAFlag", {"--list=/srv"}, M::mdError, {}, "Unexpected value after '--list'."},
        LineCase{"BothModes", {"--list", "--patch"}, M::mdError, {}, "--list and --patch cannot be combined"},
        // the way back is a run; with --list its dry run
        LineCase{"Unpatch", {"--unpatch", "/srv/prefs.js"}, M::mdPatch, {"/srv/prefs.js"}, "", false, false, true},
        LineCase{"ListUnpatch", {"--unpatch", "--list", "--json"}, M::mdList, {}, "", true, false, true},
        LineCase{"UnpatchQuiet", {"-q", "--unpatch"}, M::mdPatch, {}, "", false, true, true},
        LineCase{
            "PatchAndUnpatch", {"--patch", "--unpatch"}, M::mdError, {}, "--patch and --unpatch cannot be combined"},
        LineCase{
            "JsonWithoutARun", {"--json"}, M::mdError, {}, "--json is taken only with --list, --patch or --unpatch"},
        LineCase{
            "QuietWithoutARun", {"--quiet"}, M::mdError, {}, "--quiet is taken only with --list, --patch or --unpatch"},
        LineCase{"JsonAndQuiet",
                 {"--patch", "--json", "-q"},
                 M::mdError,
                 {},
                 "--json and --quiet cannot be combined: the JSON report is what a script reads"},
        LineCase{"FolderWithoutARun",
                 {"C:\\"},
                 M::mdError,
                 {},
                 "folders and files are taken only with --list, --patch or --unpatch"}),
    [](const auto& info) { return std::string(info.param.name); });

// The help names the program as given and every option; the entries are broken between words so that none
// of their lines passes 79 characters; it gives the exit status of the runs.
TEST(Help, NamesEveryOptionAndExitStatusWithinTheWidth)
{
    const std::string help = HelpText("C:\\tools\\unblurbed.exe");
    // Searching backwards from position 0 can match only at the very start, so the result is 0 or
    // npos.
    EXPECT_EQ(help.rfind("Usage: C:\\tools\\unblurbed.exe [options] [FOLDER|FILE...]\n", 0), 0u) << help;
    for (const THelpOption& option : HelpOptions)
        EXPECT_NE(help.find(std::string("--") + option.Long), std::string::npos) << option.Long;
    // The line break and the spaces tie each number to the start of an entry; a digit within other
    // text does not count.
    for (const char* status : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  3 "})
        EXPECT_NE(help.find(status), std::string::npos) << status;
    std::istringstream lines(help);
    // getline drops the line break, so the 79 covers the text alone, counted in bytes.
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 79u) << line;
    }
    // Pins one real break between words with its indent; rewording that entry means changing this
    // text as well.
    EXPECT_NE(help.find("found;\n                 write nothing."), std::string::npos) << help;
}

}  // namespace
