/*
 * Reads the attributes that describe an image out of a data set's elements, then turns its stored
 * pixel bytes into interleaved samples. The attributes come first, because frame size, pixel
 * format and the choice of steps depend on them. For RLE, the fragments of a frame are joined into
 * one string and decoded into a block the caller allocated. The sample steps then change that
 * block in place, and their order matters: planes are interleaved and big-endian bytes swapped
 * before signed values are shifted, and MONOCHROME1 inversion or the RGB swap comes last.
 */
#include "imaging/dicom/DicomPixelData.h"

#include <algorithm>
#include <cstring>

#include "imaging/dicom/DicomReader.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr uint32_t kPixelRepresentation = 0x00280103;
constexpr uint32_t kPlanarConfiguration = 0x00280006;
// The RLE header is 16 little-endian words of 4 bytes: the segment count, then 15 segment offsets.
constexpr int kRleHeaderBytes = 64;
constexpr int kRleMaxSegments = 15;

// A spacing pair of the list, or of the first Pixel Measures item inside the first Shared
// Functional Groups item (enhanced multi-frame files keep it there).
template <class Getter>
void FindSpacing(const TDicomDataElements& elements, Getter get, double& row, double& column)
{
    // The getter is a member pointer, so one search serves both kinds of spacing. The top level
    // wins; the nested sequences are consulted only when it has no pair, and each is checked for
    // an item before item 0 is taken.
    if ((elements.*get)(row, column)) return;
    const TDicomVR_SQ* shared = elements.GetSQ(DicomTag::SharedFunctionalGroupsSequence);
    if (!shared || shared->GetItemCount() == 0) return;
    const TDicomVR_SQ* measures = shared->GetItem(0)->GetSQ(DicomTag::PixelMeasuresSequence);
    if (!measures || measures->GetItemCount() == 0) return;
    (measures->GetItem(0)->*get)(row, column);
}

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 40 00 00 00
// (hex) gives 64.
uint32_t ReadLe32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

// --- attributes ---------------------------------------------------------------------------------

int64_t TDicomImageAttributes::RowStep() const
{
    return std::max<int64_t>(0, int64_t{Columns} * SamplesPerPixel * BytesPerSample());
}

int64_t TDicomImageAttributes::FrameSize() const
{
    // The 64-bit product matters: 65535 x 65535 pixels of 3 bytes are 12,884,508,675 bytes, beyond
    // 32 bits. Rows carry no padding here.
    return std::max<int64_t>(0, int64_t{Rows}) * RowStep();
}

