/*
 * Reaches cameras through libgphoto2, from finding them to listing, transferring, taking and
 * deleting pictures. Devices builds an identifier from model and port, and CreateDevice takes it
 * apart again to open the camera and return its root item. Further items come from Children or
 * TakePicture and share one camera object, which closes the connection when the last of them goes.
 * The library functions are called through tables filled at run time, so GphotoLoaded must have
 * succeeded before a camera object is made. Library status codes are turned into HRESULTs on the
 * way out.
 */
#include "acquisition/imagedevices/GphotoDevices.h"

#include <gphoto2/gphoto2.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>

#include "acquisition/imagedevices/DeviceLibraryReplies.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

// libgphoto2 and its port library are loaded where a camera is first asked for: linked, they would
// be mapped and linked at every start of the program.
#define OB_GPHOTO_ENTRIES(X)                                      \
    X(ContextNew, gp_context_new)                                 \
    X(CameraExit, gp_camera_exit)                                 \
    X(CameraUnref, gp_camera_unref)                               \
    X(ContextUnref, gp_context_unref)                             \
    X(ListNew, gp_list_new)                                       \
    X(CameraFolderListFolders, gp_camera_folder_list_folders)     \
    X(ListReset, gp_list_reset)                                   \
    X(CameraFolderListFiles, gp_camera_folder_list_files)         \
    X(ListFree, gp_list_free)                                     \
    X(FileNew, gp_file_new)                                       \
    X(FileUnref, gp_file_unref)                                   \
    X(CameraFileGet, gp_camera_file_get)                          \
    X(FileGetDataAndSize, gp_file_get_data_and_size)              \
    X(CameraCapture, gp_camera_capture)                           \
    X(CameraFileDelete, gp_camera_file_delete)                    \
    X(CameraFileGetInfo, gp_camera_file_get_info)                 \
    X(ListCount, gp_list_count)                                   \
    X(ListGetName, gp_list_get_name)                              \
    X(ListGetValue, gp_list_get_value)                            \
    X(CameraAutodetect, gp_camera_autodetect)                     \
    X(CameraNew, gp_camera_new)                                   \
    X(AbilitiesListNew, gp_abilities_list_new)                    \
    X(AbilitiesListFree, gp_abilities_list_free)                  \
    X(AbilitiesListLoad, gp_abilities_list_load)                  \
    X(AbilitiesListLookupModel, gp_abilities_list_lookup_model)   \
    X(AbilitiesListGetAbilities, gp_abilities_list_get_abilities) \
    X(CameraSetAbilities, gp_camera_set_abilities)                \
    X(CameraSetPortInfo, gp_camera_set_port_info)                 \
    X(CameraInit, gp_camera_init)
// Gphoto() gives the table: each member has the first name of a pair above and calls the library
// function named second.
OB_SYSTEM_LIBRARY(TGphotoEntries, Gphoto, OB_LIBGPHOTO2_PATH, OB_GPHOTO_ENTRIES)

struct TGphotoPortEntries {
    // decltype takes the signature from the library's header without calling or linking the
    // function, so pointer and declaration cannot drift apart.
    decltype(&gp_port_info_list_new) InfoListNew;
    decltype(&gp_port_info_list_free) InfoListFree;
    decltype(&gp_port_info_list_load) InfoListLoad;
    decltype(&gp_port_info_list_lookup_path) InfoListLookupPath;
    decltype(&gp_port_info_list_get_info) InfoListGetInfo;
};

// The port functions live in a library of their own and so have a table apart from Gphoto(). A new
// entry needs both a member above and a Bind here.
const TGphotoPortEntries& GphotoPort()
{
    return SystemLibraryEntries<TGphotoPortEntries>(
        OB_LIBGPHOTO2_PORT_PATH, [](const TSystemLibrary& library, TGphotoPortEntries& entries) {
            library.Bind(entries.InfoListNew, "gp_port_info_list_new");
            library.Bind(entries.InfoListFree, "gp_port_info_list_free");
            library.Bind(entries.InfoListLoad, "gp_port_info_list_load");
            library.Bind(entries.InfoListLookupPath, "gp_port_info_list_lookup_path");
            library.Bind(entries.InfoListGetInfo, "gp_port_info_list_get_info");
        });
}

