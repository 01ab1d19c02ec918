/*
 * Connects the X-ray acquisition code to the main window: the manager created here calls back into
 * this object for the patient, settings, storage, dialogs and image sources. Images reach the
 * patient through StoreNewPhoto and StoreHandedOverImage, while file, scanner, driver and video
 * sources feed the input form. Driver sources are known to the form only by their position in a
 * list, and each later call looks that position up again. The window and the core are held by
 * reference and have to outlive this object, and the manager is finalized while they are still
 * usable.
 */
#include "app/mainwindow/ObWindowXray.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "acquisition/XrayManager.h"
#include "acquisition/interfaces/DriverPackageIntf.h"
#include "acquisition/packages/DriverManager.h"
#include "model/records/AcquisitionValues.h"
#include "app/configlink/ConfigLinkImageStore.h"
#include "app/core/StartupGlobals.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/images/ImageFileImport.h"
#include "app/images/ImageStoreHost.h"
#include "app/images/NewImageStore.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/mainwindow/InputDateTime.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowCommandHosts.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/VideoFormWindow.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/mainwindow/WindowScanning.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/settings/SettingStores.h"
#include "foundation/util/LogCategories.h"
#include "foundation/system/GlobalData.h"
#include "model/storage_api/ObDbController.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "viewer/window/O3ImgArea.h"
#include "acquisition/ui/InputFormMx.h"
#include "capture/video/VideoFrames.h"
#include "model/records/PhotoData.h"

namespace orbenta {

TObWindowXray::TObWindowXray(TObWindow& Window, TObAppCoreLinked& Core, TFootPedalHandler& PedalHandler)
    : window_(Window), core_(Core), pedalHandler_(PedalHandler), manager_(std::make_unique<TXrayManager>(*this))
{
    // The open form offers pasting while the clipboard holds an image.
    clipboardWatch_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &window_,
                                       [this] { manager_->UpdateInputForm(); });
}

TObWindowXray::~TObWindowXray()
{
    // Disconnecting comes first, so that a clipboard change can no longer reach the manager once
    // it is being finalized. Finalize is called explicitly because the manager may call back into
    // this host, which is still complete at this point.
    QObject::disconnect(clipboardWatch_);
    manager_->Finalize();
}

QWidget* TObWindowXray::MainWindow() { return &window_; }

IConfigLink* TObWindowXray::ModuleLink() { return window_.Components().ConfigLink(); }

const TProgramSettings& TObWindowXray::Settings() { return MainSettings(); }

bool TObWindowXray::IsPatientOpen() { return window_.IsPatientOpen(); }

TInformPatient TObWindowXray::OpenPatient()
{
    const TPatientData& patient = window_.CurrentPatient();
    // The values are given by position, so their order must match the fields of TInformPatient.
    // Neighbours of the same type, such as the first and last name, could be swapped without a
    // compiler error.
    return {window_.CurrentClinic().ClinicID, patient.PatientID, patient.FirstName, patient.LastName,
            window_.CurrentClinic().ClinicName, patient.PatientSrcID, patient.BirthDate, patient.Gender};
}

std::string TObWindowXray::PatientCaption() { return window_.PatientCaptionByRights(window_.CurrentPatient()); }

bool TObWindowXray::IsFunctionAllowed(int32_t FunctionNumber) { return core_.IsFunctionAllowed(FunctionNumber, 1); }

TFootPedalHandler TObWindowXray::ExchangeFootPedalHandler(TFootPedalHandler Handler)
{
    // The new handler goes in and the previous one comes back, so the caller can restore it later
    // with a second call.
    return std::exchange(pedalHandler_, std::move(Handler));
}

void TObWindowXray::RestoreStayOnTop()
{
    // Tiny mode is the window's stay-on-top mode.
    if (Gd && Gd->WindowMode == 1) window_.raise();
}

void TObWindowXray::AutoReplicate() { window_.AutoReplicate(); }

void TObWindowXray::ShowStatusText(const std::string& Text) { window_.StatusBarManager().SetStatusText(Text); }

