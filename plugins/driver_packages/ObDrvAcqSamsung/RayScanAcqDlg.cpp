#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanAcqDlg.h"

#include <fcntl.h>

#include <QLabel>
#include <QMetaObject>
#include <QShowEvent>
#include <QVBoxLayout>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanDriver.h"
#include "plugins/driver_packages/common/AcquiredImageFile.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqSamsung {

using namespace ObDrvAcqBase;

TRayScanAlphaPlusAcqDlg::TRayScanAlphaPlusAcqDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("TRayScanAlphaPlusAcqDlg");
    setWindowTitle("Samsung RayScan Alpha+");
    resize(327, 146);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* upper = new QWidget(this);
    upper->setObjectName("Panel1");
    upper->setFixedHeight(90);
    auto* upperLayout = new QVBoxLayout(upper);
    ImageSequenceControl = new TImageSequenceControl(upper);
    upperLayout->addWidget(ImageSequenceControl, 0, Qt::AlignCenter);
    layout->addWidget(upper);
    layout->addStretch();
    pnStatusText = new QLabel(this);
    pnStatusText->setObjectName("pnStatusText");
    pnStatusText->setFixedHeight(25);
    layout->addWidget(pnStatusText);
    // Closed while the server is asked: the request ends with the dialog.
    connect(this, &QDialog::finished, this, [this] {
        if (sdk_) sdk_->Stop();
    });
}

TRayScanAlphaPlusAcqDlg::~TRayScanAlphaPlusAcqDlg() = default;

bool TRayScanAlphaPlusAcqDlg::Execute(TRayScanAlphaPlusDriver& Driver, IAcquisitionMgr& Mgr)
{
    driver_ = &Driver;
    manager_ = &Mgr;
    RestoreFormPlacement(*this);
    const IntfPtr<IPersistentValues> values = Driver.GetDriverSettings();
    const TRayScanAlphaPlusSettings settings(values.get());
    ImageSequenceControl->SetAcquisitionMgr(&Mgr);
    setWindowTitle(QString::fromStdString(Driver.GetDisplayName()));

    const IntfPtr<IPersistentValues> patient = Mgr.GetPatient();
    const auto text = [&](const char* Key) { return patient ? patient->GetString(Key, "") : std::string(); };
    parameters_.ID = text("PAT_PATIENTLINK");
    parameters_.Name = RayScanPatientName(text("PAT_FIRSTNAME"), text("PAT_LASTNAME"));
    const TDateTime birth = patient ? patient->GetDateTime("PAT_DATEOFBIRTH", 0) : 0;
    parameters_.Birthday = birth != 0 ? birth : Now();
    parameters_.Sex = RayScanSex(text("PAT_GENDER"));
    parameters_.Modality = RayScanModality(Mgr.GetModality());

    sdk_ = std::make_unique<TRayScanAlphaPlusSdk>();
    sdk_->ExeFn = settings.ExeFn();
    sdk_->ServerHost = settings.ServerHost();
    sdk_->ServerPort = settings.ServerPort();
    sdk_->OnStateChanged = [this](TRayScanState, TRayScanState New) { StateChanged(New); };
    sdk_->OnImageAcquired = [this](const std::string& File, const std::string& Modality, double X, double Y,
                                   TDateTime Time) { ImageAcquired(File, Modality, X, Y, Time); };
    sdk_->OnImagesAcquired = [this](const std::vector<std::string>& Files, TDateTime Time) { ImagesAcquired(Files, Time); };
    sdk_->OnOutputError = [this](const std::string& Message) {
        handOverError_ = Message;
        reject();
    };
    ShowStatusIdle(*pnStatusText);
    const bool accepted = exec() == QDialog::Accepted;
    // Ends the waiting thread and a request that still runs.
    sdk_.reset();
    StoreFormPlacement(*this);
    if (!handOverError_.empty()) throw Exception(handOverError_);
    return accepted;
}

void TRayScanAlphaPlusAcqDlg::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (started_) return;
    started_ = true;
    QMetaObject::invokeMethod(this, [this] { Start(); }, Qt::QueuedConnection);
}

void TRayScanAlphaPlusAcqDlg::Start()
{
    try {
        sdk_->StartAcquisition(parameters_);
    } catch (const std::exception& e) {
        // Closed meanwhile: the request was stopped with it.
        if (!isVisible()) return;
        ShowErrorMsg(std::string("Error starting acquisition: ") + e.what());
        reject();
    }
}

void TRayScanAlphaPlusAcqDlg::StateChanged(TRayScanState NewState)
{
    switch (NewState) {
    case TRayScanState::sprtRayScanStarting: ShowStatusInitializing(*pnStatusText); break;
    case TRayScanState::sprtRayScanStarted: ShowStatusExposeNow(*pnStatusText); break;
    case TRayScanState::sprtLoadingImages: ShowStatusRetrieving(*pnStatusText); break;
    default: ShowStatusIdle(*pnStatusText); break;
    }
}

void TRayScanAlphaPlusAcqDlg::ImageAcquired(const std::string& FileName, const std::string& Modality, double PixelSizeX,
                                            double PixelSizeY, TDateTime AcquisitionTime)
{
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    LogDevice("Loading image", 1);
    LoadAcquiredImageFile(*image, AT_FDCWD, FileName);
    if (SameText(Modality, "PANO"))
        image->GetImageMeta().SetModality("Pan");
    else if (SameText(Modality, "CEPH"))
        image->GetImageMeta().SetModality("Ceph");
    try {
        image->GetCore().SetImageRes(PixelSizeX, PixelSizeY);
        image->GetImageMeta().SetSavedTime(AcquisitionTime);
    } catch (const std::exception&) {
        image->GetCore().SetImageRes(0, 0);
    }
    manager_->AddImage(static_cast<IImageAcquireDriver*>(driver_), image->Values().get());
    accept();
}

void TRayScanAlphaPlusAcqDlg::ImagesAcquired(const std::vector<std::string>& FileNames, TDateTime AcquisitionTime)
{
    const IntfPtr<IAcquisitionMgr3D> manager = Supports<IAcquisitionMgr3D>(static_cast<IInterface*>(manager_));
    if (!manager) throw Exception("Acquisition manager does not support receiving 3D images");
    manager->Add3DImages(static_cast<IImageAcquireDriver*>(driver_), "Samsung", FileNames, AcquisitionTime);
    accept();
}

}  // namespace orbenta::ObDrvAcqSamsung
