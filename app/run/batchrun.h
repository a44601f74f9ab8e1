// The run without a window (--list and --patch): the one run, its results printed as report lines or JSON.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class TzkFindFile;

// The run's settings, as the command line's parse gives them (TCommandLine is one).
struct TBatchRun {
    bool DryRun = false;               // --list: decide every file, write nothing
    bool Json = false;                 // --json: one JSON object per file and a summary (docs/json-output.md)
    bool Quiet = false;                // --quiet: nothing but errors
    std::vector<std::string> Folders;  // searched instead of the fixed drives when given (or a prefs.js alone),
                                       // made real once as the run begins
    bool Unpatch = false;              // --unpatch: take the line out instead of adding it
};

// The exit status of a run without a window (a wrong command line, 2, is the start-up's).
enum : int {
    esDone = 0,          // every file found is unblurbed, or there was nothing to do
    esError = 1,         // a file not changed or not read, a folder not searched, a report not written
    esRefusedFile = 2,   // a file given that is not one to patch: a wrong command line
    esProfileInUse = 3,  // the only thing left undone is a profile in use: come back later
};

// Searches as the window's run does and reports every file found on Out, naming it: for a dry run what a
// run would do with it, else what was done. Err gets the errors (a file that failed or could not be
// changed, a folder that could not be searched) and notes (a folder on another drive; "Searching..."
// on a terminal). Unlike the window's, a run goes on past a failed file to the next: one user's file never
// keeps the others from being patched. SIGINT, SIGTERM and SIGHUP end the run after the file at hand, with
// a line on Err and the summary; the status is then 128 + the signal's number. Returns the exit status.
int RunWithoutWindow(const TBatchRun& Run, std::ostream& Out, std::ostream& Err);
// The same with a finder of the caller's (tests raise the finder's events with it).
int RunWithoutWindow(const TBatchRun& Run, std::ostream& Out, std::ostream& Err, TzkFindFile& Finder);
