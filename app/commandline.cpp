/*
 * Turns the program's arguments into a TCommandLine and builds the texts for help, version and
 * errors. ParseCommandLine lets Read sort the arguments into flags, folders and mistakes, then
 * settles which mode wins or which one mistake is reported, before it fills in the run's settings.
 * Parsing prints nothing: a mistake comes back as mdError with its text, which ReportNotUnderstood
 * can write. HelpOptions serves both the matching of options and the help's list, so an option
 * that is accepted is also listed.
 */
#include "commandline.h"

#include "runtexts.h"

#include <algorithm>
#include <iostream>
#include <string_view>

// The order of the rows is fixed by TOption, whose values index this table. A null first field
// marks an option without a one-letter form.
const THelpOption HelpOptions[7] = {
    {"h", "help", "Show this help and exit."},
    {"v", "version", "Show the program's name and version and exit."},
    {nullptr, "list", "Dry run: print what a run would do with every file found; write nothing."},
    {nullptr, "patch", "Run without a window: patch every file found, one report line each."},
    {nullptr, "unpatch",
     "Run without a window: take the line --patch adds out of every file found, one report line each; with "
     "--list, its dry run."},
    {nullptr, "json", "With --list, --patch or --unpatch: report one JSON object per file found and a summary line."},
    {"q", "quiet", "With --list, --patch or --unpatch: print nothing but errors."},
};

