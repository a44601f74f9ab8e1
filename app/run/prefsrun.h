// One run, whichever front end starts it: the search of the fixed drives or of given folders, the pass over
// the files found with a typed result for each, and the rule for "Netscape was not found". The main window
// shows the results in message boxes; the command line prints them.
#pragma once

#include "FileIO.h"
#include "FindFile.h"
#include "Folders.h"
#include "LineLists.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// What became of one file found. Each front end switches over it without a default case, so that a new
// kind cannot be left out of one of them.
enum TResultKind {
    rkPatch,           // dry run: a run would append the line
    rkPatched,         // the line was appended; the copy and then the file were written
    rkAlready,         // the file holds the line; it was only read
    rkInUse,           // a running browser holds the profile: neither read nor written
    rkNotPreferences,  // another program's prefs.js, holding program code: left alone, and not Netscape
    rkNotChanged,      // left as it is for a reason that is no fault of the run (Reason)
    rkFailed,          // an error (Reason is its text); the window's run stops after it (TAfterFailure)
    rkReadOnly,        // found, but read-only for this user: left out by the search, never handed to the pass
    // The way back (--unpatch); a line holding the setting inside other text is kept, and Reason says so.
    rkUnpatch,     // dry run: a run would take the line out
    rkUnpatched,   // the line was taken out; the copy and then the file were written
    rkNotPatched,  // no line to take out; the file was only read
};

// What a run does after a file that failed. The window stops there: its user sits at the desktop, sees the
// error report and can act on it. The command line goes on to the next file: it is often root's run over
// every user's profile, and one user's file must not keep the others from being patched.
enum TAfterFailure { afStop, afGoOn };

struct TFileResult {
    TResultKind Kind = rkFailed;
    std::string Path;
    std::string Reason;        // rkNotPreferences, rkNotChanged: why; rkFailed: the error's own text
    std::exception_ptr Error;  // rkFailed: the error itself, for a front end that hands it on
};

// The reason a file of program code is left alone, as the reports name it.
inline constexpr const char* NotPreferencesReason = "not a preference file";
// The reason given with an unpatch's result when a line holding the setting inside other text was kept.
inline constexpr const char* SettingKeptReason = "setting inside other text left as it is";

// The search every run makes: files named prefs.js, hidden and system files included, read-only ones left
// out, in the folder and all its subfolders.
void SetPrefsSearch(TzkFindFile& Finder);

// One root of a search, made real once at the start (RealFolder, CheckFileArgument): a folder to walk, whose
// drive the walk takes as it opens it, or a prefs.js given alone with the drive of the folder it was
// checked in.
struct TSearchRoot {
    std::string Path;
    bool IsFile = false;
    std::optional<TVolumeId> Drive;  // IsFile: the drive the file is held to
};

// One file of the found-file list, with the drive it was found on, which the patch holds it to (none for a
// line the list held before the run began).
struct TFoundFile {
    std::string Path;
    std::optional<TVolumeId> Drive;
};

// Runs the finder over one folder; its AfterExecute hands what it found to the run (TPrefsRun::Collect).
using TRootSearch = std::function<void(const std::string& Root)>;
// Patches (or plans) one file, held to the drive it was found on: PatchPrefsLines' and PlanPrefsLines' shape.
using TFileHandler = std::function<uint8_t(const std::string& Path, const std::optional<TVolumeId>& Drive)>;
// Shows or prints one result; returns when the user has seen it (the window's box has been closed).
using TResultHandler = std::function<void(const TFileResult& Result)>;

class TPrefsRun {
public:
    // Found is the found-file list as its front end shows it (the main window's Memo2, or the command line's
    // own), one path a line; the lines it holds already are passed too, held to no drive. A dry run only
    // plans, and goes on past every file.
    TPrefsRun(TStrings& Found, bool DryRun, TAfterFailure AfterFailure = afStop);
    // A run whose found files are shown nowhere but in its results (the command line's).
    explicit TPrefsRun(bool DryRun, TAfterFailure AfterFailure = afStop);

    // Asked before each file of the pass: once it says true, the pass ends there and the files left count
    // as not reached. A file under way is always finished first, so that none is left half-written.
    void StopWhen(std::function<bool()> Stop) { stop_ = std::move(Stop); }

    // The search: the root of every fixed drive in letter order (FixedDriveRoots: on Linux every writable
    // local disk, however many), or the roots given, in their order, a folder searched and a file added.
    void SearchFixedDrives(const TRootSearch& SearchRoot);
    void SearchRoots(const std::vector<TSearchRoot>& Roots, const TRootSearch& SearchRoot);
    // What the finder found in its last run, each file with the drive the walk stayed on: appended to the
    // run's own list, and to the shown one. Both front ends call it from the finder's AfterExecute.
    void Collect(const TzkFindFile& Finder);

    // The pass: every file found, in list order. After a search of the roots given by the user, each file is
    // handled once, however the folders overlap (a folder reached twice is one folder); the found-file list
    // of the fixed drives is taken line by line, so a file that two drives reach is reported a second time
    // as already unblurbed. Each file changed is named in the system log (SystemLog.h). OnResult gets each
    // result before the next file is touched. In a run that stops at a failure (afStop), a failed file ends
    // the pass; the files after it are left untouched. An error that OnResult raises passes out and ends the
    // pass as well.
    void Pass(const TFileHandler& HandleFile, const TResultHandler& OnResult);

    // What the search left out, as its finder's events tell: a folder it could not search (unreadable,
    // changed during the search, a line break in its name), a prefs.js that is read-only for this user.
    void NoteUnsearched() { ++unsearched_; }
    void NoteReadOnly() { ++readOnly_; }
    int Unsearched() const { return unsearched_; }
    int ReadOnly() const { return readOnly_; }

    // After the pass: whether any file was Netscape's (every kind but program code counts, a file in
    // use or one that failed included); when not, the front end says "Netscape was not found.".
    bool NetscapeFound() const { return netscapeFound_; }
    // Files found that the pass did not reach, as it ended at a failed file or was told to stop.
    int NotReached() const { return notReached_; }
    // The roots searched, in order.
    const std::vector<std::string>& Roots() const { return roots_; }
    // The files given, in order.
    const std::vector<std::string>& Files() const { return files_; }

private:
    using TFileKey = std::tuple<TFolderId, std::string>;

    void Add(const std::string& Path, const std::optional<TVolumeId>& Drive);
    bool FirstMeeting(const std::string& Path, std::set<TFileKey>& Met) const;
    TFileResult Handle(const TFileHandler& HandleFile, const std::string& Path,
                       const std::optional<TVolumeId>& Drive) const;
    TResultKind KindOf(uint8_t Outcome) const;
    static void LogChange(const TFileResult& Result);

    TStrings* shown_ = nullptr;
    std::vector<TFoundFile> found_;  // the files found, each with its drive: the lines of shown_, if shown
    bool dryRun_;
    TAfterFailure afterFailure_;
    std::function<bool()> stop_;
    std::vector<std::string> roots_;
    std::vector<std::string> files_;
    bool eachFileOnce_ = false;  // the roots were folders given by the user, which may overlap
    bool netscapeFound_ = false;
    int notReached_ = 0;
    int unsearched_ = 0;
    int readOnly_ = 0;
};
