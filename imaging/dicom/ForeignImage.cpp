/*
 * Loads medical image files as DIBs. LoadDicomToDib tries the image library first; if that raises,
 * ReadForeignHeaderOf recognises the format by signature and size and fills a TForeignImageHeader,
 * from which MakeForeignDibOf reads one slice, scales it to 8-bit grey and builds the bitmap. The
 * header readers share a TForeignFile, whose out-of-range reads yield zeros, so a signature test
 * on a short file simply fails. Their result has two flags: HeaderOk tells that the header was
 * understood, ImageOk that its image can be read here. Failures are reported in message boxes and
 * end in a null handle.
 */
#include "imaging/dicom/ForeignImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/codecs/ResolutionConversions.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

namespace {

constexpr int64_t kWindowBytes = 16384;
// The 6144 bytes before the image plus 512 * 512 samples of 2 bytes: 6144 + 524288 = 530432.
constexpr int64_t kSomatomSize = 530432;
constexpr int64_t kPickerHeaderBytes = 8192;
constexpr int64_t kPickerTableStart = 280;
// Stands for a text that is no number, the same value that TDicomVR_DS::GetValue gives.
constexpr double kNoNumber = 1.7e308;

// The plain message box of the format readers.
void ShowMessage(const std::string& text) { MessageDlg(text, TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK}, 0); }

// A file read through a read-ahead window, or bytes already read; reads outside them give false
// and zeros.
class TForeignFile {
public:
    explicit TForeignFile(const std::string& name)
    {
        // Without O_NONBLOCK, opening a FIFO would wait for a writer before the check below could
        // refuse it.
        fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat info {};
        // Only regular files: a FIFO or device would be waited on, not read.
        if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) Close();
        if (fd_ >= 0) size_ = info.st_size;
    }
    // Over bytes the caller keeps.
    TForeignFile(const void* bytes, size_t count)
        : memory_(static_cast<const uint8_t*>(bytes)), size_(bytes != nullptr ? static_cast<int64_t>(count) : 0)
    {
    }
    ~TForeignFile() { Close(); }
    TForeignFile(const TForeignFile&) = delete;
    TForeignFile& operator=(const TForeignFile&) = delete;

    // False for a file that did not open or is not a regular one, and for null bytes. The size is
    // 0 in those cases.
    bool Ok() const { return fd_ >= 0 || memory_ != nullptr; }
    int64_t Size() const { return size_; }
    bool Holds(int64_t position, int64_t count) const
    {
        // Compares with the bytes left instead of adding position and count, so huge values from a
        // header cannot overflow. With size 100 and position 90, a count of 20 fails against the
        // 10 left.
        return position >= 0 && count >= 0 && position <= size_ && count <= size_ - position;
    }

    bool Read(int64_t position, void* out, int64_t count)
    {
        // Cleared first because U16, U32, BigEndianDouble and Bytes ignore the result and hand on
        // whatever is in the buffer. Count must not be negative.
        std::memset(out, 0, static_cast<size_t>(count));
        if (!Ok() || !Holds(position, count)) return false;
        if (memory_ != nullptr) {
            std::memcpy(out, memory_ + position, static_cast<size_t>(count));
            return true;
        }
        // A read larger than the window goes straight to the file and leaves the window as it was.
        if (count > kWindowBytes) return ReadDirect(position, out, count);
        // The window is refilled from the wanted position on, which suits a header walked
        // forwards. With 16384 bytes held from 0, reading 8 bytes at 16380 would end at 16388, so
        // the window moves to 16380.
        if (position < windowStart_ || position + count > windowStart_ + windowCount_) {
            window_.resize(kWindowBytes);
            windowStart_ = position;
            windowCount_ = std::min(kWindowBytes, size_ - position);
            if (!ReadDirect(position, window_.data(), windowCount_)) {
                // The window no longer holds valid bytes; a count of 0 makes the next read fetch
                // them again.
                windowCount_ = 0;
                return false;
            }
        }
        std::memcpy(out, window_.data() + (position - windowStart_), static_cast<size_t>(count));
        return true;
    }

    uint32_t U16(int64_t position, bool bigEndian)
    {
        uint8_t b[2];
        Read(position, b, 2);
        return bigEndian ? uint32_t{b[0]} << 8 | b[1] : uint32_t{b[1]} << 8 | b[0];
    }
    uint32_t U32(int64_t position, bool bigEndian)
    {
        uint8_t b[4];
        Read(position, b, 4);
        if (bigEndian) return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
        return uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0];
    }
    double BigEndianDouble(int64_t position)
    {
        uint8_t b[8];
        Read(position, b, 8);
        uint64_t bits = 0;
        // The bits are collected highest byte first in an integer and copied over, so the result
        // does not depend on the byte order of the host.
        for (uint8_t byte : b) bits = bits << 8 | byte;
        double value = 0;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // The text has exactly count characters (none for a negative count). Outside the file they are
    // all zero bytes, as Read does not deliver part of a range.
    std::string Bytes(int64_t position, int64_t count)
    {
        std::string text(static_cast<size_t>(std::max<int64_t>(count, 0)), '\0');
        Read(position, text.data(), static_cast<int64_t>(text.size()));
        return text;
    }

private:
    bool ReadDirect(int64_t position, void* out, int64_t count)
    {
        auto* p = static_cast<uint8_t*>(out);
        while (count > 0) {
            // pread may deliver less than asked, so the loop goes on until everything is there. A
            // result of 0 means the file ended sooner than its size said and counts as failure.
            const ssize_t got = ::pread(fd_, p, static_cast<size_t>(count), static_cast<off_t>(position));
            if (got <= 0) return false;
            p += got;
            position += got;
            count -= got;
        }
        return true;
    }
    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // At most one of fd_ and memory_ is set; Read picks its source by memory_.
    int fd_ = -1;
    const uint8_t* memory_ = nullptr;
    int64_t size_ = 0;
    std::vector<uint8_t> window_;
    int64_t windowStart_ = 0;
    int64_t windowCount_ = 0;
};

