// The controls of the status view: the panels of the X-ray and colour pages and their boxes
// ("folders"). A box shows one image of its list at a time: a strip of six command cells on top
// (all, newest, selected, list, diagnose, next/previous), the thumbnail, and two caption lines.
// Images are opened, listed, browsed, dragged between boxes and added through the context menu.
//
// Ownership: a box lists image records it does not own (the patient's image list owns them); the
// owner empties the boxes before it frees the records. A panel owns its boxes. GUI thread only.
// Painting never raises: failures are written to the image log.
#pragma once

#include <QColor>
#include <QMimeData>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/GlobalMemory.h"
#include "viewer/status/StatusPlacement.h"

class QLabel;
class QMenu;

namespace orbenta {

class IStatusViewHost;
class TObDibFilterProcessor;
class TO3StatViewBox;
class TPhotoData;

// The program settings the boxes read, with their defaults; the application fills them from the
// program settings and repaints the panels when they change.
struct TStatViewSettings {
    bool SimpleMode = false;             // Options / StatSimpleMode
    bool CaptionPhotoId = true;          // Settings / TStatCaptionPhotoID
    bool CaptionCreatedDate = true;      // Settings / TStatCaptionCDate
    bool CaptionToothPos = false;        // Settings / TStatCaptionToothPos
    bool CaptionNotes = true;            // Settings / TStatCaptionPhNotes
    bool UseResampling = true;           // Settings / BWUseResampling
    QColor OutsideColor = Qt::black;     // Annotations / "Outside Color"
    bool AutoAcceptNewToothCodes = true; // obcontrols: Settings / AutoAcceptNewToothCodes
    bool AutoOpenNewNotes = false;       // obcontrols: Settings / AutoOpenNewNotes
};
// The process's settings; change them on the GUI thread only.
TStatViewSettings& StatViewSettings();

// The texts of a box's two caption lines.
struct TStatBoxCaption {
    std::string Line1Left;   // display id, or the image count
    std::string Line1Right;  // creation date and marks ("!" notes, "*" batch print, "<>" wide print)
    std::string Line2Count;  // the image count, when the display id took line 1
    std::string Line2Text;   // notes' first line or tooth codes
    bool Line2RightAligned = false;  // tooth codes are right-aligned
};
TStatBoxCaption StatBoxCaption(const TPhotoData& Photo, int32_t Count, int32_t NumberingSystem,
                               const TStatViewSettings& Settings);

// The drag of a status box: it carries the box, so it is received only in this process.
class TStatBoxDragData : public QMimeData {
public:
    static constexpr const char* MimeType = "application/x-orbenta-status-box";
    explicit TStatBoxDragData(TO3StatViewBox& Box);
    TO3StatViewBox& Box() const { return box_; }

private:
    TO3StatViewBox& box_;
};

// The base of the two panels: a layout kind, its boxes in creation order (the box index of the
// placement rules is the creation index) and the pattern of empty image areas.
class TO3StatViewPanel : public QWidget {
public:
    TO3StatViewPanel(TStatPanelId Id, uint8_t Kind, IStatusViewHost& Host, QWidget* Parent);
    ~TO3StatViewPanel() override;

    TStatPanelId Id() const { return id_; }
    uint8_t LayoutKind() const { return kind_; }
    void SetLayoutKind(uint8_t Kind);
    bool GuideLines() const { return guideLines_; }
    void SetGuideLines(bool Value);
    bool IsXray() const;

    // Creates the boxes of the panel's table (after destroying any it holds).
    void BuildBoxes();
    void DestroyBoxes();
    int BoxCount() const { return int(boxes_.size()); }
    TO3StatViewBox& Box(int Index) const { return *boxes_.at(size_t(Index)); }
    const std::vector<TO3StatViewBox*>& Boxes() const { return boxes_; }

    // Every box with images whose current index is negative gets 0; every box repaints.
    void InvalidateBoxes();
    // Inserts the record in sorted position into the box; returns its position.
    int AddPhotoToBox(int BoxIndex, TPhotoData* Photo);
    // Every box drops its images and cache and repaints.
    void ClearBoxes();
    // Removes the first record with the image id from every box.
    void RemoveImage(const std::string& ImageId);
    void PaintAll();
    // Places the boxes by the layout kind.
    void LayoutBoxes();
    // In the simple status mode, where empty boxes show nothing but the panel's colour, a panel of
    // several boxes that shows no image says why: no patient is open, or none of the patient's
    // images belongs here. Called whenever the boxes or the mode changed.
    void UpdateEmptyNote();

    // The brush of empty image areas.
    const QBrush& PatternBrush() const;