namespace {

// Goes into the help as it stands, so its lines are broken by hand; a text that passes through
// AppendEntry is wrapped there and carries no line breaks.
constexpr const char* HelpDescription =
    "Switches off the advertising start page of Netscape's mail window in every\n"
    "prefs.js on the fixed drives (or in the given folders). Without options it\n"
    "opens its window.";
constexpr const char* HelpFoldersText =
    "With --list, --patch or --unpatch: search these folders instead of the drives; a file named prefs.js is "
    "handled alone.";
constexpr const char* HelpSystemLogText =
    "Every file a run changes (a dry run changes none) is also named in the system\n"
    "log (syslog on Linux, the Application event log on Windows), as \"unblurbed\".\n";
// Each example and what it does, the texts set in a column of their own.
constexpr std::pair<const char*, const char*> HelpExamples[] = {
    {"unblurbed --list /home", "what a run over /home would do"},
    {"unblurbed --patch ~ann/.netscape/prefs.js", "patch that one file"},
    {"unblurbed --list --unpatch /home", "what taking the line out would do"},
    {"unblurbed --unpatch --json /home", "take it out, with a JSON report"},
};
// The exit status of --list (what a run would end with) and --patch.
constexpr std::pair<const char*, const char*> HelpExitStatus[] = {
    {"0", "Every file found is unblurbed, or there was nothing to do."},
    {"1",
     "An error: a file that could not be changed or read, a folder that could not be searched, or a "
     "report that could not be written."},
    {"2", "A wrong command line."},
    {"3", "The only thing left undone is a profile in use: close Netscape and run again later."},
};
// Where the help sends bug reports and readers, the addresses of the About window and the package.
constexpr const char* BugAddress = "info@pellinor.net";
constexpr const char* HomePage = "https://www.pellinor.net/";
// What --version adds after its first line, in the GNU coding standards' form.
constexpr const char* CopyrightLines =
    "Copyright (C) 2026 The unblurbed developers\n"
    "License MIT: <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

// Each value before opCount indexes both HelpOptions and TReading::set, so a new option needs its
// row at the same place: opUnpatch is 4, and HelpOptions[4] is "unpatch". opCount is both the size
// of the flag array and the answer for no match.
enum TOption { opHelp, opVersion, opList, opPatch, opUnpatch, opJson, opQuiet, opCount };

// The option an argument names ("--list", "-q"), or opCount for one not known.
int OptionOf(std::string_view argument)
{
    for (int o = 0; o < opCount; ++o) {
        const THelpOption& option = HelpOptions[o];
        // After two dashes the long name must match, after one dash the letter alone, so "-list"
        // and a bundle such as "-hq" match nothing. Short is tested for null first, because
        // comparing a string_view with a null pointer is undefined.
        if (argument.substr(0, 2) == "--" ? argument.substr(2) == option.Long
                                          : option.Short && argument.substr(1) == option.Short)
            return o;
    }
    return opCount;
}

// What the user wrote, as a word of its own: "--lsit" gives "lsit".
std::string OptionName(std::string_view argument)
{
    return std::string(argument.substr(argument.find_first_not_of('-')));
}

// Expects at least one name. One gives "Unknown option 'lsit'.", two give "Unknown options: lsit,
// foo."
std::string UnknownOptionsText(const std::vector<std::string>& unknown)
{
    if (unknown.size() == 1)
        return "Unknown option '" + unknown.front() + "'.";
    std::string text = "Unknown options: ";
    for (size_t i = 0; i < unknown.size(); ++i)
        text += (i ? ", " : "") + unknown[i];
    return text + ".";
}

// What Read found, not yet judged. An option given twice just sets its flag again; folders keep
// the order they were given in.
struct TReading {
    bool set[opCount] = {};
    std::vector<std::string> unknown;
    std::string unexpectedValue;  // an option known but given a value ("--list=x")
    std::vector<std::string> folders;
};

void ReadOption(const std::string& a, TReading& r)
{
    const size_t equals = a.find('=');
    // No option takes a value. "--list=x" names a known option before the equals sign, so it is
    // noted as a mistake and sets no flag; "--lsit=x" falls through and is listed as unknown, as
    // "lsit=x".
    if (a.starts_with("--") && equals != std::string::npos && OptionOf(a.substr(0, equals)) != opCount) {
        // Only the first of several such mistakes is kept for the message.
        if (r.unexpectedValue.empty())
            r.unexpectedValue = "Unexpected value after '" + a.substr(0, equals) + "'.";
        return;
    }
    const int option = OptionOf(a);
    if (option == opCount)
        r.unknown.push_back(OptionName(a));
    else
        r.set[option] = true;
}

// "/?" is how every Windows program is asked for its help, and "-?" a common spelling of it: both are the
// help on both systems, before "--" (a Linux folder of that name is given after it).
bool AsksForHelp(std::string_view argument)
{
    return argument == "/?" || argument == "-?";
}

TReading Read(const std::vector<std::string>& Arguments)
{
    TReading r;
    bool optionsEnd = false;
    for (size_t i = 1; i < Arguments.size(); ++i) {
        const std::string& a = Arguments[i];
        // Only the first "--" is swallowed: after it, another "--" or "-q" is a folder. A lone "-"
        // and an empty argument, both shorter than two characters, count as folders even before
        // it.
        if (!optionsEnd && a == "--")
            optionsEnd = true;
        else if (!optionsEnd && AsksForHelp(a))
            r.set[opHelp] = true;
        else if (optionsEnd || a.size() < 2 || a[0] != '-')
            r.folders.push_back(a);
        else
            ReadOption(a, r);
    }
    return r;
}

// What a command line of known options cannot ask for at once; empty when it asks for something sound.
std::string ConflictOf(const TReading& r)
{
    // --list with --unpatch passes all the tests below, being the dry run of taking the line out.
    // Where several conflicts apply, the order of the tests picks the message.
    const bool run = r.set[opList] || r.set[opPatch] || r.set[opUnpatch];
    if (r.set[opList] && r.set[opPatch])
        return "--list and --patch cannot be combined";
    if (r.set[opPatch] && r.set[opUnpatch])
        return "--patch and --unpatch cannot be combined";
    if (!run && r.set[opJson])
        return "--json is taken only with --list, --patch or --unpatch";
    if (!run && r.set[opQuiet])
        return "--quiet is taken only with --list, --patch or --unpatch";
    if (r.set[opJson] && r.set[opQuiet])
        return "--json and --quiet cannot be combined: the JSON report is what a script reads";
    if (!run && !r.folders.empty())
        return "folders and files are taken only with --list, --patch or --unpatch";
    return {};
}

// One entry of the help: the names in a column of their own, the text after them broken between words
// so that no line passes 79 characters.
void AppendEntry(std::string& help, const std::string& names, const std::string& text)
{
    constexpr size_t column = 17;
    constexpr size_t width = 79;
    std::string line = "  " + names;
    // The text starts at column 17, or two blanks after longer names. "  -v, --version" is 15
    // characters long, so it just meets the column.
    line.resize(std::max(column, line.size() + 2), ' ');
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the blank before the word; a line of exactly 79 characters still fits. The
        // first word of a line is never moved down, so one too long for the column stands uncut,
        // with no blank line before it.
        if (!first && line.size() + 1 + word.size() > width) {
            help += line + "\n";
            line = std::string(column, ' ');
            first = true;
        }
        line += (first ? "" : " ") + word;
        first = false;
        at = end + 1;
    }
    help += line + "\n";
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments)
{
    const TReading r = Read(Arguments);
    TCommandLine result;
    std::string error;
    // Tested before any mistake, so "--lsit --help" still prints the help. The run's settings keep
    // their defaults here.
    if (r.set[opHelp] || r.set[opVersion]) {
        result.Mode = r.set[opHelp] ? TCommandLine::mdHelp : TCommandLine::mdVersion;
        return result;
    }
    // One kind of mistake is reported at a time; conflicts are looked for only once every option
    // has been understood.
    if (!r.unknown.empty())
        error = UnknownOptionsText(r.unknown);
    else if (!r.unexpectedValue.empty())
        error = r.unexpectedValue;
    else
        error = ConflictOf(r);
    if (!error.empty()) {
        result.Mode = TCommandLine::mdError;
        result.Error = std::move(error);
        return result;
    }
    // --list decides the mode: "--list --unpatch" gives mdList with DryRun and Unpatch true,
    // "--unpatch" alone gives mdPatch with Unpatch true. With none of the three, Mode stays
    // mdWindow.
    if (r.set[opList] || r.set[opPatch] || r.set[opUnpatch])
        result.Mode = r.set[opList] ? TCommandLine::mdList : TCommandLine::mdPatch;
    result.DryRun = result.Mode == TCommandLine::mdList;
    result.Unpatch = r.set[opUnpatch];
    result.Folders = r.folders;
    result.Json = r.set[opJson];
    result.Quiet = r.set[opQuiet];
    return result;
}

