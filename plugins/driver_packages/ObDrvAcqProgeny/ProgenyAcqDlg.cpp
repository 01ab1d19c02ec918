/*
 * Runs a modal acquisition session on the sensor box, turning the MPS4 driver's callbacks into
 * status texts, images and further arming. Run hooks the callbacks and queues the first StartXray,
 * which runs inside exec's event loop. ImageReceived hands an image to the host together with
 * Rearm, the way to ask for the next exposure. When the driver is busy, Rearm and reject only
 * leave a flag, rearmPending_ or closePending_, and StateChanged acts on it once the driver is
 * back at rest. A pending close blocks arming.
 */
#include "plugins/driver_packages/ObDrvAcqProgeny/ProgenyAcqDlg.h"

#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "foundation/lang/HvxLang.h"
#include "foundation/ui/FormPlacementUi.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "plugins/driver_packages/ObDrvAcqProgeny/Mps4StateForm.h"
#include "plugins/driver_packages/ObDrvAcqProgeny/ProgenyDriver.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqProgeny {

using namespace ObDrvAcqBase;
using MxSensCygnus4::TMps4State;

namespace {

// Samples of 12 bits run from 0 to 4095; ImageReceived passes one less than this, 11, to the
// loader.
constexpr int32_t kSignificantBits = 12;

// The sensor type as the image's source: nothing for unknown types.
std::string ImageSourceOf(int32_t CcdType) { return CcdType >= 0 && CcdType <= 2 ? MxSensCygnus4::CcdTypeName(CcdType) : ""; }

}  // namespace

TProgenyAcqDlg::TProgenyAcqDlg(QWidget* Parent, TObHandle AppHandle) : QDialog(Parent), appHandle_(AppHandle)
{
    setObjectName("ProgenyAcqDlg");
    setWindowTitle("Progeny");
    resize(292, 365);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    SettingsBtn = new QToolButton(tools);
    SettingsBtn->setObjectName("SettingsBtn");
    SettingsBtn->setIcon(QIcon::fromTheme("preferences-system"));
    SettingsBtn->setToolTip("Edit Progeny settings");
    StateViewerBtn = new QToolButton(tools);
    StateViewerBtn->setObjectName("StateViewerBtn");
    StateViewerBtn->setIcon(QIcon::fromTheme("dialog-information"));
    StateViewerBtn->setToolTip("Progeny State Viewer");
    StartBtn = new QToolButton(tools);
    StartBtn->setObjectName("StartBtn");
    StartBtn->setIcon(QIcon::fromTheme("media-playback-start"));
    StartBtn->setToolTip("Start");
    tools->addWidget(SettingsBtn);
    tools->addWidget(StateViewerBtn);
    tools->addWidget(StartBtn);
    layout->addWidget(tools);
    Sequence = new TImageSequenceControl(this);
    // Stays hidden until Run has given it the acquisition manager.
    Sequence->hide();
    layout->addWidget(Sequence, 1, Qt::AlignHCenter);
    pnStatusText = new QLabel(this);
    pnStatusText->setObjectName("pnStatusText");
    pnStatusText->setFixedHeight(22);
    layout->addWidget(pnStatusText);
    bnClose = new QPushButton(QString::fromStdString(GetLangStr(371)), this);
    bnClose->setObjectName("bnClose");
    bnClose->setDefault(true);
    layout->addWidget(bnClose);
    closeWait_ = new QTimer(this);
    closeWait_->setSingleShot(true);
    closeWait_->setInterval(ProgenyCloseWaitMs);

    connect(SettingsBtn, &QToolButton::clicked, this, [this] { EditSettings(); });
    connect(StateViewerBtn, &QToolButton::clicked, this, [this] { ShowStateViewer(); });
    connect(StartBtn, &QToolButton::clicked, this, [this] { StartXray(); });
    connect(bnClose, &QPushButton::clicked, this, &TProgenyAcqDlg::reject);
    // Calls the base reject directly: the override would look at the driver's state again and
    // could go on waiting.
    connect(closeWait_, &QTimer::timeout, this, [this] { QDialog::reject(); });
}

TProgenyAcqDlg::~TProgenyAcqDlg() = default;

