// The X-ray input form: the modal acquisition window of the open patient for one input-form
// configuration. It drives the module manager (open, start and stop acquisitions) and receives the
// manager's callbacks as its one event sink. Its life cycle, the X-ray commands (F10 to F12), the
// acquire-state display with the ready-to-expose sound, the close question, the foot pedal, the
// check when the program is activated again and the posted requests are here; so are the two
// roads of a delivered image (shown at once, or kept in the multi-image list until it is shown),
// the image commands and the save command that stores the shown image for the patient; the device
// controls and options built from the module's capabilities (InputFormMxDevices.cpp), and the
// tooth chart with its selection and the acquisition sequences (InputFormMxTeeth.cpp).
//
// The form is created by the X-ray manager for a patient that is open, shown modally and deleted
// by the manager once it has closed. Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/inform/BrightnessOffset.h"
#include "acquisition/inform/ImageSequences.h"
#include "acquisition/interfaces/MxIntf.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "acquisition/ui/XrayHost.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/tools/DefaultEnhancement.h"

class QFrame;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QSlider;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolBar;
class QVBoxLayout;
class QDragEnterEvent;
class QDragMoveEvent;
class QActionGroup;
class QDropEvent;

namespace orbenta {

class TModManXRayDevicePanels;
class TO3ToothStatus;
class TTooth;
class TInformChartHost;
class TInformConfig;
class TInformDevCfgDlg;
class TMxXRayModuleManager;
class TO3BitmapWindow;
class TO3PhotoListBox;
class TPhotoData;
struct TPhotoDataWithImage;

// The private folder of the form's temporary images: $XDG_CACHE_HOME/Orbenta/informtemp.
std::string InformTempFolder();
// Empties Folder when it exists (it must be a folder of this user, not a link; it is made 0700),
// else creates it 0700. False when neither works.
bool PrepareInformTempFolder(const std::string& Folder);

class TInputFormMx : public QDialog, public IModuleManagerEvents, public ICtRecordingImport {
public:
    // Opening modes.
    static constexpr int32_t omNormal = 0, omFromStatusView = 1, omFromTomoReference = 3;

    TInputFormMx(QWidget* Owner, bool SavingDisabled, TMxXRayModuleManager& Manager, int32_t OpeningMode,
                 IXrayHost& Host);
    ~TInputFormMx() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IModuleManagerEvents, ICtRecordingImport>(this, iid, obj);
    }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // Called by the X-ray manager once the form is destroyed.
    std::function<void()> OnDestroyed;
    // Set before the form is shown: the tooth positions to select.
    std::string PendingToothText;

    // ---- IModuleManagerEvents ----
    // Empties the open device configuration dialog: editing has to end.
    void FinishDeviceConfigEdit() override;
    void InformDevicesChanged() override;
    void InstanceActivated(IXrayDeviceInstance* Instance) override;
    void InstanceChanged(IXrayDeviceInstance*) override { RefreshPressedStates(); }
    void XrayStarted(IXrayDeviceInstance*) override { RefreshPressedStates(); }
    void XrayFinished(IXrayDeviceInstance*) override { RefreshPressedStates(); }
    void DeviceStateChanged(uint8_t Slot, IXrayDeviceInstance* Instance) override;
    void DeviceAppearanceChanged(uint8_t Slot, IXrayDeviceInstance* Instance) override;
    // Keeps the tooth selection and the device box in step with the module's category.
    void DeviceCategoryChanged(TXrayDeviceCategory) override;
    // A delivered image (the form owns its block from the call on) takes the multi-image road
    // while MultiImageItem is checked, else the single-image road.
    void NewImage(IXrayDeviceInstance* Instance, TMxImageRecord& Record) override;
    void RequestSaveImage(IXrayDeviceInstance*) override;
    void CancelAutoSave(IXrayDeviceInstance*) override;
    void SetAutoSaveInterval(IXrayDeviceInstance*, int32_t Interval) override;
    void RequestXray(IXrayDeviceInstance*) override { XrayCommand(0); }
    // The user picks an image file for the module: its bytes (a JPEG or JPEG 2000 file as it
    // is, format 1; any other image decoded, format 2) and the file's date.
    bool ImportImageFile(HMXBLOCK& Image, int32_t& Format, TDateTime& Date) override;
    void DeviceDisplayNameChanged(IXrayDeviceInstance* Instance) override;
    void EnableInputForm(bool Enabled) override;
    // The patient's kept copies (".tif" and ".jpg" as written), oldest first, into the
    // multi-image list; the count is reported.
    void LoadLastSavedImages() override;
    bool GetSelectedTeeth(TXrayDeviceCategory& Category, std::string& Teeth) override;
    bool GetImageSequence(std::string& Name, std::string& Steps) override
    {
        return sequence_.GetImageSequence(Name, Steps);
    }

