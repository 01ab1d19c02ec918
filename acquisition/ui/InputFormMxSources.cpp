// The input form's further image sources: the kept copies and the CT recordings modules hand over
// through it.
#include <QMetaObject>

#include <filesystem>
#include <utility>

#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "acquisition/ui/InputFormSources.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/LogCategories.h"
#include "imaging/tiff/TiffDib.h"
#include "platform/rtl/Format.h"
#include "viewer/window/SaveLastImagesIntf.h"

namespace orbenta {

void TInputFormMx::LoadLastSavedImages()
{
    TSaveLastImage* keeper = host_.LastImageKeeper();
    if (keeper == nullptr || keeper->Folder().empty()) return;
    const std::vector<TLastImgData> files = ListKeptImages(keeper->Folder(), patient_.ClinicID, patient_.PatientID);
    for (const TLastImgData& file : files) {
        SaveWaitingImage();
        double pixelSize = 0;
        HGLOBAL dib = nullptr;
        if (std::filesystem::path(file.FileName).extension() == ".tif") {
            size_t size = 0;
            double pixelSizeY = 0;
            bool known = false;
            dib = LoadTiffToDib(file.FileName, size, false, false, pixelSize, pixelSizeY, known, false, 0,
                                TiffMessageBox);
            if (!known) pixelSize = 0;
        } else {
            TDateTime created = 0;
            int32_t kind = 0;
            dib = host_.ReadImageFile(file.FileName, created, kind);
        }
        if (dib == nullptr) continue;
        AcceptXrayImageMulti(dib, nullptr, file.FileDate, {}, {}, {}, 2, pixelSize, 0, 1.0, 0, 0, false);
    }
    const std::string report =
        files.empty() ? GetLangStr(1595) : Format(GetLangStr(1596), static_cast<int>(files.size()));
    AppMessageDlg(report, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
}

void TInputFormMx::SetNntImportRequest(const std::string& FileName, bool Pending)
{
    nntImportFile_ = FileName;
    nntImportPending_ = Pending;
    if (!Pending || !isVisible()) return;  // a form not yet shown starts it when it shows
    LogDevice("HandleNNT import for file: " + FileName, llInfo);
    QMetaObject::invokeMethod(this, [this] { HandleNntImport(); }, Qt::QueuedConnection);
}

void TInputFormMx::HandleNntImport()
{
    if (!nntImportPending_) return;
    const std::string request = std::exchange(nntImportFile_, {});
    nntImportPending_ = false;
    LogDevice("HandleNNT import for file: " + request, llInfo);
    std::string exportPath;
    if (ObSettingsMgr)
        exportPath = ObSettingsMgr->OpenDbIni("folders", GROUP_FOLDERSETTINGS)->ReadString("ImportExport", "NntExportPath", "");
    const std::string folder = NntImportFolder(request, exportPath);
    if (folder.empty()) return;
    SaveWaitingImage();
    ImportNntFolder(
        folder,
        [this](const std::string& FileName, int32_t& Format, TDateTime& Date) {
            int32_t kind = 0;
            HGLOBAL dib = host_.ReadImageFile(FileName, Date, kind);
            Format = 2;
            return dib;
        },
        [this](HGLOBAL Block, int32_t Format, TDateTime Date) {
            AcceptXrayImageMulti(Block, nullptr, Date, {}, {}, {}, Format, 0, 0, 1.0, 0, 0, true);
            return true;
        });
}

bool TInputFormMx::ImportCtRecording(const std::string& CtID, const std::string& Folder)
{
    return manager_.CtViewManager != nullptr && manager_.CtViewManager->ImportCtRecording(CtID, Folder);
}

bool TInputFormMx::IsCtRecordingKnown(const std::string& CtID)
{
    return manager_.CtViewManager != nullptr && manager_.CtViewManager->IsCtRecordingKnown(CtID);
}

}  // namespace orbenta
