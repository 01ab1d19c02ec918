// The tooth chart of the X-ray input form: the teeth of one dentition on an oval arch, four
// bitewing items on the centre line and, to the right, buttons for the other image types. The
// user picks positions with the mouse (click, drag across, Shift adds) or the keyboard. The
// items are built from and written back to the host's tooth status block. GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/status/ToothStatusHost.h"

class QMenu;

namespace orbenta {

class TO3ToothStatus;

// One item of the chart.
class TTooth {
public:
    // Shapes: a round tooth, a rectangle with the caption on two lines (bitewings), a rectangle
    // placed absolutely (other image types).
    static constexpr uint8_t ShapeRound = 0;
    static constexpr uint8_t ShapeSplitRect = 1;
    static constexpr uint8_t ShapeAbsoluteRect = 2;

    explicit TTooth(TO3ToothStatus* Chart) : chart_(Chart) {}

    std::string Code;
    std::string Caption;
    uint8_t Shape = ShapeRound;
    bool Selected = false;
    bool Visible = true;
    // Centre, relative to the chart's centre for shapes 0 and 1, absolute for shape 2.
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // The record the item was built from; Code and Caption above are what counts for those two.
    TToothStatusRec Status;

    TO3ToothStatus* Chart() const { return chart_; }

private:
    TO3ToothStatus* chart_;
};

// Owns its items.
class TToothList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TTooth* Items(int Index) const { return items_[static_cast<size_t>(Index)].get(); }
    TTooth* Add(std::unique_ptr<TTooth> Tooth);
    void Clear() { items_.clear(); }
    // -1 when the item is not in the list.
    int IndexOf(const TTooth* Tooth) const;
    bool AnySelected() const;

private:
    std::vector<std::unique_ptr<TTooth>> items_;
};

class TO3ToothStatus : public QWidget {
public:
    // Host (not owned) must outlive the chart.
    TO3ToothStatus(IToothStatusHost& Host, QWidget* Parent = nullptr);
    ~TO3ToothStatus() override;

    void LoadFromIni(uint8_t Kind, const TCustomIniFile* Ini);
    // Nothing without an ini.
    void SaveToIni(uint8_t Kind, TCustomIniFile* Ini);
    void LoadTeeth(const TToothStatusBlock& Block);
    void GetState(TToothStatusBlock& Block) const;
    void ClearTeeth();
    void BuildToothNames();
    void SetDentition(bool Primary);
    bool Primary() const { return primary_; }
    void SetOnChange(std::function<void()> Event) { onChange_ = std::move(Event); }
    void SetOnDentitionChange(std::function<void()> Event) { onDentitionChange_ = std::move(Event); }
    // Enter on the chart.
    void SetOnClick(std::function<void()> Event) { onClick_ = std::move(Event); }
    // The owner keeps the menu.
    void SetPopupMenu(QMenu* Menu) { popupMenu_ = Menu; }
    void SetShowOtherTypes(bool Show);
    bool ShowOtherTypes() const { return showOtherTypes_; }

    void LayoutTeeth();
    void ClearSelection();
    // A left click's selection without dragging; true when an item was hit.
    bool SelectToothAt(int32_t X, int32_t Y);
    // The item at (X, Y) in widget coordinates, selecting nothing; nullptr when none is there.
    TTooth* ToothAt(int32_t X, int32_t Y) { return HitAny(X, Y, false); }

    TToothList& PermanentTeeth() { return permanent_; }
    TToothList& PrimaryTeeth() { return primaryList_; }
    TToothList& OtherTypes() { return otherTypes_; }
    TToothList& ActiveList() { return *active_; }
    const TToothList& ActiveList() const { return *active_; }
    TTooth* FocusItem() const { return focus_; }
    // Tooth (an item of the chart, or nullptr) becomes the focused item and the anchor.
    void SetFocusItem(TTooth* Tooth)
    {
        focus_ = anchor_ = Tooth;
        update();
    }
    TTooth* Anchor() const { return anchor_; }
    int32_t CenterX() const { return centerX_; }
    int32_t CenterY() const { return centerY_; }
    int32_t ArchWidth() const { return archWidth_; }
    int32_t ArchHeight() const { return archHeight_; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    // The hit item of the list at (X, Y) in widget coordinates; with Select, makes it the
    // selected focus item and the anchor.
    TTooth* HitTest(TToothList& List, int32_t X, int32_t Y, bool Select);
    // The active list, then the other-type buttons when shown.
    TTooth* HitAny(int32_t X, int32_t Y, bool Select);
    void DrawToothButton(QPainter& Canvas, const TTooth& Tooth) const;
    QRect ItemRect(const TTooth& Tooth) const;
    std::string AutoName(const std::string& Code) const;
    void FocusFirst();

    IToothStatusHost& host_;
    TToothList permanent_;
    TToothList primaryList_;
    TToothList otherTypes_;
    TToothList* active_ = &permanent_;
    bool primary_ = false;
    int32_t centerX_ = 0;
    int32_t centerY_ = 0;
    int32_t archWidth_ = 0;
    int32_t archHeight_ = 0;
    TTooth* focus_ = nullptr;
    TTooth* anchor_ = nullptr;
    bool dragging_ = false;
    bool showOtherTypes_ = true;
    // The modifiers of the input event being handled; none outside one (the keyboard is asked).
    std::optional<Qt::KeyboardModifiers> eventModifiers_;
    QMenu* popupMenu_ = nullptr;
    std::function<void()> onChange_;
    std::function<void()> onDentitionChange_;
    std::function<void()> onClick_;
};

// The index the focus moves to from Index in a list of Count items on an arrow key; Index itself
// when the move leads outside the list.
int ToothChartKeyMove(int Index, int Count, int Key);

// The display name of a tooth numbering system: "FDI", "USA", "Danish", "British" (language
// texts); "FDI" for any other value.
std::string ToothNumberingName(int32_t System);

}  // namespace orbenta