    // ---- device controls ----
    // Puts Instance on sensor button Index (0..3) or instance button Index - 4 (4..6).
    void AssignDeviceButton(IXrayDeviceInstance* Instance, int Index);
    // Redraws the device status panel of Connection.
    void RefreshDeviceButton(IXRayDeviceInfo* Connection);
    // Stores the offset in force in the configuration and hands it to the module.
    void ApplyBrightnessOffset();
    // Each sensor and instance button is pressed as its device is ready.
    void RefreshPressedStates();
    int32_t BrightnessOffset() const { return brOffset_->Offset(); }

    // ---- tooth chart and sequences ----
    // Selects the entries of the position codes in Text (none clears).
    void SelectTeethByText(const std::string& Text);
    // The selected special entry's code in lower case, else the selected teeth joined by blanks.
    std::string SelectedToothText() const;
    // The user selected an entry (the focused one is acted on).
    void ontoothselected();
    void FillSequenceBox();
    void StartSequence(const timageseq* Sequence);
    void NextSequenceStep(bool Acquire);
    TO3ToothStatus& ToothChart() const { return *toothStatusWnd_; }
    const TImageSequenceRunner& Sequence() const { return sequence_; }
    // The chart's numbering, dentition and drops (InputFormMxTeeth.cpp).
    // Asks, then makes System (0 FDI, 1 USA, 2 Danish, 3 British) the program's numbering.
    void TnFdiItemClick(int32_t System);
    // The chart shows the open patient's dentition.
    void ShowPatientDentition();
    // Only an entry of MultiImgLb over an entry of the chart is accepted.
    void ToothStatusWndDragOver(QDragMoveEvent& Event);
    // The dropped entry is shown for the entry under the pointer, with the rotate-and-save palette.
    void ToothStatusWndDragDrop(QDropEvent& Event);
    // The module reads the tooth status from a file the user picks; the chart takes it and stores it.
    void ImportToothStatusItemClick();

    // ---- ICtRecordingImport: handed on to the main window's CT view manager ----
    bool ImportCtRecording(const std::string& CtID, const std::string& Folder) override;
    bool IsCtRecordingKnown(const std::string& CtID) override;

    // ---- CT 2D images and the kept copies' command (InputFormMxSources.cpp) ----
    // Item (of CtImagesMenu) becomes the checked item and the last CT import device, and its
    // driver's 2D images of the open patient come into the multi-image list. A scan that fails
    // stops the automatic import and is reported.
    void CtImagesItemClick(QAction* Item);
    // Stops the automatic import, then imports with the checked item.
    void CtImagesBtnClick();
    // The automatic import of the CT device with that CT identifier: one import at once, then one
    // each scan interval until it is stopped.
    void StartAuto2DImport(const std::string& DeviceID);
    void StopAuto2DImport();
    bool IsAuto2DImportRunning() const;
    // A scan interval elapsed: the item of the watched device imports.
    void AutoImport2DTimerTimer();
    // The automatic import settings of the selected configuration; read again after OK.
    void ConfigureAuto2DImportItemClick();
    // The kept copies: the current module is asked (it hands the request back), else they are
    // loaded at once.
    void GetlastimagesItemClick();

