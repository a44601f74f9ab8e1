#include "startup.h"

#include "batchrun.h"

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
    QCommandLineOption help{{HelpOptions[0].Short, HelpOptions[0].Long}, HelpOptions[0].Text};
    QCommandLineOption version{{HelpOptions[1].Short, HelpOptions[1].Long}, HelpOptions[1].Text};
    QCommandLineOption list{HelpOptions[2].Long, HelpOptions[2].Text};
    QCommandLineOption patch{HelpOptions[3].Long, HelpOptions[3].Text};

    TParser()
    {
        parser.setApplicationDescription(HelpDescription);
        parser.addOptions({help, version, list, patch});
        parser.addPositionalArgument("folders", HelpFoldersText, "[FOLDER...]");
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
    return RunWindows(argv[0], beforeRun);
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
