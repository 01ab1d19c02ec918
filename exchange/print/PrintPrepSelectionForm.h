// The print selection window: a list of the images the next batch prints, filled by dragging
// images of the program onto it. Shown without being modal; closing it frees it.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QMimeData;
class QToolButton;

namespace orbenta {

class TO3PhotoListBox;
class TPhotoData;

class TPrintPrepSelectionForm : public QWidget {
public:
    struct THooks {
        std::function<void()> Print;  // the print button: the batch on the normal printer
        std::function<void()> Help;
        // The image of an in-program drag, or none.
        std::function<TPhotoData*(const QMimeData&)> PhotoOfDrag;
        std::function<void()> Closed;  // the window is going; its owner lets go of it
    };

    // The list shows thumbnails ThumbWidth pixels wide; the placement is restored.
    TPrintPrepSelectionForm(QWidget* Parent, int ThumbWidth, THooks Hooks);
    ~TPrintPrepSelectionForm() override;

    // Beeps and adds nothing when an image of that id is listed already; else adds and selects it.
    void AddPhotoToPrintList(TPhotoData& Photo);
    // The listed images, in list order (references to the patient's records).
    std::vector<TPhotoData*> Photos() const;
    TO3PhotoListBox* PhotoListbox() const { return list_; }
    QToolButton* DoPrintBtn() const { return printBtn_; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TO3PhotoListBox* list_ = nullptr;
    QToolButton* printBtn_ = nullptr;
    THooks hooks_;
};

}  // namespace orbenta
