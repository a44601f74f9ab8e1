// What both systems share of the files reached through open folders: the whole reads and writes over the
// twins' calls, and the test seams the twins call at each step (FileIOTwins.h).
#include "FileIO.h"

#include "FileIOTwins.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace {

std::function<void()>& SaveStepHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<int()>& ReadFaultHook()
{
    static std::function<int()> hook;
    return hook;
}

std::function<void(TChangePoint)>& ChangePointHook()
{
    static std::function<void(TChangePoint)> hook;
    return hook;
}

}  // namespace

void SaveStep()
{
    if (SaveStepHook())
        SaveStepHook()();
}

int ReadFault()
{
    return ReadFaultHook() ? ReadFaultHook()() : 0;
}

void ChangePoint(TChangePoint point)
{
    if (ChangePointHook())
        ChangePointHook()(point);
}

void SetSaveStepHook(std::function<void()> hook)
{
    SaveStepHook() = std::move(hook);
}

void SetReadFaultHook(std::function<int()> hook)
{
    ReadFaultHook() = std::move(hook);
}

void SetChangePointHook(std::function<void(TChangePoint)> hook)
{
    ChangePointHook() = std::move(hook);
}

// ---- temporary names ----

namespace {

constexpr size_t MaxNameLength = 255;
constexpr char TemporaryMark[] = ".unblurbed-";
constexpr char TemporaryLetterSet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// ".prefs.js.unblurbed-": what every temporary name for `name` begins with.
std::string TemporaryStem(const std::string& name)
{
    const size_t room = MaxNameLength - 1 - (sizeof TemporaryMark - 1) - TemporaryLetters;
    std::string stem = ".";
    stem.append(name, 0, room);
    stem += TemporaryMark;
    return stem;
}

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string TemporaryNameOf(const std::string& name, const unsigned char (&random)[TemporaryLetters])
{
    std::string result = TemporaryStem(name);
    for (const unsigned char r : random)
        result += TemporaryLetterSet[r % (sizeof TemporaryLetterSet - 1)];
    return result;
}

bool IsTemporaryNameOf(std::string_view entry, const std::string& name)
{
    const std::string stem = TemporaryStem(name);
    return entry.size() == stem.size() + TemporaryLetters && entry.substr(0, stem.size()) == stem &&
           std::all_of(entry.begin() + static_cast<ptrdiff_t>(stem.size()), entry.end(), IsLetterOrDigit);
}

// ---- whole reads and writes ----

std::string ReadAll(const TReadFile& file, const std::string& path, uint64_t limit)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(std::min(file.Size, limit)));
    ReadInPieces(file, path, limit, [&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

std::string ReadFileBytes(const std::string& path)
{
    const TFileSpot spot = LocateFile(path);
    return ReadAll(OpenForReading(spot), path, std::numeric_limits<uint64_t>::max());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    ReplaceFile(LocateFile(path), bytes);
}