TDicomImageAttributes ReadDicomImageAttributes(const TDicomDataElements& elements)
{
    TDicomImageAttributes a;
    a.TransferSyntax = elements.GetUI(DicomTag::TransferSyntaxUID);
    // Text values are padded with spaces to an even length; untrimmed, "RGB " would fail the exact
    // comparison in DicomApplyPhotometric.
    a.Photometric = Trim(elements.GetCS(DicomTag::PhotometricInterpretation));
    a.SamplesPerPixel = elements.GetUS(DicomTag::SamplesPerPixel);
    a.Rows = elements.GetUS(DicomTag::Rows);
    a.Columns = elements.GetUS(DicomTag::Columns);
    a.BitsAllocated = elements.GetUS(DicomTag::BitsAllocated);
    a.BitsStored = elements.GetUS(DicomTag::BitsStored);
    if (a.BitsStored == 0) a.BitsStored = a.BitsAllocated;
    a.HighBit = elements.GetUS(DicomTag::HighBit);
    // A zero counts as not stated, so 16 bits allocated give high bit 15. The loader expands
    // precision from HighBit + 1 bits.
    if (a.HighBit == 0) a.HighBit = a.BitsAllocated - 1;
    a.PixelRepresentation = elements.GetUS(kPixelRepresentation);
    a.PlanarConfiguration = elements.GetUS(kPlanarConfiguration);
    // A single-frame image need not state its frame count (PS3.3 C.7.6.6).
    a.NumberOfFrames = elements.FindElement(DicomTag::NumberOfFrames) ? elements.GetIS(DicomTag::NumberOfFrames) : 1;

    FindSpacing(elements, &TDicomDataElements::GetImagerPixelSpacing, a.ImagerPixelSpacingRow,
                a.ImagerPixelSpacingColumn);
    FindSpacing(elements, &TDicomDataElements::GetPixelSpacing, a.PixelSpacingRow, a.PixelSpacingColumn);
    // One kind of spacing stands in for the other only when the other is entirely zero and the
    // source pair is complete, so a half-filled pair is never overwritten or copied.
    const bool imager = a.ImagerPixelSpacingRow != 0 || a.ImagerPixelSpacingColumn != 0;
    const bool pixel = a.PixelSpacingRow != 0 || a.PixelSpacingColumn != 0;
    if (!imager && a.PixelSpacingRow != 0 && a.PixelSpacingColumn != 0) {
        a.ImagerPixelSpacingRow = a.PixelSpacingRow;
        a.ImagerPixelSpacingColumn = a.PixelSpacingColumn;
    } else if (!pixel && a.ImagerPixelSpacingRow != 0 && a.ImagerPixelSpacingColumn != 0) {
        a.PixelSpacingRow = a.ImagerPixelSpacingRow;
        a.PixelSpacingColumn = a.ImagerPixelSpacingColumn;
    }

    // The series date is only a fallback for a content date that cannot be had.
    if (!elements.GetDateTime(DicomTag::ContentDate, DicomTag::ContentTime, a.ImageTime))
        elements.GetDateTime(DicomTag::SeriesDate, DicomTag::SeriesTime, a.ImageTime);
    return a;
}

std::string ReadDicomFrameBytes(TDicomReader& reader, int32_t frames, int32_t frame)
{
    TEncapsulatedPixelData data(reader.GetStreamReader(), frames);
    auto fragments = data.GetFrameFragments(frame);
    TStream& stream = *reader.GetStream();
    std::string bytes;
    while (!fragments->EndOfFrame) {
        // The fragment reader checked the length against the bytes the stream holds.
        const size_t have = bytes.size();
        // The string grows by one fragment and the new tail is filled: fragments of 100 and 60
        // bytes give 160, the second starting at byte 100. RLE offsets count from the start of the
        // joined frame, so nothing may be put between fragments.
        bytes.resize(have + fragments->FragmentLength);
        stream.ReadBuffer(bytes.data() + have, fragments->FragmentLength);
        fragments->NextFragment();
    }
    return bytes;
}

// --- RLE ----------------------------------------------------------------------------------------

TDicomRLEData::TDicomRLEData(const uint8_t* bytes, int64_t count)
{
    // The bytes are copied, so the caller's buffer need not outlive this object.
    if (bytes != nullptr && count > 0) bytes_.assign(bytes, bytes + count);
    if (bytes_.size() >= static_cast<size_t>(kRleHeaderBytes))
        for (int i = 0; i < 16; ++i) header_[i] = ReadLe32(bytes_.data() + 4 * i);
}

void TDicomRLEData::Decode(uint8_t* block, int64_t blockSize, bool& corrupt, int64_t rowStep, int32_t pixelFormat,
                           int32_t rows, int32_t columns, const std::function<void(const std::string&)>& notice) const
{
    // Pixel formats 1 (8u C1), 2 (8u C3) and 4 (16u C1).
    const int32_t samples = pixelFormat == 2 ? 3 : 1;
    const int32_t bytesPerSample = pixelFormat == 4 ? 2 : 1;
    Decode(block, blockSize, corrupt, rowStep, samples, bytesPerSample, rows, columns, notice);
}

