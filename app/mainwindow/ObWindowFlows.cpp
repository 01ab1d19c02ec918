// The main window's flows that change what the user works on: the current clinic, the open
// patient, the patient's listed images and the image shown, and the writing back of changes.
#include <QApplication>
#include <QGuiApplication>
#include <QStackedWidget>

#include <algorithm>
#include <exception>
#include <set>
#include <vector>

#include "acquisition/XrayManager.h"
#include "app/core/CoreStages.h"
#include "app/core/StartupGlobals.h"
#include "app/images/ImageStoreHost.h"
#include "app/images/NewImageStore.h"
#include "app/images/StoredImageOps.h"
#include "app/mainwindow/CompareLayout.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/MainMessageBoxes.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowInference.h"
#include "settings_ui/tools/Stopwatch.h"
#include "app/mainwindow/MainWindowServices.h"
#include "app/mainwindow/ObWindowCloudAnalysis.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/ImagePages.h"
#include "app/mainwindow/StatusPages.h"
#include "app/mainwindow/WindowCommands.h"
#include "foundation/util/CursorStack.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/settings/StrSerializer.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/ObDbController.h"
#include "model/ui/EditClinicSqlDlg.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "viewer/tools/ImgTransformationsForm.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta {

namespace {

// The two ids under which the log names a patient.
TLogPatient LogPatientOf(const TPatientData& Patient) { return {Patient.PatientID, Patient.PatientSrcID}; }

// The name the first clinic of a new database is given unless the user types another.
constexpr const char* FirstClinicName = "Main practice";

}  // namespace

// Gives null also for a controller that exists but is not connected. The flows here ask again at
// each use instead of keeping the pointer, so a lost connection shows up as a missing storage
// interface.
TObDbController* TObWindow::Controller() const
{
    TObDbController* controller = core_.GetDbController();
    return controller != nullptr && controller->IsConnected() ? controller : nullptr;
}

void TObWindow::SetCurrentClinicRecord(std::unique_ptr<TDentistData> Clinic)
{
    // The assignment frees the former record, to which the core was last given a pointer. The core
    // must therefore get the new pointer at once, and a clinic record may be replaced only through
    // this method.
    curDentist_ = std::move(Clinic);
    core_.SetCurrentRecords(curDentist_.get(), &curPatient_);
}

std::string TObWindow::PatientCaptionByRights(const TPatientData& Patient) const
{
    std::string caption;
    FormatPatientCaptionByRights(Patient.PatientID, Patient.FirstName, Patient.LastName, caption, 0);
    return caption;
}

// ---- clinic ----

bool TObWindow::GotoDentist(int32_t ClinicId, bool Force, bool RefreshClinicButtons, bool RestoreView,
                            bool OpenNoPatient)
{
    // The stage is compared by its low seven bits, leaving out the top bit of the byte. Up to and
    // including StageDbAccepted, or without a connection, no clinic can be loaded.
    if ((core_.GetStage() & 0x7F) <= StageDbAccepted || Controller() == nullptr) {
        LogDatabase("GotoDentist: dentist database is not Active, can't GotoDentist.", llInfo);
        ClosePatient(false);
        // The record is changed in place, so the core's pointer to it stays valid. As -1 differs
        // from the id of a real clinic, the next call takes the loading branch even without Force.
        curDentist_->ClinicID = -1;
        curDentist_->ClinicName = "?";
        curDentist_->Description = "?";
        UpdateCaption();
        return false;
    }
    // Id 0 asks for this computer's default clinic from the settings, and for clinic 1 where
    // nothing is stored or there are no settings.
    if (ClinicId == 0)
        ClinicId = ObSettingsMgr != nullptr
                       ? ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)->ReadInteger("Dbase", "DentistID", 1)
                       : 1;
    LogDatabase(Format("GotoDentist: CurDentistID=%d, new dentistID=%d", curDentist_->ClinicID, ClinicId), llInfo);
    bool result = true;
    bool changed = false;
    // The clinic already current is kept as it is unless Force asks for a fresh load. In that case
    // the call still succeeds, refreshes the files folder and may close the patient through
    // OpenNoPatient.
    if (ClinicId != curDentist_->ClinicID || Force) {
        LogDatabase(Format("GotoDentist: other dentistID (%d -> %d)", curDentist_->ClinicID, ClinicId), llInfo);
        // Closing comes before the change of clinic because ClosePatient logs the patient under
        // curDentist_.
        ClosePatient(false);
        try {
            const IntfPtr<IO3DbReadConnection> read = StorageOf<IO3DbReadConnection>(Controller());
            if (!read) throw Exception("Database does not support reading clinics");
            if (read->ClinicExists(ClinicId)) {
                TDbClinic clinic;
                read->ClinicLoad(ClinicId, clinic);
                // A clinic without a name is sent to the edit dialog, but only where the database
                // can store the answer. In a read-only database it is taken nameless.
                if (!clinic.Data()->ClinicName.empty() || !StorageOf<IO3DbUpdateConnection>(Controller())) {
                    std::unique_ptr<TDentistData> record(clinic.Data());
                    // From the line above on, record owns the data too. Without the detaching,
                    // clinic would free it a second time at the end of the block.
                    clinic.DetachData();
                    SetCurrentClinicRecord(std::move(record));
                } else {
                    TEditClinicSqlForm form(this, *Controller(),
                                            [this](int32_t Function) { return core_.IsFunctionAllowed(Function, 0); });
                    int32_t editedId = ClinicId;
                    bool idChanged = false;
                    std::unique_ptr<TDbClinic> edited = form.ExecuteEdit(editedId, idChanged);
                    if (edited) {
                        std::unique_ptr<TDentistData> record(edited->Data());
                        edited->DetachData();
                        SetCurrentClinicRecord(std::move(record));
                    } else {
                        // The dialog gave no record, so the change fails. curDentist_ still holds
                        // the former clinic, but its patient is already closed.
                        ShowAppErrorBox(GetLangStr(307));
                        result = false;
                    }
                }
            } else {
                ShowAppErrorBox("Unexpected error: Dentist does not exist (Did=" + std::to_string(ClinicId) + ")");
                result = false;
            }
        } catch (const std::exception& e) {
            ShowAppErrorBox(e.what());
            result = false;
        }
        // Stays false when the clinic was current already or could not be loaded, so the clinic
        // buttons are refreshed only after a real load.
        changed = result;
    }
    if (result) {
        // The clinic's own files folder wins over the program's. A path of blanks counts as none
        // because it is trimmed first.
        const std::string own = Trim(curDentist_->LocalFDbPath);
        filesFolder_ = !own.empty() ? own : (Gd ? Gd->FilesFolder : std::string());
        // The empty id makes OpenPatient close the patient and bring the window's commands and
        // caption up to date without loading anyone.
        if (OpenNoPatient) OpenPatient("", false, false, false, false, false, RestoreView);
    } else {
        ClosePatient(false);
    }
    UpdateCaption();
    if (RefreshClinicButtons && changed) UpdateCommandStates(ckClinic);
    return result;
}

