/*
 * Turns one multi-frame DICOM file into a series of single-frame CT files. SplitFile counts the
 * frames and calls WriteFrame for each, which builds a new element list from the source, lifts the
 * values of the functional groups to the top level with MergeFunctionalGroups, and then appends
 * that frame's pixels. The elements come from the reader's memory, but the pixels are copied from
 * its stream in blocks. That stream is shared by all frames, so its position has to be set again
 * for each one.
 */
#include "plugins/ct_drivers/common/tiffstack/PalodexNciSplitDicomFile.h"

#include <algorithm>
#include <vector>

#include "foundation/util/LogCategories.h"
#include "imaging/dicom/DicomReader.h"
#include "imaging/dicom/DicomWriter.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

constexpr const char* kCtImageStorage = "1.2.840.10008.5.1.4.1.1.2";
constexpr const char* kExplicitBigEndian = "1.2.840.10008.1.2.2";
constexpr uint32_t kMediaStorageSopClassUid = 0x00020002;
constexpr uint32_t kMediaStorageSopInstanceUid = 0x00020003;
constexpr uint32_t kSopClassUid = 0x00080016;
constexpr uint32_t kSopInstanceUid = 0x00080018;
constexpr uint32_t kInstanceNumber = 0x00200013;
constexpr uint32_t kPerFrameFunctionalGroupsSequence = 0x52009230;
// Pixels pass through memory in pieces of at most 1 MiB, however large a frame or fragment is.
constexpr int64_t kCopyBlock = 1 << 20;

// Copies count bytes of a value from offset on, swapping the bytes of 16-bit words on the way.
void CopyValueBytes(TDicomWriter& writer, const TDicomStreamVR& value, int64_t offset, int64_t count, bool swapWords)
{
    // Checked before the first byte is copied. With 512 x 512 words a frame takes 524288 bytes, so
    // the third frame needs the value to hold at least 1572864.
    if (offset + count > value.Length)
        throw Exception(Format("The pixel data holds %u bytes, a frame needs bytes up to %d", value.Length,
                               offset + count));
    std::vector<uint8_t> block(static_cast<size_t>(std::min(count, kCopyBlock)));
    for (int64_t done = 0; done < count;) {
        const int64_t part = std::min<int64_t>(static_cast<int64_t>(block.size()), count - done);
        if (value.ReadBytes(block.data(), offset + done, part) != part)
            throw Exception("The pixel data ends before the frame");
        // Words never straddle two blocks: the block size is even, and the caller asks for
        // swapping only with a length of two bytes per pixel.
        if (swapWords)
            for (int64_t i = 0; i + 1 < part; i += 2) std::swap(block[i], block[i + 1]);
        writer.WriteBytes(block.data(), part);
        done += part;
    }
}

// The fragments of one encapsulated frame, each as an item of its own.
void WriteEncapsulatedFrame(TDicomWriter& writer, TDicomReader& reader, const TDicomStreamVR& value, int frameIndex,
                            int frameCount)
{
    writer.WriteElementHeader(DicomTag::PixelData, DicomVr::OB, DicomUndefinedLength);
    TStream& stream = *reader.GetStream();
    // Every frame starts again from the beginning of the pixel data, because the previous frame
    // left the stream somewhere else.
    stream.SetPosition(value.StartPosition);
    TEncapsulatedPixelData data(reader.GetStreamReader(), frameCount);
    const auto fragments = data.GetFrameFragments(frameIndex);
    // The first item of encapsulated pixel data is the offset table; a length of zero means that
    // it is empty, which DICOM permits.
    writer.WriteTag(DicomTag::Item);
    writer.WriteUInt32(0);
    std::vector<uint8_t> block;
    while (!fragments->EndOfFrame) {
        writer.WriteTag(DicomTag::Item);
        writer.WriteUInt32(fragments->FragmentLength);
        // A fragment of 2.5 MiB is copied as 1, 1 and 0.5 MiB under a single item header. An empty
        // fragment writes its header only.
        for (int64_t left = fragments->FragmentLength; left > 0;) {
            block.resize(static_cast<size_t>(std::min(left, kCopyBlock)));
            stream.ReadBuffer(block.data(), static_cast<int64_t>(block.size()));
            writer.WriteBytes(block.data(), static_cast<int64_t>(block.size()));
            left -= static_cast<int64_t>(block.size());
        }
        fragments->NextFragment();
    }
    // The element was opened with an undefined length, so this delimiter is what tells a reader
    // where it ends.
    writer.WriteTag(DicomTag::SequenceDelimitationItem);
    writer.WriteUInt32(0);
}

}  // namespace

