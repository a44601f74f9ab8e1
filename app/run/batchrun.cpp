#include "batchrun.h"

#include "Forms.h"
#include "prefspatch.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

// Where the window shows "Searching... " in its status line, a terminal gets the same on standard error;
// output that goes to a file or a pipe stays free of it.
void ShowSearching(std::ostream& Err, const std::string& Root)
{
    if (::isatty(STDERR_FILENO))
        Err << "Searching... " << Root << std::endl;
}

// The folders as full paths, or an empty list and a message on Err when one is not a folder.
bool ResolveFolders(const std::vector<std::string>& Folders, std::vector<std::string>& Resolved, std::ostream& Err)
{
    namespace fs = std::filesystem;
    for (const std::string& folder : Folders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            Err << "unblurbed: " << folder << ": not a folder that can be searched" << std::endl;
            return false;
        }
        Resolved.push_back(fs::absolute(folder, ec).lexically_normal().string());
    }
    return true;
}

void PrintDryRun(const TMemoLines& Found, std::ostream& Out)
{
    TMemoLines work;
    bool anyPreferences = false;
    for (int i = 0; i < Found.Count(); ++i) {
        const std::string path = Found.Strings(i);
        try {
            const uint8_t plan = PlanPrefsLines(work, path);
            anyPreferences = anyPreferences || plan != PrefsNotPreferences;
            Out << DryRunLine(plan, path) << '\n';
        } catch (const std::exception& e) {
            anyPreferences = true;
            Out << DryRunErrorLine(path, ErrorReportText(e.what())) << '\n';
        }
    }
    if (!anyPreferences)
        Out << "Netscape was not found." << '\n';
    Out.flush();
}

int Patch(const TMemoLines& Found, std::ostream& Out, std::ostream& Err)
{
    TMemoLines work;
    try {
        RunPatchPass(Found, TPatchPassEvents{
                                [&work](const std::string& Path) { return PatchPrefsLines(work, Path); },
                                [&Out](const std::string& Text) { Out << Text << std::endl; },
                                [](const std::string&) {},  // replaced by the final status right away
                            });
    } catch (const std::exception& e) {
        Out.flush();
        Err << ErrorReportText(e.what()) << std::endl;
        return 1;
    }
    Out << "Ready !" << std::endl;
    return 0;
}

}  // namespace

std::string DryRunLine(uint8_t Plan, const std::string& Path)
{
    switch (Plan) {
    case PrefsPatched:
        return "patch: " + Path;
    case PrefsAlreadyUnblurbed:
        return "already unblurbed: " + Path;
    case PrefsNotPreferences:
        return "program code, left alone: " + Path;
    default:
        return "unknown: " + Path;
    }
}

std::string DryRunErrorLine(const std::string& Path, const std::string& ReportText)
{
    return "error: " + Path + ": " + ReportText;
}

int RunWithoutWindow(const TBatchRun& Run, std::ostream& Out, std::ostream& Err)
{
    std::vector<std::string> folders;
    if (!ResolveFolders(Run.Folders, folders, Err))
        return 1;

    TMemoLines found;
    TzkFindFile finder(nullptr);
    SetPrefsSearch(finder);
    finder.AfterExecute = [&](TObject*) {
        for (int i = 0; i < finder.Files->Count(); ++i)
            found.Add(finder.Files->Strings(i));
    };
    const auto search = [&](const std::string& root) {
        finder.Directory = root;
        finder.Execute();
    };
    if (folders.empty()) {
        ForEachFixedDrive([&](const std::string& root) {
            ShowSearching(Err, root);
            search(root);
        });
    } else {
        for (const std::string& folder : folders)
            search(folder);
    }

    if (Run.DryRun) {
        PrintDryRun(found, Out);
        return 0;
    }
    return Patch(found, Out, Err);
}
