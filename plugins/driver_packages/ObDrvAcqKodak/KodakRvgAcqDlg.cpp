/*
 * Runs one modal acquisition: Execute picks the SDK, hangs this dialog's handlers on the shared
 * driver, runs the event loop and takes the handlers off again, also after an exception. Showing
 * the dialog queues the start step, which arms the GIP sensor or makes a Trophy acquisition.
 * Images and state changes come back through the handlers, which convert each image, pass it to
 * the acquisition manager and update the status line. Device and manager are borrowed pointers and
 * must live at least until Execute returns.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakRvgAcqDlg.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

#include "foundation/lang/HvxLang.h"
#include "model/records/ObImageData.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakDevice.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipImageData.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipRecords.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakSharedTrophy.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqKodak {

using namespace ObDrvAcqBase;

namespace {

// The hourglass for the time a call keeps the user interface thread.
class TWaitCursor {
public:
    // Qt stacks override cursors, so these objects may nest as long as each one takes off exactly
    // the cursor it put on.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and so remove an outer hourglass.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

// The old state matters for rvgOpened alone: rvgOpening to rvgOpened shows busy, rvgImageGrabbed
// to rvgOpened shows idle. States without a case of their own, such as rvgClosed, show idle too.
void ShowRvgStatus(QLabel& Panel, TKodakRvgState OldState, TKodakRvgState NewState)
{
    switch (NewState) {
    case rvgOpening:
    case rvgDriverParametersSet: ShowStatusInitializing(Panel); break;
    case rvgOpened:
        // Climbing towards the exposure it is still busy; falling back it is at rest.
        if (OldState < rvgOpened)
            ShowStatusInitializing(Panel);
        else
            ShowStatusIdle(Panel);
        break;
    case rvgWaitingForExposure: ShowStatusExposeNow(Panel); break;
    case rvgImageGrabbed: ShowStatusRetrieving(Panel); break;
    default: ShowStatusIdle(Panel); break;
    }
}

// The widgets are children of the dialog, so Qt deletes them with it and the public pointers are
// valid only as long as the dialog lives.
TKodakRvgAcqDlg::TKodakRvgAcqDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("KodakRvgAcqDlg");
    setWindowTitle("Kodak RVG");
    setFixedSize(208, 194);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(QIcon::fromTheme("camera-photo").pixmap(64, 64));
    layout->addWidget(Image1, 1);
    ImageSequenceControl = new TImageSequenceControl(this);
    ImageSequenceControl->setObjectName("ImageSequenceControl");
    layout->addWidget(ImageSequenceControl, 0, Qt::AlignCenter);
    pnStatusText = new QLabel(this);
    pnStatusText->setObjectName("pnStatusText");
    pnStatusText->setFixedHeight(25);
    layout->addWidget(pnStatusText);
    // The '&' is removed from the language text because Qt would take it as the mark of a shortcut
    // letter.
    bnClose = new QPushButton(QIcon::fromTheme("window-close", style()->standardIcon(QStyle::SP_DialogCloseButton)),
                              QString::fromStdString(GetLangStr(371)).remove('&'), this);
    bnClose->setObjectName("bnClose");
    bnClose->setDefault(true);
    layout->addWidget(bnClose);
    // The close button ends the dialog with OK, as Escape does.
    connect(bnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TKodakRvgAcqDlg::~TKodakRvgAcqDlg() = default;

// Both routes have the same shape: bind, exec, unbind, store the placement. After an exception the
// handlers are still removed, but the placement is not stored.
bool TKodakRvgAcqDlg::Execute(TKodakRvg& Device, IAcquisitionMgr& Mgr)
{
    device_ = &Device;
    manager_ = &Mgr;
    RestoreFormPlacement(*this);
    setWindowTitle(QString::fromStdString(Device.GetDisplayName()));
    ImageSequenceControl->SetAcquisitionMgr(&Mgr);
    // Kept in a member because the start step, which runs later from the event loop, has to choose
    // the same route.
    trophy_ = Device.GetSdkUsed() == ksTrophyAcquisition;
    if (trophy_) {
        TTrophyAcqDriver& trophy = SharedTrophyAcqDriver();
        BindTrophy(trophy);
        int result = QDialog::Rejected;
        try {
            result = exec();
        } catch (...) {
            // The driver is shared and outlives this dialog, and its handlers capture this;
            // leaving them bound would let a later event call into a destroyed dialog.
            UnbindTrophy(trophy);
            throw;
        }
        UnbindTrophy(trophy);
        StoreFormPlacement(*this);
        return result == QDialog::Accepted;
    }
    TKodakDriver& driver = TKodakDriver::Shared();
    // The driver disables this window while a launch with RVGLaunchImageGrabEx runs, so it must be
    // known before the sensor is armed.
    driver.SetParentWindow(this);
    driver.SetSdkLocation(Device.GetSdkLocation());
    BindGip(driver);
    TKodakRvgDriver& rvg = driver.Rvg();
    // Set before exec, because the driver sends binning and CCX to the sensor on its way up to the
    // exposure; the filter settings are read with each image.
    rvg.Binning = Device.GetBinningEnabled();
    rvg.CcxInstalled = Device.GetCcxInstalled();
    rvg.FilterEnabled = Device.GetFilterEnabled();
    rvg.FilterMode = static_cast<uint8_t>(Device.GetFilterMode());
    rvg.Sharpness = Device.GetSharpnessEnabled();
    int result = QDialog::Rejected;
    try {
        result = exec();
    } catch (...) {
        UnbindGip(driver);
        throw;
    }
    UnbindGip(driver);
    StoreFormPlacement(*this);
    return result == QDialog::Accepted;
}

// The image handler ignores its bool argument and so does not claim the SGIP image: the driver may
// free it after the call, and GipImageReceived must take what it needs before returning.
void TKodakRvgAcqDlg::BindGip(TKodakDriver& Driver)
{
    TKodakRvgDriver& rvg = Driver.Rvg();
    rvg.OnStateChange = [this](TKodakRvgState Old, TKodakRvgState New) { DriverStateChanged(Old, New); };
    rvg.OnImage = [this](void* Sgip, HGLOBAL Dib, bool&) { GipImageReceived(Sgip, Dib); };
    rvg.OnSensorButton = [this] { SensorButtonPressed(); };
}

void TKodakRvgAcqDlg::UnbindGip(TKodakDriver& Driver)
{
    TWaitCursor hourglass;
    TKodakRvgDriver& rvg = Driver.Rvg();
    // Stopped while the handlers are still bound, so the state changes on the way down still reach
    // the status line.
    rvg.StopUntil(rvgClosed);
    rvg.OnStateChange = nullptr;
    rvg.OnImage = nullptr;
    rvg.OnSensorButton = nullptr;
    // Cleared only if it is still this dialog, so that a parent set by someone else in the
    // meantime is kept.
    if (Driver.ParentWindow() == this) Driver.SetParentWindow(nullptr);
}

// Must run before the first AcquireImages, since images and states are reported through these
// handlers.
void TKodakRvgAcqDlg::BindTrophy(TTrophyAcqDriver& Driver)
{
    TWaitCursor hourglass;
    Driver.OnStateChange = [this](TTrophyAcqDriver*, uint8_t, uint8_t New) { SdkStateChanged(New); };
    Driver.OnImage = [this](TTrophyAcqDriver*, const std::string& File, const std::string& Data, const TImageInfo& Info) {
        SdkImageReceived(File, Data, Info);
    };
    Driver.SdkLocation = device_->GetSdkLocation();
}

void TKodakRvgAcqDlg::UnbindTrophy(TTrophyAcqDriver& Driver)
{
    // device_ supplies the stop state, so it has to be valid here, also when exec has thrown.
    Driver.SetStopState(static_cast<uint8_t>(device_->GetStopState()));
    Driver.OnStateChange = nullptr;
    Driver.OnImage = nullptr;
}

void TKodakRvgAcqDlg::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Queued: the start step runs once the dialog is up and its own event loop turns.
    QMetaObject::invokeMethod(
        this,
        [this] {
            raise();
            activateWindow();
            bnStartXrayClick();
        },
        Qt::QueuedConnection);
}

void TKodakRvgAcqDlg::bnStartXrayClick()
{
    // The call may come from the queue, or after an image, when the user has already closed the
    // dialog; a hidden dialog must not arm the sensor again.
    if (!isVisible()) return;
    if (trophy_) {
        AcquireThroughTrophy();
        return;
    }
    TKodakRvgDriver& rvg = TKodakDriver::Shared().Rvg();
    rvg.StartUntil(rvgWaitingForExposure);
    // The driver has told why (the SDK or the sensor did not open): there is nothing to expose.
    if (rvg.State() == rvgClosed && TKodakDriver::Shared().State() < kdsInitialized) reject();
}

// Makes one acquisition and then posts one of three outcomes: no image rejects the dialog, an
// image with the sequence unfinished starts the next exposure, an image with the sequence done
// accepts it.
void TKodakRvgAcqDlg::AcquireThroughTrophy()
{
    TAcquireImagesParameters parameters;
    parameters.SensorType = "IO";
    parameters.Study.Id = "ob";
    // Without an open patient the name and id keep their defaults and the acquisition goes ahead.
    if (const IntfPtr<IPersistentValues> patient = manager_->GetPatient()) {
        parameters.Patient.Name.Given = patient->GetString("PAT_FIRSTNAME", "");
        parameters.Patient.Name.Family = patient->GetString("PAT_LASTNAME", "");
        parameters.Patient.Id = patient->GetString("PAT_PATIENTLINK", "");
    }
    // Reset for each round, or an image from the round before would hide that this one brought
    // none.
    imageAcquired_ = false;
    SharedTrophyAcqDriver().AcquireImages(parameters, false);
    // Relies on SdkImageReceived having run before AcquireImages returned. Without an image the
    // manager is not asked at all.
    bool done = !imageAcquired_;
    if (!done) {
        try {
            // If this throws, done stays false, so the error is shown and another exposure
            // follows.
            done = manager_->IsAcquisitionDone();
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
        }
    }
    // The flags are captured by value as they stand now, and the guarded pointer becomes null
    // should the dialog be destroyed before the posted step runs.
    QPointer<TKodakRvgAcqDlg> self(this);
    // Posted: the next exposure, or the end, once the acquisition's call has unwound.
    QMetaObject::invokeMethod(
        this,
        [self, done, acquired = imageAcquired_] {
            if (!self) return;
            if (!done)
                self->bnStartXrayClick();
            else if (acquired)
                self->accept();
            else
                self->reject();
        },
        Qt::QueuedConnection);
}

void TKodakRvgAcqDlg::SdkImageReceived(const std::string& FileName, const std::string& AssociatedData,
                                       const TImageInfo& Info)
{
    // Set before the conversion: an image that cannot be converted still counts as acquired, so
    // the dialog goes on instead of closing as if nothing had come.
    imageAcquired_ = true;
    const std::unique_ptr<TObImageData> image = ProcessedTrophyImage(*device_, FileName, AssociatedData, Info, "Intra");
    if (!image) return;
    manager_->AddImage(static_cast<IImageAcquireDriver*>(device_), image->Values().get());
    ImageSequenceControl->Refresh();
}

// Unlike the GIP route this needs no old state, as each Trophy state maps to one look.
void TKodakRvgAcqDlg::SdkStateChanged(uint8_t NewState)
{
    switch (NewState) {
    case tasAcquiring: ShowStatusExposeNow(*pnStatusText); break;
    case tasLoadingImages: ShowStatusRetrieving(*pnStatusText); break;
    default: ShowStatusIdle(*pnStatusText); break;
    }
}

void TKodakRvgAcqDlg::GipImageReceived(void* SgipImage, HGLOBAL Dib)
{
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    if (!GipImageToImageData(SgipImage, Dib, *image)) return;
    image->GetImageMeta().SetModality("Intra");
    // The start step goes along as a callback, through which the sensor can be armed for the next
    // image of the sequence.
    HandOverImage(*manager_, static_cast<IImageAcquireDriver*>(device_),
                  image->Values().get(), ImageSequenceControl, *this, [this] { bnStartXrayClick(); });
}

// Saves the plain caption before a sensor size is appended. The size is added here only while
// waiting for the exposure; a button press adds it in whatever state the sensor is.
void TKodakRvgAcqDlg::DriverStateChanged(TKodakRvgState OldState, TKodakRvgState NewState)
{
    ShowRvgStatus(*pnStatusText, OldState, NewState);
    statusCaption_ = pnStatusText->text().toStdString();
    if (NewState == rvgWaitingForExposure) ShowStatusCaption();
}

// The size text is kept for the rest of the dialog, so later exposures show it again without
// another press.
void TKodakRvgAcqDlg::SensorButtonPressed()
{
    sensorSizeText_ = SensorSizeName(TKodakDriver::Shared().Rvg().CurrentSensorSize());
    ShowStatusCaption();
}

void TKodakRvgAcqDlg::ShowStatusCaption()
{
    // Built from the saved caption and not from the label's text, so a second button press
    // replaces the size instead of appending another one.
    std::string text = statusCaption_;
    if (!sensorSizeText_.empty()) text += " (" + sensorSizeText_ + ")";
    pnStatusText->setText(QString::fromStdString(text));
}

}  // namespace orbenta::ObDrvAcqKodak
