#include "plugins/driver_packages/ObDrvAcqActeon/ActeonAcqDlg.h"

#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

#include "acquisition/interfaces/AppIntfForDriverPackages.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Exceptions.h"
#include "plugins/driver_packages/ObDrvAcqActeon/ActeonAcquireDriver.h"
#include "plugins/driver_packages/ObDrvAcqActeon/ActeonLauncher.h"
#include "plugins/driver_packages/ObDrvAcqActeon/ActeonSettings.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageHost.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqActeon {

using namespace ObDrvAcqBase;

TActeonAcqDlg::TActeonAcqDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("ActeonAcqDlg");
    setWindowTitle("Acteon PSPIX2");
    setFixedSize(296, 152);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QToolBar(this);
    bnClose = new QPushButton(this);
    bnClose->setObjectName("bnClose");
    bnClose->setIcon(QIcon::fromTheme("window-close", style()->standardIcon(QStyle::SP_DialogCloseButton)));
    bnClose->setToolTip("Close");
    bnClose->setFlat(true);
    bnClose->setAutoDefault(false);
    tools->addWidget(bnClose);
    layout->addWidget(tools);
    Sequence = new TImageSequenceControl(this);
    layout->addWidget(Sequence, 1, Qt::AlignCenter);
    pnStatusText = new QLabel(this);
    pnStatusText->setObjectName("pnStatusText");
    pnStatusText->setFixedHeight(25);
    layout->addWidget(pnStatusText);
    CloseIfNotUsedTimer = new QTimer(this);
    CloseIfNotUsedTimer->setObjectName("CloseIfNotUsedTimer");
    CloseIfNotUsedTimer->setSingleShot(true);
    connect(bnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(CloseIfNotUsedTimer, &QTimer::timeout, this, &QDialog::reject);
}

TActeonAcqDlg::~TActeonAcqDlg() = default;

bool TActeonAcqDlg::Run(TActeonPsPix2AcquireDriver& Driver, IAcquisitionMgr& Mgr)
{
    driver_ = &Driver;
    manager_ = &Mgr;
    RestoreFormPlacement(*this);
    const IntfPtr<IPersistentValues> settings = Driver.GetDriverSettings();
    const TActeonPsPix2Settings values(settings.get());
    Sequence->SetAcquisitionMgr(&Mgr);
    closeIfNotUsed_ = values.CloseIfNotUsed();
    CloseIfNotUsedTimer->setInterval(values.CloseIfNotUsedTimeOut());
    setWindowTitle(QString::fromStdString(Driver.GetDisplayName()));
    TMap2wSdk& sdk = LibraryMap2w();
    bool accepted = false;
    try {
        SetLaunchInputs(sdk, settings.get());
        sdk.OnImage = [this, &sdk](const TImageInfo& Info) { ImageReceived(sdk, Info); };
        sdk.OnStateChanged = [this](TMap2wState Old, TMap2wState New) { StateChanged(Old, New); };
        sdk.Start();
        if (sdk.State() >= TMap2wState::msStarted) {
            // A MAP2W of an earlier acquisition changes no state: the line shows where it stands.
            StateChanged(sdk.State(), sdk.State());
            accepted = exec() == QDialog::Accepted;
        }
    } catch (...) {
        sdk.OnStateChanged = nullptr;
        sdk.OnImage = nullptr;
        throw;
    }
    sdk.OnStateChanged = nullptr;
    sdk.OnImage = nullptr;
    StoreFormPlacement(*this);
    return accepted;
}

void TActeonAcqDlg::SetLaunchInputs(TMap2wSdk& Sdk, IPersistentValues* Settings)
{
    const TActeonPsPix2Settings values(Settings);
    Sdk.SdkPath = values.SdkPath();
    Sdk.OutputMode = static_cast<uint8_t>(values.ImgBitsMode());
    const IntfPtr<IPersistentValues> dentist = manager_->GetDentist();
    Sdk.Doctor = dentist ? dentist->GetString("DENT_NAME", "") : "";
    const IntfPtr<IPersistentValues> patient = manager_->GetPatient();
    Sdk.Patient.clear();
    if (patient)
        FormatPatientCaption(patient->GetString("PAT_PATIENTLINK", ""), patient->GetString("PAT_FIRSTNAME", ""),
                             patient->GetString("PAT_LASTNAME", ""), Sdk.Patient, PatientCaptionFlags(true, false, 1));
    IAppIntfForDriverPackages* host = PackageAppIntf();
    Sdk.Language = host != nullptr ? Map2wLanguageId(static_cast<int32_t>(host->GetLanguageLcid())) : 0;
}

void TActeonAcqDlg::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Qt raises a window only on the window system's terms.
    QMetaObject::invokeMethod(
        this,
        [this] {
            raise();
            activateWindow();
        },
        Qt::QueuedConnection);
}

void TActeonAcqDlg::StateChanged(TMap2wState OldState, TMap2wState NewState)
{
    ShowState(OldState, NewState);
    // The time without an image runs while MAP2W waits for plates; every return to waiting, also
    // after each image, starts it again.
    if (closeIfNotUsed_ && NewState == TMap2wState::msMonitoringFolder)
        CloseIfNotUsedTimer->start();
    else
        CloseIfNotUsedTimer->stop();
}

void TActeonAcqDlg::ShowState(TMap2wState OldState, TMap2wState NewState)
{
    switch (NewState) {
    case TMap2wState::msInitialized:
        if (OldState > TMap2wState::msInitialized) {
            // MAP2W has ended.
            ShowStatusIdle(*pnStatusText);
            if (isVisible()) reject();
        } else {
            ShowStatusInitializing(*pnStatusText);
        }
        break;
    case TMap2wState::msStarting:
    case TMap2wState::msStarted: ShowStatusInitializing(*pnStatusText); break;
    case TMap2wState::msMonitoringFolder: ShowStatusExposeNow(*pnStatusText); break;
    case TMap2wState::msTransferringImage: ShowStatusRetrieving(*pnStatusText); break;
    case TMap2wState::msStoppingAcquisition:
    case TMap2wState::msStoppingMonitoring: ShowStatusDisconnecting(*pnStatusText); break;
    default: ShowStatusIdle(*pnStatusText); break;
    }
}

void TActeonAcqDlg::ImageReceived(TMap2wSdk& Sdk, const TImageInfo& Info)
{
    std::string problem;
    const std::string path = Sdk.ImageFolder() != nullptr ? Sdk.ImageFolder()->ImageFilePath(Info.File8, problem) : "";
    if (path.empty()) throw Exception(problem.empty() ? "The image folder is not open" : problem);
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    image->LoadFromFile(path);
    image->GetCore().SetImageRes(Info.PixelWidth, Info.PixelHeight);
    HandOverImage(*manager_, static_cast<IImageAcquireDriver*>(driver_), image->Values().get(), Sequence, *this, {});
}

}  // namespace orbenta::ObDrvAcqActeon
