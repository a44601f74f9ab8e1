// Every text a run shows in the window or prints on the command line, each in one place.
#pragma once

#include <string>
#include <string_view>

// A path or message as it may be shown: control characters are escaped (ESC as \x1b, a line break as \n),
// and so are the characters that reorder a line or split it (U+202A-U+202E, U+2066-U+2069, U+2028, U+2029,
// as their bytes: \xe2\x80\xae), so that a file name can neither move a terminal's cursor nor forge or
// turn a line of the report or of a box, and so are the
// bytes of anything that is not valid UTF-8 and the backslash itself (\\), so that every escape reads one
// way only. Valid UTF-8 stays as it is. On Windows, where the backslash separates a path's folders and is
// never part of a name, it stays as it is.
std::string Printable(std::string_view text);

// ---- the window: status line and message boxes ----

inline constexpr const char* NotFoundText = "Netscape was not found.";
inline constexpr const char* PassEndStatus = "Ready.";
inline constexpr const char* RunEndStatus = "Ready !";
inline constexpr const char* AlreadyBoxText = "Netscape is already unblurbed";
std::string SearchingStatus(const std::string& Root);
std::string PatchedBoxText(const std::string& Path);
std::string InUseBoxText(const std::string& Path);
std::string NotChangedBoxText(const std::string& Path, const std::string& Reason);
// After the pass, what the search left out: "2 folders could not be searched; 1 read-only prefs.js file was
// left alone." (either part alone when the other count is 0).
std::string LeftOutBoxText(int UnsearchedFolders, int ReadOnlyFiles);

// ---- the command line: one report line per file, naming it ----

std::string PatchLine(const std::string& Path);
std::string PatchedLine(const std::string& Path);
std::string AlreadyLine(const std::string& Path);
// A dry run says what a run would do; a run what it did not.
std::string InUseLine(const std::string& Path, bool DryRun);
std::string NotChangedLine(const std::string& Path, const std::string& Reason);
std::string ReadOnlyLine(const std::string& Path);
// The way back (--unpatch). Reason, when not empty, says what was kept ("unpatched (REASON): PATH").
std::string UnpatchLine(const std::string& Path, const std::string& Reason);
std::string UnpatchedLine(const std::string& Path, const std::string& Reason);
std::string NotPatchedLine(const std::string& Path, const std::string& Reason);
// Message is the error's own text; the line gives it as the window's error report does.
std::string ErrorLine(const std::string& Path, const std::string& Message);

// Notes and errors of the command line run that are not about one file.
std::string OtherDriveLine(const std::string& Folder);
// A temporary file that a run killed outright left beside a file, which the patch of that file removed.
std::string LeftoverRemovedLine(const std::string& Path);
std::string UnreadableFolderLine(const std::string& Folder, const std::string& Reason);
std::string NotAFolderLine(const std::string& Folder);
// A folder (or a file) the search left out for Reason: changed during the search, a line break in its name.
std::string NotSearchedLine(const std::string& Path, const std::string& Reason);
std::string RefusedFileLine(const std::string& File, const std::string& Reason);
std::string ReportNotWrittenLine(const std::string& Reason);
// A run ended by a signal (SignalName: "SIGTERM", ...), with the files it found but did not reach.
std::string StoppedLine(const std::string& SignalName, int NotReached);