void TDicomRLEData::Decode(uint8_t* block, int64_t blockSize, bool& corrupt, int64_t rowStep, int32_t samplesPerPixel,
                           int32_t bytesPerSample, int32_t rows, int32_t columns,
                           const std::function<void(const std::string&)>& notice) const
{
    corrupt = false;
    if (bytes_.size() <= static_cast<size_t>(kRleHeaderBytes) || rows <= 0 || columns <= 0 || block == nullptr)
        return;
    // Pixels that a short segment does not reach stay zero.
    std::memset(block, 0, static_cast<size_t>(blockSize));
    const int64_t pixelBytes = int64_t{samplesPerPixel} * bytesPerSample;
    const int64_t dataSize = static_cast<int64_t>(bytes_.size());
    // One segment per byte of a pixel: 2 for 16-bit gray, 3 for 8-bit RGB.
    const int segments = std::min<int>(kRleMaxSegments, static_cast<int>(samplesPerPixel * bytesPerSample));
    int64_t previous = 0;
    for (int i = 0; i < kRleMaxSegments; ++i) {
        const int64_t offset = SegmentOffset(i);
        // Zero ends the list; it cannot be a real offset, as data starts after the 64-byte header.
        if (offset == 0) break;
        if (offset < kRleHeaderBytes)
            throw Exception(Format("RLE data segment %d/%d has invalid offset '%d'", i + 1, 14, offset));
        if (offset < previous)
            throw Exception(Format("RLE data segment %d/%d has offset '%d' which is smaller then previous offset '%d' ",
                                   i + 1, 14, offset, previous));
        previous = offset;
        int64_t end = dataSize;
        if (i + 1 < kRleMaxSegments && SegmentOffset(i + 1) != 0) end = SegmentOffset(i + 1);
        // Both ends are held within the data, so a segment placed beyond it is empty and is
        // reported as too small instead of being read out of bounds.
        end = std::min(end, dataSize);
        const int64_t start = std::min(offset, dataSize);
        // Skipped only after the offset checks, so a bad offset in a surplus segment still raises.
        if (i >= segments) continue;  // more segments than the pixels have bytes

        // Byte k of the pixel: sample k div bytes, most significant byte first.
        const int64_t sample = i / bytesPerSample;
        // For 16-bit gray, segment 0 goes to byte 1 and segment 1 to byte 0, which gives
        // little-endian samples. For 8-bit RGB, segments 0, 1 and 2 go to bytes 0, 1 and 2.
        const int64_t target = sample * bytesPerSample + (bytesPerSample - 1 - i % bytesPerSample);
        int32_t row = 0;
        int32_t column = 0;
        // Writes one byte of the current pixel and moves to the next pixel, wrapping at the row's
        // end, so a run may cross rows. A position past the block is dropped but still counted.
        auto put = [&](uint8_t value) {
            const int64_t position = row * rowStep + column * pixelBytes + target;
            if (position < blockSize) block[position] = value;
            if (++column == columns) {
                column = 0;
                ++row;
            }
        };
        const uint8_t* data = bytes_.data();
        int64_t in = start;
        while (in < end && row < rows) {
            // Control 2 copies the next 3 bytes; 254 repeats the next byte 257 - 254 = 3 times;
            // 128 matches neither branch and is skipped.
            const uint8_t control = data[in++];
            if (control < 128) {
                for (int n = 0; n <= control && in < end && row < rows; ++n) put(data[in++]);
            } else if (control > 128) {
                if (in >= end) break;
                const uint8_t value = data[in++];
                for (int n = 0; n < 257 - control && row < rows; ++n) put(value);
            }
        }
        // Segments are padded to an even length: one byte left over is not data.
        if (row < rows) {
            // Damage is flagged, not raised: the remaining segments are still decoded.
            corrupt = true;
            if (notice) notice("Decompressed RLE data smaller then output buffer");
        } else if (end - in > 1) {
            corrupt = true;
            if (notice) notice("Decompressed RLE data larger then output buffer");
        }
    }
}

// --- sample steps -------------------------------------------------------------------------------

void DicomSwapSampleBytes(uint8_t* block, int64_t count)
{
    // An odd last byte stays as it is.
    for (int64_t i = 0; i + 1 < count; i += 2) std::swap(block[i], block[i + 1]);
}