    // ---- scanners (InputFormMxSources.cpp) ----
    // The image menu opens: its scanner entries anew from the form's profiles.
    void ImageMenuClick();
    // Index: an entry of the scanner button's drop-down; -1: the item or the button itself, which
    // scan with the first profile. Nothing while an X-ray acquisition is prepared or without a
    // patient.
    void ScanItemClick(int32_t Index);
    // A scanned image (taken over) on the form's roads, dated by the date field.
    void ScannedImageArrived(HGLOBAL Dib, const std::string& SourceName);

    // ---- driver package sources (InputFormMxDriverSources.cpp) ----
    // The stored driver configuration at Index acquires for the form's patient, with the
    // modality of the driver's button the user chose (none: "Intra"); false when it did not run
    // (no patient, an X-ray acquisition prepared, or the driver refused).
    bool DriverSourceItemClick(int32_t Index, const std::string& Modality = {});
    // The files of a driver's CT acquisition (full paths) as one recording of the open patient,
    // through the CT driver chosen on the CT page; false when it was not stored (reported).
    bool ImportCtFiles(const std::string& SourceName, const std::vector<std::string>& Files);

    // ---- commands ----
    // XrayMode 0 normal (F12), 1 multiple (F11), 2 quick (F10).
    void XrayCommand(uint8_t XrayMode);
    void CloseBtnClick();
    // What the form says while this workstation has no X-ray device, with the way to set one up.
    void BuildNoDeviceBanner(QVBoxLayout& Layout);
    void UpdateNoDeviceBanner();
    // The program was activated again.
    void ApplicationActivated();
    // The form's foot-pedal handler: bit 1 starts an X-ray.
    void FootPedal(uint32_t Bits);
    // Posted request: clears the multi-image list, then the normal X-ray command (runs once the
    // event loop is free again; the sender never waits).
    void PostClearAndXray();
    // The caption from the configuration and the patient.
    void UpdateCaption();
    // The NewTom import request the X-ray manager hands over: a file of the export folder (may be
    // empty) and whether an import is pending. A pending one runs once the event loop is free.
    void SetNntImportRequest(const std::string& FileName, bool Pending);
    // The pending NewTom import: the DICOM files of the configured export folder into the
    // multi-image list; the request is consumed.
    void HandleNntImport();

    // ---- the image roads ----
    // The single-image road: the DIB (taken over) is prepared and shown.
    void AcceptImage(HGLOBAL Dib, bool ReadPixelSizeFromDib, const std::string& SourceId, bool WriteLastImage,
                     bool ApplyDefaultSettings, bool ConvertByTooth, bool FocusNotes, TDateTime Date);
    // AcceptImage with the last-image file, then the auto-save timer when auto-save is on.
    void AcceptXrayImage(HGLOBAL Dib, bool ReadPixelSizeFromDib, bool FocusNotes, bool ApplyDefaultSettings,
                         TDateTime Date, const std::string& SourceId, bool ConvertByTooth);
    // The multi-image road: Block (taken over; Format 1 an image file, 2 a DIB) becomes a list
    // entry; Preview (taken over) its thumbnail, none to make one. PixelSize 0: from the image.
    void AcceptXrayImageMulti(HGLOBAL Block, HGLOBAL Preview, TDateTime Date, const std::string& Notes,
                              const std::string& ToothPosition, const std::string& SourceId, int32_t Format,
                              double PixelSize, double Shadow, double Highlight, double ContrastC, double Gamma,
                              bool PreviewHasPixelSize);
    // The save command: the shown image is stored for the patient. AndClose: the save-and-close
    // commands, which also close the form when nothing else waits.
    void InsertBtnClick(bool AndClose = false);
    // Operations 1 mirror left-right, 2 mirror top-bottom, 3 rotate 90, 4 rotate 180, 5 rotate 270.
    void RotateMirror(int32_t Operation);
    // A copy of the shown image on the clipboard.
    void CopyBtnClick();
    // The clipboard's image on the single-image road.
    void PasteItemClick();
    // The paste commands are enabled while the clipboard holds an image.
    void UpdatePasteCommands();
    // On the single-image road, an image whose own position differs from the selected tooth's:
    // the user keeps the selected tooth (question 2021) or takes the image's position.
    void ConfirmSelectedToothFor(const std::string& Position);
    // An image file the user picks, on the single-image road (ImportItemClick).
    void ImportItemClick();
    // A dropped image file on the single-image road; false when it cannot be read.
    bool ImportDroppedFile(const std::string& FileName);
    // Shows list entry Index (MultiImgLbClick).
    void ShowMultiImage(int Index);
    // Asks and deletes the selected list entry (DeleteMiBtnClick).
    void DeleteMiBtnClick();
    // The image view returns to the tooth chart (CloseImageBtnClick).
    void CloseImageBtnClick();

