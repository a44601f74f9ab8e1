#include "prefsrun.h"

#include "Drives.h"
#include "Exceptions.h"
#include "prefspatch.h"
#include "runtexts.h"
#include "SystemLog.h"

#include <stdexcept>

void SetPrefsSearch(TzkFindFile& Finder)
{
    Finder.Attributes = {ffHidden, ffSysFile};
    Finder.Filter = "prefs.js";
    Finder.Recurse = true;
    Finder.StrictRO = true;
}

TPrefsRun::TPrefsRun(TStrings& Found, bool DryRun, TAfterFailure AfterFailure) : TPrefsRun(DryRun, AfterFailure)
{
    shown_ = &Found;
    for (int i = 0; i < Found.Count(); ++i)
        found_.push_back({Found.Strings(i), std::nullopt});
}

TPrefsRun::TPrefsRun(bool DryRun, TAfterFailure AfterFailure) : dryRun_(DryRun), afterFailure_(AfterFailure) {}

void TPrefsRun::SearchFixedDrives(const TRootSearch& SearchRoot)
{
    for (const std::string& root : FixedDriveRoots()) {
        roots_.push_back(root);
        SearchRoot(root);
    }
}

void TPrefsRun::SearchRoots(const std::vector<TSearchRoot>& Roots, const TRootSearch& SearchRoot)
{
    eachFileOnce_ = true;
    for (const TSearchRoot& root : Roots) {
        if (root.IsFile) {
            files_.push_back(root.Path);
            Add(root.Path, root.Drive);
        } else {
            roots_.push_back(root.Path);
            SearchRoot(root.Path);
        }
    }
}

// The drive is the walk's own, taken as it opened the root, so that a file found below the root is held to
// the drive the walk stayed on, whatever is mounted or moved there before the pass reaches it.
void TPrefsRun::Collect(const TzkFindFile& Finder)
{
    for (int i = 0; i < Finder.Files->Count(); ++i)
        Add(Finder.Files->Strings(i), Finder.Drive);
}

// The shown list first: a full memo raises before the run holds a file that its front end does not show.
void TPrefsRun::Add(const std::string& Path, const std::optional<TVolumeId>& Drive)
{
    if (shown_)
        shown_->Add(Path);
    found_.push_back({Path, Drive});
}

// A file is known by its open folder and its name: a hard link elsewhere is another file to patch, but the
// same folder reached twice is not. A path whose folder cannot be opened is handled, and fails there.
bool TPrefsRun::FirstMeeting(const std::string& Path, std::set<TFileKey>& Met) const
{
    if (!eachFileOnce_)
        return true;
    const TFileSpot spot = LocateFile(Path);
    if (!spot.Folder || !spot.Folder->IsOpen())
        return true;
    const std::optional<TFolderId> folder = FolderIdOf(spot.Folder->Native());
    return !folder || Met.insert({*folder, spot.Name}).second;
}

void TPrefsRun::Pass(const TFileHandler& HandleFile, const TResultHandler& OnResult)
{
    std::set<TFileKey> met;
    const size_t n = found_.size();
    size_t i = 0;
    for (; i < n; ++i) {
        if (stop_ && stop_())
            break;
        const TFoundFile& file = found_[i];
        if (!FirstMeeting(file.Path, met))
            continue;
        const TFileResult result = Handle(HandleFile, file.Path, file.Drive);
        netscapeFound_ = netscapeFound_ || result.Kind != rkNotPreferences;
        LogChange(result);
        OnResult(result);
        if (result.Kind == rkFailed && !dryRun_ && afterFailure_ == afStop) {
            ++i;
            break;
        }
    }
    // What was left undone: each file once, as the pass would have met it.
    for (; i < n; ++i)
        notReached_ += FirstMeeting(found_[i].Path, met) ? 1 : 0;
}

// Every file a run changed is named in the system log, as its report line names it; a dry run changes none.
void TPrefsRun::LogChange(const TFileResult& Result)
{
    if (Result.Kind == rkPatched)
        WriteSystemLog(PatchedLine(Result.Path));
    else if (Result.Kind == rkUnpatched)
        WriteSystemLog(UnpatchedLine(Result.Path, Result.Reason));
}

TFileResult TPrefsRun::Handle(const TFileHandler& HandleFile, const std::string& Path,
                              const std::optional<TVolumeId>& Drive) const
{
    try {
        const uint8_t outcome = HandleFile(Path, Drive);
        const TResultKind kind = KindOf(outcome);
        const bool kept = outcome == PrefsUnpatchedKept || outcome == PrefsNotPatchedKept;
        return {kind, Path, kind == rkNotPreferences ? NotPreferencesReason : kept ? SettingKeptReason : "", nullptr};
    } catch (const ECannotChange& e) {
        return {rkNotChanged, Path, e.Message, nullptr};
    } catch (const std::exception& e) {
        return {rkFailed, Path, e.what(), std::current_exception()};
    }
}

TResultKind TPrefsRun::KindOf(uint8_t Outcome) const
{
    switch (Outcome) {
    case PrefsPatched:
        return dryRun_ ? rkPatch : rkPatched;
    case PrefsAlreadyUnblurbed:
        return rkAlready;
    case PrefsNotPreferences:
        return rkNotPreferences;
    case PrefsInUse:
        return rkInUse;
    case PrefsUnpatched:
    case PrefsUnpatchedKept:
        return dryRun_ ? rkUnpatch : rkUnpatched;
    case PrefsNotPatched:
    case PrefsNotPatchedKept:
        return rkNotPatched;
    default:
        throw std::logic_error("unknown outcome " + std::to_string(Outcome) + " of a patch");
    }
}