bool IsNumberChar(char c) { return c == '+' || c == '-' || c == '.' || c == 'E' || std::isdigit(static_cast<unsigned char>(c)); }

// The characters of text that are number characters, in order.
std::string NumberChars(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (IsNumberChar(c)) out += c;
    return out;
}

double NumberOrDefault(const std::string& text) { return StrToFloatDotDef(text, kNoNumber); }

// Swaps the two low bytes and drops anything above them: 16 (0x0010) becomes 4096 (0x1000).
uint32_t Swap16(uint32_t v) { return (v & 0xFF) << 8 | (v >> 8 & 0xFF); }

bool IsBitCount(uint32_t v) { return v == 8 || v == 12 || v == 16; }

// --- Siemens Somatom and Somatom Plus -------------------------------------------------------------

// The field of view written as text at 5841: up to a "/" or a zero byte, number characters kept.
double SomatomFieldOfView(TForeignFile& file)
{
    std::string kept;
    // Ends at the file's end or after 64 kept characters, so a file without a terminator is not
    // read through. "420/380" gives 420; no number characters at all give 0.
    for (int64_t at = 5841; kept.size() < 64 && at < file.Size(); ++at) {
        const char c = file.Bytes(at, 1)[0];
        if (c == '/' || c == '\0') break;
        if (IsNumberChar(c)) kept += c;
    }
    return kept.empty() ? 0 : NumberOrDefault(kept);
}

void ReadSomatom(TForeignFile& file, TForeignImageHeader& h)
{
    h.ImageStart = 6144;
    h.BitsAllocated = h.BitsStored = 16;
    h.LittleEndian = false;
    h.Columns = h.Rows = 512;
    h.Frames = 1;
    const double fov = SomatomFieldOfView(file);
    // The field of view spread over the pixels: 420 / 512 gives about 0.82.
    h.PixelSpacingY = fov / h.Rows;
    h.PixelSpacingX = fov / h.Columns;
}

void ReadSomatomPlus(TForeignFile& file, TForeignImageHeader& h)
{
    h.ImageStart = 8192;
    h.BitsAllocated = h.BitsStored = 16;
    h.LittleEndian = false;
    const double fovX = file.BigEndianDouble(4992);
    const double fovY = file.BigEndianDouble(5000);
    // Unlike the older format, the image size comes from the file. A number above INT32_MAX turns
    // negative in the cast, and the checks below then leave the spacing alone, as they do for 0.
    h.Columns = static_cast<int32_t>(file.U32(5340, true));
    h.Rows = static_cast<int32_t>(file.U32(5344, true));
    h.Frames = 1;
    if (h.Columns > 0) h.PixelSpacingX = fovX / h.Columns;
    if (h.Rows > 0) h.PixelSpacingY = fovY / h.Rows;
}

// --- Picker ---------------------------------------------------------------------------------------

// The first occurrence of key in the header at or after from; -1 when none.
int64_t Find(const std::string& header, const std::string& key, int64_t from)
{
    const size_t at = header.find(key, static_cast<size_t>(from));
    return at == std::string::npos ? -1 : static_cast<int64_t>(at);
}

// The first run of decimal digits after position at, as a number (0 without digits).
int64_t DigitsAfter(const std::string& header, int64_t at)
{
    size_t i = static_cast<size_t>(at);
    while (i < header.size() && !std::isdigit(static_cast<unsigned char>(header[i]))) ++i;
    int64_t value = 0;
    for (; i < header.size() && std::isdigit(static_cast<unsigned char>(header[i])) && value < INT32_MAX; ++i)
        value = value * 10 + (header[i] - '0');
    return value;
}

