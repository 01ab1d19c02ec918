// The runtime's string list: strings with an attached object each, optionally sorted, with the
// name=value, comma-text, delimited-text and text forms.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Object.h"

namespace orbenta {

class TStream;

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TObject {
public:
    TStringList() = default;
    TStringList(const TStringList& other);
    TStringList& operator=(const TStringList& other);
    ~TStringList() override = default;

    int Count() const { return static_cast<int>(items_.size()); }
    // Index errors raise EListError "List index out of bounds (i)".
    const std::string& Strings(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }
    void SetString(int index, const std::string& s);
    TObject* Objects(int index) const;
    void SetObject(int index, TObject* object);

    // Appends (or, when sorted, inserts in order); returns the index. With Sorted and dupIgnore an
    // existing equal string's index is returned; dupError raises EListError
    // "String list does not allow duplicates".
    int Add(const std::string& s);
    int AddObject(const std::string& s, TObject* object);
    void AddStrings(const TStringList& other);
    // Inserting into a sorted list raises EListError "Operation not allowed on sorted list".
    void Insert(int index, const std::string& s);
    void InsertObject(int index, const std::string& s, TObject* object);
    virtual void Delete(int index);
    virtual void Clear();
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void Assign(const TStringList& other);  // strings, objects and the list's options
    bool Equals(const TStringList& other) const;

    // -1 when not found. Uses binary search when sorted.
    int IndexOf(std::string_view s) const;
    int IndexOfName(std::string_view name) const;
    int IndexOfObject(const TObject* object) const;
    // Sorted lookup: true with the index of the match, false with the insertion index.
    bool Find(std::string_view s, int& index) const;
    void Sort();
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates d) { duplicates_ = d; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool caseSensitive);

    // Name=value items.
    std::string Names(int index) const;
    std::string Values(std::string_view name) const;
    // Setting an empty value deletes the item; a new name is appended (a sorted list puts the
    // changed or new item where it sorts). Values of a missing name is "".
    void SetValue(std::string_view name, const std::string& value);
    std::string ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const std::string& value);
    char NameValueSeparator = '=';

    // Delimited forms: items separated by Delimiter; an item that holds a blank or control
    // character (unless StrictDelimiter), the delimiter or the quote character is quoted, inner
    // quotes doubled; a list of one empty item is written as two quotes. Reading takes quoted
    // items, and unquoted ones up to the delimiter or (unless StrictDelimiter) a blank.
    char Delimiter = ',';
    char QuoteChar = '"';
    bool StrictDelimiter = false;
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view text);
    // The delimited form with ',' and '"' whatever Delimiter and QuoteChar say.
    std::string CommaText() const;
    void SetCommaText(std::string_view text);

    // Lines joined with LineBreak, each followed by it; reading splits at CR LF, LF or CR (or,
    // when LineBreak is some other text, at that text); a final line break adds no empty line.
    std::string LineBreak = "\r\n";
    std::string Text() const;
    void SetText(std::string_view text);

    // The bytes from the stream's position on, as they are (UTF-8); a UTF-8 BOM is skipped.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

protected:
    // <0, 0, >0; honours CaseSensitive.
    virtual int CompareStrings(std::string_view a, std::string_view b) const;

private:
    struct Item {
        std::string text;
        TObject* object = nullptr;
    };
    void CheckIndex(int index) const;
    void InsertItem(int index, const std::string& s, TObject* object);
    std::string DelimitedTextWith(char delimiter, char quoteChar) const;
    void SetDelimitedTextWith(std::string_view text, char delimiter, char quoteChar);

    std::vector<Item> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
};

// Most callers take the abstract string list; here there is one implementation.
using TStrings = TStringList;

// Adds the items of Content to Strings and returns how many were added. Items are separated by
// the characters of Separators, CR and LF; the characters of WhiteSpace, CR and LF are skipped
// at the start of each item; empty items are not added; a part in single or double quotes is
// kept together with its quotes, separators inside it included. A NUL ends the content.
int ExtractStrings(std::string_view Separators, std::string_view WhiteSpace, std::string_view Content,
                   TStrings& Strings);

}  // namespace orbenta
