#include "jsonreport.h"

#include "Utf8.h"

#include <cstdio>

namespace {

void AppendUnicodeEscape(std::string& out, char32_t c)
{
    char escape[7];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
    out += escape;
}

std::string Hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char b : bytes) {
        // Without the cast a negative char would index outside the table; 0xE9 gives "e", then
        // "9".
        hex += digits[static_cast<unsigned char>(b) >> 4];
        hex += digits[static_cast<unsigned char>(b) & 0xF];
    }
    return hex;
}

}  // namespace

std::string JsonString(std::string_view Text, bool* Lossless)
{
    std::string out = "\"";
    for (const char32_t c : DecodeUtf8(Text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            AppendUnicodeEscape(out, c);
        } else if (c >= 0xDC80 && c <= 0xDCFF) {  // a byte that was not UTF-8 (Utf8.h)
            out += "\xEF\xBF\xBD";
            // The flag is only ever cleared here, so a caller must set it to true beforehand.
            if (Lossless)
                *Lossless = false;
        } else {
            AppendUtf8(out, c);
        }
    }
    return out + "\"";
}

std::string JsonPathMembers(const std::string& Path)
{
    bool lossless = true;
    std::string members = "\"path\": " + JsonString(Path, &lossless);
    if (!lossless)
        members += ", \"path_bytes\": \"" + Hex(Path) + "\"";
    return members;
}

std::string JsonResultLine(const std::string& Path, std::string_view Result, const std::string& Reason)
{
    // Appended piece by piece: GCC 12 takes a chain of + that begins with a literal for an overlapping copy.
    std::string line = "{";
    line += JsonPathMembers(Path);
    line += ", \"result\": ";
    line += JsonString(Result);
    line += ", \"reason\": ";
    line += Reason.empty() ? std::string("null") : JsonString(Reason);
    line += "}";
    return line;
}

std::string JsonSummaryLine(const TJsonSummary& Summary)
{
    std::string line = "{\"summary\": {";
    for (const auto& [name, count] : Summary.Counts)
        line += JsonString(name) + ": " + std::to_string(count) + ", ";
    line += std::string("\"found\": ") + (Summary.Found ? "true" : "false") + ", \"folders\": [";
    for (size_t i = 0; i < Summary.Folders.size(); ++i)
        line += (i ? ", {" : "{") + JsonPathMembers(Summary.Folders[i]) + "}";
    line += "], ";
    if (!Summary.StoppedBy.empty())
        line += "\"stopped\": " + JsonString(Summary.StoppedBy) + ", ";
    line += "\"status\": " + std::to_string(Summary.Status);
    if (!Summary.Files.empty()) {
        line += ", \"files\": [";
        for (size_t i = 0; i < Summary.Files.size(); ++i)
            line += (i ? ", {" : "{") + JsonPathMembers(Summary.Files[i]) + "}";
        line += "]";
    }
    return line + "}}";
}
