/*
 * Carries out one scanner command for a patient, from finding the case folder to handing it to the
 * launcher. RunShining3DEntry builds a link for the command and sends it to NewCase or
 * SelectExistingCase. Both work below the root from GetCaseRootFolder and call LoadLocalSettings
 * before SetActive, so launcher path and listener port are set when the local part becomes active.
 * The order and configuration serve new cases; an existing case is passed on by its folder alone.
 */
#include "links/ioscan/Shining3DIoScanLink.h"

#include <filesystem>
#include <limits>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/RecordKeys.h"
#include "links/ioscan/IoScanLocal.h"
#include "links/ioscan/IoScanOrder.h"
#include "links/ioscan/Shining3DSelectCaseForm.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

TShining3DIoScanLink::TShining3DIoScanLink()
    : config_(std::make_unique<TIoScanOrderConfigCommon>()),
      order_(std::make_unique<TIoScanDentalOrder>()),
      local_(std::make_unique<TIoScanLocal>())
{
    config_->UseCloud = false;
    config_->UseOrderSystem = false;
}

// Defined here because the header only forward-declares the three types, and a unique_ptr needs
// the complete type to delete its object.
TShining3DIoScanLink::~TShining3DIoScanLink()
{
    order_.reset();
    config_.reset();
    local_.reset();
}

std::string TShining3DIoScanLink::GetCaseRootFolder(const std::string& PatientFolder)
{
    // Without a patient the root would be a folder of the file system's root.
    if (PatientFolder.empty()) throw Exception("Not possible without a patient.");
    return IncludeTrailingPathDelimiter(PatientFolder) + "Shining3D";
}

std::string TShining3DIoScanLink::FirstFreeCaseFolder(const std::string& CaseRoot)
{
    // The first number gives case_0000; past 9999 the name simply grows, as in case_10000. The
    // folder is only named here, so NewCase still has to make it.
    for (int32_t number = 0; number < std::numeric_limits<int32_t>::max(); ++number) {
        const std::string folder = CaseRoot + "/" + Format("case_%.4d", number);
        // symlink_status does not follow a link, so a dangling link also counts as a taken name.
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error))) return folder;
    }
    throw Exception("No free case folder in " + CaseRoot);
}

void TShining3DIoScanLink::LoadLocalSettings()
{
    std::string launcher;
    int32_t port = TIoScanEventsListener::DefaultPort;
    if (ObSettingsMgr != nullptr) {
        if (const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("ext", GROUP_OBINI_DEFCOMPUTER)) {
            launcher = ini->ReadString("IoScanLocalLink", "ExeFn", "");
            port = ini->ReadInteger("IoScanLocalLink", "Port", TIoScanEventsListener::DefaultPort);
        }
    }
    // Checked before the cast to 16 bits, which would turn 65536 into 0, the value that lets the
    // system choose a port.
    if (port < 0 || port > 65535)
        throw Exception(Format("The scanner events port %d (section IoScanLocalLink, key Port) is no UDP port", port));
    local_->SetLauncherPath(launcher);
    local_->SetListenerPort(static_cast<uint16_t>(port));
}

void TShining3DIoScanLink::NewCase(const std::string& PatientFolder, TDateTime BirthDate, const std::string& Gender,
                                   const std::string& LastName, const std::string& FirstName)
{
    LoadLocalSettings();
    local_->SetActive(true);
    const std::string caseFolder = FirstFreeCaseFolder(GetCaseRootFolder(PatientFolder));
    std::string caption;
    FormatPatientCaptionByRights("", FirstName, LastName, caption, 1);
    order_->PatientName->SetValue(caption);
    if (BirthDate != 0)
        order_->PatBirthDate->SetValue(BirthDate);
    else
        order_->PatBirthDate->Clear();
    if (Gender.empty())
        order_->PatientSex->Clear();
    else
        order_->PatientSex->SetValue(SameText(Gender, "v") || SameText(Gender, "f") ? TIoScanGender::sgFemale
                                                                                   : TIoScanGender::sgMale);
    // The folder is made after the order's fields are filled, so an exception before this step
    // leaves no empty case folder behind. A result other than 0 is an error code.
    if (const int error = MakeFolders(caseFolder))
        throw Exception(Format("Cannot create the folder \"%s\": %s", caseFolder, SysErrorMessage(error)));
    local_->LaunchOrder(caseFolder, *order_, config_.get());
}

void TShining3DIoScanLink::SelectExistingCase(QWidget* Owner, int32_t /*ClinicId*/, const std::string& PatientFolder,
                                              const std::string& /*PatientSrcId*/)
{
    std::string caseFolder;
    {
        TShining3DSelectCaseForm form(Owner);
        // Cancelling returns before the settings are read or the local part is activated. The
        // block also destroys the dialog before the launcher starts.
        if (!form.SelectCase(GetCaseRootFolder(PatientFolder), caseFolder)) return;
    }
    LoadLocalSettings();
    local_->SetActive(true);
    local_->LaunchExisting(caseFolder);
}

void RunShining3DEntry(const std::string& Parameters, const TShining3DEntryHost& Host)
{
    if (Host.ShowCtStatusView) Host.ShowCtStatusView();
    {
        // The block frees the link, and its local part with it, before the recordings are
        // refreshed; an exception leaves the function and skips the refresh.
        TShining3DIoScanLink link;
        if (Parameters == "existing_case")
            link.SelectExistingCase(Host.Owner, Host.ClinicId, Host.PatientFolder, Host.PatientSrcId);
        else
            link.NewCase(Host.PatientFolder, Host.BirthDate, Host.Gender, Host.LastName, Host.FirstName);
    }
    if (Host.RefreshCtRecordings) Host.RefreshCtRecordings();
}

}  // namespace orbenta
