// The DICOM file reader: a PS3.10 file (preamble, "DICM", file meta group, data set) from a
// stream into an element list.
//
// Text and numbers are parsed into values; binary values (OB, OD, OF, OL, OW, UN and Pixel
// Data) stay in the stream as ranges and are skipped by seeking, so the stream must outlive the
// values that refer to it. Reading stops after the top-level Pixel Data header. Every length is
// checked against what is left of its container before anything is read or allocated, and
// sequences nest at most DicomMaxSequenceDepth deep, so bad input ends in an error, never in a
// crash. A reader belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/dicom/DicomDataElements.h"

namespace orbenta {

class TStream;

// Deepest nesting of sequences the reader follows.
inline constexpr int DicomMaxSequenceDepth = 64;

struct TDicomTagAndType {
    uint32_t Tag;
    uint16_t VR;
};

// A reading failure: where in the stream it was found, and inside which elements (innermost
// first).
class EDicomReaderException : public Exception {
public:
    EDicomReaderException(std::string message, int64_t position) : Exception(std::move(message)), Position(position) {}
    const char* ClassName() const noexcept override { return "EDicomReaderException"; }

    // "message (Pos=n, Tag=outer[VR]=>inner[VR])", or the message alone without position and path.
    std::string ComposedMessage() const;

    int64_t Position;
    std::vector<TDicomTagAndType> Path;
};

enum class TDicomEndian : uint8_t { deLittleEndian, deBigEndian };

// Reads elements from a stream. A sub-reader for one item shares its parent's stream and options
// and frees neither.
class TDicomStreamReaderBase : public TObject {
public:
    // Answers true for an element that ends reading (it is not kept; the stream is set back to
    // its header).
    using TStopTest = std::function<bool(const TDicomDataElement&)>;

    // blockEnd: absolute position where the current block of elements ends; 0 reads to the end
    // of the stream. depth: sequence nesting of the elements this reader reads.
    TDicomStreamReaderBase(TStream* stream, TDicomVrOptions* options, bool explicitVr, TDicomEndian endian,
                           int64_t blockEnd, int depth = 0);
    TDicomStreamReaderBase(const TDicomStreamReaderBase&) = delete;
    TDicomStreamReaderBase& operator=(const TDicomStreamReaderBase&) = delete;

    // Reads elements into the list until the stream or block ends, an Item Delimitation Item
    // ends an item (stopAtItemDelimiter; otherwise it is an error), the stop test answers yes,
    // or (at the top level) after Pixel Data. Returns the number of bytes consumed.
    int64_t ReadDataElements(TDicomDataElements& list, bool stopAtItemDelimiter, const TStopTest& stopTest = {});

    // Reads an element header at the current position: returns its size in bytes, 0 when no tag
    // could be read (end of stream, or fewer than 4 bytes left in the block).
    int ReadTagHeader(uint32_t& tag, uint16_t& vr, uint32_t& valueLength);
    // Reads a tag (group, element); false when the stream ends right here or fewer than 4 bytes
    // are left in the block. A tag cut short by the end of the stream raises.
    bool ReadTag(uint32_t& tag);
    // Reads an unsigned number of `size` bytes (1..8) in the data set's byte order.
    uint64_t ReadValue(int size, bool check, std::string_view description);
    // Reads count bytes; with check, fewer bytes than count raise.
    std::string ReadRaw(uint32_t count, std::string_view description, bool check = true);

    TStream* GetStream() const { return Stream; }

    // Bytes left before the block end or the stream end (-1 when the stream size is unknown).
    int64_t Available();
    // Raises EDicomReaderException "<description>: too few bytes left in Dicom elements block.
    // Needed=n, Available=m" (or "... in stream. ...") when fewer than count bytes are left.
    void CheckAvailable(uint64_t count, std::string_view description);

