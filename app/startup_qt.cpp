#include "startup.h"

#include "SingleInstance.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

namespace {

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

// Qt's own options are known only once Qt has taken them out of the arguments: the command line is read
// again from what is left, and must then ask for the window alone (Qt's options go with no other mode).
int RunWindow(int argc, char* argv[], const TCommandLine& before, const std::function<void()>& beforeRun)
{
    // A second start hands its token on to the first; Qt would take it away.
    const std::string activationToken = TSingleInstance::ActivationToken();
    std::unique_ptr<QApplication> qt;
    if (!QCoreApplication::instance())
        qt = std::make_unique<QApplication>(argc, argv);
    const TCommandLine rest = ParseCommandLine(ArgumentsLeftByQt());
    if (rest.Mode == TCommandLine::mdError)
        return ReportNotUnderstood(rest.Error);
    if (rest.Mode != TCommandLine::mdWindow)
        return ReportNotUnderstood(before.Error);
    return RunWindows(argv[0], activationToken, beforeRun);
}

}  // namespace

int RunUnblurbed(int argc, char* argv[], const std::function<void()>& beforeRun)
{
    const std::vector<std::string> arguments = Arguments(argc, argv);
    if (const std::optional<int> status = RunWithoutToolkit(arguments))
        return *status;
    return RunWindow(argc, argv, ParseCommandLine(arguments), beforeRun);
}
