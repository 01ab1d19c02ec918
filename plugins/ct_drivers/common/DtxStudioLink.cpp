/*
 * Opens a CT recording in DTX Studio and imports it first when no usable image of it is known.
 * RunViewer reads the image identifier kept beside the recording folder, checks it against the
 * patient's VDDS-media image list and calls Import when it is absent or no longer listed. Import
 * runs DtxSync through oppLink_, lists the images again and takes a CT image that the earlier list
 * lacks as the new one. EnsureVddsLink has to run before ListImages and before the viewer is
 * started, because both use controller_ and registerInfo_.
 */
#include "plugins/ct_drivers/common/DtxStudioLink.h"

#include <algorithm>

#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "links/vdds/VddsController.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::CtPlugin {
namespace {

// The VDDS-media error level of a list request DTX Studio cannot answer for the patient.
constexpr int32_t VddsListUnavailableLevel = 13;

bool Lists(const TVddsImageInfoList& Images, const std::string& Id)
{
    for (int32_t i = 0; i < Images.Count(); ++i)
        if (Images[i].MMOID == Id) return true;
    return false;
}

// A recording as DTX Studio lists it (CT volume kinds).
bool IsRecordingImage(const TVddsImageInfo& Image) { return Image.TYPENR == 31 || Image.TYPENR == 33 || Image.TYPENR == 34; }

TOppGender GenderOf(const std::string& Text)
{
    if (Text.empty()) return TOppGender::Unknown;
    // Only the first letter counts, so "M" and "male" both give Male. The cast to unsigned char
    // keeps std::tolower defined for bytes above 127, which are negative where char is signed.
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(Text[0])));
    if (first == 'm') return TOppGender::Male;
    if (first == 'v' || first == 'f') return TOppGender::Female;
    return TOppGender::Unknown;
}

}  // namespace

void TDtxStudioSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    // UseTempDir is fixed here rather than read, and SaveToStorage does not write it.
    UseTempDir = false;
    ProgramDir = Storage.ReadString("DtxStudio", "ProgramDir", "");
    VddsID = Storage.ReadString("DtxStudio", "VddsID", "DTX_STUDIO");
}

void TDtxStudioSettings::SaveToStorage(ISettingsStorage& Storage)
{
    Storage.WriteString("DtxStudio", "ProgramDir", ProgramDir);
    Storage.WriteString("DtxStudio", "VddsID", VddsID);
}

std::string DtxStoredIdFileName(const std::string& RecordingFolder)
{
    // The trailing delimiter has to go first, or the last path part would be empty: "/p/ct/AB12/"
    // becomes "/p/ct/AB12.ini".
    const std::string folder = ExcludeTrailingPathDelimiter(RecordingFolder);
    return ExtractFilePath(folder) + ExtractFileName(folder) + ".ini";
}

TDtxStudioLink::TDtxStudioLink(TSettingsObjectDependencies* Dependencies) : TCtViewerLinkBase(Dependencies) {}

TDtxStudioLink::~TDtxStudioLink() = default;

void TDtxStudioLink::SettingsChanged()
{
    TCtViewerLinkBase::SettingsChanged();
    // A settings object of another type leaves the ID and the folder as they were.
    if (auto* settings = dynamic_cast<TDtxStudioSettings*>(Settings())) {
        vddsId_ = Trim(settings->VddsID);
        programDir_ = Trim(settings->ProgramDir);
    }
}

void TDtxStudioLink::EnsureVddsLink()
{
    if (vddsId_.empty()) throw Exception("Dtx Studio VDDS ID is not configured");
    if (!controller_) controller_ = std::make_unique<TVddsController>();
    if (!registerInfo_) registerInfo_ = std::make_unique<TBvsRegisterInfo>();
    // The entry is read again when its section name differs from the configured ID, as on first
    // use or after the settings changed.
    if (registerInfo_->SectionName != vddsId_) {
        *registerInfo_ = TBvsRegisterInfo();
        if (controller_->Active()) controller_->SetActive(false);
        controller_->SetActive(true);
        // A failed read resets the entry, so the next call does not take a partly filled one for a
        // loaded one.
        if (!controller_->ReadBvsRegisterInfo(vddsId_, *registerInfo_)) {
            *registerInfo_ = TBvsRegisterInfo();
            throw Exception(Format("Dtx Studio VDDS link '%s' does not exist on this workstation", vddsId_));
        }
    }
    // Covers the entry that was loaded earlier while the controller has since become inactive.
    if (!controller_->Active()) controller_->SetActive(true);
}

