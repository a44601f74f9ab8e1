// Stand-in for the run-time library's file name masks ("*.txt", "prefs.js"), matched as the system matches
// names: letter case ignored by its own rules. The match is shared; each twin supplies its upper case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A name pattern: letter case ignored, "*" any run of characters, "?" one character; "*.*" matches every
// name, with or without a dot.
class TNameMask {
public:
    // Prepares the mask once for many names.
    explicit TNameMask(std::string_view mask);
    // Whether the name matches.
    bool Matches(std::string_view name) const;

private:
    bool matchesAll_ = false;
    bool ascii_ = true;
    size_t literal_ = 0;  // with no wildcard, the mask's length in code points, which a match shares
    std::string mask_;
    std::string asciiUpper_;                       // the mask upper-cased, when it is all ASCII
    mutable std::optional<std::u32string> upper_;  // the mask as upper-cased code points, once a name needs them
};

// One name against one mask.
bool MatchesMask(std::string_view name, std::string_view mask);

// Every character of the text in upper case as this system's names compare (ICU's simple mapping; on
// Windows the invariant rules of the system's own name comparison); bytes that are not UTF-8 stay code
// points of their own, matching only themselves. Supplied by each twin, for the mask's slow path.
std::u32string UpperCodePoints(std::string_view s);
