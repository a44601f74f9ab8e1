// The program's own start-up and shut-down, as main() runs it: both windows are created (the About window
// hidden and not the main window), the main window is shown, closed from inside the loop, destroyed with
// everything it owns before the Qt application goes, and the exit code is 0. Then the title start-up gives
// the program, for a table of program file names: this test is started again as a link of each name.
#include "QtBridge.h"
#include "aboutunit.h"
#include "hauptunit.h"
#include "startup.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Start-up as main() runs it, with the program's name alone on the command line.
int RunAs(char* argv0, const std::function<void()>& beforeRun)
{
    char* argv[] = {argv0, nullptr};
    return RunUnblurbed(1, argv, beforeRun);
}

// Set in the environment of a copy started under another name: it prints its title and closes.
constexpr const char* PrintTitleVariable = "UNBLURBED_STARTUP_TEST_PRINT_TITLE";

int PrintTitle(char* argv0)
{
    return RunAs(argv0, [] {
        std::printf("%s\n", Application->Title().c_str());
        std::fflush(stdout);
        QTimer::singleShot(0, [] { MainForm->Close(); });
    });
}

int CheckStartupAndShutdown(char* argv0)
{
    bool shown = false;
    bool aboutCreatedHidden = false;
    bool qtThereWhenWindowWent = false;  // widgets outliving QApplication crash at exit
    const int exitCode = RunAs(argv0, [&] {
        aboutCreatedHidden =
            About != nullptr && !WidgetOf(*About)->isVisible() && static_cast<TForm*>(About) != MainForm;
        QObject::connect(WidgetOf(*MainForm), &QObject::destroyed,
                         [&] { qtThereWhenWindowWent = QCoreApplication::instance() != nullptr; });
        QTimer::singleShot(0, [&] {
            shown = WidgetOf(*MainForm)->isVisible();
            MainForm->Close();
        });
    });
    if (!shown || !aboutCreatedHidden || exitCode != 0 || !qtThereWhenWindowWent) {
        std::fprintf(stderr,
                     "main window shown: %d, About created hidden: %d, exit code: %d, destroyed before Qt: %d\n", shown,
                     aboutCreatedHidden, exitCode, qtThereWhenWindowWent);
        return 1;
    }
    return 0;
}

#if defined(__linux__)
// What the program started as `program` prints as its title; the copy gets half a minute to close.
std::string TitleWhenStartedAs(const fs::path& program)
{
    ::setenv(PrintTitleVariable, "1", 1);
    FILE* out = ::popen(("timeout 30 '" + program.string() + "'").c_str(), "r");
    ::unsetenv(PrintTitleVariable);
    if (!out)
        return "(could not start)";
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out))
        text += buffer;
    const int status = ::pclose(out);
    if (status != 0)
        return "(ended with status " + std::to_string(status) + ")";
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

int CheckTitles()
{
    // The file name cut at its first full stop, every character after the first in lower case.
    const struct {
        const char* fileName;
        const char* title;
    } names[] = {
        {"TOOL.EXE", "Tool"},
        {"UNBLURBED", "Unblurbed"},
        {"unblurbed", "unblurbed"},
        {"Netscape.Unblurbed.exe", "Netscape"},
        {"mYtOoL", "mytool"},
        {"\xc3\x84RGERLICH.bin", "\xc3\x84rgerlich"},
        {"U", "U"},
    };
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path dir = self.parent_path() / ("startup-titles-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    int failures = 0;
    for (const auto& n : names) {
        fs::create_directories(dir / n.fileName);
        const fs::path program = dir / n.fileName / n.fileName;
        std::error_code linkError;
        fs::create_hard_link(self, program, linkError);
        if (linkError)
            fs::copy_file(self, program);
        const std::string title = TitleWhenStartedAs(program);
        if (title != n.title) {
            std::fprintf(stderr, "program file %s: title \"%s\", expected \"%s\"\n", n.fileName, title.c_str(),
                         n.title);
            ++failures;
        }
    }
    fs::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
#else
// Starting a copy of itself under another name is done here through /proc and popen, which only Linux has.
int CheckTitles()
{
    std::fprintf(stderr, "titles by program file name: not checked on this system\n");
    return 0;
}
#endif

}  // namespace

int main(int /*argc*/, char* argv[])
{
    if (std::getenv(PrintTitleVariable))
        return PrintTitle(argv[0]);
    const int startup = CheckStartupAndShutdown(argv[0]);
    const int titles = CheckTitles();
    return startup != 0 || titles != 0 ? 1 : 0;
}
