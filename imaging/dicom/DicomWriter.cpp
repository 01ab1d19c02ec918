/*
 * Turns element lists into explicit VR little endian bytes. The length functions call one another
 * down through nested sequences and add up what an element or item will take; WriteDataElement
 * puts that sum into the header and then sends the values through WriteValue, which goes back to
 * WriteDataElements for the items of a sequence. Lengths go out before their contents and the
 * stream is not rewound, so both halves must count separators, padding and item headers alike. For
 * a whole file the meta information comes first, then the data set, then Flush.
 */
#include "imaging/dicom/DicomWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/rtl/BufferedFileStream.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

// Four bytes of item tag and a 32-bit length, as WriteValue writes them before each item.
constexpr uint32_t kItemHeaderLength = 8;
constexpr uint8_t kTextSeparator = '\\';

bool IsTextValue(const TDicomVrBase& value) { return dynamic_cast<const TDicomStringVR*>(&value) != nullptr; }

uint8_t PaddingByte(int padding) { return padding == DicomPaddingZero ? 0x00 : 0x20; }

}  // namespace

bool DicomHasLongLength(uint16_t vr)
{
    using namespace DicomVr;
    return vr == OB || vr == OD || vr == OF || vr == OL || vr == OW || vr == SQ || vr == UC || vr == UN || vr == UT;
}

// Text and stream values carry their own size and a sequence is summed from its items; the numeric
// classes have a fixed size that is chosen by VR code.
uint64_t DicomValueLength(const TDicomVrBase& value)
{
    if (const auto* text = dynamic_cast<const TDicomStringVR*>(&value)) return text->Value.size();
    if (const auto* bytes = dynamic_cast<const TDicomStreamVR*>(&value)) return bytes->Length;
    if (const auto* sequence = dynamic_cast<const TDicomVR_SQ*>(&value)) {
        uint64_t length = 0;
        // Recurses through DicomItemLength, so nested sequences are counted to their full depth.
        // An item with a single US element adds 8 + (8 + 2) = 18 bytes.
        for (int i = 0; i < sequence->GetItemCount(); ++i)
            length += kItemHeaderLength + DicomItemLength(*sequence->GetItem(i));
        return length;
    }
    switch (value.VR) {
        case DicomVr::FD: return 8;
        case DicomVr::SS:
        case DicomVr::US: return 2;
        case DicomVr::AT:
        case DicomVr::FL:
        case DicomVr::SL:
        case DicomVr::UL: return 4;
        default: return 0;
    }
}

// Mirrors the counting in WriteDataElement; change the two together. For a VR that pads, the texts
// "AB" and "CD" give 2 + 1 + 2 = 5, rounded up to 6.
uint64_t DicomElementValueLength(const TDicomDataElement& element)
{
    uint64_t length = 0;
    int texts = 0;
    for (int i = 0; i < element.GetValueCount(); ++i) {
        const TDicomVrBase& value = *element.GetValue(i);
        // The counter moves for text values only, so the first text gets no separator and each
        // later one gets one byte.
        if (IsTextValue(value) && texts++ > 0) ++length;
        length += DicomValueLength(value);
    }
    if (DicomGetPaddingType(element.VR) != DicomPaddingNone && length % 2 != 0) ++length;
    return length;
}

uint64_t DicomElementLength(const TDicomDataElement& element)
{
    // Tag 4, VR 2, reserved 2 and length 4 make 12 bytes; the short form has tag 4, VR 2 and
    // length 2. This has to match what WriteElementHeader writes.
    return (DicomHasLongLength(element.VR) ? 12 : 8) + DicomElementValueLength(element);
}

uint64_t DicomItemLength(const TDicomDataElements& item)
{
    uint64_t length = 0;
    for (int i = 0; i < item.GetCount(); ++i) length += DicomElementLength(*item.GetElement(i));
    return length;
}

std::string NewDicomUid()
{
    // The 16 bytes as one big-endian number, divided by ten until nothing is left.
    std::array<uint8_t, 16> number = TGUID::NewGuid().ToBytes();
    // Each pass of the loop is one long division of the whole number by ten and yields its last
    // remaining digit. The bytes 01 00 (256) give the digit 6 and leave 25, then 5 and leave 2,
    // then 2 and leave 0. The loop body runs at least once, so a number of zero would still give
    // "0".
    std::string digits;
    bool rest = true;
    while (rest) {
        unsigned remainder = 0;
        rest = false;
        for (uint8_t& byte : number) {
            // The remainder is at most 9, so current is at most 9 * 256 + 255 = 2559 and the
            // quotient, at most 255, fits the byte.
            const unsigned current = remainder << 8 | byte;
            byte = static_cast<uint8_t>(current / 10);
            remainder = current % 10;
            rest = rest || byte != 0;
        }
        // Digits arrive lowest first and therefore go in at the front.
        digits.insert(digits.begin(), static_cast<char>('0' + remainder));
    }
    return "2.25." + digits;
}

