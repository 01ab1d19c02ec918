#include "exchange/import/PathHistory.h"

#include <algorithm>
#include <string_view>

#include "foundation/util/Base64.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

namespace {

constexpr std::string_view EncodedMark = "<B64>";
// Where the quoted caption ends and the encoded path begins. A Base64 text holds neither ";" nor
// an apostrophe, so the last of these marks in a value is the real one.
constexpr std::string_view EncodedPathStart = ";'<B64>";

bool HoldsControl(std::string_view Text)
{
    return std::any_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Whether the path, stored bare, reads back as itself: nothing the reader splits, unquotes or
// decodes, and nothing the ini file would trim or refuse.
bool StorableBare(std::string_view Path)
{
    return !Path.empty() && static_cast<unsigned char>(Path.front()) > 0x20 &&
           static_cast<unsigned char>(Path.back()) > 0x20 && Path.find_first_of(";'\"") == std::string_view::npos &&
           !HoldsControl(Path) && !Path.starts_with(EncodedMark);
}

// Whether the caption can stand between the single quotes as it is.
bool StorableQuoted(std::string_view Caption)
{
    return Caption.find('\'') == std::string_view::npos && !HoldsControl(Caption) && !Caption.starts_with(EncodedMark);
}

std::string_view Unquoted(std::string_view Part)
{
    if (Part.size() > 1 && Part.front() == '\'' && Part.back() == '\'') return Part.substr(1, Part.size() - 2);
    return Part;
}

// The first ";" outside single quotes, each quote switching between inside and outside.
size_t SeparatorOutsideQuotes(std::string_view Value)
{
    bool inside = false;
    for (size_t i = 0; i < Value.size(); ++i) {
        if (Value[i] == '\'')
            inside = !inside;
        else if (Value[i] == ';' && !inside)
            return i;
    }
    return std::string_view::npos;
}

}  // namespace

std::string PathHistoryValue(const TPathHistoryItem& Item)
{
    // Paths are compared as they are written: two folders whose names differ in case are two.
    if (Item.Caption == Item.Path && StorableBare(Item.Path)) return Item.Path;
    const std::string caption =
        StorableQuoted(Item.Caption) ? Item.Caption : std::string(EncodedMark) + EncodeBase64(Item.Caption);
    return "\"'" + caption + "';'" + std::string(EncodedMark) + EncodeBase64(Item.Path) + "'\"";
}

bool ParsePathHistoryValue(const std::string& Value, TPathHistoryItem& Item)
{
    std::string_view value = Value;
    // A plain ini file drops the enclosing double quotes; one that keeps them hands them on here.
    if (value.size() > 1 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);

    std::string_view caption = value;
    std::string_view path = value;
    // Earlier versions quoted a caption with an apostrophe as it was, which the quote rule below
    // cannot split; the encoded path still shows where the caption ends.
    size_t separator = value.ends_with('\'') ? value.rfind(EncodedPathStart) : std::string_view::npos;
    if (separator == std::string_view::npos) separator = SeparatorOutsideQuotes(value);
    if (separator != std::string_view::npos) {
        caption = Unquoted(value.substr(0, separator));
        path = Unquoted(value.substr(separator + 1));
    }
    if (caption.empty() || path.empty()) return false;

    std::string decodedPath(path);
    if (path.starts_with(EncodedMark) && !TryDecodeBase64(path.substr(EncodedMark.size()), decodedPath)) return false;
    if (decodedPath.empty()) return false;
    std::string decodedCaption(caption);
    // A caption written before encoding existed may begin with the mark itself: kept as it stands.
    if (caption.starts_with(EncodedMark) && !TryDecodeBase64(caption.substr(EncodedMark.size()), decodedCaption))
        decodedCaption = caption;
    if (decodedCaption.empty()) return false;
    Item.Caption = std::move(decodedCaption);
    Item.Path = std::move(decodedPath);
    return true;
}

bool TPathHistoryList::Add(const std::string& Caption, const std::string& Path)
{
    if (Caption.empty() || Path.empty()) return false;
    int32_t index = -1;
    std::unique_ptr<TPathHistoryItem> item;
    if (FindByPath(Path, index)) {
        item = std::move(items_[static_cast<size_t>(index)]);
        items_.erase(items_.begin() + index);
        item->Caption = Caption;
    } else {
        item = std::make_unique<TPathHistoryItem>(Caption, Path);
    }
    items_.insert(items_.begin(), std::move(item));
    return true;
}

TPathHistoryItem* TPathHistoryList::FindByPath(const std::string& Path, int32_t& Index)
{
    Index = -1;
    if (Path.empty()) return nullptr;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Path == Path) {
            Index = static_cast<int32_t>(i);
            return items_[i].get();
        }
    return nullptr;
}

void TPathHistoryList::FillStrings(TStringList& Strings) const
{
    Strings.Clear();
    for (const auto& item : items_) Strings.AddObject(item->Caption, item.get());
}

void TPathHistoryList::LoadFromIni(const TCustomIniFile& Ini)
{
    Clear();
    for (int32_t number = 1; number <= PathHistoryLoadLimit; ++number) {
        const std::string value = Ini.ReadString(PathHistorySection, "Path" + std::to_string(number), "");
        auto item = std::make_unique<TPathHistoryItem>();
        if (ParsePathHistoryValue(value, *item)) items_.push_back(std::move(item));
    }
}

void TPathHistoryList::SaveToIni(TCustomIniFile& Ini) const
{
    Ini.EraseSection(PathHistorySection);
    for (size_t i = 0; i < items_.size(); ++i)
        Ini.WriteString(PathHistorySection, "Path" + std::to_string(i + 1), PathHistoryValue(*items_[i]));
}

}  // namespace orbenta
