// What the status view asks of the main window: the open patient, the role checks, the photo
// lists, the compare area, opening and saving images and patients, the pages, menus and buttons of
// the status modes, and the sound and status texts. The main window implements it; tests use a
// recording double. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/GlobalMemory.h"

class QMimeData;

namespace orbenta {

class TPatientData;
class TPhotoData;

// Which compression setting of the program settings an image is stored with.
enum class TStatImageStorage { Document, Xray, IntraOral };

class IStatusViewHost {
public:
    virtual ~IStatusViewHost() = default;

    // ---- context ----
    // The open patient; none when no patient is open.
    virtual TPatientData* CurrentPatient() = 0;
    // The current role may use the numbered role function.
    virtual bool IsFunctionAllowed(int32_t Function) = 0;
    // The status-view mode kept in the global data record.
    virtual int32_t StatusViewMode() = 0;
    virtual void SetStatusViewMode(int32_t Mode) = 0;
    // The main window's width in pixels (the box fonts follow it).
    virtual int32_t MainWindowWidth() = 0;
    // The tooth numbering system of the settings (0 FDI, 1 universal, 2 Haderup, 3 quadrants).
    virtual int32_t ToothNumberingSystem() = 0;
    // The drawn size of an image of Width x Height pixels of the record's pixel size in an area
    // of AreaWidth x AreaHeight: the calibrated fit, which keeps the image's physical proportions
    // on the calibrated monitor (pixels need not be square).
    virtual void FitImageToArea(const TPhotoData& Photo, int32_t Width, int32_t Height, int32_t AreaWidth,
                                int32_t AreaHeight, int32_t& OutWidth, int32_t& OutHeight) = 0;

    // ---- pages, menus and photo lists of the modes ----
    // Shows the mode's page; with CheckMenu checks its menu item; with PressButton presses its
    // tool button.
    virtual void ShowModePage(int32_t Mode, bool CheckMenu, bool PressButton) = 0;
    // Refills the photo list of the mode (0 to 2 the compare list) with the images of Low..High.
    virtual void ReloadPhotoList(int32_t Mode, int32_t Low, int32_t High) = 0;
    // Makes the mode's photo list the current one when the main window has none yet.
    virtual void AdoptPhotoList(int32_t Mode) = 0;
    // Repaints the mode's photo list.
    virtual void RepaintPhotoList(int32_t Mode) = 0;
    // The image to reselect after a mode switch: the compare area's active one (mode 0) or the one
    // of the mode's single window (3 to 5); none otherwise.
    virtual TPhotoData* ImageToReselect(int32_t Mode) = 0;
    // Selects the image (by its VNumber) in the current photo list, or clears the selection for
    // none or an image the list does not hold; with Focus the list takes the focus when it may.
    virtual void SelectPhotoInList(const TPhotoData* Photo, bool Focus) = 0;
    // The main window's side of a mode switch: the image menu states, the open image tool form
    // (closed outside mode 0), the filter check marks, the tooth selector, the print-profile menu,
    // the CT counters.
    virtual void UpdateImageMenuStates() = 0;
    virtual void CloseImageToolForm() = 0;
    virtual void UpdateFilterCheckMarks() = 0;
    virtual void RecomputeToothSelector() = 0;
    virtual void RefreshPrintProfileMenu() = 0;
    // Reloads the patient's saved status view and image area.
    virtual void ReloadSavedView() = 0;
    // Recounts the patient's images into its status mask and the mode buttons; with Store the
    // counters are kept.
    virtual void UpdateStatusViewButtons(bool Store) = 0;

    // ---- opening and saving ----
    // Selects the image in the current photo list and opens it in the compare area; false when
    // the list does not hold it.
    virtual bool OpenPhoto(TPhotoData& Photo) = 0;
    // Empties the compare area and gives it the layout.
    virtual void ResetCompareArea(int32_t Layout) = 0;
    // Refreshes the palettes of the photo list and the mini image areas.
    virtual void RefreshMiniImageAreas() = 0;
    // Saves the record's changes to the storage; false on a failure (reported by the host).
    virtual bool SaveImageChanges(TPhotoData& Photo) = 0;
    virtual void SavePatientRecord() = 0;
    // Recomputes the patient's status mask from its images; true when it changed.
    virtual bool UpdatePatientStatusMask() = 0;
    // Opens the image properties dialog of the image.
    virtual void OpenImageProperties(TPhotoData& Photo) = 0;
    // Reads the record's large thumbnail from the store into it.
    virtual void LoadLargeThumbnail(TPhotoData& Photo) = 0;
    // Stores a new image of the open patient: the record and the DIB become the host's on
    // success; on failure both stay the caller's.
    virtual bool InsertNewImage(std::unique_ptr<TPhotoData>& Photo, HGLOBAL& Dib, TStatImageStorage Storage) = 0;

    // ---- the context menu's acquisitions ----
    // Presets the tooth position of the next acquisition and opens the X-ray input form.
    virtual void AcquireAtPosition(const std::string& PositionText) = 0;
    // Lets the user choose an image file and stores it for the open patient with the pocket index.
    virtual void ImportImageAt(int32_t PocketIndex) = 0;

    // ---- drags from the image windows ----
    // The record an image window's drag carries; none for other drags or a window without image.
    virtual TPhotoData* ImageWindowDragPhoto(const QMimeData* Data) = 0;

    // ---- feedback ----
    virtual void Beep() = 0;
    // The main status text (hints); empty clears it.
    virtual void ShowStatusText(const std::string& Text) = 0;
    // "What's this?" of a box's menu: the status view's help as a pop-up.
    virtual void ShowStatusViewHelp() = 0;
};

}  // namespace orbenta
