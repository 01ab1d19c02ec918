#include "plugins/ct_drivers/common/CtDicomFile.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "imaging/dicom/DicomReader.h"
#include "platform/rtl/BufferedFileStream.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/ct_drivers/common/CtFolder.h"

namespace orbenta::CtPlugin {
namespace {

int ValueCount(const TDicomDataElements& Elements, uint32_t Tag)
{
    const TDicomDataElement* element = Elements.FindElement(Tag);
    return element == nullptr ? 0 : element->GetValueCount();
}

// The slice thickness of the data set, or of an enhanced multi-frame object's shared pixel
// measures, holds one value.
bool HasOneSliceThickness(const TDicomDataElements& Elements)
{
    if (ValueCount(Elements, 0x00180050) == 1) return true;
    const TDicomVR_SQ* shared = Elements.GetSQ(DicomTag::SharedFunctionalGroupsSequence);
    if (shared == nullptr || shared->GetItemCount() == 0) return false;
    const TDicomVR_SQ* measures = shared->GetItem(0)->GetSQ(DicomTag::PixelMeasuresSequence);
    return measures != nullptr && measures->GetItemCount() > 0 && ValueCount(*measures->GetItem(0), 0x00180050) == 1;
}

// The file's header; none when it cannot be read.
std::unique_ptr<TDicomReader> ReadHeader(const std::string& FileName)
{
    try {
        // A buffered file stream: the reader keeps the pixel data as a range of it and reads none of it.
        return std::make_unique<TDicomReader>(new TBufferedFileStream(FileName, fmOpenRead | fmShareDenyNone, 32768), 0, true, FileName);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

bool IsCtDicomFile(const std::string& FileName, bool AcceptDx, TDateTime& DateTime)
{
    const std::unique_ptr<TDicomReader> reader = ReadHeader(FileName);
    if (reader == nullptr) return false;
    const TDicomDataElements& elements = *reader->DataElements;
    const std::string modality = elements.GetCS(0x00080060);
    bool counts = false;
    if (SameText(modality, "CT") && HasOneSliceThickness(elements))
        counts = elements.GetIS(0x00280008) > 1 || ValueCount(elements, 0x00200037) == 6;
    else if (AcceptDx && SameText(modality, "DX"))
        counts = elements.GetIS(0x00201002) > 1;
    if (!counts) return false;
    TDateTime found = 0;
    // A date or time that is no valid one gives no date: the file still counts.
    const auto dateAndTime = [&](uint32_t DateTag, uint32_t TimeTag) {
        try {
            return elements.FindElement(DateTag) != nullptr && elements.FindElement(TimeTag) != nullptr &&
                   elements.GetDateTime(DateTag, TimeTag, found);
        } catch (const std::exception&) {
            return false;
        }
    };
    if (dateAndTime(0x00080023, 0x00080033) || dateAndTime(0x00080021, 0x00080031)) DateTime = found;
    return true;
}

std::string FindRepresentativeCtFile(const std::string& Folder)
{
    TCtFolder folder(Folder);
    std::optional<std::string> study;
    std::map<std::string, std::pair<std::string, int>> seriesFiles;  // series -> first file, count
    for (const auto& [name, time] : folder.DicomFiles()) {
        const std::string fileName = folder.Folder() + name;
        const std::unique_ptr<TDicomReader> reader = ReadHeader(fileName);
        if (reader == nullptr) continue;
        const TDicomDataElements& elements = *reader->DataElements;
        if (elements.GetIS(0x00280008) > 1) return fileName;
        const std::string fileStudy = elements.GetUI(0x0020000D);
        if (!study) study = fileStudy;
        if (fileStudy != study) continue;
        auto& [first, count] = seriesFiles.try_emplace(elements.GetUI(0x0020000E), fileName, 0).first->second;
        if (++count == 2) return first;
    }
    return {};
}

}  // namespace orbenta::CtPlugin
