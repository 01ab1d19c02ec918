#include "app/mainwindow/ObWindowLinks.h"

#include <QStackedWidget>

#include "app/mainwindow/LinkPatientDialogs.h"
#include "app/mainwindow/MainWindowServices.h"
#include "acquisition/XrayManager.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/WindowCommands.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/system/GlobalData.h"
#include "foundation/system/SessionData.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/ui/MainStatusBarManager.h"

namespace orbenta {

TObWindowLinks::TObWindowLinks(TObWindow& Window) : window_(Window), dispatcher_(*this) {}

TObWindowLinks::~TObWindowLinks() = default;

bool TObWindowLinks::ExecuteLinkCommand(const std::string& Text, bool CheckFields, int32_t& Result,
                                        std::string& Answer)
{
    bool answerWanted = false;
    return dispatcher_.ExecuteLinkCommand(Text, Result, Answer, CheckFields, answerWanted);
}

TLinkSettings TObWindowLinks::LinkSettings() const
{
    const TProgramSettings& settings = MainSettings();
    TLinkSettings link;
    link.StatusViewMode = settings.StatusViewMode;
    link.CenterCursorOnOpenPat = settings.CenterCursorOnOpenPat;
    link.AutoUpdModPatData = settings.AutoUpdModPatData;
    link.SynchAutomaticWrite = settings.EnableSynchWrite && settings.SynchAutomaticWrite;
    link.StartupSplitMode = settings.StartupSplitMode;
    link.DefDentition = settings.DefDentition;
    link.NeedDentistID = settings.NeedDentistID;
    link.DateForms = TLinkDateForms{settings.FormatSettings, settings.LinkDateFormat, settings.LinkTimeFormat};
    return link;
}

bool TObWindowLinks::IsDatabaseConnected() const { return window_.Controller() != nullptr; }

bool TObWindowLinks::IsPatientInUse() const { return window_.Components().Xray().Manager().HasInputForm(); }

int32_t TObWindowLinks::DefaultClinicId() const
{
    if (ObSettingsMgr == nullptr) return 1;
    return ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)->ReadInteger("Dbase", "DentistID", 1);
}

int32_t TObWindowLinks::CurrentClinicId() const { return window_.CurrentClinic().ClinicID; }

bool TObWindowLinks::GotoDentist(int32_t ClinicId) { return window_.GotoDentist(ClinicId, false, true, false, false); }

const TPatientData* TObWindowLinks::OpenPatientRecord() const
{
    return window_.IsPatientOpen() ? &window_.CurrentPatient() : nullptr;
}

int32_t TObWindowLinks::ViewMode() const { return window_.MainNotebook()->currentIndex(); }

void TObWindowLinks::WakeUp(int32_t ViewMode, bool Show, bool CenterCursor)
{
    window_.WakeUp(0, ViewMode, Show, CenterCursor);
}

bool TObWindowLinks::UsesPatientLinks() const
{
    const IntfPtr<IObDbProperties> properties = StorageOf<IObDbProperties>(window_.Controller());
    return properties && properties->HasExtPatID();
}

std::optional<TDateTime> TObWindowLinks::StoredPatientChangedDate(int32_t ClinicId, const std::string& LinkId)
{
    TDbPatient patient;
    try {
        if (UsesPatientLinks()) {
            const IntfPtr<IO3DbPatientLinkConnection> link = StorageOf<IO3DbPatientLinkConnection>(window_.Controller());
            if (!link) return std::nullopt;
            IntfPtr<IObDbDataSet> rows;
            link->SelectPatientsByLink(ClinicId, LinkId, false, rows);
            if (!rows || rows->Eof()) return std::nullopt;
            rows->ReadCurrent(patient);
        } else {
            const IntfPtr<IO3DbReadConnection> read = StorageOf<IO3DbReadConnection>(window_.Controller());
            if (!read || !read->SelectPatient(ClinicId, PadIdKey30(LinkId), patient, false)) return std::nullopt;
        }
    } catch (const std::exception& e) {
        LogLink(std::string("The linked patient could not be read: ") + e.what(), llWarning);
        return std::nullopt;
    }
    return patient.Data().ChangedDate;
}