TDicomWriter::TDicomWriter(TStream* stream, TDicomVrOptions* options, bool ownsStream)
    : stream_(stream), ownsStream_(ownsStream), options_(options)
{
}

TDicomWriter::TDicomWriter(const std::string& fileName, TDicomVrOptions* options)
    : stream_(new TBufferedFileStream(fileName, fmCreate, 1 << 20)), ownsStream_(true), options_(options)
{
}

void TDicomWriter::Flush()
{
    // A stream of another class is left alone; flushing it is up to whoever supplied it.
    if (auto* buffered = dynamic_cast<TBufferedFileStream*>(stream_)) buffered->Flush();
}

TDicomWriter::~TDicomWriter()
{
    // Flush is not called here, so a caller who needs to hear of a failed last write has to call
    // it before destroying the writer.
    if (ownsStream_) delete stream_;
}

void TDicomWriter::WriteBytes(const void* data, int64_t count) { stream_->WriteBuffer(data, count); }

void TDicomWriter::WriteUInt16(uint16_t value)
{
    // Split by shifts, so the low byte comes first whatever the byte order of the host.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    WriteBytes(bytes, 2);
}

void TDicomWriter::WriteUInt32(uint32_t value)
{
    WriteUInt16(static_cast<uint16_t>(value));
    WriteUInt16(static_cast<uint16_t>(value >> 16));
}

void TDicomWriter::WriteTag(uint32_t tag)
{
    // A tag is two 16-bit numbers, group first: 0x00280010 goes out as 28 00 10 00. WriteUInt32
    // would put the element number first.
    WriteUInt16(static_cast<uint16_t>(tag >> 16));
    WriteUInt16(static_cast<uint16_t>(tag));
}

void TDicomWriter::WritePreamble()
{
    char bytes[132] = {};
    std::memcpy(bytes + 128, "DICM", 4);
    WriteBytes(bytes, sizeof bytes);
}

void TDicomWriter::WriteFileMetaInformation(const std::string& sopClassUid, const std::string& sopInstanceUid,
                                            const std::string& transferSyntaxUid,
                                            const std::string& implementationVersionName,
                                            const std::string& implementationClassUid)
{
    if (transferSyntaxUid != DicomTransferSyntaxUid::ExplicitVrLittleEndian)
        throw Exception(Format("TDicomWriter.Create: TransferSyntax %s not implemented", transferSyntaxUid));
    TMainDicomDataElements meta(options_);
    // The count of 2 is needed because the text starts with a zero byte; built from the literal
    // alone, the string would be empty.
    meta.AddOB(0x00020001, new TStringStream(std::string("\0\1", 2)), 2, true);
    meta.AddUI(0x00020002, sopClassUid);
    meta.AddUI(0x00020003, sopInstanceUid);
    meta.AddUI(DicomTag::TransferSyntaxUID, transferSyntaxUid);
    meta.AddUI(0x00020012, implementationClassUid);
    meta.AddSH(0x00020013, implementationVersionName);
    WriteFileMetaInformation(meta);
}

void TDicomWriter::WriteFileMetaInformation(const TDicomDataElements& meta)
{
    WritePreamble();
    TDicomDataElements group(options_);
    // The group length covers the elements after its own, so it is computed from meta alone and
    // the 12 bytes of this element are left out. Meta must not hold a group length element itself,
    // or it would be written twice.
    group.AddUL(DicomTag::FileMetaGroupLength, static_cast<uint32_t>(DicomItemLength(meta)));
    WriteDataElements(group);
    WriteDataElements(meta);
}

void TDicomWriter::WriteElementHeader(uint32_t tag, uint16_t vr, uint32_t length)
{
    WriteTag(tag);
    // The first letter sits in the low byte of the code, so it is written first.
    const uint8_t code[2] = {static_cast<uint8_t>(vr), static_cast<uint8_t>(vr >> 8)};
    WriteBytes(code, 2);
    if (DicomHasLongLength(vr)) {
        // The two reserved bytes of the long form.
        WriteUInt16(0);
        WriteUInt32(length);
    } else {
        WriteUInt16(static_cast<uint16_t>(length));
    }
}

void TDicomWriter::WriteElementHeader(const TDicomDataElement& element, uint32_t length)
{
    WriteElementHeader(element.Tag, element.VR, length);
}