// Keeps plain pointers to its three arguments, so they must outlive the dialog's use of them. The
// callbacks capture this; TProgenyDriver::Acquire clears them before it destroys the dialog.
bool TProgenyAcqDlg::Run(TProgenyDriver& Driver, MxSensCygnus4::TMps4Driver& Mps4, IAcquisitionMgr& Mgr)
{
    driver_ = &Driver;
    mps4_ = &Mps4;
    manager_ = &Mgr;
    Mps4.OnStateChanged = [this](MxSensCygnus4::TMps4Driver*, uint16_t Previous) { StateChanged(Previous); };
    Mps4.OnImage = [this](MxSensCygnus4::TMps4Driver*, const uint16_t* Data, double X, double Y, int32_t Height,
                          int32_t Width, int32_t CcdType) { ImageReceived(Data, X, Y, Height, Width, CcdType); };
    // The driver shows its own error boxes.
    Mps4.OnError = [](MxSensCygnus4::TMps4Driver*, const std::string&) {};
    const QPoint cursor = QCursor::pos();
    // Asks for a place centred on the mouse: at the built size of 292 x 365, a cursor at (500,
    // 400) gives the top left corner (354, 218).
    FitFormToWorkArea(cursor.x() - width() / 2, cursor.y() - height() / 2, this);
    const std::string name = Driver.GetDisplayName();
    setWindowTitle(QString::fromStdString(name.empty() ? "Progeny sensor" : "Progeny sensor - " + name));
    // Set before the queued StartXray runs, so that the first start already uses the configured
    // address.
    Mps4.HostIP = TProgenySettings::HostIP(Driver.GetDriverSettings().get());
    Sequence->SetAcquisitionMgr(&Mgr);
    Sequence->show();
    // Armed once the dialog shows.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ForceForegroundWindow(this);
            StartXray();
        },
        Qt::QueuedConnection);
    return exec() == QDialog::Accepted;
}

// Clears rearmPending_ first, because this start fulfils it; otherwise the next return to rest
// would start once more. Does nothing further once a close is pending.
void TProgenyAcqDlg::StartXray()
{
    rearmPending_ = false;
    if (mps4_ != nullptr && !closePending_) mps4_->StartXray();
}

// Compares states by their numeric order: at SessionStarted or below it starts now, above it the
// request waits in rearmPending_ for StateChanged.
void TProgenyAcqDlg::Rearm()
{
    if (mps4_ == nullptr || closePending_) return;
    if (mps4_->State() <= TMps4State::SessionStarted)
        StartXray();
    else
        rearmPending_ = true;
}

void TProgenyAcqDlg::EditSettings()
{
    if (driver_ == nullptr || mps4_ == nullptr) return;
    if (!driver_->Configure(appHandle_, this)) return;
    mps4_->HostIP = TProgenySettings::HostIP(driver_->GetDriverSettings().get());
    // The state is read after the settings dialog has closed, since it can change while that
    // dialog is open. Below WaitingForSensorSN a start takes up the new address; from there on the
    // running session is stopped instead.
    if (mps4_->State() < TMps4State::WaitingForSensorSN)
        StartXray();
    else
        mps4_->StopXray();
}

void TProgenyAcqDlg::ShowStateViewer()
{
    // Made on first use and kept for later clicks; as a child of this dialog it is freed with it.
    if (StateForm == nullptr) StateForm = new TMps4StateForm(this, mps4_);
    StateForm->show();
    StateForm->raise();
}

// Up to WaitingForIdle the dialog stops the driver and closes at once. Beyond that the first
// request marks the close as pending and starts the bounded wait, and a repeated request just asks
// the driver to stop again.
void TProgenyAcqDlg::reject()
{
    if (mps4_ == nullptr || mps4_->State() <= TMps4State::WaitingForIdle) {
        if (mps4_ != nullptr) mps4_->StopXray();
        QDialog::reject();
        return;
    }
    if (!closePending_) {
        // Stays set for the rest of the dialog's life; Acquire makes a new dialog for the next
        // session.
        closePending_ = true;
        rearmPending_ = false;
        closeWait_->start();
        // In ClosingImage the driver is already on its way down, so the first request leaves it
        // alone.
        if (mps4_->State() != TMps4State::ClosingImage) mps4_->StopXray();
    } else {
        mps4_->StopXray();
    }
    // StopXray may have brought the driver to rest before returning; then there is nothing left to
    // wait for.
    if (mps4_->State() <= TMps4State::SessionStarted) QDialog::reject();
}

void TProgenyAcqDlg::closeEvent(QCloseEvent* Event)
{
    // Keeps Qt from closing the window by itself, so the title bar's close button takes the same
    // path as the Close button.
    Event->ignore();
    reject();
}

