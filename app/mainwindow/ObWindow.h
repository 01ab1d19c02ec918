// The main window: menus, tool bars, the notebook of view pages and the status bar; its
// creation, deferred start-up, close and destruction, and its reactions to the core's stages.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/admin/RemoteSupport.h"
#include "app/admin/WorkstationRecords.h"
#include "app/mainwindow/LaterServices.h"
#include "app/mainwindow/PatientCheckClock.h"
#include "app/mainwindow/PatientHolds.h"
#include "remoting/replication/ReplicationHost.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "platform/rtl/DateTime.h"

class QComboBox;
class QAction;
class QKeyEvent;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolBar;
class QWidget;

namespace orbenta {

class IImageStoreHost;
struct TLinkReply;
struct TCommandFacts;
class TMainWindowServices;
class TSplitButtons;
class TMainStatusBarManager;
class TObAppCoreLinked;
class TO3BitmapWindow;
class TO3ImageArea;
class TO3PhotoListBox;
class TObDbController;
class TPhotoTransport;
struct TTransportImageSource;
class TObWindowCloudAnalysis;
class TObWindowLinks;
class TObWindowInference;
class TObWindowMessages;
class TObWindowViewerHost;
class TObWindowDragDrop;
class TObWindowTools;
class TImgTransformationsForm;
class TGlobalHotKey;
struct TProgramSettings;
class TPhotoData;
class TObImportExportImageUtils;
class TReplicationMgr;
class TRoleMgr;
class TStatusPages;
class TImagePages;
class TToolBarFlowPanel;
class TObWindowComponents;
class TCtViewPage;

// The one main window of the run, or nullptr before it is created and while it is destroyed.
class TObWindow;
TObWindow* ObWindow();

class TObWindow : public QMainWindow {
public:
    // The core must outlive the window; the window binds itself to it.
    explicit TObWindow(TObAppCoreLinked& Core);
    ~TObWindow() override;

    TMainStatusBarManager& StatusBarManager() { return *statusBar_; }
    QStackedWidget* MainNotebook() const { return notebook_; }
    // Puts Page in place of the notebook page of the view mode (0 compare, 1 X-rays, 2 colour
    // status, 3 implant, 4 cephs, 5 documents, 6 file database, 7 -, 8 CT, 9 acquisition,
    // 10 notifications); the page takes the mode's object name. The page it replaces is deleted.
    void ReplacePage(int32_t ViewMode, QWidget* Page);
    QTimer* SysTimer() const { return sysTimer_; }
    // True after the deferred start-up opened the database and started the system timer.
    bool IsReady() const { return ready_; }
    bool IsClosing() const { return closing_; }

    // True once the saved placements are applied; moves and sizes are kept from then on.
    bool IsPlacementLoaded() const { return placementLoaded_; }

    // The caption from the settings, the current clinic and the open patient.
    void UpdateCaption();
    // The user's role changed: the role panel of the status bar and the tool-bar layout follow.
    void OnRoleChanged();

    // Re-evaluates the enabled, visible and checked states of the commands for the change kinds
    // (bits of TChangeKind) from the core's current facts and the user's role.
    void UpdateCommandStates(uint8_t Kinds);

    // The core's stage change, with the stages from and to.
    void OnStageChanged(uint8_t OldStage, uint8_t NewStage);

    // Normal (0) or tiny (1) mode; ApplyPlacement also restores the mode's saved bounds and state.
    void SetWindowMode(int32_t Mode, bool ApplyPlacement);
    // The Return command: by BackButtonBehaviour close, minimise or send the window behind others.
    void BackItemClick();
    // The window's messages, each handled once the event loop runs again (the sender never waits):
    // a client asks the program to end (closed as forced, unless InhibitLinkExit); bring the
    // window forward; send it behind the other windows; the open patient's images changed
    // (Changed 1) elsewhere.
    void PostTerminateRequest();
    void PostWakeUp();
    void PostSendToBack();
    void PostPatientImagesChanged(int32_t Changed);
    // The system timer's work, every 100 ms while the program runs.
    void OnSysTimer();
    // Reads the open patient again and posts PostPatientImagesChanged(1) when its change time moved.
    void CheckPatientImagesChanged();
    // Whether a practice program's link to this instance is open (set by the link code); a close
    // in linked mode then asks first.
    void SetLinkActive(bool Active) { linkActive_ = Active; }

