/*
 * Walks a DICOM stream from its file header to the top-level Pixel Data and builds a tree of data
 * elements, then finds the fragments of single frames inside encapsulated pixel data. The file
 * reader checks the magic, reads the meta group as explicit VR little endian, switches to the
 * encoding its transfer syntax names and reads the rest. Sequences recurse through readers that
 * share one stream, each with its own block end, encoding and depth, so the stream position is
 * common state that every step must leave where the next expects it. Errors collect the path of
 * enclosing elements on their way out.
 */
#include "imaging/dicom/DicomReader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "imaging/dicom/DicomDictionary.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

// Maps a transfer syntax UID to the two switches the element reader needs. Compression has no
// field here: the JPEG, JPEG 2000 and RLE syntaxes encode their elements as explicit VR little
// endian and differ in the pixel fragments.
struct TTransferSyntax {
    const char* Uid;
    bool ExplicitVr;
    TDicomEndian Endian;
};

// The transfer syntaxes the reader knows; every other one (deflated among them) is refused.
constexpr TTransferSyntax kTransferSyntaxes[] = {
    {"1.2.840.10008.1.2", false, TDicomEndian::deLittleEndian},
    {"1.2.840.10008.1.2.1", true, TDicomEndian::deLittleEndian},
    {"1.2.840.10008.1.2.2", true, TDicomEndian::deBigEndian},
    {"1.2.840.10008.1.2.5", true, TDicomEndian::deLittleEndian},
    {"1.2.840.10008.1.2.4.50", true, TDicomEndian::deLittleEndian},
    {"1.2.840.10008.1.2.4.51", true, TDicomEndian::deLittleEndian},
    {"1.2.840.10008.1.2.4.57", true, TDicomEndian::deLittleEndian},
    {"1.2.840.10008.1.2.4.70", true, TDicomEndian::deLittleEndian},
    {"1.2.840.10008.1.2.4.90", true, TDicomEndian::deLittleEndian},
    {"1.2.840.10008.1.2.4.91", true, TDicomEndian::deLittleEndian},
};

// Explicit-VR headers of these VRs carry a reserved word and a 32-bit length (PS3.5 7.1.2).
bool HasLongHeader(uint16_t vr)
{
    // A long-header VR missing from this list would have its zero reserved word taken as a 16-bit
    // length of 0, and its real length would then be read as the next tag. The remaining VRs have
    // a 16-bit length, so at most 65535 bytes.
    switch (vr) {
    case DicomVr::OB: case DicomVr::OD: case DicomVr::OF: case DicomVr::OL: case DicomVr::OW:
    case DicomVr::SQ: case DicomVr::UC: case DicomVr::UN: case DicomVr::UR: case DicomVr::UT:
        return true;
    default:
        return false;
    }
}

std::string ValueDescription(const TDicomDataElement& element)
{
    return Format("Tag=%s, Vr=%s", DicomTagToStr(element.Tag), DicomVrToStr(element.VR));
}

// The description as the messages start with it: "<description>: ", or nothing.
std::string DescriptionPrefix(std::string_view description)
{
    return description.empty() ? std::string() : std::string(description) + ": ";
}

// Reads ValueLength / size numbers into a numeric element, each converted from its raw bits.
// Bytes left over by the division are skipped by the caller.
template <class Element, class Convert>
void ReadNumbers(TDicomStreamReaderBase& reader, TDicomDataElement& element, int size, Convert convert)
{
    const std::string description = ValueDescription(element);
    // The whole value is checked before the first number is added, so a length beyond the known
    // end raises without a partly filled list.
    reader.CheckAvailable(element.ValueLength, description);
    // The cast is unchecked: it relies on the element having been created with the class that
    // belongs to its VR, and on the caller's switch pairing that VR with the same Element.
    auto& numbers = static_cast<Element&>(element);
    // Integer division drops an incomplete last number: 6 bytes of 4-byte numbers give 1 number,
    // and ReadDataElements later seeks over the other 2 bytes.
    const uint32_t count = element.ValueLength / static_cast<uint32_t>(size);
    for (uint32_t i = 0; i < count; ++i) numbers.AddNumber(convert(reader.ReadValue(size, true, description)));
}

// Restores a reader's depth when a nested read on the same reader ends.
class TDepthGuard {
public:
    // Holds a reference, so the reader must outlive the guard. The destructor also runs when an
    // exception leaves the nested read, which keeps the depth balanced.
    explicit TDepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~TDepthGuard() { --depth_; }
    // A copy would lower the depth a second time without having raised it.
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;

private:
    int& depth_;
};

}  // namespace

// --- EDicomReaderException ----------------------------------------------------------------------

