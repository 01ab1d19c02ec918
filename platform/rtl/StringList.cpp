/*
 * Holds an ordered vector of strings, each with an object pointer, and turns it into delimited
 * text, line text, streams and files and back. Reading runs from LoadFromFile through
 * LoadFromStream and SetText to Add, so loaded lines meet the same ordering and duplicate rules as
 * single additions. While sorted_ is set, AddObject asks Find for the position, and Find's binary
 * search counts on items_ being in CompareStrings order. That order depends on caseSensitive_, so
 * changing the option on a sorted list sorts it again. Name=value access works on the item texts
 * themselves and keeps no separate index.
 */
#include "platform/rtl/StringList.h"

#include <algorithm>
#include <numeric>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

[[noreturn]] void SortedListError()
{
    throw EListError("Operation not allowed on sorted list");
}

bool IsSpaceOrControl(char c)
{
    // Where char is signed, bytes of 0x80 and above, as in UTF-8 text, would be negative without
    // the cast and count as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

TStringList::TStringList(const TStringList& other) : TObject(other)
{
    Assign(other);
}

TStringList& TStringList::operator=(const TStringList& other)
{
    Assign(other);
    return *this;
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count()) throw EListError::IndexOutOfBounds(index);
}

// The reference points into items_: an insertion, deletion or sort can leave it dangling or on
// another string, so copy the text before changing the list.
const std::string& TStringList::Strings(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].text;
}

void TStringList::SetString(int index, const std::string& s)
{
    // A text written in place could break the order Find searches by, so a sorted list refuses it.
    if (sorted_) SortedListError();
    CheckIndex(index);
    items_[static_cast<size_t>(index)].text = s;
}

TObject* TStringList::Objects(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].object;
}

void TStringList::SetObject(int index, TObject* object)
{
    // Objects play no part in the order, so a sorted list accepts this too.
    CheckIndex(index);
    items_[static_cast<size_t>(index)].object = object;
}

int TStringList::Add(const std::string& s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const std::string& s, TObject* object)
{
    // Count() is the append position and stands for an unsorted list. For a sorted one Find
    // overwrites it, with the insertion position when it returns false.
    int index = Count();
    if (sorted_ && Find(s, index)) {
        switch (duplicates_) {
        // The stored item stays as it was; the object passed in is not attached to it.
        case TDuplicates::dupIgnore: return index;
        case TDuplicates::dupError: throw EListError("String list does not allow duplicates");
        case TDuplicates::dupAccept: break;
        }
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::AddStrings(const TStringList& other)
{
    // Copy first: other may be this list.
    const std::vector<Item> items = other.items_;
    // Going through AddObject lets a sorted list merge the items in order and apply duplicates_ to
    // each.
    for (const Item& item : items) AddObject(item.text, item.object);
}

void TStringList::Insert(int index, const std::string& s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const std::string& s, TObject* object)
{
    if (sorted_) SortedListError();
    // Unlike in CheckIndex, index == Count() is allowed, and appends.
    if (index < 0 || index > Count()) throw EListError::IndexOutOfBounds(index);
    InsertItem(index, s, object);
}

void TStringList::InsertItem(int index, const std::string& s, TObject* object)
{
    // The Item, with its own copy of the text, is built before the vector shifts anything, so s
    // may refer to a string in this list. Both callers make sure that index lies in 0..Count().
    items_.insert(items_.begin() + index, Item{s, object});
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    // Only the pointer goes with the item; the object it refers to is not destroyed here.
    items_.erase(items_.begin() + index);
}

void TStringList::Clear()
{
    items_.clear();
}

void TStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
}

void TStringList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex) return;
    // Checked before anything changes, so a refused move loses no item.
    if (sorted_) SortedListError();
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    Item item = std::move(items_[static_cast<size_t>(curIndex)]);
    // newIndex is the final position, counted after the removal: moving 0 to 2 in A, B, C first
    // leaves B, C, and inserting at 2 gives B, C, A.
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, std::move(item));
}

void TStringList::Assign(const TStringList& other)
{
    if (&other == this) return;
    // Copied straight across rather than added one by one, as the order of the items belongs with
    // the options taken over below. Both lists then point to the same objects.
    items_ = other.items_;
    sorted_ = other.sorted_;
    caseSensitive_ = other.caseSensitive_;
    duplicates_ = other.duplicates_;
    NameValueSeparator = other.NameValueSeparator;
    Delimiter = other.Delimiter;
    QuoteChar = other.QuoteChar;
    StrictDelimiter = other.StrictDelimiter;
    LineBreak = other.LineBreak;
}

