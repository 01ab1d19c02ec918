/*
 * Connects the host's X-ray module framework to one shared acquisition object that exchanges
 * patients and images with VistaSoft over VDDS. Opening a connection fills that object from the
 * open patient and the active device and binds its events; an exposure then stops and starts it
 * with those stored values. Its image, state and error events come back to the connection, which
 * turns them into delivered images, device states and log lines. The device class keeps the
 * settings and pre-filter sets used on that path. Because the shared object outlives connections,
 * its handlers must be removed before a connection goes away.
 */
#include "plugins/xray_modules/MxSensDuerr/DuerrModule.h"

#include <memory>
#include <type_traits>
#include <vector>

#include "acquisition/blocks/MxBlockCopies.h"
#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "acquisition/prefilters/PreFiltersCfg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/dib/DibHelpers.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/tiff/TiffImage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/MxSensDuerr/DuerrVddsImagesDlg.h"
#include "plugins/xray_modules/MxSensDuerr/DuerrVistaSoftCfgFrame.h"
#include "plugins/xray_modules/common/LastImages.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxSensDuerr {

namespace {

// These names must match what VddsTypeModality returns, since ImageReceived looks up the
// pre-filter set by that text. A name missing here would leave images of that modality unfiltered.
constexpr const char* PreFilterNames[] = {"Intra", "Pan", "Ceph"};
// Appended to the device's own section name, so the filter lists of two devices stay apart when
// their section names differ.
constexpr const char* PreFiltersListSection = "DuerrVistaSoftVdds";
// Acquisition states the connection shows besides the base's.
constexpr uint8_t AcquireWaiting = 3;
constexpr uint8_t AcquireError = 4;
constexpr uint8_t AcquireFetching = 6;

// Freed with the library's statics when it is unloaded.
std::unique_ptr<TVddsAcquisiton>& AcquisitionSlot()
{
    // Being local to the function, the pointer is constructed at the first call and starts out
    // null; the acquisition itself is made only by DuerrAcquisition.
    static std::unique_ptr<TVddsAcquisiton> acquisition;
    return acquisition;
}

void ModuleLog(const std::string& Text) { LogDevice(Text, llInfo); }

// The acquisition, when there is one, stops and forgets its handlers.
void DetachAndStop()
{
    // Tests the slot directly, because DuerrAcquisition would create an object merely to stop it.
    if (AcquisitionSlot() == nullptr) return;
    TVddsAcquisiton& acquisition = *AcquisitionSlot();
    // The handlers go first, so that nothing reported while stopping can call into a connection
    // that is being destroyed.
    acquisition.OnImage = nullptr;
    acquisition.OnStateChanged = nullptr;
    acquisition.OnError = nullptr;
    acquisition.Stop(vdaNone);
}

// Lets a unique_ptr own a global memory block, so an exception before the handle is released still
// frees it.
struct TGlobalFree {
    void operator()(HGLOBAL Handle) const { GlobalFree(Handle); }
};
using TGlobalBlock = std::unique_ptr<std::remove_pointer_t<HGLOBAL>, TGlobalFree>;

// Turns the host's getters with an output parameter into a returned string; a null link gives an
// empty text.
std::string LinkText(IConfigLink* Link, void (IConfigLink::*Get)(std::string&))
{
    std::string text;
    if (Link != nullptr) (Link->*Get)(text);
    return text;
}

// The 16-bit pixels of Buffer, first row on top and rows without padding, for the keeper (the
// image library keeps its rows bottom first).
std::vector<uint16_t> TopDownPixels(IHvxMemoryIpp& Buffer)
{
    const TPoint size = Buffer.GetDimensions();
    std::vector<uint16_t> pixels(static_cast<size_t>(size.X) * static_cast<size_t>(size.Y));
    const auto* data = static_cast<const uint8_t*>(Buffer.GetData());
    for (int32_t row = 0; row < size.Y; ++row) {
        // The step counts bytes, so the row offset is added to a byte pointer before the cast to
        // 16-bit pixels. With 4 rows, output row 0 reads stored row 3 and output row 3 reads
        // stored row 0. Only size.X pixels are copied, which drops any padding at the row's end.
        const auto* source = reinterpret_cast<const uint16_t*>(data + static_cast<size_t>(size.Y - 1 - row) * Buffer.GetStep());
        std::copy(source, source + size.X, pixels.begin() + static_cast<ptrdiff_t>(row) * size.X);
    }
    return pixels;
}

}  // namespace

