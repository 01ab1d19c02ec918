/*
 * Answers plug-ins' questions from the program's globals and from two callbacks for the current
 * clinic and patient, and passes window operations on to the main window. The getters read their
 * source at the time of the call, so a changed clinic or patient shows at the next question. A
 * missing source gives a neutral answer, such as an empty text, 0, -1 or a null pointer, and no
 * error. The patient getters go through Patient(), so a record without a key counts as no patient
 * in all of them.
 */
#include "app/configlink/ObConfigLink.h"

#include <dlfcn.h>

#include <QApplication>
#include <QWidget>
#include <cstring>

#include "app/core/SaveLastImage.h"
#include "acquisition/loader/ConfigLinkMessage.h"
#include "app/core/StartupGlobals.h"
#include "foundation/base/HvxApp.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/TextUtils.h"
#include "model/fields/ToothUtils.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The FDI codes of the image positions 57 to 62, as the tooth tables hold them.
constexpr int FirstOtherPosition = 57;
// Fallback for GetPositionCodes while ToothUtilsGlb is not set: index 0 belongs to position 57,
// index 5 to position 62.
constexpr const char* OtherPositionCodes[PositionCodeCount] = {"PAN", "CEPH", "OCCLU", "OCCLL", "TOMO", "PAS"};

// Stores the code as a length and zero-padded text. A longer code is cut to the size of the array,
// and a code that fills the array leaves no terminating zero, so readers have to go by Length.
// "PAN" gives Length 3 with zeros behind it.
void Fill(TPositionCode& Entry, const std::string& Code)
{
    Entry.Length = static_cast<uint8_t>(std::min<size_t>(Code.size(), sizeof Entry.Text));
    std::memset(Entry.Text, 0, sizeof Entry.Text);
    std::memcpy(Entry.Text, Code.data(), Entry.Length);
}

}  // namespace

TObConfigLink::TObConfigLink(TConfigLinkSources Sources) : sources_(std::move(Sources)) {}

// The list has to name each interface the link offers: one that is added to the base classes but
// not here could not be asked for.
HRESULT TObConfigLink::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IConfigLink, IConfigLink2, IConfigLink3, IConfigLink4, IConfigLink5, IConfigLink6,
                            IConfigLink7>(this, iid, obj);
}

// The callback is tested before the call, because calling an empty std::function throws.
const TDentistData* TObConfigLink::Clinic() const { return sources_.CurrentClinic ? sources_.CurrentClinic() : nullptr; }

const TPatientData* TObConfigLink::Patient() const
{
    const TPatientData* patient = sources_.CurrentPatient ? sources_.CurrentPatient() : nullptr;
    // A null record and a record with an empty PatientID both become nullptr, which leaves callers
    // a single test.
    return patient && !patient->PatientID.empty() ? patient : nullptr;
}

// Refills the member table on each call and returns a pointer into this object. The pointer is
// good as long as the link lives, and a later call rewrites the same entries.
const TPositionCode* TObConfigLink::GetPositionCodes()
{
    for (int i = 0; i < PositionCodeCount; ++i)
        Fill(positionCodes_[i], ToothUtilsGlb ? ToothUtilsGlb->GetFdiCode(FirstOtherPosition + i) : OtherPositionCodes[i]);
    return positionCodes_;
}

TObHandle TObConfigLink::GetMainInstance()
{
    // The program itself, as the loader knows it; the reference taken here is given back at once
    // (the program is never unloaded).
    void* self = ::dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
    if (self) ::dlclose(self);
    return self;
}

void TObConfigLink::GetUserIniFileName(std::string& Text)
{
    Text = ObSettingsMgr ? ObSettingsMgr->GetUserIniFileName() : std::string();
}

void TObConfigLink::GetLanguage(std::string& Text) { Text = GdSettings ? GdSettings->Language : "us"; }

int32_t TObConfigLink::GetClinicID()
{
    const TDentistData* clinic = Clinic();
    return clinic ? clinic->ClinicID : -1;
}

void TObConfigLink::GetPatientID(std::string& Text)
{
    const TPatientData* patient = Patient();
    Text = patient ? patient->PatientID : std::string();
}

void TObConfigLink::GetLastImagesKeeper(ISaveLastImage*& Keeper)
{
    Keeper = ObSaveLastImage ? static_cast<ISaveLastImage*>(ObSaveLastImage.get()) : nullptr;
}