bool TStringList::Equals(const TStringList& other) const
{
    if (Count() != other.Count()) return false;
    for (size_t i = 0; i < items_.size(); ++i) {
        // Bytes must match exactly, whatever caseSensitive_ says; attached objects are not
        // compared.
        if (items_[i].text != other.items_[i].text) return false;
    }
    return true;
}

int TStringList::IndexOf(std::string_view s) const
{
    if (sorted_) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (size_t i = 0; i < items_.size(); ++i) {
        if (CompareStrings(items_[i].text, s) == 0) return static_cast<int>(i);
    }
    return -1;
}

int TStringList::IndexOfName(std::string_view name) const
{
    // A linear scan even in a sorted list, returning the first match. Items without a separator
    // are passed over, and only the part before the first separator is the name: "a" in "a=b=c".
    for (size_t i = 0; i < items_.size(); ++i) {
        const std::string& text = items_[i].text;
        const size_t separator = text.find(NameValueSeparator);
        if (separator != std::string::npos && CompareStrings(std::string_view(text).substr(0, separator), name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TStringList::IndexOfObject(const TObject* object) const
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].object == object) return static_cast<int>(i);
    }
    return -1;
}

bool TStringList::Find(std::string_view s, int& index) const
{
    // With dupAccept the search goes on to the first of equal strings, so a new equal string
    // is inserted before them.
    bool found = false;
    // The items must be in CompareStrings order; IndexOf and AddObject come here only when sorted_
    // is set.
    int low = 0, high = Count() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int c = CompareStrings(items_[static_cast<size_t>(middle)].text, s);
        if (c < 0) {
            low = middle + 1;
        } else {
            // On a match without dupAccept, low moves onto the match and so passes high, which
            // ends the loop. With dupAccept the search narrows leftwards: looking for b in a, b,
            // b, c tests index 1, then 0, and ends with low = 1.
            high = middle - 1;
            if (c == 0) {
                found = true;
                if (duplicates_ != TDuplicates::dupAccept) low = middle;
            }
        }
    }
    // Without a match, low is the first item greater than s, or Count() if there is none, so
    // inserting there keeps the order.
    index = low;
    return found;
}

void TStringList::Sort()
{
    CustomSort([](const TStringList& list, int a, int b) {
        return list.CompareStrings(list.items_[static_cast<size_t>(a)].text, list.items_[static_cast<size_t>(b)].text);
    });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare)
{
    // A sorted list is in order already (the runtime sorts only unsorted lists here).
    if (sorted_ || items_.size() < 2) return;
    // The comparison sees the list unchanged while an order of its indices is sorted.
    std::vector<int> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    // Items that compare equal keep their relative order. Only the sign of the callback's result
    // is used, and it must order the items consistently.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(items_.size());
    // order holds each index once, so no item is moved from twice.
    for (int i : order) sorted.push_back(std::move(items_[static_cast<size_t>(i)]));
    items_ = std::move(sorted);
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted == sorted_) return;
    // This has to run while sorted_ is still false, because CustomSort returns at once on a sorted
    // list. Turning the flag off leaves the items where they are.
    if (sorted) Sort();
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == caseSensitive_) return;
    caseSensitive_ = caseSensitive;
    if (sorted_) {
        // The order depends on the comparison: sort again.
        sorted_ = false;
        // With the flag still set, SetSorted would see no change and return without sorting.
        SetSorted(true);
    }
}

// Sort, Find, IndexOf and IndexOfName share this comparison, so an override changes ordering and
// lookup together.
int TStringList::CompareStrings(std::string_view a, std::string_view b) const
{
    return caseSensitive_ ? CompareStr(a, b) : CompareText(a, b);
}

// --- Name=value items ---------------------------------------------------------------------

std::string TStringList::Names(int index) const
{
    const std::string& text = Strings(index);
    const size_t separator = text.find(NameValueSeparator);
    return separator == std::string::npos ? std::string() : text.substr(0, separator);
}

