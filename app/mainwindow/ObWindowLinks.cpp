/*
 * Carries out link commands that other programs send to the main window. Text from each channel
 * goes to one dispatcher, which calls back into this object to query and change the window, the
 * open patient and the database; the channels differ in how the answer travels back. Patients are
 * looked up in one of two ways, by a separate link ID or by the link ID padded into the patient
 * key, and UsesPatientLinks makes that choice for each lookup. The rest turns images into byte
 * strings for a reply and sets up merges of patients, including one left unfinished by an earlier
 * run.
 */
#include "app/mainwindow/ObWindowLinks.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QStackedWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "acquisition/XrayManager.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "app/core/StartupGlobals.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/mainwindow/MergeCtDrivers.h"
#include "exchange/merge/MergePatientsPersistent.h"
#include "foundation/system/LockFiles.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/LinkPatientDialogs.h"
#include "exchange/logwindow/LogForm.h"
#include "app/mainwindow/MainWindowServices.h"
#include "acquisition/XrayManager.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowDragDrop.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/export/ImportExportImageUtils.h"
#include "app/mainwindow/PatientMediaFiles.h"
#include "imaging/codecs/DibCompression.h"
#include "model/records/DbImage2D.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"
#include "app/roles/UserRoleMgr.h"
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
#include "model/storage_api/ObDbController.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/ui/MainStatusBarManager.h"