    int MultiImageCount() const;
    uint8_t LastAcquireState() const { return lastAcquireState_; }
    uint8_t XrayMode() const { return xrayMode_; }
    // The image view is shown with an image.
    bool IsImageShown() const;
    // The record of the shown image, and the DIB shown (still the display's).
    TPhotoData& CurrentPhoto() const { return *current_; }
    HGLOBAL ShownDib() const;
    int SavedCount() const { return savedCount_; }

    // ---- settings mode: a device combination's options edited in the form ----
    // Hides the commands whose changes would not reach the manager's settings: the sequence
    // editor (it writes the sequences file) and the device configuration (the devices' own
    // settings, kept by their connections).
    void EnterSettingsMode();

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;
    void done(int Result) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildControls();
    void BuildImageCommands(QMenu& ImageMenu);
    void ApplyRoles();
    void ClearMultiImages();
    void ShowImageView();
    void ShowChartView();
    void EnableImageCommands(bool Enabled);
    void EnableSaving(bool Enabled);
    void StartAutoSave();
    void AutoSaveTick();
    // Runs the save command first when an image waits for auto-save.
    void SaveWaitingImage();
    // Takes the entry out of the list and returns to the tooth chart.
    void RemoveEntry(TPhotoDataWithImage* Entry);
    void AutoShowFirstEntry();
    // Fills Record from the form (PreparePhotoRecord); the compression for it.
    TCompressionSetting PreparePhotoRecord(HGLOBAL Dib, TPhotoData& Record, TDateTime Date);
    // The configuration's section in the configuration settings.
    std::string ConfigurationSection() const;
    // The close question; true when the form may close.
    bool FormCloseQuery();
    void FormClose();
    bool ModuleStartedOrExposing() const;
    IXRayModule* Module() const;
    // The device controls and the options (InputFormMxDevices.cpp).
    void BuildDeviceControls(QMenu& ImageMenu, QMenu& ViewMenu);
    void RebuildDeviceControls(TInformConfig* Config);
    void RebuildWithoutModule(TInformConfig* Config);
    void UpdatePortHints();
    void ShowBrightnessPanel(bool Show);
    void ReloadImageBtnClick();
    // Tools > Configure: the one device's own dialog, else the dialog of the profile's devices.
    void ConfigureItemClick();
    // Saves the selected configuration into the configuration settings.
    void SaveConfiguration();
    // Stitching button and the chart's scanner and video sources (InputFormMxDevices.cpp).
    void StitchingBtnClick(bool Pressed);
    // What a selected chart entry of the scanner (3) or video (8) mode starts; other modes nothing.
    void StartToothImageSource(uint8_t Mode, const std::string& ScannerProfile);
    // The tooth chart, its menu and the sequence group (InputFormMxTeeth.cpp).
    void BuildToothChart(QMenu& ViewMenu, QMenu& ToolsMenu);
    void LoadChartTeeth(TInformConfig* Config);
    void StoreToothStatus();
    void CenterSequenceGroup();
    void GoToSequenceStep(int Index, bool Acquire);
    TTooth* CurrentToothEntry() const;
    // The chart's entry (tooth or other image type) whose code is Position, ignoring case;
    // nullptr when Position names none.
    const TTooth* ToothEntryOf(const std::string& Position) const;
    void ToothPropertiesItemClick();
    void ResetToothStatusItemClick();
    // The chart takes the module's tooth status records.
    void LoadChartFromModule(IToothStatus& Teeth);
    // Items and buttons follow the chart's dentition.
    void ShowDentitionState();
    // The chart's dentition changed: the open patient's flag follows.
    void ToothStatusWndDentitionChange();
    // ToothCodesEdit shows the selected entries in the program's numbering.
    void ShowSelectedToothCodes();
    // Edits the sequences; saved on OK, read again otherwise.
    void ImageSequencesItemClick();

