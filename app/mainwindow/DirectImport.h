// Direct image import: image files that a device or another program drops into a watched folder
// become images of the open patient (or of the open X-ray input form), and each file is deleted
// once its image is safely stored. The watcher reports new files through the file system's
// notification (inotify); in manual mode the user starts an import with the button. Files are
// imported and deleted without a question only in automatic mode and in the program's own import
// folder; in any other folder the user is asked first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "acquisition/packages/ImportFiles.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// The settings the import follows. The folder and the mode are this user's settings on this
// workstation, never values other users can change (the database, the shared folder).
struct TDirectImportSettings {
    std::string Path;        // ImportFilesPath
    bool Automatic = false;  // ImportFilesAutomatic
    bool Recompress = true;  // ImportRecompress (importdlg)
};

// What the import needs of the main window and the program around it.
class IDirectImportHost {
public:
    virtual ~IDirectImportHost() = default;
    virtual bool IsPatientOpen() = 0;
    // The role function, silently.
    virtual bool IsFunctionAllowed(int32_t Function) = 0;
    virtual bool IsModalDialogOpen() = 0;
    virtual bool HasXrayInputForm() = 0;
    virtual bool IsMeasureToolBoxOpen() = 0;
    virtual int32_t CurrentClinicID() = 0;
    // The patient's caption by the user's rights.
    virtual std::string PatientCaption() = 0;
    // Yes (true) or No to the information box.
    virtual bool Confirm(const std::string& Text) = 0;
    // The open X-ray input form takes the image (the block becomes the form's when true). The
    // form stores it later: the source file may go only when a copy of it is kept elsewhere.
    virtual bool AddImageToInputForm(HGLOBAL& Image, int32_t Kind, double PixelSize) = 0;
    // Stores the image, made at Created, for the open patient; true once stored (the block is
    // then the store's).
    virtual bool InsertPhoto(HGLOBAL& Image, int32_t Kind, TDateTime Created) = 0;
    // A copy of the file in the last-image keeper; true when the copy was written.
    virtual bool KeepCopy(const std::string& FileName) = 0;
    virtual TDirectImportSettings ReadSettings() = 0;
    virtual void WriteImportPath(const std::string& Path) = 0;
    virtual void WriteAutomatic(bool Automatic) = 0;
    // The folder dialog ("Select Direct Import folder") starting in Start; none when cancelled.
    virtual std::optional<std::string> ChooseFolder(const std::string& Start) = 0;
    // The button's hint and image (63 automatic, 62 manual).
    virtual void ShowButtonState(const std::string& Hint, bool Automatic) = 0;
    // Posts the window's "import waiting files" message (0x8012).
    virtual void PostImportMessage() = 0;
    // The application error box of the active window.
    virtual void ShowErrorBox(const std::string& Text) = 0;
    // Waits between two looks at a file that is still being written.
    virtual void Pause(int32_t Milliseconds) = 0;
};

class TDirectImport {
public:
    explicit TDirectImport(IDirectImportHost& Host);

    TImportFileFromDrive& Watcher() { return watcher_; }

    // Settings to the watcher and the button; the watcher watches exactly while a patient is
    // open, a folder is set and automatic mode is on.
    void ApplyDirectImportSettings();
    // The import loop (see the .cpp).
    void ImportFromFolder();
    // The watcher's callback: imports when files wait.
    void OnDirectImportFiles();
    // The window's message 0x8012.
    void OnImportMessage();
    // The button: a fresh scan, then the import.
    void DirectImportBtnClick();
    // The folder item: choose a folder; a chosen one is written.
    void ImportFilesSetPathItemClick();
    // The manual and automatic items.
    void SetAutomatic(bool Automatic);

private:
    // Waits until the file's size and time stay still between two looks and nobody holds a lock
    // on it; false after about a second of changes.
    bool WaitUntilWritten(const TFileDbItem& Item);
    void MarkFailed(const std::string& Path);
    void ImportItem(int32_t Index);

    IDirectImportHost& host_;
    TImportFileFromDrive watcher_;
    TDirectImportSettings settings_;
};

// The role function of the direct import.
inline constexpr int32_t DirectImportFunction = 3007;

}  // namespace orbenta
