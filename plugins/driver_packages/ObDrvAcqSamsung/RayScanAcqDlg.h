// The acquisition dialog of the RayScan driver: once shown it starts the acquisition, shows the
// wrapper's state in its status line and hands on what RayScanS leaves: one image to the
// acquisition manager, several files as a CT recording (IAcquisitionMgr3D). It has no buttons:
// closing its window ends a running acquisition.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanSdk.h"

class QLabel;
class QShowEvent;

namespace orbenta::ObDrvAcqBase {
class TImageSequenceControl;
}

namespace orbenta::ObDrvAcqSamsung {

class TRayScanAlphaPlusDriver;

class TRayScanAlphaPlusAcqDlg : public QDialog {
public:
    explicit TRayScanAlphaPlusAcqDlg(QWidget* Parent);
    ~TRayScanAlphaPlusAcqDlg() override;

    // True when an image or an image set was handed over. An error while the output was read or
    // handed over ends the dialog and is raised here.
    bool Execute(TRayScanAlphaPlusDriver& Driver, IAcquisitionMgr& Mgr);

    ObDrvAcqBase::TImageSequenceControl* ImageSequenceControl;
    QLabel* pnStatusText;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void Start();
    void ImageAcquired(const std::string& FileName, const std::string& Modality, double PixelSizeX, double PixelSizeY,
                       TDateTime AcquisitionTime);
    void ImagesAcquired(const std::vector<std::string>& FileNames, TDateTime AcquisitionTime);
    void StateChanged(TRayScanState NewState);

    TRayScanAlphaPlusDriver* driver_ = nullptr;
    IAcquisitionMgr* manager_ = nullptr;
    TRayScanAlphaPlusSdkParameters parameters_;
    std::unique_ptr<TRayScanAlphaPlusSdk> sdk_;
    std::string handOverError_;
    bool started_ = false;
};

}  // namespace orbenta::ObDrvAcqSamsung
