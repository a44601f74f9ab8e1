#include "LineLists.h"

#include "Exceptions.h"

#include <algorithm>
#include <numeric>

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
    std::vector<TextSortKey> keys;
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

int TMemoLines::Count() const
{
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
    const std::string addition = startsFresh ? s + CRLF : CRLF + s;
    if (addition.size() > capacity_ - std::min(capacity_, text_.size()))
        throw EMemoCapacity();
    const size_t lineStart = startsFresh ? text_.size() : text_.size() + 2;
    text_ += addition;
    IndexFrom(lineStart);
}

void TMemoLines::Clear()
{
    text_.clear();
    lineStarts_.clear();
}

void TMemoLines::SetText(const std::string& text)
{
    if (text.size() > capacity_)
        throw EMemoCapacity();
    text_ = text;
    lineStarts_.clear();
    IndexFrom(0);
}

void TMemoLines::IndexFrom(size_t offset)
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

void TMemoLines::LoadFrom(const TReadFile& file, const std::string& path)
{
    SetText(NormalizeLineBreaks(ReadAll(file, path, capacity_)));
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
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            out += CRLF;
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += CRLF;
        } else {
            out += c;
        }
    }
    return out;
}
