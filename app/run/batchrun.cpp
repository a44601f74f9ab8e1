#include "batchrun.h"

#include "ErrorText.h"
#include "FindFile.h"
#include "Folders.h"
#include "jsonreport.h"
#include "prefspatch.h"
#include "prefsrun.h"
#include "runtexts.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace {

// Standard output could not be written. The run stops there: what it did next would be reported to no one.
struct EReportNotWritten {
    std::string Reason;
};

// What the command line makes of one result.
struct TReportOf {
    const char* Name;  // the result in the JSON report, and its count in the summary
    std::string Line;  // the report line
    int Status;        // what it means for the exit status
};

TReportOf ReportOf(const TFileResult& r, bool DryRun)
{
    switch (r.Kind) {
    case rkPatch:
        return {"patch", PatchLine(r.Path), esDone};
    case rkPatched:
        return {"patched", PatchedLine(r.Path), esDone};
    case rkAlready:
        return {"already", AlreadyLine(r.Path), esDone};
    case rkInUse:
        return {"in-use", InUseLine(r.Path, DryRun), esProfileInUse};
    case rkNotPreferences:  // another program's file: nothing to do there
        return {"not-changed", NotChangedLine(r.Path, r.Reason), esDone};
    case rkNotChanged:
        return {"not-changed", NotChangedLine(r.Path, r.Reason), esError};
    case rkFailed:
        return {"failed", ErrorLine(r.Path, r.Reason), esError};
    }
    throw std::logic_error("a result of no known kind");
}

// An error outweighs a profile in use, which outweighs nothing left to do.
int Worse(int a, int b)
{
    if (a == esError || b == esError)
        return esError;
    return a == esProfileInUse || b == esProfileInUse ? esProfileInUse : esDone;
}

class TBatchReport {
public:
    TBatchReport(const TBatchRun& Run, std::ostream& Out, std::ostream& Err) : run_(Run), out_(Out), err_(Err) {}

    // Where the window shows "Searching... " in its status line, a terminal gets the same on standard error;
    // output that goes to a file or a pipe stays free of it.
    void Searching(const std::string& Root) const
    {
        if (!run_.Quiet && ::isatty(STDERR_FILENO))
            err_ << SearchingStatus(Root) << std::endl;
    }

    void Skipped(const std::string& Folder, TSkipKind Kind, const std::string& Reason)
    {
        switch (Kind) {
        case skOtherDrive:  // the search stays on each drive by design: a note, not an error
            if (!run_.Quiet)
                err_ << OtherDriveLine(Folder) << std::endl;
            return;
        case skUnreadable:
            ++unreadableFolders_;
            Error(UnreadableFolderLine(Folder, Reason));
            return;
        }
    }

    void Result(const TFileResult& Result)
    {
        const TReportOf report = ReportOf(Result, run_.DryRun);
        Count(report.Name);
        status_ = Worse(status_, report.Status);
        const bool error = report.Status == esError;
        if (error)
            err_ << report.Line << std::endl;
        if (run_.Json)
            Print(JsonResultLine(Result.Path, report.Name, Result.Reason));
        else if (!error && !run_.Quiet)
            Print(report.Line);
    }

    // Nothing found is said only where every folder could be searched: else it might not be true.
    void End(const TPrefsRun& Run)
    {
        if (run_.Json)
            Print(JsonSummaryLine(SummaryOf(Run)));
        else if (!Run.NetscapeFound() && unreadableFolders_ == 0 && !run_.Quiet)
            Print(NotFoundText);
    }

    void Error(const std::string& Line)
    {
        status_ = esError;
        err_ << Line << std::endl;
    }

    int Status() const { return status_; }

private:
    void Print(const std::string& Line)
    {
        out_ << Line << '\n';
        out_.flush();
        if (!out_)
            throw EReportNotWritten{std::strerror(errno)};
    }

    void Count(const char* Name)
    {
        for (auto& [name, count] : counts_)
            if (name == Name)
                ++count;
    }

    TJsonSummary SummaryOf(const TPrefsRun& Run) const
    {
        TJsonSummary summary{counts_, Run.NetscapeFound(), Run.Roots(), status_};
        summary.Counts.emplace_back("not-reached", Run.NotReached());
        summary.Counts.emplace_back("unreadable-folders", unreadableFolders_);
        return summary;
    }

    const TBatchRun& run_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<std::pair<std::string, int>> counts_{{"patch", 0},  {"patched", 0},     {"already", 0},
                                                     {"in-use", 0}, {"not-changed", 0}, {"failed", 0}};
    int unreadableFolders_ = 0;
    int status_ = esDone;
};

// Each folder argument made real once, at the start: a link to a folder (/home -> var/home) is followed
// here, and below it the walk follows none.
bool RealFolders(const std::vector<std::string>& Folders, std::vector<std::string>& Real, std::ostream& Err)
{
    for (const std::string& folder : Folders) {
        const std::optional<std::string> real = RealFolder(folder);
        if (!real) {
            Err << NotAFolderLine(folder) << std::endl;
            return false;
        }
        Real.push_back(*real);
    }
    return true;
}

void SearchAndPass(const TBatchRun& Run, TzkFindFile& Finder, const std::vector<std::string>& Folders,
                   TBatchReport& Report)
{
    TStringList found;
    SetPrefsSearch(Finder);
    Finder.AfterExecute = [&found, &Finder](TObject*) {
        for (int i = 0; i < Finder.Files->Count(); ++i)
            found.Add(Finder.Files->Strings(i));
    };
    Finder.OnSkipPath = [&Report](TObject*, const std::string& Path, TSkipKind Kind, const std::string& Reason) {
        Report.Skipped(Path, Kind, Reason);
    };
    const TRootSearch search = [&Finder](const std::string& root) {
        Finder.Directory = root;
        Finder.Execute();
    };
    TPrefsRun run(found, Run.DryRun);
    if (Folders.empty()) {
        run.SearchFixedDrives([&](const std::string& root) {
            Report.Searching(root);
            search(root);
        });
    } else {
        run.SearchFolders(Folders, search);
    }
    TMemoLines work;
    run.Pass(
        [&work, &Run](const std::string& path, const std::optional<TVolumeId>& drive) {
            return Run.DryRun ? PlanPrefsLines(work, path, drive) : PatchPrefsLines(work, path, drive);
        },
        [&Report](const TFileResult& result) { Report.Result(result); });
    Report.End(run);
}

}  // namespace

int RunWithoutWindow(const TBatchRun& Run, std::ostream& Out, std::ostream& Err)
{
    TzkFindFile finder(nullptr);
    return RunWithoutWindow(Run, Out, Err, finder);
}

int RunWithoutWindow(const TBatchRun& Run, std::ostream& Out, std::ostream& Err, TzkFindFile& Finder)
{
    std::vector<std::string> folders;
    if (!RealFolders(Run.Folders, folders, Err))
        return esError;
    TBatchReport report(Run, Out, Err);
    try {
        SearchAndPass(Run, Finder, folders, report);
    } catch (const EReportNotWritten& e) {
        Err << ReportNotWrittenLine(e.Reason) << std::endl;
        return esError;
    } catch (const std::exception& e) {  // an error of the search itself, outside any one file
        report.Error("unblurbed: " + Printable(ErrorReportText(e.what())));
    }
    return report.Status();
}
