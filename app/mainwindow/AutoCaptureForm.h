// The modal window that takes the pictures of the image device the main window connected, one at
// a time: each picture is transferred, shown, then stored as a new image of the open patient or
// dropped. A picture stored, or one the user deletes, is deleted in the camera as the mode says
// ("ImportExport"/"AutoImportDeleteMode" of the user's program ini: 0 keep, 1 delete, 2 ask);
// one that was not stored stays there otherwise. Main thread only.
//
// The devices here announce no new pictures of their own: "Take new" (F8) makes the picture and
// transfers it at once (a camera takes a new picture; a scanner scans).
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "acquisition/imagedevices/WiaManager.h"
#include "platform/win/GlobalMemory.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace orbenta {

class IImageStoreHost;
class TO3BitmapWindow;
class TPhotoData;

class TAutoCaptureForm : public QDialog {
public:
    // Manager (connected) and Store outlive the window.
    TAutoCaptureForm(QWidget* Parent, TWiaManager& Manager, IImageStoreHost& Store);
    ~TAutoCaptureForm() override;

    // The manager's item-created event: that item, or the device's last item when none is named.
    void ItemCreated(const std::string& FullItemName);
    // The manager's disconnected event: the item is forgotten (nothing deleted) and the window closes.
    void DeviceDisconnected(const std::string& DeviceName);

    void SaveBtnClick() { SavePending(); }
    void DeleteBtnClick() { DropPending(true); }
    void TakeBtnClick();
    bool HasPendingImage() const { return pending_ != nullptr; }

    TO3BitmapWindow* BitWindow;
    QPushButton* CloseBtn;
    QPushButton* SaveBtn;
    QPushButton* DeleteBtn;
    QPushButton* TakeBtn;
    QRadioButton* AutoDeleteButtons[3];  // disabled, enabled, ask before
    QStatusBar* StatusBar;
    QLabel* StatusPanels[3];  // the picture, the progress (ProgressBar), the count
    QProgressBar* ProgressBar;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void reject() override;

private:
    // Asks about a pending image; true when the window may close.
    bool CloseQuery();
    void Transfer(const TWiaItem& Item);
    void ShowImage(HGLOBAL Handle, int32_t Size, bool IsJpeg, const TWiaItem& Item);
    // Stores the pending image (the store asks to retry a failed write), then drops it, deleting
    // it in the camera as the mode says; false when it was not stored, which keeps it pending
    // and in the camera.
    bool SavePending();
    void DropPending(bool AutoDelete);
    void UpdateCountPanel();
    void AutoDeleteChanged(int32_t Mode);

    TWiaManager& manager_;
    IImageStoreHost& store_;
    HGLOBAL pending_ = nullptr;
    int32_t pendingSize_ = 0;
    bool pendingJpeg_ = false;
    TWiaItem item_;
    std::unique_ptr<TPhotoData> photo_;
    int32_t deleteMode_ = 1;
};

}  // namespace orbenta
