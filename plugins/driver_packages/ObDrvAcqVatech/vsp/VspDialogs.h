// The dialogs of the VSP scanner: the acquisition dialog, which follows the scanner object's
// state and hands each image it receives to the acquisition manager; the list of the images
// buffered in the scanner, from which one is downloaded; and the driver's configuration dialog.
// Main thread only.
#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspSdk.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace orbenta {
class TObImageData;
}

namespace orbenta::ObDrvAcqBase {
class TImageAcquireDriver;
class TImageSequenceControl;
}  // namespace orbenta::ObDrvAcqBase

namespace orbenta::VatechVsp {

// The library's scanner object for Settings: made when there is none, made anew when its kind
// (demo or library) differs from the setting.
TVspSdk& PrepareLibraryVspSdk(bool DemoMode);

// The image of a scanner as the acquisition manager takes it: upright, inverted, with the pixel
// size of its resolution and Time as its saved time. It must live while its values are read.
std::unique_ptr<TObImageData> VspImageData(const TVspImage& Image, TDateTime Time);

class TVspScannerAcqForm : public QDialog {
public:
    explicit TVspScannerAcqForm(QWidget* Parent);
    ~TVspScannerAcqForm() override;

    bool Execute(ObDrvAcqBase::TImageAcquireDriver& Driver, IAcquisitionMgr& Mgr);

    QToolButton* CloseBtn;
    QToolButton* ImagesBufferBtn;
    ObDrvAcqBase::TImageSequenceControl* ImageSequenceControl;
    QLabel* StatusPanel;
    QTimer CloseTimer;

private:
    void StateChanged(int32_t OldState, int32_t NewState);
    void ImageReceived(const TVspImage& Image, TDateTime Time);
    void ShowImagesBuffer();

    ObDrvAcqBase::TImageAcquireDriver* driver_ = nullptr;
    IAcquisitionMgr* mgr_ = nullptr;
    TVspSdk* sdk_ = nullptr;
};

class TVspCachedImagesForm : public QDialog {
public:
    TVspCachedImagesForm(QWidget* Parent, TVspSdk& Sdk);
    ~TVspCachedImagesForm() override;

    void Execute();

    QWidget* ListPanel;
    QLabel* ProgressPanel;
    QTreeWidget* ImagesList;
    QPushButton* DownloadBtn;
    QPushButton* CloseBtn;

    // Sorts by Column; the sorted column again reverses the direction.
    void SortByColumn(int Column);
    int SortColumn() const { return sortColumn_; }
    bool SortDescending() const { return descending_; }

private:
    void ListReceived(const std::vector<TVspImageListEntry>& List);
    void Resort();
    void Download();
    void UpdateDownload();

    TVspSdk& sdk_;
    TVspScannerSdkImageList images_;
    int sortColumn_ = 1;
    bool descending_ = true;
};

class TVatechVspDeviceCfgDlg : public QDialog {
public:
    explicit TVatechVspDeviceCfgDlg(QWidget* Parent);
    ~TVatechVspDeviceCfgDlg() override;

    bool Execute(IPersistentValues* Values);

    QLineEdit* SdkPathEdit;
    QToolButton* SdkPathBtn;
    QComboBox* StopStateCb;
    QCheckBox* DemoModeCk;
    QCheckBox* UseLockingCk;
    QLabel* LockFolderLabel;
    QLineEdit* LockFolderEdit;
    QToolButton* LockFolderBtn;
    QPushButton* OptionsBtn;

private:
    void ShowLocking();
    void Options();

    std::string rememberedSdkPath_;
    int32_t rememberedState_ = csssUnloaded;
};

}  // namespace orbenta::VatechVsp