std::string EDicomReaderException::ComposedMessage() const
{
    if (Position <= 0 && Path.empty()) return Message;
    std::string detail;
    if (Position > 0) detail = Format("Pos=%d", Position);
    if (!Path.empty()) {
        detail += ", Tag=";
        // Path is filled while the exception unwinds, innermost element first, so it is walked
        // backwards to print the outermost one first: a US element inside a sequence prints as the
        // sequence's tag, then =>, then its own tag.
        for (auto it = Path.rbegin(); it != Path.rend(); ++it) {
            if (it != Path.rbegin()) detail += "=>";
            detail += Format("%s[%s]", DicomTagToStr(it->Tag), DicomVrToStr(it->VR));
        }
    }
    return Format("%s (%s)", Message, detail);
}

// --- TDicomStreamReaderBase ---------------------------------------------------------------------

TDicomStreamReaderBase::TDicomStreamReaderBase(TStream* stream, TDicomVrOptions* options, bool explicitVr,
                                               TDicomEndian endian, int64_t blockEnd, int depth)
    : Stream(stream), BlockEnd(blockEnd), Endian(endian), ExplicitVr(explicitVr), Options(options), Depth(depth)
{
}

void TDicomStreamReaderBase::RaiseAt(std::string message, int64_t position)
{
    throw EDicomReaderException(std::move(message), position);
}

// Gives the bytes left in the block when there is one, otherwise in the stream. A BlockEnd of 0
// means no block, and -1 means that the stream cannot tell its size.
int64_t TDicomStreamReaderBase::Available()
{
    const int64_t position = Stream->Position();
    if (BlockEnd > 0) return std::max<int64_t>(0, BlockEnd - position);
    const int64_t size = Stream->Size();
    if (size < 0) return -1;
    return std::max<int64_t>(0, size - position);
}

void TDicomStreamReaderBase::CheckAvailable(uint64_t count, std::string_view description)
{
    const int64_t available = Available();
    // An unknown size lets every count pass, so code that reads afterwards still has to deal with
    // short reads.
    if (available < 0 || count <= static_cast<uint64_t>(available)) return;
    if (BlockEnd > 0)
        RaiseAt(Format("%stoo few bytes left in Dicom elements block. Needed=%d, Available=%d",
                       DescriptionPrefix(description), count, available),
                Stream->Position());
    RaiseAt(Format("%stoo few bytes left in stream. Needed=%d, Available=%d", DescriptionPrefix(description), count,
                   available),
            Stream->Position());
}

// With check set, a short read raises. Without it, the bytes that did arrive are returned,
// although a count that crosses the end of a block raises in both cases.
std::string TDicomStreamReaderBase::ReadRaw(uint32_t count, std::string_view description, bool check)
{
    if (count == 0) return {};
    const int64_t start = Stream->Position();
    if (BlockEnd > 0 || check) CheckAvailable(count, description);
    // Grow with the bytes that arrive instead of allocating count up front: on a stream of
    // unknown size nothing has vouched for count.
    constexpr size_t kChunk = 64 * 1024;
    std::string bytes;
    while (bytes.size() < count) {
        const size_t have = bytes.size();
        const size_t part = std::min<size_t>(kChunk, count - have);
        bytes.resize(have + part);
        // A negative result from the stream counts as 0 bytes, since it would otherwise turn into
        // a huge size in the resize below.
        const int64_t got = std::max<int64_t>(0, Stream->Read(bytes.data() + have, static_cast<int64_t>(part)));
        bytes.resize(have + static_cast<size_t>(got));
        if (static_cast<size_t>(got) < part) break;
    }
    if (check && bytes.size() < count)
        RaiseAt(Format("%stoo few bytes left in stream. Needed=%d, Available=%d", DescriptionPrefix(description), count,
                       bytes.size()),
                start);
    return bytes;
}