bool TObWindow::SelectStartupClinic(bool ForceFlag)
{
    // The stage may not be reached although it was requested, so it is read again below before the
    // database is used.
    core_.RequestStage(StageRolesAndLocation);
    OnRoleChanged();
    if ((core_.GetStage() & 0x7F) < StageRolesAndLocation) return false;
    const IntfPtr<IO3DbReadConnection> read = StorageOf<IO3DbReadConnection>(Controller());
    if (!read) return false;
    int32_t clinics = 0;
    try {
        clinics = read->GetClinicCount();
    } catch (const std::exception& e) {
        ReportErrorMsg(std::string("Database error in 'GetClinicCount': ") + e.what(), 0);
        return false;
    }
    // A database with no clinic needs its first one before GotoDentist can succeed. That calls for
    // insert access, so a read-only empty database ends the start here.
    if (clinics == 0) {
        if (!StorageOf<IO3DbInsertConnection>(Controller())) {
            ReportErrorMsg("Fatal error: database contains no dentists and is not writable", 0);
            return false;
        }
        TEditClinicSqlForm form(this, *Controller(),
                                [this](int32_t Function) { return core_.IsFunctionAllowed(Function, 0); });
        LogGeneral("The database has no clinic: asking for the first one", llInfo);
        // A dialog closed because the program is asked to end was not cancelled by the user.
        const auto ending = [] { return Gd && Gd->ForcedClose; };
        std::unique_ptr<TDbClinic> first = form.ExecuteNew(FirstClinicName);
        // Closed without Save, the proposal stands: the program always gets its clinic.
        if (!first && !ending()) {
            try {
                first = form.InsertProposed(FirstClinicName);
            } catch (const std::exception& e) {
                ReportErrorMsg(std::string("The first clinic cannot be stored: ") + e.what(), 0);
            }
        }
        if (!first) {
            // While the program is being ended the missing clinic is expected, so it is not
            // reported as an error.
            if (!ending()) ReportErrorMsg("Fatal error: database contains no default dentist record", 0);
            return false;
        }
    }
    // The record made above only proves that a clinic exists. The one to use is read from the
    // database as this computer's default (0), with Force so that it is loaded even if its id is
    // already the current one.
    return GotoDentist(0, true, ForceFlag, false, true);
}

// ---- patient ----

bool TObWindow::LoadPatient(const std::string& PatientId, bool ByLinkedId, bool ShowErrors, bool RestoreLayout)
{
    const IntfPtr<IO3DbReadConnection> read = StorageOf<IO3DbReadConnection>(Controller());
    if (!read) return false;
    // The lookup fills the current record in place.
    TDbPatient patient;
    // curPatient_ is a member of the window, so the wrapper gets it without ownership and must not
    // free it. A failed lookup may leave it partly filled, which OpenPatient cleans up.
    patient.SetData(&curPatient_, false);
    const int32_t clinic = curDentist_->ClinicID;
    bool found = false;
    try {
        // There are three ways to the record. A database id is used as it is. A linked id is
        // searched among the links where the database keeps external ids. Elsewhere the linked id,
        // padded to the key's form, is the database id itself.
        if (!ByLinkedId) {
            found = read->SelectPatient(clinic, PatientId, patient, false);
        } else if (const IntfPtr<IObDbProperties> properties = StorageOf<IObDbProperties>(Controller());
                   properties && properties->HasExtPatID()) {
            const IntfPtr<IO3DbPatientLinkConnection> link = StorageOf<IO3DbPatientLinkConnection>(Controller());
            if (!link) throw Exception("Database does not support opening patients by linked ID");
            IntfPtr<IObDbDataSet> rows;
            link->SelectPatientsByLink(clinic, PatientId, false, rows);
            found = rows && !rows->Eof();
            // Where several patients share the linked id, the first row is taken.
            if (found) rows->ReadCurrent(patient);
        } else {
            found = read->SelectPatient(clinic, PadIdKey30(PatientId), patient, false);
        }
        if (!found) {
            if (ShowErrors) ShowAppErrorBox("Unexpected error: unable find patient in database (" + UnpadIdKey(PatientId) + ")");
        } else {
            curPatient_.DentistID = clinic;
        }
    } catch (const std::exception& e) {
        found = false;
        if (ShowErrors) ShowAppErrorBox(e.what());
    }
    // The layout must be set before the images are restored, because RestoreCompareView fills the
    // windows that exist by then.
    if (found && RestoreLayout) {
        // A view that was never laid out has no layout yet: one window then.
        const uint8_t layout = curPatient_.GetLastView().SplitType;
        compareArea_->SetViewLayout(layout != 0 ? layout : 1, nullptr);
    }
    if (found) update();
    return found;
}

