// The program's command line, read the same way on Linux and Windows: one grammar, one help, one set of
// messages for what is not understood.
#pragma once

#include "batchrun.h"

#include <string>
#include <vector>

// What the command line asks for. For mdList and mdPatch it is the run's settings itself (TBatchRun: DryRun
// for mdList, the folders or files byte for byte as given, --unpatch, --json, --quiet), handed on as parsed.
struct TCommandLine : TBatchRun {
    enum TMode { mdWindow, mdHelp, mdVersion, mdList, mdPatch, mdError } Mode = mdWindow;
    std::string Error;  // for mdError: one line saying what was not understood
};

// Reads the arguments (the program's path first). --help (also -h, -? and Windows's /?) and then --version
// win over anything else; "--" ends the options. On Linux, Qt's own options (-style, -platform, ...) count
// as not understood until the window's start-up has let Qt take them out.
TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments);

// The help --help prints, naming the program by the path given; the first line of what --version prints
// ("unblurbed 1.1"), and the whole of it, with the copyright and the licence.
std::string HelpText(const std::string& Program);
std::string VersionLine();
std::string VersionText();

// The options as the help lists them.
struct THelpOption {
    const char* Short;  // the letter, or null
    const char* Long;
    const char* Text;
};
extern const THelpOption HelpOptions[7];

// Writes the line for a command line not understood to standard error; returns the exit status, 2.
int ReportNotUnderstood(const std::string& Error);