// The result serves twice in ImageReceived: as the key of the pre-filter set and to choose the
// category for delivery. A new name therefore needs an entry in PreFilterNames and a case there.
std::string VddsTypeModality(int32_t TypeNr)
{
    switch (TypeNr) {
    case 3: return "Pan";
    case 4: return "Ceph";
    default: return "Intra";
    }
}

// An empty or unknown text also gives "M"; there is no code for an unknown sex.
std::string VddsSexCode(const std::string& Sex) { return SameText(Sex, "v") || SameText(Sex, "f") ? "W" : "M"; }

// Creates the object when there is none, so code that only wants to stop or query an acquisition
// asks DuerrAcquisitionExists first.
TVddsAcquisiton& DuerrAcquisition()
{
    std::unique_ptr<TVddsAcquisiton>& slot = AcquisitionSlot();
    if (!slot) slot = std::make_unique<TVddsAcquisiton>();
    return *slot;
}

bool DuerrAcquisitionExists() { return AcquisitionSlot() != nullptr; }

// ---- connection ----

TDuerrVistaSoftConnection::TDuerrVistaSoftConnection(TXRayModule* Module) : TXRayDeviceInfo(Module)
{
    DeviceName = "Vistasoft";
    Description = "Duerr Vistasoft";
    SupportedCategories = CategoryBit(TXrayDeviceCategory::dtIntraOral) | CategoryBit(TXrayDeviceCategory::dtPan) |
                          CategoryBit(TXrayDeviceCategory::dtCeph) | CategoryBit(TXrayDeviceCategory::dtTomo);
}

// The acquisition outlives its connections: it must not call one that is gone.
TDuerrVistaSoftConnection::~TDuerrVistaSoftConnection() { DetachAndStop(); }

HRESULT TDuerrVistaSoftConnection::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IXRayDeviceInfoEx, IXRayDeviceInfo, IXRayLoadImages>(this, iid, obj);
}

std::unique_ptr<TXRayDeviceInfo> TDuerrVistaSoftConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TDuerrVistaSoftConnection>(Module);
}

bool TDuerrVistaSoftConnection::GetMultiImageSupport(bool& Forced, bool& Default)
{
    Forced = true;
    Default = true;
    return true;
}

bool TDuerrVistaSoftConnection::DoOpenConnection()
{
    // A missing module counts as not tomographic, so the acquisition is prepared in that case too.
    if (Module == nullptr || Module->DeviceCategory != TXrayDeviceCategory::dtTomo) PrepareAcquisition();
    return true;
}

bool TDuerrVistaSoftConnection::DoCloseConnection(bool)
{
    // Only stops the work. The handlers and patient parameters stay in place until the next
    // PrepareAcquisition or the destructor.
    if (DuerrAcquisitionExists()) DuerrAcquisition().Stop(vdaNone);
    return true;
}

void TDuerrVistaSoftConnection::DoStartXray(uint8_t, uint8_t)
{
    if (Module != nullptr && Module->DeviceCategory == TXrayDeviceCategory::dtTomo) {
        // The exposure is handed to the host's own CT recording, so this connection shows idle and
        // leaves the acquisition alone.
        SetAcquireState(as_idle);
        if (IConfigLink* link = PluginLink()) {
            link->TakeRecording(DuerrVistaSoftDeviceID, 4);
            link->StopAuto2DImport();
        }
        return;
    }
    // Without an earlier PrepareAcquisition there are no patient parameters to start with, so the
    // call does nothing.
    if (!DuerrAcquisitionExists()) return;
    TVddsAcquisiton& acquisition = DuerrAcquisition();
    // Stopping first makes a repeated exposure begin anew instead of starting on top of a running
    // acquisition. Start uses the values PrepareAcquisition stored last; nothing is read from the
    // host here.
    acquisition.Stop(vdaNone);
    acquisition.Start(vdaWaitingForImages);
}

