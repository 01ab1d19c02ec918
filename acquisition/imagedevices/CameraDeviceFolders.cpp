/*
 * Presents the folders of cameras as device folders that can be listed, read and deleted from. A
 * path string carries the device identifier and the camera folder; it is parsed, its owner is
 * checked with the backend, and the camera is then opened and walked down level by level. Folders
 * and SubFolders hand out such paths, and SubFolders and Open take them back. An opened folder
 * holds on to the root item, so the camera stays open while files are read through it.
 */
#include "acquisition/imagedevices/CameraDeviceFolders.h"

#include <QByteArray>
#include <QUrl>

#include <map>

#include "acquisition/imagedevices/GphotoDevices.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

constexpr std::string_view CameraPathPrefix = "camera:";

struct TCameraFolderAddress {
    std::string DeviceId;
    std::string Folder;  // "/" or "/DCIM/100CANON"
};

// Splits at the first slash after the prefix, which works because a slash inside the identifier is
// percent-encoded: "camera:a%2Fb/DCIM" gives the device "a/b" and the folder "/DCIM". Without a
// slash the folder is "/"; a path without the prefix or with an empty identifier gives none.
std::optional<TCameraFolderAddress> ParseCameraFolderPath(const std::string& Path)
{
    if (!Path.starts_with(CameraPathPrefix)) return std::nullopt;
    const std::string rest = Path.substr(CameraPathPrefix.size());
    const size_t slash = rest.find('/');
    const std::string encoded = rest.substr(0, slash);
    if (encoded.empty()) return std::nullopt;
    TCameraFolderAddress address;
    address.DeviceId = QUrl::fromPercentEncoding(QByteArray::fromStdString(encoded)).toStdString();
    address.Folder = slash == std::string::npos ? "/" : rest.substr(slash);
    return address;
}