int32_t TObConfigLink::GetToothNumberMode() { return GdSettings ? GdSettings->DefToothNumberMode : 0; }

TObHandle TObConfigLink::GetActiveWindow()
{
    // The active window exists for widget applications alone. Under a plain QCoreApplication, or
    // before any application object is created, the cast gives nullptr and so does the answer.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
}

int32_t TObConfigLink::MessageDialog(const std::string& Text, int32_t DlgType, int32_t HelpContext,
                                     TConfigLinkButtons Buttons)
{
    return ShowConfigLinkMessage(Text, DlgType, HelpContext, Buttons);
}

// A plug-in chooses the category; the level is fixed at 1 here.
bool TObConfigLink::LogMessage(const std::string& Text, int32_t Category) { return CoreLogMessage(Text, Category, 1); }

void TObConfigLink::LogReserved1() { CoreNotifyConfigLink(); }

void TObConfigLink::LogReserved2() { CoreNotifySettingsChanged(); }

void TObConfigLink::GetLockFolder(std::string& Text) { Text = Gd ? Gd->LockFolder : std::string(); }

void TObConfigLink::GetMainIniFileName(std::string& Text)
{
    Text = ObSettingsMgr ? ObSettingsMgr->GetMainIniFileName() : std::string();
}

void TObConfigLink::GetConfigFolder(std::string& Text)
{
    const std::string server = GdSettings ? GdSettings->DbServerFolder : std::string();
    // Both delimiters are added only where missing: "/srv/ob" becomes "/srv/ob/Config/", and so
    // does "/srv/ob/". Without a server folder the answer is empty, not a path built on nothing.
    Text = server.empty() ? std::string() : IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(server) + "Config");
}

void TObConfigLink::GetWorkplaceNamePattern(std::string& Text)
{
    Text = GdSettings ? GdSettings->NameOfOrbenta : std::string();
}

// Expands the environment variables anew on each call; GetWorkplaceNamePattern gives the same
// setting unexpanded.
void TObConfigLink::GetWorkplaceName(std::string& Text)
{
    std::string pattern;
    GetWorkplaceNamePattern(pattern);
    Text = ExpandEnvVars(pattern);
}

void TObConfigLink::GetRoomNumber(std::string& Text) { Text = GdSettings ? GdSettings->NumberOfRoom : std::string(); }

bool TObConfigLink::GetXraySimulation() { return GdSettings && GdSettings->Simulate; }

void TObConfigLink::GetWorkFolder(std::string& Text) { Text = Gd ? Gd->WorkFolder : std::string(); }

void TObConfigLink::GetProgramFolder(std::string& Text) { Text = Gd ? Gd->ExecutableFolder : std::string(); }

void TObConfigLink::GetSettingsManager(IObSettingsMgr*& Manager)
{
    Manager = ObSettingsMgr;
    // The count is raised on the caller's behalf, so the caller has to release the manager when
    // done with it.
    if (Manager) Manager->_AddRef();
}

// Builds data folder, clinic number and patient text into one path: "/srv/files", clinic 1 and
// patient "5" give "/srv/files/1/5", with no delimiter at the end. The text is cleared first, so
// both early returns leave it empty.
void TObConfigLink::GetPatientFolder(std::string& Text)
{
    Text.clear();
    const TPatientData* patient = Patient();
    if (!patient) return;
    std::string data;
    GetDataFolder(data);
    if (data.empty()) return;
    Text = IncludeTrailingPathDelimiter(data) + std::to_string(GetClinicID()) + "/" + patient->GetPatientIDText();
}

void TObConfigLink::GetPatientIdText(std::string& Text)
{
    const TPatientData* patient = Patient();
    Text = patient ? patient->GetPatientIDText() : std::string();
}

// The clinic's own folder goes before the program's files folder, which serves when there is no
// clinic or the clinic has no path set. GetPatientFolder builds on this choice.
void TObConfigLink::GetDataFolder(std::string& Text)
{
    const TDentistData* clinic = Clinic();
    if (clinic && !clinic->LocalFDbPath.empty())
        Text = clinic->LocalFDbPath;
    else
        Text = Gd ? Gd->FilesFolder : std::string();
}

