/*
 * Takes a snapshot from a viewer's file to the host and provides the wait dialog and the file
 * helpers around that. A snapshot is read completely into memory first; decoding, the JPEG check
 * and the hand-over then work on those bytes, so a later change to the file has no effect on them.
 * Failures to open or read raise an exception, while a refused image gives false.
 */
#include "plugins/ct_drivers/common/ViewerHandOver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include "foundation/ui/DialogParts.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::CtPlugin {
namespace {

// A larger file is no snapshot of a viewer.
constexpr int64_t MaxSnapshotBytes = 256LL * 1024 * 1024;

}  // namespace

TViewerWaitForm::TViewerWaitForm(const std::string& ObjectName, const std::string& Title) : QDialog(nullptr)
{
    setObjectName(QString::fromStdString(ObjectName));
    setWindowTitle(QString::fromStdString(Title));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel("Waiting for viewer to close...", this);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* abort = DialogButton("process-stop", "Abort", "AbortBtn", this);
    connect(abort, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(abort, 0, Qt::AlignHCenter);
}

bool HandOverSnapshot(const std::string& Path, TSnapshotDetails Details)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(Path, MaxSnapshotBytes, error);
    if (fd < 0) throw Exception(Format("Cannot open file \"%s\". %s", Path, SysErrorMessage(error)));
    std::string bytes;
    error = ReadAllBytes(fd, MaxSnapshotBytes, bytes);
    struct stat info {};
    // Asked of the open descriptor, so the time belongs to the file that was read even if the path
    // names another one by now.
    const bool timeKnown = fstat(fd, &info) == 0;
    // Closed before the read error is raised, so that path does not leave the descriptor open.
    close(fd);
    if (error != 0) throw Exception(Format("Cannot read file \"%s\". %s", Path, SysErrorMessage(error)));
    // Decoding comes before the JPEG check: a damaged file ends in the loader's error, while a
    // readable image of another format, such as a PNG, is logged and gives false.
    const std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->LoadFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (!image->HasData()) return false;
    // The host keeps the bytes as a JPEG.
    if (bytes.size() < 3 || bytes.compare(0, 3, "\xFF\xD8\xFF") != 0) {
        LogDevice("Not a JPEG image, not taken: " + Path, 2);
        return false;
    }
    TConfigLinkImage handOver;
    // Points into bytes without copying; the buffer lives until this function returns, which
    // covers the SaveImage call.
    handOver.Data = bytes.data();
    handOver.Size = bytes.size();
    handOver.Kind = ConfigLinkImageFile;
    if (Details == TSnapshotDetails::PixelSizeAndFileTime) {
        handOver.PixelSize = image->GetCore().GetImageRes().X;
        const TDateTime modified = timeKnown ? FileTimeToDateTime(info.st_mtim) : 0;
        // A time that is unknown or converts to 0 is replaced by the current time.
        handOver.CreatedTime = modified != 0 ? modified : Now();
    }
    IConfigLink* link = MxModuleBase::PluginLink();
    // Without a plugin link the snapshot counts as not handed over.
    return link != nullptr && link->SaveImage(handOver) != 0;
}

bool CopyReplacing(const std::string& Source, const std::string& Target, std::string& Error)
{
    struct stat info {};
    // copy_file would write through a link and change the file it points to. lstat looks at the
    // link itself, so a dangling one is found too.
    if (lstat(Target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) unlink(Target.c_str());
    std::error_code error;
    std::filesystem::copy_file(Source, Target, std::filesystem::copy_options::overwrite_existing, error);
    if (error) Error = error.message();
    return !error;
}

bool EnsurePrivateFolder(const std::string& Folder)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(Folder).parent_path(), error);
    // The mode applies to the last folder; missing parents were made with the default permissions.
    if (mkdir(Folder.c_str(), 0700) == 0) return true;
    struct stat info {};
    // errno is tested before lstat can change it. lstat does not follow links, so a link to a
    // folder fails S_ISDIR.
    return errno == EEXIST && lstat(Folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

}  // namespace orbenta::CtPlugin