void TPalodexNciSplitDicomFile::SplitFile(TDicomReader& reader, const std::string& targetFolder,
                                          const std::string& prefix)
{
    const TDicomDataElements& source = *reader.DataElements;
    // A source without the number of frames counts as having none, and no file is written.
    const int frameCount = source.FindElement(DicomTag::NumberOfFrames) ? source.GetIS(DicomTag::NumberOfFrames) : 0;
    LogDevice(Format("Splitting Dicom with %d slices", frameCount), 1);
    std::string folder = targetFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    for (int i = 0; i < frameCount; ++i) {
        // The names count from 1 with at least three digits: the first frame becomes 001.dcm after
        // the prefix, the thousandth 1000.dcm.
        const std::string fileName = folder + prefix + Format("%.3d.dcm", i + 1);
        LogDevice(Format("Saving %d slice to %s", i, fileName), 1);
        WriteFrame(reader, i, fileName, frameCount);
    }
}

// A functional group item holds sequences, each wrapping the actual attributes in an item. Only
// the first item of each sequence is used, and its elements are put straight into target; anything
// that is not a sequence, or is an empty one, is skipped. fileValued holds the tags for which the
// file itself gave a value at the top level.
void TPalodexNciSplitDicomFile::MergeFunctionalGroups(const TDicomDataElements& item, TDicomDataElements& target,
                                                      std::set<uint32_t>& fileValued)
{
    for (int i = 0; i < item.GetCount(); ++i) {
        const auto* macro = dynamic_cast<const TDicomVR_SQ*>(item.GetFirstValue(item.GetElement(i)->Tag, DicomVr::SQ));
        if (macro == nullptr || macro->GetItemCount() == 0) continue;
        const TDicomDataElements& first = *macro->GetItem(0);
        for (int e = 0; e < first.GetCount(); ++e) {
            const TDicomDataElement& element = *first.GetElement(e);
            // A value from the file's top level wins over a group's. Otherwise the later group
            // replaces the earlier one, so a per-frame value overrides a shared one when the
            // shared groups come first.
            if (target.FindElement(element.Tag) && fileValued.contains(element.Tag)) continue;
            target.Remove(element.Tag);
            fileValued.erase(element.Tag);
            // Cloned because the source elements are needed again for the next frame.
            target.AddDataElement(element.Clone());
        }
    }
}

