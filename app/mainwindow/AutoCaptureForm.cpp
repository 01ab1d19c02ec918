/*
 * Each picture passes through one pending slot: TakeBtnClick or ItemCreated picks a device item,
 * Transfer fetches its block, and ShowImage makes that block pending_ and shows a separate bitmap
 * of it. SavePending stores a copy and then empties the slot through DropPending, which may also
 * delete the item in the camera. ShowImage stores the previous picture before accepting another,
 * and CloseQuery asks about one still pending before the window goes. pending_, pendingSize_,
 * pendingJpeg_, item_ and photo_ describe the same picture, so they have to change together.
 */
#include "app/mainwindow/AutoCaptureForm.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app/images/ImageFileImport.h"
#include "app/images/NewImageStore.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/GlobalMem.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "app/mainwindow/WindowCommands.h"
#include "foundation/settings/ProgramSettings.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/PhotoData.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

constexpr const char* DeleteModeSection = "ImportExport";
constexpr const char* DeleteModeKey = "AutoImportDeleteMode";
// Images taken here are stored without a place in the status view.
constexpr int32_t AutoCapturePocketIndex = 10000;

// A language text followed by the name of its key in parentheses.
QString WithKey(int32_t Text, QKeySequence Key)
{
    return Q(GetLangStr(Text)) + " (" + Key.toString(QKeySequence::NativeText) + ")";
}

// Null without a settings manager. Callers test the result: the constructor then keeps deleteMode_
// at 1, and AutoDeleteChanged changes the mode for this window only.
std::unique_ptr<TCustomIniFile> UserProgramIni()
{
    return ObSettingsMgr != nullptr ? ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER) : nullptr;
}

}  // namespace

TAutoCaptureForm::TAutoCaptureForm(QWidget* Parent, TWiaManager& Manager, IImageStoreHost& Store)
    : QDialog(Parent), manager_(Manager), store_(Store)
{
    setObjectName("AutoCaptureForm");
    setWindowTitle("Auto-Capture");
    BitWindow = new TO3BitmapWindow(this);
    BitWindow->setMinimumSize(320, 240);
    CloseBtn = new QPushButton(WithKey(371, QKeySequence(Qt::Key_Escape)), this);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setIcon(QIcon::fromTheme("window-close"));
    SaveBtn = new QPushButton(WithKey(964, QKeySequence(Qt::Key_Enter)), this);
    SaveBtn->setObjectName("SaveBtn");
    SaveBtn->setIcon(QIcon::fromTheme("document-save"));
    DeleteBtn = new QPushButton(WithKey(189, QKeySequence(Qt::Key_Space)), this);
    DeleteBtn->setObjectName("DeleteBtn");
    DeleteBtn->setIcon(QIcon::fromTheme("edit-delete"));
    TakeBtn = new QPushButton(WithKey(1428, QKeySequence(Qt::Key_F8)), this);
    TakeBtn->setObjectName("TakeBtn");
    TakeBtn->setIcon(QIcon::fromTheme("camera-photo"));
    for (QPushButton* button : {CloseBtn, SaveBtn, DeleteBtn, TakeBtn}) {
        // A focused button would take Space as a click on itself: with the focus on SaveBtn, Space
        // would store the picture instead of reaching DeleteBtnClick through keyPressEvent.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);  // the window's keys are the window's
    }
    // SaveBtn and DeleteBtn stay off until ShowImage has a picture on display; TakeBtn waits for
    // showEvent, which looks at the connection.
    SaveBtn->setEnabled(false);
    DeleteBtn->setEnabled(false);
    TakeBtn->setEnabled(false);

    auto* group = new QGroupBox(Q(GetLangStr(1425)), this);
    group->setObjectName("AutoDeleteGrp");
    auto* groupLayout = new QVBoxLayout(group);
    const int32_t itemTexts[3] = {902, 1426, 1427};
    // The position in AutoDeleteButtons is the mode value itself, as written to the ini and
    // compared in DropPending, so the order of the texts must not change alone.
    for (int32_t mode = 0; mode < 3; ++mode) {
        AutoDeleteButtons[mode] = new QRadioButton(Q(GetLangStr(itemTexts[mode])), group);
        AutoDeleteButtons[mode]->setFocusPolicy(Qt::NoFocus);
        groupLayout->addWidget(AutoDeleteButtons[mode]);
    }

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    const int widths[3] = {260, 240, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusBar->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    ProgressBar = new QProgressBar(StatusPanels[1]);
    // Transfer clamps its percentages to this same range, so a reported 100 shows as 99.
    ProgressBar->setRange(0, 99);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    auto* progressLayout = new QHBoxLayout(StatusPanels[1]);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(ProgressBar);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {SaveBtn, DeleteBtn, TakeBtn}) buttons->addWidget(button);
    buttons->addWidget(group);
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    auto* body = new QHBoxLayout;
    body->addWidget(BitWindow, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(StatusBar);

    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(TakeBtn, &QPushButton::clicked, this, [this] { TakeBtnClick(); });

    RestoreFormPlacement(this);
    // One record serves for all pictures of the window. Its CreatedTime is set anew for each
    // picture and is what SavePending hands to the store.
    photo_ = TPhotoData::CreateEmpty(GlobalLangManager.get());
    if (const auto ini = UserProgramIni()) deleteMode_ = ini->ReadInteger(DeleteModeSection, DeleteModeKey, 1);
    // The value indexes AutoDeleteButtons just below, so a stray 5 or -1 in the ini has to become
    // 1 first.
    if (deleteMode_ < 0 || deleteMode_ > 2) deleteMode_ = 1;
    // Checked before the toggled signals are connected, so that restoring the mode doesn't write
    // it back to the ini.
    AutoDeleteButtons[deleteMode_]->setChecked(true);
    for (int32_t mode = 0; mode < 3; ++mode)
        connect(AutoDeleteButtons[mode], &QRadioButton::toggled, this, [this, mode](bool On) {
            // A change of choice fires toggled twice, for the button going off and for the one
            // going on; only the latter carries the new mode.
            if (On) AutoDeleteChanged(mode);
        });
}

// DropPending gets false here, so destroying the window frees the block but never deletes in the
// camera. The view is closed while photo_, which it was given, still exists: members are destroyed
// before Qt deletes the child widgets.
TAutoCaptureForm::~TAutoCaptureForm()
{
    StoreFormPlacement(this);
    DropPending(false);
    BitWindow->CloseDib();
}

void TAutoCaptureForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    const std::string name = manager_.Info ? manager_.Info->DeviceName : std::string();
    setWindowTitle(Q(GetLangStr(1429) + Format(" [%s]", name)));
    TakeBtn->setEnabled(manager_.Info && manager_.Info->Connected());
    UpdateCountPanel();
}

