/*
 * Parses a cgroup quota text strictly, as two whole numbers, and divides them, keeping 0 apart as
 * the answer for no known limit.
 */
#include "Processors.h"

#include <algorithm>
#include <charconv>

unsigned ProcessorsOfQuota(std::string_view cpuMax)
{
    const size_t blank = cpuMax.find(' ');
    if (blank == std::string_view::npos)
        return 0;
    const std::string_view quotaText = cpuMax.substr(0, blank);
    std::string_view periodText = cpuMax.substr(blank + 1);
    // Each number must fill its text to the end, so the closing line break has to go first.
    while (!periodText.empty() && (periodText.back() == '\n' || periodText.back() == ' '))
        periodText.remove_suffix(1);
    unsigned long long quota = 0;
    unsigned long long period = 0;
    const auto quotaEnd = std::from_chars(quotaText.data(), quotaText.data() + quotaText.size(), quota);
    const auto periodEnd = std::from_chars(periodText.data(), periodText.data() + periodText.size(), period);
    if (quotaEnd.ec != std::errc() || quotaEnd.ptr != quotaText.data() + quotaText.size() ||
        periodEnd.ec != std::errc() || periodEnd.ptr != periodText.data() + periodText.size() || period == 0)
        return 0;  // "max", or a text not understood: no limit known
    // Rounds down: 250000 of 100000 gives 2. A quota of 50000 would give 0, which means no limit,
    // so it becomes 1.
    const unsigned long long whole = quota / period;
    return whole == 0 ? 1 : static_cast<unsigned>(std::min<unsigned long long>(whole, 1U << 16));
}