namespace orbenta {

TObWindowLinks::TObWindowLinks(TObWindow& Window) : window_(Window), dispatcher_(*this)
{
    if (VddsLink) VddsLink->SetHost(this);
}

TObWindowLinks::~TObWindowLinks()
{
    // The link object is not owned here and may live on, so it must not keep a pointer to this
    // host.
    if (VddsLink) VddsLink->SetHost(nullptr);
}

// The page now showing is passed back as the wanted view, so waking the window does not change
// pages.
void TObWindowLinks::WakeUpForVdds(bool BringToFront) { window_.WakeUp(0, ViewMode(), BringToFront, false); }

// Folds the outcome into one text in which empty means success. A command that ran with result 3
// and no answer gives "The patient could not be opened"; an answer that comes with result 0 is
// dropped.
std::string TObWindowLinks::RunVddsLinkCommand(const std::string& Text, bool CheckFields)
{
    int32_t result = 0;
    std::string answer;
    if (!ExecuteLinkCommand(Text, CheckFields, result, answer))
        return answer.empty() ? "The patient command was not run" : answer;
    if (result != 0) return answer.empty() ? "The patient could not be opened" : answer;
    return {};
}

TObDbController* TObWindowLinks::VddsStorage() const { return window_.Controller(); }

bool TObWindowLinks::ExecuteLinkCommand(const std::string& Text, bool CheckFields, int32_t& Result,
                                        std::string& Answer)
{
    bool answerWanted = false;
    return dispatcher_.ExecuteLinkCommand(Text, Result, Answer, CheckFields, answerWanted);
}

TLinkReply TObWindowLinks::ExecuteLinkCommandForPeer(const std::string& Text)
{
    TLinkReply reply;
    // The reply lives for this text only: a text of another channel, or one of another peer that
    // arrives while a dialog of this one is open, never hands its image here.
    struct TEnd {
        TLinkCommandDispatcher& Dispatcher;
        TLinkCommandDispatcher::TImageReply Previous;
        // Restoring in a destructor also covers a command that throws. The handler set below
        // refers to the local reply and must not stay in the dispatcher once this call is over; a
        // nested call gives the outer call its handler back.
        ~TEnd() { Dispatcher.SetImageReply(std::move(Previous)); }
    } end{dispatcher_, dispatcher_.ImageReply()};
    dispatcher_.SetImageReply([&reply](uint32_t Tag, const std::string& Data) {
        reply.ImageTag = Tag;
        reply.Image = Data;
    });
    bool answerWanted = false;
    reply.Handled = dispatcher_.ExecuteLinkCommand(Text, reply.Result, reply.Answer, true, answerWanted);
    return reply;
}

TLinkSettings TObWindowLinks::LinkSettings() const
{
    // The values are copied, so the returned settings do not follow later changes of the program
    // settings.
    const TProgramSettings& settings = MainSettings();
    TLinkSettings link;
    link.StatusViewMode = settings.StatusViewMode;
    link.CenterCursorOnOpenPat = settings.CenterCursorOnOpenPat;
    link.CenterCursorOnOpenPhoto = settings.CenterCursorOnOpenPhoto;
    link.AutoUpdModPatData = settings.AutoUpdModPatData;
    // Automatic writing counts only while synchronised writing is enabled too: with
    // EnableSynchWrite off the link sees false, whatever SynchAutomaticWrite says.
    link.SynchAutomaticWrite = settings.EnableSynchWrite && settings.SynchAutomaticWrite;
    link.StartupSplitMode = settings.StartupSplitMode;
    link.DefDentition = settings.DefDentition;
    link.NeedDentistID = settings.NeedDentistID;
    link.ToothLinkOpenLargeMode = settings.ToothLinkOpenLargeMode;
    link.OpenPatOnSearchTS = settings.OpenPatOnSearchTS;
    link.AcceptMergePat = settings.LinkMergePat;
    link.DateForms = TLinkDateForms{settings.FormatSettings, settings.LinkDateFormat, settings.LinkTimeFormat};
    return link;
}

void TObWindowLinks::HandleLinkTextLines(const std::string& Text)
{
    // The lines are executed before the clipboard setting is looked at, so that setting holds back
    // the answer and not the commands. No value means there is nothing to answer; an empty string
    // is still an answer and would replace the clipboard's text.
    const std::optional<std::string> answer = dispatcher_.ExecuteLinkLines(Text, true);
    if (!answer) return;
    // The clipboard is every program's: a link's answer goes there only with its link on.
    if (!MainSettings().ClipboardLink) {
        LogLink("The clipboard link is off: the answer is not put on the clipboard", llInfo);
        return;
    }
    LogLink("Setting Result to Clipboard: " + *answer, llInfo);
    QGuiApplication::clipboard()->setText(QString::fromStdString(*answer));
}

// Tells only that a controller exists. Whether its connection is open is what IsDatabaseClosed
// asks, and that method needs a controller to be there.
bool TObWindowLinks::IsDatabaseConnected() const { return window_.Controller() != nullptr; }

bool TObWindowLinks::IsDatabaseClosed() const { return !window_.Controller()->IsConnected(); }

void TObWindowLinks::ReconnectDatabase()
{
    // A connection that does not come back is taken up again by the next storage call, which
    // reports what failed.
    try {
        window_.Controller()->SetActive(true);
    } catch (const std::exception& e) {
        LogLink(std::string("The database could not be reconnected: ") + e.what(), llWarning);
    }
}

// A dialog over the X-ray input form holds both it and the main window under it. A modal window
// over the main window alone (the full-screen view, say) lets links through, as it always did.
bool TObWindowLinks::IsMainWindowBlocked() const
{
    const TInputFormMx* form = InputForm();
    if (form == nullptr) return false;
    const QWidget* modal = QApplication::activeModalWidget();
    // A disabled form counts as blocked even without an active modal widget. The form being the
    // active modal widget itself is its normal state and blocks nothing.
    return !form->isEnabled() || (modal != nullptr && modal != static_cast<const QWidget*>(form));
}

// An open input form counts as use by itself, even when nobody has registered a hold on the
// patient.
bool TObWindowLinks::IsPatientInUse() const { return InputForm() != nullptr || window_.PatientHolds().Any(); }

void TObWindowLinks::ReportPatientInUse(const std::string& Command)
{
    const std::string holders = window_.PatientHolds().Holders();
    window_.StatusBarManager().SetStatusText("The link command \"" + Command +
                                             "\" was refused: the open patient is in use" +
                                             (holders.empty() ? std::string() : " (" + holders + ")"));
}

bool TObWindowLinks::IsSending() const { return window_.LaterServices().IsSending(); }

bool TObWindowLinks::IsLinkTraceOn() const { return LogForm() != nullptr && Gd && Gd->LogLink; }

void TObWindowLinks::AddLinkTrace(const std::string& Text)
{
    if (TLogForm* form = LogForm()) form->AddLogText(Text);
}

void TObWindowLinks::IndentLinkTrace(int32_t Delta)
{
    // The indent never drops below zero, so an unmatched step back does no harm: an indent of 1
    // with a delta of -2 becomes 0.
    if (TLogForm* form = LogForm()) form->Indent = std::max(0, form->Indent + Delta);
}

// Roles matter only while role checking is on; without it a link that names none is no error.
void TObWindowLinks::ApplyLinkRoles(const std::string& Names)
{
    TRoleMgr* roles = window_.RoleManager();
    if (roles == nullptr || !roles->IsActive()) return;
    // Every channel that reaches the dispatcher serves only the user's own session.
    roles->ApplyRoleLinkCommand(Names, TLinkTrust::Trusted);
}

bool TObWindowLinks::HasReturnWindow() const { return window_.HasReturnWindow(); }

void TObWindowLinks::TakeForegroundAsReturnWindow() { window_.TakeForegroundAsReturnWindow(); }

void TObWindowLinks::SetReturnWindow(uint64_t Window) { window_.SetReturnWindow(Window); }

void TObWindowLinks::PostQuit() { window_.PostTerminateRequest(); }

void TObWindowLinks::StartXrayAcquisition(int32_t Inform)
{
    // An inform outside the four slots is none the modules know: they take their default.
    const auto slot = static_cast<uint16_t>(Inform >= 0 && Inform < TMxXRayModuleManager::InformCount ? Inform : 0xFFFF);
    window_.PostRemoteCommand(9006, slot);
}

void TObWindowLinks::StartVideoCapture() { window_.PostRemoteCommand(9000, 0); }

std::array<std::string, 4> TObWindowLinks::XrayInformNames() const
{
    // The position in the array is the slot number, so a slot that is not configured keeps an
    // empty name instead of being left out.
    std::array<std::string, 4> names;
    TMxXRayModuleManager* modules = window_.Components().Xray().Manager().ModuleManager();
    if (modules == nullptr) return names;
    for (int i = 0; i < TMxXRayModuleManager::InformCount; ++i)
        if (modules->IsInformConfigured(i)) names[static_cast<size_t>(i)] = modules->GetInformCaption(i);
    return names;
}

void TObWindowLinks::SetAdminLinkCfgFile(const std::string& FileName) { window_.SetAdminLinkCfgFile(FileName); }

TInputFormMx* TObWindowLinks::InputForm() const { return window_.Components().Xray().Manager().InputForm(); }

int32_t TObWindowLinks::DefaultClinicId() const
{
    // Clinic 1 is the answer both without a settings manager and when the ini file has no entry.
    if (ObSettingsMgr == nullptr) return 1;
    return ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)->ReadInteger("Dbase", "DentistID", 1);
}

