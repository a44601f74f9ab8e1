// The command line run's report for programs (--json): one JSON object per line, written as soon as it is
// known. The format is a promise to scripts (docs/json-output.md): members are added, never changed.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text as a JSON string, quotes included. A byte that is not valid UTF-8 becomes U+FFFD, and Lossless
// (when given) is set to false; control characters are escaped, also those JSON would allow raw.
std::string JsonString(std::string_view Text, bool* Lossless = nullptr);

// "path": ..., and, when the path is not valid UTF-8, "path_bytes": its bytes in hexadecimal, so that
// nothing of the name is lost.
std::string JsonPathMembers(const std::string& Path);

// {"path": ..., "result": ..., "reason": ...}: Reason empty gives null.
std::string JsonResultLine(const std::string& Path, std::string_view Result, const std::string& Reason);

struct TJsonSummary {
    std::vector<std::pair<std::string, int>> Counts;  // each result and the other counts, in order
    bool Found = false;                               // whether Netscape was found at all
    std::vector<std::string> Folders;                 // the folders searched
    int Status = 0;                                   // the exit status
    std::string StoppedBy;                            // the signal that stopped the run, or empty
    std::vector<std::string> Files;                   // the files given alone, in order
};

// {"summary": {...the counts..., "found": ..., "folders": [{"path": ...}, ...], "status": ...}}, with
// "stopped": the signal's name before "status" when a signal stopped the run, and "files": [{"path": ...},
// ...] after the status when files were given alone.
std::string JsonSummaryLine(const TJsonSummary& Summary);