IntfPtr<IO3DbMxSettingsConnection> TObWindowXray::DbXraySettings()
{
    return StorageOf<IO3DbMxSettingsConnection>(window_.Controller());
}

ISessionData* TObWindowXray::Session() { return core_.GetSessionData(); }

const TSharedImageSettings& TObWindowXray::ImageSettings() { return window_.ImageHost().ImageSettings(); }

bool TObWindowXray::StoreNewPhoto(std::unique_ptr<TPhotoData>& Record, HGLOBAL& Data, int32_t Kind,
                                  const TCompressionSetting& Compression, bool SwitchStatusView)
{
    // The 0 after the data stands in the place where the transport import passes the size of its
    // block. Record and Data are passed on by reference, so the store function can take them over
    // and the caller sees what is left.
    return InsertNewPhoto(window_.ImageHost(), Record, Data, 0, Kind, Compression, false, SwitchStatusView, true, 0);
}

bool TObWindowXray::StoreHandedOverImage(const TConfigLinkImage& Image)
{
    // The qualified name is needed: without it the lookup would find this method itself and not
    // the free function. Its nonzero result counts as stored.
    return orbenta::StoreHandedOverImage(window_.ImageHost(), Image) != 0;
}

HGLOBAL TObWindowXray::ReadImageFile(const std::string& FileName, TDateTime& Created, int32_t& Kind)
{
    return LoadImageFile(FileName, "", 0, true, true, Created, Kind);
}

bool TObWindowXray::SelectImportFile(HGLOBAL& Data, int32_t& Kind, TDateTime& Created)
{
    // The folder starts empty on every call and the chosen one is dropped, unlike in
    // SelectImportImage, which remembers it. The three results are set only when a file was
    // imported.
    std::string folder;
    TImportedImageFile file;
    if (!SelectXrayImportFile(window_.ImageHost(), folder, "", false, true, file)) return false;
    Data = file.Data;
    Kind = file.Kind;
    Created = file.CreatedTime;
    return true;
}

bool TObWindowXray::SelectImportImage(HGLOBAL& Dib, TDateTime& Created)
{
    IImageStoreHost& host = window_.ImageHost();
    // The variable goes in as the folder to start from and is written back below, after a
    // successful import. A cancelled or failed choice returns before that and keeps the stored
    // folder.
    std::string folder = host.ReadFoldersSetting("Settings", "LastImportPathIW", "");
    TImportedImageFile file;
    if (!SelectXrayImportFile(host, folder, "", true, true, file)) return false;
    host.WriteFoldersSetting("Settings", "LastImportPathIW", folder);
    Dib = file.Data;
    Created = file.CreatedTime;
    return true;
}

TSaveLastImage* TObWindowXray::LastImageKeeper() { return ObSaveLastImage.get(); }

bool TObWindowXray::AskImageDate(TDateTime& Date) { return InputDateTime(&window_, GetLangStr(1253), Date); }

void TObWindowXray::ClearImagesBeforeAcquire()
{
    // Without a compare area there is nothing to clear. The layout returns to the startup mode
    // from the settings, read at the time of the call.
    if (TO3ImageArea* area = window_.CompareArea()) {
        area->ClearAllWindows(true);
        area->SetViewLayout(MainSettings().StartupSplitMode, nullptr);
    }
}

// The program never opens a conversation with the X-ray helper program: the command is only
// logged, as it is whenever that link is not open.
void TObWindowXray::SendToXrayHelper(const std::string& Text)
{
    LogDevice("Unable to sendxh because dde-link is inactive: " + Text, 1);
}

void TObWindowXray::ShowHelp(int32_t HelpContext) { ProgramHelp().ShowContext(HelpContext); }

void TObWindowXray::OpenXraySettingsLater()
{
    // The call is queued, so it runs from the event loop after the current handler has returned,
    // and it is dropped if the window is destroyed before that. More than one action can have this
    // name, so the first that is enabled and attached to some object is triggered; if none
    // qualifies, nothing happens.
    QMetaObject::invokeMethod(
        &window_,
        [this] {
            // The menu's own item, as the user would choose it.
            for (QAction* item : window_.findChildren<QAction*>("CfgXraySettingsItem"))
                if (!item->associatedObjects().isEmpty() && item->isEnabled()) return item->trigger();
        },
        Qt::QueuedConnection);
}