bool TObWindow::OpenPatient(const std::string& PatientId, bool ByLinkedId, bool CheckStatusMenu,
                            bool RecordWorkstation, bool FocusStatusView, bool ShowErrors, bool RestoreView)
{
    (void)CheckStatusMenu;
    (void)FocusStatusView;
    // Refused before anything is closed, so the patient open until now stays open.
    if (!core_.IsAccessAllowed()) return false;
    LogDatabase("Opening patient", llInfo);
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    bool result = ClosePatient(false);
    if (result) patientCheckClock_ = {};
    if (result && !PatientId.empty()) {
        // The role check comes after the closing: a user without the right ends up with no patient
        // open.
        if (!core_.IsFunctionAllowed(2000, 1)) {
            ShowAppErrorBox(FormatErrorCode(6001, true) + " OpenPatient: not allowed by Role");
            result = false;
        } else {
            result = LoadPatient(PatientId, ByLinkedId, ShowErrors, RestoreView);
        }
    }
    if (result && IsPatientOpen()) {
        components_->Xray().Manager().BroadcastPatientOpened();
        if (MainSettings().OnOff) imageHost_->PlaySoundFile(MainSettings().OpenPatientSound);
        // The images have to be listed before the view is restored below, since restoring looks
        // them up in the record and in the thumbnail list.
        LoadThumbnails();
        FillSavedViewsBox();
        if (RecordWorkstation)
            SetWorkstationPatient(curDentist_->ClinicID, curPatient_.PatientID, PatientCaptionByRights(curPatient_));
    }
    // Holding both Ctrl and Shift leaves the saved images closed. With Ctrl alone the masked value
    // differs from the pair, so the view is restored as usual.
    if (result && RestoreView &&
        (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) !=
            (Qt::ControlModifier | Qt::ShiftModifier))
        result = RefreshPatientView(false, false);
    UpdateCommandStates(ckImage);
    if (IsPatientOpen()) {
        if (inference_) inference_->PatientOpened();
        if (cloudAnalysis_) cloudAnalysis_->PatientOpened();
        if (MainSettings().EnableRecentPatients) AddRecentPatient();
        LogPatientOpened(curDentist_->ClinicID, LogPatientOf(curPatient_));
    } else {
        // Reached with an empty id and after a failed opening. LoadPatient writes straight into
        // curPatient_, so whatever a failed lookup left there is removed.
        ClearCurrentPatient(true);
    }
    UpdateCaption();
    PatientChanged();
    UpdateCommandStates(ckClinic | ckPatient);
    LogDatabase("Done opening patient", llInfo);
    // A change from one patient to another is reported twice: false from ClosePatient, then true
    // from here.
    if (services_ && services_->PatientStateChanged) services_->PatientStateChanged(IsPatientOpen());
    return result;
}

bool TObWindow::ClosePatient(bool EndFullAccess)
{
    // Full access ends even when no patient is open, which is why this stands before the early
    // return.
    if (EndFullAccess && Gd) {
        Gd->FullAccessUser.clear();
        statusBar_->SetUserText(SystemUserName());
        LogGeneral("Disabling full Access", llInfo);
        Gd->FullAccess = false;
    }
    if (!IsPatientOpen()) return true;
    // The patient's uploads stop: no outcome may land on a record that goes now.
    if (inference_) inference_->PatientClosing();
    // On a single-image page this closes that page's image alone. The windows of the compare area
    // and the other pages are emptied in ClearCurrentPatient.
    CloseShownImages(true);
    // The ids are taken now because the next line clears them, and the log entry is written after
    // that.
    const TLogPatient closed = LogPatientOf(curPatient_);
    // No refresh is asked for, as the states of patient and image commands are updated once at the
    // end.
    ClearCurrentPatient(false);
    components_->Xray().Manager().BroadcastPatientClosed();
    LogPatientClosed(curDentist_->ClinicID, closed);
    PatientChanged();
    if (services_ && services_->PatientStateChanged) services_->PatientStateChanged(false);
    update();
    UpdateCommandStates(ckClinic | ckPatient | ckImage);
    return true;
}

void TObWindow::ClearCurrentPatient(bool Refresh)
{
    LogGeneral("Clearing CurPatientData", llInfo);
    // The record owns its photos, and windows, lists and pages hold plain pointers to them. They
    // must all let go before Photos.Clear below frees the records. The null checks allow a call
    // while some of these parts do not exist.
    if (compareArea_ != nullptr) compareArea_->ClearAllWindows(false);
    if (laterServices_) laterServices_->RefreshPreparationForms();
    if (photoList_ != nullptr) photoList_->Clear();
    if (imagePages_) imagePages_->Clear();
    if (statusPages_) statusPages_->ForgetImages();
    curPatient_.Photos.Clear();
    curPatient_.Clear();
    curPatient_.PatientID.clear();
    curPatient_.PatientSrcID.clear();
    curPatient_.PhotoDb = -1;
    curPatient_.XrTimeRanges.Clear();
    curPatient_.IoTimeRanges.Clear();
    // RestoreCompareView does nothing once this is set, so without the reset the next patient's
    // saved view would not be restored.
    curPatient_.ViewLoaded = false;
    // The record's clearing keeps the saved views: the next patient must not find them.
    curPatient_.SavedViews.Clear();
    curPatient_.LastViewIx = -1;
    // Filled after the saved views are cleared, so that the box does not offer those of the former
    // patient.
    FillSavedViewsBox();
    if (Refresh) UpdateCommandStates(ckPatient | ckImage);
    UpdateCaption();
}

