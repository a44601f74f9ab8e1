#include "LineLists.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace {

constexpr char CRLF[] = "\r\n";

bool EndsWithCRLF(const std::string& s)
{
    return s.size() >= 2 && s.compare(s.size() - 2, 2, CRLF) == 0;
}

}  // namespace

// ---- TStringList ----

void TStringList::CheckIndex(int index, int limit) const
{
    if (index < 0 || index > limit)
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

std::string TStringList::Strings(int index) const
{
    CheckIndex(index, Count() - 1);
    return items_[static_cast<size_t>(index)];
}

void TStringList::Add(const std::string& s)
{
    if (!sorted_) {
        items_.push_back(s);
        return;
    }
    const auto pos =
        std::lower_bound(items_.begin(), items_.end(), s,
                         [](const std::string& item, const std::string& v) { return CompareText(item, v) < 0; });
    if (pos != items_.end() && CompareText(*pos, s) == 0)
        return;  // an equal item is already there: a sorted list holds each text once
    items_.insert(pos, s);
}

void TStringList::Insert(int index, const std::string& s)
{
    if (sorted_)
        throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(index, Count());
    items_.insert(items_.begin() + index, s);
}

void TStringList::Delete(int index)
{
    CheckIndex(index, Count() - 1);
    items_.erase(items_.begin() + index);
}

void TStringList::Sort()
{
    // One key per item, so each comparison of the sort is a cheap compare of two keys.
    std::vector<TTextSortKey> keys;
    keys.reserve(items_.size());
    for (const std::string& s : items_)
        keys.push_back(MakeTextSortKey(s));
    std::vector<size_t> order(items_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return CompareTextSortKeys(keys[a], keys[b]) < 0; });
    std::vector<std::string> sorted;
    sorted.reserve(items_.size());
    for (size_t i : order)
        sorted.push_back(std::move(items_[i]));
    items_ = std::move(sorted);
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted && !sorted_)
        Sort();
    sorted_ = sorted;
}

// ---- TMemoLines ----

namespace {

// Room kept after a loaded text for the lines a caller appends, so that an append does not copy the text.
constexpr size_t AppendRoom = 4096;

// Appends `piece` with every line break made CR LF. `afterCR` carries a CR that ended the piece before:
// an LF that begins this piece belongs to it.
void AppendNormalized(std::string& out, std::string_view piece, bool& afterCR)
{
    size_t i = afterCR && !piece.empty() && piece[0] == '\n' ? 1 : 0;
    afterCR = false;
    while (i < piece.size()) {
        const size_t brk = piece.find_first_of("\r\n", i);
        if (brk == std::string_view::npos) {
            out.append(piece.substr(i));
            return;
        }
        out.append(piece.substr(i, brk - i));
        out.append(CRLF);
        i = brk + 1;
        if (piece[brk] == '\r') {
            if (i == piece.size())
                afterCR = true;
            else if (piece[i] == '\n')
                ++i;
        }
    }
}

}  // namespace

int TMemoLines::Count() const
{
    Index();
    return static_cast<int>(lineStarts_.size());
}

std::string TMemoLines::Strings(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    const size_t begin = lineStarts_[static_cast<size_t>(index)];
    size_t end;
    if (static_cast<size_t>(index) + 1 < lineStarts_.size())
        end = lineStarts_[static_cast<size_t>(index) + 1] - 2;
    else
        end = EndsWithCRLF(text_) ? text_.size() - 2 : text_.size();
    return text_.substr(begin, end - begin);
}

void TMemoLines::Add(const std::string& s)
{
    const bool startsFresh = text_.empty() || EndsWithCRLF(text_);
    const size_t addition = s.size() + 2;
    if (addition > capacity_ - std::min(capacity_, text_.size()))
        throw EMemoCapacity();
    const size_t lineStart = startsFresh ? text_.size() : text_.size() + 2;
    if (!startsFresh)
        text_ += CRLF;
    text_ += s;
    if (startsFresh)
        text_ += CRLF;
    if (indexed_)
        IndexFrom(lineStart);
}

// The memory goes too: a work list that held a large file does not keep it once emptied.
void TMemoLines::Clear()
{
    std::string().swap(text_);
    std::vector<size_t>().swap(lineStarts_);
    indexed_ = true;
}

void TMemoLines::SetText(const std::string& text)
{
    if (text.size() > capacity_)
        throw EMemoCapacity();
    text_ = text;
    Reindex();
}

void TMemoLines::Reindex()
{
    std::vector<size_t>().swap(lineStarts_);
    indexed_ = false;
}

// The lines are found only when asked for: a file that is only searched and saved never needs them.
void TMemoLines::Index() const
{
    if (!indexed_) {
        indexed_ = true;
        IndexFrom(0);
    }
}

void TMemoLines::IndexFrom(size_t offset) const
{
    size_t start = offset;
    while (start < text_.size()) {
        lineStarts_.push_back(start);
        const size_t brk = text_.find(CRLF, start);
        if (brk == std::string::npos)
            break;
        start = brk + 2;
    }
}

void TMemoLines::LoadFromFile(const std::string& path)
{
    LoadFrom(OpenForReading(LocateFile(path)), path);
}

// The line breaks are made CR LF piece by piece as the file is read, so the file's bytes are never held
// beside its text. Room for the breaks that grow from one byte to two is kept, and for an appended line.
void TMemoLines::LoadFrom(const TReadFile& file, const std::string& path)
{
    if (file.Size > capacity_)
        throw EMemoCapacity();
    std::string text;
    text.reserve(static_cast<size_t>(std::min<uint64_t>(file.Size + file.Size / 8, capacity_)) + AppendRoom);
    bool afterCR = false;
    ReadInPieces(file, path, capacity_, [&](std::string_view piece) {
        AppendNormalized(text, piece, afterCR);
        if (text.size() > capacity_)
            throw EMemoCapacity();
    });
    text_.swap(text);
    Reindex();
}

void TMemoLines::SaveToFile(const std::string& path) const
{
    SaveTo(LocateFile(path));
}

void TMemoLines::SaveTo(const TFileSpot& spot, const TReadFile* like) const
{
    ReplaceFile(spot, text_, like);
}

std::string NormalizeLineBreaks(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 32);
    bool afterCR = false;
    AppendNormalized(out, bytes, afterCR);
    return out;
}