    // Switches the status view to the compare page (a box's image opened alone).
    std::function<void()> OnSelectCompareMode;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    TStatPanelId id_;
    uint8_t kind_;
    bool guideLines_ = false;
    IStatusViewHost& host_;
    std::vector<TO3StatViewBox*> boxes_;  // children of the panel
    QLabel* emptyNote_ = nullptr;         // above the boxes, while shown
};

// The X-ray panels: the 20 boxes of the dentition, or a single box.
class TO3XrStatView : public TO3StatViewPanel {
public:
    TO3XrStatView(TStatPanelId Id, IStatusViewHost& Host, QWidget* Parent = nullptr)
        : TO3StatViewPanel(Id, XrLayoutSingle, Host, Parent)
    {
    }
};

// The colour panels: two rows of four, or a single box.
class TO3IoStatView : public TO3StatViewPanel {
public:
    TO3IoStatView(TStatPanelId Id, IStatusViewHost& Host, QWidget* Parent = nullptr)
        : TO3StatViewPanel(Id, IoLayoutSingle, Host, Parent)
    {
    }
};

class TO3StatViewBox : public QWidget {
public:
    TO3StatViewBox(TO3StatViewPanel& Panel, IStatusViewHost& Host, int32_t PocketIndex);
    ~TO3StatViewBox() override;

    TO3StatViewPanel& Panel() const { return panel_; }
    int32_t PocketIndex() const { return pocketIndex_; }

    // ---- the list ----
    int Count() const { return int(photos_.size()); }
    TPhotoData* Photo(int Index) const { return photos_.at(size_t(Index)); }
    const std::vector<TPhotoData*>& Photos() const { return photos_; }
    int CurrentIndex() const { return currentIndex_; }
    void SetCurrentIndex(int Index);
    // The record shown: the current one, clamped to the last; none for an empty box.
    TPhotoData* CurrentPhoto() const;
    // Inserts in sorted position (newest first); returns the position.
    int AddPhoto(TPhotoData* Photo);
    // Removes the first record with the id; the current index moves back onto the list.
    bool RemoveImage(const std::string& ImageId);
    // Takes the current record out of the list (it stays alive) and repaints; none when empty.
    TPhotoData* TakeCurrentPhoto();
    // Current index 0, no images, no cache; repaints.
    void ClearPhotos();

    // ---- commands ----
    // From the strip: 0 all images (WithShift adds them to the layout), 1 newest, 2 selected.
    void OpenFromStrip(int Command, bool WithShift);
    void OpenCurrentImage();
    void OpenProperties();
    // Shows the previous (newer) or next (older) image; beeps at either end.
    void ShowPrevious();
    void ShowNext();
    // Shows the list of the box's images near GlobalPos, modally.
    void ShowPopupList(QPoint GlobalPos);
    // Stores the DIB (taken over on success, freed on failure) as a new image of the open patient
    // in this box's position.
    void AddDibToBox(HGLOBAL Dib);
    // Receives a drag's record: from another box, from the list of another box, or from an image
    // window. True when the record moved here.
    bool DropFrom(const QMimeData* Data);
    // Accepts a drag of these kinds.
    bool CanAcceptDrag(const QMimeData* Data) const;

    // The main window's context menu of the box ("StatViewPopupMenu"), bound to this box.
    std::unique_ptr<QMenu> MakeContextMenu();
    // A click of the popup list's item: that image becomes the current one; with Shift it is also
    // opened.
    void PopupListClick(int Index, bool WithShift);

    // ---- metrics (set before every paint) ----
    int StripHeight() const { return stripHeight_; }
    int ImageTop() const { return stripHeight_; }
    int ImageHeight() const { return imageHeight_; }
    int CaptionTop() const { return captionTop_; }
    // The strip, image area and caption fonts for the main window's width.
    void ComputeMetrics();
    // The short and long hint texts of a point of the box; empty for an empty box.
    std::pair<std::string, std::string> GetBoxHint(QPoint Pos) const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    void StripClick(QPoint Pos, Qt::KeyboardModifiers Modifiers);
    void PaintCaptions(class QPainter& Painter, const TPhotoData& Photo);
    void PaintImage(class QPainter& Painter, const TPhotoData& Photo);
    void PaintStrip(class QPainter& Painter);
    void DropCache();
    void RecodeAfterDrop(TPhotoData& Photo, bool FromNewFolder);
    void PasteFromClipboard();

    TO3StatViewPanel& panel_;
    IStatusViewHost& host_;
    int32_t pocketIndex_;
    std::vector<TPhotoData*> photos_;  // not owned
    int currentIndex_ = 0;
    int stripHeight_ = 0, imageHeight_ = 0, captionTop_ = 0, captionHeight_ = 0;
    // The thumbnail source last expanded and its DIB (the same block when no expansion was needed;
    // then only the record frees it).
    HGLOBAL cachedSource_ = nullptr;
    HGLOBAL cachedDib_ = nullptr;
    bool largeThumbTried_ = false;
    std::unique_ptr<TObDibFilterProcessor> processor_;
    QPoint pressPos_;
    bool pressedInImage_ = false;
};

}  // namespace orbenta