// Refuses a patient without a name or with an id in use, inserts the others and writes the stored
// ids back into Data. Data must not be the window's own current record, since ClosePatient clears
// that before the insertion.
bool TObWindow::AddPatient(TPatientData& Data, bool OpenAfterwards, bool AllowEmptyId, bool Quiet,
                           TDateTime CreatedTime)
{
    if (MainSettings().OnOff) imageHost_->PlaySoundFile(MainSettings().NewPatientSound);
    // One of the two names is enough; only a record with neither is refused.
    if (Data.FirstName.empty() && Data.LastName.empty()) {
        ShowAppErrorBox("Unable to Add patient: First and last Name cannot both be empty.\r\nCheck that the fields "
                        "passed from the linked program are correct.");
        return false;
    }
    if (!AllowEmptyId && Data.PatientSrcID.empty()) {
        ShowAppErrorBox("Unable to Add patient: Patient ID cannot be empty.\r\nCheck that the fields passed from the "
                        "linked program are correct.");
        return false;
    }
    const IntfPtr<IO3DbInsertConnection> insert = StorageOf<IO3DbInsertConnection>(Controller());
    if (!insert) {
        ShowAppErrorBox("Database cannot insert patients");
        return false;
    }
    const int32_t clinic = curDentist_->ClinicID;
    try {
        bool exists = false;
        std::string patientId;
        const IntfPtr<IObDbProperties> properties = StorageOf<IObDbProperties>(Controller());
        // With external ids, the source id is a link and the database makes its own key, so
        // patientId stays empty for a new patient. Without them the padded source id becomes the
        // key and is checked directly.
        if (properties && properties->HasExtPatID()) {
            const IntfPtr<IO3DbPatientLinkConnection> link = StorageOf<IO3DbPatientLinkConnection>(Controller());
            if (!link) throw Exception("Database does not support IO3DbPatientLinkConnection interface");
            exists = !Data.PatientSrcID.empty() && link->GetPatientIDByLink(clinic, Data.PatientSrcID, patientId);
        } else if (!Data.PatientSrcID.empty()) {
            patientId = PadIdKey30(Data.PatientSrcID);
            const IntfPtr<IO3DbReadConnection> read = StorageOf<IO3DbReadConnection>(Controller());
            exists = read && read->PatientExists(clinic, patientId);
        }
        // An id in use makes the call fail in either case; Quiet only leaves out the message. The
        // open patient is still open at this point.
        if (exists) {
            if (!Quiet) {
                TDbPatient stored;
                const IntfPtr<IO3DbReadConnection> read = StorageOf<IO3DbReadConnection>(Controller());
                if (read) read->SelectPatient(clinic, patientId, stored, false);
                std::string newCaption;
                std::string storedCaption;
                FormatPatientCaptionByRights(Data.PatientSrcID, Data.FirstName, Data.LastName, newCaption, 0);
                // The stored patient is shown by the source id or, where that is empty, by the
                // database id.
                FormatPatientCaptionByRights(stored.Data().PatientSrcID.empty() ? stored.Data().PatientID
                                                                                : stored.Data().PatientSrcID,
                                             stored.Data().FirstName, stored.Data().LastName, storedCaption, 0);
                ShowAppErrorBox("Unable to add patient \"" + newCaption + "\"\r\nbecause the patient id is already used "
                                "for this patient:\r\n\"" + storedCaption + "\"");
            }
            return false;
        }
        // Closed only after the checks have passed. If the insertion then fails, no patient is
        // open any more.
        ClosePatient(false);
        Data.CreatedDate = CreatedTime;
        Data.ChangedDate = CreatedTime;
        Data.DentistID = clinic;
        Data.PatientID = patientId;
        TDbPatient patient;
        patient.SetData(&Data, false);
        uint8_t options = 0;
        // An empty key asks the database to supply one, for example for a new patient with
        // external ids or one without a source id. A creation time of 0 sets the second option as
        // well, so both can be combined.
        if (patientId.empty()) options |= ipoBackendSuppliesID;
        if (CreatedTime == 0) options |= ipoTouchChanged;
        std::string newId;
        int32_t photoDb = 0;
        insert->InsertPatient(patient, options, newId, photoDb);
        // The key may have been made by the database, so the caller's record takes it over, and
        // the opening below uses it.
        Data.PatientID = newId;
        Data.PhotoDb = photoDb;
        LogPatientAdded(clinic, LogPatientOf(Data));
    } catch (const std::exception& e) {
        ShowAppErrorBox(e.what());
        return false;
    }
    if (OpenAfterwards) return OpenPatient(Data.PatientID, false, true, true, true, true, true);
    return true;
}

bool TObWindow::SavePatientRecord(bool ShowErrors)
{
    // This message appears even when ShowErrors is false; that switch covers failures of the
    // storing itself.
    if (!IsPatientOpen()) {
        ShowAppErrorBox("Unexpected error: unable to save patient data (no Active patient)");
        return false;
    }
    // The layout has to be copied into LastView before the record is written, or the stored view
    // would be an older one.
    StoreCompareLayout();
    const IntfPtr<IO3DbUpdateConnection> update = StorageOf<IO3DbUpdateConnection>(Controller());
    // A database that cannot be updated gives false without a message.
    if (!update) return false;
    try {
        TDbPatient patient;
        patient.SetData(&curPatient_, false);
        update->UpdatePatient(patient, 1, true);
        return true;
    } catch (const std::exception& e) {
        if (ShowErrors) ShowAppErrorBox(std::string("Unable to save patient record:\r\n\r\n") + e.what());
        return false;
    }
}

// ---- compare layout ----

