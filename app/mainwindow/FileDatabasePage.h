// The file-database page of the main window: the open patient's files with their date, the notes
// of the selected file, the import button, and the list's pop-up menu (open, delete, open the
// folder in the desktop's file manager, properties). Files dropped from the desktop's file manager
// are copied in like imported ones. GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwindow/PatientMediaFiles.h"

class QAction;
class QListWidget;
class QMenu;
class QMimeData;
class QPlainTextEdit;

namespace orbenta {

// What the page asks of the main window.
class IFileDatabaseHost {
public:
    virtual ~IFileDatabaseHost() = default;
    // The open patient's folder; empty without a patient or a data folder.
    virtual std::string PatientFolder() = 0;
    // The current role may use the function (for Date, when given).
    virtual bool IsFunctionAllowed(int32_t Function) = 0;
    virtual bool IsFunctionAllowedFor(int32_t Function, TDateTime Date) = 0;
    // The files of the folder changed: the counts of the status-view buttons follow.
    virtual void FilesChanged() = 0;
    // The selection changed: the commands that act on it follow.
    virtual void SelectionChanged() = 0;
    virtual void PlaySound(const std::string& FileName) = 0;
    // Starts Program with the arguments, never through a shell; false when it did not start.
    virtual bool StartProgram(const std::string& Program, const std::vector<std::string>& Arguments) = 0;
    // The file the user chose to import; none on cancel.
    virtual std::optional<std::string> ChooseImportFile(const std::string& Title) = 0;
};

// The local files a drop carries, as absolute paths (file URLs only; other URLs are left out).
std::vector<std::string> DroppedLocalFiles(const QMimeData& Data);

// Which drops the main window takes: files from the desktop's file manager on the file-database
// (6) and CT (8) pages of an open patient, dragged bitmaps on the other pages of an open patient,
// nothing without a patient.
struct TDropAcceptance {
    bool Files = false;
    bool Bitmaps = false;
    bool operator==(const TDropAcceptance&) const = default;
};
TDropAcceptance DropAcceptance(bool PatientOpen, int32_t ViewMode);

class TFileDatabasePage : public QWidget {
public:
    // Host (not owned) must outlive the page.
    explicit TFileDatabasePage(IFileDatabaseHost& Host, QWidget* Parent = nullptr);
    ~TFileDatabasePage() override;

    // Lists the patient's files again and empties the notes.
    void ListFiles();
    const std::vector<TFileDbItem>& Items() const { return items_; }
    // The selected entry; none when nothing is selected.
    const TFileDbItem* SelectedItem() const;
    void SelectItem(int Index);

    // Copies the files into the patient's folder like imported ones; nothing without role
    // function 3029. True when one was copied.
    bool AddFiles(const std::vector<std::string>& Files);
    // The import button: the user chooses a file, which is copied in.
    void ImportFile();
    // The delete command of the page: the selected file and its companion, after the role check
    // and the question. True when deleted.
    bool DeleteSelectedFile();
    void OpenSelectedFile();
    void OpenFolder();
    // The notes dialog of the selected entry; on OK the notes are written.
    void EditSelectedNotes();

    // Enables the pop-up's items for the entry under Pos (list coordinates) after selecting it.
    void PreparePopup(QPoint Pos);
    QMenu* Popup() const { return popup_; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ShowNotes();
    void ReportError(const std::string& Text);

    IFileDatabaseHost& host_;
    QListWidget* list_;
    QPlainTextEdit* notes_;
    QMenu* popup_;
    QAction* openItem_;
    QAction* deleteItem_;
    QAction* explorerItem_;
    QAction* propertiesItem_;
    std::vector<TFileDbItem> items_;
};

}  // namespace orbenta