TCtViewMgrBase* TObWindowXray::CtViewManager()
{
    TCtViewPage* page = window_.Components().CtPage();
    // The manager belongs to the page, so without a page there is none and the result is null.
    return page != nullptr ? &page->Manager() : nullptr;
}

bool TObWindowXray::ScanWithDefinition(const std::string& Name)
{
    return window_.Components().Commands().Acquisition().ScanWithDefinitionNamed(Name);
}

void TObWindowXray::OpenScannerSource() { window_.Components().Commands().ScanItemCommand(); }

std::vector<std::string> TObWindowXray::InputFormScanProfiles()
{
    return window_.Components().Commands().Scanning().InputFormScanProfiles();
}

bool TObWindowXray::StartInputFormScan(int32_t Index, TScanReceiver Receiver)
{
    return window_.Components().Commands().Scanning().StartInputFormScan(Index, std::move(Receiver));
}

std::vector<std::string> TObWindowXray::InputFormDriverSources()
{
    std::vector<std::string> captions;
    try {
        std::vector<std::unique_ptr<TDriverSettings>> configurations;
        // The position of a caption in the result is the Index the form later hands to
        // DriverOfSource, which repeats this query. Both calls must keep the same arguments, and
        // no entry may be skipped or sorted here, or the form would start a different driver than
        // the one chosen.
        core_.GetDriverConfigurations(DriverTypeBit(dtImageAcquire), dcsCommon, configurations);
        for (const std::unique_ptr<TDriverSettings>& configuration : configurations)
            captions.push_back(configuration->GetDisplayName());
    } catch (const std::exception& e) {
        // The captions gathered before the error are still returned, after the message.
        ShowErrorMsg(e.what());
    }
    return captions;
}

IntfPtr<IDriver> TObWindowXray::DriverOfSource(int32_t Index, bool RaiseOnError)
{
    // Read again: the configuration may have changed since the form listed it.
    std::vector<std::unique_ptr<TDriverSettings>> configurations;
    core_.GetDriverConfigurations(DriverTypeBit(dtImageAcquire), dcsCommon, configurations);
    // With two configurations, 0 and 1 are accepted and 2 gives an empty pointer. The range is
    // tested before the cast to size_t, which would turn a negative index into a huge one.
    if (Index < 0 || Index >= static_cast<int32_t>(configurations.size())) return {};
    return core_.GetDriver(*configurations[static_cast<size_t>(Index)], RaiseOnError);
}

std::vector<std::string> TObWindowXray::InputFormDriverSourceModalities(int32_t Index)
{
    std::vector<std::string> modalities;
    try {
        // A driver that cannot be had is not treated as an error when only its modalities are
        // asked for: the missing pointer passes through the next line and the list is empty.
        // AcquireFromDriverSource asks with true, since there the user wants an image.
        const IntfPtr<IDriver> driver = DriverOfSource(Index, false);
        const IntfPtr<IPersistentValues> values = driver ? driver->GetDriverInfo() : IntfPtr<IPersistentValues>();
        if (!values) return modalities;
        TDriverInfo info;
        info.SetValues(values.get(), false);
        const IntfPtr<IPersistentValues> buttons = info.GetAcquireButtons();
        // The pointer is part of the loop condition, so a driver that describes no buttons gives
        // zero rounds.
        for (int32_t i = 0; buttons && i < buttons->GetCount(); ++i) {
            TAcquireButtonDef button;
            button.SetValues(buttons->GetValuesAt(i, false).get(), false);
            const std::string modality = button.GetAcquireCategory();
            // Each modality is listed once, in the order of its first button, and buttons without
            // one are left out. Buttons with A, B, none and A give A, B.
            if (!modality.empty() && std::find(modalities.begin(), modalities.end(), modality) == modalities.end())
                modalities.push_back(modality);
        }
    } catch (const std::exception& e) {
        // What was collected before the error is still returned.
        ShowErrorMsg(e.what());
    }
    return modalities;
}

