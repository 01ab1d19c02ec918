// Feeds arbitrary bytes to the DICOM reader: every input must end in a result or an Exception,
// never in a crash, a leak or a hang. The getters the image loader uses and the encapsulated
// pixel data walk run on whatever was read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/dicom/DicomReader.h"
#include "platform/rtl/Streams.h"

using namespace orbenta;

namespace {

void ReadFrames(TDicomReader& reader)
{
    const TDicomDataElements& list = *reader.DataElements;
    TDicomDataElement* pixelData = list.FindElement(DicomTag::PixelData);
    if (!pixelData || pixelData->GetValueCount() == 0) return;
    auto* value = dynamic_cast<TDicomStreamVR*>(pixelData->GetValue(0));
    if (!value || value->Length != DicomUndefinedLength) return;
    int32_t frames = 1;
    try {
        frames = list.GetIS(DicomTag::NumberOfFrames);
    } catch (const Exception&) {
    }
    reader.GetStream()->Seek(value->StartPosition, TSeekOrigin::soBeginning);
    TEncapsulatedPixelData data(reader.GetStreamReader(), frames);
    std::string buffer;
    for (int32_t frame = 0; frame < static_cast<int32_t>(data.FrameOffsets.size()); ++frame) {
        auto fragments = data.GetFrameFragments(frame);
        while (!fragments->EndOfFrame) {
            buffer.resize(fragments->FragmentLength);
            reader.GetStream()->ReadBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
            fragments->NextFragment();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader owns the stream object, not the bytes under it.
    auto* stream = new TPointerStream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    try {
        TDicomReader reader(stream, 1, true);
        const TDicomDataElements& list = *reader.DataElements;
        try {
            list.GetUI(DicomTag::TransferSyntaxUID);
            list.GetCS(DicomTag::PhotometricInterpretation);
            list.GetUS(DicomTag::Rows);
            TDateTime when = 0;
            list.GetDateTime(DicomTag::ContentDate, DicomTag::ContentTime, when);
        } catch (const Exception&) {
        }
        try {
            ReadFrames(reader);
        } catch (const Exception&) {
        }
    } catch (const Exception&) {
    }
    return 0;
}
