// Creating, selecting, moving and deleting the annotations of one image with the mouse. The image
// window hands over its mouse events in window coordinates while it is in its measuring mode,
// with the draw item the tool box chose; the editor converts them through the viewport and leaves
// the list as the stored form expects it.
//
// Hit priority: the first item in list order wins, so an older item lies "above" a newer one for
// the mouse although it is painted below it. Main thread only; the editor does not own the list,
// which others may change between events (the editor then forgets items no longer in it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "model/annotations/ui/AnnotEditing.h"
#include "model/annotations/ui/AnnotPainter.h"

class QPainter;

namespace orbenta {

class TAnnotations;
class TAnnotItem;
class TAiRuler;
class TAnnotViewport;

// The kinds of annotation a press creates (the window's draw item).
enum : uint8_t {
    DrawItemSelect = 0,  // select and move existing items
    DrawItemDelete = 1,  // delete the item under the cursor (Ctrl: all items)
    DrawItemLine = 2,
    DrawItemEndoFile = 3,
    DrawItemLineSeq = 4,       // a new line sequence; the draw item becomes 5
    DrawItemLineSeqPoint = 5,  // adds a point to the current line sequence
    DrawItemAngle = 6,
    DrawItemText = 7,
    DrawItemDot = 8,
    DrawItemCDot = 9,
    DrawItemRuler = 11,  // the temporary ruler (CreateRuler)
    DrawItemLineDens = 12,
    DrawItemImplantAngle = 13,
    DrawItemPick = 14,  // hands the point to the tool box
    DrawItemSelection = 15,
    DrawItemTomoLine = 16,
    DrawItemImplant = 22,
    DrawItemRectangle = 23,
    DrawItemEllipse = 24,
    DrawItemArrow = 25,
};

// The tool box's line width and colour for rectangles, ellipses and arrows.
struct TAnnotToolStyle {
    bool DefaultWidth = true;  // width 0
    int32_t Width = 1;
    bool DefaultColor = true;  // the "Non-selected Color" with the top byte 0xFF (no own colour)
    uint32_t Color = 0x008000;
};

class TAnnotEditor {
public:
    TAnnotEditor(TAnnotations& List, const TAnnotViewport& View);
    ~TAnnotEditor();
    TAnnotEditor(const TAnnotEditor&) = delete;
    TAnnotEditor& operator=(const TAnnotEditor&) = delete;

    uint8_t DrawItem() const { return drawItem_; }
    void SetDrawItem(uint8_t Item) { drawItem_ = Item; }

    // Left press in the measuring mode: selects (0), deletes (1), picks (14) or creates the draw
    // item's annotation at the point and starts dragging it. Without Ctrl the draw item returns
    // to 0 after a creation (Ctrl keeps the tool); a new line sequence continues with item 5.
    void MousePress(const TPoint& Window, bool Ctrl = false, bool Alt = false, bool Shift = false);
    // With the button held the dragged item follows; without, the item under the mouse is
    // highlighted. True when the mouse is over an item (hover only).
    bool MouseMove(const TPoint& Window, bool ButtonHeld, bool Ctrl = false, bool Alt = false, bool Shift = false);
    // Ends a drag; the record is saved unless the draw item is 1.
    void MouseRelease();
    // Repeats the press at the last press point; an item hit there ends its drag at once.
    void DoubleClick();
    // The right click that ends a line sequence: the draw item returns to 0.
    void FinishLineSequence();

    // The item under the mouse, unless locked, is removed. True when one was.
    bool DeleteHotItem();
    // The selected item, unless locked, is removed and the record saved. True when one was.
    bool DeleteSelected();
    // Every item, locked or not.
    void ClearAll();
    // Dots and coloured dots in state 1 (on) or 0.
    void BlinkAnnotations(bool On);

    // The temporary ruler, kept apart from the list: at the window point, length in mm, angle in
    // degrees (0 points up). Later moves drag it (Ctrl: length, Shift: angle).
    void CreateRuler(const TPoint& Window, double LengthMm, double AngleDeg);
    void RemoveRuler();
    TAiRuler* Ruler() const { return ruler_.get(); }

    // The list and the ruler, subject to the visibility rule of the options.
    void Paint(QPainter& Canvas) const;

    TAnnotItem* Selected() const { return selected_; }
    // Makes Item (one of the list's, or none) the selected and edited item, marked as selected;
    // every other item loses its mark. None clears the selection and every mark.
    void Select(TAnnotItem* Item);
    TAnnotItem* Hot() const { return hot_; }
    bool Dragging() const { return dragging_; }
    TAnnotations& List() const { return list_; }

    TAnnotPaintOptions PaintOptions;
    TAnnotToolStyle ToolStyle;

    // The window should repaint its annotations.
    std::function<void()> OnRepaint;
    // The image record should be written back (after a drag, a creation or a deletion).
    std::function<void()> OnSave;
    // The tool box should show the item (IsNew for one just created).
    std::function<void(TAnnotItem& Item, bool IsNew)> OnShowItem;
    // Draw item 14: the point for the tool box.
    std::function<void(const TPoint& AnnotPoint)> OnPick;
    // A press changed the draw item (back to 0 after a creation, 5 after a new line sequence).
    std::function<void(uint8_t DrawItem)> OnDrawItemChanged;
    // An implant's rotation ended at this angle (the program keeps it as LastImplantAngle).
    std::function<void(double AngleDeg)> OnImplantAngle;

private:
    TAnnotEditContext Context(bool Ctrl, bool Alt, bool Shift) const;
    // Forgets the hot and selected items when others took them out of the list meanwhile.
    void ForgetRemovedItems();
    bool SelectAt(const TPoint& P, const TAnnotEditContext& Context);
    // Removes Item unless it is none, locked or the ruler.
    bool DeleteItem(TAnnotItem* Item);
    void BeginDrag(const TPoint& P);
    void AddAnnotItem(const TPoint& P, bool Ctrl, const TAnnotEditContext& Context);
    std::unique_ptr<TAnnotItem> NewItem(const TPoint& P);
    void EndDrag(bool SaveRecord);
    void ChangeDrawItem(uint8_t Item);
    void Repaint() const;
    void Save() const;

    TAnnotations& list_;
    const TAnnotViewport& view_;
    uint8_t drawItem_ = DrawItemSelect;
    TAnnotItem* selected_ = nullptr;
    TAnnotItem* hot_ = nullptr;
    bool dragging_ = false;
    TPoint dragOffset_;
    TPoint lastDown_;
    bool created_ = false;  // the current item was created by this press
    std::unique_ptr<TAiRuler> ruler_;
};

}  // namespace orbenta