void TProgenyAcqDlg::StateChanged(uint16_t PreviousState)
{
    // The previous value is a packed word with the state in its low byte: 0x0204 gives state 4.
    const auto previous = static_cast<TMps4State>(PreviousState & 0xFF);
    const TMps4State state = mps4_->State();
    const std::string status = MxSensCygnus4::Mps4StatusName(mps4_->SubState());
    switch (state) {
    case TMps4State::SessionStarted:
        // The direction tells the two cases apart: coming down from a higher state means the work
        // is over, coming up from a lower one means the start is still under way.
        if (previous > state)
            ShowStatusIdle(*pnStatusText);
        else
            ShowStatusInitializing(*pnStatusText);
        break;
    case TMps4State::WaitingForIdle:
    case TMps4State::WaitingForSensorSN:
    case TMps4State::ResettingSensor: ShowStatusInitializing(*pnStatusText); break;
    case TMps4State::WaitingForCapture:
        switch (mps4_->SubState()) {
        case MxSensCygnus4::Mps4StatusReadyForXray: ShowStatusExposeNow(*pnStatusText); break;
        case MxSensCygnus4::Mps4StatusProcessing:
        case MxSensCygnus4::Mps4StatusImageDetected: ShowStatusRetrieving(*pnStatusText, status); break;
        case 6:
        case 7: ShowStatusError(*pnStatusText, status); break;
        default:
            // A sub-state without a name leaves the last status text standing.
            if (!status.empty()) ShowStatusInitializing(*pnStatusText, status);
            break;
        }
        break;
    case TMps4State::ClosingImage: ShowStatusInitializing(*pnStatusText, "Stopping"); break;
    case TMps4State::Unloaded:
    case TMps4State::Loaded: ShowStatusIdle(*pnStatusText); break;
    }
    if (state > TMps4State::SessionStarted) return;
    // Back at rest: a pending close completes, a pending re-arm runs (both after this callback).
    QPointer<TProgenyAcqDlg> self(this);
    // A pending close wins over a re-arm and is satisfied by any state at or below SessionStarted.
    // The re-arm needs exactly SessionStarted; in a lower state its flag stays set. The queued
    // StartXray checks closePending_ again, so a close asked in between still holds.
    if (closePending_)
        QMetaObject::invokeMethod(this, [self] { if (self) self->QDialog::reject(); }, Qt::QueuedConnection);
    else if (rearmPending_ && state == TMps4State::SessionStarted)
        QMetaObject::invokeMethod(this, [self] { if (self) self->StartXray(); }, Qt::QueuedConnection);
}

void TProgenyAcqDlg::ImageReceived(const uint16_t* Data, double PixelSizeX, double PixelSizeY, int32_t Height,
                                   int32_t Width, int32_t CcdType)
{
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    // The box's rows come bottom row first, as the image buffer keeps them, with 12 significant
    // bits: spread over 16 bits.
    image->LoadRawFromBuffer(Data, IppFormat16uC1, Width, Height, Width * 2, kSignificantBits - 1, false);
    TImageDataCore& core = image->GetCore();
    // Both precisions are 16, not 12, because the loaded samples have been spread over the full
    // range.
    core.SetPrecision(16);
    core.SetOrgPrecision(16);
    core.SetImageRes(PixelSizeX, PixelSizeY);
    TImageMeta& meta = image->GetImageMeta();
    meta.SetModality("Intra");
    const IntfPtr<IPersistentValues> elements = Sequence->GetElements();
    // The first element of the host's sequence, if there is one, is noted in the image as its
    // modality sub-entry.
    if (elements && elements->GetCount() > 0)
        if (const IntfPtr<IPersistentValues> subs = meta.GetModalitySubs())
            subs->AddStringItem(elements->GetStringAt(0, ""));
    // Types 0 to 2 have a name; for type 3, say, the name is empty and ImageSource is left unset.
    if (const std::string source = ImageSourceOf(CcdType); !source.empty())
        meta.Values()->SetString("ImageSource", source);
    // Passes Rearm rather than StartXray, as the driver may still be above SessionStarted when the
    // host's side asks for the next image. The image object itself is freed when this method
    // returns.
    HandOverImage(*manager_, static_cast<IImageAcquireDriver*>(driver_), image->Values().get(), Sequence, *this,
                  [this] { Rearm(); });
}

}  // namespace orbenta::ObDrvAcqProgeny