void TAutoCaptureForm::AutoDeleteChanged(int32_t Mode)
{
    deleteMode_ = Mode;
    if (const auto ini = UserProgramIni()) {
        ini->WriteInteger(DeleteModeSection, DeleteModeKey, Mode);
        ini->UpdateFile();
    }
}

// Builds the text from the device's current list: the third of five items gives "3 of 5 images.",
// and no current item, or one no longer listed, gives "5 images.". Without a device it is "0
// images.".
void TAutoCaptureForm::UpdateCountPanel()
{
    const std::vector<TWiaItem>* items = manager_.Info ? &manager_.Info->Items : nullptr;
    const int32_t count = items != nullptr ? static_cast<int32_t>(items->size()) : 0;
    std::string current;
    if (items != nullptr && item_) {
        // Found by its name: a walk of the device's tree hands out items of its own.
        const std::optional<std::string> name = item_->FullItemName();
        const auto at = std::find_if(items->begin(), items->end(), [&](const TWiaItem& Listed) {
            // The same object matches at once; otherwise the names decide, and only when item_ has
            // a name, so that two nameless items don't count as equal.
            return Listed == item_ || (name && Listed && Listed->FullItemName() == name);
        });
        if (at != items->end()) current = Format("%d of ", static_cast<int32_t>(at - items->begin()) + 1);
    }
    StatusPanels[2]->setText(Q(Format("%s%d images.", current, count)));
}

void TAutoCaptureForm::ItemCreated(const std::string& FullItemName)
{
    TWiaItem item;
    if (!FullItemName.empty())
        manager_.FindItemByName(FullItemName, item);
    else if (manager_.Info && !manager_.Info->Items.empty())
        item = manager_.Info->Items.back();
    // An item still empty, as when none is named and the list is empty, starts no transfer.
    if (item) Transfer(item);
}

void TAutoCaptureForm::DeviceDisconnected(const std::string& DeviceName)
{
    LogGeneral(Format("\"%s\" disconnected, auto-closing.", DeviceName), llInfo);
    // Forgotten before close(), because closing may ask about the pending picture. If the user
    // saves it then, DropPending finds no item and sends no deletion to the device that has gone.
    // Cancel in that question keeps the window open.
    item_.reset();
    close();
}