// Looks up one value in the header's record table. The text after "dbrEc" gives the record size
// and count; the records start at kPickerTableStart, each with a 7-byte name, a 16-bit big-endian
// offset at 8 and a length at 10. The value itself lies at kPickerTableStart plus the offset. The
// header passed in must be kPickerHeaderBytes long, as the bounds are checked against that
// constant. Returns 0 when nothing is found, which the caller takes as no field of view.
double PickerFieldOfView(const std::string& header)
{
    const int64_t table = Find(header, "dbrEc", 0);
    if (table < 0) return 0;
    const int64_t afterTable = table + 5;
    const int64_t sizeAt = Find(header, "rEcsz", afterTable);
    const int64_t countAt = Find(header, "nrEcs", afterTable);
    // The 5 skips the key itself, so the search for digits begins after its last letter.
    const int64_t recordSize = sizeAt < 0 ? 0 : DigitsAfter(header, sizeAt + 5);
    const int64_t recordCount = countAt < 0 ? 0 : DigitsAfter(header, countAt + 5);
    // Refuses a table that would run past the header: 50 records of 20 bytes end at 1000 + 279 =
    // 1279 and pass.
    if (recordCount == 0 || recordSize * recordCount + kPickerTableStart - 1 > kPickerHeaderBytes) return 0;

    auto u16 = [&](int64_t at) {
        return static_cast<int64_t>(static_cast<uint8_t>(header[at])) << 8 | static_cast<uint8_t>(header[at + 1]);
    };
    double fov = 0;
    for (int64_t i = 1; i <= recordCount; ++i) {
        const int64_t base = kPickerTableStart + recordSize * (i - 1);
        // The name, offset and length take the first 12 bytes of a record, so these have to lie
        // inside the header before any are read.
        if (base + 12 > kPickerHeaderBytes) break;
        std::string name;
        for (int64_t k = 0; k < 7; ++k)
            if (header[base + k] != '\0') name += header[base + k];
        if (name != "RCNFSIZ" && name != "SCNTHKM" && name != "SCNTHKN") continue;
        const int64_t offset = u16(base + 8);
        const int64_t length = u16(base + 10);
        // A value outside the header ends the search; a field of view found before it is kept.
        if (length <= 0 || kPickerTableStart + offset + length > kPickerHeaderBytes) break;
        if (name == "RCNFSIZ") {
            std::string digits;
            for (char c : header.substr(kPickerTableStart + offset, length))
                if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
            fov = digits.empty() ? 0 : NumberOrDefault(digits);
        }
    }
    return fov;
}

// --- DICOM and ACR-NEMA ---------------------------------------------------------------------------

bool IsLongVr(const std::string& vr)
{
    return vr == "OB" || vr == "OW" || vr == "UN" || vr == "SQ";
}

bool IsShortVr(const std::string& vr)
{
    static const char* const kShort[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO",
                                         "LT", "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"};
    return std::any_of(std::begin(kShort), std::end(kShort), [&](const char* v) { return vr == v; });
}

// The transfer syntax text: every character other than a space, "+", "-", ".", a digit or a
// letter becomes ".".
std::string TransferSyntaxText(std::string text)
{
    for (char& c : text)
        if (!(c == ' ' || c == '+' || c == '-' || c == '.' || std::isalnum(static_cast<unsigned char>(c)))) c = '.';
    return text;
}

// Pixel Spacing: the row spacing (Y) first, then the column spacing (X); a single value applies
// to both axes.
void ParsePixelSpacing(std::string text, TForeignImageHeader& h)
{
    for (char& c : text)
        if (!(IsNumberChar(c) || c == '/' || c == '\\')) c = ' ';
    // Collects the first number in two steps: signs and points before the first digit, then the
    // unbroken run from that digit on. For ".5\.7" the first loop takes ".", the second "5", and
    // the rest gives ".7", so Y is 0.5 and X is 0.7.
    size_t i = 0;
    std::string first;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (IsNumberChar(text[i])) first += text[i];
        ++i;
    }
    while (i < text.size() && IsNumberChar(text[i])) first += text[i++];
    const std::string second = NumberChars(text.substr(i));
    h.PixelSpacingY = NumberOrDefault(first);
    h.PixelSpacingX = second.empty() ? h.PixelSpacingY : NumberOrDefault(second);
}

// Walks the data elements from the start of the file to the pixel data and fills the header on the
// way. Byte order, explicit or implicit VR and compression are found during the walk and kept as
// members, so an object serves for a single Run. It holds references to all three arguments, which
// must outlive it.
class TDicomHeaderParser {
public:
    TDicomHeaderParser(TForeignFile& file, TForeignImageHeader& header, TForeignHeaderResult& result)
        : file_(file), h_(header), r_(result)
    {
    }