void DicomInterleavePlanes(uint8_t* block, int32_t rows, int32_t columns, int32_t samplesPerPixel,
                           int32_t bytesPerSample)
{
    if (samplesPerPixel <= 1 || rows <= 0 || columns <= 0) return;
    const size_t pixels = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    const size_t sampleBytes = static_cast<size_t>(bytesPerSample);
    const size_t planeBytes = pixels * sampleBytes;
    // The copy is needed because output overwrites planes not yet read: with two pixels, R0 R1 G0
    // G1 B0 B1 becomes R0 G0 B0 R1 G1 B1, and G0 lands where R1 was. The block must hold the
    // planes without row padding.
    std::vector<uint8_t> planes(block, block + planeBytes * static_cast<size_t>(samplesPerPixel));
    uint8_t* out = block;
    for (size_t p = 0; p < pixels; ++p) {
        for (int32_t s = 0; s < samplesPerPixel; ++s) {
            std::memcpy(out, planes.data() + static_cast<size_t>(s) * planeBytes + p * sampleBytes, sampleBytes);
            out += sampleBytes;
        }
    }
}

void DicomSignedToUnsigned(uint8_t* block, int64_t rowStep, int32_t rows, int32_t columns, int32_t bytesPerSample,
                           int32_t bitsStored)
{
    // Leaves the samples unchanged for an impossible bit count, which also keeps the shifts below
    // in range.
    if (bitsStored < 1 || bitsStored > 8 * bytesPerSample) return;
    const uint32_t mask = (1u << bitsStored) - 1;
    // Flipping the sign bit adds half the range. With 12 bits, -2048 (0x800) becomes 0, 0 becomes
    // 2048 and -1 (0xFFF) becomes 2047; the mask first clears sign extension or other bits above
    // Bits Stored.
    const uint32_t sign = 1u << (bitsStored - 1);
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* row = block + y * rowStep;
        for (int32_t x = 0; x < columns; ++x) {
            if (bytesPerSample == 1) {
                row[x] = static_cast<uint8_t>((row[x] & mask) ^ sign);
            } else {
                uint16_t v = 0;
                // Samples are read in the host's byte order, so big-endian data must have been
                // swapped by now; memcpy avoids any alignment demand on the row.
                std::memcpy(&v, row + 2 * x, 2);
                v = static_cast<uint16_t>((v & mask) ^ sign);
                std::memcpy(row + 2 * x, &v, 2);
            }
        }
    }
}

// Any other combination of photometric and format leaves the pixels untouched, as are padding
// bytes after the columns.
void DicomApplyPhotometric(const std::string& photometric, uint8_t* block, int64_t rowStep, int32_t pixelFormat,
                           int32_t rows, int32_t columns, int32_t bitsStored)
{
    if (photometric == "MONOCHROME1" && (pixelFormat == 1 || pixelFormat == 4)) {
        const int32_t bits = std::clamp(bitsStored, 1, pixelFormat == 1 ? 8 : 16);
        // With 12 bits top is 4095, so 0 becomes 4095 and 1000 becomes 3095. Masking the sample
        // keeps the subtraction from going below zero.
        const uint32_t top = (1u << bits) - 1;
        for (int32_t y = 0; y < rows; ++y) {
            uint8_t* row = block + y * rowStep;
            for (int32_t x = 0; x < columns; ++x) {
                if (pixelFormat == 1) {
                    row[x] = static_cast<uint8_t>(top - (row[x] & top));
                } else {
                    uint16_t v = 0;
                    std::memcpy(&v, row + 2 * x, 2);
                    v = static_cast<uint16_t>(top - (v & top));
                    std::memcpy(row + 2 * x, &v, 2);
                }
            }
        }
    } else if (photometric == "RGB" && pixelFormat == 2) {
        for (int32_t y = 0; y < rows; ++y) {
            uint8_t* row = block + y * rowStep;
            // Exchanges the first and third byte of each pixel, giving the blue, green, red order
            // of the image memory; running it twice would undo it.
            for (int32_t x = 0; x < columns; ++x) std::swap(row[3 * x], row[3 * x + 2]);
        }
    }
}

}  // namespace orbenta
