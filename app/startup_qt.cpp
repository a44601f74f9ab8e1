#include "startup.h"

#include "aboutunit.h"
#include "accessiblenames.h"
#include "batchrun.h"
#include "Graphics.h"
#include "hauptunit.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

constexpr const char* NoDisplayHint =
    "unblurbed: no display found; use --list to see what a run would do, or --patch to run without a window";

struct TParser {
    QCommandLineParser parser;
    QCommandLineOption help{{"h", "help"}, "Show this help and exit."};
    QCommandLineOption version{{"v", "version"}, "Show the program's name and version and exit."};
    QCommandLineOption list{"list", "Dry run: print what a run would do with every file found; write nothing."};
    QCommandLineOption patch{"patch", "Run without a window: patch every file found, one report line each."};

    TParser()
    {
        parser.setApplicationDescription(
            "Switches off the advertising start page of Netscape's mail window in every prefs.js on the\n"
            "fixed drives (or in the given folders). Without options it opens its window.");
        parser.addOptions({help, version, list, patch});
        parser.addPositionalArgument("folders", "With --list or --patch: search these folders instead of the drives.",
                                     "[FOLDER...]");
    }
};

QStringList ToQStringList(const std::vector<std::string>& strings)
{
    QStringList list;
    for (const std::string& s : strings)
        list << QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
    return list;
}

std::vector<std::string> Arguments(int argc, char* argv[])
{
    return {argv, argv + argc};
}

// The arguments as Qt left them after taking its own.
std::vector<std::string> ArgumentsLeftByQt()
{
    std::vector<std::string> arguments;
    for (const QString& a : QCoreApplication::arguments())
        arguments.push_back(a.toLocal8Bit().toStdString());
    return arguments;
}

int ReportNotUnderstood(const std::string& error)
{
    std::cerr << "unblurbed: " << error << "\nTry 'unblurbed --help'." << std::endl;
    return 2;
}

void BringMainFormToFront()
{
    if (MainForm)
        MainForm->BringToFront();
}

int RunWindow(int argc, char* argv[], const std::function<void()>& beforeRun)
{
    // Qt reads its own options (-style, -platform, ...) and leaves the rest for the program.
    std::unique_ptr<QApplication> qt;
    if (!QCoreApplication::instance())
        qt = std::make_unique<QApplication>(argc, argv);
    const TCommandLine rest = ParseCommandLine(ArgumentsLeftByQt());
    if (rest.Mode == TCommandLine::mdError)
        return ReportNotUnderstood(rest.Error);
    if (!rest.Folders.empty())
        return ReportNotUnderstood("folders are taken only with --list or --patch");

    // One window per session: a second run beside the first would race it over the same files.
    TSingleInstance instance;
    if (!instance.Claim()) {
        if (instance.ActivateFirst()) {
            std::cerr << "unblurbed: already open; its window has been brought to the front" << std::endl;
            return 0;
        }
        std::cerr << "unblurbed: already started, but the open window does not answer" << std::endl;
        return 1;
    }

    TApplication application(argv[0]);
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->CreateForm(About);
    if (MainForm && About)
        NameForScreenReaders(*MainForm, *About);
    instance.OnActivate = BringMainFormToFront;
    if (beforeRun)
        beforeRun();
    Application->Run();
    return Application->ExitCode();
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments)
{
    TParser p;
    TCommandLine result;
    const bool understood = p.parser.parse(ToQStringList(Arguments));
    // A folder keeps the bytes it was given: a name that is not valid in the locale's encoding would not
    // survive the way through Qt's texts.
    const QStringList positional = p.parser.positionalArguments();
    for (size_t i = 1; i < Arguments.size() && result.Folders.size() < size_t(positional.size()); ++i)
        if (ToQStringList({Arguments[i]}).constFirst() == positional[qsizetype(result.Folders.size())])
            result.Folders.push_back(Arguments[i]);
    const int modes = p.parser.isSet(p.list) + p.parser.isSet(p.patch);
    if (p.parser.isSet(p.help))
        result.Mode = TCommandLine::mdHelp;
    else if (p.parser.isSet(p.version))
        result.Mode = TCommandLine::mdVersion;
    else if (!understood)
        result = {TCommandLine::mdError, {}, p.parser.errorText().toLocal8Bit().toStdString()};
    else if (modes > 1)
        result = {TCommandLine::mdError, {}, "--list and --patch cannot be combined"};
    else if (p.parser.isSet(p.list))
        result.Mode = TCommandLine::mdList;
    else if (p.parser.isSet(p.patch))
        result.Mode = TCommandLine::mdPatch;
    return result;
}

std::string HelpText()
{
    return TParser().parser.helpText().toLocal8Bit().toStdString();
}

std::string VersionLine()
{
    return std::string("unblurbed ") + UNBLURBED_VERSION;
}

bool DisplayAvailable(const std::vector<std::string>& Arguments)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    for (const std::string& a : Arguments)
        if (a == "-platform" || a.rfind("-platform=", 0) == 0)
            return true;
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
#else
    (void)Arguments;
    return true;
#endif
}

int RunUnblurbed(int argc, char* argv[], const std::function<void()>& beforeRun)
{
    const std::vector<std::string> arguments = Arguments(argc, argv);
    const TCommandLine commandLine = ParseCommandLine(arguments);
    switch (commandLine.Mode) {
    case TCommandLine::mdHelp: {
        QCoreApplication core(argc, argv);  // the help names the program as it was started
        std::cout << HelpText() << std::flush;
        return 0;
    }
    case TCommandLine::mdVersion:
        std::cout << VersionLine() << std::endl;
        return 0;
    case TCommandLine::mdList:
    case TCommandLine::mdPatch:
        return RunWithoutWindow({commandLine.Mode == TCommandLine::mdList, commandLine.Folders}, std::cout, std::cerr);
    case TCommandLine::mdError:
    case TCommandLine::mdWindow:
        break;  // Qt's own options are not known yet: the window's start-up sorts them out
    }
    if (!DisplayAvailable(arguments)) {
        if (commandLine.Mode == TCommandLine::mdError)
            return ReportNotUnderstood(commandLine.Error);
        std::cerr << NoDisplayHint << std::endl;
        return 2;
    }
    return RunWindow(argc, argv, beforeRun);
}