    void Run()
    {
        if (!Start()) return;
        bool first = true;
        for (;;) {
            // Tested before the next header is read, because pos_ then stands on the first pixel
            // byte and not on an element.
            if (pixelsFound_) {
                Finish();
                return;
            }
            // The file ended before its pixel data: a header error, unless the image was already
            // refused (a JPEG file whose fragments were passed over), which is the better report.
            if (!file_.Holds(pos_, 8)) {
                r_.HeaderOk = !r_.ImageOk;
                return;
            }
            uint32_t group = file_.U16(pos_, bigEndian_);
            // A data set without a meta group usually starts with group 0008, which reads as
            // 0x0800 in the wrong byte order. The order is turned round and the group read again.
            if (first && group == 0x0800) {
                bigEndian_ = !bigEndian_;
                group = file_.U16(pos_, bigEndian_);
            }
            // The meta group is always little endian; an explicit big-endian data set after it is
            // read in its own byte order.
            if (transferSyntaxBigEndian_ && !sixteenBitLengths_ && !bigEndian_ && group != 0x0002) {
                bigEndian_ = true;
                group = file_.U16(pos_, bigEndian_);
            }
            int64_t headerBytes = 0;
            uint32_t element = 0;
            int64_t length = ReadLength(first, group, element, headerBytes);
            // The same check by way of the length: a group length value has 4 bytes, and 4 reads
            // as 0x04000000 in the wrong order. This catches first groups other than 0008. Group,
            // element and length are all read again, since each was wrong.
            if (first && length == 0x04000000) {
                ShowMessage("Switching to little endian");
                bigEndian_ = !bigEndian_;
                group = file_.U16(pos_, bigEndian_);
                length = ReadLength(first, group, element, headerBytes);
            }
            first = false;
            if (length == 0xFFFFFFFF) length = 0;  // undefined: the contents are read as elements
            // For this transfer syntax only the low 16 bits count as the length: 0x00010004
            // becomes 4.
            if (sixteenBitLengths_) length &= 0xFFFF;
            // From here on pos_ is at the value, where Act and the methods it calls read it.
            pos_ += headerBytes;

            bool skip = true;
            Act(group << 16 | element, length, skip);
            // The walk has reached the pixel data of an image that was already refused. HeaderOk
            // is set so that the caller reports the image and not the header.
            if (pixelsFound_ && !r_.ImageOk) {
                r_.HeaderOk = true;
                return;
            }
            if (!skip) continue;  // the pixel data starts here
            // A length that leads past the end of the file gets a second try with its low 16 bits
            // alone; if that does not fit either, the check below ends the walk.
            if (pos_ + length > file_.Size()) length &= 0xFFFF;
            if (length > 65535) {
                ShowMessage(Format("Very large DICOM header: is this really a DICOM file? %d", pos_));
                return;
            }
            if (!file_.Holds(pos_, length)) {
                ShowMessage("Error: Dicom header exceeds file size.");
                return;
            }
            pos_ += length;
        }
    }

private:
    // Finds the first element: after the 128-byte preamble and "DICM", after a bare "DICM", or at
    // 0 for a data set without either. In the last case the first 16-bit number has to be a
    // plausible group, 0 to 4 or 8, in one of the two byte orders. The bytes 00 08 read as 2048,
    // are swapped to 8 and pass, with LittleEndian now false. The byte order of the elements is
    // not set here; Run works it out from the first element.
    bool Start()
    {
        if (file_.Bytes(128, 4) == "DICM") {
            pos_ = 132;
        } else if (file_.Bytes(0, 4) == "DICM") {
            pos_ = 4;
        } else {
            uint32_t v = file_.U16(0, false);
            if (v > 8) {
                h_.LittleEndian = false;
                v = Swap16(v);
            }
            if (v > 4 && v != 8) return false;
            pos_ = 0;
        }
        return true;
    }

    // The element number and the value length at pos_; headerBytes is the element header's size.
    int64_t ReadLength(bool first, uint32_t group, uint32_t& element, int64_t& headerBytes)
    {
        (void)group;
        element = file_.U16(pos_ + 2, bigEndian_);
        const int64_t length = file_.U32(pos_ + 4, bigEndian_);
        headerBytes = 8;
        // The first element decides whether VR letters are expected. If it has none, later
        // elements are taken as implicit VR: tag, then a 32-bit length.
        if (!first && !explicitVr_) return length;
        std::string vr = file_.Bytes(pos_ + 4, 2);
        // The two letters are also accepted the wrong way round.
        std::string reversed{vr[1], vr[0]};
        if (IsLongVr(vr) || IsLongVr(reversed)) {
            if (first) explicitVr_ = true;
            // Long form: after the letters come two reserved bytes, and the 32-bit length starts
            // at 8.
            headerBytes = 12;
            return file_.U32(pos_ + 8, bigEndian_);
        }
        if (IsShortVr(vr) || IsShortVr(reversed)) {
            if (first) explicitVr_ = true;
            return file_.U16(pos_ + 6, bigEndian_);
        }
        // Also reached in explicit mode when no known VR letters follow the tag. Item tags are
        // read this way, and so is an implicit VR data set after an explicit meta group, so
        // explicitVr_ need not be reset between them.
        return length;
    }

    // An empty message refuses the image without a message box.
    void NotOk(const std::string& message)
    {
        if (!message.empty()) ShowMessage(message);
        r_.ImageOk = false;
    }

    void ReadTransferSyntax(int64_t length)
    {
        const std::string uid = TransferSyntaxText(file_.Bytes(pos_, std::min<int64_t>(length, 64)));
        transferSyntaxRead_ = true;
        // The text is 18 characters long; after it only dots and blanks may follow, and a padding
        // zero byte has already become a dot. Run sees sixteenBitLengths_ and keeps the byte order
        // of the elements, so big endian applies to the pixel samples alone.
        if (uid.rfind("1.2.840.113619.5.2", 0) == 0 && uid.find_first_not_of(". ", 18) == std::string::npos) {
            transferSyntaxBigEndian_ = true;
            sixteenBitLengths_ = true;
            return;
        }
        // "1.2.840.10008.1.2" has 17 characters, 18 with its padding byte, and changes nothing. In
        // the longer ones the character at 18 tells the family: "1.2.840.10008.1.2.2" has '2'
        // there, explicit VR big endian.
        if (uid.size() <= 18) return;
        switch (uid[18]) {
        case '1':
            explicitVr_ = true;
            transferSyntaxBigEndian_ = false;
            break;
        case '2':
            explicitVr_ = true;
            transferSyntaxBigEndian_ = true;
            break;
        case '4':
            jpeg_ = true;
            if (uid.size() < 21) ShowMessage("Unknown Transfer Syntax: JPEG?");
            r_.ImageOk = false;
            break;
        case '5':
            // The image is not refused yet; Act does that at the pixel data.
            rle_ = true;
            break;
        default:
            NotOk(std::string("Unable to extract unknown data type: ") + uid[18]);
        }
    }

