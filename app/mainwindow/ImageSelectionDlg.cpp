/*
 * Collects images dropped by the user in a list of private copies and sends them as one text
 * notification. The event filter on the list's viewport asks the PhotoOfDrag hook whether a drag
 * carries an image, and a drop goes on to PhotoListBoxDragDrop, which clones it. The select button
 * formats the list through ImageSelectionList, calls the Send hook and closes the dialog. Closing
 * deletes the object, so it must be created with new and not be used afterwards.
 */
#include "app/mainwindow/ImageSelectionDlg.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/GlobalMem.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta {

std::string ImageSelectionList(const std::vector<const TPhotoData*>& Images, bool Stamped)
{
    std::string list;
    for (const TPhotoData* photo : Images) {
        if (!list.empty()) list += ",";
        // "\\b" is a backslash and the letter b in the text, not a backspace character. Two
        // unstamped images give "7~<time>~11,8~<time>~12"; an empty selection gives an empty
        // string.
        list += photo->GetDisplayId() + (Stamped ? "\\b" : "") + "~" +
                FormatDateTime("yyyy-mm-dd hh:nn:ss", photo->CreatedTime) + "~" + photo->ToothCodes;
    }
    return list;
}

Timageselectiondlg::Timageselectiondlg(QWidget* Owner, int32_t Number, const std::string& Message, THooks Hooks)
    : QDialog(Owner, Qt::Tool), number_(Number), hooks_(std::move(Hooks))
{
    setObjectName("imageselectiondlg");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QString::fromStdString(GetLangStr(1362)));
    DoSelectBtn = new QToolButton(this);
    DoSelectBtn->setObjectName("DoSelectBtn");
    DoSelectBtn->setIcon(QIcon::fromTheme("go-next"));
    DoSelectBtn->setToolTip(QString::fromStdString(GetLangStr(1363)));
    DoSelectBtn->setText(QString::fromStdString(GetLangStr(1363)));
    MsgLabel = new QLabel(this);
    MsgLabel->setObjectName("MsgLabel");
    MsgLabel->setTextFormat(Qt::PlainText);
    MsgLabel->setWordWrap(true);
    MsgLabel->setText(QString::fromStdString(Message));
    PhotoListBox = new TO3PhotoListBox(this);
    PhotoListBox->setObjectName("PhotoListBox");
    // Unsorted, so the images keep the order in which they were dropped, which is also the order
    // they are sent in.
    PhotoListBox->SetSorted(false);
    // The list keeps copies: the dialog outlives the command and may outlive the open patient.
    PhotoListBox->OwnsPhotoData = true;
    PhotoListBox->setAcceptDrops(true);
    PhotoListBox->viewport()->setAcceptDrops(true);
    // Item views get their drag events on the viewport, not on the view itself, so the filter has
    // to sit there.
    PhotoListBox->viewport()->installEventFilter(this);
    auto* strip = new QHBoxLayout;
    strip->addWidget(DoSelectBtn);
    strip->addWidget(MsgLabel, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(PhotoListBox, 1);
    resize(220, 480);
    connect(DoSelectBtn, &QToolButton::clicked, this, &Timageselectiondlg::DoSelectBtnClick);
    // Comes after resize, which would otherwise replace the restored size with the default one.
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

Timageselectiondlg::~Timageselectiondlg()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

bool Timageselectiondlg::PhotoListBoxDragDrop(const QMimeData& Data)
{
    const TPhotoData* photo = hooks_.PhotoOfDrag ? hooks_.PhotoOfDrag(Data) : nullptr;
    if (photo == nullptr) return false;
    for (int i = 0; i < PhotoListBox->Count(); ++i) {
        // Compares IDs, not addresses, because the list holds copies that never share an address
        // with the dragged record.
        if (PhotoListBox->GetItem(i)->ImageId != photo->ImageId) continue;
        QApplication::beep();
        return false;
    }
    std::unique_ptr<TPhotoData> copy = TPhotoData::Clone(*photo, false);
    copy->VNumber = photo->VNumber;  // the display ID
    // The copy gets its own thumbnail block, so it does not depend on the original's memory.
    if (photo->Thumbnail != nullptr) copy->SetThumbnail(CopyGlobalMem(photo->Thumbnail), photo->ThumbnailSize);
    // release hands the copy to the list, which owns its items (OwnsPhotoData); the new row
    // becomes the selected one.
    PhotoListBox->SetItemIndex(PhotoListBox->AddItem(copy.release()));
    return true;
}

void Timageselectiondlg::DoSelectBtnClick()
{
    // With nothing to send the dialog stays open.
    if (PhotoListBox->Count() == 0) return;
    std::vector<const TPhotoData*> images;
    for (int i = 0; i < PhotoListBox->Count(); ++i) images.push_back(PhotoListBox->GetItem(i));
    // The clinic and patient are asked for now, not when the dialog opened, so they are those
    // current at the click. Unset hooks give 0 and an empty text.
    const std::string notification =
        Format("photoselection|%d|%d|%d|%s|%s", 0, number_, hooks_.ClinicId ? hooks_.ClinicId() : 0,
               hooks_.PatientSrcId ? hooks_.PatientSrcId() : std::string(), ImageSelectionList(images, hooks_.Stamped));
    if (hooks_.Send) hooks_.Send(notification);
    close();
}

void Timageselectiondlg::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // An item index below 0 means that no row is selected; Delete then falls through to the base
    // class.
    if (Event->key() == Qt::Key_Delete && PhotoListBox->Count() > 0 && PhotoListBox->ItemIndex() >= 0) {
        PhotoListBox->DeleteItem(PhotoListBox->ItemIndex());
        return;
    }
    QDialog::keyPressEvent(Event);
}

// The list's drags: accepted as the main window accepts image drags of its own controls.
bool Timageselectiondlg::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PhotoListBox->viewport()) {
        switch (Event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
                auto* drag = static_cast<QDragMoveEvent*>(Event);
                const bool ours = hooks_.PhotoOfDrag && drag->mimeData() && hooks_.PhotoOfDrag(*drag->mimeData());
                if (ours) drag->acceptProposedAction();
                else drag->ignore();
                // Returning true ends the event here, so the list's own drag handling does not run
                // even for a refused drag.
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(Event);
                if (drop->mimeData() != nullptr && PhotoListBoxDragDrop(*drop->mimeData())) drop->acceptProposedAction();
                return true;
            }
            default: break;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

}  // namespace orbenta
