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

TPrefsRun::TPrefsRun(const TStrings& Found, bool DryRun, TAfterFailure AfterFailure)
    : found_(Found), dryRun_(DryRun), afterFailure_(AfterFailure)
{}

void TPrefsRun::SearchFixedDrives(const TRootSearch& SearchRoot)
{
    for (const std::string& root : FixedDriveRoots())
        Search(root, SearchRoot);
}

void TPrefsRun::SearchFolders(const std::vector<std::string>& Folders, const TRootSearch& SearchRoot)
{
    eachFileOnce_ = true;
    for (const std::string& folder : Folders)
        Search(folder, SearchRoot);
}

void TPrefsRun::SearchFile(const std::string& File, const std::string& Folder, const TRootSearch& AddFile)
{
    eachFileOnce_ = true;
    files_.push_back(File);
    const std::optional<TVolumeId> drive = VolumeOfFolder(Folder);
    AddFile(File);
    spans_.push_back({found_.Count(), drive});
}

// The drive is taken as the search begins, so that a file found below the root is held to the drive the
// walk stayed on, whatever is mounted or moved there before the pass reaches it.
void TPrefsRun::Search(const std::string& Root, const TRootSearch& SearchRoot)
{
    roots_.push_back(Root);
    const std::optional<TVolumeId> drive = VolumeOfFolder(Root);
    SearchRoot(Root);
    spans_.push_back({found_.Count(), drive});
}

std::optional<TVolumeId> TPrefsRun::DriveOf(int Index) const
{
    for (const TRootSpan& span : spans_)
        if (Index < span.End)
            return span.Drive;
    return std::nullopt;  // a list filled without the run's search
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
    const int n = found_.Count();
    int i = 0;
    for (; i < n; ++i) {
        if (stop_ && stop_())
            break;
        const std::string path = found_.Strings(i);
        if (!FirstMeeting(path, met))
            continue;
        const TFileResult result = Handle(HandleFile, path, DriveOf(i));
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
        notReached_ += FirstMeeting(found_.Strings(i), met) ? 1 : 0;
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
