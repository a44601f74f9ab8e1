#include "runtexts.h"

#include "ErrorReport.h"
#include "Utf8.h"

#include <cstdio>

namespace {

#if defined(_WIN32)
constexpr bool BackslashIsSeparator = true;
#else
constexpr bool BackslashIsSeparator = false;
#endif

void AppendByteEscape(std::string& out, unsigned char byte)
{
    // Four characters and the terminating null: byte 0x1B gives \x1b.
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    out += escape;
}

// The characters that reorder the text around them (the bidirectional embeddings, overrides and isolates)
// or end its line (the line and paragraph separators): a name holding one could make a report line read
// as another.
bool IsLayoutControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

// One character of a decoded text; a byte that was not valid UTF-8 comes as U+DC80 + byte (Utf8.h).
void AppendPrintable(std::string& out, char32_t c)
{
    if (c == '\\') {
        out += BackslashIsSeparator ? "\\" : "\\\\";
    } else if (c == '\n') {
        out += "\\n";
    } else if (c == '\r') {
        out += "\\r";
    } else if (c == '\t') {
        out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
        AppendByteEscape(out, static_cast<unsigned char>(c));
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
        AppendByteEscape(out, static_cast<unsigned char>(c - 0xDC00));
    } else if ((c >= 0x80 && c <= 0x9F) || IsLayoutControl(c)) {
        // The C1 controls (CSI among them) act on a terminal as ESC does, and the others turn or split the
        // line around them: their bytes are escaped.
        std::string bytes;
        AppendUtf8(bytes, c);
        for (const char b : bytes)
            AppendByteEscape(out, static_cast<unsigned char>(b));
    } else {
        AppendUtf8(out, c);
    }
}

std::string FileText(const char* before, const std::string& Path, const char* after)
{
    // Only Path is escaped here. A caller that adds a reason or message must pass it through
    // Printable itself.
    return before + Printable(Path) + after;
}

}  // namespace

std::string Printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : DecodeUtf8(text))
        AppendPrintable(out, c);
    return out;
}

std::string SearchingStatus(const std::string& Root)
{
    return "Searching... " + Printable(Root);
}

std::string PatchedBoxText(const std::string& Path)
{
    return FileText("File ", Path, " is now unblurbed!");
}

std::string InUseBoxText(const std::string& Path)
{
    return FileText("File ", Path, " is in use: close Netscape, then press the button again.");
}

std::string NotChangedBoxText(const std::string& Path, const std::string& Reason)
{
    return FileText("File ", Path, " cannot be changed: ") + Printable(Reason) + ".";
}

std::string LeftOutBoxText(int UnsearchedFolders, int ReadOnlyFiles)
{
    std::string text;
    if (UnsearchedFolders > 0)
        text = std::to_string(UnsearchedFolders) +
               (UnsearchedFolders == 1 ? " folder could not be searched" : " folders could not be searched");
    if (ReadOnlyFiles > 0)
        text += (text.empty() ? "" : "; ") + std::to_string(ReadOnlyFiles) +
                (ReadOnlyFiles == 1 ? " read-only prefs.js file was left alone"
                                    : " read-only prefs.js files were left alone");
    return text + ".";
}

std::string PatchLine(const std::string& Path)
{
    return FileText("patch: ", Path, "");
}

std::string PatchedLine(const std::string& Path)
{
    return FileText("patched: ", Path, "");
}

std::string AlreadyLine(const std::string& Path)
{
    return FileText("already unblurbed: ", Path, "");
}

std::string InUseLine(const std::string& Path, bool DryRun)
{
    return FileText(DryRun ? "in use: " : "in use, not changed: ", Path, "");
}

std::string NotChangedLine(const std::string& Path, const std::string& Reason)
{
    return "not changed (" + Printable(Reason) + "): " + Printable(Path);
}

std::string LeftoverRemovedLine(const std::string& Path)
{
    return FileText("removed a leftover temporary file: ", Path, "");
}

std::string ReadOnlyLine(const std::string& Path)
{
    return FileText("read-only, left alone: ", Path, "");
}

namespace {

std::string ResultLine(const char* Result, const std::string& Path, const std::string& Reason)
{
    return std::string(Result) + (Reason.empty() ? "" : " (" + Printable(Reason) + ")") + ": " + Printable(Path);
}

}  // namespace

std::string UnpatchLine(const std::string& Path, const std::string& Reason)
{
    return ResultLine("unpatch", Path, Reason);
}

std::string UnpatchedLine(const std::string& Path, const std::string& Reason)
{
    return ResultLine("unpatched", Path, Reason);
}

std::string NotPatchedLine(const std::string& Path, const std::string& Reason)
{
    return ResultLine("not patched", Path, Reason);
}

std::string ErrorLine(const std::string& Path, const std::string& Message)
{
    // Escaping comes last, so that it covers whatever ErrorReportText returns.
    return FileText("error: ", Path, ": ") + Printable(ErrorReportText(Message));
}

std::string OtherDriveLine(const std::string& Folder)
{
    return FileText("not searched (another drive): ", Folder, "");
}

std::string UnreadableFolderLine(const std::string& Folder, const std::string& Reason)
{
    return FileText("error: ", Folder, ": cannot be searched: ") + Printable(Reason);
}

std::string NotSearchedLine(const std::string& Path, const std::string& Reason)
{
    return "not searched: " + Printable(Reason) + ": " + Printable(Path);
}

std::string NotAFolderLine(const std::string& Folder)
{
    return FileText("unblurbed: ", Folder, ": not a folder that can be searched");
}

std::string RefusedFileLine(const std::string& File, const std::string& Reason)
{
    return FileText("unblurbed: ", File, ": refused: ") + Printable(Reason);
}

std::string ReportNotWrittenLine(const std::string& Reason)
{
    return "unblurbed: the report could not be written: " + Printable(Reason);
}

std::string StoppedLine(const std::string& SignalName, int NotReached)
{
    return "stopped by " + SignalName + ": " + std::to_string(NotReached) + (NotReached == 1 ? " file" : " files") +
           " not reached";
}
