// The folders the image import took pictures from, newest first, as its folder box offers them,
// and their stored form in section "HistoryImport" of the import dialog's settings ("importdlg").
//
// A folder is a pair: the caption the folder box shows and the path the folder is opened by (a
// file-system path or the unreadable path of a device folder). Stored form, one value per folder
// under "Path1" (newest), "Path2", ...: the path alone when the caption is the path; otherwise
// "'<caption>';'<B64><Base64 of the path>'" in double quotes. A caption that the quoted form
// cannot hold as it stands (an apostrophe, a line break, a leading "<B64>") is written as
// "<B64>" and its Base64 as well, and a path that the bare form cannot hold goes the quoted way,
// so every caption and path read back as written. Values that earlier versions wrote, also those
// whose caption holds an apostrophe, still read. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Object.h"

namespace orbenta {

class TCustomIniFile;
class TStringList;

inline constexpr const char* PathHistorySection = "HistoryImport";
// How many folders a load reads back; a save writes them all.
inline constexpr int32_t PathHistoryLoadLimit = 10;

class TPathHistoryItem : public TObject {
public:
    TPathHistoryItem() = default;
    TPathHistoryItem(std::string Caption, std::string Path) : Caption(std::move(Caption)), Path(std::move(Path)) {}

    std::string Caption;
    std::string Path;
};

class TPathHistoryList {
public:
    // False, changing nothing, when the caption or the path is empty. A folder already in the
    // list takes Caption and moves to the top; a new one is put on top.
    bool Add(const std::string& Caption, const std::string& Path);
    // The item of Path and its index; none and -1 when it is not listed or Path is empty.
    TPathHistoryItem* FindByPath(const std::string& Path, int32_t& Index);
    void Clear() { items_.clear(); }
    // Clears Strings, then adds every caption with its item as the string's object, newest first.
    // The objects stay this list's.
    void FillStrings(TStringList& Strings) const;

    // Replaces the list by the first PathHistoryLoadLimit folders stored in Ini; values that
    // hold no caption or no path are passed over.
    void LoadFromIni(const TCustomIniFile& Ini);
    // Erases the section, then writes every folder. The caller stores the ini (UpdateFile).
    void SaveToIni(TCustomIniFile& Ini) const;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const TPathHistoryItem& Item(int32_t Index) const { return *items_.at(static_cast<size_t>(Index)); }

private:
    std::vector<std::unique_ptr<TPathHistoryItem>> items_;
};

// The stored value of one folder, and the pair a stored value gives (false when it holds no
// caption or no path, or its path is damaged Base64).
std::string PathHistoryValue(const TPathHistoryItem& Item);
bool ParsePathHistoryValue(const std::string& Value, TPathHistoryItem& Item);

}  // namespace orbenta