    // ---- clinic, patient and image flows (ObWindowFlows.cpp) ----
    // The current clinic and patient, the core's current records; the patient record lives as long
    // as the window, the clinic record is replaced when another clinic becomes current. A patient is open exactly while the patient record has a patient ID.
    TDentistData& CurrentClinic() { return *curDentist_; }
    TPatientData& CurrentPatient() { return curPatient_; }
    bool IsPatientOpen() const { return !curPatient_.PatientID.empty(); }
    // The patient's caption as the user's rights allow.
    std::string PatientCaptionByRights(const TPatientData& Patient) const;
    // The files folder of the current clinic, else that of the storage configuration.
    const std::string& CurrentFilesFolder() const { return filesFolder_; }

    // ClinicId 0: DentistID of section Dbase of the computer's program ini (default 1).
    bool GotoDentist(int32_t ClinicId, bool Force, bool RefreshClinicButtons, bool RestoreView, bool OpenNoPatient);
    // Requests the stage of the user roles and location, then goes to the start clinic; asks for a
    // new clinic when the database has none.
    bool SelectStartupClinic(bool ForceFlag);
    bool LoadPatient(const std::string& PatientId, bool ByLinkedId, bool ShowErrors, bool RestoreLayout);
    // Closes the current patient and opens PatientId; an empty ID only closes.
    bool OpenPatient(const std::string& PatientId, bool ByLinkedId, bool CheckStatusMenu, bool RecordWorkstation,
                     bool FocusStatusView, bool ShowErrors, bool RestoreView);
    // Never refuses.
    bool ClosePatient(bool EndFullAccess);
    // Inserts the patient the caller built (its PatientSrcID is the linked ID).
    bool AddPatient(TPatientData& Data, bool OpenAfterwards, bool AllowEmptyId, bool Quiet, TDateTime CreatedTime);
    bool SavePatientRecord(bool ShowErrors);

    // ---- the patient hold (ObWindowPatientHold.cpp) ----
    TPatientHolds& PatientHolds() { return patientHolds_; }
    // The open patient as a hold keeps it; none while no patient is open.
    std::optional<THeldPatient> OpenHeldPatient() const;
    // Window, a window that works on the open patient, holds it (or none, while none is open)
    // while it is shown. Name is the window's for the user's refusal lines.
    void HoldOpenPatient(QObject& Window, const std::string& Name);
    // A hold of the open patient (or none, while none is open) for as long as the caller keeps
    // it: for work on the patient that has no window of ours to follow. Name as above.
    std::shared_ptr<TPatientHold> TakePatientHold(const std::string& Name);
    // A holding window opened the patient now open itself: its holds keep that one.
    void HoldsFollowOpenPatient();
    // Empty when an image or file may be stored to the open patient; else why not.
    std::string HeldPatientStoreRefusal() const;

    // ---- the image import dialog (ObWindowImportForm.cpp) ----
    // The import dialog for the open patient, modal; nothing without a patient or while one is
    // open. Folder (when given) becomes its current folder, listed for FileName only (a name or a
    // wildcard pattern; empty: every file).
    void RunImportForm(const std::string& Folder, const std::string& FileName);
    bool IsImportFormShowing() const;

