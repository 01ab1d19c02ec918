// What the image storing and image operations of the main program need of the program around
// them: the open storage, the current clinic and patient, the settings, and the main window and
// status view that show the results. The main window implements it; tests use a recording double.
//
// Main thread only. Blocks handed to the window operations become the window's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TDbConnection;
class TPatientData;
class TPhotoData;
struct TProgramSettings;
struct TSharedImageSettings;

// The windows of their own that show documents, panoramic and cephalometric images.
enum class TImageWindowKind { iwkDocument, iwkPanoramic, iwkCeph };

// What the user chose in the import file dialog.
struct TImportFileChoice {
    std::string FileName;
    int32_t FilterIndex = 1;  // 1-based, as the filter text lists them
};

class IImageStoreHost {
public:
    virtual ~IImageStoreHost() = default;

    // ---- context ----
    // The storage controller; its interfaces are asked for before each use.
    virtual TDbConnection& Storage() = 0;
    virtual int32_t CurrentClinicID() = 0;
    // The open patient; none when no patient is open.
    virtual TPatientData* CurrentPatient() = 0;
    // Why no image may be stored to the open patient now (a window holds another patient, see
    // PatientHolds.h); empty when it may.
    virtual std::string StoreRefusal() = 0;
    virtual const TProgramSettings& Settings() = 0;
    virtual const TSharedImageSettings& ImageSettings() = 0;

    // ---- sounds, dialogs, repaint ----
    virtual void PlaySoundFile(const std::string& FileName) = 0;
    // The open file dialog; none when the user cancels.
    virtual std::optional<TImportFileChoice> SelectOpenFile(const std::string& Title, const std::string& Filter,
                                                            int32_t FilterIndex, const std::string& RootFolder,
                                                            const std::string& InitialFolder) = 0;
    virtual void RepaintMainWindow() = 0;
    // Values of the settings file "folders".
    virtual std::string ReadFoldersSetting(const std::string& Section, const std::string& Name,
                                           const std::string& Default) = 0;
    virtual void WriteFoldersSetting(const std::string& Section, const std::string& Name,
                                     const std::string& Value) = 0;
    // The root folder the practice gives the dialogs of an import or export function (Name: its
    // key of the root folder settings); empty: no confinement.
    virtual std::string ConfiguredRootFolder(const std::string& Name) = 0;
    virtual void ClearStatusText() = 0;

    // ---- status view ----
    virtual bool IsStatusViewShown() = 0;
    // The page shown (1 to 5; 0 none).
    virtual int32_t StatusViewPage() = 0;
    virtual void SelectStatusView(int32_t Page) = 0;
    virtual void ShowPhotoInStatusView(TPhotoData& Photo) = 0;
    virtual void RefreshStatusView() = 0;
    // Recounts the patient's images per class into its status mask and the page buttons.
    virtual void UpdateStatusViewButtons(bool Store) = 0;
    virtual void SetToothChartMask(const std::string& ImgStatusMask) = 0;

    // ---- thumbnails and image windows ----
    virtual void AddToThumbnailList(TPhotoData& Photo, bool Select) = 0;
    virtual void RefreshThumbnailList() = 0;
    // Shows Dib (taken over) with Photo in the window of that kind.
    virtual void ShowDibInWindow(TImageWindowKind Window, HGLOBAL Dib, TPhotoData& Photo) = 0;
    // Ends the maximised view, selects the pane that shows Photo, empties it and shows Dib (taken
    // over) in it.
    virtual void ShowInImageArea(HGLOBAL Dib, TPhotoData& Photo) = 0;

    // ---- patient and commands ----
    // Saves the current patient with now as its changed date.
    virtual void SavePatientRecord() = 0;
    virtual void RefreshImageCommands() = 0;
    virtual void RefreshPatientButtons() = 0;

    // The record of the active image window; none without one.
    virtual TPhotoData* ActiveImagePhoto() = 0;
    // Refreshes the current entry of the thumbnail list (removed, added again, selected) and shows
    // Dib (taken over) with Photo in the active image window.
    virtual void ShowTransformedImage(HGLOBAL Dib, TPhotoData& Photo) = 0;
    // The viewers drop the image: preparation forms, image area, the document, panoramic and
    // cephalometric windows, the status view and the four thumbnail lists.
    virtual void CloseImageInViewers(const std::string& ImageID) = 0;
    // Clears the image views and loads the thumbnails again.
    virtual void ReloadThumbnails() = 0;
    // Closes the current patient without logout; false when it refuses.
    virtual bool ClosePatient() = 0;
    // Saves the current patient with all flags set and now as its changed date.
    virtual void SavePatientRecordAllFlags() = 0;
    // This workstation's name, as the cloud analysis records it.
    virtual std::string WorkstationName() = 0;
    // Starts dragging the file out of the main window.
    virtual void StartFileDrag(const std::string& FileName) = 0;

    // ---- links ----
    // To the practice-management program (two-way link).
    virtual void SendAdminNotification(const std::string& Message) = 0;
    // Queues the image for the cloud analysis when the upload manager exists and analyses it
    // automatically; nothing otherwise.
    virtual void QueueForCloudAnalysis(const TPhotoData& Photo, const std::string& PatientSrcID) = 0;
    // Saves the image's cloud-analysis data (its orientation changed).
    virtual void SaveCloudAnalysisData(const TPhotoData& Photo) = 0;
    // Removes the patient's work in the current clinic from the cloud upload manager, when it exists.
    virtual void RemoveCloudWorkOfPatient(const std::string& PatientID) = 0;
};

}  // namespace orbenta