std::string HelpText(const std::string& Program)
{
    std::string help = "Usage: " + Program + " [options] [FOLDER|FILE...]\n" + HelpDescription + "\n\nOptions:\n";
    for (const THelpOption& option : HelpOptions) {
        const std::string names =
            option.Short ? std::string("-") + option.Short + ", --" + option.Long : std::string("--") + option.Long;
        AppendEntry(help, names, option.Text);
    }
    help += "\nArguments:\n";
    AppendEntry(help, "FOLDER|FILE", HelpFoldersText);
    help += std::string("\n") + HelpSystemLogText;
    help += "\nExamples:\n";
    for (const auto& [command, text] : HelpExamples) {
        std::string line = std::string("  ") + command;
        // The longest command has 41 characters, 43 with the indent, which leaves two blanks
        // before the text. resize would cut off a command longer than 43.
        line.resize(45, ' ');
        help += line + text + "\n";
    }
    help += "\nExit status of --list (what a run would end with), --patch and --unpatch:\n";
    for (const auto& [status, text] : HelpExitStatus)
        AppendEntry(help, status, text);
    help += std::string("\nReport bugs to: ") + BugAddress + "\nunblurbed home page: <" + HomePage + ">\n";
    return help;
}

std::string VersionLine()
{
    return std::string("unblurbed ") + UNBLURBED_VERSION;
}

std::string VersionText()
{
    return VersionLine() + "\n" + CopyrightLines + "\n";
}

int ReportNotUnderstood(const std::string& Error)
{
    // The message can quote what the user typed, hence Printable. The 2 returned must agree with
    // the row "2" of HelpExitStatus.
    std::cerr << "unblurbed: " << Printable(Error) << "\nTry 'unblurbed --help'." << std::endl;
    return 2;
}
