// The console form of the Windows program, unblurbed.com, started as cmd.exe starts it and read through
// pipes: its exit status is the documented one, its report names every file in UTF-8 bytes whatever the
// characters of the folders (on the fixture drives M and N that make windows maps, else in TEMP), it
// writes to a console as text the console shows, and without a mode option it starts the window program
// and returns at once.
#include "RemoteWindows.h"
#include "OwnConsole.h"
#include "WindowsFiles.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>

#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace remote;

namespace {

const std::string Prefs = "user_pref(\"browser.startup.page\", 1);\r\n";
const std::string Line = "user_pref(\"mailnews.start_page.enabled\", false);";

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring own = path;
    return own.substr(0, own.find_last_of(L'\\') + 1);
}

// Where the case's folders go: a fixed fixture drive where make windows maps them, else TEMP.
std::string Base(char letter)
{
    if (std::getenv("UNBLURBED_WINE_DRIVES") &&
        ::GetDriveTypeW((std::wstring(1, wchar_t(letter)) + L":\\").c_str()) == DRIVE_FIXED)
        return std::string(1, letter) + ":\\";
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    return Narrow(temp);
}

// What one start of the program gave back.
struct Outcome {
    DWORD status = 0xFFFFFFFF;
    std::string out, err;
};

std::string ReadAll(HANDLE pipe)
{
    std::string bytes;
    char chunk[4096];
    DWORD read = 0;
    while (::ReadFile(pipe, chunk, sizeof chunk, &read, nullptr) && read > 0)
        bytes.append(chunk, read);
    return bytes;
}

// An argument in quotes as the command line's rules want it: backslashes before a quote, the closing one
// among them, are doubled, and a quote inside is escaped.
std::wstring Quoted(const std::string& argument)
{
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : Wide(argument)) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// Starts unblurbed.com (or the program named) with the arguments (in the current folder given, else in this
// test's), its output and errors into pipes, and waits for its end.
Outcome RunConsoleProgram(const std::vector<std::string>& arguments, const std::string& currentFolder = {},
                          const wchar_t* programName = L"unblurbed.com")
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    ::CreatePipe(&outRead, &outWrite, &inherit, 0);
    ::CreatePipe(&errRead, &errWrite, &inherit, 0);
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    const std::wstring program = ProgramFolder() + programName;
    std::wstring commandLine = L"\"" + program + L"\"";
    for (const std::string& a : arguments)
        commandLine += L" " + Quoted(a);
    PROCESS_INFORMATION process{};
    Outcome outcome;
    const std::wstring folder = Wide(currentFolder);
    const bool started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    if (started) {
        std::thread errors([&] { outcome.err = ReadAll(errRead); });
        outcome.out = ReadAll(outRead);
        errors.join();
        if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
            ::GetExitCodeProcess(process.hProcess, &outcome.status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    EXPECT_TRUE(started) << "unblurbed.com is built beside the tests";
    return outcome;
}

// A path as the JSON report writes it: each backslash escaped.
std::string JsonPath(const std::string& path)
{
    std::string escaped;
    for (const char c : path)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

// Two profiles whose folders have names outside any one code page, one on each fixed fixture drive.
class ConsoleForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const std::string& folder : {jorg_, tanaka_})
            WriteBytes(folder + "\\prefs.js", Prefs);
    }
    void TearDown() override
    {
        for (const std::string& folder : {jorg_, tanaka_})
            RemoveTree(OnDisk(folder));
    }

    const std::string jorg_ = Base('M') + "J\xc3\xb6rg-console";
    const std::string tanaka_ = Base('N') + "\xe7\x94\xb0\xe4\xb8\xad-console";
};

