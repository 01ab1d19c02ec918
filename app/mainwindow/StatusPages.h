// The main window's status-view pages: the X-ray and colour status pages with their time-range
// tabs and the split X-ray status, the tooth selector of the compare page, the file-database
// page, the choice of the status-view mode by its menu items and buttons, the simple status mode,
// the re-classifying of an image dropped on a mode button, and the desktop's file drops.
//
// The main window owns one; it answers what the status view, the tooth selector and the file page
// ask of the window. The status boxes list the open patient's records without owning them: the
// window calls ForgetImages before it frees them. GUI thread only.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwindow/FileDatabasePage.h"
#include "viewer/status/StatusViewHost.h"
#include "viewer/status/ToothSelectHost.h"

class QCheckBox;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace orbenta {

class TObAppCoreLinked;
class TObWindow;
class TO3ImageArea;
class TO3PhotoListBox;
class TO3ToothSelect;
class TStatusView;
struct ITimeRangeList;

// The image class a mode button gives a dropped image: X-rays 0, colour 10000, implant 21000,
// ortho 22000, documents 20000; none (-1) for every other mode.
int32_t ToothClassOfMode(int32_t Mode);

// The year of a new time range: this year for an empty list, else the year before the end of the
// last range.
int32_t NewTimeRangeYear(ITimeRangeList& Ranges, int32_t ThisYear);

// Which time-range list a control belongs to.
enum class TTimeRangeKind { Xray, IntraOral };

class TStatusPages : public QObject,
                     public IStatusViewHost,
                     public IToothSelectHost,
                     public IFileDatabaseHost {
public:
    // Builds the pages into the window's notebook and connects the mode commands. Window and Core
    // must outlive it.
    TStatusPages(TObWindow& Window, TObAppCoreLinked& Core);
    ~TStatusPages() override;

    TStatusView& StatusView() { return *statusView_; }
    TO3ToothSelect& ToothSelect() { return *toothSelect_; }
    TFileDatabasePage& FilePage() { return *filePage_; }

    // The mode of an item or button: the check and the last chosen mode follow; false when the
    // role refuses the mode.
    bool ChooseMode(int32_t Mode, bool Focus);
    // Back to the compare page (from a small image area of a status page).
    void ShowComparePage();

    // The patient's images were loaded again (or the patient closed): every page follows.
    void PatientImagesLoaded();
    // The implant, ceph or document page shown lists its images again, its shown one selected.
    void ReloadShownPage();
    // The records are about to be freed: no box may keep them.
    void ForgetImages();
    void ForgetImage(const std::string& ImageId);

    // The time-range commands of the list's bar.
    void TimeRangeTabChanged(TTimeRangeKind Kind, int Index);
    void AddTimeRange(TTimeRangeKind Kind);
    void DeleteTimeRange(TTimeRangeKind Kind);
    void EditTimeRange(TTimeRangeKind Kind);
    // Rebuilds the tabs of the list from the patient's ranges and refreshes that page.
    void UpdateTimeRangeTabs(TTimeRangeKind Kind);

    // The normal or split X-ray status.
    void SetXrNormalStatusView(bool Normal);
    // The simple status mode: the user's choice is kept in the user's settings; the panels turn
    // navy (on) or to the button face (off).
    void SetSimpleStatusMode(bool On);
    void ApplySimpleStatusMode(bool On);

    // Gives the image the class (0, 10000, 20000, 21000, 22000); with AskCodes the user may enter
    // new tooth codes instead. Nothing when the image is already of the class.
    void ChangeToothClass(TPhotoData& Photo, int32_t Class, bool AskCodes);
    // The image a drag onto a mode button carries; none for other drags.
    TPhotoData* DraggedImage(const QMimeData* Data);

    // The file page's delete, for the window's delete command on the file-database page.
    bool DeleteSelectedMediaFile();
    // The drops the window takes now (patient, page).
    TDropAcceptance CurrentDropAcceptance();

    // ---- IStatusViewHost, IToothSelectHost, IFileDatabaseHost ----
    TPatientData* CurrentPatient() override;
    bool IsFunctionAllowed(int32_t Function) override;
    int32_t StatusViewMode() override { return mode_; }
    void SetStatusViewMode(int32_t Mode) override;
    int32_t MainWindowWidth() override;
    int32_t ToothNumberingSystem() override;
    void FitImageToArea(const TPhotoData& Photo, int32_t Width, int32_t Height, int32_t AreaWidth, int32_t AreaHeight,
                        int32_t& OutWidth, int32_t& OutHeight) override;
    void ShowModePage(int32_t Mode, bool CheckMenu, bool PressButton) override;
    void ReloadPhotoList(int32_t Mode, int32_t Low, int32_t High) override;
    void AdoptPhotoList(int32_t) override {}
    void RepaintPhotoList(int32_t Mode) override;
    TPhotoData* ImageToReselect(int32_t Mode) override;
    void SelectPhotoInList(const TPhotoData* Photo, bool Focus) override;
    void UpdateImageMenuStates() override;
    // Image tool forms and print profiles are not part of this version.
    void CloseImageToolForm() override {}
    void UpdateFilterCheckMarks() override;
    void RecomputeToothSelector() override;
    void RefreshPrintProfileMenu() override {}
    void ReloadSavedView() override;
    void UpdateStatusViewButtons(bool Store) override;
    bool OpenPhoto(TPhotoData& Photo) override;
    void ResetCompareArea(int32_t Layout) override;
    void RefreshMiniImageAreas() override {}
    bool SaveImageChanges(TPhotoData& Photo) override;
    void SavePatientRecord() override;
    void SavePatientRecord(bool ShowErrors) override;
    bool UpdatePatientStatusMask() override;
    void OpenImageProperties(TPhotoData& Photo) override;
    // Colour boxes fall back to the small thumbnail.
    void LoadLargeThumbnail(TPhotoData&) override {}
    bool InsertNewImage(std::unique_ptr<TPhotoData>& Photo, HGLOBAL& Dib, TStatImageStorage Storage) override;
    void AcquireAtPosition(const std::string& PositionText) override;
    void ImportImageAt(int32_t PocketIndex) override;
    TPhotoData* ImageWindowDragPhoto(const QMimeData* Data) override;
    void Beep() override;
    void ShowStatusText(const std::string& Text) override;
    void ShowStatusViewHelp() override;
    bool OpenListedPhoto(int32_t VNumber) override;
    int32_t CompareWindowCount() override;
    std::string PatientFolder() override;
    bool IsFunctionAllowedFor(int32_t Function, TDateTime Date) override;
    void FilesChanged() override;
    void SelectionChanged() override;
    void PlaySound(const std::string& FileName) override;
    bool StartProgram(const std::string& Program, const std::vector<std::string>& Arguments) override;
    std::optional<std::string> ChooseImportFile(const std::string& Title) override;

    // Starts a program with an argument vector; replaceable so that a test sees what would start.
    std::function<bool(const std::string& Program, const std::vector<std::string>& Arguments)> Starter;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateXrayPage();
    void CreateColourPage();
    QWidget* CreateTimeRangeBar(TTimeRangeKind Kind, QWidget* Parent);
    void CreateFilePage();
    void PlaceToothSelector();
    // The pages this version does not fill yet say so under the name their mode button shows.
    void NamePendingPages();
    void ConnectModeCommands();
    void AcceptDropsOnModeButtons();
    // The thumbnail list of the mode: the page's own (3 to 5), else the compare list.
    TO3PhotoListBox* ListOfMode(int32_t Mode);
    ITimeRangeList* RangesOf(TTimeRangeKind Kind);
    QTabBar* TabsOf(TTimeRangeKind Kind) const;
    void RefreshRangePage(TTimeRangeKind Kind);
    void SplitYearChanged(bool Top, int Year);
    void LayoutPages();
    void ApplyDropAcceptance();
    bool ModeButtonDrag(QObject* Watched, QEvent* Event);
    bool FileDrop(QEvent* Event);

    TObWindow& window_;
    TObAppCoreLinked& core_;
    std::unique_ptr<TStatusView> statusView_;
    TO3ToothSelect* toothSelect_ = nullptr;
    TFileDatabasePage* filePage_ = nullptr;
    int32_t mode_ = 0;
    QTabBar* xrTabs_ = nullptr;
    QTabBar* ioTabs_ = nullptr;
    QStackedWidget* xrNotebook_ = nullptr;
    QWidget* xrBottomPanel_ = nullptr;
    QWidget* xrTimeRangePanel_ = nullptr;
    QWidget* ioBottomPanel_ = nullptr;
    TO3ImageArea* xrMiniArea_ = nullptr;
    TO3ImageArea* ioMiniArea_ = nullptr;
    QSpinBox* splitTopYear_ = nullptr;
    QSpinBox* splitBottomYear_ = nullptr;
    QCheckBox* splitSynchronize_ = nullptr;
    int splitTopShown_ = 0;
    // Set while the tabs are rebuilt: their index changes are not the user's.
    bool fillingTabs_ = false;
    // Set while the records are let go: the pages see no patient.
    bool forgetting_ = false;
};

}  // namespace orbenta
