#include "viewer/window/DragOutFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "foundation/util/FileUtils.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/core/ImageData.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr int32_t DragOutJpegQuality = 98;

// The folder, removed with its files when the program ends.
class TDragOutFolder {
public:
    TDragOutFolder() {
        const char* Base = std::getenv("TMPDIR");
        std::string Template = std::string(Base && *Base ? Base : "/tmp") + "/orbenta-drag-XXXXXX";
        // mkdtemp makes a new folder of mode 0700 under a name no one else holds.
        if (!::mkdtemp(Template.data())) {
            throw Exception(Format("Cannot create the folder for dragged images: %s", std::strerror(errno)));
        }
        path_ = Template;
    }
    ~TDragOutFolder() { DeleteDirRecursive(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

const std::string& DragOutFolder() {
    static const TDragOutFolder Folder;
    return Folder.Path();
}

std::string SafeFileNameComponent(const std::string& Text) {
    std::string Safe = Text;
    for (char& C : Safe) {
        const auto Byte = static_cast<unsigned char>(C);
        if (C == '/' || C == '\\' || Byte < 0x20 || Byte == 0x7F) C = '_';
    }
    if (!Safe.empty() && Safe.front() == '.') Safe.front() = '_';
    return Safe;
}

std::string DragOutBaseName(const TPhotoData* Record) {
    if (!Record) return "Orbenta";
    return Format("%d-%s-%s", Record->ClinicId, SafeFileNameComponent(Trim(UnpadIdKey(Record->PatientId))),
                  SafeFileNameComponent(Trim(UnpadIdKey(Record->ImageId))));
}

std::string WriteDragOutFile(HGLOBAL Dib, const TPhotoData* Record, const std::string& Extension) {
    const std::string Ext = LowerCase(Extension);
    if (!Ext.empty() && Ext != "jpg" && Ext != "bmp" && Ext != "tif") {
        throw Exception(Format("Cannot handle OLE drop file extension '%s'", Extension));
    }
    const std::string Suffix = Ext.empty() ? "jpg" : Ext;
    std::unique_ptr<TImageData> Image = TImageData::Create(false);
    Image->LoadFromGlobalHandle(Dib, DibHandleTotalSize(Dib));
    const std::string FileName = DragOutFolder() + "/" + DragOutBaseName(Record) + "." + Suffix;
    // Reserve the name: nothing may stand there, not even a link. The folder is this user's alone,
    // so the writers' replacing of the reserved file cannot be redirected.
    const int Fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Fd < 0) {
        throw EFCreateError::ForFile(FileName, std::strerror(errno));
    }
    ::close(Fd);
    try {
        if (Suffix == "jpg") {
            Image->SaveToJpegFile(FileName, 8, DragOutJpegQuality);
        } else if (Suffix == "bmp") {
            Image->SaveToBmpFile(FileName);
        } else {
            Image->SaveToTiffFile(FileName, false);
        }
    } catch (...) {
        ::unlink(FileName.c_str());
        throw;
    }
    return FileName;
}

}  // namespace orbenta
