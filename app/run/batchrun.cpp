#include "batchrun.h"

#include "Console.h"
#include "ErrorReport.h"
#include "FindFile.h"
#include "Folders.h"
#include "fileargument.h"
#include "jsonreport.h"
#include "prefspatch.h"
#include "prefsrun.h"
#include "runtexts.h"
#include "StopSignals.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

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
    case rkReadOnly:  // how some administrators lock a profile: a note, not an error
        return {"read-only", ReadOnlyLine(r.Path), esDone};
    case rkUnpatch:
        return {"unpatch", UnpatchLine(r.Path, r.Reason), esDone};
    case rkUnpatched:
        return {"unpatched", UnpatchedLine(r.Path, r.Reason), esDone};
    case rkNotPatched:
        return {"not-patched", NotPatchedLine(r.Path, r.Reason), esDone};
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
        if (!run_.Quiet && StandardErrorIsTerminal())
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
        case skChanged:
        case skLineBreak:
            ++unreadableFolders_;
            Error(NotSearchedLine(Folder, Reason));
            return;
        }
    }

    // Standard error, beside the notes: the report on standard output keeps one line (or object) per file.
    void LeftoverRemoved(const std::string& Path) const
    {
        if (!run_.Quiet)
            err_ << LeftoverRemovedLine(Path) << std::endl;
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

    // Nothing found is said only where every folder could be searched: else it might not be true. A run
    // told to stop says so, and by what, whatever it had left to do.
    void End(const TPrefsRun& Run)
    {
        if (const int signal = TStopSignals::Received(); signal != 0) {
            stoppedBy_ = signal;
            status_ = 128 + signal;
            err_ << StoppedLine(TStopSignals::NameOf(signal), Run.NotReached()) << std::endl;
        }
        if (run_.Json)
            Print(JsonSummaryLine(SummaryOf(Run)));
        else if (!Run.NetscapeFound() && Run.ReadOnly() == 0 && unreadableFolders_ == 0 && stoppedBy_ == 0 &&
                 !run_.Quiet)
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
        for (auto* counts : {&counts_, &unpatchCounts_})
            for (auto& [name, count] : *counts)
                if (name == Name)
                    ++count;
    }

    TJsonSummary SummaryOf(const TPrefsRun& Run) const
    {
        TJsonSummary summary{counts_,
                             Run.NetscapeFound() || Run.ReadOnly() > 0,
                             Run.Roots(),
                             status_,
                             stoppedBy_ != 0 ? TStopSignals::NameOf(stoppedBy_) : "",
                             Run.Files()};
        if (run_.Unpatch)  // the way back's own counts, after those every summary has
            summary.Counts.insert(summary.Counts.end(), unpatchCounts_.begin(), unpatchCounts_.end());
        summary.Counts.emplace_back("not-reached", Run.NotReached());
        summary.Counts.emplace_back("unreadable-folders", unreadableFolders_);
        return summary;
    }

    const TBatchRun& run_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<std::pair<std::string, int>> counts_{{"patch", 0},       {"patched", 0}, {"already", 0},  {"in-use", 0},
                                                     {"not-changed", 0}, {"failed", 0},  {"read-only", 0}};
    std::vector<std::pair<std::string, int>> unpatchCounts_{{"unpatch", 0}, {"unpatched", 0}, {"not-patched", 0}};
    int unreadableFolders_ = 0;
    int stoppedBy_ = 0;  // the signal that stopped the run, or 0
    int status_ = esDone;
};

// Each argument made real once, at the start: a link to a folder (/home -> var/home) is followed here, and
// below it the walk follows none. Returns the exit status of a command line that cannot be run, else 0.
int RealRoots(const std::vector<std::string>& Arguments, std::vector<TSearchRoot>& Real, std::ostream& Err)
{
    for (const std::string& argument : Arguments) {
        if (std::optional<std::string> folder = RealFolder(argument)) {
            Real.push_back({std::move(*folder), false, std::nullopt});
            continue;
        }
        TFileArgumentCheck check = CheckFileArgument(argument);
        if (!check.Refusal.empty()) {
            Err << RefusedFileLine(argument, check.Refusal) << std::endl;
            return esRefusedFile;
        }
        if (!check.File) {
            Err << NotAFolderLine(argument) << std::endl;
            return esError;
        }
        Real.push_back({std::move(check.File->Path), true, check.File->Drive});
    }
    return esDone;
}

void SearchAndPass(const TBatchRun& Run, TzkFindFile& Finder, const std::vector<TSearchRoot>& Roots,
                   TBatchReport& Report)
{
    TPrefsRun run(Run.DryRun, afGoOn);
    run.StopWhen([] { return TStopSignals::Received() != 0; });
    SetPrefsSearch(Finder);
    Finder.AfterExecute = [&run, &Finder](TObject*) { run.Collect(Finder); };
    // A stop during the search ends it at the next folder; the pass then reaches none of the files found.
    Finder.OnNewPath = [before = Finder.OnNewPath](TObject* Sender, const std::string& Path, bool& Abort) {
        if (before)
            before(Sender, Path, Abort);
        Abort = Abort || TStopSignals::Received() != 0;
    };
    Finder.OnSkipPath = [&Report](TObject*, const std::string& Path, TSkipKind Kind, const std::string& Reason) {
        Report.Skipped(Path, Kind, Reason);
    };
    Finder.OnLeftOut = [&Report, &run](TObject*, const std::string& Path) {
        run.NoteReadOnly();
        Report.Result({rkReadOnly, Path, "", nullptr});
    };
    const TRootSearch search = [&Finder](const std::string& root) {
        Finder.Directory = root;
        Finder.Execute();
    };
    if (Roots.empty()) {
        run.SearchFixedDrives([&](const std::string& root) {
            Report.Searching(root);
            search(root);
        });
    } else {
        run.SearchRoots(Roots, search);
    }
    TMemoLines work;
    run.Pass(
        [&work, &Run, &Report](const std::string& path, const std::optional<TVolumeId>& drive) {
            if (Run.Unpatch)
                return Run.DryRun ? PlanUnpatchPrefsLines(work, path, drive) : UnpatchPrefsLines(work, path, drive);
            return Run.DryRun ? PlanPrefsLines(work, path, drive)
                              : PatchPrefsLines(work, path, drive,
                                                [&Report](const std::string& p) { Report.LeftoverRemoved(p); });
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
    std::vector<TSearchRoot> roots;
    if (const int status = RealRoots(Run.Folders, roots, Err); status != esDone)
        return status;
    TBatchReport report(Run, Out, Err);
    const TStopSignals stopSignals;
    try {
        SearchAndPass(Run, Finder, roots, report);
    } catch (const EReportNotWritten& e) {
        Err << ReportNotWrittenLine(e.Reason) << std::endl;
        TStopSignals::Done();
        return esError;
    } catch (const std::exception& e) {  // an error of the search itself, outside any one file
        report.Error("unblurbed: " + Printable(ErrorReportText(e.what())));
    }
    TStopSignals::Done();
    return report.Status();
}