TEST_F(ConsoleForm, ReportsEveryFileInUtf8AndPatchesIt)
{
    const Outcome dry = RunConsoleProgram({"--list", jorg_, tanaka_});
    EXPECT_EQ(dry.status, 0u) << dry.err;
    EXPECT_EQ(dry.out, "patch: " + jorg_ + "\\prefs.js\npatch: " + tanaka_ + "\\prefs.js\n");
    EXPECT_EQ(ReadBytes(jorg_ + "\\prefs.js"), Prefs) << "the dry run writes nothing";

    const Outcome patch = RunConsoleProgram({"--patch", jorg_, tanaka_});
    EXPECT_EQ(patch.status, 0u) << patch.err;
    EXPECT_EQ(patch.out, "patched: " + jorg_ + "\\prefs.js\npatched: " + tanaka_ + "\\prefs.js\n");
    EXPECT_EQ(patch.err, "");
    for (const std::string& folder : {jorg_, tanaka_}) {
        EXPECT_EQ(ReadBytes(folder + "\\prefs.js"), Prefs + Line + "\r\n") << folder;
        EXPECT_EQ(ReadBytes(folder + "\\prefs.js.bak"), Prefs + Line + "\r\n") << folder;
    }

    const Outcome again = RunConsoleProgram({"--patch", "--json", tanaka_});
    EXPECT_EQ(again.status, 0u) << again.err;
    EXPECT_EQ(again.out.substr(0, again.out.find('\n')),
              "{\"path\": \"" + JsonPath(tanaka_ + "\\prefs.js") + "\", \"result\": \"already\", \"reason\": null}")
        << again.out;
}

// One folder however it is written, from wherever the program is started: each spelling leads to the same
// folder, and the report names the file by its one real path.
TEST_F(ConsoleForm, FolderGivenInAnySpellingIsTheSame)
{
    const std::string root = jorg_.substr(0, 3), name = jorg_.substr(3), last = jorg_.substr(jorg_.rfind('\\') + 1);
    std::string slashes = jorg_;
    for (char& c : slashes)
        if (c == '\\')
            c = '/';
    struct Spelling {
        std::string folder, currentFolder;
    };
    const std::vector<Spelling> spellings = {
        {jorg_, tanaka_},
        {slashes, tanaka_},
        {jorg_ + "\\", tanaka_},
        {"\\\\?\\" + jorg_, tanaka_},
        {name, root},
        {".\\" + name + "\\..\\" + last, root},
        {".", jorg_},
    };
    for (const Spelling& s : spellings) {
        const Outcome outcome = RunConsoleProgram({"--list", s.folder}, s.currentFolder);
        EXPECT_EQ(outcome.status, 0u) << s.folder << " from " << s.currentFolder << ": " << outcome.err;
        EXPECT_EQ(outcome.out, "patch: " + jorg_ + "\\prefs.js\n") << s.folder << " from " << s.currentFolder;
    }
}

struct StatusCase {
    const char* name;
    std::vector<std::string> arguments;  // "{M}" stands for the folder on M
    DWORD status;
    const char* out;  // the whole standard output, or null to leave it unchecked
    const char* err;  // a part of standard error
};