void TObWindow::StoreCompareLayout()
{
    std::vector<int32_t> shown;
    for (const TO3BitmapWindow* window : compareArea_->Windows()) {
        const TPhotoData* photo = window->PhotoData();
        // A window without an image counts as -1 and keeps its place. Two windows, the first
        // showing image 12 and the second empty, give 12 and -1.
        shown.push_back(photo != nullptr ? photo->VNumber : -1);
    }
    // The qualification is needed: inside this method the bare name would find the member function
    // and not the free one.
    const TImgViewRecord record = orbenta::StoreCompareLayout(compareArea_->ViewLayout(), CompareWindowIndex(), shown);
    curPatient_.LastView = record;
}

void TObWindow::RestoreCompareView()
{
    // A single-image page shows the first image of its list.
    if (TO3BitmapWindow* page = imagePages_->ImageWindow(notebook_->currentIndex())) {
        const TO3PhotoListBox* list = CurrentPhotoList();
        // Opened again also when the record matches but the window holds no picture data, as after
        // its image was closed.
        if (list->Count() > 0 && (page->PhotoData() != list->GetItem(0) || page->GetOrgDibHandle() == nullptr))
            OpenPhoto(0, true, false, false);
        return;
    }
    // The compare view belongs to the pages before index 3 and is restored once per patient.
    // ViewLoaded keeps later calls from undoing what the user has opened since.
    if (notebook_->currentIndex() >= 3 || curPatient_.ViewLoaded) return;
    const TImgViewRecord saved = curPatient_.GetLastView();
    // Bounded by both the windows now laid out and the places in the saved record, since either
    // number can be the smaller.
    for (int32_t slot = 0; slot < static_cast<int32_t>(compareArea_->Windows().size()) && slot < ImgViewPaneCount; ++slot) {
        const std::string& key = saved.ImageIds[static_cast<size_t>(slot)];
        // An empty key stands for a window that showed nothing, and it is left empty.
        if (key.empty()) continue;
        const int32_t vnumber = IdKeyToInt(key);
        for (int32_t i = 0; i < curPatient_.Photos.Count(); ++i) {
            TPhotoData* photo = curPatient_.Photos.GetPhotoData(i);
            if (photo->VNumber != vnumber) continue;
            const int32_t item = SelectPhotoInList(photo, true);
            // The image exists but the current list does not show it, so its window stays empty.
            if (item < 0) break;
            // OpenPhoto displays in the current window, so the place must be selected first.
            SelectCompareWindow(slot);
            OpenPhoto(item, false, false, false);
            break;
        }
    }
    // Built from the copy read before the loop, so the saved record is put back whatever the
    // opening of the images did to LastView.
    TImgViewRecord restored = saved;
    restored.SelectedIndex = RestoredCurrentWindow(saved);
    curPatient_.LastView = restored;
    SelectCompareWindow(restored.SelectedIndex);
    // Opening the images moved the list's selection to the last one opened; it goes back to the
    // image of the window that is now current.
    if (const TPhotoData* photo = ActiveImagePhoto()) SelectPhotoInList(photo, true);
    curPatient_.ViewLoaded = true;
}

bool TObWindow::RefreshPatientView(bool ApplyLayout, bool UpdateCommands)
{
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    // OpenPatient passes false because LoadPatient has set the layout already.
    if (ApplyLayout) {
        const uint8_t layout = curPatient_.GetLastView().SplitType;
        compareArea_->SetViewLayout(layout != 0 ? layout : 1, nullptr);
        compareArea_->update();
    }
    RestoreCompareView();
    if (UpdateCommands) UpdateCommandStates(ckImage);
    return true;
}

// ---- images ----

bool TObWindow::LoadThumbnails()
{
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    const int64_t started = ReadPerformanceCounter();
    statusBar_->SetStatusText(" " + GetLangStr(1015) + "...");
    // The marks of an earlier load are removed, so that afterwards only the records added by this
    // one count as new.
    for (int32_t i = 0; i < curPatient_.Photos.Count(); ++i) curPatient_.Photos.GetPhotoData(i)->IsNewRecord = false;
    bool result = true;
    std::string errors;
    std::set<std::string> listed;
    const IntfPtr<IO3DbReadConnection> read = StorageOf<IO3DbReadConnection>(Controller());
    IntfPtr<IObDbDataSet> cursor;
    try {
        if (read) cursor = read->SelectPatientImages2D(curDentist_->ClinicID, curPatient_.PatientID, rmFullRecord | rmSmallThumbnail);
    } catch (const std::exception& e) {
        errors += GetLangStr(75) + ": " + e.what() + "\r\n";
        result = false;
    }
    if (cursor) {
        statusBar_->StartProgress(0, std::max(0, cursor->GetRecordCount()), 0);
        int32_t step = 0;
        for (; !cursor->Eof(); cursor->Next()) {
            // Each record has its own try block: an unreadable one adds a line to the errors,
            // shown together after the loop, and the next ones are still read.
            try {
                TDbImage2D image(GlobalLangManager.get());
                cursor->ReadCurrent(image);
                TPhotoData& photo = image.PhotoData();
                if (photo.ImageId.empty()) {
                    LogDatabase(Format("Skipping image with empty image id (%d-%s)", curDentist_->ClinicID,
                                       UnpadIdKey(curPatient_.PatientID)),
                                llInfo);
                } else {
                    int index = 0;
                    // A record already known is kept and the freshly read copy dropped, so
                    // pointers held by windows and lists stay valid when the images are loaded
                    // again.
                    if (!curPatient_.Photos.Find(photo.ImageId, index)) {
                        photo.IsNewRecord = true;
                        photo.BirthDate = curPatient_.BirthDate;
                        LogGeneral("Adding PhotoData to DbPhotoItems " + photo.GetDisplayId() + ".", llInfo);
                        // image would free the record at the end of the block, so ownership moves
                        // on to Photos. The reference photo is still used below and relies on the
                        // same object living on there.
                        std::unique_ptr<TPhotoData> owned = image.DetachPhotoData();
                        curPatient_.Photos.AddPhoto(owned);
                    }
                    listed.insert(photo.ImageId.empty() ? std::string() : photo.ImageId);
                }
            } catch (const std::exception& e) {
                errors += GetLangStr(75) + ": " + e.what() + "\r\n";
                result = false;
            }
            statusBar_->SetProgress(++step);
        }
    }
    statusBar_->SetProgress(0);
    if (!result && !errors.empty()) ShowAppErrorBox(errors);
    // Images that the query no longer returned are removed. The loop runs backwards because a
    // deletion shifts the records after it.
    for (int32_t i = curPatient_.Photos.Count() - 1; i >= 0; --i) {
        TPhotoData* photo = curPatient_.Photos.GetPhotoData(i);
        if (listed.count(photo->ImageId) != 0) continue;
        // The windows and pages must give up their pointer before the record is deleted two lines
        // on.
        compareArea_->CloseWindowOfPhoto(photo);
        imagePages_->ForgetPhoto(photo);
        curPatient_.Photos.Delete(i);
    }
    // Has to follow the deletions directly, as the list may still refer to deleted records. The -1
    // lists all pockets and the 0 selects the first image.
    ReloadPhotoList(photoList_, -1, 0, 0);
    // The list of a single-image page shown follows too.
    if (statusPages_) statusPages_->ReloadShownPage();
    statusBar_->SetStatusText("");
    LogDatabase(Format("Time to load thumbs: %s ms", ElapsedPerfCounterText(started)), llInfo);
    // Told last, when the records and the lists are complete.
    if (statusPages_) statusPages_->PatientImagesLoaded();
    if (cloudAnalysis_) cloudAnalysis_->PatientImagesLoaded();
    return result;
}

