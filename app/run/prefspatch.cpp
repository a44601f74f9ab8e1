#include "prefspatch.h"

#include "Exceptions.h"
#include "FileIO.h"
#include "ProfileLock.h"
#include "WriteProbe.h"

#include <array>
#include <optional>

namespace {

bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool IsProgramWord(std::string_view word)
{
    static constexpr std::array<std::string_view, 9> words{"function", "import", "export",  "class", "const",
                                                           "let",      "var",    "require", "module"};
    for (std::string_view w : words)
        if (word == w)
            return true;
    return false;
}

// Index just past a string literal that opens at `i` with `quote`. Quotes and backquotes end at their
// own kind; a plain quote also ends at a line break, as JavaScript does not let it run on.
size_t SkipString(std::string_view text, size_t i, char quote)
{
    for (++i; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
            ++i;
        else if (c == quote)
            return i + 1;
        else if (quote != '`' && (c == '\n' || c == '\r'))
            return i;
    }
    return text.size();
}

size_t SkipLine(std::string_view text, size_t i)
{
    const size_t end = text.find_first_of("\r\n", i);
    return end == std::string_view::npos ? text.size() : end;
}

size_t SkipComment(std::string_view text, size_t i)
{
    if (text[i + 1] == '/')
        return SkipLine(text, i);
    const size_t end = text.find("*/", i + 2);
    return end == std::string_view::npos ? text.size() : end + 2;
}

bool HoldsLine(const TMemoLines& work)
{
    // The needle holds no line break and every break of the text is CR LF, so a match in the whole text
    // is a match within one line.
    return work.Text().find(StartPageOffLine) != std::string::npos;
}

}  // namespace

bool HoldsProgramCode(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'' || c == '`') {
            i = SkipString(text, i, c);
        } else if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
            i = SkipComment(text, i);
        } else if (c == '#') {
            i = SkipLine(text, i);
        } else if (IsWordChar(c)) {
            const size_t start = i;
            while (i < text.size() && IsWordChar(text[i]))
                ++i;
            if (IsProgramWord(text.substr(start, i - start)))
                return true;
        } else {
            ++i;
        }
    }
    return false;
}

namespace {

// What a patch of the file would do, found by reading alone, with the open folder and file that the
// write then goes through.
struct TPrefsDecision {
    uint8_t Result = PrefsPatched;
    TFileSpot Spot;
    std::optional<TReadFile> File;
};

// A drive mounted below the searched one, or a file mounted over the one found, is not what was searched.
void RequireDrive(const TFileHandle& handle, const std::optional<TVolumeId>& Drive)
{
    if (Drive && VolumeOf(handle.Native()) != Drive)
        throw ECannotChange("not on the searched drive");
}

// Everything that would stop the copy or the file from being replaced, as far as it can be known before
// anything is written, so that a file is either patched together with its copy or left exactly as it was.
void RequireReplaceable(const TFileSpot& Spot, const TReadFile& File)
{
    const TFileHandle& folder = *Spot.Folder;
    switch (FolderWriteOf(folder)) {
    case TFolderWrite::ReadOnlyFileSystem:
        throw ECannotChange("read-only file system");
    case TFolderWrite::NotWritable:
        throw ECannotChange("folder not writable");
    case TFolderWrite::Writable:
        break;
    }
    // Nothing may replace an append-only or immutable file, not even root: it is locked, not failed.
    if (const char* mark = LockMarkOf(File.Handle.Native()))
        throw ECannotChange(mark);
    if (!MayReplace(File))
        throw EFCreateError(Spot.Path);
    if (!MayKeepOwner(folder, File.Access))
        throw ECannotChange("owner cannot be kept");
    if (!MayReplaceIn(folder, Spot.Name + ".bak"))
        throw EFCreateError(Spot.Path + ".bak");
}

// Opens the file's folder and then the file, unless a running browser holds the profile (d.Result is then
// PrefsInUse and the file is not open).
void OpenUnlessInUse(TPrefsDecision& d, const std::string& Path, const std::optional<TVolumeId>& Drive)
{
    // The folder is opened once, without following a link: the file is read from it and the copy and the
    // file are replaced in it, so a name or folder swapped after the search never leads anywhere else.
    d.Spot = LocateFile(Path);
    const bool folderOpen = d.Spot.Folder && d.Spot.Folder->IsOpen();
    if (folderOpen)
        RequireDrive(*d.Spot.Folder, Drive);
    // A profile held by a running browser is not even read: the browser writes its own preferences over
    // the file when it exits.
    if (folderOpen && ProfileInUse(d.Spot.Folder->Native())) {
        d.Result = PrefsInUse;
        return;
    }
    d.File.emplace(OpenForReading(d.Spot));
    RequireDrive(d.File->Handle, Drive);
}

TPrefsDecision DecidePrefsLines(TMemoLines& Work, const std::string& Path, const std::optional<TVolumeId>& Drive)
{
    TPrefsDecision d;
    OpenUnlessInUse(d, Path, Drive);
    if (d.Result == PrefsInUse)
        return d;
    // The text of the file before is let go first, so that only one file's text is held at a time.
    Work.Clear();
    Work.LoadFrom(*d.File, Path);
    // A file replaced under its name while it was read (a browser saving its preferences) is not the file read.
    if (!StillTheFileRead(*d.File))
        throw EChangedWhileRead();
    if (HoldsLine(Work))
        d.Result = PrefsAlreadyUnblurbed;
    else if (Work.Text().find('\0') != std::string::npos)
        throw ECannotChange("not a text file");  // UTF-16, say: no browser reads it, and CR LF would spoil it
    else if (HoldsProgramCode(Work.Text()))
        d.Result = PrefsNotPreferences;
    else
        RequireReplaceable(d.Spot, *d.File);
    return d;
}

// A file changed while it was read (a browser saving its preferences) is read again, a few times; one that
// keeps changing is left alone.
constexpr int ReadTries = 3;

template <typename TAttempt>
uint8_t WithRereads(const TAttempt& Attempt)
{
    for (int tries = 1;; ++tries) {
        try {
            return Attempt();
        } catch (const EChangedWhileRead&) {
            if (tries == ReadTries)
                throw;
        }
    }
}

uint8_t PatchOnce(TMemoLines& Work, const std::string& Path, const std::optional<TVolumeId>& Drive,
                  const TLeftoverHandler& OnLeftoverRemoved)
{
    const TPrefsDecision d = DecidePrefsLines(Work, Path, Drive);
    if (d.Result != PrefsPatched)
        return d.Result;
    // Only a run that can say what it removed removes anything.
    if (OnLeftoverRemoved)
        for (const std::string& leftover : RemoveLeftovers(d.Spot, *d.File))
            OnLeftoverRemoved(leftover);
    Work.Add(std::string(StartPageOffLine));
    // Each save makes sure the file read is still the file at its name just before its new text takes a
    // name, the copy's included: the copy never holds a text the file no longer had.
    Work.SaveTo(d.Spot.WithSuffix(".bak"), &*d.File);
    Work.SaveTo(d.Spot, &*d.File);
    return PrefsPatched;
}

}  // namespace

