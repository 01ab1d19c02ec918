// The small modal list of a status box's images ("Image list"), opened from the box's "L" cell:
// the user picks the image the box shows, opens one, or drags one into another box. Its width is
// fixed at 120 pixels. The list's items are the box's records and are not owned. GUI thread only.
#pragma once

#include <QDialog>

namespace orbenta {

class TO3PhotoListBox;
class TO3StatViewBox;

class TTStatPopupListForm : public QDialog {
public:
    explicit TTStatPopupListForm(QWidget* Parent = nullptr);
    ~TTStatPopupListForm() override;

    // Remembers the box, lists its records in its order and selects its current one.
    void Fill(TO3StatViewBox& Box);
    TO3StatViewBox* Box() const { return box_; }
    TO3PhotoListBox& SPhotoListBox() const { return *list_; }

    // The box whose open popup list is List; none for any other list.
    static TO3StatViewBox* BoxOfList(const TO3PhotoListBox& List);

protected:
    // The form sees the list's keys first: Enter and Escape close it, the space bar is swallowed.
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    bool HandleKey(QKeyEvent* Event);

    TO3PhotoListBox* list_;  // a child of the form
    TO3StatViewBox* box_ = nullptr;
};

}  // namespace orbenta
