#include "exchange/import/DeviceFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <string_view>

#include "exchange/import/GioDeviceFolders.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/util/TextUtils.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Newest registration first; the GIO source is not in the list, it is asked after all of them.
std::vector<std::shared_ptr<IDeviceFolderSource>>& RegisteredDeviceFolderSources()
{
    static std::vector<std::shared_ptr<IDeviceFolderSource>> sources;
    return sources;
}

std::vector<std::shared_ptr<IDeviceFolderSource>> DeviceFolderSourcesInOrder()
{
    std::vector<std::shared_ptr<IDeviceFolderSource>> sources = RegisteredDeviceFolderSources();
    sources.push_back(GioDeviceFolderSource());
    return sources;
}

// Deletes the temporary copy however the read ends.
class TTempCopyRemover {
public:
    explicit TTempCopyRemover(std::string Path) : path_(std::move(Path)) {}
    ~TTempCopyRemover() { ::unlink(path_.c_str()); }
    TTempCopyRemover(const TTempCopyRemover&) = delete;
    TTempCopyRemover& operator=(const TTempCopyRemover&) = delete;

private:
    std::string path_;
};

// The copy's name: the file's own (readers may go by its extension), made safe for a file name.
std::string TempCopyName(const std::string& Name)
{
    std::string name = MakeFileNameSafe(Name);
    name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
    if (name.empty() || name == "." || name == "..") name = "device-file";
    return name;
}

void WriteTempCopy(const std::string& Path, const std::string& Bytes)
{
    // The folder is this user's alone; a copy left by an earlier run goes first.
    ::unlink(Path.c_str());
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw Exception(Format("Cannot create the file %s: %s", Path, SysErrorMessage(errno)));
    size_t written = 0;
    while (written < Bytes.size()) {
        const ssize_t n = ::write(fd, Bytes.data() + written, Bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(Path.c_str());
            throw Exception(Format("Cannot write the file %s: %s", Path, SysErrorMessage(error)));
        }
        written += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(Path.c_str());
        throw Exception(Format("Cannot write the file %s: %s", Path, SysErrorMessage(error)));
    }
}

}  // namespace

TDeviceFolderRegistration::~TDeviceFolderRegistration()
{
    auto& sources = RegisteredDeviceFolderSources();
    sources.erase(std::remove_if(sources.begin(), sources.end(), [this](const auto& s) { return s.get() == source_; }),
                  sources.end());
}

std::unique_ptr<TDeviceFolderRegistration> RegisterDeviceFolderSource(std::shared_ptr<IDeviceFolderSource> Source)
{
    auto registration = std::make_unique<TDeviceFolderRegistration>(Source.get());
    auto& sources = RegisteredDeviceFolderSources();
    sources.insert(sources.begin(), std::move(Source));
    return registration;
}

std::vector<TDeviceFolderEntry> DeviceFolders()
{
    std::vector<TDeviceFolderEntry> folders;
    for (const auto& source : DeviceFolderSourcesInOrder()) {
        std::vector<TDeviceFolderEntry> more = source->Folders();
        folders.insert(folders.end(), more.begin(), more.end());
    }
    return folders;
}

std::vector<TDeviceFolderEntry> DeviceSubFolders(const std::string& Path)
{
    for (const auto& source : DeviceFolderSourcesInOrder())
        if (std::vector<TDeviceFolderEntry> folders = source->SubFolders(Path); !folders.empty()) return folders;
    return {};
}

std::unique_ptr<IDeviceFolder> OpenDeviceFolder(const std::string& Path)
{
    for (const auto& source : DeviceFolderSourcesInOrder())
        if (std::unique_ptr<IDeviceFolder> folder = source->Open(Path)) return folder;
    return nullptr;
}

namespace {

// Whether Text begins with Part followed by the end or a "/".
bool BeginsWithPart(std::string_view Text, std::string_view Part, bool IgnoreCase)
{
    if (Part.empty() || Text.size() < Part.size()) return false;
    const std::string_view head = Text.substr(0, Part.size());
    if (IgnoreCase ? !SameText(head, Part) : head != Part) return false;
    return Text.size() == Part.size() || Text[Part.size()] == '/' || Part.back() == '/';
}

std::string_view AfterPart(std::string_view Text, std::string_view Part)
{
    Text.remove_prefix(std::min(Part.size(), Text.size()));
    if (!Text.empty() && Text.front() == '/') Text.remove_prefix(1);
    return Text;
}

// Deeper than any device's folders go; the walk ends there rather than follow a loop.
constexpr int32_t MaxDeviceFolderDepth = 64;

}  // namespace

std::unique_ptr<IDeviceFolder> FindDeviceFolder(const std::string& Path, const std::string& DisplayPath)
{
    std::exception_ptr failure;
    try {
        if (std::unique_ptr<IDeviceFolder> folder = OpenDeviceFolder(Path)) return folder;
    } catch (const Exception&) {
        failure = std::current_exception();  // reported when the walk finds nothing either
    }
    std::vector<TDeviceFolderEntry> level = DeviceFolders();
    std::string_view display = DisplayPath;
    for (int32_t depth = 0; depth < MaxDeviceFolderDepth && !level.empty(); ++depth) {
        const TDeviceFolderEntry* next = nullptr;
        for (const TDeviceFolderEntry& entry : level)
            if (BeginsWithPart(Path, entry.Path, false)) {
                next = &entry;
                break;
            }
        if (!next)
            for (const TDeviceFolderEntry& entry : level)
                if (BeginsWithPart(display, entry.Caption, true)) {
                    next = &entry;
                    break;
                }
        if (!next) break;
        if (BeginsWithPart(display, next->Caption, true)) display = AfterPart(display, next->Caption);
        if (next->Path == Path || display.empty()) return OpenDeviceFolder(next->Path);
        level = DeviceSubFolders(next->Path);
    }
    if (failure) std::rethrow_exception(failure);
    return nullptr;
}

std::vector<TDeviceFileInfo> LoadDeviceFolderItems(IDeviceFolder& Folder, bool DisplayAllFileTypes,
                                                   const std::function<void(const std::string&)>& Status)
{
    const auto status = [&](const std::string& Text) {
        if (Status) Status(Text);
    };
    status("Initizaling file enumeration");
    std::vector<TDeviceFileInfo> listed;
    try {
        status("Start loading list of files (this can take a while)");
        listed = Folder.ListFiles([&](int32_t Done) { status(Format("Loaded info of %d files", Done)); });
    } catch (const Exception&) {
        throw Exception("Error initializing enumeration of current folder");
    }
    std::vector<TDeviceFileInfo> files;
    for (TDeviceFileInfo& file : listed) {
        if ((file.Name.empty() || !DisplayAllFileTypes) && !IsImportableImageExt(LowerCase(ExtractFileExt(file.Name))))
            continue;
        files.push_back(std::move(file));
    }
    return files;
}

bool ReadDeviceFileThroughTemp(IDeviceFolder& Folder, const TDeviceFileInfo& File,
                               const std::function<void(const std::string& TempFile)>& Read)
{
    if (File.Size == 0) return false;
    const std::string bytes = Folder.ReadFile(File);
    if (bytes.empty()) return false;
    const std::string path = GetTempDir() + "/" + TempCopyName(File.Name);
    WriteTempCopy(path, bytes);
    const TTempCopyRemover remover(path);
    Read(path);
    return true;
}

}  // namespace orbenta