    TMxXRayModuleManager& manager_;
    IXrayHost& host_;
    bool savingDisabled_;
    int32_t openingMode_;
    TDateTime openedAt_ = 0;
    bool creating_ = true;
    bool closed_ = false;
    uint8_t xrayMode_ = 0;
    uint8_t lastAcquireState_ = 0;
    bool exposureSound_ = false;
    TInformPatient patient_;
    TFootPedalHandler previousPedalHandler_;
    std::unique_ptr<TPhotoData> current_;  // the record of the shown image
    std::vector<std::unique_ptr<TPhotoDataWithImage>> entries_;  // MultiImgLb's entries, in list order
    TPhotoDataWithImage* shownEntry_ = nullptr;  // the entry on display, if any
    TDefaultEnhancement defaults_;
    // The selected tooth entry's compression, used instead of the image kind's when the entry
    // does not take the program's (set by each accepted image).
    bool useGlobalCompression_ = true;
    TCompressionSetting compressionOverride_;
    int savedCount_ = 0;
    bool firstSavePending_ = true;
    int multiImageCounter_ = 0;
    bool selectingEntry_ = false;
    bool acquireOnToothSelection_ = true;
    TImageSequenceRunner sequence_;
    std::unique_ptr<IBrightnessOffsetTimer> brOffsetTimer_;
    std::unique_ptr<TBrightnessOffsetSender> brOffset_;
    std::vector<IntfPtr<IXrayDeviceInstance>> buttonInstances_;  // the tags of deviceButtons_
    std::unique_ptr<TInformChartHost> chartHost_;
    TInformDevCfgDlg* devCfgDlg_ = nullptr;  // the device configuration dialog while it is open

