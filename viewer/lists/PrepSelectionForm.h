// The preparation windows of images that leave the program (the print list, the paint list): a
// tool button that hands the listed images on, a help button and an unsorted thumbnail list that
// images of the program are dragged onto. Shown without being modal; closing it frees it.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QToolButton;

namespace orbenta {

class TO3PhotoListBox;
class TPhotoData;

class TPrepSelectionForm : public QWidget {
public:
    struct THooks {
        std::function<void()> Help;
        // The image of an in-program drag, or none.
        std::function<TPhotoData*(const QMimeData&)> PhotoOfDrag;
        std::function<void()> Closed;  // the window is going; its owner lets go of it
    };

    // Name: the window's object name; Caption: its title; ActionName, ActionHint ("short|long")
    // and ActionIcon (a theme name) those of the button. The list shows thumbnails ThumbWidth
    // pixels wide; the placement is restored.
    TPrepSelectionForm(QWidget* Parent, const char* Name, const std::string& Caption, const char* ActionName,
                       const std::string& ActionHint, const char* ActionIcon, int ThumbWidth, THooks Hooks);
    ~TPrepSelectionForm() override;

    // Beeps and adds nothing when an image of that id is listed already; else adds and selects it.
    void AddPhoto(TPhotoData& Photo);
    // The listed images, in list order (references to the patient's records, which the owner
    // takes out of the list through ForgetPhoto before it frees one).
    std::vector<TPhotoData*> Photos() const;
    // The record is going: it is no longer listed.
    void ForgetPhoto(const TPhotoData& Photo);
    // Whether the record is listed (still there after events were processed).
    bool Lists(const TPhotoData* Photo) const;
    TO3PhotoListBox* PhotoListbox() const { return list_; }
    QToolButton* ActionButton() const { return actionBtn_; }

protected:
    // For a window that adds its own parts below the list: without a stored placement it opens,
    // when first shown, at the size its parts need in the middle of the screen; a stored placement
    // is kept.
    void FitToContents();
    void showEvent(QShowEvent* Event) override;
    // Whether the window may close now (asked before it closes).
    virtual bool CanClose() { return true; }
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TO3PhotoListBox* list_ = nullptr;
    QToolButton* actionBtn_ = nullptr;
    THooks hooks_;
    bool fitOnShow_ = false;
};

}  // namespace orbenta
