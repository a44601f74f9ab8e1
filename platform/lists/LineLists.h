// Stand-in for the platform's line lists: the plain string list and the lines of a memo's text.
#pragma once

#include "FileIO.h"
#include "TextCompare.h"

#include <cstddef>
#include <string>
#include <vector>

// What both kinds of line list offer. Items are 8-bit texts; any byte value is kept.
class TStrings {
public:
    virtual ~TStrings() = default;

    // Number of items.
    virtual int Count() const = 0;
    // Item `index` (0 to Count() - 1); another index raises EStringListError.
    virtual std::string Strings(int index) const = 0;
    // Appends the item (a sorted list puts it in its place instead; a memo raises EMemoCapacity when full).
    virtual void Add(const std::string& s) = 0;
    // Removes every item.
    virtual void Clear() = 0;
};

// A list of separate items. Sorted, it keeps every Add in the order of CompareText and refuses an item
// equal to one it holds (one that differs at most in letter case).
class TStringList : public TStrings {
public:
    int Count() const override { return static_cast<int>(items_.size()); }
    std::string Strings(int index) const override;
    void Add(const std::string& s) override;
    void Clear() override { items_.clear(); }

    // Puts the item before item `index` (Count() appends); index out of 0..Count() raises EStringListError,
    // and so does any Insert into a sorted list, whose order only Add may choose.
    void Insert(int index, const std::string& s);
    // Removes item `index`; an index out of 0..Count() - 1 raises EStringListError.
    void Delete(int index);
    // Orders the items by CompareText, once; items that compare equal keep their order.
    void Sort();
    // Whether the list keeps itself in order; switching it on sorts the items there are.
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);

private:
    void CheckIndex(int index, int limit) const;

    std::vector<std::string> items_;
    bool sorted_ = false;
};

// The lines of a memo: one text with CR LF between lines, as a multi-line edit box holds it.
// Capacity bounds the text's size in bytes; going past it raises "Text exceeds memo capacity".
class TMemoLines : public TStrings {
public:
    static constexpr size_t DefaultCapacity = size_t{1} << 30;  // 1 GiB

    explicit TMemoLines(size_t capacity = DefaultCapacity) : capacity_(capacity) {}

    // Lines of the text; a last line that is empty is not counted.
    int Count() const override;
    // Line `index` without its line break, whole.
    std::string Strings(int index) const override;
    // Appends the item as the new last line.
    void Add(const std::string& s) override;
    // Empties the text and gives its memory back.
    void Clear() override;

    // The text becomes the file's bytes with every line break (CR LF, lone CR, lone LF) made CR LF. The
    // file is reached as LocateFile does; one larger than the capacity is refused before it is read. A
    // load that fails leaves the text as it was.
    void LoadFromFile(const std::string& path);
    // The same from a file already open, for a caller that goes on to replace it.
    void LoadFrom(const TReadFile& file, const std::string& path);
    // The file is replaced by a new one holding the text's bytes as they stand (see ReplaceFile).
    void SaveToFile(const std::string& path) const;
    // The same for a file already located, with the access and attributes of `like` when given.
    void SaveTo(const TFileSpot& spot, const TReadFile* like = nullptr) const;

    // The whole text, lines joined with CR LF, as the memo holds it.
    const std::string& Text() const { return text_; }
    // Replaces the whole text, as it stands (no line breaks are changed); raises EMemoCapacity past Capacity.
    void SetText(const std::string& text);
    // The most bytes the text may hold.
    size_t Capacity() const { return capacity_; }
    void SetCapacity(size_t capacity) { capacity_ = capacity; }

private:
    void Reindex();
    void Index() const;
    void IndexFrom(size_t offset) const;

    std::string text_;
    // Offset of each line that begins in the text, the empty last one excluded; made when first asked for.
    mutable std::vector<size_t> lineStarts_;
    mutable bool indexed_ = true;
    size_t capacity_;
};

// Makes every line break of the bytes CR LF: CR LF stays one break, every other CR and LF is a break of its own.
std::string NormalizeLineBreaks(const std::string& bytes);