uint8_t PatchPrefsLines(TMemoLines& Work, const std::string& Path, const std::optional<TVolumeId>& Drive,
                        const TLeftoverHandler& OnLeftoverRemoved)
{
    return WithRereads([&] { return PatchOnce(Work, Path, Drive, OnLeftoverRemoved); });
}

// The run's own decision, through the same open folder and file: the dry run's verdict is the run's.
uint8_t PlanPrefsLines(TMemoLines& Work, const std::string& Path, const std::optional<TVolumeId>& Drive)
{
    return WithRereads([&] { return DecidePrefsLines(Work, Path, Drive).Result; });
}

TUnpatchedText WithoutStartPageOffLine(std::string_view Text)
{
    TUnpatchedText result;
    result.Text.reserve(Text.size());
    size_t start = 0;
    while (start < Text.size()) {
        const size_t found = Text.find_first_of("\r\n", start);
        const size_t end = found == std::string_view::npos ? Text.size() : found;
        size_t next = end;
        if (next < Text.size())
            next += Text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
        const std::string_view line = Text.substr(start, end - start);
        if (line == StartPageOffLine) {
            ++result.Removed;
        } else {
            if (line.find(StartPageOffLine) != std::string_view::npos)
                ++result.Kept;
            result.Text.append(Text.substr(start, next - start));
        }
        start = next;
    }
    return result;
}

namespace {

// What an unpatch would do, by reading alone: Edit holds the text to write when there is a line to take out.
struct TUnpatchDecision {
    TPrefsDecision File;
    TUnpatchedText Edit;
};

TUnpatchDecision DecideUnpatch(TMemoLines& Work, const std::string& Path, const std::optional<TVolumeId>& Drive)
{
    TUnpatchDecision u;
    TPrefsDecision& d = u.File;
    OpenUnlessInUse(d, Path, Drive);
    if (d.Result == PrefsInUse)
        return u;
    // The bytes as they are, line breaks unchanged: the copy gets them all, the file all but the line.
    Work.Clear();
    Work.SetText(ReadAll(*d.File, Path, Work.Capacity()));
    if (!StillTheFileRead(*d.File))
        throw EChangedWhileRead();
    u.Edit = WithoutStartPageOffLine(Work.Text());
    const bool kept = u.Edit.Kept > 0;
    if (u.Edit.Removed == 0) {
        d.Result = kept ? PrefsNotPatchedKept : PrefsNotPatched;
    } else if (HoldsProgramCode(Work.Text())) {
        d.Result = PrefsNotPreferences;
    } else {
        RequireReplaceable(d.Spot, *d.File);
        d.Result = kept ? PrefsUnpatchedKept : PrefsUnpatched;
    }
    return u;
}

uint8_t UnpatchOnce(TMemoLines& Work, const std::string& Path, const std::optional<TVolumeId>& Drive)
{
    const TUnpatchDecision u = DecideUnpatch(Work, Path, Drive);
    const TPrefsDecision& d = u.File;
    if (d.Result != PrefsUnpatched && d.Result != PrefsUnpatchedKept)
        return d.Result;
    Work.SaveTo(d.Spot.WithSuffix(".bak"), &*d.File);
    Work.SetText(u.Edit.Text);
    Work.SaveTo(d.Spot, &*d.File);
    return d.Result;
}

}  // namespace

// A file changed while it is read is read again, as for the patch.
uint8_t UnpatchPrefsLines(TMemoLines& Work, const std::string& Path, const std::optional<TVolumeId>& Drive)
{
    return WithRereads([&] { return UnpatchOnce(Work, Path, Drive); });
}

uint8_t PlanUnpatchPrefsLines(TMemoLines& Work, const std::string& Path, const std::optional<TVolumeId>& Drive)
{
    return WithRereads([&] { return DecideUnpatch(Work, Path, Drive).File.Result; });
}