void TPalodexNciSplitDicomFile::WriteFrame(TDicomReader& reader, int frameIndex, const std::string& fileName,
                                           int frameCount)
{
    const TDicomDataElements& source = *reader.DataElements;
    // One new UID per frame, used for both the file header and the data set, since the two have to
    // agree.
    const std::string uid = NewDicomUid();
    const TDicomStreamVR* pixels = nullptr;
    bool encapsulated = false;
    if (const TDicomDataElement* pixelData = source.FindElement(DicomTag::PixelData)) {
        if (pixelData->VR == DicomVr::OB) {
            pixels = source.GetOB(DicomTag::PixelData);
            // An undefined length marks compressed fragments; OB data with a known length is
            // copied as plain bytes.
            encapsulated = pixelData->ValueLength == DicomUndefinedLength;
        } else {
            pixels = source.GetOW(DicomTag::PixelData);
        }
    }
    const std::string sourceSyntax = source.GetUI(DicomTag::TransferSyntaxUID);

    TDicomDataElements list;
    std::set<uint32_t> fileValued;
    for (int i = 0; i < source.GetCount(); ++i) {
        const TDicomDataElement& element = *source.GetElement(i);
        switch (element.Tag) {
            // The group length is computed anew below, and the pixels are written from the stream
            // after all other elements.
            case DicomTag::FileMetaGroupLength:
            case DicomTag::PixelData: break;
            case kMediaStorageSopInstanceUid:
            case kSopInstanceUid: list.AddUI(element.Tag, uid); break;
            case kMediaStorageSopClassUid:
            case kSopClassUid: list.AddUI(element.Tag, kCtImageStorage); break;
            case DicomTag::TransferSyntaxUID:
                // Compressed fragments are copied unchanged and keep their syntax. Plain pixels
                // are written in little-endian order, so the syntax has to say so whatever the
                // source used.
                list.AddUI(element.Tag, encapsulated ? sourceSyntax : DicomTransferSyntaxUid::ExplicitVrLittleEndian);
                break;
            case kInstanceNumber: list.AddIS(element.Tag, frameIndex + 1); break;
            case DicomTag::NumberOfFrames: list.AddIS(element.Tag, 1); break;
            case DicomTag::SharedFunctionalGroupsSequence: {
                const TDicomVR_SQ* shared = source.GetSQ(element.Tag);
                if (shared && shared->GetItemCount() > 0) MergeFunctionalGroups(*shared->GetItem(0), list, fileValued);
                break;
            }
            case kPerFrameFunctionalGroupsSequence: {
                const TDicomVR_SQ* perFrame = source.GetSQ(element.Tag);
                // Every frame needs its own item. With three frames but two items, the third call
                // throws before its file is created, while the first two files already exist.
                if (perFrame == nullptr || frameIndex >= perFrame->GetItemCount())
                    throw Exception(Format("Sequence item %d out of range", frameIndex));
                MergeFunctionalGroups(*perFrame->GetItem(frameIndex), list, fileValued);
                break;
            }
            default:
                // An element merged from a group before its own tag came (groups sort late, so
                // only for tags above them) is replaced by the file's when that has a value.
                if (list.FindElement(element.Tag)) {
                    if (element.ValueLength == 0) break;
                    list.Remove(element.Tag);
                }
                list.AddDataElement(element.Clone());
                // Empty elements are not recorded, so a functional group may still supply their
                // value.
                if (element.ValueLength != 0) fileValued.insert(element.Tag);
        }
    }
    TDicomDataElements group;
    uint64_t groupLength = 0;
    // The file header elements must stand at the front of the list, since the sum stops at the
    // first element of another group. The length element is not in the list yet and so does not
    // count itself.
    for (int i = 0; i < list.GetCount() && list.GetElement(i)->GetGroup() == 0x0002; ++i)
        groupLength += DicomElementLength(*list.GetElement(i));
    if (groupLength > 0) list.AddUL(DicomTag::FileMetaGroupLength, static_cast<uint32_t>(groupLength));

    // Created only once the list is complete, so a failure while merging leaves no file behind.
    TDicomWriter writer(fileName, nullptr);
    writer.WritePreamble();
    writer.WriteDataElements(list);
    if (pixels != nullptr) {
        // The product is formed in 64 bits, because two 16-bit sizes can exceed a 32-bit int. For
        // 512 x 512 it is 262144, which is the frame's length for OB; for OW it is doubled to
        // 524288.
        const int64_t frameSize = int64_t{source.GetUS(DicomTag::Rows)} * source.GetUS(DicomTag::Columns);
        if (encapsulated) {
            WriteEncapsulatedFrame(writer, reader, *pixels, frameIndex, frameCount);
        } else {
            const bool words = pixels->VR == DicomVr::OW;
            const int64_t length = words ? frameSize * 2 : frameSize;
            writer.WriteElementHeader(DicomTag::PixelData, pixels->VR, static_cast<uint32_t>(length));
            // Only 16-bit words from a big-endian source are swapped; single bytes have no order
            // to change.
            if (length > 0)
                CopyValueBytes(writer, *pixels, frameIndex * length, length, words && sourceSyntax == kExplicitBigEndian);
        }
    }
    writer.Flush();
}

}  // namespace orbenta