    // ---- transport packages (ObWindowTransport.cpp) ----
    // Asks for a ".obd" file, starting in the folder of the last one, and imports it.
    void ImportTransportFile();
    // Loads the package file and imports it; false when it cannot be read or is not imported.
    bool ImportTransportPackageFile(const std::string& FileName);
    // The import wizard for each patient package in turn, the patient view refreshed after each;
    // false at the first package the user does not import.
    bool ImportTransportPackages(TPhotoTransport& Transport);
    // Where a package being built takes the current clinic's stored images from, re-encoded for
    // mailing by the e-mail compression setting.
    TTransportImageSource TransportImageSource();
    // The patient menu's dentition items show the open patient's dentition flag.
    void SetDentitionChecks();
    // Copies the compare area's layout into the patient record.
    void StoreCompareLayout();
    void RestoreCompareView();
    bool RefreshPatientView(bool ApplyLayout, bool UpdateCommands);
    // Keep the patient's image list in step with the database.
    bool LoadThumbnails();
    bool LoadNewThumbnails();
    void RemovePhotoItem(const std::string& ImageId);
    // Fills the list box with the patient's images whose pocket index lies in MinPocket..MaxPocket
    // (MinPocket -1: all) and selects ItemIndex (the last item when beyond).
    void ReloadPhotoList(TO3PhotoListBox* ListBox, int32_t MinPocket, int32_t ItemIndex, int32_t MaxPocket);
    bool OpenPhoto(int32_t Index, bool SelectItem, bool ReplaceInWindow, bool NoDisplay);
    void OpenPreviousPhoto();
    void OpenNextPhoto();
    void CloseShownImages(bool All);
    void CloseCurrentImage();
    // ImageKey: the image's version number.
    bool OpenClinicPatientPhoto(int32_t ClinicId, const std::string& PatientId, bool SelectFirst, int32_t ImageKey);
    // Writes the changed properties of one image record.
    bool SaveImageChanges(TPhotoData& Photo);
    // Empties the patient record and every view of its images.
    void ClearCurrentPatient(bool Refresh);
    // Role check, confirmation and deletion of one image of the open patient.
    void ConfirmDeletePhoto(TPhotoData* Photo);
    // The item of the record in the photo list; -1 when it is not listed.
    int32_t SelectPhotoInList(const TPhotoData* Photo, bool Select);
    // Loads the record's image again and shows it in the current window of the compare area.
    void ReloadActiveImage(TPhotoData& Photo);
    // The record of the compare area's current window; none without one.
    TPhotoData* ActiveImagePhoto() const;

    // The open storage; none before the database is open.
    TObDbController* Controller() const;
    // The compare page's thumbnail list, and the list of the page shown: the implant, ceph or
    // document page's own, else the compare list.
    TO3PhotoListBox* PhotoList() const { return photoList_; }
    TO3PhotoListBox* CurrentPhotoList() const;
    // The image window of the page shown: the implant, ceph or document page's window, else the
    // compare area's current window; none without an open patient.
    TO3BitmapWindow* CurrentImageWindow() const;
    // The implant, ceph and document pages and the notifications page.
    TImagePages& ImagePages() { return *imagePages_; }
    // Empties the image window of the implant, ceph or document page shown.
    void CloseSinglePageImage();
    TO3ImageArea* CompareArea() const { return compareArea_; }
    // The compare area's current window as an index (-1: none), and making window Index current.
    int32_t CompareWindowIndex() const;
    void SelectCompareWindow(int32_t Index);

    // ---- image commands (ObWindowImageCmds.cpp) ----
    // The current image window (CurrentImageWindow) when it shows a record (with or without its image).
    TO3BitmapWindow* GetActiveImageWindow() const;
    // Cursor commands: 0 arrow, 14200 zoom in, 14201 zoom out, 14203 contrast, 14205 subtract,
    // 14209 loupe, -22 drag, -3 enhance; others do nothing.
    void SetCursorMode(int32_t Command);
    // Contrast steps widen (+) or narrow (-) the contrast window, brightness steps move it.
    void StepWindowLevel(int32_t ContrastSteps, int32_t BrightnessSteps);
    void AddContrast(double Delta);
    void SetImageFilterFlags(bool MedianMode, bool SetMode, uint32_t ClearMask, uint32_t Bits, bool FullRefresh);
    void ToggleImageMarks(uint32_t Bits, bool AllImages);
    // On the compare page, the annotation selected in the active image window is deleted (with
    // role function 3001); false, doing nothing, when none is selected there.
    bool DeleteSelectedAnnotation();
    void UpdateThumbImage(TO3BitmapWindow& Window);
    void UpdateFilterChecks();
    void InvalidateImageWindows();
    // Switches the inference overlay, or the cloud analysis' findings, on (for this run) when it
    // is off.
    void ShowInferenceOverlay();
    void ShowCloudOverlay();
    // The AI inference link's side of the window.
    TObWindowInference& Inference() { return *inference_; }
    // Stores a copy of the active image as a new image of the patient, one second younger.
    bool DuplicateActiveImage();
    void CopyActiveImage();
    // The "Export image" dialog and export of the original or displayed image; errors shown.
    void ExportActiveImage(TPhotoData& Photo, bool Original);
    // The export operations over this window's storage, clinic, status bar and error box.
    TObImportExportImageUtils ExportUtils();
    // ResetZoom, ResetLevels 1: reset; FilterMode 1 clears the filters, 2 sets sharpen;
    // SmoothMode 1 clears, 2 sets smoothing.
    void ResetEnhancement(int32_t ResetZoom, int32_t FilterMode, int32_t ResetLevels, int32_t SmoothMode);
    IImageStoreHost& ImageHost() { return *imageHost_; }
    // The transformations dialog follows the shown image: when another window becomes active or
    // another image is opened, the image it worked on keeps and stores its settings and the dialog
    // binds the active window (RefreshImageToolForms); a bound window whose image or settings
    // changed is read again (RefreshTransformations); a bound window losing its image gets its
    // saved settings back and the dialog lets go of it (ImageWindowChanged).
    void RefreshImageToolForms();
    void RefreshTransformations(TO3BitmapWindow& Window);
    void ImageWindowChanged(TO3BitmapWindow& Window);
    // The transformations dialog while it is shown, else none.
    TImgTransformationsForm* TransformationsDialog() const;