// A camera library that cannot be loaded is one that finds no camera.
bool GphotoLoaded()
{
    // Both tables are asked for because opening a camera needs both libraries. A load failure
    // arrives as an exception and ends here as a log line, so callers just see that there is no
    // camera.
    try {
        Gphoto();
        GphotoPort();
        return true;
    } catch (const std::exception& e) {
        LogGeneral(std::string("No cameras: ") + e.what(), llInfo);
        return false;
    }
}

// An identifier is this prefix, the model, "@" and the port. Owns recognises the prefix, and
// CreateDevice skips it by its length.
constexpr const char* IdPrefix = "gphoto2:";
constexpr size_t BandBytes = 64 * 1024;

// Library errors are negative. Zero and positive values, such as a count or an index, are success
// and all become S_OK.
HRESULT ResultOf(int Status)
{
    if (Status >= GP_OK) return S_OK;
    switch (Status) {
    case GP_ERROR_NOT_SUPPORTED: return E_NOTIMPL;
    case GP_ERROR_BAD_PARAMETERS: return E_INVALIDARG;
    case GP_ERROR_NO_MEMORY: return E_OUTOFMEMORY;
    case GP_ERROR_CAMERA_BUSY: return WIA_ERROR_BUSY;
    case GP_ERROR_MODEL_NOT_FOUND:
    case GP_ERROR_UNKNOWN_PORT:
    case GP_ERROR_IO_USB_FIND: return WIA_ERROR_OFFLINE;
    case GP_ERROR_FILE_NOT_FOUND:
    case GP_ERROR_DIRECTORY_NOT_FOUND: return WIA_ERROR_ITEM_DELETED;
    // The error numbers are negative, so the range runs downwards from GP_ERROR_IO to
    // GP_ERROR_IO_USB_FIND. A timeout, -10, lies between -7 and -52 and counts as a communication
    // failure; codes outside the range become the general error.
    default: return Status <= GP_ERROR_IO && Status >= GP_ERROR_IO_USB_FIND ? WIA_ERROR_DEVICE_COMMUNICATION
                                                                          : WIA_ERROR_GENERAL_ERROR;
    }
}

// The root already ends in a slash: "/" and "DCIM" give "/DCIM", while "/DCIM" and "A.JPG" give
// "/DCIM/A.JPG".
std::string JoinPath(const std::string& Folder, const std::string& Name)
{
    return Folder == "/" ? "/" + Name : Folder + "/" + Name;
}

// An open camera; ended when its last item goes.
struct TGphotoCamera {
    // Calls into the library at once, so it must be loaded before an object is made.
    TGphotoCamera() : Context(Gphoto().ContextNew()) {}
    ~TGphotoCamera()
    {
        // Handle is null when the camera could not be created or initialised; then there is just
        // the context to release. Otherwise the camera is exited before its reference is dropped,
        // and the context goes last because the exit still uses it.
        if (Handle) {
            Gphoto().CameraExit(Handle, Context);
            Gphoto().CameraUnref(Handle);
        }
        Gphoto().ContextUnref(Context);
    }
    // A copy would release the same handle and context a second time.
    TGphotoCamera(const TGphotoCamera&) = delete;
    TGphotoCamera& operator=(const TGphotoCamera&) = delete;

    GPContext* Context;
    ::Camera* Handle = nullptr;
    std::string Id;
    std::string Model;
};

using TCameraPtr = std::shared_ptr<TGphotoCamera>;

// One folder or file on the camera. An empty folder_ marks the root, and other items hold their
// parent's path there. Holding camera_ keeps the connection open for as long as any item exists,
// even after the root item is gone.
class TGphotoItem : public IImageDeviceItem {
public:
    TGphotoItem(TCameraPtr Camera, std::string Folder, std::string Name, bool IsFolder)
        : camera_(std::move(Camera)), folder_(std::move(Folder)), name_(std::move(Name)), isFolder_(IsFolder)
    {
        // A file asks the camera for its facts once, here, so listing a folder costs one more
        // request for each file in it.
        if (!isFolder_) ReadInfo();
    }