void TAutoCaptureForm::TakeBtnClick()
{
    // F8 comes here through keyPressEvent even while TakeBtn is disabled, so the connection is
    // tested again.
    if (!manager_.Info || !manager_.Info->Connected()) return;
    if (manager_.IsCamera()) {
        if (!manager_.Info->TakePicture()) {
            LogGeneral("Error taking a new image.", llInfo);
            return;
        }
        // item_ is still the previous picture here, so the panel may read "3 of 6 images." until
        // ShowImage counts again with the new one.
        UpdateCountPanel();
        // Relies on a successful TakePicture leaving the new picture at the end of Items.
        Transfer(manager_.Info->Items.back());
        return;
    }
    // A scanner's picture is its scan, its one item.
    if (!manager_.Info->Items.empty()) Transfer(manager_.Info->Items.front());
}

// Fetches the item's block and hands it to ShowImage, which from then on must keep or free it. A
// failed transfer leaves the pending picture as it was and only clears the status text.
void TAutoCaptureForm::Transfer(const TWiaItem& Item)
{
    auto cursor = AutoHourGlass();
    StatusPanels[0]->setText(Q(GetLangStr(1282) + "..."));
    bool isJpeg = false;
    int32_t size = 0;
    HGLOBAL handle = nullptr;
    const bool done = manager_.TransferImage(this, Item, isJpeg, size, handle, false, [this](int32_t Percent) {
        ProgressBar->setValue(std::clamp(Percent, 0, 99));
        return true;
    });
    if (done) {
        ProgressBar->setValue(99);
        ShowImage(handle, size, isJpeg, Item);
    } else {
        StatusPanels[0]->clear();
    }
    ProgressBar->setValue(0);
}