// Must run before Start and before the images dialog, as both rely on the parameters set here. It
// works without a host link and without an active device, using defaults for whatever they would
// have supplied.
void TDuerrVistaSoftConnection::PrepareAcquisition()
{
    TVddsAcquisiton& acquisition = DuerrAcquisition();
    IConfigLink* link = PluginLink();
    const IntfPtr<IConfigLink7> patient = link != nullptr ? orbenta::Supports<IConfigLink7>(link) : IntfPtr<IConfigLink7>();
    TVddsAcquisitionPatientParams& params = acquisition.PatientParams;
    // The object is shared by successive patients. Clearing it keeps one patient's name or
    // birthday from being sent with the next one's id when the host offers no patient data.
    params.Clear();
    params.Pvs = DuerrPvsName;
    // The cast gives null when no instance is active or it is of another class; each device
    // setting below then falls back to its default.
    auto* device = dynamic_cast<TDuerrVistaSoftDevice*>(ActiveInstance);
    params.Bvs = device != nullptr ? device->VddsId : DefaultVddsId;
    params.PrxNr = link != nullptr ? link->GetClinicID() : 1;
    // The id text is preferred as the host gives it. Otherwise the id comes in its key form and is
    // unpadded first.
    if (const IntfPtr<IConfigLink3> ids = link != nullptr ? orbenta::Supports<IConfigLink3>(link) : IntfPtr<IConfigLink3>())
        ids->GetPatientIdText(params.PatId);
    else
        params.PatId = UnpadIdKey(LinkText(link, &IConfigLink::GetPatientID));
    // A host without patient data sends the id alone; the imaging program shows what it knows.
    if (patient) {
        patient->GetLastName(params.LastName);
        patient->GetFirstName(params.FirstName);
        std::string sex;
        patient->GetGender(sex);
        params.Sex = VddsSexCode(sex);
        params.Birthday = patient->GetBirthDate();
    }
    params.UseNew = device == nullptr || device->UseVddsNew;
    params.ReturnImageList = true;
    params.PollOnlyInForeground = false;
    params.ForegroundWindow = link != nullptr ? link->GetActiveWindow() : nullptr;
    acquisition.FirstWaitTime = device != nullptr ? device->WaitTimeAfterOpenPatient : DefaultWaitTimeAfterOpenPatient;
    acquisition.PollInterval = device != nullptr ? device->PollInterval : DefaultPollInterval;
    // The handlers capture this connection as a bare pointer, which is why the destructor has to
    // detach them. Binding again replaces the handlers of an earlier connection.
    acquisition.OnImage = [this](TVddsAcquisiton&, const TVddsAcquisitionImgInfo& Image) { ImageReceived(Image); };
    acquisition.OnStateChanged = [this](TVddsAcquisiton&, uint8_t Old, uint8_t New) { AcquisitionStateChanged(Old, New); };
    acquisition.OnError = [this](TVddsAcquisiton&, const std::string& Text) { AcquisitionError(Text); };
}

