// The edit of one browser preference file, without any window: the run (run/prefsrun.h) drives it.
#pragma once

#include "FileIO.h"
#include "LineLists.h"

#include <cstdint>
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
};

// True when the text holds JavaScript program code: one of the words function, import, export, class,
// const, let, var, require or module outside string literals and comments (//, /* */, and # to the end of
// the line, as the browsers' preference reader allows). A browser's preference file holds only comments
// and user_pref(...) calls; a prefs.js of any other program must not be touched.
bool HoldsProgramCode(std::string_view text);

// Loads the file into Work; a file holding StartPageOffLine is only read. Otherwise, for a preference file,
// appends the line and replaces Path + ".bak" and then Path with new files holding the text, each with the
// file's owner, bits and attributes. The file's folder is opened once and everything goes through it.
// A file whose profile folder a running browser holds is not even loaded: the browser would write its own
// copy of the preferences over the file when it exits.
uint8_t PatchPrefsLines(TMemoLines& Work, const std::string& Path,
                        const std::optional<TVolumeId>& Drive = std::nullopt);

// What PatchPrefsLines would do with the file, found out without writing anything: the same load and
// checks, then, for a file it would patch, whether the copy and the file could be written. Raises the
// error the patch would meet (as far as it can be known beforehand), else returns its result.
uint8_t PlanPrefsLines(TMemoLines& Work, const std::string& Path, const std::optional<TVolumeId>& Drive = std::nullopt);
