// Folders of devices that have no path in the file system (the storage of a camera or a phone
// over PTP or MTP, other virtual folders of the desktop), which the image import lists, reads and
// cleans up like ordinary folders. Sources of such folders register here: the acquisition host's
// cameras through libgphoto2 (installed by the main window), then GIO's virtual file systems,
// which are always asked last. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

// One file of a device folder.
struct TDeviceFileInfo {
    std::string Name;   // as the device names it
    std::string Key;    // finds the file again in its folder
    TDateTime Date = 0;  // local time; 0 when the device gives none
    int64_t Size = -1;   // bytes; -1 when the device does not say
};

// A folder the import can read: its caption (a device's name, a folder's own name; the folder
// box shows them joined by "/") and the path it is opened by.
struct TDeviceFolderEntry {
    std::string Caption;
    std::string Path;
};

class IDeviceFolder {
public:
    virtual ~IDeviceFolder() = default;
    // The files of the folder (not its sub-folders) in the device's order; Progress is called
    // with the number handled so far after each, as devices can take a while per file. Raises
    // Exception when the folder cannot be listed.
    virtual std::vector<TDeviceFileInfo> ListFiles(const std::function<void(int32_t Done)>& Progress) = 0;
    // The file's bytes; raises Exception with the device's reason.
    virtual std::string ReadFile(const TDeviceFileInfo& File) = 0;
    // Deletes the file on the device without asking anyone; false when it stays.
    virtual bool DeleteFile(const TDeviceFileInfo& File) = 0;
};

class IDeviceFolderSource {
public:
    virtual ~IDeviceFolderSource() = default;
    // The device folders it offers now (a device's top folder each).
    virtual std::vector<TDeviceFolderEntry> Folders() = 0;
    // The folders inside one of its folders.
    virtual std::vector<TDeviceFolderEntry> SubFolders(const std::string& Path) = 0;
    // None when Path is not a folder of this source; raises Exception when it is one that cannot
    // be opened.
    virtual std::unique_ptr<IDeviceFolder> Open(const std::string& Path) = 0;
};

// Ends the registration of its source when released.
class TDeviceFolderRegistration {
public:
    explicit TDeviceFolderRegistration(const IDeviceFolderSource* Source) : source_(Source) {}
    ~TDeviceFolderRegistration();
    TDeviceFolderRegistration(const TDeviceFolderRegistration&) = delete;
    TDeviceFolderRegistration& operator=(const TDeviceFolderRegistration&) = delete;

private:
    const IDeviceFolderSource* source_;
};

// Sources registered later are asked first.
std::unique_ptr<TDeviceFolderRegistration> RegisterDeviceFolderSource(std::shared_ptr<IDeviceFolderSource> Source);

// The folders of every source, the registered ones first.
std::vector<TDeviceFolderEntry> DeviceFolders();
std::vector<TDeviceFolderEntry> DeviceSubFolders(const std::string& Path);
// The first source's folder of Path; none when no source knows it (a file-system path, or a device
// that is gone).
std::unique_ptr<IDeviceFolder> OpenDeviceFolder(const std::string& Path);

// The device folder of Path; when that no longer opens (a camera plugged into another port has
// another address), the folder found by walking the devices and their folders: at each level the
// folder whose path begins Path, else the first whose caption begins what is left of DisplayPath
// (the captions on the way joined by "/", letter case ignored). None when neither finds one.
std::unique_ptr<IDeviceFolder> FindDeviceFolder(const std::string& Path, const std::string& DisplayPath);

// The files the import offers: all of them with DisplayAllFileTypes, else those whose extension
// is an importable image type. Status receives the progress texts as the listing goes. Raises
// "Error initializing enumeration of current folder" when the folder cannot be listed.
std::vector<TDeviceFileInfo> LoadDeviceFolderItems(IDeviceFolder& Folder, bool DisplayAllFileTypes,
                                                   const std::function<void(const std::string&)>& Status);

// Reads the file as a file of the file system: its bytes go into a file named after it in the
// user's private temporary folder, Read gets that file's path, and the file is deleted afterwards,
// also when Read raises. A file of no bytes is no image: false, Read is not called.
bool ReadDeviceFileThroughTemp(IDeviceFolder& Folder, const TDeviceFileInfo& File,
                               const std::function<void(const std::string& TempFile)>& Read);

}  // namespace orbenta