    // Stored bits up to 16 are rounded up to a whole sample size (8 gives 8, 12 gives 16), while
    // allocated bits must be exactly 8, 12 or 16. Any other count refuses the image, with a
    // message only if it was not refused before.
    void ReadBitCount(int64_t length, int32_t& field, bool stored)
    {
        const uint32_t v = length >= 2 ? file_.U16(pos_, bigEndian_) : 0;
        if (stored && v <= 16) {
            field = v <= 8 ? 8 : 16;
        } else if (!stored && IsBitCount(v)) {
            field = static_cast<int32_t>(v);
        } else if (IsBitCount(Swap16(v))) {
            // A count that makes sense only when swapped shows that the values are in the other
            // byte order. The raw number is stored, 4096 for 16, because Finish swaps this field
            // together with the rest.
            field = static_cast<int32_t>(v);
            swapValues_ = true;
        } else if (r_.ImageOk) {
            NotOk(Format("This software can only read 8, 12 and 16 bit DICOM files. This file %s %d bits per voxel.",
                         std::string(stored ? "stores" : "allocates"), v));
        }
    }

    // Handles the value at pos_ for the few tags that matter and leaves pos_ alone; Run moves on
    // by the length unless skip was set to false.
    void Act(uint32_t tag, int64_t length, bool& skip)
    {
        // A value of fewer than 2 bytes counts as 0 instead of taking in bytes of the next
        // element.
        auto u16 = [&] { return static_cast<int32_t>(length >= 2 ? file_.U16(pos_, bigEndian_) : 0); };
        auto text = [&] { return file_.Bytes(pos_, std::min<int64_t>(length, 256)); };
        switch (tag) {
        case 0x00020010: ReadTransferSyntax(length); break;
        case 0x00280002: h_.SamplesPerPixel = u16(); break;
        case 0x00280010: h_.Rows = u16(); break;
        case 0x00280011: h_.Columns = u16(); break;
        case 0x00280008: {
            std::string digits;
            for (char c : text())
                if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-') digits += c;
            // An empty, zero or negative frame count becomes 1.
            h_.Frames = std::max(1, StrToIntDefNoMessage(digits));
            break;
        }
        case 0x00280030: ParsePixelSpacing(text(), h_); break;
        case 0x00280100: ReadBitCount(length, h_.BitsAllocated, false); break;
        case 0x00280101: ReadBitCount(length, h_.BitsStored, true); break;
        case 0x7FE00000:
            // The length element of the pixel group: for a refused image the walk can end here,
            // without going through the pixel data.
            if (!r_.ImageOk) pixelsFound_ = true;
            break;
        case 0x7FE00010:
            // Encapsulated data is not decoded here: RLE frames are located but not read.
            if (rle_ && r_.ImageOk) NotOk("");
            // Uncompressed pixels start at pos_, so Run must not skip them. For compressed data
            // the walk goes on through the fragments.
            if (!jpeg_ && !rle_) {
                pixelsFound_ = true;
                skip = false;
            }
            break;
        case 0xFFFEE0DD:
            // The sequence delimiter ends the RLE fragments. The pixel data element has refused
            // the image by then, so Run stops with HeaderOk set.
            if (rle_) pixelsFound_ = true;
            break;
        default: break;
        }
    }

    static int32_t StrToIntDefNoMessage(const std::string& digits)
    {
        int64_t value = 0;
        bool negative = false;
        bool any = false;
        for (char c : digits) {
            // A minus counts only before the first digit, and later signs are ignored. Text
            // without digits gives 0.
            if (c == '-' && !any) negative = true;
            if (std::isdigit(static_cast<unsigned char>(c))) {
                any = true;
                // Held at INT32_MAX after each digit, so the next multiplication by ten stays well
                // within 64 bits.
                value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
            }
        }
        return static_cast<int32_t>(negative ? -value : value);
    }

    void Finish()
    {
        h_.ImageStart = pos_;
        // Without a transfer syntax the byte order that Start found, or the default, stays in
        // force.
        if (transferSyntaxRead_) h_.LittleEndian = !transferSyntaxBigEndian_;
        // ReadBitCount found the values in the other byte order, so the numbers read so far are
        // turned round together: 512 columns were read as 2 and become 512 again.
        if (swapValues_) {
            auto swap = [](int32_t& v) { v = static_cast<int32_t>(Swap16(static_cast<uint32_t>(v))); };
            swap(h_.Columns);
            swap(h_.Rows);
            // A count of 1 is kept; swapped, it would become 256 frames.
            if (h_.Frames != 1) swap(h_.Frames);
            swap(h_.SamplesPerPixel);
            swap(h_.BitsAllocated);
            swap(h_.BitsStored);
        }
        r_.HeaderOk = true;
    }

    TForeignFile& file_;
    TForeignImageHeader& h_;
    TForeignHeaderResult& r_;
    int64_t pos_ = 0;
    bool bigEndian_ = false;  // byte order of the element headers and values
    bool explicitVr_ = false;
    bool transferSyntaxRead_ = false;
    // Byte order of the pixel samples; with sixteenBitLengths_ it differs from that of the
    // elements.
    bool transferSyntaxBigEndian_ = false;
    bool sixteenBitLengths_ = false;
    bool jpeg_ = false;
    bool rle_ = false;
    bool swapValues_ = false;
    bool pixelsFound_ = false;
};

// --- samples to 8 bits ----------------------------------------------------------------------------