    uint32_t ItemType() const override
    {
        if (isFolder_) return WiaItemTypeFolder | (folder_.empty() ? WiaItemTypeRoot : 0);
        // A file whose format is not known, such as a film or a raw picture, has neither the image
        // nor the folder flag.
        return facts_.Format != TImageFormat::Unknown ? WiaItemTypeImage : 0;
    }
    // Asks the camera anew on each call and returns new items, folders before files. If one of the
    // two listings fails, its entries are missing and the other's still come.
    std::vector<TImageDeviceItemPtr> Children() override
    {
        std::vector<TImageDeviceItemPtr> children;
        if (!isFolder_) return children;
        const std::string path = Path();
        CameraList* list = nullptr;
        Gphoto().ListNew(&list);
        if (Gphoto().CameraFolderListFolders(camera_->Handle, path.c_str(), list, camera_->Context) >= GP_OK)
            for (const std::string& name : GphotoNamesOfList(list))
                children.push_back(std::make_shared<TGphotoItem>(camera_, path, name, true));
        // The same list serves both requests; without the reset the folder names could turn up
        // again as files. The names were copied into strings before, so emptying it is harmless to
        // them.
        Gphoto().ListReset(list);
        if (Gphoto().CameraFolderListFiles(camera_->Handle, path.c_str(), list, camera_->Context) >= GP_OK)
            for (const std::string& name : GphotoNamesOfList(list))
                children.push_back(std::make_shared<TGphotoItem>(camera_, path, name, false));
        Gphoto().ListFree(list);
        return children;
    }
    HRESULT ReadDeviceProperties(std::string& Id, std::string& Name, int32_t& Type) override
    {
        // Device properties belong to the root; other folders and all files refuse.
        if (!folder_.empty() || !isFolder_) return E_NOTIMPL;
        Id = camera_->Id;
        Name = camera_->Model;
        // The device type goes into the high word here, unlike in the descriptions from Devices,
        // where it stands unshifted.
        Type = StiDeviceTypeDigitalCamera << 16;
        return S_OK;
    }
    std::optional<std::string> ItemName() override { return folder_.empty() ? "Root" : name_; }
    // The camera path with the platform's separators below the root ("\\Root\\DCIM\\IMG_0001.JPG").
    std::optional<std::string> FullItemName() override
    {
        // The root is added without its path, since "/" would leave a separator at the end of
        // "\\Root".
        std::string name = "\\Root" + (folder_.empty() ? std::string() : Path());
        std::replace(name.begin(), name.end(), '/', '\\');
        return name;
    }
    std::optional<std::vector<uint16_t>> ItemTime() override
    {
        // Folders have no time, as their facts are not read; nor has a file whose camera did not
        // report one.
        if (!facts_.Time) return {};
        return LocalTimeWords(*facts_.Time);
    }
    std::optional<int32_t> ItemSize() override { return facts_.Size; }
    TImageFormat Format() override { return facts_.Format; }
    // The camera hands over its files as they are; nothing is converted here.
    HRESULT SetFormat(TImageFormat Format) override
    {
        // Accepts just the format the file already has. For a file of unknown format that is
        // Unknown.
        return !isFolder_ && Format == facts_.Format ? S_OK : E_INVALIDARG;
    }
    HRESULT SetTymed(int32_t Tymed) override
    {
        return !isFolder_ && (Tymed == TYMED_CALLBACK || Tymed == TYMED_FILE) ? S_OK : E_INVALIDARG;
    }
    // Fetches the whole file into the library's memory first, then passes it on as a header, bands
    // of at most BandBytes and a termination message.
    HRESULT BandedTransfer(IImageDataCallback& Callback) override
    {
        if (isFolder_) return E_INVALIDARG;
        CameraFile* file = nullptr;
        Gphoto().FileNew(&file);
        // Releases the file on every way out. It must live until the last callback, because data
        // points into its memory.
        std::unique_ptr<CameraFile, decltype(Gphoto().FileUnref)> owned(file, Gphoto().FileUnref);
        if (const int status = Gphoto().CameraFileGet(camera_->Handle, folder_.c_str(), name_.c_str(),
                                                      GP_FILE_TYPE_NORMAL, file, camera_->Context);
            status < GP_OK)
            return ResultOf(status);
        const char* data = nullptr;
        unsigned long size = 0;
        if (Gphoto().FileGetDataAndSize(file, &data, &size) < GP_OK || data == nullptr) return WIA_ERROR_GENERAL_ERROR;
        // Sizes and offsets reach the callback as 32-bit signed numbers, so a larger file is
        // refused here, as is one above the program's own buffer limit.
        if (static_cast<int64_t>(size) > std::min<int64_t>(PixelBufferLimit(), INT32_MAX)) return E_OUTOFMEMORY;
        TImageDataHeader header;
        header.Format = facts_.Format;
        header.BufferSize = static_cast<int32_t>(size);
        // Any answer but S_OK ends the transfer and is returned as it is, so the receiver can stop
        // it with a success code too.
        if (const HRESULT answer = Callback.BandedDataCallback(IT_MSG_DATA_HEADER, 0, 0, 0, sizeof header,
                                                               reinterpret_cast<const uint8_t*>(&header));
            answer != S_OK)
            return answer;
        const auto* bytes = reinterpret_cast<const uint8_t*>(data);
        // A file of 150000 bytes goes out as 65536, 65536 and 18928 bytes with 43, 87 and 100
        // percent. An empty file skips the loop, which also avoids dividing by a size of 0.
        for (size_t offset = 0; offset < size; offset += BandBytes) {
            const size_t length = std::min<size_t>(BandBytes, size - offset);
            // The product is formed in size_t before the cast: 30000000 bytes times 100 would not
            // fit into 32 signed bits.
            const auto percent = static_cast<int32_t>((offset + length) * 100 / size);
            if (const HRESULT answer = Callback.BandedDataCallback(IT_MSG_DATA, 0, percent, static_cast<int32_t>(offset),
                                                                   static_cast<int32_t>(length), bytes + offset);
                answer != S_OK)
                return answer;
        }
        return Callback.BandedDataCallback(IT_MSG_TERMINATION, 0, 100, 0, 0, nullptr);
    }
    // Works on the root item alone. NewItem is emptied first, so it stays null on every failure.
    HRESULT TakePicture(TImageDeviceItemPtr& NewItem) override
    {
        NewItem.reset();
        if (!folder_.empty()) return E_INVALIDARG;
        CameraFilePath path{};
        if (const int status = Gphoto().CameraCapture(camera_->Handle, GP_CAPTURE_IMAGE, &path, camera_->Context);
            status < GP_OK)
            return ResultOf(status);
        // The camera chooses folder and name. Making the item asks the camera for the new file's
        // facts.
        NewItem = std::make_shared<TGphotoItem>(camera_, path.folder, path.name, false);
        return S_OK;
    }
    HRESULT DeleteItem() override
    {
        // Folders cannot be deleted. After a success this item still exists and keeps the facts it
        // read earlier.
        if (isFolder_) return E_INVALIDARG;
        return ResultOf(Gphoto().CameraFileDelete(camera_->Handle, folder_.c_str(), name_.c_str(), camera_->Context));
    }

private:
    // The camera path of this item; the root is "/".
    std::string Path() const { return folder_.empty() ? "/" : JoinPath(folder_, name_); }

