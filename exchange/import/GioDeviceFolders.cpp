/*
 * Lists, reads and deletes files in folders that GIO reaches by URI and that have no local path.
 * The source finds such folders among the mounts, walks their sub-folders and opens one as a
 * TGioDeviceFolder, which keeps the GFile and finds each file again by its key. The calls pass no
 * cancellable and block until the device answers. Listing and reading turn a GError into an
 * Exception, while sub-folder listing and deletion keep errors to themselves.
 */
#include "exchange/import/GioDeviceFolders.h"

#include <gio/gio.h>

#include <ctime>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

// GIO is loaded where a device folder is first asked for: linked, it and the libraries beneath it
// (mount, blkid, SELinux) would be mapped and linked at every start of the program.
#define OB_GIO_ENTRIES(X)                                           \
    X(ObjectUnref, g_object_unref)                                  \
    X(FileNewForUri, g_file_new_for_uri)                            \
    X(FileGetPath, g_file_get_path)                                 \
    X(FileGetUri, g_file_get_uri)                                   \
    X(FileGetChild, g_file_get_child)                               \
    X(FileQueryFileType, g_file_query_file_type)                    \
    X(FileEnumerateChildren, g_file_enumerate_children)             \
    X(FileEnumeratorNextFile, g_file_enumerator_next_file)          \
    X(FileInfoGetFileType, g_file_info_get_file_type)               \
    X(FileInfoGetName, g_file_info_get_name)                        \
    X(FileInfoGetDisplayName, g_file_info_get_display_name)         \
    X(FileInfoHasAttribute, g_file_info_has_attribute)              \
    X(FileInfoGetSize, g_file_info_get_size)                        \
    X(FileInfoGetAttributeUint64, g_file_info_get_attribute_uint64) \
    X(FileRead, g_file_read)                                        \
    X(InputStreamRead, g_input_stream_read)                         \
    X(FileDelete, g_file_delete)                                    \
    X(VolumeMonitorGet, g_volume_monitor_get)                       \
    X(VolumeMonitorGetMounts, g_volume_monitor_get_mounts)          \
    X(MountGetRoot, g_mount_get_root)                               \
    X(MountGetName, g_mount_get_name)
// Each pair gives the name used here and the symbol behind it. A further GIO or GObject function
// needs an entry in the list and is called through Gio(); GLib's own, such as g_free, are called
// directly.
OB_SYSTEM_LIBRARY(TGioEntries, Gio, OB_LIBGIO_PATH, OB_GIO_ENTRIES)

// Releases a GObject reference, a GError or a GLib string when it goes out of scope.
struct TGObjectUnref {
    void operator()(gpointer Object) const
    {
        if (Object) Gio().ObjectUnref(Object);
    }
};
// Takes over one reference. Wrap only results the caller owns: strings borrowed from a GFileInfo,
// such as its name, stay plain pointers and live no longer than the info.
template <class T>
using TGObjectPtr = std::unique_ptr<T, TGObjectUnref>;
// Needs no test for null, because unique_ptr does not call its deleter for a null pointer.
struct TGErrorFree {
    void operator()(GError* Error) const { g_error_free(Error); }
};
using TGErrorPtr = std::unique_ptr<GError, TGErrorFree>;
struct TGFree {
    void operator()(gpointer Text) const { g_free(Text); }
};
using TGStringPtr = std::unique_ptr<char, TGFree>;

// GIO fills in only the attributes asked for, so one that ListFiles is to read must be named here
// too.
constexpr const char* ListedAttributes =
    G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME "," G_FILE_ATTRIBUTE_STANDARD_TYPE
    "," G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_TIME_CREATED "," G_FILE_ATTRIBUTE_TIME_MODIFIED;

// Copies the message, so the GError may be freed as soon as this returns; callers pass a temporary
// TGErrorPtr that ends with the full expression.
std::string ErrorText(GError* Error) { return Error && Error->message ? Error->message : "unknown error"; }

// Turns seconds since 1970 in UTC into local time. Zero counts as no date, which lets ListFiles go
// on from an empty creation time to the modification time.
TDateTime LocalDateTime(guint64 Seconds)
{
    if (Seconds == 0) return 0;
    const std::time_t time = static_cast<std::time_t>(Seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return 0;
    TDateTime result = 0;
    // struct tm counts years from 1900 and months from 0: tm_year 124 and tm_mon 0 are January
    // 2024.
    TryEncodeDateTime(static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                      static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_hour),
                      static_cast<uint16_t>(local.tm_min), static_cast<uint16_t>(local.tm_sec), 0, result);
    return result;
}