void TAutoCaptureForm::ShowImage(HGLOBAL Handle, int32_t Size, bool IsJpeg, const TWiaItem& Item)
{
    // The new picture waits until the one before is stored or given up.
    if (!SavePending()) {
        // The block was handed over by Transfer and has no other owner, so refusing the picture
        // means freeing it here.
        GlobalFree(Handle);
        return;
    }
    // From here the form owns the block. Whatever replaces pending_ must free the old block and
    // update pendingSize_ with it, as both JPEG steps below do.
    pending_ = Handle;
    pendingSize_ = Size;
    pendingJpeg_ = IsJpeg;
    item_ = Item;
    photo_->CreatedTime = 0;
    HGLOBAL display = nullptr;
    if (IsJpeg) {
        // Upright by its Exif orientation, without loss: what is stored is what is shown.
        HGLOBAL turned = nullptr;
        size_t turnedSize = 0;
        if (RotateJpegByExif(pending_, static_cast<size_t>(pendingSize_), false, turned, turnedSize) &&
            turned != nullptr) {
            // The transferred block is given up only once a turned one exists; otherwise it stays
            // pending as it came.
            GlobalFree(pending_);
            pending_ = turned;
            pendingSize_ = static_cast<int32_t>(turnedSize);
        }
        size_t bytes = 0;
        display = DecodeImageHandleToDib(pending_, bytes, 1);
        if (display == nullptr) {
            AppMessageDlg("Error decompressing jpeg image.", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
            return;
        }
        if (MainSettings().AutoImportRecompress) {
            size_t compressed = 0;
            // Only the block to be stored is replaced. The view keeps the bitmap decoded before,
            // and if compression yields nothing the existing JPEG stays pending.
            if (HGLOBAL jpeg = CompressDibToJpeg(display, MainSettings().AutoImportQFactor, compressed, 1)) {
                GlobalFree(pending_);
                pending_ = jpeg;
                pendingSize_ = static_cast<int32_t>(compressed);
            }
        }
    } else {
        // The view gets a block of its own, since DropPending frees pending_ before it closes the
        // view.
        display = CopyGlobalMem(pending_);
        if (display == nullptr) return;
    }
    photo_->CreatedTime = manager_.Info->GetItemTime(Item);
    {
        // The inner scope ends the locked object's life before the handle goes to the view.
        TLockedBlock locked(display);
        const TDateTime time = photo_->CreatedTime;
        // The size is that of the block to be stored, not of the decoded bitmap: 1572864 bytes
        // show as 1.5 MB, with the locale's separators. The height of a top-down DIB is negative,
        // hence the absolute value, and a time of 0 shows as "?".
        StatusPanels[0]->setText(
            Q(Format("%dx%d, %dbpp, %sMB, %s", DibWidth(locked.Data()), std::abs(DibHeight(locked.Data())),
                     DibBitCount(locked.Data()),
                     FormatFloat("###,##0.##", pendingSize_ / 1048576.0, LocaleNumberSeparators()),
                     time != 0 ? FormatDateTime("c", time) : std::string("?"))));
    }
    BitWindow->SetDibHandle(display, photo_.get(), false, true);
    SaveBtn->setEnabled(true);
    DeleteBtn->setEnabled(true);
    UpdateCountPanel();
}

bool TAutoCaptureForm::SavePending()
{
    // Nothing pending counts as success, which lets ShowImage accept the first picture.
    if (pending_ == nullptr) return true;
    // The program's store asks "Unable to save, retry?" itself while the write fails. A picture
    // it could not store stays here and in the camera: only a stored one may be deleted there.
    HGLOBAL copy = CopyGlobalMem(pending_);
    if (copy == nullptr) return false;
    if (!InsertPhotoFromDib(store_, copy, pendingJpeg_ ? StoredFormatJpeg : StoredFormatDib2, AutoCapturePocketIndex,
                            photo_->CreatedTime, {}, {}))
        return false;
    // Reached only after the store has reported success, because this call may delete the picture
    // in the camera.
    DropPending(true);
    return true;
}

// Empties the slot, for stored and for unwanted pictures alike. AutoDelete only permits a deletion
// in the camera; deleteMode_ decides on it: 0 keeps the picture, 1 deletes it, 2 asks and deletes
// on Yes.
void TAutoCaptureForm::DropPending(bool AutoDelete)
{
    // GlobalFree returns null on success, which marks the slot as empty.
    if (pending_ != nullptr) pending_ = GlobalFree(pending_);
    pendingSize_ = 0;
    // Only a camera's pictures are deleted; a scanner's item is the scanner itself.
    if (item_ && AutoDelete && manager_.IsCamera() && manager_.Info) {
        bool remove = deleteMode_ == 1;
        if (deleteMode_ == 2)
            remove = AppMessageDlg(GetLangStr(1430), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                                   0) == mrYes;
        if (remove) {
            LogGeneral("Deleting wia image: " + manager_.Info->GetItemName(item_), llInfo);
            manager_.Info->DeleteImage(item_);
        }
    }
    // Released only now, since the deletion above still needs the item.
    item_.reset();
    BitWindow->CloseDib();
    SaveBtn->setEnabled(false);
    DeleteBtn->setEnabled(false);
    // False comes from the destructor and from CloseQuery, where the window is going away and
    // needs no new count.
    if (AutoDelete) UpdateCountPanel();
}

// Yes allows closing only if the picture was really stored, No gives it up, and Cancel or any
// other answer keeps the window open.
bool TAutoCaptureForm::CloseQuery()
{
    if (pending_ == nullptr) return true;
    const TModalResult answer = AppMessageDlg(GetLangStr(1431), TMsgDlgType::mtConfirmation,
                                              {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 0);
    if (answer == mrYes) return SavePending();
    if (answer != mrNo) return false;
    // Not saved: the camera keeps the picture.
    DropPending(false);
    return true;
}

// QDialog's own way of dismissing the window, which gets the same question as closeEvent.
void TAutoCaptureForm::reject()
{
    if (CloseQuery()) QDialog::reject();
}

void TAutoCaptureForm::closeEvent(QCloseEvent* Event)
{
    if (!CloseQuery()) {
        Event->ignore();
        return;
    }
    Event->accept();
    // Ends the exec() loop the window runs in, with the result a rejected dialog gives.
    done(QDialog::Rejected);
}

void TAutoCaptureForm::keyPressEvent(QKeyEvent* Event)
{
    // These keys work even while their buttons are disabled. With nothing pending, SavePending
    // returns at once and DropPending has no item to delete.
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: SaveBtnClick(); break;
    case Qt::Key_Space: DeleteBtnClick(); break;
    case Qt::Key_F8: TakeBtnClick(); break;
    // Goes through closeEvent, as CloseBtn does, so a pending picture is asked about.
    case Qt::Key_Escape: close(); break;
    default: QDialog::keyPressEvent(Event); return;
    }
    Event->accept();
}

}  // namespace orbenta