// Adds the images stored since the last load and leaves those already listed untouched, even if
// they are gone from the database. The result is true when at least one was added.
bool TObWindow::LoadNewThumbnails()
{
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    statusBar_->SetStatusText(" " + GetLangStr(1282) + "...");
    const IntfPtr<IO3DbReadConnection> read = StorageOf<IO3DbReadConnection>(Controller());
    TPhotoData* added = nullptr;
    try {
        IntfPtr<IObDbDataSet> cursor;
        if (read) cursor = read->SelectPatientImages2D(curDentist_->ClinicID, curPatient_.PatientID, rmFullRecord | rmSmallThumbnail);
        for (; cursor && !cursor->Eof(); cursor->Next()) {
            TDbImage2D image(GlobalLangManager.get());
            cursor->ReadCurrent(image);
            TPhotoData& photo = image.PhotoData();
            int index = 0;
            if (photo.ImageId.empty() || curPatient_.Photos.Find(photo.ImageId, index)) continue;
            photo.IsNewRecord = true;
            photo.BirthDate = curPatient_.BirthDate;
            LogGeneral("Adding PhotoData to DbPhotoItems " + photo.GetDisplayId() + ".", llInfo);
            std::unique_ptr<TPhotoData> owned = image.DetachPhotoData();
            // The pointer is taken before ownership passes to Photos. It serves as the sign that
            // something was added.
            added = owned.get();
            curPatient_.Photos.AddPhoto(owned);
        }
    } catch (const std::exception& e) {
        // Records added before the failure stay, and the code below still lists them.
        ShowAppErrorBox(GetLangStr(75) + ": " + e.what());
    }
    statusBar_->SetStatusText("");
    if (added == nullptr) return false;
    LogDatabase("New PhotoInfo, updating...", llInfo);
    // The selected row is read before the list is cleared. If none was selected it is -1, and none
    // is selected afterwards.
    ReloadPhotoList(photoList_, -1, photoList_->ItemIndex(), 0);
    if (statusPages_) statusPages_->ReloadShownPage();
    return true;
}

void TObWindow::RemovePhotoItem(const std::string& ImageId)
{
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    for (int32_t i = curPatient_.Photos.Count() - 1; i >= 0; --i) {
        TPhotoData* photo = curPatient_.Photos.GetPhotoData(i);
        if (photo->ImageId != ImageId) continue;
        // Windows, pages, thumbnail rows and status boxes let go of the image first; the record is
        // deleted after them. An id not found changes nothing.
        compareArea_->CloseWindowOfPhoto(photo);
        imagePages_->ForgetPhoto(photo);
        // Goes from the last row up, so that a removal does not shift rows still to be looked at.
        for (int row = photoList_->Count() - 1; row >= 0; --row)
            if (photoList_->GetItem(row) == photo) photoList_->RemoveItem(row);
        if (statusPages_) statusPages_->ForgetImage(ImageId);
        curPatient_.Photos.Delete(i);
        // LoadThumbnails and LoadNewThumbnails add an id only if it is not there yet, so one match
        // is enough.
        return;
    }
}

void TObWindow::ReloadPhotoList(TO3PhotoListBox* ListBox, int32_t MinPocket, int32_t ItemIndex, int32_t MaxPocket)
{
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    LogGeneral("PhotolistLB Clear+Query from dbcache", llInfo);
    // A lower limit of -1 means all pockets, whatever MaxPocket was passed. Otherwise both limits
    // are included.
    if (MinPocket == -1) {
        MinPocket = 0;
        MaxPocket = 2147483647;
    }
    // Painting is held back while the rows are removed and added again.
    ListBox->setUpdatesEnabled(false);
    ListBox->Clear();
    std::vector<TPhotoData*> shown;
    for (int32_t i = 0; i < curPatient_.Photos.Count(); ++i) {
        TPhotoData* photo = curPatient_.Photos.GetPhotoData(i);
        if (photo->PocketIndex >= MinPocket && photo->PocketIndex <= MaxPocket) shown.push_back(photo);
    }
    // The sorted list keeps the newest first, as every list of images shows them, in the same
    // order whatever the order of adding: added oldest first, each image goes to the list's start
    // at once, where records in the order of their identifiers would each be placed by a search.
    if (ListBox->Sorted()) {
        std::sort(shown.begin(), shown.end(), [](const TPhotoData* A, const TPhotoData* B) {
            return TPhotoData::ComparePhotoDataByTime(*A, *B) > 0;
        });
    }
    for (TPhotoData* photo : shown) ListBox->AddItem(photo);
    ListBox->setUpdatesEnabled(true);
    // A row beyond the end becomes the last one: row 7 in a list of five selects row 4. An empty
    // list gets no selection.
    if (ListBox->Count() > 0) ListBox->SetItemIndex(std::min(ItemIndex, ListBox->Count() - 1));
    LogGeneral("PhotolistLB Clear Done.", llInfo);
    ListBox->update();
}