    // ---- compare page: saved views, enhancement buttons, pop-up menus (ObWindowCompare.cpp), hot key (ObWindowHotKey.cpp) ----
    // The combo box of the saved views: an empty entry, then the open patient's views by name.
    QComboBox* SavedViewsBox() const { return savedViewsCb_; }
    void FillSavedViewsBox();
    // The typed name becomes a new saved view of the current layout, the current one.
    void AddSavedView();
    // Shows the current saved view (or the patient's own last view without one).
    void ApplySavedView();
    // An image opened or closed on the compare page: a current saved view shows as changed.
    void MarkSavedViewChanged();
    // The area's layout changed: the combo text goes, unless a saved view is being applied.
    void ClearCompareCaption();
    // Histogram equalisation and stretch of the active image; the colour banding (8) and
    // differencing (9) enhancement types.
    void EqualiseActiveImage();
    void StretchActiveImage();
    void SetColourEnhancement(int32_t EnhanceType);
    // The pop-up menus of the thumbnail list and of a compare-area window at a window point.
    void ShowPhotoListPopup(const QPoint& GlobalPos);
    void ShowImageWindowPopup(TO3BitmapWindow& Window, const QPoint& Point);
    // The system-wide hot key of the waiting room from the program settings; off without an X server.
    void ApplyGlobalHotKey();
    TGlobalHotKey* GlobalHotKey() const { return hotKey_.get(); }

    // ---- command line ----
    // The command-line processor on the program's own parameters; whether there were any. Of its
    // switches the window serves "link:<parameter file>", whose link command it runs.
    bool ProcessProgramParameters();
    // Runs a link text through the link command dispatcher (LinkCommandDispatcher.h): false when
    // it was no link text or was refused; Result and Answer are the command's.
    bool ExecuteLinkCommand(const std::string& Text, bool CheckFields, int32_t& Result, std::string& Answer);
    // "Send notes to admin...": the notes about the open patient go to the practice program.
    void SendNotesToAdminItemClick();
    // The bitewing command: the compare view shows the newest bitewing images of the open patient,
    // in separate groups 1 and 2 with Flags 0x20.
    void SearchBitewings(int32_t Flags);
    // Runs a link text of a peer that takes its reply (and getimage's image) itself.
    TLinkReply ExecuteLinkCommandForPeer(const std::string& Text);
    // Runs every line of a link text (see TLinkCommandDispatcher::ExecuteLinkLines) and puts the
    // answer on the clipboard when the text asked for one.
    void HandleLinkTextLines(const std::string& Text);
    // The tooth positions a practice program's newphoto left for the X-ray input form (cleared).
    std::string TakeLinkPendingTeeth();
    // The role manager of the application core; nullptr before the core made it.
    TRoleMgr* RoleManager() const;
    // Keeps and writes the admin link configuration file (checked to be an ini file).
    void SetAdminLinkCfgFile(const std::string& FileName);
    // The practice program's window that the Back button returns to.
    bool HasReturnWindow() const;
    void SetReturnWindow(uint64_t Window);
    void TakeForegroundAsReturnWindow();