class Statuses : public ConsoleForm, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Statuses, AreTheDocumentedOnes)
{
    std::vector<std::string> arguments;
    for (const std::string& a : GetParam().arguments)
        arguments.push_back(a == "{M}" ? jorg_ : a == "{missing}" ? jorg_ + "\\missing" : a);
    const Outcome outcome = RunConsoleProgram(arguments);
    EXPECT_EQ(outcome.status, GetParam().status) << outcome.out << outcome.err;
    if (GetParam().out) {
        EXPECT_EQ(outcome.out, GetParam().out);
    }
    EXPECT_NE(outcome.err.find(GetParam().err), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Statuses,
    ::testing::Values(StatusCase{"Version",
                                 {"--version"},
                                 0,
                                 "unblurbed 1.1\n"
                                 "Copyright (C) 2026 The unblurbed developers\n"
                                 "License MIT: <https://opensource.org/license/mit>\n"
                                 "This is free software: you are free to change and redistribute it.\n"
                                 "There is NO WARRANTY, to the extent permitted by law.\n",
                                 ""},
                      StatusCase{"BadOption", {"--lsit", "{M}"}, 2, "", "Unknown option 'lsit'."},
                      StatusCase{"FoldersWithoutMode", {"{M}"}, 2, "", "are taken only with"},
                      StatusCase{"NoSuchFolder", {"--list", "{missing}"}, 1, "", "not a folder that can be searched"},
                      StatusCase{"Quiet", {"--patch", "--quiet", "{M}"}, 0, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A prefs.js given alone, patched and then unpatched, and a file of another name refused, as on Linux.
TEST_F(ConsoleForm, FileGivenAloneIsPatchedAndUnpatched)
{
    const std::string prefs = jorg_ + "\\prefs.js";
    const Outcome patch = RunConsoleProgram({"--patch", prefs});
    EXPECT_EQ(patch.status, 0u) << patch.err;
    EXPECT_EQ(patch.out, "patched: " + prefs + "\n");
    const Outcome unpatch = RunConsoleProgram({"--unpatch", prefs});
    EXPECT_EQ(unpatch.status, 0u) << unpatch.err;
    EXPECT_EQ(unpatch.out, "unpatched: " + prefs + "\n");
    EXPECT_EQ(ReadBytes(prefs), Prefs);
    EXPECT_EQ(ReadBytes(prefs + ".bak"), Prefs + Line + "\r\n");
    const Outcome refused = RunConsoleProgram({"--list", prefs + ".bak"});
    EXPECT_EQ(refused.status, 2u);
    EXPECT_NE(refused.err.find("refused: not a file named prefs.js"), std::string::npos) << refused.err;
}

// Asked for help the Windows way ("/?") or with "-?", both forms print the help and end with status 0, as for
// --help, also where folders are given with it.
struct HelpCase {
    const char* name;
    const wchar_t* program;
    std::vector<std::string> arguments;
};

class HelpAsked : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpAsked, PrintsTheHelp)
{
    const Outcome outcome = RunConsoleProgram(GetParam().arguments, {}, GetParam().program);
    EXPECT_EQ(outcome.status, 0u) << outcome.err;
    EXPECT_EQ(outcome.out.rfind("Usage: ", 0), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find("--patch"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpAsked,
                         ::testing::Values(HelpCase{"ConsoleSlash", L"unblurbed.com", {"/?"}},
                                           HelpCase{"ConsoleDash", L"unblurbed.com", {"-?"}},
                                           HelpCase{"ConsoleWithFolders", L"unblurbed.com", {"C:\\", "/?"}},
                                           HelpCase{"WindowSlash", L"unblurbed.exe", {"/?"}},
                                           HelpCase{"WindowDash", L"unblurbed.exe", {"-?"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A profile held by a running browser is left for later: status 3, on the dry run and the run alike.
TEST_F(ConsoleForm, ProfileInUseGivesThree)
{
    HANDLE lock = ::CreateFileW(OnDisk(jorg_ + "\\parent.lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    const Outcome dry = RunConsoleProgram({"--list", jorg_});
    const Outcome patch = RunConsoleProgram({"--patch", jorg_});
    ::CloseHandle(lock);
    EXPECT_EQ(dry.status, 3u) << dry.err;
    EXPECT_EQ(dry.out, "in use: " + jorg_ + "\\prefs.js\n");
    EXPECT_EQ(patch.status, 3u) << patch.err;
    EXPECT_EQ(patch.out, "in use, not changed: " + jorg_ + "\\prefs.js\n");
    EXPECT_EQ(ReadBytes(jorg_ + "\\prefs.js"), Prefs);
}

// The startup script of docs/windows.md, as written there, run by cmd.exe: both streams of unblurbed.com go
// to files, and the line after it appends a note to the errors file, which nothing of the program still
// holds by then. A profile in use gives the status (3) on which the note is written. cmd.exe reads a script
// in the console's code page: the profile's folder has a plain name.
TEST(StartupScript, AppendsItsNoteToTheErrorsFile)
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::string logs = Narrow(temp) + "unblurbed-startup-logs";
    const std::string script = Narrow(temp) + "unblurbed-startup.cmd";
    const std::string profile = Base('M') + "startup-profile";
    WriteBytes(profile + "\\prefs.js", Prefs);
    const std::vector<std::string> lines = {
        "@echo off",
        "rem unblurbed-startup.cmd: unblurbs every profile on this machine at startup.",
        "set \"PROGRAM=" + Narrow(ProgramFolder()) + "unblurbed.com\"",
        "set \"LOGS=" + logs + "\"",
        "if not exist \"%LOGS%\" mkdir \"%LOGS%\"",
        "\"%PROGRAM%\" --patch --json " + profile + " > \"%LOGS%\\last-run.json\" 2> \"%LOGS%\\last-run-errors.txt\"",
        "set STATUS=%errorlevel%",
        "if %STATUS%==3 echo Profiles in use were left for the next start. >> \"%LOGS%\\last-run-errors.txt\"",
        "if %STATUS%==2 echo The command line in unblurbed-startup.cmd is wrong. >> \"%LOGS%\\last-run-errors.txt\"",
        "exit /b %STATUS%",
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    WriteBytes(script, text);
    HANDLE lock = ::CreateFileW(OnDisk(profile + "\\parent.lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, 0, nullptr);
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
    std::wstring commandLine = L"cmd.exe /c \"" + Wide(script) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    DWORD status = 0xFFFFFFFF;
    if (lock != INVALID_HANDLE_VALUE && ::CreateProcessW(cmd.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                                         nullptr, nullptr, &startup, &process)) {
        if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
            ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    if (lock != INVALID_HANDLE_VALUE)
        ::CloseHandle(lock);
    const std::string errors = ReadBytes(logs + "\\last-run-errors.txt");
    const std::string report = ReadBytes(logs + "\\last-run.json");
    for (const std::string& made : {logs, script, profile})
        RemoveTree(OnDisk(made));
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_EQ(status, 3u) << errors;
    EXPECT_EQ(errors, "Profiles in use were left for the next start. \r\n");
    EXPECT_EQ(report.rfind("{\"path\": \"" + JsonPath(profile + "\\prefs.js") + "\", \"result\": \"in-use\"", 0), 0u)
        << report;
}

// Written to a console, the names come out as the characters they are, not as bytes of a code page. The
// case runs where the system lets this test open a console of its own.
TEST(ConsoleOutput, ShowsNamesAsCharacters)
{
    std::wstring shown;
    DWORD status = 0xFFFFFFFF;
    {
        const TOwnConsole console;
        if (!console.Available())
            GTEST_SKIP() << "no console to be had here";
        const std::wstring program = ProgramFolder() + L"unblurbed.com";
        // A folder that is not there: its name comes back in the error line, on the console.
        std::wstring commandLine = L"\"" + program + L"\" --list \"\\\\?\\Z:\\nowhere\\J\u00f6rg \u7530\u4e2d\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process)) {
            ::WaitForSingleObject(process.hProcess, 60000);
            ::GetExitCodeProcess(process.hProcess, &status);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        }
        shown = console.Shown();
    }
    EXPECT_EQ(status, 1u);
    EXPECT_NE(shown.find(L"J\u00f6rg \u7530\u4e2d: not a folder that can be searched"), std::wstring::npos)
        << Narrow(shown);
}

// ---- a run told to stop ----

// How the console tells a run to stop, and what the run then says. Ctrl+Break goes to the program's own
// process group, made for it at its start; Ctrl+C, which a new group ignores, to every process of the
// console, the test's own too, which takes it without a word.
struct StopCase {
    const char* name;
    DWORD event;
    bool ownGroup;     // sent to the program's own process group, else to every process of the console
    bool wineRefuses;  // Wine 8's console delivers Ctrl+C alone (docs/windows.md)
    const char* line;
    DWORD status;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConsoleStop : public ::testing::TestWithParam<StopCase> {
protected:
    void TearDown() override { RemoveTree(OnDisk(top_)); }

    // The folder of the file patched, or "": seen by its copy, whose name is looked up without opening a
    // file that the run may be renaming over.
    std::string FirstPatched() const
    {
        for (const char* folder : {"a", "b", "c"})
            if (::GetFileAttributesW(OnDisk(top_ + "\\" + folder + "\\prefs.js.bak").c_str()) !=
                INVALID_FILE_ATTRIBUTES)
                return folder;
        return {};
    }

    const std::string top_ = Base('M') + "stop-console";
};

bool UnderWine()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The threads of a process, by id.
std::vector<DWORD> ThreadsOf(DWORD pid)
{
    std::vector<DWORD> threads;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == pid)
            threads.push_back(entry.th32ThreadID);
    ::CloseHandle(snapshot);
    return threads;
}

// The system runs a console handler in a thread of its own in the process: waits for a thread that was not
// among those before to come and end. One that came and went between two looks is waited for no more
// than two seconds.
void AwaitHandlerThread(DWORD pid, const std::vector<DWORD>& before)
{
    DWORD handler = 0;
    WaitUntil(
        [&] {
            for (const DWORD thread : ThreadsOf(pid))
                if (std::find(before.begin(), before.end(), thread) == before.end())
                    handler = thread;
            return handler != 0;
        },
        2000);
    if (HANDLE thread = handler ? ::OpenThread(SYNCHRONIZE, FALSE, handler) : nullptr) {
        ::WaitForSingleObject(thread, 10000);
        ::CloseHandle(thread);
    }
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(OnDisk(folder + "*").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = ::FindNextFileW(search, &found))
        if (found.cFileName[0] != L'.')
            names.push_back(Narrow(found.cFileName));
    if (search != INVALID_HANDLE_VALUE)
        ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// The program patches one of three files, and its report of it waits behind the test's filler in the pipe:
// the event comes there, between the first file and the second, at the same point every time. The pipe is
// read once the console's handler thread in the program has run, so that the stop is noted before the run
// goes on.
TEST_P(ConsoleStop, EndsAfterTheFileAtHandWithItsReport)
{
    const StopCase& c = GetParam();
    const TOwnConsole console;
    if (!console.Available())
        GTEST_SKIP() << "no console to be had here";
    const PHANDLER_ROUTINE ignore = [](DWORD) -> BOOL { return TRUE; };
    ::SetConsoleCtrlHandler(ignore, TRUE);
    for (const char* folder : {"a", "b", "c"})
        WriteBytes(top_ + "\\" + folder + "\\prefs.js", Prefs);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    ASSERT_TRUE(::CreatePipe(&outRead, &outWrite, &inherit, 4096) && ::CreatePipe(&errRead, &errWrite, &inherit, 0));
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    const std::string filler(64 * 1024, '#');
    std::thread fill([&] {
        DWORD written = 0;
        ::WriteFile(outWrite, filler.data(), DWORD(filler.size()), &written, nullptr);
    });
    DWORD waiting = 0;
    EXPECT_TRUE(WaitUntil([&] { return ::PeekNamedPipe(outRead, nullptr, 0, nullptr, &waiting, nullptr) && waiting; }));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    const std::wstring program = ProgramFolder() + L"unblurbed.com";
    std::wstring commandLine = L"\"" + program + L"\" --patch " + Quoted(top_);
    PROCESS_INFORMATION process{};
    const bool started =
        ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                         c.ownGroup ? CREATE_NEW_PROCESS_GROUP : 0, nullptr, nullptr, &startup, &process);
    ::CloseHandle(errWrite);
    std::string first;
    EXPECT_TRUE(started && WaitUntil([&] { return !(first = FirstPatched()).empty(); }, 30000));
    const std::vector<DWORD> before = ThreadsOf(process.dwProcessId);
    const bool sent = started && ::GenerateConsoleCtrlEvent(c.event, c.ownGroup ? process.dwProcessId : 0);
    const DWORD sendError = sent ? 0 : ::GetLastError();
    if (sent)
        AwaitHandlerThread(process.dwProcessId, before);
    ::SetConsoleCtrlHandler(ignore, FALSE);
    std::string errors;
    std::thread readErrors([&] { errors = ReadAll(errRead); });
    std::string written;
    std::thread readOut([&] { written = ReadAll(outRead); });
    fill.join();
    ::CloseHandle(outWrite);
    readOut.join();
    readErrors.join();
    DWORD status = 0xFFFFFFFF;
    if (started) {
        if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
            ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    if (!sent && c.wineRefuses && UnderWine())
        GTEST_SKIP() << "Wine's console refuses the event: error " << sendError;
    ASSERT_TRUE(sent) << "the console refused the event: error " << sendError;
    EXPECT_EQ(status, c.status) << errors;
    EXPECT_EQ(written.substr(0, filler.size()), filler);
    EXPECT_EQ(written.substr(std::min(written.size(), filler.size())),
              "patched: " + top_ + "\\" + first + "\\prefs.js\n");
    EXPECT_EQ(errors, std::string(c.line) + "\n");
    // The first file patched with its copy, the others as they were; no temporary file anywhere.
    for (const char* folder : {"a", "b", "c"}) {
        const std::string at = top_ + "\\" + folder + "\\";
        const bool isFirst = folder == first;
        EXPECT_EQ(ReadBytes(at + "prefs.js"), isFirst ? Prefs + Line + "\r\n" : Prefs) << folder;
        const std::vector<std::string> expected =
            isFirst ? std::vector<std::string>{"prefs.js", "prefs.js.bak"} : std::vector<std::string>{"prefs.js"};
        EXPECT_EQ(NamesIn(at), expected) << folder;
    }
}

INSTANTIATE_TEST_SUITE_P(Events, ConsoleStop,
                         ::testing::Values(StopCase{"CtrlBreak", CTRL_BREAK_EVENT, true, true,
                                                    "stopped by Ctrl+Break: 2 files not reached", 149},
                                           StopCase{"CtrlC", CTRL_C_EVENT, false, false,
                                                    "stopped by Ctrl+C: 2 files not reached", 130}),
                         [](const auto& info) { return std::string(info.param.name); });

// The visible top-level window of that caption, of any process.
HWND MainWindow()
{
    struct Search {
        HWND found = nullptr;
    } search;
    ::EnumWindows(
        [](HWND w, LPARAM s) {
            if (::IsWindowVisible(w) && TextOf(w) == "Netscape - unblurbed ! V1.1")
                reinterpret_cast<Search*>(s)->found = w;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Typed without a mode option, the console form starts the window program and gives the prompt back at once.
TEST(ConsoleFormWindow, StartsTheWindowProgramAndReturns)
{
    ASSERT_EQ(MainWindow(), nullptr) << "no window of the program is open before";
    const Outcome outcome = RunConsoleProgram({});
    EXPECT_EQ(outcome.status, 0u) << outcome.err;
    HWND window = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (window = MainWindow()) != nullptr; }, 20000));
    if (!window)
        return;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(::WaitForSingleObject(process, 20000), WAIT_OBJECT_0) << "the window program ends when closed";
    DWORD status = 0xFFFFFFFF;
    ::GetExitCodeProcess(process, &status);
    ::CloseHandle(process);
    EXPECT_EQ(status, 0u);
}

}  // namespace