int32_t TObWindow::SelectPhotoInList(const TPhotoData* Photo, bool Select)
{
    int row = -1;
    // The list depends on the page shown, so the same image can have different rows, or none, on
    // different pages. A missing image gives -1, which callers must check before using the row.
    TO3PhotoListBox* list = CurrentPhotoList();
    if (!list->Find(Photo, row)) return -1;
    if (Select) list->SetItemIndex(row);
    return row;
}

int32_t TObWindow::CompareWindowIndex() const
{
    const std::vector<TO3BitmapWindow*>& windows = compareArea_->Windows();
    // The position among the laid-out windows, or -1 when the current window is not one of them.
    const auto found = std::find(windows.begin(), windows.end(), compareArea_->CurrentWindow());
    return found == windows.end() ? -1 : static_cast<int32_t>(found - windows.begin());
}

void TObWindow::SelectCompareWindow(int32_t Index)
{
    const std::vector<TO3BitmapWindow*>& windows = compareArea_->Windows();
    if (windows.empty()) return;
    const bool inRange = Index >= 0 && Index < static_cast<int32_t>(windows.size());
    // An index outside the layout, such as -1 or the fourth window of a smaller layout, falls back
    // to the first window.
    compareArea_->SelectWindow(windows[inRange ? static_cast<size_t>(Index) : 0], false);
}

TPhotoData* TObWindow::ActiveImagePhoto() const
{
    // Null stands for no patient, no image window or a window without an image, so callers need
    // one test.
    if (!IsPatientOpen()) return nullptr;
    const TO3BitmapWindow* window = CurrentImageWindow();
    return window != nullptr ? window->PhotoData() : nullptr;
}

void TObWindow::ReloadActiveImage(TPhotoData& Photo)
{
    TO3BitmapWindow* window = CurrentImageWindow();
    // A record without an id has nothing in the store to load.
    if (window == nullptr || Photo.ImageId.empty()) return;
    TStoredImageBlock block;
    int32_t storedKind = -1;
    // When the image cannot be loaded, the window keeps what it showed.
    if (LoadPhotoImage(*imageHost_, curDentist_->ClinicID, curPatient_.PatientID, Photo, TargetDib, false, block,
                       storedKind)) {
        // The block is handed to the window and therefore not freed here, unlike in code that only
        // reads from it.
        window->SetDibHandle(block.Data, &Photo, false, true);
        if (inference_) inference_->ImageShown(Photo);
    }
    UpdateCommandStates(ckImage);
}

bool TObWindow::OpenPhoto(int32_t Index, bool SelectItem, bool ReplaceInWindow, bool NoDisplay)
{
    LogDatabase("Open Photo " + std::to_string(Index) + ".", llInfo);
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    TPhotoData* photo = nullptr;
    TO3PhotoListBox* list = CurrentPhotoList();
    // A negative index leaves photo null and ends in the message below, while one past the end is
    // limited to the last image.
    if (Index >= 0 && list->Count() > 0) {
        Index = std::min(Index, list->Count() - 1);
        if (SelectItem && list->ItemIndex() != Index) list->SetItemIndex(Index);
        photo = list->GetItem(Index);
    }
    if (photo == nullptr) {
        ShowAppErrorBox("Unexpected error: Selected PhotoID is empty.");
        return false;
    }
    // A single-image page has its one window; the compare area chooses among its windows.
    const bool singlePage = imagePages_->ImageWindow(notebook_->currentIndex()) != nullptr;
    if (!singlePage && ReplaceInWindow) {
        // The image is shown once in the compare area, so another window showing it is closed.
        // That can change the current window; the position is noted first and selected again, so
        // the image lands where the user wanted it.
        const int32_t current = CompareWindowIndex();
        compareArea_->CloseWindowOfPhoto(photo);
        SelectCompareWindow(current);
    } else if (TO3BitmapWindow* shown = singlePage ? nullptr : compareArea_->FindWindowOfPhoto(photo)) {
        // Without replacing, an image already shown is not opened twice: its window becomes the
        // current one.
        compareArea_->SelectWindow(shown, true);
    }
    // Read only now, because the steps above may have made another window current.
    const TO3BitmapWindow* current = CurrentImageWindow();
    // The image is in place with its data, so it is not loaded again, which would discard the
    // state of the window.
    if (current != nullptr && current->PhotoData() == photo && current->GetOrgDibHandle() != nullptr) {
        if (singlePage) {
            SetCursorMode(0);
            UpdateFilterChecks();
        }
        return true;
    }
    // With NoDisplay the call ends after choosing the list entry and the window.
    if (!NoDisplay) {
        try {
            // The image leaving the window keeps what the transformations dialog made of it, as
            // when another window becomes active.
            if (TImgTransformationsForm* dialog = TransformationsDialog(); dialog && dialog->BoundWindow() == current)
                dialog->ApplyToImage();
            ReloadActiveImage(*photo);
            RefreshImageToolForms();
            MarkSavedViewChanged();
        } catch (const std::exception& e) {
            // A failed display closes the image concerned and shows the reason, yet the method
            // returns true: false means that there was no image to open.
            CloseShownImages(false);
            ShowAppErrorBox(std::string("Error displaying image: ") + e.what());
        }
    }
    return true;
}