    // ---- recent patients, workstations, remote support ----
    void RefreshRecentPatientsMenu();
    void AddRecentPatient();
    void OpenRecentPatient(int32_t Number);
    void UpdateWorkstationButton(bool Down);
    void LoadWorkstations();
    // The click of the workstation button at Index of the panel.
    void WorkStationSelectBtnClick(int32_t Index);
    void SetWorkstationPatient(int32_t ClinicId, const std::string& PatientId, const std::string& Description);
    void OpenWorkstationPatient(const std::optional<TWsRecordDef>& Record);
    QWidget* WorkstationPanel() const { return workstationPanel_; }
    QMenu* WorkstationPopup() const { return wsPopup_; }
    // Adds the providers of the remote-support file to the help menu.
    void BuildRemoteSupportMenu(const std::string& FileName);
    const TRemoteSupportList& RemoteSupportList() const { return remoteSupport_; }
    // Starts a remote-support program with an argument vector of its own, never through a shell.
    // Replaceable so that a test sees what would start.
    std::function<bool(const std::string& Program)> StartRemoteProgram;

    // The default wheel mode of the image windows: 1 zoom, 2 contrast, 3 brightness.
    int32_t MouseWheelMode() const;

    // ---- messages from other programs, automation, window modes (ObWindowMessages.*) ----
    // The arguments a second start of the program handed over: run (ProcessCommandLine) once the
    // event loop runs again and the deferred start-up has made the window ready for links.
    void PostCommandLine(std::vector<std::string> Arguments);
    // Another program's copied data and remote-control commands, handled once the event loop runs
    // again (see TObWindowMessages).
    void PostCopyData(uint64_t Kind, std::string Data);
    void PostRemoteCommand(uint16_t ItemId, uint16_t ControlValue);
    // The instance the window serves (see TObWindowMessages::SetInstance), and its automation
    // object on the session bus.
    void SetInstance(int64_t InstanceNumber, std::function<void(bool Ready)> LinkReadyChanged);
    void StartAutomation();
    // True from the deferred start-up on: link texts and automation commands are accepted.
    bool IsReadyForLink() const;
    // Brings the window forward in Mode (0 normal, 1 tiny) and ViewMode.
    void WakeUp(int32_t Mode, int32_t ViewMode, bool Show, bool CenterCursor);
    // "Switch monitor": maximised on the next monitor; nothing with one monitor.
    void SwitchMonitorItemClick();
    // ---- status-view pages, time ranges and the file-database page (StatusPages.cpp) ----
    // None while the window is built.
    TStatusPages* StatusPages() const { return statusPages_.get(); }
    // The delete command on the file-database page: the selected file and its ".vtx" companion.
    bool DeleteSelectedMediaFile();
    // ---- drag and drop, image tool windows (ObWindowDragDrop.cpp, ObWindowTools.cpp) ----
    // None while the window is built and taken down.
    TObWindowDragDrop* DragDrop() const { return dragDrop_.get(); }
    TObWindowTools* Tools() const { return tools_.get(); }
    // The cloud analysis's upload queue and its hooks.
    TObWindowCloudAnalysis* CloudAnalysis() const { return cloudAnalysis_.get(); }
    TObWindowViewerHost& ViewerHost() { return *viewerHost_; }
    // ---- menu and button commands (ObWindowMenuCommands.cpp) ----
    // The services of the commands whose work this version does not do itself (the program's own
    // set says so in the status bar); replaceable so that a test sees what would be done.
    void SetLaterServices(std::unique_ptr<ILaterServices> Services);
    ILaterServices& LaterServices() { return *laterServices_; }
    // Whether Text, blanks around it removed, is the roles password; the role manager's check,
    // which on success makes the role riAdmin. An empty text is refused without a message.
    bool CheckRolesPassword(const std::string& Text);
    // The click of a Patient Status sub-item: its data is the status code.
    void SetPatientStatus(QAction* Item);
    // Replicates the open patient when AutoReplicate is set and the replication button is shown.
    void AutoReplicate();
    // The background replication; none before the first replication.
    TReplicationMgr* ReplicationManager() const { return replicationMgr_.get(); }
    // Rebuilds the printer-profile menu and sets the states of the print items.
    void LoadPrintProfilesMenu();
    // The profile menu's items from the list of stored profiles; the profile button shows only
    // with some.
    void LoadPrintProfileItems();
    // ---- command states and helper services (ObWindowCommandStates.cpp, MainWindowServices, SplitButtons) ----
    // The delete commands by the open patient, the selected image or file entry and the role.
    void UpdateDeleteCommands();
    // A narrow window hides the paint, delete, video, scanner and automatic-import buttons.
    void ApplyWidthRule();
    TMainWindowServices& Services() { return *services_; }
    TSplitButtons& SplitButtons() { return *splitButtons_; }
    // ---- components: configuration link, CT page, direct import, foot pedal, command hosts ----
    TObWindowComponents& Components() { return *components_; }
    // A patient was opened or closed: the components follow.
    void PatientChanged();

protected:
    // Previews the keys, wheel turns and side buttons of the window's controls (ObWindowKeys.cpp).
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void FormShow();
    void LoadStartupSettings();
    void PlaceOnStartMonitor();
    bool FormCloseQuery();
    void SaveCloseTimeValues();
    void SetupAfterDatabaseOpen();
    // The X-ray stage: the X-ray manager starts the modules of this workstation.
    void OpenXray();
    void ShowXrayConfigurations();
    void EndHangingInstances();
    void ApplyOptions();
    // Captions under the tool buttons' icons on or off, kept in the user's settings.
    void TextOnIconsClick(bool On);
    void SetTopMost(bool TopMost);
    // The window's state as a placement state, and its bookkeeping after a size or state change.
    uint8_t PlacementKind() const;
    void NoteWindowSize();