std::string TStringList::Values(std::string_view name) const
{
    const int index = IndexOfName(name);
    // A missing name and an item such as "a=" look alike to the caller; IndexOfName tells them
    // apart.
    return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStringList::SetValue(std::string_view name, const std::string& value)
{
    const int index = IndexOfName(name);
    if (value.empty()) {
        if (index >= 0) Delete(index);
        return;
    }
    const std::string item = std::string(name) + NameValueSeparator + value;
    if (sorted_) {
        // A sorted list cannot change an item in place; the new item goes where it sorts.
        TObject* object = nullptr;
        if (index >= 0) {
            // Taken before Delete drops it from the list, so that the rebuilt item keeps its
            // object.
            object = Objects(index);
            Delete(index);
        }
        AddObject(item, object);
    } else if (index >= 0) {
        // Only the text is replaced, so the item keeps its position and object.
        items_[static_cast<size_t>(index)].text = item;
    } else {
        Add(item);
    }
}

std::string TStringList::ValueFromIndex(int index) const
{
    // A negative index (IndexOfName found nothing) gives an empty value.
    if (index < 0) return {};
    const std::string& text = Strings(index);
    const size_t separator = text.find(NameValueSeparator);
    // Later separators belong to the value: "a=b=c" gives "b=c". An item without a separator has
    // an empty value, not its whole text.
    return separator == std::string::npos ? std::string() : text.substr(separator + 1);
}

void TStringList::SetValueFromIndex(int index, const std::string& value)
{
    if (value.empty()) {
        if (index >= 0) Delete(index);
        return;
    }
    if (index < 0) {
        // With no item to change, one with an empty name is added, such as "=x".
        Add(std::string(1, NameValueSeparator) + value);
        return;
    }
    // Names raises on an index past the end before anything is changed, so the direct access to
    // items_ below needs no check.
    const std::string item = Names(index) + NameValueSeparator + value;
    if (sorted_) {
        TObject* object = Objects(index);
        Delete(index);
        AddObject(item, object);
    } else {
        items_[static_cast<size_t>(index)].text = item;
    }
}

// --- Delimited and text forms -------------------------------------------------------------

std::string TStringList::DelimitedText() const
{
    return DelimitedTextWith(Delimiter, QuoteChar);
}

void TStringList::SetDelimitedText(std::string_view text)
{
    SetDelimitedTextWith(text, Delimiter, QuoteChar);
}

std::string TStringList::CommaText() const
{
    return DelimitedTextWith(',', '"');
}

void TStringList::SetCommaText(std::string_view text)
{
    SetDelimitedTextWith(text, ',', '"');
}

std::string TStringList::DelimitedTextWith(char delimiter, char quoteChar) const
{
    // A lone empty item is quoted, or it would read back as no item at all.
    if (items_.size() == 1 && items_[0].text.empty()) return std::string(2, quoteChar);
    std::string result;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) result += delimiter;
        const std::string& text = items_[i].text;
        // These are the characters at which SetDelimitedTextWith splits or unquotes, so the two
        // must change together. With ',' and '"' and StrictDelimiter off, the items a, b c and d"e
        // become a,"b c","d""e".
        const bool quote = std::any_of(text.begin(), text.end(), [&](char c) {
            return c == quoteChar || c == delimiter || (!StrictDelimiter && IsSpaceOrControl(c));
        });
        result += quote ? AnsiQuotedStr(text, quoteChar) : text;
    }
    return result;
}