    TStream* Stream;
    int64_t BlockEnd;
    TDicomEndian Endian;
    bool ExplicitVr;
    TDicomVrOptions* Options;  // shared with every value read

protected:
    // implicitSequence: a UN value of undefined length, read as an implicit-VR little-endian
    // sequence.
    void ReadDataElementValues(TDicomDataElement& element, bool implicitSequence = false);
    // The element's value as text, its padding removed by the VR's padding class.
    std::string ReadText(const TDicomDataElement& element);
    // Records a binary value as a range of the stream, every byte of it.
    void ReadBinaryValue(TDicomStreamDataElement& element);
    void ReadSequence(TDicomDataElement& element, uint32_t length, bool implicitSequence);
    // Skips the items of an encapsulated value up to its Sequence Delimitation Item.
    void SkipEncapsulatedItems();
    [[noreturn]] void RaiseAt(std::string message, int64_t position);

    int Depth;
};

// The top reader: explicit VR little endian to start with, no block end; it owns its options.
class TDicomStreamReader : public TDicomStreamReaderBase {
public:
    TDicomStreamReader(TStream* stream, uint8_t validationMode, bool ownsStream);
    ~TDicomStreamReader() override;

    bool OwnsStream;

private:
    std::unique_ptr<TDicomVrOptions> ownOptions_;
};

class TDicomReader : public TObject {
public:
    // Reads the whole file now. With ownsStream the reader frees the stream, also when reading
    // fails. A reading failure raises Exception with the composed message (see
    // EDicomReaderException::ComposedMessage); "File is not a Dicom file: <name>" and
    // "TDicomReader.Create: TransferSyntax <uid> not implemented" are raised as they are.
    TDicomReader(TStream* stream, uint8_t validationMode, bool ownsStream, std::string sourceName = {});
    ~TDicomReader() override;

    TStream* GetStream() const;
    TDicomStreamReader& GetStreamReader() const { return *reader_; }

    std::string SourceName;
    // File meta group and data set.
    std::unique_ptr<TMainDicomDataElements> DataElements;

private:
    void ReadFile();
    std::unique_ptr<TDicomStreamReader> reader_;
};

// The Basic Offset Table of encapsulated pixel data and access to each frame's fragments.
// Errors raise EDicomReaderException (its Message is the plain text) or, for a frame count below
// 1, Exception "Encapsulated pixel data must have minimal 1 frame".
class TEncapsulatedFrameFragments;

class TEncapsulatedPixelData : public TObject {
public:
    // Reads the table at the reader's current position (right after the Pixel Data header).
    TEncapsulatedPixelData(TDicomStreamReaderBase& reader, int32_t frames);

    // Positions the stream at the frame's first item; the fragment reader has read that header.
    std::unique_ptr<TEncapsulatedFrameFragments> GetFrameFragments(int32_t frame);

    TDicomStreamReaderBase& Reader;
    int32_t FrameCount;
    std::vector<uint32_t> FrameOffsets;  // relative to FirstFragmentStart, first is 0
    int64_t FirstFragmentStart;

private:
    // Without a table, several frames are told apart only when each is one fragment.
    void OffsetsFromFragments();
};

// The fragments of one frame. After construction (and after each NextFragment) the stream stands
// at the current fragment's data of FragmentLength bytes, unless EndOfFrame is set.
class TEncapsulatedFrameFragments : public TObject {
public:
    // frameEnd: position where the next frame starts, -1 for the last frame (it ends at the
    // Sequence Delimitation Item).
    TEncapsulatedFrameFragments(TDicomStreamReaderBase& reader, int64_t frameEnd);

    void NextFragment();

    TDicomStreamReaderBase& Reader;
    int32_t FragmentIndex = -1;
    uint32_t FragmentLength = 0;
    int64_t ItemHeaderPosition = -1;
    int64_t NextItemPosition = -1;  // -1 after the last
    int64_t FrameEnd;
    bool EndOfFrame = false;

private:
    void ReadItemHeader();
};

}  // namespace orbenta
