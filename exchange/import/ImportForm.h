// The image import dialog: the image files of a folder (of the file system or of a device that
// has no path there, such as a camera), listed in one of four sort orders, previewed as the
// orientation buttons turn them, deleted, and imported into the open patient (the run: every
// selected file becomes a stored image, turned without loss where it is a JPEG; a file that is no
// image may go to the patient's file database). The list follows the folder while the dialog is
// open; a file still being written is listed once it is closed. Modal, one at a time; main thread.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/import/ImportFileList.h"
#include "exchange/import/ImportOrientation.h"
#include "exchange/import/PathHistory.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

class QAction;
class QFontMetrics;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace orbenta {

class IDeviceFolder;
class IImportFormHost;
class TCustomIniFile;
class TFolderWatch;
class TO3BitmapWindow;
class TPhotoData;

// Role functions the dialog asks for.
inline constexpr int32_t RoleFuncImageImport = 3007;
inline constexpr int32_t RoleFuncImageDateOverride = 3039;

// A file's date as the list's second line shows it in Width pixels with the size at its right end:
// cut with an ellipsis where both do not fit, so that the two never run into each other (empty when
// the size takes the whole line).
QString ImportListDateText(const QFontMetrics& Metrics, int Width, const QString& Date, const QString& Size);

class TImportForm : public QDialog {
public:
    // Host (not owned) must outlive the form.
    explicit TImportForm(IImportFormHost& Host, QWidget* Parent = nullptr);
    ~TImportForm() override;

    // Restricts the listing of a file-system folder to Mask (a file name or a wildcard pattern);
    // choosing another folder clears it.
    void SetFileMask(const std::string& Mask) { fileMask_ = Mask; }
    // Makes the folder current (and first in the history) and lists it; nothing when Path is
    // empty. A path that is no folder of the file system is opened as a device folder.
    void SetCurrentFolder(const std::string& Caption, const std::string& Path);
    // Lists the current folder again.
    void ReloadFileList();

    // The listed files in display order.
    const std::vector<TImportFileItem>& Items() const { return items_; }
    const std::string& CurrentPath() const { return curPath_; }
    TImportSortMode SortMode() const { return sortMode_; }

    // The item's image: for the preview (AsDib) or to be stored; Kind 1 JPEG bytes, 2 a bitmap,
    // 4 JPEG 2000 bytes. None after the reason was shown.
    HGLOBAL LoadItemImage(const TImportFileItem& Item, bool AsDib, TDateTime& Date, int32_t& Kind);
    // Deletes the item's file (asking first for a read-only one); false after saying why, or
    // when the user kept it.
    bool DeleteSourceFile(const TImportFileItem& Item);

    // The button handlers, as the controls call them.
    void ImportBtnClick();
    void DeleteImageBtnClick();
    void SortBtnClick(TImportSortMode Mode);
    void SelectFolderBtnClick();

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    void ReadSettings();
    void WriteSettings();
    void FirstLoad();
    void FillFolderBox();
    void UpdateSortButtons();
    bool IsFileSystemFolder() const;
    std::string FullPath(const TImportFileItem& Item) const;
    void LoadItems(std::vector<TImportFileItem>& Items);
    void FillFileList(int32_t Current);
    void StartWatching();
    void StopWatching();
    void RescanFolder();
    void ChoosePreviewItem();
    void ShowPreview();
    void ClearPreview();
    TImportOrientation Orientation() const;
    std::vector<int32_t> SelectedRows() const;
    // The run's steps for one file; false ends the run.
    bool ImportOneFile(const TImportFileItem& Item, bool& Imported);
    bool ImportToFileDatabase(const TImportFileItem& Item, bool& Imported);

    IImportFormHost& host_;
    std::unique_ptr<TCustomIniFile> ini_;
    TPathHistoryList history_;
    std::vector<TImportFileItem> items_;
    std::string curPath_;
    std::string curCaption_;
    std::unique_ptr<IDeviceFolder> device_;
    std::string fileMask_;
    TImportSortMode sortMode_ = TImportSortMode::Date;
    std::array<bool, ImportSortModeCount> descending_{};
    int32_t previewRow_ = -1;
    std::unique_ptr<TPhotoData> previewRecord_;
    TFolderWatch* watch_;
    bool creating_ = true;
    bool reloading_ = false;
    bool running_ = false;
    bool firstShow_ = true;
    bool listed_ = false;  // a list was loaded since the dialog showed
    bool iconsShown_ = false;

    QLabel* curPathLabel_;
    QComboBox* curPathCb_;
    QPushButton* selectPathBtn_;
    QToolButton* selectDeviceBtn_;
    QMenu* deviceMenu_;
    std::array<QToolButton*, ImportSortModeCount> sortBtns_{};
    QListWidget* list_;
    TO3BitmapWindow* preview_;
    QToolButton* rot90Btn_;
    QToolButton* rot180Btn_;
    QToolButton* rot270Btn_;
    QToolButton* mirrorXBtn_;
    QToolButton* mirrorYBtn_;
    QLineEdit* toothPosEdit_;
    QLineEdit* notesEdit_;
    QCheckBox* deleteFileCk_;
    QCheckBox* askDateCk_;
    QCheckBox* closeWhenDoneCk_;
    QCheckBox* previewCk_;
    QPushButton* optionsBtn_;
    QMenu* optionsMenu_;
    QAction* recompressItem_;
    QAction* displayIconsItem_;
    QAction* allTypesItem_;
    QAction* selectAllItem_;
    QPushButton* deleteBtn_;
    QPushButton* importBtn_;
    QPushButton* closeBtn_;
    QStatusBar* statusBar_;
};

}  // namespace orbenta