void TObWindow::OpenPreviousPhoto()
{
    TO3PhotoListBox* list = CurrentPhotoList();
    // Stops at the first image. With nothing selected the index is -1 and nothing happens.
    if (list->ItemIndex() > 0) OpenPhoto(list->ItemIndex() - 1, true, false, false);
}

void TObWindow::OpenNextPhoto()
{
    TO3PhotoListBox* list = CurrentPhotoList();
    // Stops at the last image, and nothing selected does not count as standing before the first.
    if (list->ItemIndex() >= 0 && list->ItemIndex() < list->Count() - 1) OpenPhoto(list->ItemIndex() + 1, true, false, false);
}

void TObWindow::CloseShownImages(bool All)
{
    // A single-image page has one window, so All makes no difference there and the compare area is
    // left as it is.
    if (imagePages_->ImageWindow(notebook_->currentIndex()) != nullptr) {
        CloseSinglePageImage();
        return;
    }
    if (compareArea_ == nullptr) return;
    if (All)
        compareArea_->ClearAllWindows(false);
    else
        compareArea_->CloseWindow(compareArea_->CurrentWindow(), true);
    // A closed window changes the arrangement, which may no longer match the saved view chosen.
    MarkSavedViewChanged();
    UpdateCommandStates(ckImage);
}

void TObWindow::CloseSinglePageImage()
{
    TO3BitmapWindow* page = imagePages_->ImageWindow(notebook_->currentIndex());
    if (page == nullptr) return;
    // Called while the window still holds its image, before CloseDib removes it.
    ImageWindowChanged(*page);
    page->CloseDib();
    UpdateCommandStates(ckImage);
    UpdateFilterChecks();
}

void TObWindow::CloseCurrentImage()
{
    if (ActiveImagePhoto() == nullptr) return;
    CloseShownImages(false);
    // Saving also stores the layout, so the closed image does not come back when the patient is
    // next opened. A failed write is not shown.
    SavePatientRecord(false);
}

bool TObWindow::OpenClinicPatientPhoto(int32_t ClinicId, const std::string& PatientId, bool SelectFirst,
                                       int32_t ImageKey)
{
    if (ClinicId != curDentist_->ClinicID) {
        ClosePatient(false);
        // No patient is opened or closed through this call's last argument, because the wanted one
        // is opened next.
        if (!GotoDentist(ClinicId, false, true, false, false)) {
            ShowAppErrorBoxActive("Unexpected error: Dentist not found: " + std::to_string(ClinicId));
            return false;
        }
    }
    // A patient already open is kept with the images shown; another one is opened with the saved
    // view.
    if (PatientId != curPatient_.PatientID && !OpenPatient(PatientId, false, true, true, true, true, true)) {
        ShowAppErrorBoxActive("Unexpected error: Patient not found: " + UnpadIdKey(PatientId));
        return false;
    }
    for (int32_t i = 0; i < curPatient_.Photos.Count(); ++i) {
        TPhotoData* photo = curPatient_.Photos.GetPhotoData(i);
        if (photo->VNumber != ImageKey) continue;
        const int32_t item = SelectPhotoInList(photo, true);
        // The image belongs to the patient but the current page does not list it, so it is
        // reported as not found.
        if (item < 0) break;
        // The layout goes down to one window before the opening, so that the image is displayed in
        // that window.
        if (SelectFirst) compareArea_->SetViewLayout(1, nullptr);
        return OpenPhoto(item, false, false, false);
    }
    ShowAppErrorBoxActive("Unexpected error: Photo not found: " + CompareImageKey(ImageKey));
    return false;
}

bool TObWindow::SaveImageChanges(TPhotoData& Photo)
{
    // In a database that cannot be updated the changes are refused without a message.
    const IntfPtr<IO3DbUpdateConnection> update = StorageOf<IO3DbUpdateConnection>(Controller());
    if (!update) return false;
    try {
        TDbImage2D image(GlobalLangManager.get());
        image.AttachPhotoData(Photo);
        update->UpdateImage2D(image, true, false, true);
        // The patient's changed date follows only when the image carries both keys. If this second
        // update fails the result is false, although the image itself has been written.
        if (Photo.ClinicId != 0 && !Photo.PatientId.empty()) update->UpdatePatientChangedDate(Photo.ClinicId, Photo.PatientId);
        return true;
    } catch (const std::exception& e) {
        ReportErrorMsg(e.what(), 0);
        return false;
    }
}

void TObWindow::ConfirmDeletePhoto(TPhotoData* Photo)
{
    if (Photo == nullptr || !MainSettings().EnableDeletePhotos || !IsPatientOpen()) return;
    // Without the general right, the role may still allow it for an image by its creation time.
    // With no role manager to ask, the deletion is refused.
    if (!core_.IsFunctionAllowed(3002, 1)) {
        TRoleMgr* roles = core_.GetRoleMgr();
        if (roles == nullptr || !roles->IsFunctionAllowedFor(3000, {Photo->CreatedTime}, true)) return;
    }
    if (AppMessageDlg(GetLangStr(91) + " " + Photo->GetDisplayId() + "?", TMsgDlgType::mtConfirmation, mbYesNo, 0) !=
        mrYes)
        return;
    // Copied because the record may be freed in the course of the deletion, when a reference to
    // its id would no longer be valid.
    const std::string imageId = Photo->ImageId;
    DeleteImageOfCurrentPatient(*imageHost_, imageId, Photo->VNumber, true);
}

}  // namespace orbenta
