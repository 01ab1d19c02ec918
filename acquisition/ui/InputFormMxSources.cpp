// The input form's further image sources: the kept copies and the CT recordings modules hand over
// through it.
#include <filesystem>

#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "acquisition/ui/InputFormSources.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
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

bool TInputFormMx::ImportCtRecording(const std::string& CtID, const std::string& Folder)
{
    return manager_.CtViewManager != nullptr && manager_.CtViewManager->ImportCtRecording(CtID, Folder);
}

bool TInputFormMx::IsCtRecordingKnown(const std::string& CtID)
{
    return manager_.CtViewManager != nullptr && manager_.CtViewManager->IsCtRecordingKnown(CtID);
}

}  // namespace orbenta
