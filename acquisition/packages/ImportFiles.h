// The direct import folder: devices and programs that cannot talk to the program drop image files
// into a configured folder. TImportFileFromDrive keeps the list of importable files there,
// watches the folder (inotify through QFileSystemWatcher), tells its owner when the list changed,
// loads a listed file as an image and deletes it after a successful import. TImportFiles is the
// generic part: the list, the image preparation and the activation protocol. Main thread only.
//
// A burst of changes (a thousand files dropped at once) gives one rescan: change events within
// the rescan delay are merged. A file is listed only once two looks in a row find it unchanged and
// nobody holds a lock on it, so a file still being written is taken once it is still; a file that
// stays locked is given up after LockedFileWaitMs and looked at again after the next change.
//
// The folder is opened once on activation and every file is listed, read and deleted through it,
// so that a folder renamed or replaced meanwhile does not change where files come from. It is
// opened one name at a time from the root, never through a link another user could have put
// there: a folder below one that another user can change is refused, as that user could swap it
// for any folder of this user's. Files are taken from no folder in another user's home, and only
// when they are this user's own or the practice's group may write them; only the file that was
// read is deleted.
#pragma once

#include <sys/types.h>

#include <QFileSystemWatcher>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/packages/FileDbItem.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/GlobalMemory.h"


namespace orbenta {

class TImportFiles {
public:
    TImportFiles() = default;
    TImportFiles(const TImportFiles&) = delete;
    TImportFiles& operator=(const TImportFiles&) = delete;
    virtual ~TImportFiles() = default;

    // Activation: Open (whose exceptions reach the caller), Scan. Deactivation keeps only the
    // items marked Failed, so that an unchanged file is not offered again, then Stop.
    void SetActive(bool Active);
    bool Active() const { return active_; }

    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    TFileDbItem& GetItem(int32_t Index) { return *items_.at(static_cast<size_t>(Index)); }
    // Enters a new file, or replaces a listed one of the same path whose time or size differ;
    // false (the item not taken) for an unchanged listed file.
    bool AddItem(std::unique_ptr<TFileDbItem> Item);
    TFileDbItem* FindItem(const std::string& Path) const;
    // After loading: an encoded image (Format 1) is decoded into a DIB when DecodeFiles is set,
    // else a gray one is replaced by its lossless gray JPEG; an exactly gray DIB (Format 2)
    // becomes an 8-bit one.
    void PrepareImage(HGLOBAL& Image, int32_t& Format, int32_t Flag);
    bool DecodeFiles = true;

    virtual void Open() = 0;
    virtual void Stop() = 0;
    virtual void Scan() = 0;
    // By the extension, letter case ignored.
    virtual bool IsImportable(const std::string& FileName);
    // Deletes the file Item describes and forgets the listed item of its path; false when it
    // cannot be deleted or another file took its name (which stays).
    virtual bool DeleteImported(const TFileDbItem& Item) = 0;
    // The file as an image handle (Format 1 an encoded file, 2 a packed DIB), prepared; errors
    // pass to the caller.
    virtual HGLOBAL LoadImage(TFileDbItem& Item, int32_t& Format, int32_t Flag, TDateTime& DateTime) = 0;

protected:
    void ClearItems();
    // Forgets the listed item of Path.
    void RemoveItem(const std::string& Path);
    // Removes every item for which Drop holds, in one pass.
    void RemoveItemsIf(const std::function<bool(const TFileDbItem&)>& Drop);

private:
    std::vector<std::unique_ptr<TFileDbItem>> items_;
    std::map<std::string, TFileDbItem*> byPath_;
    bool active_ = false;
};

// How the program reads an image file already opened for reading (Fd; Path names it in reports):
// the handle, its Format and the file's date; raises when the file cannot be read as an image.
using TImageFileLoader =
    std::function<HGLOBAL(int Fd, const std::string& Path, int32_t& Format, TDateTime& DateTime)>;

class TImportFileFromDrive : public TImportFiles {
public:
    // Delays: after a change event, between looks at files not yet still, and the longest time a
    // locked file is waited for.
    static constexpr int32_t RescanDelayMs = 200;
    static constexpr int32_t LookIntervalMs = 100;
    static constexpr int32_t LockedFileWaitMs = 1000;

