// The edit of one browser preference file, without any window: the run (prefsrun.h) drives it.
#pragma once

#include "FileIO.h"
#include "LineLists.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The preference line that switches off the mail window's advertising start page.
inline constexpr std::string_view StartPageOffLine = R"(user_pref("mailnews.start_page.enabled", false);)";

// What PatchPrefsLines did with one file.
enum : uint8_t {
    PrefsAlreadyUnblurbed = 0,  // the line was there; nothing was written
    PrefsPatched = 1,           // the line was appended; the copy and then the file were written
    PrefsNotPreferences = 2,    // the file holds program code, not preferences; nothing was written
    PrefsInUse = 3,             // a running browser holds its profile; the file was neither read nor written
    // What UnpatchPrefsLines did. "Kept" is a file that also holds the line inside other text of a line of
    // its own (a comment, more text after it): that line is the user's, left as it is, and reported.
    PrefsUnpatched = 4,       // the line was taken out; the copy and then the file were written
    PrefsNotPatched = 5,      // no line to take out; nothing was written
    PrefsUnpatchedKept = 6,   // as PrefsUnpatched, the line inside other text kept
    PrefsNotPatchedKept = 7,  // as PrefsNotPatched, the line inside other text kept
};

// True when the text holds JavaScript program code: one of the words function, import, export, class,
// const, let, var, require or module outside string literals and comments (//, /* */, and # to the end of
// the line, as the browsers' preference reader allows). A browser's preference file holds only comments
// and user_pref(...) calls; a prefs.js of any other program must not be touched.
bool HoldsProgramCode(std::string_view text);

// Loads the file into Work; a file holding StartPageOffLine is only read. Otherwise, for a preference file,
// appends the line and replaces Path + ".bak" and then Path with new files holding the text, each with the
// file's owner, group, access list, bits and attributes. The file's folder is opened once and everything
// goes through it. A file whose profile folder a running browser holds is not even loaded: the browser
// would write its own copy of the preferences over the file when it exits.
// Whatever would stop the copy or the file from being written is found before anything is written, so
// that the file is either patched with its copy beside it or left exactly as it was: ECannotChange with
// the reason for a file on a read-only file system, in a folder this process may not write (or one that
// is append-only), or whose owner and group a new file could not be given; EFCreateError for a file or an
// existing copy that this process may not write. With a Drive, the open folder and the open file must both
// be on it, else ECannotChange("not on the searched drive") before anything is read or written.
//
// A file that changes while it is read, or before its copy or its new text takes its name, is read again
// from the start, and after a few tries left alone: EChangedWhileRead ("changed while read"). A file holding
// a NUL byte is no text a browser reads: ECannotChange("not a text file"). An append-only or immutable file
// is ECannotChange("append-only") or ("immutable"). With OnLeftoverRemoved, the patch first removes what a
// run killed outright left beside the file (RemoveLeftovers) and hands it each path removed.
using TLeftoverHandler = std::function<void(const std::string& Path)>;
uint8_t PatchPrefsLines(TMemoLines& Work, const std::string& Path, const std::optional<TVolumeId>& Drive = std::nullopt,
                        const TLeftoverHandler& OnLeftoverRemoved = nullptr);

// What PatchPrefsLines would do with the file, found out without writing anything, through the same open
// folder and file and the same decisions: raises what the patch would raise before its first write (the
// errors of a write itself, such as a full disk, cannot be known), else returns its result.
uint8_t PlanPrefsLines(TMemoLines& Work, const std::string& Path, const std::optional<TVolumeId>& Drive = std::nullopt);

// The text without every line that is exactly StartPageOffLine, each taken out with its own line break
// (CR LF, CR or LF, whichever it has; the last line may have none). Every other byte stays as it is: no
// line break is changed. Kept counts the lines that hold the line inside other text, which stay.
struct TUnpatchedText {
    std::string Text;
    int Removed = 0;
    int Kept = 0;
};
TUnpatchedText WithoutStartPageOffLine(std::string_view Text);

// The way back from PatchPrefsLines: takes out of the file every line that is exactly StartPageOffLine,
// the file's bytes otherwise kept (Work holds them as read, line breaks unchanged), with the same checks,
// the same copy written first (Path + ".bak", holding the file's text before) and the same errors.
uint8_t UnpatchPrefsLines(TMemoLines& Work, const std::string& Path,
                          const std::optional<TVolumeId>& Drive = std::nullopt);
// What UnpatchPrefsLines would do, found out without writing anything (as PlanPrefsLines).
uint8_t PlanUnpatchPrefsLines(TMemoLines& Work, const std::string& Path,
                              const std::optional<TVolumeId>& Drive = std::nullopt);
