#include "plugins/ct_drivers/common/CtDicomFile.h"

#include <memory>

#include "imaging/dicom/DicomReader.h"
#include "platform/rtl/BufferedFileStream.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::CtPlugin {
namespace {

int ValueCount(const TDicomDataElements& Elements, uint32_t Tag)
{
    const TDicomDataElement* element = Elements.FindElement(Tag);
    return element == nullptr ? 0 : element->GetValueCount();
}

}  // namespace

bool IsCtDicomFile(const std::string& FileName, bool AcceptDx, TDateTime& DateTime)
{
    std::unique_ptr<TDicomReader> reader;
    try {
        // A buffered file stream: the reader keeps the pixel data as a range of it and reads none of it.
        reader = std::make_unique<TDicomReader>(new TBufferedFileStream(FileName, fmOpenRead | fmShareDenyNone, 32768), 0, true, FileName);
    } catch (const std::exception&) {
        return false;
    }
    const TDicomDataElements& elements = *reader->DataElements;
    const std::string modality = elements.GetCS(0x00080060);
    bool counts = false;
    if (SameText(modality, "CT") && ValueCount(elements, 0x00180050) == 1)
        counts = elements.GetIS(0x00280008) > 1 || ValueCount(elements, 0x00200037) == 6;
    else if (AcceptDx && SameText(modality, "DX"))
        counts = elements.GetIS(0x00201002) > 1;
    if (!counts) return false;
    TDateTime found = 0;
    const auto dateAndTime = [&](uint32_t DateTag, uint32_t TimeTag) {
        return elements.FindElement(DateTag) != nullptr && elements.FindElement(TimeTag) != nullptr &&
               elements.GetDateTime(DateTag, TimeTag, found);
    };
    if (dateAndTime(0x00080023, 0x00080033) || dateAndTime(0x00080021, 0x00080031)) DateTime = found;
    return true;
}

}  // namespace orbenta::CtPlugin
