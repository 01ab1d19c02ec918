// "Select images" of a practice program's selectimages: a narrow modeless dialog into which the
// user drags images of the open patient; its select button sends them to the practice program as
// the image-selection notification ("photoselection|0|<number>|<clinic>|<patient>|<images>") and
// closes it. At most one is open; it frees itself when closed, keeping its placement.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QMimeData;
class QToolButton;

namespace orbenta {

class TO3PhotoListBox;
class TPhotoData;

class Timageselectiondlg : public QDialog {
public:
    struct THooks {
        // The image of a drag from one of the program's image controls; none for any other drag.
        std::function<const TPhotoData*(const QMimeData& Data)> PhotoOfDrag;
        // Sends the notification to the practice program; then the main window goes behind others.
        std::function<void(const std::string& Notification)> Send;
        // When the selection is sent: the current clinic and the open patient's link ID; and
        // whether the practice program is to ask for the stamped images.
        std::function<int32_t()> ClinicId;
        std::function<std::string()> PatientSrcId;
        bool Stamped = true;
    };
    Timageselectiondlg(QWidget* Owner, int32_t Number, const std::string& Message, THooks Hooks);
    ~Timageselectiondlg() override;

    QToolButton* DoSelectBtn;
    QLabel* MsgLabel;
    TO3PhotoListBox* PhotoListBox;

    int32_t Number() const { return number_; }
    // A dragged image joins the list unless it is there already (then a beep); true when added.
    bool PhotoListBoxDragDrop(const QMimeData& Data);
    void DoSelectBtnClick();

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    int32_t number_;
    THooks hooks_;
};

// The image list of a selection: per image its display ID, the stamp suffix "\b" when Stamped,
// "~", its created date and time ("yyyy-mm-dd hh:nn:ss"), "~" and its tooth codes; joined by ",".
std::string ImageSelectionList(const std::vector<const TPhotoData*>& Images, bool Stamped);

}  // namespace orbenta