    void ReadInfo()
    {
        // When the request fails, the facts keep their defaults: unknown format, no size and no
        // time. The item is still listed.
        CameraFileInfo info{};
        if (Gphoto().CameraFileGetInfo(camera_->Handle, folder_.c_str(), name_.c_str(), &info, camera_->Context) >=
            GP_OK)
            facts_ = GphotoFileFactsOf(info);
    }

    TCameraPtr camera_;
    std::string folder_;  // empty for the root
    std::string name_;
    bool isFolder_;
    TGphotoFileFacts facts_;
};

}  // namespace

// The comparison is exact, including case, and anything unlisted is Unknown, which keeps the image
// flag off the item.
TImageFormat ImageFormatOfMimeType(const std::string& MimeType)
{
    if (MimeType == GP_MIME_JPEG) return TImageFormat::Jpeg;
    if (MimeType == GP_MIME_PNG) return TImageFormat::Png;
    if (MimeType == GP_MIME_TIFF) return TImageFormat::Tiff;
    if (MimeType == GP_MIME_BMP || MimeType == "image/x-ms-bmp") return TImageFormat::Bmp;
    return TImageFormat::Unknown;
}

// Calls the loaded library, like GphotoNamesOfList, so the caller must have loaded it.
std::vector<TImageDeviceDescription> GphotoCamerasOfList(CameraList* List)
{
    std::vector<TImageDeviceDescription> devices;
    // A failed count is negative, so the loop does not run and the result is empty.
    for (int i = 0, n = Gphoto().ListCount(List); i < n; ++i) {
        const char* model = nullptr;
        const char* port = nullptr;
        // An entry lacking model or port is skipped, since both are needed for the identifier that
        // CreateDevice splits again.
        if (Gphoto().ListGetName(List, i, &model) < GP_OK || Gphoto().ListGetValue(List, i, &port) < GP_OK || !model ||
            !port)
            continue;
        devices.push_back({std::string(IdPrefix) + model + "@" + port, model, StiDeviceTypeDigitalCamera});
    }
    return devices;
}