    TImportFileFromDrive();
    // Stops watching first.
    ~TImportFileFromDrive() override;

    // The program's own import folder: "Orbenta/DirectImport" in the user's data folder.
    static std::string OwnFolder();
    // OwnFolder, made when missing; empty when it cannot be made.
    static std::string MakeOwnFolder();
    // Raises when files may not be taken from Folder: a folder on its way can be changed by
    // another user, or it is the home folder of another user or lies in one. A folder that does
    // not exist passes.
    static void CheckFolder(const std::string& Folder);
    // The folder opened, as the system names it now; the configured one while none is open.
    std::string OpenedFolder() const;

    // Takes effect at the next activation; an active watcher of another folder stops.
    void SetFolder(const std::string& Folder);
    const std::string& Folder() const { return folder_; }
    // The automatic mode: the folder is watched only when set.
    void SetEnabled(bool Enabled);
    bool Enabled() const { return enabled_; }
    // Whether the open folder is the one OwnFolder names (a real folder of this user, no link).
    bool IsOwnFolder() const;

    // Opens the folder: raises when none is set, it does not exist or CheckFolder refuses it.
    void Open() override;
    void Stop() override;
    void Scan() override;
    bool DeleteImported(const TFileDbItem& Item) override;
    // Reads the file through the open folder: raises when it is neither this user's own nor one
    // the practice's group may write. Item describes the file read from then on.
    HGLOBAL LoadImage(TFileDbItem& Item, int32_t& Format, int32_t Flag, TDateTime& DateTime) override;

    // What one look at a file saw.
    struct TLook {
        int64_t Size = 0;
        timespec Time{};
        dev_t Device = 0;
        ino_t Inode = 0;
        bool Locked = false;
        bool SameFile(const TLook& Other) const
        {
            return Size == Other.Size && Time.tv_sec == Other.Time.tv_sec && Time.tv_nsec == Other.Time.tv_nsec &&
                   Device == Other.Device && Inode == Other.Inode;
        }
    };
    // The file that Item's name holds now; Locked when it is gone, no regular file, or someone
    // holds a lock on it.
    TLook LookAt(const TFileDbItem& Item) const;

    // Forgets the listed Item, whose file changed or is locked, and lists it again once it stays
    // still.
    void LookAgain(const TFileDbItem& Item);

    // Reads the folder again: files gone are removed, files still and unlocked are added; files
    // not yet still are looked at again after LookIntervalMs. OnChanged when the list changed.
    void Rescan();

    // Called after the list changed; never while it runs already.
    std::function<void(TImportFileFromDrive& Sender)> OnChanged;
    // Set by the main window: the program's image file reader.
    TImageFileLoader ImageFileLoader;
    // Asks whether a write-protected file may be deleted all the same (language text 1016).
    std::function<bool(const std::string& Path)> ConfirmDeleteReadOnly;

private:
    struct TPending {
        TLook Last;
        std::chrono::steady_clock::time_point LockedSince{};
    };

    void FolderChanged();
    void StartWatching();
    void StopWatching();
    // Every importable regular file of the folder with what a look saw, in the listing's order;
    // Lock also tells whether someone holds a lock on the files that Lock accepts.
    std::vector<std::pair<std::string, TLook>> ListFolder(const std::function<bool(const std::string&)>& Lock);
    // A look at the regular file Name of the open folder (none for anything else); Lock also
    // tests for a lock.
    std::optional<TLook> LookAtName(const std::string& Name, bool Lock) const;
    std::unique_ptr<TFileDbItem> NewItem(const std::string& Name, const TLook& Look) const;
    void NotifyChanged();

    std::string folder_;
    TUniqueFd folderFd_;
    std::string lastFolder_;
    std::string currentFolder_;
    bool enabled_ = false;
    bool inHandler_ = false;
    bool changedInHandler_ = false;
    QFileSystemWatcher watcher_;
    QTimer rescanTimer_;
    QTimer lookTimer_;
    std::map<std::string, TPending> pending_;
    // Files that stayed locked too long, as they were then; looked at again after a change event.
    std::map<std::string, TLook> givenUp_;
};

}  // namespace orbenta