    void CreateMenus();
    // The tools-menu commands of the user roles, each gated by its role function.
    void ConnectRoleCommands();
    void CreateToolBars();
    void CreatePages();
    // Commands that need the open database are off until it is open.
    void EnableDatabaseCommands(bool Enabled);
    void DeferredStartUp();
    void FormClose();
    void CreateComparePage(QWidget* Page);
    void ConnectFlowCommands();
    void ConnectImageCommands();
    // The Sf buttons of the page: level 1 to 4 of the first pressed, 0 for none.
    void SuperFilterButtonClick(const char* Page);
    void SetImageStatus(int32_t Status);
    // Toggles an annotation display switch, writes it to the user's settings and repaints.
    void ToggleAnnotationSwitch(const char* Item, bool TProgramSettings::*Setting);
    void HistogramItemClick();
    void SaveActiveImage(TO3BitmapWindow& Window);
    // compare page (ObWindowCompare*.cpp)
    void AddComparePageControls(QSplitter& Splitter);
    void ConnectCompareCommands();
    void CreateComparePopupMenus();
    void SavedViewEnter();
    void SaveSavedViewClick();
    void DeleteSavedViewClick();
    void SavedViewSelected(int Index);
    void DrawSavedViewChanged(bool Changed);
    void ToggleAnalysisOverlays(uint8_t Bits);
    // Key, mouse and hint events of the saved-view box and the thumbnail list; true when handled.
    bool CompareControlEvent(QObject* Watched, QEvent* Event);
    // The key map; true when the key goes no further.
    bool PreviewKey(const QKeyEvent& Event);
    bool ThumbnailListKey(const QKeyEvent& Event);
    void SideButton(Qt::MouseButton Button);
    void FillWorkstationPatientsMenu(int32_t Index);
    void SetCurrentClinicRecord(std::unique_ptr<TDentistData> Clinic);
    // The patient caption the user's rights allow.
    void GatherCommandFacts(TCommandFacts& Facts);
    // The CT page the notebook shows in its CT view mode; none while another page stands there.
    TCtViewPage* PlacedCtPage() const;