// Reads an unsigned number of size bytes, at most 8 because of the local buffer, in the reader's
// byte order. The bytes 12 34 (hex) give 0x3412 little endian and 0x1234 big endian.
uint64_t TDicomStreamReaderBase::ReadValue(int size, bool check, std::string_view /*description*/)
{
    const int64_t start = Stream->Position();
    if (BlockEnd > 0) {
        const int64_t available = std::max<int64_t>(0, BlockEnd - start);
        if (available < size) {
            // Without check, a value that would cross the block end yields 0 and leaves the stream
            // where it was.
            if (!check) return 0;
            RaiseAt(Format("Too few bytes available in block to read Dicom value. (needed=%d, available=%d)", size,
                           available),
                    start);
        }
    }
    uint8_t bytes[8] = {};
    const int64_t read = Stream->Read(bytes, size);
    if (check && read < size) RaiseAt("Too few bytes available to read Dicom data", start);
    uint64_t value = 0;
    switch (Endian) {
    case TDicomEndian::deLittleEndian:
        for (int64_t i = 0; i < read; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        break;
    case TDicomEndian::deBigEndian:
        // The shift counts from size and not from read, so after an unchecked short read the bytes
        // present keep their places and the missing low ones are 0.
        for (int64_t i = 0; i < read; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * (size - 1 - i));
        break;
    default:
        throw Exception(Format("TDicomStreamReader.ReadValue: Endian value %d not implemented",
                               static_cast<int>(Endian)));
    }
    return value;
}

// Returns false with tag 0 at a quiet end. The group is read as raw bytes because ReadValue could
// not tell an ended stream from a cut tag. Little-endian bytes 08 00 05 00 give group 0008 and
// element 0005, so 0x00080005.
bool TDicomStreamReaderBase::ReadTag(uint32_t& tag)
{
    tag = 0;
    // Fewer than 4 bytes left in a block cannot hold a tag and count as its end. Whoever set up
    // the block then seeks to its true end, so such a remainder does not shift what follows.
    if (BlockEnd > 0 && BlockEnd - Stream->Position() < 4) return false;
    const int64_t start = Stream->Position();
    uint8_t bytes[2] = {};
    const int64_t got = Stream->Read(bytes, 2);
    // Only a stream that ends exactly before a tag ends reading quietly; a cut tag is an error.
    if (got <= 0) return false;
    if (got < 2) RaiseAt("Too few bytes available to read Dicom data", start);
    const uint32_t group = Endian == TDicomEndian::deBigEndian ? (bytes[0] << 8 | bytes[1]) : (bytes[1] << 8 | bytes[0]);
    const uint32_t element = static_cast<uint32_t>(ReadValue(2, true, "Tag element"));
    tag = group << 16 | element;
    return true;
}

// Returns the header's size in bytes, or 0 at the end of the data. It is 8 for tag and 32-bit
// length, 8 for tag, VR and 16-bit length, and 12 for tag, VR, reserved word and 32-bit length.
// ReadDataElements adds this size to the header position to find the value's end.
int TDicomStreamReaderBase::ReadTagHeader(uint32_t& tag, uint16_t& vr, uint32_t& valueLength)
{
    vr = 0;
    valueLength = 0;
    if (!ReadTag(tag)) return 0;
    // Items and delimiters carry a 32-bit length and no VR in every encoding (PS3.5 7.5).
    if (!ExplicitVr || (tag >> 16) == 0xFFFE) {
        vr = DicomImplicitVr(tag);
        valueLength = static_cast<uint32_t>(ReadValue(4, true, "Value length (dword) of tag"));
        return 8;
    }
    const std::string letters = ReadRaw(2, Format("Value type of Tag=%s", DicomTagToStr(tag)));
    vr = DicomVrCode(letters[0], letters[1]);
    if (HasLongHeader(vr)) {
        ReadValue(2, true, "Reserved word after tag");
        valueLength = static_cast<uint32_t>(ReadValue(4, true, "Value length (dword) of tag"));
        return 12;
    }
    valueLength = static_cast<uint32_t>(ReadValue(2, true, "Value length (word) of tag"));
    return 8;
}

// Appends elements to list until the data ends, an expected item delimiter is met, stopTest
// accepts an element or the top-level Pixel Data has been read. Returns the number of bytes by
// which the stream advanced.
int64_t TDicomStreamReaderBase::ReadDataElements(TDicomDataElements& list, bool stopAtItemDelimiter,
                                                 const TStopTest& stopTest)
{
    const int64_t start = Stream->Position();
    for (;;) {
        const int64_t headerPosition = Stream->Position();
        uint32_t tag = 0;
        uint16_t vr = 0;
        uint32_t length = 0;
        const int headerSize = ReadTagHeader(tag, vr, length);
        if (headerSize == 0) break;
        if (tag == DicomTag::ItemDelimitationItem) {
            // Callers pass true for items of undefined length, which end with this tag. At top
            // level and in items of known length the tag has no item to close.
            if (stopAtItemDelimiter) break;
            EDicomReaderException error("Unexpected Item Delimitation Tag", headerPosition);
            error.Path.push_back({tag, vr});
            throw error;
        }
        const bool undefinedLength = length == DicomUndefinedLength;
        // A UN value of undefined length is a sequence encoded in implicit VR little endian
        // (PS3.5 6.2.2); it is kept as the sequence it is. Pixel Data of undefined length is
        // encapsulated pixel data whatever its VR says: its items are fragments, not elements.
        const bool implicitSequence = vr == DicomVr::UN && undefinedLength && tag != DicomTag::PixelData;
        auto created = CreateDicomDataElement(tag, implicitSequence ? DicomVr::SQ : vr, Options);
        created->HeaderPosition = headerPosition;
        created->ValueLength = length;
        // The test sees an element with header position and length but without values. Seeking
        // back lets the caller read the same header again, possibly in another encoding.
        if (stopTest && stopTest(*created)) {
            Stream->Seek(headerPosition, TSeekOrigin::soBeginning);
            break;
        }
        TDicomDataElement* element = list.AddDataElement(std::move(created));
        // An element of length 0 stays in the list without values.
        if (length != 0) ReadDataElementValues(*element, implicitSequence);
        // Elements after the main Pixel Data are not read. Pixel Data inside a sequence has a
        // depth of at least 1, so reading goes on after it.
        if (tag == DicomTag::PixelData && Depth == 0) break;
        // A known length decides where the next header starts, however many bytes the value reader
        // consumed. The check before a forward seek makes a length beyond the end an error instead
        // of a position past the data.
        if (!undefinedLength) {
            const int64_t end = headerPosition + headerSize + static_cast<int64_t>(length);
            const int64_t position = Stream->Position();
            if (position != end) {
                if (end > position) CheckAvailable(static_cast<uint64_t>(end - position), ValueDescription(*element));
                Stream->Seek(end, TSeekOrigin::soBeginning);
            }
        }
    }
    return Stream->Position() - start;
}

// Text elements are recognised by their class and the rest by VR. Every exception that leaves here
// names this element in its path, and since sequences come back through this method, each
// enclosing element adds itself in turn.
void TDicomStreamReaderBase::ReadDataElementValues(TDicomDataElement& element, bool implicitSequence)
{
    try {
        if (auto* strings = dynamic_cast<TDicomStringsDataElement*>(&element)) {
            // One value per part between backslashes; an empty text is one empty value.
            const std::string text = ReadText(element);
            size_t begin = 0;
            for (;;) {
                const size_t separator = text.find('\\', begin);
                strings->AddString(text.substr(begin, separator - begin));
                if (separator == std::string::npos) break;
                begin = separator + 1;
            }
            return;
        }
        if (auto* single = dynamic_cast<TDicomStringDataElement*>(&element)) {
            single->AddString(ReadText(element));
            return;
        }
        switch (element.VR) {
        case DicomVr::SQ:
            ReadSequence(element, element.ValueLength, implicitSequence);
            return;
        case DicomVr::OB: case DicomVr::OD: case DicomVr::OF: case DicomVr::OL: case DicomVr::OW:
        case DicomVr::UN:
            ReadBinaryValue(static_cast<TDicomStreamDataElement&>(element));
            return;
        case DicomVr::FD:
            ReadNumbers<TDicomDataElement_FD>(*this, element, 8, [](uint64_t bits) { return std::bit_cast<double>(bits); });
            return;
        case DicomVr::FL:
            ReadNumbers<TDicomDataElement_FL>(*this, element, 4, [](uint64_t bits) {
                return std::bit_cast<float>(static_cast<uint32_t>(bits));
            });
            return;
        case DicomVr::SL:
            ReadNumbers<TDicomDataElement_SL>(*this, element, 4, [](uint64_t bits) {
                return static_cast<int32_t>(static_cast<uint32_t>(bits));
            });
            return;
        case DicomVr::UL:
            ReadNumbers<TDicomDataElement_UL>(*this, element, 4, [](uint64_t bits) { return static_cast<uint32_t>(bits); });
            return;
        case DicomVr::AT:
            ReadNumbers<TDicomDataElement_AT>(*this, element, 4, [](uint64_t bits) { return static_cast<uint32_t>(bits); });
            return;
        case DicomVr::US:
            ReadNumbers<TDicomDataElement_US>(*this, element, 2, [](uint64_t bits) { return static_cast<uint16_t>(bits); });
            return;
        case DicomVr::SS:
            ReadNumbers<TDicomDataElement_SS>(*this, element, 2, [](uint64_t bits) {
                return static_cast<int16_t>(static_cast<uint16_t>(bits));
            });
            return;
        default:
            throw Exception(Format("%s.ReadDataElementValues: Datatype '%s' is not handled", ClassName(),
                                   DicomVrToStr(element.VR)));
        }
    } catch (EDicomReaderException& error) {
        // The error is caught by non-const reference, so this entry goes into the exception in
        // flight and the plain throw passes on that same object with its original position.
        error.Path.push_back({element.Tag, element.VR});
        throw;
    } catch (const Exception& error) {
        // Errors from elsewhere carry no position, so they get the place where the stream stands
        // now, which may lie behind the start of the value.
        EDicomReaderException wrapped(error.Message, Stream->Position());
        wrapped.Path.push_back({element.Tag, element.VR});
        throw wrapped;
    } catch (const std::exception& error) {
        EDicomReaderException wrapped(error.what(), Stream->Position());
        wrapped.Path.push_back({element.Tag, element.VR});
        throw wrapped;
    }
}

std::string TDicomStreamReaderBase::ReadText(const TDicomDataElement& element)
{
    std::string text = ReadRaw(element.ValueLength, Format("String value of tag %s with VR %s",
                                                           DicomTagToStr(element.Tag), DicomVrToStr(element.VR)));
    switch (DicomGetPaddingType(element.VR)) {
    case DicomPaddingSpace:
        // For a text of nothing but spaces, find_last_not_of returns npos; adding 1 wraps to 0 and
        // the whole text is erased. Leading spaces stay.
        text.erase(text.find_last_not_of(' ') + 1);
        break;
    case DicomPaddingZero:
        // At most one zero goes, the one that pads an odd length to an even one.
        if (!text.empty() && text.back() == '\0') text.pop_back();
        break;
    default:
        break;
    }
    return text;
}

void TDicomStreamReaderBase::ReadBinaryValue(TDicomStreamDataElement& element)
{
    const uint32_t length = element.ValueLength;
    const int64_t start = Stream->Position();
    if (length == DicomUndefinedLength) {
        // The value is given the stream and its start position; for undefined length that start is
        // the item tag of the offset table, where TEncapsulatedPixelData expects to begin.
        element.AddStreamValue(Stream, false, length, start);
        // Top-level Pixel Data ends reading; anywhere else the fragments are skipped.
        if (!(element.Tag == DicomTag::PixelData && Depth == 0)) SkipEncapsulatedItems();
        return;
    }
    // Every byte belongs to a binary value: a trailing zero may be a pixel, not padding.
    CheckAvailable(length, ValueDescription(element));
    element.AddStreamValue(Stream, false, length, start);
}

// Reads the items into a new sequence owned by the element. Each item becomes an element list of
// its own, filled by ReadDataElements, which may come back here for nested sequences.
void TDicomStreamReaderBase::ReadSequence(TDicomDataElement& element, uint32_t length, bool implicitSequence)
{
    // Each level uses several stack frames, so the limit keeps a deeply nested file from
    // exhausting the stack.
    if (Depth >= DicomMaxSequenceDepth)
        RaiseAt(Format("Sequences nested deeper than %d levels", DicomMaxSequenceDepth), Stream->Position());
    auto* sequenceElement = dynamic_cast<TDicomDataElement_SQ*>(&element);
    if (!sequenceElement)
        throw Exception(Format("%s.ReadSequence: element %s is no sequence", ClassName(), DicomTagToStr(element.Tag)));
    TDicomVR_SQ* sequence = sequenceElement->SetSequence(std::make_unique<TDicomVR_SQ>(Options));
    if (length == 0) return;

    const bool undefinedLength = length == DicomUndefinedLength;
    const int64_t sequenceStart = Stream->Position();
    // Checked against this reader's own block, so the block end computed below cannot lie beyond
    // the enclosing one.
    if (!undefinedLength) CheckAvailable(length, ValueDescription(element));

    // A defined-length sequence is a block its items may not leave; an implicit sequence inside
    // another encoding needs a reader of its own encoding.
    std::unique_ptr<TDicomStreamReaderBase> sequenceReader;
    std::unique_ptr<TDepthGuard> depthGuard;
    TDicomStreamReaderBase* reader = this;
    // With a new reader the depth goes up through its constructor argument. When this reader
    // carries on itself, the guard raises its Depth for the rest of the method. Either way
    // reader->Depth is one more than the depth of the sequence element.
    if (!undefinedLength || implicitSequence) {
        sequenceReader = std::make_unique<TDicomStreamReaderBase>(
            Stream, Options, implicitSequence ? false : ExplicitVr,
            implicitSequence ? TDicomEndian::deLittleEndian : Endian,
            undefinedLength ? BlockEnd : sequenceStart + static_cast<int64_t>(length), Depth + 1);
        reader = sequenceReader.get();
    } else {
        depthGuard = std::make_unique<TDepthGuard>(Depth);
    }

    // An undefined length ends at the delimiter. A known length ends by position, though a
    // delimiter found earlier ends it too.
    while (undefinedLength || Stream->Position() - sequenceStart < static_cast<int64_t>(length)) {
        const int64_t itemPosition = Stream->Position();
        uint32_t tag = 0;
        const bool haveTag = reader->ReadTag(tag);
        if (haveTag && tag == DicomTag::SequenceDelimitationItem) {
            reader->ReadValue(4, true, "Sequence Delimiter Item length");
            break;
        }
        // Running out of data counts as an error here, because a sequence must end by its length
        // or its delimiter.
        if (!haveTag || tag != DicomTag::Item)
            RaiseAt(Format("SQ item should start with %s", DicomTagToStr(DicomTag::Item)), itemPosition);
        const uint32_t itemLength = static_cast<uint32_t>(reader->ReadValue(4, true, "SQ item length"));
        auto item = std::make_unique<TDicomDataElements>(Options);
        TDicomDataElements* items = item.get();
        // The sequence owns the item from here on, and the raw pointer taken above is used to fill
        // it.
        const int index = sequence->AddItem(std::move(item));
        sequence->SetItemData(index, static_cast<intptr_t>(itemPosition));
        if (itemLength == DicomUndefinedLength) {
            reader->ReadDataElements(*items, true);
        } else {
            // Keeps the item inside the sequence's block, so that block ends nest: item within
            // sequence within outer item.
            reader->CheckAvailable(itemLength, "SQ item length");
            const int64_t itemEnd = Stream->Position() + static_cast<int64_t>(itemLength);
            // The item reader takes over the encoding and depth of the sequence's reader, not of
            // this one, since both may differ for an implicit sequence.
            TDicomStreamReaderBase itemReader(Stream, Options, reader->ExplicitVr, reader->Endian, itemEnd,
                                              reader->Depth);
            itemReader.ReadDataElements(*items, false);
            // Elements may stop up to 3 bytes short of the item's end; the next item tag is
            // expected exactly there.
            if (Stream->Position() != itemEnd) Stream->Seek(itemEnd, TSeekOrigin::soBeginning);
        }
    }
}

// Moves the stream from the offset table's item to just behind the sequence delimiter. The table
// is skipped like a fragment, as it has the same item header.
void TDicomStreamReaderBase::SkipEncapsulatedItems()
{
    for (;;) {
        const int64_t itemPosition = Stream->Position();
        uint32_t tag = 0;
        // The result can be ignored: at the end of the data tag is 0, which is neither of the two
        // expected tags and raises below.
        ReadTag(tag);
        if (tag == DicomTag::SequenceDelimitationItem) {
            ReadValue(4, true, "Sequence Delimiter Item length");
            return;
        }
        if (tag != DicomTag::Item)
            RaiseAt(Format("Invalid tag %s in encapsulated pixel data", DicomTagToStr(tag)), itemPosition);
        const uint32_t length = static_cast<uint32_t>(ReadValue(4, true, "Pixel Data Fragment length"));
        CheckAvailable(length, "Pixel Data Fragment");
        Stream->Seek(length, TSeekOrigin::soCurrent);
    }
}

// --- TDicomStreamReader -------------------------------------------------------------------------

TDicomStreamReader::TDicomStreamReader(TStream* stream, uint8_t validationMode, bool ownsStream)
    : TDicomStreamReaderBase(stream, nullptr, true, TDicomEndian::deLittleEndian, 0),
      OwnsStream(ownsStream),
      ownOptions_(std::make_unique<TDicomVrOptions>())
{
    ownOptions_->ValidationMode = validationMode;
    // The base class was built with null options because ownOptions_, a member, is constructed
    // after it.
    Options = ownOptions_.get();
}

TDicomStreamReader::~TDicomStreamReader()
{
    if (OwnsStream) delete Stream;
}

// --- TDicomReader -------------------------------------------------------------------------------

TDicomReader::TDicomReader(TStream* stream, uint8_t validationMode, bool ownsStream, std::string sourceName)
    : SourceName(std::move(sourceName))
{
    // Owns the stream until reader_ has taken it over, so that it is freed if creating the reader
    // fails and is not freed twice afterwards.
    std::unique_ptr<TStream> owned(ownsStream ? stream : nullptr);
    reader_ = std::make_unique<TDicomStreamReader>(stream, validationMode, ownsStream);
    owned.release();
    DataElements = std::make_unique<TMainDicomDataElements>(reader_->Options);
    try {
        ReadFile();
        reader_->ReadDataElements(*DataElements, false);
    } catch (const EDicomReaderException& error) {
        // Callers get a plain Exception whose text already holds position and tag path.
        throw Exception(error.ComposedMessage());
    }
}

TDicomReader::~TDicomReader()
{
    // Values refer to the reader's stream and options: free them first.
    DataElements.reset();
}

TStream* TDicomReader::GetStream() const
{
    return reader_->Stream;
}

// Leaves the stream at the first element outside group 0002 and the reader set to the data set's
// encoding, ready for the ReadDataElements call in the constructor.
void TDicomReader::ReadFile()
{
    DataElements->Clear();
    TDicomStreamReader& reader = *reader_;
    reader.ExplicitVr = true;
    reader.Endian = TDicomEndian::deLittleEndian;

    char magic[4] = {};
    // A DICOM file starts with a 128-byte preamble followed by the letters DICM. A shorter file
    // fails on one of the first two conditions.
    if (reader.Stream->Seek(128, TSeekOrigin::soBeginning) != 128 || reader.Stream->Read(magic, 4) != 4 ||
        std::memcmp(magic, "DICM", 4) != 0)
        throw Exception(Format("File is not a Dicom file: %s", SourceName));

    const int64_t headerPosition = reader.Stream->Position();
    uint32_t tag = 0;
    uint16_t vr = 0;
    uint32_t length = 0;
    if (reader.ReadTagHeader(tag, vr, length) == 0 || tag != DicomTag::FileMetaGroupLength)
        throw EDicomReaderException("Expected group length tag", headerPosition);
    if (length != 4) throw EDicomReaderException("Group length tag does not have correct value length", headerPosition);
    const auto groupLength = static_cast<uint32_t>(reader.ReadValue(4, true, "Group length value"));
    auto element = std::make_unique<TDicomDataElement_UL>(DicomTag::FileMetaGroupLength, reader.Options);
    element->HeaderPosition = headerPosition;
    element->ValueLength = 4;
    element->AddNumber(groupLength);
    DataElements->AddDataElement(std::move(element));

    // The end of the meta group is found by group number, not by the group length just read. The
    // header that stops the loop is still decoded as explicit little endian, perhaps wrongly, so
    // it must be read again after the switch: a big-endian group 0008 looks like 0800 here, which
    // also stops the loop.
    reader.ReadDataElements(*DataElements, false,
                            [](const TDicomDataElement& e) { return e.GetGroup() != 0x0002; });

    const std::string uid = DataElements->GetUI(DicomTag::TransferSyntaxUID);
    for (const TTransferSyntax& syntax : kTransferSyntaxes) {
        if (uid == syntax.Uid) {
            reader.ExplicitVr = syntax.ExplicitVr;
            reader.Endian = syntax.Endian;
            return;
        }
    }
    throw Exception(Format("TDicomReader.Create: TransferSyntax %s not implemented", uid));
}

// --- Encapsulated pixel data --------------------------------------------------------------------

namespace {

// Returns the exception instead of throwing it, so the throw stays visible at each call.
// OffsetsFromFragments passes 0 as the actual size, since it runs when the table is empty.
EDicomReaderException TableSizeError(uint32_t actual, int64_t expected, int64_t position)
{
    return EDicomReaderException(
        Format("Encapsulated pixel data Basic Offset Table value does not have expected size (actual: %d, "
               "expected: %d)",
               actual, expected),
        position);
}

}  // namespace

// The stream must stand at the first item of the value, which holds the Basic Offset Table with 4
// bytes per frame: 3 frames need 12 bytes. Afterwards FrameOffsets has one entry per frame,
// counted from the first fragment's item tag, and the stream stands at that tag.
TEncapsulatedPixelData::TEncapsulatedPixelData(TDicomStreamReaderBase& reader, int32_t frames)
    : Reader(reader), FrameCount(frames), FirstFragmentStart(0)
{
    TStream& stream = *reader.Stream;
    const int64_t tablePosition = stream.Position();
    uint32_t tag = 0;
    reader.ReadTag(tag);
    if (tag != DicomTag::Item)
        throw EDicomReaderException(Format("Encapsulated pixel data does not have correct tag (actual: %s, expected: %s)",
                                           DicomTagToStr(tag), DicomTagToStr(DicomTag::Item)),
                                    tablePosition);
    const auto tableLength = static_cast<uint32_t>(reader.ReadValue(4, true, "Basic Offset Table Item Length"));
    const int64_t expectedLength = 4 * static_cast<int64_t>(frames);
    if (frames >= 2) {
        // An empty table is allowed (PS3.5 A.4): the frames are then told by their fragments.
        if (tableLength != 0 && tableLength != expectedLength)
            throw TableSizeError(tableLength, expectedLength, stream.Position());
    } else if (frames < 1) {
        throw Exception("Encapsulated pixel data must have minimal 1 frame");
    } else if (tableLength != 0 && tableLength != 4) {
        throw TableSizeError(tableLength, 4, stream.Position());
    }

    if (tableLength == 0) {
        FirstFragmentStart = stream.Position();
        // A single frame owns every fragment up to the delimiter, so it needs no scan.
        if (frames == 1)
            FrameOffsets.push_back(0);
        else
            OffsetsFromFragments();
        return;
    }
    reader.CheckAvailable(tableLength, "Basic Offset Table");
    FrameOffsets.reserve(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        FrameOffsets.push_back(static_cast<uint32_t>(reader.ReadValue(4, true, "Basic Offset Table value")));
    if (FrameOffsets[0] != 0) {
        // Copied before the loop, because the first pass sets FrameOffsets[0] to 0. Offsets 8, 108
        // and 208 become 0, 100 and 200.
        const uint32_t first = FrameOffsets[0];
        for (uint32_t& offset : FrameOffsets) offset -= first;
    }
    FirstFragmentStart = stream.Position();
}

// Takes each fragment as one frame, which holds only if their numbers match; more or fewer raise.
void TEncapsulatedPixelData::OffsetsFromFragments()
{
    TStream& stream = *Reader.Stream;
    for (;;) {
        const int64_t itemPosition = stream.Position();
        uint32_t itemTag = 0;
        Reader.ReadTag(itemTag);
        if (itemTag == DicomTag::SequenceDelimitationItem) break;
        if (itemTag != DicomTag::Item)
            throw EDicomReaderException(Format("Invalid tag %s in encapsulated pixel data", DicomTagToStr(itemTag)),
                                        itemPosition);
        // More fragments than frames: which belong together only the table could tell.
        if (static_cast<int64_t>(FrameOffsets.size()) == FrameCount)
            throw TableSizeError(0, 4 * static_cast<int64_t>(FrameCount), stream.Position());
        // Offsets point at the item tag, not the data. After a first fragment of 100 bytes the
        // second frame starts at 108, as tag and length take 8 bytes.
        FrameOffsets.push_back(static_cast<uint32_t>(itemPosition - FirstFragmentStart));
        const auto length = static_cast<uint32_t>(Reader.ReadValue(4, true, "Pixel Data Fragment length"));
        Reader.CheckAvailable(length, "Pixel Data Fragment");
        stream.Seek(length, TSeekOrigin::soCurrent);
    }
    if (static_cast<int64_t>(FrameOffsets.size()) != FrameCount)
        throw TableSizeError(0, 4 * static_cast<int64_t>(FrameCount), stream.Position());
    stream.Seek(FirstFragmentStart, TSeekOrigin::soBeginning);
}

std::unique_ptr<TEncapsulatedFrameFragments> TEncapsulatedPixelData::GetFrameFragments(int32_t frame)
{
    if (frame < 0 || frame >= static_cast<int32_t>(FrameOffsets.size())) throw EListError::IndexOutOfBounds(frame);
    const size_t index = static_cast<size_t>(frame);
    const int64_t start = FirstFragmentStart + FrameOffsets[index];
    // A frame ends where the next one starts. The last has no such limit, and -1 lets it run to
    // the sequence delimiter.
    const int64_t end = index + 1 < FrameOffsets.size() ? FirstFragmentStart + FrameOffsets[index + 1] : -1;
    Reader.Stream->Seek(start, TSeekOrigin::soBeginning);
    return std::make_unique<TEncapsulatedFrameFragments>(Reader, end);
}

TEncapsulatedFrameFragments::TEncapsulatedFrameFragments(TDicomStreamReaderBase& reader, int64_t frameEnd)
    : Reader(reader), FrameEnd(frameEnd)
{
    ReadItemHeader();
}

// On success the stream stands at the first data byte of the fragment, ready for the caller to
// read FragmentLength bytes.
void TEncapsulatedFrameFragments::ReadItemHeader()
{
    TStream& stream = *Reader.Stream;
    const int64_t position = stream.Position();
    // Reset before anything can raise, so that a NextFragment call after a failed header ends the
    // frame instead of reading from an old position.
    NextItemPosition = -1;
    // Two equal neighbouring offsets meet this at once and give a frame without fragments.
    if (FrameEnd >= 0 && position >= FrameEnd) {
        EndOfFrame = true;
        return;
    }
    uint32_t tag = 0;
    Reader.ReadTag(tag);
    if (tag == DicomTag::Item) {
        const auto length = static_cast<uint32_t>(Reader.ReadValue(4, true, "Pixel Data Fragment length"));
        Reader.CheckAvailable(length, "Pixel Data Fragment");
        ++FragmentIndex;
        FragmentLength = length;
        ItemHeaderPosition = position;
        NextItemPosition = stream.Position() + length;
    } else if (tag == DicomTag::SequenceDelimitationItem) {
        Reader.ReadValue(4, true, "Sequence Delimiter Item length");
        EndOfFrame = true;
    } else {
        throw EDicomReaderException(Format("Invalid tag %s in encapsulated pixel data", DicomTagToStr(tag)), position);
    }
}

void TEncapsulatedFrameFragments::NextFragment()
{
    if (EndOfFrame) return;
    if (NextItemPosition < 0) {
        EndOfFrame = true;
        return;
    }
    // The caller may have read all, part or none of the fragment; the next header is found from
    // the stored position in each case.
    if (Reader.Stream->Position() != NextItemPosition) Reader.Stream->Seek(NextItemPosition, TSeekOrigin::soBeginning);
    ReadItemHeader();
}

}  // namespace orbenta