// A folder GIO opens by URI and that has no local path: the file system's own folders are read
// by the import as files.
bool IsVirtualFolder(GFile* File)
{
    // The path is asked first, so a local folder is turned down without querying its type. A
    // folder that is gone has no directory type and gives false as well.
    if (TGStringPtr path(Gio().FileGetPath(File)); path) return false;
    return Gio().FileQueryFileType(File, G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY;
}

// A URI, not a path typed by the user: GIO takes anything after a scheme and a colon.
bool LooksLikeUri(const std::string& Path)
{
    const TGStringPtr scheme(g_uri_parse_scheme(Path.c_str()));
    return scheme && std::string(scheme.get()) != "file";
}

class TGioDeviceFolder : public IDeviceFolder {
public:
    explicit TGioDeviceFolder(TGObjectPtr<GFile> Folder) : folder_(std::move(Folder)) {}

    std::vector<TDeviceFileInfo> ListFiles(const std::function<void(int32_t Done)>& Progress) override
    {
        GError* error = nullptr;
        TGObjectPtr<GFileEnumerator> children(
            Gio().FileEnumerateChildren(folder_.get(), ListedAttributes, G_FILE_QUERY_INFO_NONE, nullptr, &error));
        if (!children) throw Exception(ErrorText(TGErrorPtr(error).get()));
        std::vector<TDeviceFileInfo> files;
        for (;;) {
            TGObjectPtr<GFileInfo> info(Gio().FileEnumeratorNextFile(children.get(), nullptr, &error));
            // The end of the listing and a failure both come as null; only error tells them apart.
            // A failure discards the files gathered so far, so the caller never takes a partial
            // list for a full one.
            if (!info) {
                if (error) throw Exception(ErrorText(TGErrorPtr(error).get()));
                break;
            }
            if (Gio().FileInfoGetFileType(info.get()) == G_FILE_TYPE_DIRECTORY) continue;
            TDeviceFileInfo file;
            // The key is the raw name, which FileGetChild needs to find the file again. The
            // display name is made for showing and may differ from it.
            file.Key = Gio().FileInfoGetName(info.get());
            const char* shown = Gio().FileInfoGetDisplayName(info.get());
            file.Name = shown ? shown : file.Key;
            // Asked first so that a missing size stays -1 and is not mistaken for an empty file.
            if (Gio().FileInfoHasAttribute(info.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE))
                file.Size = Gio().FileInfoGetSize(info.get());
            // The creation time when the device keeps one, else the modification time.
            for (const char* attribute : {G_FILE_ATTRIBUTE_TIME_CREATED, G_FILE_ATTRIBUTE_TIME_MODIFIED})
                if (file.Date == 0 && Gio().FileInfoHasAttribute(info.get(), attribute))
                    file.Date = LocalDateTime(Gio().FileInfoGetAttributeUint64(info.get(), attribute));
            files.push_back(std::move(file));
            // Counts the files already added, so the first call gives 1; folders skipped above do
            // not count.
            if (Progress) Progress(static_cast<int32_t>(files.size()));
        }
        return files;
    }

    std::string ReadFile(const TDeviceFileInfo& File) override
    {
        TGObjectPtr<GFile> child(Gio().FileGetChild(folder_.get(), File.Key.c_str()));
        GError* error = nullptr;
        TGObjectPtr<GFileInputStream> stream(Gio().FileRead(child.get(), nullptr, &error));
        if (!stream)
            throw Exception(Format("Error getting stream of file '%s': %s", File.Name, ErrorText(TGErrorPtr(error).get())));
        // Read as it arrives: a device's stated size is not trusted for the buffer.
        std::string bytes;
        char block[64 * 1024];
        for (;;) {
            // A read may bring fewer bytes than the block holds, so a short one does not mean the
            // end; only 0 does, and a negative count is an error.
            const gssize n = Gio().InputStreamRead(reinterpret_cast<GInputStream*>(stream.get()), block, sizeof block, nullptr, &error);
            if (n < 0)
                throw Exception(Format("Error reading file '%s': %s", File.Name, ErrorText(TGErrorPtr(error).get())));
            if (n == 0) break;
            // Tested before the bytes are added, so the buffer never grows past the limit. A file
            // of exactly 1073741824 bytes is still read; one more byte raises.
            if (static_cast<int64_t>(bytes.size()) + n > MaxDeviceFileBytes)
                throw Exception(Format("Error reading file '%s': the file is too big", File.Name));
            bytes.append(block, static_cast<size_t>(n));
        }
        return bytes;
    }

    bool DeleteFile(const TDeviceFileInfo& File) override
    {
        TGObjectPtr<GFile> child(Gio().FileGetChild(folder_.get(), File.Key.c_str()));
        GError* error = nullptr;
        // The file is deleted outright, not moved to a trash folder. The reason of a failure is
        // freed unread, and the caller learns only that the file stays.
        const bool deleted = Gio().FileDelete(child.get(), nullptr, &error);
        if (error) g_error_free(error);
        return deleted;
    }

private:
    TGObjectPtr<GFile> folder_;
};

class TGioDeviceFolderSource : public IDeviceFolderSource {
public:
    // The mounted volumes without a local path (phones, cameras, network places).
    std::vector<TDeviceFolderEntry> Folders() override
    {
        std::vector<TDeviceFolderEntry> folders;
        TGObjectPtr<GVolumeMonitor> monitor(Gio().VolumeMonitorGet());
        // The list and a reference to each mount belong to the caller; g_list_free_full below
        // releases both. Without mounts the list is null, and the loop does not run.
        GList* mounts = Gio().VolumeMonitorGetMounts(monitor.get());
        for (GList* item = mounts; item; item = item->next) {
            auto* mount = static_cast<GMount*>(item->data);
            TGObjectPtr<GFile> root(Gio().MountGetRoot(mount));
            // Mounts with a local path, such as a USB stick, are left out because the import reads
            // them as ordinary folders.
            if (TGStringPtr path(Gio().FileGetPath(root.get())); !path) {
                const TGStringPtr name(Gio().MountGetName(mount));
                const TGStringPtr uri(Gio().FileGetUri(root.get()));
                folders.push_back({name ? name.get() : uri.get(), uri.get()});
            }
        }
        g_list_free_full(mounts, Gio().ObjectUnref);
        return folders;
    }

    std::vector<TDeviceFolderEntry> SubFolders(const std::string& Path) override
    {
        std::vector<TDeviceFolderEntry> folders;
        if (!LooksLikeUri(Path)) return folders;
        TGObjectPtr<GFile> folder(Gio().FileNewForUri(Path.c_str()));
        if (!IsVirtualFolder(folder.get())) return folders;
        TGObjectPtr<GFileEnumerator> children(Gio().FileEnumerateChildren(
            folder.get(), G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME
                          "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
            G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
        // children is null when the folder cannot be listed, and the result is then empty. Errors
        // are not asked for, so a listing that breaks off halfway returns the folders found up to
        // there.
        while (children) {
            TGObjectPtr<GFileInfo> info(Gio().FileEnumeratorNextFile(children.get(), nullptr, nullptr));
            if (!info) break;
            if (Gio().FileInfoGetFileType(info.get()) != G_FILE_TYPE_DIRECTORY) continue;
            // Built from the raw name, not the caption, so that the resulting URI opens this same
            // folder when passed back as Path.
            TGObjectPtr<GFile> child(Gio().FileGetChild(folder.get(), Gio().FileInfoGetName(info.get())));
            const TGStringPtr uri(Gio().FileGetUri(child.get()));
            const char* shown = Gio().FileInfoGetDisplayName(info.get());
            folders.push_back({shown ? shown : Gio().FileInfoGetName(info.get()), uri.get()});
        }
        return folders;
    }

    std::unique_ptr<IDeviceFolder> Open(const std::string& Path) override
    {
        // Null means that the path is not one of this source's folders. No listing is tried here;
        // a folder that cannot be listed raises later, in ListFiles.
        if (!LooksLikeUri(Path)) return nullptr;
        TGObjectPtr<GFile> folder(Gio().FileNewForUri(Path.c_str()));
        if (!IsVirtualFolder(folder.get())) return nullptr;
        return std::make_unique<TGioDeviceFolder>(std::move(folder));
    }
};

}  // namespace

std::shared_ptr<IDeviceFolderSource> GioDeviceFolderSource()
{
    // Made at the first call and shared by all callers; the source has no state of its own.
    static const auto source = std::make_shared<TGioDeviceFolderSource>();
    return source;
}

}  // namespace orbenta