// Empty parts are dropped, so "/DCIM/100CANON" gives "DCIM" and "100CANON", and "/" gives nothing.
std::vector<std::string> FolderParts(const std::string& Folder)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= Folder.size()) {
        // Without another slash find returns npos, and min turns that into the end of the text.
        // The next start then lies past the end and stops the loop.
        const size_t end = std::min(Folder.find('/', start), Folder.size());
        if (end > start) parts.push_back(Folder.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool IsFolderItem(IImageDeviceItem& Item) { return (Item.ItemType() & WiaItemTypeFolder) != 0; }

// The system-time words of an item as a date and time; 0 when they are missing or no date.
TDateTime ItemDateTime(IImageDeviceItem& Item)
{
    const std::optional<std::vector<uint16_t>> words = Item.ItemTime();
    TDateTime result = 0;
    if (!words || words->size() < 7) return 0;
    const auto& w = *words;
    // The words follow the system-time order, with the day of the week at w[2], which is left out
    // here. Milliseconds are optional: seven words are enough.
    if (!TryEncodeDateTime(w[0], w[1], w[3], w[4], w[5], w[6], w.size() > 7 ? w[7] : 0, result)) return 0;
    return result;
}

// Collects a banded transfer into memory.
class TTransferCollector : public IImageDataCallback {
public:
    HRESULT BandedDataCallback(int32_t Message, int32_t, int32_t, int32_t Offset, int32_t Length,
                               const uint8_t* Buffer) override
    {
        // Header and termination messages carry no file content and are answered with success, so
        // the transfer goes on.
        if (Message != IT_MSG_DATA || Length <= 0 || Buffer == nullptr) return S_OK;
        // Bands come in order; one that would leave a gap is refused rather than padded.
        if (Offset < 0 || static_cast<size_t>(Offset) != Bytes.size()) return E_INVALIDARG;
        // The length collected so far is also the offset the next band must have.
        Bytes.append(reinterpret_cast<const char*>(Buffer), static_cast<size_t>(Length));
        return S_OK;
    }
    std::string Bytes;
};

// Files are addressed by key through items_, which holds the camera items of the latest listing.
// Reading and deleting both go through Find, so they also work on a folder that has not been
// listed yet.
class TCameraDeviceFolder : public IDeviceFolder {
public:
    TCameraDeviceFolder(TImageDeviceItemPtr Root, TImageDeviceItemPtr Folder)
        : root_(std::move(Root)), folder_(std::move(Folder))
    {
    }

    std::vector<TDeviceFileInfo> ListFiles(const std::function<void(int32_t Done)>& Progress) override
    {
        items_.clear();
        std::vector<TDeviceFileInfo> files;
        for (const TImageDeviceItemPtr& item : folder_->Children()) {
            if (IsFolderItem(*item)) continue;
            TDeviceFileInfo file;
            file.Name = item->ItemName().value_or(std::string());
            file.Key = file.Name;
            file.Date = ItemDateTime(*item);
            if (const std::optional<int32_t> size = item->ItemSize()) file.Size = *size;
            items_[file.Key] = item;
            files.push_back(std::move(file));
            // Progress gets the number of files so far, without a total. Find lists with an empty
            // function, hence the test.
            if (Progress) Progress(static_cast<int32_t>(files.size()));
        }
        return files;
    }

    std::string ReadFile(const TDeviceFileInfo& File) override
    {
        const TImageDeviceItemPtr item = Find(File);
        if (!item) throw Exception(Format("Could not parse path of file '%s': %s", File.Name, "the file is gone"));
        // A file of no bytes has nothing to transfer (and cameras fail to transfer it).
        if (item->ItemSize() == 0) return {};
        // An unknown size is not 0, so such a file is still transferred.
        TTransferCollector collector;
        // Any answer other than S_OK counts as a failure, even another success code, because the
        // content could be incomplete.
        if (const HRESULT result = item->BandedTransfer(collector); result != S_OK)
            throw Exception(Format("Error getting stream of file '%s': %s", File.Name, ImageDeviceResultText(result)));
        // A member of a local is not moved by itself on return; without the move the whole file
        // would be copied.
        return std::move(collector.Bytes);
    }

    bool DeleteFile(const TDeviceFileInfo& File) override
    {
        const TImageDeviceItemPtr item = Find(File);
        if (!item || item->DeleteItem() < 0) return false;
        // A deleted file must leave the map, or a later Find would return its item without asking
        // the camera.
        items_.erase(File.Key);
        return true;
    }

private:
    TImageDeviceItemPtr Find(const TDeviceFileInfo& File)
    {
        // An unknown key triggers one fresh listing, which rebuilds items_; a key still unknown
        // after that gives null.
        if (!items_.contains(File.Key)) ListFiles({});
        const auto found = items_.find(File.Key);
        return found == items_.end() ? nullptr : found->second;
    }

    TImageDeviceItemPtr root_;  // keeps the camera open
    TImageDeviceItemPtr folder_;
    std::map<std::string, TImageDeviceItemPtr> items_;
};

// The camera's root and the folder item of Address; raises when either is gone.
std::pair<TImageDeviceItemPtr, TImageDeviceItemPtr> OpenCameraFolder(IImageDeviceBackend& Backend,
                                                                    const TCameraFolderAddress& Address)
{
    TImageDeviceItemPtr root;
    // Success without a root item is treated as E_FAIL, so the loop below can rely on having a
    // root.
    if (const HRESULT result = Backend.CreateDevice(Address.DeviceId, root); result < 0 || !root)
        throw Exception("Error parsing path: " + ImageDeviceResultText(result < 0 ? result : E_FAIL));
    // For the folder "/" there are no parts to walk, and root and folder are the same item.
    TImageDeviceItemPtr folder = root;
    for (const std::string& part : FolderParts(Address.Folder)) {
        TImageDeviceItemPtr next;
        for (const TImageDeviceItemPtr& child : folder->Children())
            if (IsFolderItem(*child) && child->ItemName() == part) {
                next = child;
                break;
            }
        if (!next) throw Exception(Format("Error parsing path: the camera has no folder %s", Address.Folder));
        folder = std::move(next);
    }
    return {std::move(root), std::move(folder)};
}

}  // namespace

// The encoding turns ":" into "%3A" and "/" into "%2F", so the first slash of the result always
// begins the folder. A folder given without its leading slash gets one.
std::string CameraFolderPath(const std::string& DeviceId, const std::string& Folder)
{
    const QByteArray id = QUrl::toPercentEncoding(QString::fromStdString(DeviceId));
    return std::string(CameraPathPrefix) + id.toStdString() + (Folder.starts_with('/') ? Folder : "/" + Folder);
}

TCameraDeviceFolderSource::TCameraDeviceFolderSource(std::unique_ptr<IImageDeviceBackend> Backend)
    : backend_(Backend ? std::move(Backend) : std::make_unique<TGphotoBackend>())
{
}

std::vector<TDeviceFolderEntry> TCameraDeviceFolderSource::Folders()
{
    std::vector<TDeviceFolderEntry> folders;
    // A backend passed in may report other kinds of device, so the list is narrowed to cameras.
    for (const TImageDeviceDescription& device : backend_->Devices(true))
        if (device.Type == StiDeviceTypeDigitalCamera) folders.push_back({device.Name, CameraFolderPath(device.Id, "/")});
    return folders;
}

std::vector<TDeviceFolderEntry> TCameraDeviceFolderSource::SubFolders(const std::string& Path)
{
    std::vector<TDeviceFolderEntry> folders;
    const std::optional<TCameraFolderAddress> address = ParseCameraFolderPath(Path);
    // A path of another kind gives an empty list, while a camera or folder that cannot be opened
    // raises from OpenCameraFolder.
    if (!address || !backend_->Owns(address->DeviceId)) return folders;
    const auto [root, folder] = OpenCameraFolder(*backend_, *address);
    // The top folder becomes an empty base, so its children read "/DCIM" and not "//DCIM".
    const std::string base = address->Folder == "/" ? std::string() : address->Folder;
    for (const TImageDeviceItemPtr& child : folder->Children()) {
        if (!IsFolderItem(*child)) continue;
        const std::string name = child->ItemName().value_or(std::string());
        folders.push_back({name, CameraFolderPath(address->DeviceId, base + "/" + name)});
    }
    return folders;
}

std::unique_ptr<IDeviceFolder> TCameraDeviceFolderSource::Open(const std::string& Path)
{
    const std::optional<TCameraFolderAddress> address = ParseCameraFolderPath(Path);
    // Null means that the path does not belong to this source; a path that does but cannot be
    // opened raises instead.
    if (!address || !backend_->Owns(address->DeviceId)) return nullptr;
    auto [root, folder] = OpenCameraFolder(*backend_, *address);
    return std::make_unique<TCameraDeviceFolder>(std::move(root), std::move(folder));
}

}  // namespace orbenta