void TObConfigLink::GetClinicName(std::string& Text)
{
    const TDentistData* clinic = Clinic();
    Text = clinic ? clinic->ClinicName : std::string();
}

void TObConfigLink::GetClinicDescription(std::string& Text)
{
    const TDentistData* clinic = Clinic();
    Text = clinic ? clinic->Description : std::string();
}

void TObConfigLink::GetFirstName(std::string& Text)
{
    const TPatientData* patient = Patient();
    Text = patient ? patient->FirstName : std::string();
}

void TObConfigLink::GetLastName(std::string& Text)
{
    const TPatientData* patient = Patient();
    Text = patient ? patient->LastName : std::string();
}

TDateTime TObConfigLink::GetBirthDate()
{
    const TPatientData* patient = Patient();
    return patient ? patient->BirthDate : 0;
}

void TObConfigLink::GetGender(std::string& Text)
{
    const TPatientData* patient = Patient();
    Text = patient ? patient->Gender : std::string();
}

void TObConfigLink::GetSsn(std::string& Text)
{
    const TPatientData* patient = Patient();
    Text = patient ? patient->Ssn : std::string();
}

// Reduced to 0 or 1 for the plug-in; 0 also stands for no open patient.
int32_t TObConfigLink::GetSsnFlag()
{
    const TPatientData* patient = Patient();
    return patient && patient->SsnFlag ? 1 : 0;
}

// ---- linked to the main window ----

TObConfigLinkedToMainForm::TObConfigLinkedToMainForm(TConfigLinkSources Sources, IConfigLinkMainForm* MainForm)
    : TObConfigLink(std::move(Sources)), mainForm_(MainForm)
{
}

// This and the overrides below test mainForm_ on each call, because DetachMainForm can clear it
// while plug-ins still hold the link. From then on they do what the base class does: nothing, or
// an answer of 0 or nullptr.
void TObConfigLinkedToMainForm::StartProgress(int32_t Minimum, int32_t Maximum, int32_t Position)
{
    if (mainForm_) mainForm_->StartProgress(Minimum, Maximum, Position);
}

void TObConfigLinkedToMainForm::StepProgress(int32_t Delta)
{
    if (mainForm_) mainForm_->StepProgress(Delta);
}

void TObConfigLinkedToMainForm::SetProgress(int32_t Position)
{
    if (mainForm_) mainForm_->SetProgress(Position);
}

void TObConfigLinkedToMainForm::EndProgress()
{
    if (mainForm_) mainForm_->EndProgress();
}

void TObConfigLinkedToMainForm::ClearHint()
{
    if (mainForm_) mainForm_->ClearMainStatusText();
}

void TObConfigLinkedToMainForm::ShowHint(const std::string& Text)
{
    if (mainForm_) mainForm_->ShowMainStatusText(Text);
}

// GetApplicationHandle of the base class calls this virtual method, so it gives the main window
// here too.
TObHandle TObConfigLinkedToMainForm::GetMainWindowHandle() { return mainForm_ ? mainForm_->MainWindowHandle() : nullptr; }

// A plug-in cannot tell a missing main window from a refused image: both give 0.
int32_t TObConfigLinkedToMainForm::SaveImage(const TConfigLinkImage& Image)
{
    return mainForm_ ? mainForm_->SaveImage(Image) : 0;
}

void TObConfigLinkedToMainForm::StartAuto2DImport(const std::string& DeviceID)
{
    if (mainForm_) mainForm_->StartAuto2DImport(DeviceID);
}

void TObConfigLinkedToMainForm::StopAuto2DImport()
{
    if (mainForm_) mainForm_->StopAuto2DImport();
}

int32_t TObConfigLinkedToMainForm::TakeRecording(const std::string& CtID, int32_t Parameter)
{
    return mainForm_ ? mainForm_->TakeCtRecording(CtID, Parameter) : 0;
}

void TObConfigLinkedToMainForm::WakeUpMainWindow()
{
    if (mainForm_) mainForm_->WakeUp();
}

int32_t TObConfigLinkedToMainForm::SelectStatusView(int32_t Kind)
{
    return mainForm_ ? mainForm_->SelectStatusView(Kind) : 0;
}

void TObConfigLinkedToMainForm::RescanCtRecordings()
{
    if (mainForm_) mainForm_->RescanCtRecordings();
}

}  // namespace orbenta