// Writes the precomputed length and then the values, counting in the same way as
// DicomElementValueLength. If the two ever differ, a reader looks for the next element at the
// wrong place.
void TDicomWriter::WriteDataElement(const TDicomDataElement& element)
{
    // Asked before the header is written, because an unknown VR code raises here and then nothing
    // of the element is in the stream.
    const int padding = DicomGetPaddingType(element.VR);
    WriteElementHeader(element, static_cast<uint32_t>(DicomElementValueLength(element)));
    for (int i = 0; i < element.GetValueCount(); ++i)
        if (element.GetValue(i)->VR != element.VR)
            throw Exception(Format("TDicomWriter.WriteDataElement: Value type is incorrect (tag=%.4x:%.4x)",
                                   element.Tag >> 16, element.Tag & 0xFFFF));
    uint64_t written = 0;
    int texts = 0;
    for (int i = 0; i < element.GetValueCount(); ++i) {
        const TDicomVrBase& value = *element.GetValue(i);
        if (IsTextValue(value) && texts++ > 0) {
            WriteBytes(&kTextSeparator, 1);
            ++written;
        }
        WriteValue(element, value);
        written += DicomValueLength(value);
    }
    // Decided from the sum over all values and their separators, not for each value: "A" and "B"
    // with a backslash make 3 bytes and get one padding byte at the end.
    if (written % 2 != 0 && padding != DicomPaddingNone) {
        const uint8_t pad = PaddingByte(padding);
        WriteBytes(&pad, 1);
    }
}

// Chooses by the class of the value object, not by its VR code. UL and AT both hold a 32-bit
// number but are unrelated classes, hence a branch for each.
void TDicomWriter::WriteValue(const TDicomDataElement& element, const TDicomVrBase& value)
{
    if (const auto* text = dynamic_cast<const TDicomStringVR*>(&value)) {
        WriteBytes(text->Value.data(), static_cast<int64_t>(text->Value.size()));
    } else if (const auto* bytes = dynamic_cast<const TDicomStreamVR*>(&value)) {
        // Copied in blocks: a pixel value may be large.
        std::vector<uint8_t> block(static_cast<size_t>(std::min<uint32_t>(bytes->Length, 1u << 20)));
        for (int64_t done = 0; done < bytes->Length;) {
            const int64_t count = std::min<int64_t>(static_cast<int64_t>(block.size()), bytes->Length - done);
            // ReadBytes gives 0 when the value has no stream, so such a value with a length above
            // 0 raises here too. The header has already promised the full length, so a short value
            // cannot be accepted.
            if (bytes->ReadBytes(block.data(), done, count) != count)
                throw Exception(Format("TDicomWriter.WriteDataElement: value of tag %s ends early",
                                       DicomTagToStr(element.Tag)));
            WriteBytes(block.data(), count);
            done += count;
        }
    } else if (const auto* sequence = dynamic_cast<const TDicomVR_SQ*>(&value)) {
        for (int i = 0; i < sequence->GetItemCount(); ++i) {
            const TDicomDataElements& item = *sequence->GetItem(i);
            WriteTag(DicomTag::Item);
            // The item gets its defined length, and its elements follow through the same path as
            // top-level ones, to whatever depth the sequences nest.
            WriteUInt32(static_cast<uint32_t>(DicomItemLength(item)));
            WriteDataElements(item);
        }
    } else if (const auto* fd = dynamic_cast<const TDicomVR_FD*>(&value)) {
        // Floating point values go out as they lie in memory, so this branch and the next rely on
        // a little-endian host.
        WriteBytes(&fd->Value, 8);
    } else if (const auto* fl = dynamic_cast<const TDicomVR_FL*>(&value)) {
        WriteBytes(&fl->Value, 4);
    } else if (const auto* sl = dynamic_cast<const TDicomVR_SL*>(&value)) {
        WriteUInt32(static_cast<uint32_t>(sl->Value));
    } else if (const auto* ss = dynamic_cast<const TDicomVR_SS*>(&value)) {
        WriteUInt16(static_cast<uint16_t>(ss->Value));
    } else if (const auto* ul = dynamic_cast<const TDicomVR_UL*>(&value)) {
        WriteUInt32(ul->Value);
    } else if (const auto* us = dynamic_cast<const TDicomVR_US*>(&value)) {
        WriteUInt16(us->Value);
    } else if (const auto* at = dynamic_cast<const TDicomVR_AT*>(&value)) {
        // As the reader holds it: the four bytes as one little-endian number.
        WriteUInt32(at->Value);
    } else {
        throw Exception(Format("%s.WriteDataElement: unhandled value %s", ClassName(), value.ClassName()));
    }
}

void TDicomWriter::WriteDataElements(const TDicomDataElements& list)
{
    for (int i = 0; i < list.GetCount(); ++i) WriteDataElement(*list.GetElement(i));
}

}  // namespace orbenta
