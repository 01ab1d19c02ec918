// The tooth selector of the main window's compare page: a small chart of the teeth of the four
// quadrants, the bitewing positions of both sides and one item each for panoramic and
// cephalometric images. An item is coloured when the open patient has images whose tooth codes
// name it; a left click lists them in a menu to open one or all, a right click offers the item's
// properties. The selector also recounts the per-tooth part of the patient's image status mask.
// The items come from and go back to section "ToothSelect" of the user's "obcontrols" settings.
// GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace orbenta {

class IToothSelectHost;
class TCustomIniFile;
class TPhotoData;

// Colours as the settings store them: 0x00BBGGRR.
inline constexpr uint32_t SelToothDefaultMatchColor = 0x00008000;    // green
inline constexpr uint32_t SelToothDefaultNoMatchColor = 0x00C0C0C0;  // silver

// The role function that the properties entry needs ("Tools-Settings-Application").
inline constexpr int32_t SelToothPropertiesFunction = 4000;

// One image an item matches: its creation date as a short date, and the patient's record (not
// owned).
struct TSelToothImage {
    std::string DateText;
    TPhotoData* Photo = nullptr;
};

// One selectable item.
class TSelTooth {
public:
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    std::string Caption;  // drawn beside the box
    std::string Name;     // matched, in lower case, against the images' tooth codes
    uint32_t NoMatchColor = SelToothDefaultNoMatchColor;
    uint32_t MatchColor = SelToothDefaultMatchColor;
    bool Highlight = false;     // drawn white
    bool CaptionBelow = false;  // caption under the box instead of above it
    // The matching images, oldest first.
    std::vector<TSelToothImage> Images;
};

// Owns its items.
class TSelToothList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TSelTooth& Items(int Index) const { return *items_[static_cast<size_t>(Index)]; }
    TSelTooth& Add(std::unique_ptr<TSelTooth> Tooth);
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TSelTooth>> items_;
};

// The six item lists, in hit-test order.
enum class TSelToothListId { TL, TR, BL, BR, BWL, BWR };
inline constexpr int SelToothListCount = 6;

// The list's settings name: "TL", "TR", "BL", "BR", "BWL", "BWR".
const char* SelToothListName(TSelToothListId List);

// A stored item value: the caption and the name in double quotes, then the no-match and the match
// colour as 8 hexadecimal digits, separated by blanks.
std::string FormatSelToothValue(const TSelTooth& Tooth);
// Reads Value into Tooth's caption, name and colours. Raises EConvertError when a colour is not
// hexadecimal.
void ParseSelToothValue(const std::string& Value, TSelTooth& Tooth);

class TO3ToothSelect : public QWidget {
public:
    // Host (not owned) must outlive the selector.
    explicit TO3ToothSelect(IToothSelectHost& Host, QWidget* Parent = nullptr);
    ~TO3ToothSelect() override;

    // Recomputes the items' image lists from the open patient's images and rewrites positions 1
    // to 42 of StatusMask (padded to 50 characters first); positions 43 on keep their values.
    void UpdateToothSelection(std::string& StatusMask);
    // The same without touching the patient's mask, then repaints.
    void RefreshTeeth();

    // The items from the user's "obcontrols" settings (the defaults when none are stored), and
    // back. Loading raises EConvertError for a colour that is not hexadecimal; the lists then
    // hold what was read before it.
    void LoadFromSettings();
    void SaveToSettings();
    void LoadFromIni(const TCustomIniFile& Ini);
    void SaveToIni(TCustomIniFile& Ini) const;
    // The default items of every list.
    void LoadDefaults();

    // Places the items in the widget's area; loads the settings first on the first call.
    void Layout();
    // The first item whose rectangle, grown by one pixel left and up and two right and down, holds
    // the point; none when no item is hit.
    TSelTooth* HitTest(QPoint Point) const;
    // A mouse button on the point: the image menu (left) or the properties menu (right) of the hit
    // item. The menu pops up without blocking; LastMenu gives it.
    void MouseDown(Qt::MouseButton Button, QPoint Point);
    // The menu of the last MouseDown that opened one (owned by the selector); none before.
    QMenu* LastMenu() const { return menu_; }
    TSelTooth* MenuItem() const { return menuItem_; }

    // Opens the images of the item in the compare area: the newest first, at most as many as the
    // area has windows.
    void OpenAllImages(const TSelTooth& Tooth);
    // The properties dialog of the item; on OK the item takes the edits and the settings are
    // saved. True on OK.
    bool EditProperties(TSelTooth& Tooth);

    TSelToothList& List(TSelToothListId Id) { return lists_[static_cast<int>(Id)]; }
    TSelTooth* Pan() const { return pan_.get(); }
    TSelTooth* Ceph() const { return ceph_.get(); }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    // Every item: the six lists, then PAN and CEPH when present.
    std::vector<TSelTooth*> AllItems() const;
    void PlaceItems();
    void DrawItem(class QPainter& Canvas, const TSelTooth& Tooth) const;
    void PopupImageMenu(TSelTooth& Tooth);
    void PopupPropertiesMenu(TSelTooth& Tooth);
    QMenu& NewMenu(TSelTooth& Tooth);

    IToothSelectHost& host_;
    TSelToothList lists_[SelToothListCount];
    std::unique_ptr<TSelTooth> pan_;
    std::unique_ptr<TSelTooth> ceph_;
    bool needsLayout_ = true;
    QMenu* menu_ = nullptr;
    TSelTooth* menuItem_ = nullptr;
};

}  // namespace orbenta
