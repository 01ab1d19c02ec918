/*
 * Runs the video form modally for the open patient and lends it the program's settings, pedal,
 * camera access and image storage. ShowVideoForm builds the host and the form on the stack, so
 * both end with the modal run; a frame the form gives to its host arrives in StoreNewImage and
 * becomes a new image of the patient. TVideoForm::Instance() is the state shared by the functions
 * here: it stops a second window from opening and leads CloseVideoForm and outside requests to the
 * open one.
 */
#include "app/mainwindow/VideoFormWindow.h"

#include <QApplication>
#include <QScopeGuard>

#include "app/core/StartupGlobals.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/images/ImageStoreHost.h"
#include "app/images/NewImageStore.h"
#include "app/mainwindow/InputDateTime.h"
#include "app/mainwindow/MainWindowServices.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/WindowVistaCamUsb.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/mainwindow/ObWindowXray.h"
#include "capture/video/V4l2Device.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

// The status view page of colour photos, shown while acquiring when the program says so.
constexpr int32_t PhotoStatusPage = 2;

// The program's parts the video window uses, for the open patient.
class TObVideoFormHost : public IVideoFormHost {
public:
    // The settings manager is used without a test, so it must exist before a host is built;
    // ShowVideoForm checks that first.
    TObVideoFormHost(TObWindow& Window, TObAppCoreLinked& Core)
        : window_(Window), core_(Core), ini_(ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER))
    {
    }
    TCustomIniFile& VideoSettings() override { return *ini_; }
    bool IsFunctionAllowed(int32_t Function, bool Silent) override { return core_.IsFunctionAllowed(Function, Silent ? 1 : 0); }
    bool InputDateTime(const std::string& Caption, TDateTime& Value) override
    {
        // The active modal widget is normally the video form itself, so the question appears above
        // it and not behind it.
        return orbenta::InputDateTime(QApplication::activeModalWidget(), Caption, Value);
    }
    std::unique_ptr<TPhotoData> NewImageTemplate() override
    {
        // The patient's own photo list makes the record; with no current patient, an empty record
        // without an owner takes its place.
        TPatientData* patient = window_.ImageHost().CurrentPatient();
        return patient != nullptr ? patient->Photos.NewPhoto() : TPhotoData::CreateEmpty(nullptr);
    }
    bool StoreNewImage(std::unique_ptr<TPhotoData>& Record, HGLOBAL& Dib) override
    {
        // The copy of the last image is saved before the insertion, which receives both the record
        // and the memory block by reference and may change them.
        if (ObSaveLastImage) ObSaveLastImage->SaveImage(Dib, Now());
        IImageStoreHost& host = window_.ImageHost();
        const TCompressionSetting compression = GetCompressionParamsForDib(Dib, true);
        return InsertNewPhoto(host, Record, Dib, 0, StoredFormatDib2, compression, false,
                              host.Settings().OpenDefViewWhenAcquiring, true, 0);
    }
    int32_t FootPedalMode() override { return Pedal().Settings().PedalMode; }
    void SetPendingPedalBit(uint32_t Bits) override { Pedal().SetPendingPedalBit(Bits); }
    void ShowHelp(int32_t Context) override { ProgramHelp().ShowContext(Context); }
    TDvVideoServices CameraServices() override
    {
        TDvVideoServices services;
        services.Opener = VideoDeviceOpener();
        // The function captures the pedal and not this host, so it does not depend on how long the
        // host lives.
        services.MapFootPedalBits = [&pedal = Pedal()](uint32_t Bits) {
            pedal.MapFootPedalBits(Bits);
            return Bits;
        };
        return services;
    }
    TVistaCamUsbDevice& VistaCamUsbDevice() override { return window_.Components().VistaCamUsb().Device(); }
    QSerialPort& VistaCamUsbPort() override { return window_.Components().VistaCamUsb().Port(); }

private:
    TFootPedal& Pedal() { return window_.Components().FootPedal(); }

    TObWindow& window_;
    TObAppCoreLinked& core_;
    std::unique_ptr<TCustomIniFile> ini_;
};

}  // namespace

void ShowVideoForm(TObWindow& Window, TObAppCoreLinked& Core, QWidget* Owner, TVideoFormCallback Callback)
{
    // These tests come before anything is changed: no patient, a form already open or no settings
    // manager means that nothing happens and no notice is sent.
    if (!Window.IsPatientOpen() || TVideoForm::Instance() != nullptr || ObSettingsMgr == nullptr) return;
    IImageStoreHost& images = Window.ImageHost();
    if (MainSettings().OpenDefViewWhenAcquiring && images.StatusViewPage() != PhotoStatusPage)
        images.SelectStatusView(PhotoStatusPage);
    {
        // The order of declaration matters: the form uses the host and must be destroyed before
        // it. The block ends both before the closing notice below is sent.
        TObVideoFormHost host(Window, Core);
        TVideoForm form(Owner, host, std::move(Callback));
        Window.HoldOpenPatient(form, "Video");
        // The foot pedal acts on the window while it is open.
        TObWindowXray& pedalOwner = Window.Components().Xray();
        // The exchange hands back the handler in force until now, which is kept to be put back
        // later.
        TFootPedalHandler previous =
            pedalOwner.ExchangeFootPedalHandler([&form](uint32_t Bits) { form.PedalAction(Bits); });
        // Declared after the form, this guard runs before the form is destroyed, also when an
        // exception leaves the block, so the pedal never calls a form that is gone.
        const auto restore = qScopeGuard([&] { pedalOwner.ExchangeFootPedalHandler(std::move(previous)); });
        if (Window.Services().VideoInputStateChanged) Window.Services().VideoInputStateChanged(true);
        form.exec();
    }
    if (Window.Services().VideoInputStateChanged) Window.Services().VideoInputStateChanged(false);
    // Replication waits until the form is gone and its images have been handed over.
    Window.AutoReplicate();
}

void CloseVideoForm()
{
    // Rejecting ends the modal loop; the form is freed by ShowVideoForm as its block ends, so it
    // must not be deleted here.
    if (TVideoForm* form = TVideoForm::Instance()) form->reject();
}

bool OutsideVideoRequestAllowed(TObAppCoreLinked& Core) { return Core.IsFunctionAllowed(RoleFuncImageVideo, 1); }

TVideoForm* VideoFormForOutsideRequest(TObAppCoreLinked& Core)
{
    TVideoForm* form = TVideoForm::Instance();
    // The role is asked about only when a form is open; a null answer does not tell which of the
    // two was lacking.
    return form != nullptr && OutsideVideoRequestAllowed(Core) ? form : nullptr;
}

}  // namespace orbenta