void TDtxStudioLink::ListImages(TVddsImageInfoList& Images, bool Tolerant)
{
    TVddsImageDescriptionsRequestParams request;
    request.PVS = "Orbenta_PVS";
    request.BVS = vddsId_;
    if (IConfigLink* link = MxModuleBase::PluginLink(); link != nullptr && link->GetClinicID() > 0)
        request.PRXNR = std::to_string(link->GetClinicID());
    request.PATID = PatientReference();
    LogDevice("Get list of existing patient images in DtxStudio", 1);
    try {
        controller_->RequestImageDescriptions(*registerInfo_, request, Images);
    } catch (const EVddsCommandException& e) {
        // Only level 13 in tolerant mode becomes an empty list; other failures reach the caller.
        // Import asks with Tolerant false, because an empty list after an import would look as if
        // no image had been made.
        if (!Tolerant || e.ErrorLevel != VddsListUnavailableLevel) throw;
        LogDevice(std::string("Error getting list of images: ") + e.what(), 2);
        Images.Clear();
    }
}

void TDtxStudioLink::Import(const std::string& StoredIdFile, const TVddsImageInfoList& Before, std::string& ImageId)
{
    TOppFileBasedParameters parameters;
    parameters.SoftwareName = "Orbenta";
    parameters.SoftwareVersion = "1.0.0.0";
    if (IConfigLink* link = MxModuleBase::PluginLink()) {
        if (IntfPtr<IConfigLink7> patient = Supports<IConfigLink7>(link)) {
            patient->GetFirstName(parameters.FirstName);
            patient->GetLastName(parameters.LastName);
            parameters.BirthDate = patient->GetBirthDate();
            std::string gender;
            patient->GetGender(gender);
            parameters.Gender = GenderOf(gender);
        }
    }
    parameters.PatientReference = PatientReference();
    parameters.MedicalData.DataType = TOppDataType::CtData;
    parameters.MedicalData.Path = ExcludeTrailingPathDelimiter(RecordingFolder().Folder());
    parameters.Interactive = false;
    LogDevice("Import recording in DtxStudio", 1);
    oppLink_.ProgramDir = programDir_;
    // Execute throws when DtxSync reports an error, so the second list is requested only after a
    // successful import.
    oppLink_.Execute(TOppFileBasedCommand::UpdateCreate, parameters);
    TVddsImageInfoList after;
    ListImages(after, false);
    for (int32_t i = 0; i < after.Count(); ++i) {
        // An image counts as new when it is of a CT kind and its identifier is not in the list
        // taken before the import.
        if (!IsRecordingImage(after[i]) || Lists(Before, after[i].MMOID)) continue;
        LogDevice("New image found: " + StoredIdFile, 1);
        ImageId = after[i].MMOID;
        LogDevice(Format("Store image ID '%s'", ImageId), 1);
        TMemIniFile ini(StoredIdFile);
        ini.WriteString("dtxstudio", "imageid", ImageId);
        // TMemIniFile holds the change in memory until UpdateFile writes it to disk.
        ini.UpdateFile();
    }
}

void TDtxStudioLink::RunViewer()
{
    const IntfPtr<IInterface> busy = AutoHourGlass();
    LogDevice("Open or import recording in DtxStudio", 1);
    const std::string storedIdFile = DtxStoredIdFileName(RecordingFolder().Folder());
    std::string imageId = FileExists(storedIdFile) ? Trim(TMemIniFile(storedIdFile).ReadString("dtxstudio", "imageid", "")) : "";
    if (!imageId.empty()) LogDevice("Stored image ID: " + imageId, 1);
    EnsureVddsLink();
    TVddsImageInfoList images;
    // This list serves twice: it shows whether the stored image still exists, and it is the
    // "before" list that Import compares with.
    ListImages(images, true);
    if (!imageId.empty()) {
        if (Lists(images, imageId)) {
            LogDevice("Stored image ID exists", 1);
        } else {
            imageId.clear();
            LogDevice("Stored image ID does not exist", 1);
        }
    }
    if (imageId.empty()) Import(storedIdFile, images, imageId);
    // Import leaves the identifier empty when no new CT image shows up in the list; nothing is
    // opened then.
    if (imageId.empty()) return;
    LogDevice("Open recording in DtxStudio", 1);
    EnsureVddsLink();
    if (!registerInfo_->MmoView.Path.empty()) controller_->StartRegisteredProgram(registerInfo_->MmoView.Path, {imageId});
}

}  // namespace orbenta::CtPlugin