std::vector<std::string> GphotoNamesOfList(CameraList* List)
{
    std::vector<std::string> names;
    for (int i = 0, n = Gphoto().ListCount(List); i < n; ++i) {
        const char* name = nullptr;
        // The text belongs to the list; emplace_back copies it, so the names outlast a reset or
        // free of the list.
        if (Gphoto().ListGetName(List, i, &name) >= GP_OK && name) names.emplace_back(name);
    }
    return names;
}

TGphotoFileFacts GphotoFileFactsOf(const CameraFileInfo& Info)
{
    TGphotoFileFacts facts;
    // The type is a fixed field the camera driver fills: read within it, ended or not.
    if (Info.file.fields & GP_FILE_INFO_TYPE)
        facts.Format = ImageFormatOfMimeType(std::string(Info.file.type, strnlen(Info.file.type, sizeof Info.file.type)));
    // A size above INT32_MAX is left out instead of cut to a wrong number: a file of 3 GB has no
    // size here.
    if (Info.file.fields & GP_FILE_INFO_SIZE && Info.file.size <= INT32_MAX) facts.Size = static_cast<int32_t>(Info.file.size);
    if (Info.file.fields & GP_FILE_INFO_MTIME) facts.Time = Info.file.mtime;
    return facts;
}

std::optional<std::vector<uint16_t>> LocalTimeWords(std::time_t Time)
{
    std::tm local{};
    // localtime_r fills a record of the caller's own, so threads do not share a result, and gives
    // null when the year does not fit.
    if (localtime_r(&Time, &local) == nullptr) return {};
    // A year beyond the calendar's would be cut to a wrong one in its word.
    const int64_t year = int64_t{local.tm_year} + 1900;
    if (year < 1 || year > 9999) return {};
    // tm_mon counts from 0, hence the 1 added; tm_wday counts from Sunday as 0, just as the
    // system-time word does. Tuesday 5 March 2024, 14:07:09 gives 2024, 3, 2, 5, 14, 7, 9, 0.
    return std::vector<uint16_t>{static_cast<uint16_t>(year),          static_cast<uint16_t>(local.tm_mon + 1),
                                 static_cast<uint16_t>(local.tm_wday), static_cast<uint16_t>(local.tm_mday),
                                 static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
                                 static_cast<uint16_t>(local.tm_sec),  0};
}

// The argument is ignored: each call searches for cameras again. A search that fails gives an
// empty list, as does a library that cannot be loaded.
std::vector<TImageDeviceDescription> TGphotoBackend::Devices(bool)
{
    std::vector<TImageDeviceDescription> devices;
    if (!GphotoLoaded()) return devices;
    GPContext* context = Gphoto().ContextNew();
    CameraList* list = nullptr;
    Gphoto().ListNew(&list);
    if (Gphoto().CameraAutodetect(list, context) >= GP_OK) devices = GphotoCamerasOfList(list);
    Gphoto().ListFree(list);
    Gphoto().ContextUnref(context);
    return devices;
}