// The slice's samples, in file order.
std::vector<uint16_t> ForeignSamples(const std::vector<uint8_t>& slice, const TForeignImageHeader& h, int64_t count)
{
    // Starts with zeros, which is what a sample that is not formed keeps. The slice must hold
    // count samples of BitsAllocated bits, rounded up to whole bytes.
    std::vector<uint16_t> samples(static_cast<size_t>(count), 0);
    if (h.BitsAllocated == 8) {
        std::copy_n(slice.begin(), count, samples.begin());
    } else if (h.BitsAllocated == 12) {
        // Two samples in three bytes; an odd last sample is not formed.
        for (int64_t i = 0; 2 * i + 1 < count; ++i) {
            // The middle byte is shared: its low half ends the first sample and its high half is
            // the middle of the second. The bytes 12 34 56 (hexadecimal) give 0x124 and 0x635.
            const uint32_t b0 = slice[3 * i], b1 = slice[3 * i + 1], b2 = slice[3 * i + 2];
            samples[2 * i] = static_cast<uint16_t>(b0 * 16 + (b1 & 0x0F));
            samples[2 * i + 1] = static_cast<uint16_t>((b2 & 0x0F) * 256 + (b1 & 0xF0) + b2 / 16);
        }
    } else {
        for (int64_t i = 0; i < count; ++i) {
            const uint32_t a = slice[2 * i], b = slice[2 * i + 1];
            samples[i] = static_cast<uint16_t>(h.LittleEndian ? b << 8 | a : a << 8 | b);
        }
    }
    return samples;
}

// Samples wider than a byte scaled linearly from their minimum (0) to their maximum (255); a
// flat image becomes 0 throughout.
std::vector<uint8_t> ScaleToBytes(const std::vector<uint16_t>& samples, bool wide)
{
    std::vector<uint8_t> out(samples.size());
    if (!wide) {
        std::transform(samples.begin(), samples.end(), out.begin(), [](uint16_t v) { return static_cast<uint8_t>(v); });
        return out;
    }
    // For an empty vector both iterators are the end and must not be read, hence the checks below.
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    const int64_t min = samples.empty() ? 0 : *low;
    const int64_t range = samples.empty() ? 0 : *high - min;
    // With a minimum of 100 and a maximum of 1100, a sample of 600 becomes 500 * 255 / 1000 = 127.
    // The 64-bit minimum makes the whole calculation 64-bit.
    for (size_t i = 0; i < samples.size(); ++i)
        out[i] = range == 0 ? 0 : static_cast<uint8_t>((samples[i] - min) * 255 / range);
    return out;
}

}  // namespace

void TForeignImageHeader::Init() { *this = TForeignImageHeader{}; }