    QMenuBar* mainMenu_ = nullptr;
    QToolBar* mainToolbar_ = nullptr;
    QAction* xrayNormalItem_ = nullptr;
    QAction* xrayNormalBtn_ = nullptr;
    QAction* simulationTriggerItem_ = nullptr;
    QAction* xraySep_ = nullptr;
    QAction* footpedalEnabledItem_ = nullptr;
    QAction* multiImageItem_ = nullptr;
    QAction* autoSaveEnabledItem_ = nullptr;
    QAction* askImageDateItem_ = nullptr;
    QAction* saveItem_ = nullptr;
    QAction* saveCloseItem_ = nullptr;
    std::vector<QAction*> imageCommands_;  // copy, rotations and mirrors, items and buttons
    std::vector<QAction*> pasteCommands_;
    QAction* autoAcquireItem_ = nullptr;
    QAction* activatedByLinkItem_ = nullptr;
    QAction* viewLargeFilmButtonsItem_ = nullptr;
    QAction* viewImageSequencesItem_ = nullptr;
    QAction* viewBrOffsetItem_ = nullptr;
    std::vector<QAction*> deviceButtons_;  // SelSensor1Btn..SelSensor4Btn, TbInst1, TbInst2, tbInst3
    std::vector<QAction*> portButtons_;    // SelectPort1Btn, SelectPort2Btn
    QAction* selSensorSep_ = nullptr;
    QAction* selPortSep_ = nullptr;
    QAction* xraySep3_ = nullptr;
    QAction* brOffsetSep_ = nullptr;
    QAction* stitchingBtn_ = nullptr;
    QAction* reloadImageBtn_ = nullptr;
    QAction* xrayQuickBtn_ = nullptr;
    QAction* xrayMultiBtn_ = nullptr;
    QAction* showBrOffsetBtn_ = nullptr;
    QAction* deviceSelection_ = nullptr;  // pnDeviceSelection on the toolbar
    QComboBox* cbDevices_ = nullptr;
    QWidget* digoraBcPanel_ = nullptr;
    QSlider* digoraBrOffsetTb_ = nullptr;
    QLabel* brOffsetLabel_ = nullptr;
    QGroupBox* imgSeqGrp_ = nullptr;
    QComboBox* imgSeqCb_ = nullptr;
    QPushButton* imgSeqPrevBtn_ = nullptr;
    QPushButton* imgSeqNextBtn_ = nullptr;
    QLabel* imgSeqNotesLabel_ = nullptr;
    QLabel* imgSeqCntLabel_ = nullptr;
    QActionGroup* toothNumberingItems_ = nullptr;  // TnFdiItem, TnUsaItem, TnDkItem, TnBrItem
    QAction* dentitionPrimaryItem_ = nullptr;
    QAction* dentitionPermanentItem_ = nullptr;
    QAction* setDentitionPrimaryBtn_ = nullptr;
    QAction* setDentitionPermanentBtn_ = nullptr;
    TO3ToothStatus* toothStatusWnd_ = nullptr;
    QWidget* imagePanel_ = nullptr;
    TO3BitmapWindow* bitWindow_ = nullptr;
    QWidget* multiImgPanel_ = nullptr;
    TO3PhotoListBox* multiImgLb_ = nullptr;
    QPushButton* deleteMiBtn_ = nullptr;
    QPushButton* closeImageBtn_ = nullptr;
    QPlainTextEdit* imageNotes_ = nullptr;
    QLineEdit* dateEdit_ = nullptr;
    QLineEdit* toothCodesEdit_ = nullptr;
    QLineEdit* doctorEdit_ = nullptr;
    QLabel* savedValueLabel_ = nullptr;
    QLabel* simulationHintLabel_ = nullptr;
    QPushButton* insertBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    QFrame* noDeviceBanner_ = nullptr;
    TModManXRayDevicePanels* devicePanels_ = nullptr;
    QTimer* autoSaveTimer_ = nullptr;
    std::string nntImportFile_;
    bool nntImportPending_ = false;

    // ---- CT 2D images (InputFormMxSources.cpp) ----
    class TCt2DTarget;
    void BuildSourceCommands(QMenu& ImageMenu, QMenu& ToolsMenu);
    // The scan interval and modalities of the selected configuration; the from-date is cleared.
    void LoadAuto2DImportSettings();
    std::string Auto2DImportSection() const;
    // Raises what the driver's scan raised.
    void RunCt2DImport(QAction* Item);
    void BuildScanCommands(QMenu& ImageMenu);
    void BuildDriverSourceCommands(QMenu& ImageMenu);
    QAction* scanItem_ = nullptr;
    QMenu* scanMenu_ = nullptr;
    QAction* scanBtn_ = nullptr;
    QAction* ctImagesBtn_ = nullptr;
    QMenu* ctImagesMenu_ = nullptr;
    QTimer* autoImport2DTimer_ = nullptr;
    std::string auto2DDevice_;  // the watched CT identifier; empty when off
    bool auto2DAllModalities_ = true;
    std::string auto2DModalities_;
    TDateTime auto2DFromDate_ = 0;
};

}  // namespace orbenta