void TDuerrVistaSoftConnection::LoadImages()
{
    // Relies on the order of the state values: a state above vdaStopping counts as running and
    // refuses the dialog. The check comes before PrepareAcquisition, which would otherwise
    // overwrite the parameters of a running acquisition.
    if (DuerrAcquisitionExists() && DuerrAcquisition().State() > vdaStopping) {
        ShowErrorMsg("Cannot load images: please stop acquitision first.");
        return;
    }
    try {
        TDuerrVddsImagesForm form;
        // Also creates the acquisition if there is none yet, as after opening for tomography. The
        // dialog lists nothing while none exists.
        PrepareAcquisition();
        const TVddsAcquisitionPatientParams& patient = DuerrAcquisition().PatientParams;
        form.Execute(this, patient.Bvs, patient.PrxNr, patient.PatId);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

// Translates acquisition states to the device states the host shows. Starting and opening the
// patient look the same to the user, and a state not listed leaves the shown one unchanged.
void TDuerrVistaSoftConnection::AcquisitionStateChanged(uint8_t OldState, uint8_t NewState)
{
    switch (NewState) {
    case vdaNone: SetAcquireState(as_idle); break;
    case vdaStopping: SetAcquireState(as_Prepared); break;
    case vdaStarting:
    case vdaOpeningPatient: SetAcquireState(as_Prepare); break;
    case vdaWaitingForImages: SetAcquireState(AcquireWaiting); break;
    case vdaImageAcquired: SetAcquireState(AcquireFetching); break;
    case vdaError:
        SetAcquireState(AcquireError);
        if (!ErrorText.empty()) ShowButtonMessage(ErrorText, 0, 0);
        break;
    default: break;
    }
    if (OldState == vdaError) ErrorText.clear();
}

void TDuerrVistaSoftConnection::AcquisitionError(const std::string& Text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
        // When no line break follows, the search result is cut to the text's length, so the last
        // line is taken whole. For "A\r\n\r\nB" the pieces between the breaks are empty and
        // dropped: the status shows "A" and the log gets "A; B".
        const size_t end = std::min(Text.find_first_of("\r\n", start), Text.size());
        if (const std::string line = Trim(std::string_view(Text).substr(start, end - start)); !line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    // A text of nothing but blanks and line breaks changes neither the state nor the status.
    if (lines.empty()) return;
    SetAcquireState(AcquireError);
    SetStatusText(lines.front());
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "; ") + line;
    ModuleLog(joined);
}

// Called both for a newly acquired image and for one fetched again from the images dialog, so it
// depends only on Image and the active device.
void TDuerrVistaSoftConnection::ImageReceived(const TVddsAcquisitionImgInfo& Image)
{
    auto* device = dynamic_cast<TDuerrVistaSoftDevice*>(ActiveInstance);
    const std::string modality = VddsTypeModality(Image.TypeNr);
    // Null when no device of this class is active or it has no set of that name; the image is then
    // converted plainly and not filtered.
    const TPreFiltersCfg* filters = device != nullptr ? device->PreFilters.FindByName(modality) : nullptr;
    // The library carries its own copy of the image code, whose TIFF reader is installed here.
    InstallTiffImageDataLoaders();
    TIppImage image;
    image.LoadFromFile(Image.FileName, 0, -1, false, false);
    const TDPoint pixelSize = image.GetCore().GetImageRes();
    ISaveLastImage* keeper = HostLastImageKeeper();
    // Set once the 16-bit pixels are stored, so the 8-bit version below does not replace them in
    // the keeper. Other pixel formats take the 8-bit way.
    bool kept = false;
    if (const IntfPtr<IHvxMemoryIpp> buffer = image.GetIppBuffer();
        keeper != nullptr && buffer && buffer->GetPixelFormat() == IppFormat16uC1) {
        ModuleLog("Saving 16 bits last image");
        const std::vector<uint16_t> pixels = TopDownPixels(*buffer);
        const TPoint size = buffer->GetDimensions();
        keeper->SaveRaw16(pixels.data(), size.X, Now(), pixelSize.X, size.Y);
        kept = true;
    }
    size_t size = 0;
    // Illumination correction already yields a DIB, so it replaces the plain conversion. That
    // branch leaves size at 0, which is why the block's length is asked from GlobalSize below.
    TGlobalBlock dib(filters != nullptr ? filters->ApplyIllumination(&image) : image.ConvertToDib(size, false));
    if (!dib) throw Exception("The VistaSoft image could not be converted: " + Image.FileName);
    if (!kept && keeper != nullptr) {
        ModuleLog("Saving last image1 (8)");
        const TLockedDib locked(dib.get());
        // The kept image has the illumination correction but not yet the filters, which run
        // afterwards.
        if (locked) keeper->SaveImageWithPixelSize(locked.Dib(), GlobalSize(dib.get()), pixelSize.X, Now());
    }
    // From here on the handle is freed by hand: in the catch block when a filter raises, otherwise
    // once it has been copied.
    HGLOBAL filtered = dib.release();
    if (filters != nullptr) {
        try {
            filters->ApplyFilters(filtered);
        } catch (...) {
            if (filtered != nullptr) GlobalFree(filtered);
            throw;
        }
    }
    // The delivered block is a copy, so the DIB is freed whether or not the copy succeeded.
    // Without a copy nothing is delivered.
    HMXBLOCK block = MxBlockCopyOfGlobal(filtered);
    GlobalFree(filtered);
    if (block == nullptr) return;
    // The category follows the image's own type, not the one the module is set to. Type number 3
    // gives "Pan" and so dtPan; type 1 gives "Intra" and so dtIntraOral.
    const TXrayDeviceCategory category = modality == "Pan"    ? TXrayDeviceCategory::dtPan
                                         : modality == "Ceph" ? TXrayDeviceCategory::dtCeph
                                                              : TXrayDeviceCategory::dtIntraOral;
    DeliverImage(block, MxFormatDib, category, pixelSize.X, pixelSize.Y, false, -1.0, Image.Date, {}, {}, 0.0, 1.0, 0.0,
                 0.0);
}

// ---- configured device ----

TDuerrVistaSoftDevice::TDuerrVistaSoftDevice(TXRayModule* Module, bool ShowError)
    : TXRayDeviceInstance(Module, ShowError, DuerrVistaSoftDeviceID)
{
    ResetPreFilters();
}

std::unique_ptr<TXRayDeviceInstance> TDuerrVistaSoftDevice::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TDuerrVistaSoftDevice>(Module, true);
}

// Clears first, so the list ends up with exactly one set for each name however often this runs.
void TDuerrVistaSoftDevice::ResetPreFilters()
{
    PreFilters.Clear();
    for (const char* name : PreFilterNames) PreFilters.Add(std::make_unique<TPreFiltersCfg>(name));
}

void TDuerrVistaSoftDevice::InitDefaults()
{
    VddsId = DefaultVddsId;
    UseVddsNew = true;
    WaitTimeAfterOpenPatient = DefaultWaitTimeAfterOpenPatient;
    PollInterval = DefaultPollInterval;
}

void TDuerrVistaSoftDevice::AssignFrom(TXRayDeviceInstance& Source)
{
    // The base settings are copied from any source; the fields below only when the source is of
    // this class too.
    TXRayDeviceInstance::AssignFrom(Source);
    auto* device = dynamic_cast<TDuerrVistaSoftDevice*>(&Source);
    if (device == nullptr) return;
    VddsId = device->VddsId;
    PreFilters.Assign(device->PreFilters);
    UseVddsNew = device->UseVddsNew;
    WaitTimeAfterOpenPatient = device->WaitTimeAfterOpenPatient;
    PollInterval = device->PollInterval;
}

void TDuerrVistaSoftDevice::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    const std::string section = GetSectionName();
    // A missing key yields the same default InitDefaults sets, so settings stored without these
    // entries still load.
    VddsId = Ini.ReadString(section, "VddsId", DefaultVddsId);
    UseVddsNew = Ini.ReadBool(section, "UseVddsNew", true);
    WaitTimeAfterOpenPatient = Ini.ReadInteger(section, "WaitTimeAfterOpenPatient", DefaultWaitTimeAfterOpenPatient);
    PollInterval = Ini.ReadInteger(section, "PollInterval", DefaultPollInterval);
    // The filters go to a section of their own: a device section "X" gives "XDuerrVistaSoftVdds".
    // SaveSettings must build the same name and use the same keys, or stored values would not be
    // found again.
    PreFilters.LoadFromSettings(Ini, section + PreFiltersListSection);
}