namespace {

// The image is one square tile or a square mosaic of such tiles; the header gives the side of a
// tile, and the file size tells how many there are.
TForeignHeaderResult ReadSiemensVisionHeaderOf(TForeignFile& file, TForeignImageHeader& h)
{
    TForeignHeaderResult r;
    if (!file.Ok()) return r;
    r.ImageOk = true;
    if (file.Size() <= 6143) {
        ShowMessage("This file is to small to be a Siemens Magnetom Vision image.");
    } else if (file.Bytes(96, 4) != "SIEM") {
        ShowMessage("Is this a Siemens Magnetom Vision image [Manufacturer tag should be 'SIEMENS'].");
    } else {
        h.ImageStart = 6144;
        h.BitsAllocated = h.BitsStored = 16;
        const int64_t base = file.U32(2864, true);
        const int64_t data = file.Size() - 6144;
        int64_t side = base;
        // A tile larger than the data cannot divide it (and its size could overflow).
        const int64_t tile = base > 0 && base <= data / 2 / base ? 2 * base * base : 0;
        // With a side of 128 a tile takes 2 * 128 * 128 = 32768 bytes. Data of 294912 bytes holds
        // 9 tiles, which is 3 * 3, so the image is 384 pixels wide and high. A number of tiles
        // that is not a square from 4 to 64 leaves the side at 128.
        if (tile > 0 && data % tile == 0) {
            for (int64_t n = 2; n <= 8; ++n)
                if (data / tile == n * n) side = base * n;
        }
        h.Columns = h.Rows = static_cast<int32_t>(std::min<int64_t>(side, INT32_MAX));
        // Divided by the side of a tile and not by that of the mosaic, so the spacing is the same
        // however many tiles there are.
        if (base != 0) {
            h.PixelSpacingY = file.BigEndianDouble(3744) / static_cast<double>(base);
            h.PixelSpacingX = file.BigEndianDouble(3752) / static_cast<double>(base);
        }
        r.HeaderOk = true;
    }
    r.ImageOk = r.ImageOk && r.HeaderOk;
    return r;
}

TForeignHeaderResult ReadPickerHeaderOf(TForeignFile& file, TForeignImageHeader& h)
{
    TForeignHeaderResult r;
    if (!file.Ok()) return r;
    r.ImageOk = true;
    if (file.Size() <= kPickerHeaderBytes - 1) {
        ShowMessage("This file is to small to be a Picker image.");
    } else if (file.Bytes(0, 4) != "*** ") {
        ShowMessage("Is this a Picker image? Expected '*** ' at the start of the file.");
    } else {
        int32_t side = 0;
        // The size alone tells the image: the 8192 header bytes plus side * side samples of 2
        // bytes. For 512 that is 8192 + 524288 = 532480. It also ensures that the whole header can
        // be read below.
        switch (file.Size()) {
        case 2105344: side = 1024; break;
        case 532480: side = 512; break;
        case 139264: side = 256; break;
        default: ShowMessage("This file is the incorrect size to be a Picker image.");
        }
        if (side != 0) {
            h.Columns = h.Rows = side;
            h.Frames = 1;
            h.ImageStart = kPickerHeaderBytes;
            const double fov = PickerFieldOfView(file.Bytes(0, kPickerHeaderBytes));
            if (fov != 0) {
                h.PixelSpacingX = fov / h.Columns;
                h.PixelSpacingY = fov / h.Rows;
            }
            r.HeaderOk = true;
        }
    }
    r.ImageOk = r.ImageOk && r.HeaderOk;
    return r;
}

// Tries the formats from the most specific signature down; whatever matches none goes to the DICOM
// parser, which accepts files without a signature. A file that cannot be opened or is empty
// returns before Init and leaves the header as it was.
TForeignHeaderResult ReadForeignHeaderOf(TForeignFile& file, TForeignImageHeader& h)
{
    TForeignHeaderResult r;
    if (!file.Ok() || file.Size() == 0) return r;
    h.Init();
    h.LittleEndian = true;
    // The parser clears this flag but does not set it, so it has to be true beforehand.
    r.ImageOk = true;
    if (file.Size() <= 300) return {false, false};
    if (file.Size() == kSomatomSize && file.Bytes(281, 7) == "SOMATOM") {
        ReadSomatom(file, h);
        return {true, true};
    }
    if (file.Bytes(96, 7) == "SIEMENS") return ReadSiemensVisionHeaderOf(file, h);
    if (file.Bytes(0, 7) == "SIEMENS") {
        ReadSomatomPlus(file, h);
        return {true, true};
    }
    if (file.Bytes(0, 4) == "*** ") return ReadPickerHeaderOf(file, h);
    TDicomHeaderParser(file, h, r).Run();
    // A header that was not understood says nothing about the image, so both flags end up false.
    if (!r.HeaderOk) r.ImageOk = false;
    return r;
}

HGLOBAL MakeForeignDibOf(TForeignFile& file, const TForeignImageHeader& h, std::string& errorText)
{
    // The product of two 32-bit sizes fits 64 bits, and negative sizes count as 0. The
    // multiplication by the bits per sample is the step that needs an overflow check.
    const int64_t pixels = int64_t{std::max(h.Columns, 0)} * std::max(h.Rows, 0);
    // A header's sizes can declare more bits than a 64-bit count holds: such a slice is as bad as none.
    int64_t sliceBits = 0;
    const bool countable =
        !__builtin_mul_overflow(pixels, int64_t{h.BitsAllocated}, &sliceBits) && sliceBits <= INT64_MAX - 7;
    // Rounded up to whole bytes: three samples of 12 bits are 36 bits, hence 5 bytes.
    const int64_t sliceBytes = countable ? (sliceBits + 7) / 8 : 0;
    if (sliceBytes <= 0) {
        errorText = "Makedib with bad AllocSLiceSz";
        return nullptr;
    }
    // Checked before anything is allocated, so a header with absurd sizes costs no memory.
    if (!file.Holds(h.ImageStart, sliceBytes)) {
        errorText = "This file does not have enough data for the image size.";
        return nullptr;
    }
    if (h.BitsAllocated != 8 && h.BitsAllocated != 12 && h.BitsAllocated != 16) {
        errorText = "Makedib with bad bitsperpixel";
        return nullptr;
    }
    CheckedPixelBufferSize(h.Columns, h.Rows, 2, "MakeForeignDib");
    std::vector<uint8_t> slice(static_cast<size_t>(sliceBytes));
    if (!file.Read(h.ImageStart, slice.data(), sliceBytes)) {
        errorText = "This file does not have enough data for the image size.";
        return nullptr;
    }
    const std::vector<uint8_t> bytes = ScaleToBytes(ForeignSamples(slice, h, pixels), h.BitsAllocated > 8);

    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(h.Columns, h.Rows, 8, size);
    if (dib == nullptr) {
        errorText = Format("Unable to create a bitmap of %d x %d pixels.", h.Columns, h.Rows);
        return nullptr;
    }
    auto* info = static_cast<TBitmapInfoHeader*>(GlobalLock(dib));
    auto* bits = static_cast<uint8_t*>(DibGetBits(info));
    // DIB rows are padded to 4 bytes, so 5 columns take 8 bytes; the distance between rows must
    // come from the DIB and not from Columns.
    const int64_t rowBytes = DibRowBytes(info);
    // The files store the top row first; DIBs the bottom row.
    for (int64_t y = 0; y < h.Rows; ++y)
        std::memcpy(bits + (h.Rows - 1 - y) * rowBytes, bytes.data() + y * h.Columns, static_cast<size_t>(h.Columns));
    // A horizontal spacing of exactly 1.0 leaves the resolution fields as the DIB was created.
    if (h.PixelSpacingX != 1.0) {
        info->biXPelsPerMeter = MicronsToPixelsPerMmRounded(h.PixelSpacingX);
        info->biYPelsPerMeter = MicronsToPixelsPerMmRounded(h.PixelSpacingY);
    }
    GlobalUnlock(dib);
    return dib;
}

// Reads the header, refuses what MakeForeignDibOf does not handle, and shows one message for
// whichever step failed. The result is null in that case.
HGLOBAL LoadForeignImageToDibOf(TForeignFile& file, bool& colour)
{
    TForeignImageHeader header;
    header.Init();
    TForeignHeaderResult r = ReadForeignHeaderOf(file, header);
    std::string errorText;
    if (!r.HeaderOk)
        errorText = "Error in header";
    else if (!r.ImageOk)
        errorText = "Error in image";
    // Set even when the image is refused, so the caller can still learn that it was a colour one.
    colour = header.SamplesPerPixel == 3;
    if (r.HeaderOk && header.SamplesPerPixel == 3) {
        errorText = "This software does not read Rgb images.";
        r.ImageOk = false;
    } else if (r.HeaderOk && header.Frames > 1) {
        errorText = "This software does not read sliced images.";
        r.ImageOk = false;
    }
    HGLOBAL dib = r.ImageOk ? MakeForeignDibOf(file, header, errorText) : nullptr;
    if (dib == nullptr) MessageDlg("Dicom error: " + errorText, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    return dib;
}

// LoadDicomFileToDib with the image data loaded by LoadImage and the fallback reading File.
HGLOBAL LoadDicomToDib(const std::string& fileName, const std::function<void(TImageData&)>& LoadImage,
                       TForeignFile& File, bool& colour, TDateTime& imageTime)
{
    LogDevice("Load dicom file: " + fileName, llInfo);
    colour = false;
    imageTime = 0;
    // Anything that raises an Exception in this block leads to the second reader below; the
    // failure is only logged, as the file may still load there.
    try {
        auto image = TImageData::Create(false);
        LoadImage(*image);
        imageTime = image->GetMeta().GetImageTime();
        IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
        colour = buffer && IppNumChannels(buffer->GetPixelFormat()) > 1;
        // Only 16-bit images with one channel are stretched; their histogram supplies the limits
        // for fitting the grey range. Others are converted as they are.
        if (buffer && buffer->GetPixelFormat() == IppFormat16uC1) {
            TImageHistogram histogram;
            histogram.Image = buffer;
            histogram.SetSize(1, 256);
            histogram.Props->BlackClip = 0.05;
            histogram.Props->WhiteClip = 0.01;
            auto processor = TImageProcessor::CreateForBuffer(buffer.get());
            processor->GetHistogram(histogram, 256, true, true, false);
            histogram.Props->ClearEnds = true;
            histogram.Props->Intensity->Gamma = 0;
            LogDevice(Format("Stretching  with gamma=%f, blackclip=%f, whiteclip=%f ", histogram.Props->Intensity->Gamma,
                             histogram.Props->BlackClip, histogram.Props->WhiteClip),
                      llInfo);
            processor->Stretch(histogram);
        }
        LogDevice("Convert dicom file to dib", llInfo);
        size_t size = 0;
        HGLOBAL dib = image->GetCore().ConvertToDib(size, false);
        // Raised to reach the handler below, so a failed conversion also falls back to the second
        // reader.
        if (dib == nullptr) throw Exception("the image cannot be converted to a bitmap");
        return dib;
    } catch (const Exception& e) {
        LogDevice("Error loading Dicom file with HvxImgLib: " + e.Message, llInfo);
        // The time may have been set before a later step failed. The second reader supplies none,
        // so it goes back to 0.
        imageTime = 0;
    }
    try {
        // A null result has already been reported by a message box there; only an exception gets
        // its message here.
        return LoadForeignImageToDibOf(File, colour);
    } catch (const Exception& e) {
        ShowErrorMsg("Error loading Dicom file with HvxImgLib and direct: " + e.Message);
    }
    return nullptr;
}

}  // namespace

TForeignHeaderResult ReadSiemensVisionHeader(const std::string& fileName, TForeignImageHeader& header)
{
    TForeignFile file(fileName);
    return ReadSiemensVisionHeaderOf(file, header);
}

TForeignHeaderResult ReadPickerHeader(const std::string& fileName, TForeignImageHeader& header)
{
    TForeignFile file(fileName);
    return ReadPickerHeaderOf(file, header);
}

TForeignHeaderResult ReadForeignHeader(const std::string& fileName, TForeignImageHeader& header)
{
    TForeignFile file(fileName);
    return ReadForeignHeaderOf(file, header);
}

HGLOBAL MakeForeignDib(const std::string& fileName, const TForeignImageHeader& header, std::string& errorText)
{
    TForeignFile file(fileName);
    return MakeForeignDibOf(file, header, errorText);
}

HGLOBAL LoadForeignImageToDib(const std::string& fileName, bool& colour)
{
    TForeignFile file(fileName);
    return LoadForeignImageToDibOf(file, colour);
}

HGLOBAL LoadDicomFileToDib(const std::string& fileName, bool& colour)
{
    TForeignFile file(fileName);
    // Needed for the call only; this form does not pass the image time on.
    TDateTime imageTime = 0;
    return LoadDicomToDib(fileName, [&](TImageData& Image) { Image.LoadFromFile(fileName, 0, -1, true, true); }, file,
                          colour, imageTime);
}

HGLOBAL LoadDicomBytesToDib(const void* Bytes, size_t Count, const std::string& Name, bool& colour,
                            TDateTime& ImageTime)
{
    // Both ways of loading read the caller's bytes in place, so these must stay valid until the
    // call returns. The name is used for the log only.
    TForeignFile file(Bytes, Count);
    const auto load = [&](TImageData& Image) {
        Image.LoadFromMemory(Bytes, static_cast<int64_t>(Count), -1, true, true);
    };
    return LoadDicomToDib(Name, load, file, colour, ImageTime);
}

}  // namespace orbenta