void TStringList::SetDelimitedTextWith(std::string_view text, char delimiter, char quoteChar)
{
    Clear();
    const size_t n = text.size();
    size_t p = 0;
    auto skipBlanks = [&] {
        if (!StrictDelimiter) {
            while (p < n && IsSpaceOrControl(text[p])) ++p;
        }
    };
    skipBlanks();
    while (p < n) {
        std::string item;
        // A quote character opens a quoted item only at its start; further on in an unquoted item
        // it is plain text.
        if (text[p] == quoteChar) {
            // A quoted item: doubled quotes stand for one; it ends at the closing quote.
            ++p;
            while (p < n) {
                if (text[p] == quoteChar) {
                    if (p + 1 < n && text[p + 1] == quoteChar) {
                        item += quoteChar;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const size_t start = p;
            while (p < n && text[p] != delimiter && (StrictDelimiter || !IsSpaceOrControl(text[p]))) ++p;
            // The item is empty when p already stands on a delimiter: "a,,b" gives a, an empty
            // item and b.
            item.assign(text.substr(start, p - start));
        }
        Add(item);
        // No delimiter has to follow: unless StrictDelimiter is set, blanks alone separate items
        // too, so "a b" gives two.
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            // A delimiter at the very end stands for a last, empty item.
            if (p + 1 == n) Add(std::string());
            ++p;
            skipBlanks();
        }
    }
}

std::string TStringList::Text() const
{
    size_t length = 0;
    // The length is added up first so that the result is allocated once.
    for (const Item& item : items_) length += item.text.size() + LineBreak.size();
    std::string result;
    result.reserve(length);
    for (const Item& item : items_) {
        result += item.text;
        result += LineBreak;
    }
    return result;
}

void TStringList::SetText(std::string_view text)
{
    Clear();
    const size_t n = text.size();
    size_t p = 0;
    // The usual line breaks all split; any other LineBreak splits only where it occurs.
    if (LineBreak.empty() || LineBreak == "\r\n" || LineBreak == "\n" || LineBreak == "\r") {
        while (p < n) {
            const size_t start = p;
            while (p < n && text[p] != '\r' && text[p] != '\n') ++p;
            Add(std::string(text.substr(start, p - start)));
            // CR is tested before LF so that CR LF counts as one break, while LF LF leaves an
            // empty line: "a\r\nb\n\nc" gives a, b, an empty line and c.
            if (p < n && text[p] == '\r') ++p;
            if (p < n && text[p] == '\n') ++p;
        }
        return;
    }
    while (p < n) {
        const size_t found = text.find(LineBreak, p);
        const size_t end = found == std::string_view::npos ? n : found;
        Add(std::string(text.substr(p, end - p)));
        p = found == std::string_view::npos ? n : end + LineBreak.size();
    }
}

void TStringList::LoadFromStream(TStream& stream)
{
    std::string bytes;
    const int64_t size = stream.Size();
    if (size >= 0) {
        const int64_t position = stream.Position();
        // At or past the end nothing is read, and SetText then leaves the list empty.
        if (size > position) {
            bytes.resize(static_cast<size_t>(size - position));
            stream.ReadBuffer(bytes.data(), size - position);
        }
    } else {
        // With a negative size there is no length to allocate for, so blocks are read until Read
        // returns 0 or less.
        char buffer[16 * 1024];
        for (;;) {
            const int64_t got = stream.Read(buffer, sizeof buffer);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<size_t>(got));
        }
    }
    // The list is cleared only in SetText, after reading is done, so an exception from the stream
    // leaves the old items in place.
    std::string_view text(bytes);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    SetText(text);
}

void TStringList::SaveToStream(TStream& stream) const
{
    // The text is written without a BOM.
    const std::string text = Text();
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStringList::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TStringList::SaveToFile(const std::string& fileName) const
{
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

int ExtractStrings(std::string_view Separators, std::string_view WhiteSpace, std::string_view Content,
                   TStrings& Strings)
{
    // Without a NUL, find gives npos and substr keeps the whole content.
    Content = Content.substr(0, Content.find('\0'));
    auto isIn = [](std::string_view set, char c) { return set.find(c) != std::string_view::npos || c == '\r' || c == '\n'; };
    auto isQuote = [](char c) { return c == '\'' || c == '"'; };
    int added = 0;
    size_t pos = 0;
    char quote = 0;  // the open quote, 0 outside quotes
    while (pos < Content.size()) {
        while (pos < Content.size() && isIn(WhiteSpace, Content[pos])) ++pos;
        const size_t head = pos;
        // A quote switches the state and scanning goes on, so one item may mix bare and quoted
        // parts. With separator "," and white space " ", the content a, 'b,c' gives a and 'b,c'
        // and returns 2. An unclosed quote runs to the end of the content.
        for (;;) {
            while (pos < Content.size() &&
                   (quote ? Content[pos] != quote : !isIn(Separators, Content[pos]) && !isQuote(Content[pos])))
                ++pos;
            if (pos >= Content.size() || !isQuote(Content[pos])) break;
            if (quote == 0)
                quote = Content[pos];
            else if (quote == Content[pos])
                quote = 0;
            ++pos;
        }
        if (pos > head) {
            Strings.Add(std::string(Content.substr(head, pos - head)));
            ++added;
        }
        // After the last item this may step one past the end, which the loop condition allows for.
        ++pos;  // past the separator
    }
    return added;
}

}  // namespace orbenta