bool TObWindowLinks::OpenLinkedPatient(const std::string& LinkId, const TLinkOpenFlags& Flags)
{
    return window_.OpenPatient(LinkId, true, Flags.SelectView, Flags.RegisterAtWorkstation, Flags.SelectView,
                               Flags.ReportMissing, Flags.OpenLastView);
}

bool TObWindowLinks::AddLinkedPatient(TPatientData& Patient)
{
    return window_.AddPatient(Patient, true, false, false, Now());
}

void TObWindowLinks::ClosePatient(bool EndFullAccess) { window_.ClosePatient(EndFullAccess); }

void TObWindowLinks::SetLinkFullAccess(bool On, const std::string& Text)
{
    if (!Gd) return;
    LogGeneral(On ? "Enabling full Access" : "Disabling full Access", llInfo);
    Gd->FullAccess = On;
    Gd->FullAccessUser = On ? Text : std::string();
    window_.StatusBarManager().SetUserText(On && !Text.empty() ? Text : SystemUserName());
}

void TObWindowLinks::RecordWorkstationPatient()
{
    if (!window_.IsPatientOpen()) return;
    const TPatientData& patient = window_.CurrentPatient();
    std::string caption;
    FormatPatientCaptionByRights(patient.PatientSrcID, patient.FirstName, patient.LastName, caption, 0);
    window_.SetWorkstationPatient(window_.CurrentClinic().ClinicID, patient.PatientID, caption);
}

void TObWindowLinks::WritePatientSyncFile() { window_.Services().WritePatientSyncFile(); }

bool TObWindowLinks::OpenImageNumber(int32_t Number)
{
    TPatientData& patient = window_.CurrentPatient();
    for (int32_t i = 0; i < patient.Photos.Count(); ++i) {
        TPhotoData* photo = patient.Photos.GetPhotoData(i);
        if (photo->VNumber != Number) continue;
        const int32_t item = window_.SelectPhotoInList(photo, true);
        return item >= 0 && window_.OpenPhoto(item, false, false, false);
    }
    return false;
}

bool TObWindowLinks::ConfirmPatientUpdate(const TPatientData& Current, TPatientData& New)
{
    return RunUpdatePatientDialog(&window_, Current, New, MainSettings().FormatSettings);
}

bool TObWindowLinks::ConfirmTextUpdate(const std::string& Label, const std::vector<std::string>& CurrentLines,
                                       const std::vector<std::string>& NewLines)
{
    return RunFieldDifferenceDialog(&window_, Label, CurrentLines, NewLines);
}

bool TObWindowLinks::UpdateOpenPatient(const std::function<void(TPatientData&)>& Change)
{
    const IntfPtr<IO3DbUpdateConnection> update = StorageOf<IO3DbUpdateConnection>(window_.Controller());
    if (!update || !window_.IsPatientOpen()) return false;
    // The changes apply to the open patient at once, also when storing them fails.
    Change(window_.CurrentPatient());
    for (;;) {
        try {
            TDbPatient patient;
            patient.SetData(&window_.CurrentPatient(), false);
            update->UpdatePatient(patient, 1, true);
            window_.UpdateCaption();
            return true;
        } catch (const std::exception& e) {
            // Who holds the lock is not known here.
            const std::string question = Format(GetLangStr(520), "?") + "\r\n\r\n" + e.what();
            if (AppMessageDlg(question, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbCancel}, 0) !=
                mrRetry) {
                window_.UpdateCaption();
                return false;
            }
        }
    }
}

void TObWindowLinks::ShowError(const std::string& Text)
{
    AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

}  // namespace orbenta