bool TObWindowXray::AcquireFromDriverSource(int32_t Index, QWidget* Form, IAcquisitionMgr* Mgr)
{
    try {
        // An index out of range and a driver without the image acquisition interface both end as
        // an empty pointer and return false without a message. Exceptions are shown and return
        // false as well.
        const IntfPtr<IImageAcquireDriver> driver = Supports<IImageAcquireDriver>(DriverOfSource(Index, true));
        if (!driver) return false;
        return driver->Acquire(static_cast<TObHandle>(window_.window()), static_cast<TObHandle>(Form), Mgr);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

void TObWindowXray::EndInputFormScans() { window_.Components().Commands().Scanning().EndInputFormScans(); }

// The video window over the input form: its one stored frame joins the form's images (100 um
// pixels when the camera gives no resolution), and the video window closes after it.
void TObWindowXray::OpenVideoSource()
{
    TInputFormMx* form = manager_->InputForm();
    // Without an open input form there is nothing to receive the frame, so the ordinary video
    // command runs. It also runs when video is set to come through TWAIN.
    if (form == nullptr || MainSettings().VideoUseTwain) {
        window_.Components().Commands().Acquisition().VideoItemClick();
        return;
    }
    // One metre divided by 10000 pixels is 0.1 mm per pixel, so a frame 640 pixels wide counts as
    // 64 mm.
    constexpr int32_t DefaultPelsPerMeter = 10000;
    constexpr int32_t DibFormat = 2;
    // The callback holds a reference to the manager and not to this object, so the manager must
    // exist for as long as the video window can deliver a frame.
    TXrayManager& manager = *manager_;
    ShowVideoForm(window_, core_, form, [&manager](HGLOBAL Dib, bool& KeepOpen, std::unique_ptr<TPhotoData> Record) {
        SetMissingResolution(Dib, DefaultPelsPerMeter);
        // The resolution is set before the hand-over because afterwards the form may own the
        // block. If the form refuses the image, the block still belongs to this callback and is
        // freed here; freeing it after a success would destroy an image the form is using.
        if (!manager.AddImageToInputForm(Dib, DibFormat, "", Record->GetCreatedTime())) GlobalFree(Dib);
        KeepOpen = false;
    });
}

bool TObWindowXray::PatientPrimaryDentition()
{
    // Without an open patient the answer is false, and the record is not touched.
    return window_.IsPatientOpen() && window_.CurrentPatient().ShowChildStatus;
}

void TObWindowXray::SetPatientDentition(bool Primary)
{
    if (!window_.IsPatientOpen()) return;
    // The flag is set before saving so that the saved record contains it, and the checks are
    // updated last so that they show the new state.
    window_.CurrentPatient().ShowChildStatus = Primary;
    window_.SavePatientRecord(true);
    window_.SetDentitionChecks();
}

// Changes the running program first and the stored setting afterwards. If storing fails the user
// gets a message, but the new numbering stays in use for this session.
void TObWindowXray::SetDefToothNumberMode(int32_t System)
{
    if (!GdSettings) return;
    GdSettings->DefToothNumberMode = System;
    // Image records read tooth texts in it from now on: the form's tooth codes are in it.
    PhotoDataSettings().ToothNumberingSystem = System;
    // Without a settings manager the change is kept in memory only.
    if (ObSettingsMgr == nullptr) return;
    try {
        TSettingStores stores(*ObSettingsMgr);
        // Only this one key is written, so other settings changed in memory are not stored along
        // with it. Commit follows as a separate step, and an exception from either ends in the
        // message below.
        WriteProgramSettingKey("DefToothNumberMode", *GdSettings, stores);
        LogGeneral("Saving DefToothNumberMode to [" + stores.Get(TSettingStore::User).FileName() + "]", llInfo);
        stores.Commit();
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("The tooth numbering could not be stored: ") + e.what());
    }
}

}  // namespace orbenta