int32_t TObWindowLinks::CurrentClinicId() const { return window_.CurrentClinic().ClinicID; }

bool TObWindowLinks::GotoDentist(int32_t ClinicId) { return window_.GotoDentist(ClinicId, false, true, false, false); }

const TPatientData* TObWindowLinks::OpenPatientRecord() const
{
    // Points at the window's own record, not at a copy, so it should not be kept beyond the
    // command that asked for it.
    return window_.IsPatientOpen() ? &window_.CurrentPatient() : nullptr;
}

int32_t TObWindowLinks::ViewMode() const { return window_.MainNotebook()->currentIndex(); }

void TObWindowLinks::WakeUp(int32_t ViewMode, bool Show, bool CenterCursor)
{
    window_.WakeUp(0, ViewMode, Show, CenterCursor);
}

bool TObWindowLinks::UsesPatientLinks() const
{
    // Storage that does not offer this interface counts as having no link IDs, and the padded key
    // is used instead.
    const IntfPtr<IObDbProperties> properties = StorageOf<IObDbProperties>(window_.Controller());
    return properties && properties->HasExtPatID();
}

// No value stands for several cases: the patient is not stored, the storage lacks the interface,
// or reading failed. Only the failed read leaves a trace, as a warning in the log.
std::optional<TDateTime> TObWindowLinks::StoredPatientChangedDate(int32_t ClinicId, const std::string& LinkId)
{
    TDbPatient patient;
    try {
        if (UsesPatientLinks()) {
            const IntfPtr<IO3DbPatientLinkConnection> link = StorageOf<IO3DbPatientLinkConnection>(window_.Controller());
            if (!link) return std::nullopt;
            IntfPtr<IObDbDataSet> rows;
            link->SelectPatientsByLink(ClinicId, LinkId, false, rows);
            // If several patients carry the same link ID, the first row is the one that counts.
            if (!rows || rows->Eof()) return std::nullopt;
            rows->ReadCurrent(patient);
        } else {
            const IntfPtr<IO3DbReadConnection> read = StorageOf<IO3DbReadConnection>(window_.Controller());
            // Without separate link IDs the patient is stored under the link ID padded by
            // PadIdKey30; an unpadded ID would not match that key.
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
    // SelectView fills two of the parameters, so a link cannot set them apart from each other.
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
    // Without the global data nothing changes, not even the status bar.
    if (!Gd) return;
    Gd->FullAccess = On;
    Gd->FullAccessUser = On ? Text : std::string();
    // The bar names the link's user only when access is on and a text was given. Access switched
    // on with an empty text still shows the system user, as does switching it off.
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
        // The first image with the number decides; a later one with the same number is not tried.
        if (photo->VNumber != Number) continue;
        const int32_t item = window_.SelectPhotoInList(photo, true);
        // An image can belong to the patient and yet be absent from the list. The selection then
        // yields a negative item and the command fails.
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
    // Tested before the change is applied, so storage that cannot update leaves the open patient
    // as it was.
    if (!update || !window_.IsPatientOpen()) return false;
    // The changes apply to the open patient at once, also when storing them fails.
    Change(window_.CurrentPatient());
    // The change was made once, outside the loop; a retry only stores again and never applies it
    // twice.
    for (;;) {
        try {
            // Built anew for each attempt from the open patient, so a retry stores what the
            // patient holds by then.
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
                // The change stays in the open patient even after giving up, so the caption has to
                // follow it here as well.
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

// Changes a patient in the database without touching the open one. Unlike UpdateOpenPatient it
// offers no retry: a storage error reaches the caller as an exception.
bool TObWindowLinks::UpdateStoredPatient(int32_t ClinicId, const std::string& LinkId,
                                         const std::function<void(TPatientData&)>& Change)
{
    TObDbController* controller = window_.Controller();
    const IntfPtr<IO3DbUpdateConnection> update = StorageOf<IO3DbUpdateConnection>(controller);
    if (!update || LinkId.empty()) return false;
    TDbPatient patient;
    const bool byLink = UsesPatientLinks();
    if (byLink) {
        const IntfPtr<IO3DbPatientLinkConnection> link = StorageOf<IO3DbPatientLinkConnection>(controller);
        if (!link || !link->SelectPatientByLink(ClinicId, LinkId, patient, false)) return false;
    } else {
        const IntfPtr<IO3DbReadConnection> read = StorageOf<IO3DbReadConnection>(controller);
        if (!read || !read->SelectPatient(ClinicId, PadIdKey30(LinkId), patient, false)) return false;
    }
    TPatientData& data = patient.Data();
    // Change may replace the link ID, but the ordinary update has to run under the old one, by
    // which the record is still stored. The new ID is therefore set aside and written in a step of
    // its own. Going from A1 to B2, UpdatePatient stores the other fields with A1, and only then
    // is the ID moved to B2.
    const std::string oldLink = data.PatientSrcID;
    Change(data);
    const std::string newLink = data.PatientSrcID;
    data.PatientSrcID = oldLink;
    update->UpdatePatient(patient, 1, true);
    if (newLink == oldLink) return true;
    // A new link ID: where the database keys its patients by the padded link ID, the key follows it.
    if (byLink) {
        // The patient's own ID stays the same here; only the external link ID stored beside it is
        // replaced.
        if (const IntfPtr<IO3DbUpdateExternalPatientIDConnection> external =
                StorageOf<IO3DbUpdateExternalPatientIDConnection>(controller))
            external->UpdateExternalPatientID(ClinicId, data.PatientID, newLink);
    } else if (const IntfPtr<IO3DbUpdatePatientIdConnection> rename =
                   StorageOf<IO3DbUpdatePatientIdConnection>(controller)) {
        rename->UpdatePatientID(ClinicId, PadIdKey30(LinkId), PadIdKey30(newLink));
    }
    return true;
}

std::vector<const TPhotoData*> TObWindowLinks::ListedImages() const
{
    std::vector<const TPhotoData*> images;
    if (!window_.IsPatientOpen()) return images;
    const TO3PhotoListBox* list = window_.PhotoList();
    // The pointers refer to the list's own entries, in the order shown, and hold only as long as
    // the list keeps them. A missing list gives an empty result.
    for (int i = 0; list != nullptr && i < list->Count(); ++i) images.push_back(list->GetItem(i));
    return images;
}

void TObWindowLinks::ClearComparisonView() { window_.CompareArea()->ClearAllWindows(true); }

int32_t TObWindowLinks::ComparisonLayout() const { return window_.CompareArea()->ViewLayout(); }

void TObWindowLinks::SetComparisonLayout(int32_t Layout) { window_.CompareArea()->SetViewLayout(Layout, nullptr); }

int32_t TObWindowLinks::ComparisonWindowCount() const
{
    return static_cast<int32_t>(window_.CompareArea()->Windows().size());
}

int32_t TObWindowLinks::FilledComparisonWindows() const { return window_.CompareArea()->CountWindowsWithImage(); }

void TObWindowLinks::ShowComparisonView()
{
    // Page 0 of the notebook is the comparison view.
    if (window_.MainNotebook()->currentIndex() != 0) window_.MainNotebook()->setCurrentIndex(0);
}

void TObWindowLinks::PlaceInComparisonWindow(int32_t Index, const TPhotoData& Photo)
{
    if (Index < 0 || Index >= ComparisonWindowCount()) return;
    // The window is selected before the image is opened: OpenPhoto is told no window, so the
    // selection has to decide where the image goes. An index outside the layout was turned away
    // above.
    window_.SelectCompareWindow(Index);
    const int32_t item = window_.SelectPhotoInList(&Photo, true);
    if (item >= 0) window_.OpenPhoto(item, false, false, false);
}

void TObWindowLinks::SelectFirstComparisonWindow()
{
    const std::vector<TO3BitmapWindow*>& windows = window_.CompareArea()->Windows();
    if (windows.empty()) return;
    // An empty first window is selected all the same; only the step in the photo list is left out.
    if (const TPhotoData* photo = windows.front()->PhotoData()) window_.SelectPhotoInList(photo, true);
    window_.CompareArea()->SelectWindow(windows.front(), true);
    // Comes last, so that the commands are judged by the window and image just selected.
    window_.UpdateCommandStates(ckImage);
}

void TObWindowLinks::StoreComparisonLayout()
{
    if (!window_.IsPatientOpen()) return;
    // The date is set before saving so that it is stored along with the record.
    window_.CurrentPatient().ChangedDate = Now();
    window_.SavePatientRecord(false);
}

// Differs from WakeUp in the first argument, 1 instead of 0, and never centres the cursor.
void TObWindowLinks::WakeUpSmall(int32_t ViewMode, bool Show) { window_.WakeUp(1, ViewMode, Show, false); }

// Returns the key under which the patient is stored: looked up when the database has link IDs,
// otherwise the padded link ID itself once it is known to exist. A storage error is passed on,
// unlike in StoredPatientChangedDate.
std::optional<std::string> TObWindowLinks::StoredPatientId(int32_t ClinicId, const std::string& LinkId)
{
    TObDbController* controller = window_.Controller();
    if (UsesPatientLinks()) {
        const IntfPtr<IO3DbPatientLinkConnection> link = StorageOf<IO3DbPatientLinkConnection>(controller);
        std::string id;
        if (link && link->GetPatientIDByLink(ClinicId, LinkId, id)) return id;
        return std::nullopt;
    }
    const IntfPtr<IO3DbReadConnection> read = StorageOf<IO3DbReadConnection>(controller);
    const std::string id = PadIdKey30(LinkId);
    if (read && read->PatientExists(ClinicId, id)) return id;
    return std::nullopt;
}

std::vector<std::pair<std::string, int32_t>> TObWindowLinks::StoredImageClasses(int32_t ClinicId,
                                                                                const std::string& PatientId)
{
    std::vector<std::pair<std::string, int32_t>> classes;
    const IntfPtr<IO3DbReadConnection> read = StorageOf<IO3DbReadConnection>(window_.Controller());
    if (!read) return classes;
    // One pair is added for each stored image, so equal pairs can repeat. Storage without a read
    // interface and a missing cursor both give an empty list.
    const IntfPtr<IObDbDataSet> cursor = read->SelectPatientImages2D(ClinicId, PatientId, rmBaseRecord);
    for (; cursor && !cursor->Eof(); cursor->Next()) {
        TDbImage2D image(GlobalLangManager.get());
        cursor->ReadCurrent(image);
        classes.emplace_back(image.GetToothCodes(), image.GetPocketIndex());
    }
    return classes;
}

// The folder must be the clinic's own child: a link ID that is a path, or a link there that leads
// elsewhere, names no patient's files.
std::string TObWindowLinks::PatientFilesFolder(int32_t ClinicId, const std::string& LinkId) const
{
    const std::string folder = PatientFolderOf(window_.CurrentFilesFolder(), ClinicId, LinkId);
    if (folder.empty()) return {};
    std::error_code ec;
    // canonical follows links and fails on a path that does not exist, so a missing folder ends in
    // an empty result. Both sides are resolved, because a link further up the tree would otherwise
    // make a proper child look foreign. If the patient's entry is a link to data/other/77, its
    // parent resolves to data/other, which is not the clinic's folder, and the result is empty.
    const std::filesystem::path clinic = std::filesystem::canonical(std::filesystem::path(folder).parent_path(), ec);
    if (ec) return {};
    const std::filesystem::path patient = std::filesystem::canonical(folder, ec);
    if (ec || patient.parent_path() != clinic) return {};
    return patient.string();
}

namespace {

// The bytes of a block, which is freed.
std::string TakeLinkImageBytes(HGLOBAL Block, size_t Size)
{
    if (Block == nullptr) return {};
    std::string bytes;
    if (const void* data = GlobalLock(Block)) {
        // The smaller size wins. A global block may be larger than requested, so Size 1000 in a
        // block of 1008 copies 1000 bytes, while a Size beyond the block stops at its end.
        bytes.assign(static_cast<const char*>(data), std::min(Size, GlobalSize(Block)));
        GlobalUnlock(Block);
    }
    // Reached also when the lock failed, so the block is freed on every path and the caller must
    // not use it again.
    GlobalFree(Block);
    return bytes;
}

// The bytes of a block that stays its owner's.
std::string LinkImageBytesOf(HGLOBAL Block, size_t Size)
{
    std::string bytes;
    if (const void* data = Block != nullptr ? GlobalLock(Block) : nullptr) {
        bytes.assign(static_cast<const char*>(data), std::min(Size, GlobalSize(Block)));
        GlobalUnlock(Block);
    }
    return bytes;
}

}  // namespace

void TObWindowLinks::ShowImageSelection(int32_t Number, const std::string& Message)
{
    // One selection at a time: while a dialog is held, a further request is dropped together with
    // its number and message.
    if (imageSelection_) return;
    Timageselectiondlg::THooks hooks;
    // The hooks ask the window each time they are called, so they follow a change of clinic or
    // patient while the dialog is open. Stamped, in contrast, is read once here and stays fixed.
    hooks.PhotoOfDrag = [this](const QMimeData& Data) -> const TPhotoData* {
        return window_.DragDrop() != nullptr ? window_.DragDrop()->GetPhotoOfDrag(Data) : nullptr;
    };
    hooks.Send = [this](const std::string& Notification) {
        window_.Services().SendAdminNotification(Notification);
        window_.PostSendToBack();
    };
    hooks.ClinicId = [this] { return window_.CurrentClinic().ClinicID; };
    hooks.PatientSrcId = [this] { return window_.IsPatientOpen() ? window_.CurrentPatient().PatientSrcID : std::string(); };
    hooks.Stamped = MainSettings().StampImagesEnabled;
    imageSelection_ = new Timageselectiondlg(&window_, Number, Message, std::move(hooks));
    // show returns at once, so the link command ends before the user has chosen; the choice goes
    // out later through the Send hook.
    imageSelection_->show();
}

std::string TObWindowLinks::LinkImageData(const TPhotoData& Photo, bool Full, bool Stamp, bool Jpeg)
{
    // Full runs the filtered export of the image, whose block belongs to this method and is freed
    // once copied. Otherwise the thumbnail kept in the record is used, and Stamp has no effect on
    // it.
    if (Full) {
        TExportImageOptions options{TExportImageOption::eioFiltered};
        if (Stamp) options.Include(TExportImageOption::eioStamped);
        TExportImageParams params;
        params.Init(&window_.CurrentClinic(), const_cast<TPhotoData*>(&Photo),
                    Jpeg ? TImageToExportImageType::eftJpeg : TImageToExportImageType::eftDib, options,
                    &window_.CurrentPatient());
        const TExportImageData data = window_.ExportUtils().LoadExportImage(params);
        return TakeLinkImageBytes(data.Data, data.Size);
    }
    // The record's own picture: its large thumbnail in its coding, else its small thumbnail (a DIB).
    const bool large = Photo.LargeThumbnail != nullptr && Photo.LargeThumbnailSize > 0;
    HGLOBAL block = large ? Photo.LargeThumbnail : Photo.Thumbnail;
    const size_t size = static_cast<size_t>(large ? Photo.LargeThumbnailSize : Photo.ThumbnailSize);
    const int32_t format = large ? Photo.LargeThumbnailFormat : PhotoFormatDib;
    if (block == nullptr) return {};
    // Format 0 is treated as a DIB as well.
    const bool isDib = format == 0 || format == PhotoFormatDib;
    // A picture already in the wanted coding is only copied here and in the next case, since its
    // block belongs to the record.
    if (Jpeg && format == PhotoFormatJpeg) return LinkImageBytesOf(block, size);
    if (isDib && !Jpeg) return LinkImageBytesOf(block, size);
    // Starts as the record's own block and is replaced only when a coded thumbnail has to be
    // expanded. The comparison with block further down depends on this.
    HGLOBAL dib = block;
    size_t dibSize = size;
    if (!isDib && !GetExpandedDib(Photo.Flags, block, size, dibSize, format, dib, true, 0)) return {};
    // A plain DIB was returned above when no JPEG was wanted, so here dib is the expanded block
    // and may be freed.
    if (!Jpeg) return TakeLinkImageBytes(dib, dibSize);
    size_t jpegSize = 0;
    HGLOBAL jpeg = TObImportExportImageUtils::DibToJpeg(dib, 98, jpegSize);
    // Freed only if it was expanded here; a small thumbnail turned straight into a JPEG still
    // belongs to the record.
    if (dib != block) GlobalFree(dib);
    return TakeLinkImageBytes(jpeg, jpegSize);
}

std::unique_ptr<TMergePatientsPersistent> TObWindowLinks::NewPatientsMerge(const std::string& FdbPath)
{
    TObDbController* controller = window_.Controller();
    // Reported by an exception, so the pointer returned is never null. The merge is given
    // references to the controller and the settings manager, which must both outlive it.
    if (controller == nullptr || ObSettingsMgr == nullptr) throw Exception("Cannot merge patients without a database");
    TMergeCtDrivers drivers;
    // Without a CT page the drivers keep their default state and the merge is still created.
    if (TCtViewPage* page = window_.Components().CtPage()) drivers = MergeCtDriversOf(page->Manager().Drivers());
    return std::make_unique<TMergePatientsPersistent>(GlobalLangManager.get(), MainSettings().WorkstationName, drivers,
                                                      GetLockFolder(), FdbPath, *controller, *ObSettingsMgr);
}

// The file database of the open clinic, else the shared one.
std::unique_ptr<TMergePatients> TObWindowLinks::CreatePatientsMerge()
{
    const std::string folder = window_.CurrentFilesFolder();
    // With neither a clinic folder nor global data, the merge gets an empty path.
    return NewPatientsMerge(!folder.empty() ? folder : (Gd ? Gd->FilesFolder : std::string()));
}

void TObWindowLinks::CenterOverMainWindow(QWidget& Window)
{
    // The size is settled first because the position depends on it. With the main window at left
    // 100 and 1000 wide, a window 400 wide goes to 100 + 500 - 200 = 400.
    Window.adjustSize();
    const QRect main = window_.frameGeometry();
    Window.move(main.left() + main.width() / 2 - Window.width() / 2, main.top() + main.height() / 2 - Window.height() / 2);
}

void TObWindowLinks::FinishInterruptedMerge()
{
    try {
        // The run left its file database in the journal: the merge is finished there.
        const std::optional<std::string> folder = TMergePatientsPersistent::InterruptedMergeFdbPath(GetLockFolder());
        if (!folder) return;
        LogLink("Merge of patients: finishing the merge a run left unfinished", llInfo);
        NewPatientsMerge(*folder)->RecoverInterruptedMerge();
    } catch (const std::exception& e) {
        // The failure is only logged, and the caller carries on as if there had been nothing to
        // finish.
        LogLink(std::string("Merge of patients: the unfinished merge could not be finished: ") + e.what(), llInfo);
    }
}

}  // namespace orbenta
