// The runs without a window (--list and --patch): the main window's search and patch pass, reported as lines.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct TBatchRun {
    bool DryRun = false;               // --list: decide every file, write nothing
    std::vector<std::string> Folders;  // searched instead of the fixed drives when given
};

// Searches as the window's run does and prints to Out, one line per file: for a dry run what a run would
// do with it, else each report the window would show in a box, then the final status. Err gets a folder
// that cannot be searched and the report of an error that ends the run. Returns the exit status: 0, or 1
// after an error (the files after it are not touched).
int RunWithoutWindow(const TBatchRun& Run, std::ostream& Out, std::ostream& Err);

// The line a dry run prints for one file, given PlanPrefsLines' result.
std::string DryRunLine(uint8_t Plan, const std::string& Path);
// The line a dry run prints for a file on which a run would meet an error.
std::string DryRunErrorLine(const std::string& Path, const std::string& ReportText);