void TDuerrVistaSoftDevice::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    Ini.WriteString(section, "VddsId", VddsId);
    Ini.WriteBool(section, "UseVddsNew", UseVddsNew);
    Ini.WriteInteger(section, "WaitTimeAfterOpenPatient", WaitTimeAfterOpenPatient);
    Ini.WriteInteger(section, "PollInterval", PollInterval);
    PreFilters.SaveToSettings(Ini, section + PreFiltersListSection);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TDuerrVistaSoftDevice::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TDuerrVddsVistaSoftCfgFrame>(Owner);
}

// ---- module ----

TDuerrModule::TDuerrModule(IMxXRayModuleManager* Host) : TXRayModule(Host)
{
    ModuleOpenMode = 1;
    DeviceStartMode = 1;
    UsesAllDevices = true;
    PollMode = 0;
    XrayTriggerMode = 2;
    StoresCategory = false;
    // The module offers this single connection. Its ClassDeviceID is the same id
    // MakeDeviceInstance accepts.
    DevicesInfo.Add(std::make_unique<TDuerrVistaSoftConnection>(this));
}

std::unique_ptr<TXRayDeviceInstance> TDuerrModule::MakeDeviceInstance(const std::string& DeviceID)
{
    // Null tells the caller that the id does not belong to this module.
    if (DeviceID != DuerrVistaSoftDeviceID) return nullptr;
    return std::make_unique<TDuerrVistaSoftDevice>(this, true);
}

void TDuerrModule::DoInformClosing() { DetachAndStop(); }

void TDuerrModule::DoAppClosing() { DetachAndStop(); }

void TDuerrModule::DoPatientClosed()
{
    // Unlike the closing calls, this keeps the handlers bound, so the connection still learns that
    // the acquisition has stopped.
    if (DuerrAcquisitionExists()) DuerrAcquisition().Stop(vdaNone);
}

}  // namespace orbenta::MxSensDuerr
