/*
 * Joins the acquisition manager of the driver packages to the main window. What the manager asks
 * for goes out through the host methods: driver settings and rights to the core, the open patient
 * and the folder to the window, pedal bits to the pedal. Images come back through OnImage into
 * StoreImage, which adds them to the open patient. LoadVideoButtons switches the manager on, Stop
 * switches it off, and the destructor repeats Stop for a window that was never stopped.
 */
#include "app/mainwindow/VideoAcquisition.h"

#include <QAction>
#include <QToolBar>

#include <exception>
#include <string>

#include "app/images/ImageStoreHost.h"
#include "app/images/NewImageStore.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/PatientMediaFiles.h"
#include "foundation/base/HvxApp.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/LogCategories.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "model/fields/PocketIndex.h"
#include "model/records/AcquisitionValues.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/window/FootPedal.h"

namespace orbenta {

TVideoAcquisition::TVideoAcquisition(TObWindow& Window, TObAppCoreLinked& Core, TFootPedal& Pedal)
    : window_(Window), core_(Core), pedal_(Pedal), manager_(*this)
{
    // The callback holds this object by its address, which is why the class must not be copied.
    // The first number the driver sends is ignored; the second is the format.
    manager_.OnImage = [this](TAcquisitionMgr&, HGLOBAL Memory, int32_t, int32_t Format) {
        return StoreImage(Memory, Format);
    };
}

// Stopping in the body lets the manager still call back into a complete host; afterwards manager_,
// declared last, is the first member destroyed.
TVideoAcquisition::~TVideoAcquisition() { Stop(); }

void TVideoAcquisition::LoadVideoButtons()
{
    LogVideo("LoadVideoButtons", llInfo);
    // The buttons are kept by the settings manager; a window without one has none.
    if (ObSettingsMgr == nullptr) return;
    try {
        // The manager is activated before the tool bar is looked up, so it stays active even if
        // the window has no such bar or button.
        if (!manager_.IsActive()) manager_.SetActive(true);
        auto* bar = window_.findChild<QToolBar*>("AcquisitionToolBar");
        QAction* video = window_.findChild<QAction*>("VideoBtn");
        if (bar == nullptr || video == nullptr) return;
        // The manager adds its buttons to the bar by itself, so the new ones are told apart by
        // comparing with this list. Inserting an action that is already on the bar moves it, and
        // since each goes directly before the video button, they keep their order.
        const QList<QAction*> before = bar->actions();
        if (!manager_.AddToolbarButtons(bar, video->isEnabled())) return;
        // The driver buttons stand between the bar's first button and the video button.
        for (QAction* action : bar->actions())
            if (!before.contains(action)) bar->insertAction(video, action);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error loading video buttons: ") + e.what());
    }
}

bool TVideoAcquisition::StoreImage(HGLOBAL Memory, int32_t Format)
{
    // The block is ours from here on; the store frees it when it cannot take it.
    if (!window_.IsPatientOpen()) {
        GlobalFree(Memory);
        return false;
    }
    // Format 1 is stored as JPEG; every other number is taken as a DIB.
    const int32_t kind = Format == 1 ? StoredFormatJpeg : StoredFormatDib2;
    return InsertPhotoFromDib(window_.ImageHost(), Memory, kind, PocketIndexNotComputed, Now(), {}, {},
                              "video image");
}

void TVideoAcquisition::GetDriverConfigurations(uint8_t TypeMask, int32_t Scope,
                                                std::vector<std::unique_ptr<TDriverSettings>>& List)
{
    core_.GetDriverConfigurations(TypeMask, Scope, List);
}

bool TVideoAcquisition::LoadDriverConfiguration(const std::string& SettingsID, int32_t Scope, TDriverSettings& Dest)
{
    return core_.LoadDriverConfiguration(SettingsID, Scope, Dest);
}

IntfPtr<IDriver> TVideoAcquisition::GetDriver(const TDriverSettings& Configuration, bool RaiseOnError)
{
    return core_.GetDriver(Configuration, RaiseOnError);
}

IntfPtr<IDriver> TVideoAcquisition::GetDriverByName(const std::string& PackageFn, const std::string& DriverId,
                                                    bool RaiseOnError)
{
    return core_.GetDriverByName(PackageFn, DriverId, RaiseOnError);
}

void TVideoAcquisition::UpdateDriverSettings(TDriverSettings& Configuration, int32_t Scope)
{
    core_.UpdateDriverSettings(Configuration, Scope);
}

// The 1 asks for a silent check, as the video form's host does with its Silent flag.
bool TVideoAcquisition::IsFunctionAllowed(int32_t Function) { return core_.IsFunctionAllowed(Function, 1); }

bool TVideoAcquisition::IsPatientOpen() { return window_.IsPatientOpen(); }

std::string TVideoAcquisition::GetPatientFolder()
{
    // Without an open patient there is no clinic or patient number to build the path from, so the
    // folder is empty.
    if (!window_.IsPatientOpen()) return {};
    return PatientFolderOf(window_.CurrentFilesFolder(), window_.CurrentClinic().ClinicID,
                           window_.CurrentPatient().GetPatientIDText());
}

IntfPtr<IPersistentValues> TVideoAcquisition::GetDentistValues() { return core_.GetCurrentDentist().Values(); }

IntfPtr<IPersistentValues> TVideoAcquisition::GetPatientValues() { return core_.GetCurrentPatient().Values(); }

// Bits is a copy, so what the pedal changes in it reaches the driver only through the return
// value.
uint32_t TVideoAcquisition::MapFootPedalBits(uint32_t Bits)
{
    pedal_.MapFootPedalBits(Bits);
    return Bits;
}

QWidget* TVideoAcquisition::MainWindow() { return &window_; }

}  // namespace orbenta
