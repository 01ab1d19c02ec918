// Direct image import: image files that a device or another program drops into a watched folder
// become images of the open patient (or of the open X-ray input form), and each file is deleted
// once its image is safely stored or handed to the form. The watcher reports new files through
// the file system's notification (inotify); in manual mode the user starts an import with the
// button. Files are imported and deleted without a question only in automatic mode and in the
// program's own import folder; in any other folder the user is asked first.
//
// A batch runs one file per turn of the event loop, so that the window stays usable and shows the
// progress; it ends when the patient or the target it was started for changes, and the files left
// then are not imported for another patient by themselves.
#pragma once

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    // The open patient's identity; another patient gives another text.
    virtual std::string CurrentPatientKey() = 0;
    // The patient's caption by the user's rights.
    virtual std::string PatientCaption() = 0;
    // Yes (true) or No to the information box.
    virtual bool Confirm(const std::string& Text) = 0;
    // The open X-ray input form takes the image (the block becomes the form's when true); the
    // form stores it for its patient or asks before it is given up.
    virtual bool AddImageToInputForm(HGLOBAL& Image, int32_t Kind, double PixelSize) = 0;
    // Stores the image, made at Created, for the open patient; true once stored (the block is
    // then the store's).
    virtual bool InsertPhoto(HGLOBAL& Image, int32_t Kind, TDateTime Created) = 0;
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
    // Done of Total files of a batch imported; Total 0 when the batch has ended.
    virtual void ShowProgress(int32_t Done, int32_t Total) = 0;
};

class TDirectImport {
public:
    explicit TDirectImport(IDirectImportHost& Host);

    TImportFileFromDrive& Watcher() { return watcher_; }

    // Settings to the watcher and the button; the watcher watches exactly while a patient is
    // open, a folder is set and automatic mode is on.
    void ApplyDirectImportSettings();
    // Starts a batch of the waiting files (see the .cpp); nothing while one runs.
    void ImportFromFolder();
    // Whether a batch runs.
    bool Importing() const { return batch_.has_value(); }
    // The watcher's callback: imports when files wait.
    void OnDirectImportFiles();
    // The window's message 0x8012 (also after every modal dialog): a batch held up by a dialog
    // goes on, or files waiting are imported.
    void OnImportMessage();
    // The button: a fresh scan, then the import.
    void DirectImportBtnClick();
    // The folder item: choose a folder; a chosen one is written.
    void ImportFilesSetPathItemClick();
    // The manual and automatic items.
    void SetAutomatic(bool Automatic);

private:
    struct TBatch {
        // The files, in import order, with what the first look saw of each.
        std::vector<TFileDbItem> Items;
        std::vector<TImportFileFromDrive::TLook> FirstLooks;
        size_t Next = 0;
        // Files given back to the watcher to be listed again once still.
        std::vector<std::string> LookedAgain;
        std::chrono::steady_clock::time_point Started;
        // Whom and where the files go to.
        std::string PatientKey;
        bool ToInputForm = false;
        std::function<void(TImportFileFromDrive&)> Callback;
    };

    // Imports the batch's next file, then lets the event loop run before the one after.
    void ImportNext();
    // Whether the batch still imports for the patient and the target it was started for.
    bool BatchTargetUnchanged() const;
    // Ends the batch; with SetAside the files not yet imported are marked failed, so that nothing
    // imports them for another patient by itself.
    void EndBatch(bool SetAside);
    void MarkFailed(const std::string& Path);
    void ImportItem(TFileDbItem Item, const TImportFileFromDrive::TLook& FirstLook);

    IDirectImportHost& host_;
    TImportFileFromDrive watcher_;
    TDirectImportSettings settings_;
    std::optional<TBatch> batch_;
    QTimer stepTimer_;
};

// The role function of the direct import.
inline constexpr int32_t DirectImportFunction = 3007;

}  // namespace orbenta