    TObAppCoreLinked& core_;
    std::unique_ptr<TMainStatusBarManager> statusBar_;
    QStackedWidget* notebook_ = nullptr;
    TToolBarFlowPanel* toolBarPanel_ = nullptr;
    QTimer* sysTimer_ = nullptr;
    bool ready_ = false;
    bool closing_ = false;
    // The key press the window acted on while it still travels on to the parents of the control
    // it was meant for; any other event ends that.
    const QEvent* previewedKey_ = nullptr;
    bool shown_ = false;
    // Set while the window re-arranges itself or goes away: moves and sizes are not the user's.
    bool layoutBusy_ = false;
    bool placementLoaded_ = false;
    bool linkActive_ = false;
    TPatientCheckClock patientCheckClock_;
    // The change time of the open patient as last seen, with the patient's ID.
    std::string checkedPatientId_;
    double checkedPatientChange_ = 0;
    // StartupLinkedMode as read at the first show; written back at close when the setting changed.
    bool startupLinkedMode_ = false;

    std::unique_ptr<TDentistData> curDentist_;
    TPatientData curPatient_;
    TPatientHolds patientHolds_;
    std::string filesFolder_;
    // The compare page's list and image area.
    TO3PhotoListBox* photoList_ = nullptr;
    TO3ImageArea* compareArea_ = nullptr;
    std::unique_ptr<TImagePages> imagePages_;
    // What the image area, its windows and the enhancement dialogs ask of the window.
    std::unique_ptr<TObWindowViewerHost> viewerHost_;
    // The image transformations window while it is open (it deletes itself on close).
    QPointer<TImgTransformationsForm> transformations_;
    std::unique_ptr<IImageStoreHost> imageHost_;
    // The import dialog while it is open.
    QWidget* importForm_ = nullptr;
    QWidget* workstationPanel_ = nullptr;
    QMenu* wsPopup_ = nullptr;
    TRemoteSupportList remoteSupport_;
    friend class TObWindowMessages;
    std::unique_ptr<TObWindowMessages> messages_;
    // compare page
    QComboBox* savedViewsCb_ = nullptr;
    // Set while a saved view is applied: the layout change keeps the combo text.
    bool savedViewLock_ = false;
    std::unique_ptr<TGlobalHotKey> hotKey_;
    // Drops on the window and drags out of it; the tool boxes, the loupe menu and the whitener.
    std::unique_ptr<TObWindowDragDrop> dragDrop_;
    std::unique_ptr<TObWindowTools> tools_;
    std::unique_ptr<TObWindowCloudAnalysis> cloudAnalysis_;
    // Shown becomes true, the menu items and the image windows follow.
    void SwitchOverlayOn(bool& Shown);
    // ---- menu and button commands (ObWindowMenuCommands.cpp) ----
    void ConnectMenuCommands();
    void ConnectPrintCommands();
    void ConnectPatientCommands();
    void ConnectToolsCommands();
    void DeleteCommand();
    void SelectPatItemClick();
    void NewPatientItemClick();
    void DeletePatientItemClick();
    void PatientPropItemClick();
    void PatientDentitionClick(bool Primary);
    void SynchronizeItemClick();
    void RefreshPatItemClick();
    void PhotoPropItemClick();
    void CfgDbSettingsItemClick();
    void WaitingRoomItemClick();
    void UserRolesHotkeyItemClick();
    void DentistsItemClick();
    void QuickGuideItmClick();
    void ToggleBitewingSetting(const char* Item, bool TProgramSettings::*Setting, const char* Key);
    // Target none: the configured server.
    void ReplicateBtnClick(const TReplicationHost* Target);
    void ReplicateBtnDropDownMenuPopup();
    // The server list's answer as the drop-down's entries.
    void ShowReplicationServers(const std::vector<TReplicationHost>& servers);
    std::unique_ptr<ILaterServices> laterServices_;
    // Made at the first replication, for the database it replicates from.
    std::unique_ptr<TReplicationMgr> replicationMgr_;
    // The server-list request of the drop-down, while it runs.
    std::unique_ptr<TReplicationMgr> serverLister_;
    TObDbController* replicationDb_ = nullptr;
    // The servers of the replication drop-down, kept once a request succeeded.
    std::optional<std::vector<TReplicationHost>> replicationServers_;
    std::unique_ptr<TMainWindowServices> services_;
    std::unique_ptr<TObWindowLinks> links_;
    std::unique_ptr<TObWindowInference> inference_;
    std::unique_ptr<TSplitButtons> splitButtons_;
    std::unique_ptr<TObWindowComponents> components_;
    // Destroyed first: its pages list the patient's records.
    std::unique_ptr<TStatusPages> statusPages_;
};

}  // namespace orbenta
