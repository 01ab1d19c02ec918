// The thumbnail strip: a list of image records, each drawn as its small thumbnail with the
// image's own display settings applied, under it a two-line caption (display id, date and
// markers; notes, tooth position or the cloud-analysis badge) and in its corner the image status
// mark. The main window keeps one per image page, the acquisition form one that owns its records.
// A single-selection list is a drag source handing over the dragged record.
//
// Ownership: the list frees a record it deletes only when OwnsPhotoData is set (also when it is
// cleared or destroyed); otherwise the owner must remove or clear items before it frees their
// records. GUI thread only. Painting never raises: failures are written to the image log.
#pragma once

#include <QColor>
#include <QListView>
#include <QMimeData>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orbenta {

class TPhotoData;
class TPhotoListModel;

// The program settings the lists read, with their defaults; the application fills them from the
// program settings and repaints the lists when they change.
struct TPhotoListSettings {
    QColor BackgroundColor = Qt::black;  // Annotations / "Outside Color"
    bool UseResampling = true;           // Settings / BWUseResampling
    bool CaptionPhotoId = true;          // Settings / ThumbCaptionPhotoID
    bool CaptionCreatedDate = true;      // Settings / ThumbCaptionCDate
    bool CaptionToothPos = false;        // Settings / ThumbCaptionToothPos
    bool CaptionNotes = true;            // Settings / ThumbCaptionPhNotes
};
// The process's settings; change them on the GUI thread only.
TPhotoListSettings& PhotoListSettings();

// The texts of an item's two caption lines.
struct TPhotoCaption {
    std::string Line1Left;   // display id
    std::string Line1Right;  // creation date and markers ("!" notes, "*" batch print, "<>" print wide)
    std::string Line2Left;   // tooth position or first line of the notes; "err: no thumbnail"
    std::string Line2Right;  // time of day (detail form) or the cloud-analysis badge
    bool Line2RightStruck = false;  // an error badge, drawn struck out
};
// The caption of a record; Detail gives the detail form (tooth position and time of day).
TPhotoCaption PhotoCaption(const TPhotoData& Photo, const TPhotoListSettings& Settings, bool Detail, bool HasThumbnail);

// The data of a drag started in a thumbnail list. It carries the record itself, so it can only be
// received in this process: a drop from elsewhere never yields a record.
class TPhotoDragData : public QMimeData {
public:
    static constexpr const char* MimeType = "application/x-orbenta-photo";
    TPhotoDragData(TPhotoData& Photo, const class TO3PhotoListBox& Source);
    TPhotoData& Photo() const { return photo_; }
    const TO3PhotoListBox& Source() const { return source_; }

private:
    TPhotoData& photo_;
    const TO3PhotoListBox& source_;
};
// The record of a drag from a thumbnail list of this process that still holds it; none otherwise.
TPhotoData* DraggedPhoto(const QMimeData* Data);

class TO3PhotoListBox : public QListView {
public:
    explicit TO3PhotoListBox(QWidget* Parent = nullptr);
    ~TO3PhotoListBox() override;

    // When set, deleting an item (DeleteItem, Clear, destruction) frees its record.
    bool OwnsPhotoData = false;

    // The caption's detail form: tooth position and time of day on the second line.
    bool DetailCaptions() const { return detailCaptions_; }
    void SetDetailCaptions(bool Value);
    // The longer side of a drawn thumbnail in pixels (default 96).
    int32_t ThumbWidth() const { return thumbWidth_; }
    void SetThumbWidth(int32_t Value);
    // Sorted lists (the default) keep the newest image first.
    bool Sorted() const { return sorted_; }
    void SetSorted(bool Value);
    // Several items may be selected; such a list starts no drag.
    bool MultiSelect() const;
    void SetMultiSelect(bool Value);

    // Adds the record (at its sorted place in a sorted list, else at the end); returns its index.
    int AddItem(TPhotoData* Photo);
    // Inserts the record at Index (at the end when Index is out of range); returns its index.
    int InsertItem(int Index, TPhotoData* Photo);
    TPhotoData* GetItem(int Index) const;
    // Deletes the item; frees its record when OwnsPhotoData is set.
    void DeleteItem(int Index);
    // Takes the item out of the list; the record is never freed.
    void RemoveItem(int Index);
    // The index of the first item holding Photo, or -1.
    bool Find(const TPhotoData* Photo, int& Index) const;
    int Count() const;
    // Deletes every item (freeing the records when OwnsPhotoData is set).
    void Clear();

    // The current item (-1 for none); setting it selects it alone and shows it.
    int ItemIndex() const;
    void SetItemIndex(int Index);
    TPhotoData* CurrentPhoto() const;
    std::vector<TPhotoData*> SelectedPhotos() const;

    // Draws the record's thumbnail anew (after its display settings or thumbnail changed).
    void RefreshItem(const TPhotoData* Photo);
    // Draws every item anew (after the settings changed).
    void RefreshAll();

    // The selection changed; an item was opened with a double click.
    std::function<void()> OnSelectionChange;
    std::function<void(int Index)> OnOpen;

protected:
    void keyboardSearch(const QString& Search) override;
    void startDrag(Qt::DropActions Actions) override;

private:
    TPhotoListModel* model_;  // a child of the list
    int32_t thumbWidth_ = 96;
    bool detailCaptions_ = false;
    bool sorted_ = true;
};

}  // namespace orbenta
