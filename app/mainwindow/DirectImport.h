// Direct image import: image files that a device or another program drops into a watched folder
// become images of the open patient (or of the open X-ray input form), and each file is deleted
// once its image is safely stored. The watcher reports new files through the file system's
// notification (inotify); in manual mode the user starts an import with the button. Files are
// imported and deleted without a question only in automatic mode and in the program's own import
// folder; in any other folder the user is asked first.
#pragma once

#include <QObject>
#include <QFileSystemWatcher>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// The watched folder and its files, newest scan first in name order. The folder is opened once on
// activation and its files are opened through it, so that a folder renamed or replaced meanwhile
// does not change where files come from. Only regular files are listed; a file is read and deleted
// only when it is this user's own or the practice's group may write it (PracticeGroup).
class TImportFileFromDrive : public QObject {
public:
    struct TItem {
        std::string FileName;  // full path, as messages name it
        std::string Name;      // its entry in the folder
        bool Failed = false;   // could not be read or was not to be taken; later imports skip it
        // The file LoadFile read: the only one RemoveFile deletes.
        dev_t Device = 0;
        ino_t Inode = 0;
    };

    TImportFileFromDrive();

    // The program's own import folder: "Orbenta/DirectImport" in the user's data folder.
    static std::string OwnFolder();
    // OwnFolder, made when missing; empty when it cannot be made.
    static std::string MakeOwnFolder();
    // Raises Exception when files may not be taken from Folder: it is the home folder of another
    // user or lies in one. A folder that does not exist passes.
    static void CheckFolder(const std::string& Folder);

    // A new folder takes effect at the next activation (an active watcher stops).
    void SetFolder(const std::string& Folder);
    const std::string& Folder() const { return folder_; }
    bool Recompress = true;

    // Watching: starting opens the folder (CheckFolder's Exception leaves the watcher inactive)
    // and rescans it; stopping forgets the files.
    void SetActive(bool Active);
    bool Active() const { return active_; }
    // Whether changes of the folder are reported (OnNewFiles) while active.
    void SetEnabled(bool Enabled);
    // Whether the open folder is the one OwnFolder names (a real folder of this user, no link).
    bool IsOwnFolder() const;

    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    TItem& GetItem(int32_t Index) { return items_.at(static_cast<size_t>(Index)); }
    // Reads the folder again; items already known keep their failed mark.
    void Rescan();
    // The file's size and time, when it is a regular file nobody holds a lock on (else not
    // Readable): two equal looks a pause apart tell that a device has finished writing it.
    struct TLook {
        bool Readable = false;
        off_t Size = 0;
        timespec Time{};
        bool operator==(const TLook& Other) const
        {
            return Readable == Other.Readable && Size == Other.Size && Time.tv_sec == Other.Time.tv_sec &&
                   Time.tv_nsec == Other.Time.tv_nsec;
        }
    };
    TLook LookAt(const TItem& Item) const;

    // The file as an image: a DIB (kind 2), or with Recompress off a JPEG or JPEG 2000 file as it
    // is (kind 1 or 4); PixelSize in micrometres from the image (0: not known); Created the file's
    // modification time. Remembers on the item which file was read. Raises Exception when the file
    // may not be taken or cannot be read as an image.
    HGLOBAL LoadFile(TItem& Item, int32_t& Kind, double& PixelSize, TDateTime& Created) const;
    // Deletes the file that LoadFile read and forgets its item; raises Exception with the reason
    // (also when another file took its name meanwhile, which stays).
    void RemoveFile(const TItem& Item);

    // Called when the folder changed and files wait.
    std::function<void()> OnNewFiles;

private:
    void FolderChanged();

    std::string folder_;
    TUniqueFd folderFd_;
    bool active_ = false;
    bool enabled_ = false;
    std::vector<TItem> items_;
    QFileSystemWatcher watcher_;
};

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
    bool WaitUntilWritten(const TImportFileFromDrive::TItem& Item);
    void ImportItem(int32_t Index);

    IDirectImportHost& host_;
    TImportFileFromDrive watcher_;
    TDirectImportSettings settings_;
};

// The role function of the direct import.
inline constexpr int32_t DirectImportFunction = 3007;

}  // namespace orbenta