// Looks at the prefix alone; whether the camera is connected shows in CreateDevice.
bool TGphotoBackend::Owns(const std::string& Id) const { return Id.starts_with(IdPrefix); }

HRESULT TGphotoBackend::CreateDevice(const std::string& Id, TImageDeviceItemPtr& Root)
{
    Root.reset();
    // The model ends at the first "@" after the prefix, and everything behind it is the port:
    // "gphoto2:X@usb:001,004" gives "X" and "usb:001,004".
    const size_t at = Id.find('@', std::strlen(IdPrefix));
    // The order matters: an identifier of another kind is turned away before the library is loaded
    // for it.
    if (!Owns(Id) || at == std::string::npos || !GphotoLoaded()) return WIA_ERROR_OFFLINE;
    const std::string model = Id.substr(std::strlen(IdPrefix), at - std::strlen(IdPrefix));
    const std::string port = Id.substr(at + 1);
    // From here on an early return destroys this object, which releases the context and, if set,
    // the handle.
    auto camera = std::make_shared<TGphotoCamera>();
    camera->Id = Id;
    camera->Model = model;
    if (const int status = Gphoto().CameraNew(&camera->Handle); status < GP_OK) {
        // Makes sure that the destructor does not exit or release a camera that was not created.
        camera->Handle = nullptr;
        return ResultOf(status);
    }

    CameraAbilitiesList* abilitiesList = nullptr;
    Gphoto().AbilitiesListNew(&abilitiesList);
    // The owners free both lists on every way out, after the last step that uses an entry from
    // them.
    std::unique_ptr<CameraAbilitiesList, decltype(Gphoto().AbilitiesListFree)> abilitiesOwner(
        abilitiesList, Gphoto().AbilitiesListFree);
    GPPortInfoList* ports = nullptr;
    GphotoPort().InfoListNew(&ports);
    std::unique_ptr<GPPortInfoList, decltype(GphotoPort().InfoListFree)> portsOwner(ports, GphotoPort().InfoListFree);
    CameraAbilities abilities{};
    GPPortInfo portInfo{};
    // Each step runs when the one before it succeeded, so status keeps the first failure up to the
    // check below. The order is fixed: the abilities choose the driver and the port info the
    // connection, and both must be set before CameraInit.
    int status = Gphoto().AbilitiesListLoad(abilitiesList, camera->Context);
    // The lookup returns a place in the list or a negative error. The next line passes that error
    // on as the status.
    int index = status >= GP_OK ? Gphoto().AbilitiesListLookupModel(abilitiesList, model.c_str()) : status;
    status = index >= GP_OK ? Gphoto().AbilitiesListGetAbilities(abilitiesList, index, &abilities) : index;
    if (status >= GP_OK) status = Gphoto().CameraSetAbilities(camera->Handle, abilities);
    if (status >= GP_OK) status = GphotoPort().InfoListLoad(ports);
    // index is used again, now for the place of the port in the port list.
    if (status >= GP_OK) status = index = GphotoPort().InfoListLookupPath(ports, port.c_str());
    if (status >= GP_OK) status = GphotoPort().InfoListGetInfo(ports, index, &portInfo);
    if (status >= GP_OK) status = Gphoto().CameraSetPortInfo(camera->Handle, portInfo);
    if (status >= GP_OK) status = Gphoto().CameraInit(camera->Handle, camera->Context);
    if (status < GP_OK) {
        // The camera was not initialised, so it is released without an exit. The exchange leaves
        // Handle null, which keeps the destructor from releasing it again.
        Gphoto().CameraUnref(std::exchange(camera->Handle, nullptr));
        return ResultOf(status);
    }
    // The empty folder is what makes this the root. The item shares the camera, which stays open
    // after the local pointer goes.
    Root = std::make_shared<TGphotoItem>(camera, std::string(), "/", true);
    return S_OK;
}

}  // namespace orbenta
