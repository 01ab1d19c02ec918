// DicomEncode: a complete DICOM file (Part 10: preamble, meta group, explicit VR little-endian
// data set) of one image, for the program's DICOM export. The image comes as a JPEG stream (kept
// as it is, one fragment, for the JPEG baseline syntax) or as a packed DIB whose rows are top row
// first (coded here as JPEG baseline, JPEG lossless with first-order prediction, or native
// pixels). Instance UIDs are made under the caller's organisation root, or as "2.25." UUID UIDs
// when the root is missing or leaves no room (PS3.5 B.2).
//
// What is written besides the pixels: patient (name as "last^first", ID, birth date, sex), study,
// series and instance identifiers, dates and times from the image time, modality, laterality,
// positioner type, institution, pixel spacing, the lossy compression attributes and "no burnt-in
// annotation"; for the Digital X-Ray classes also the presentation intent, imager pixel spacing,
// the linear pixel intensity relationship with an identity rescale and presentation LUT, and the
// type 2 attributes whose values are not known here (detector type, anatomic region) left empty.
// The social security number becomes a further identifier of the patient (Other Patient IDs
// Sequence) and the anatomic codes (SNOMED code values, comma-separated) the items of the Primary
// Anatomic Structure Sequence, a permanent tooth with its name as the code meaning.
//
// The other DICOM entries (DicomRead, DicomWrite and the tag getters and setters) are bound by
// the program but never called: they answer kCodecNotSupported.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/dicom/DicomPixelData.h"
#include "imaging/dicom/DicomWriter.h"
#include "platform/rtl/Streams.h"
#include "platform/imglib/src/CodecJpegIjg.h"
#include "platform/imglib/src/CodecStatus.h"
#include "platform/imglib/src/CodecSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/win/Dib.h"

namespace orbenta {

using namespace imglib;

namespace {

constexpr int kMaxUidLength = 64;
// The Digital X-Ray storage classes, whose image module this encoder fills in.
const std::string kDxForPresentation = "1.2.840.10008.5.1.4.1.1.1.1";
const std::string kDxForProcessing = "1.2.840.10008.5.1.4.1.1.1.1.1";

// --- elements -------------------------------------------------------------------------------------

// One element of a text VR holding the text as it is (several values already joined by
// backslashes); the writer pads it to an even length.
void AddText(TDicomDataElements& list, uint32_t tag, uint16_t vr, const std::string& value)
{
    auto element = CreateDicomDataElement(tag, vr, list.Options);
    auto text = CreateDicomVr(vr, list.Options);
    static_cast<TDicomStringVR&>(*text).Value = value;
    element->AddValue(std::move(text));
    list.AddDataElement(std::move(element));
}

void AddSS(TDicomDataElements& list, uint32_t tag, int16_t value)
{
    auto element = std::make_unique<TDicomDataElement_SS>(tag, list.Options);
    element->AddNumber(value);
    list.AddDataElement(std::move(element));
}

void AddBytes(TDicomDataElements& list, uint32_t tag, const std::string& bytes)
{
    list.AddOB(tag, new TStringStream(bytes), static_cast<uint32_t>(bytes.size()), true);
}

std::string Text(const char* value) { return value == nullptr ? std::string() : std::string(value); }

// A text cut to a VR's maximum length on a UTF-8 character boundary; DICOM texts hold no
// backslash except as a separator.
std::string Cut(std::string value, size_t max)
{
    std::replace(value.begin(), value.end(), '\\', '/');
    if (value.size() > max) {
        while (max > 0 && (static_cast<uint8_t>(value[max]) & 0xC0) == 0x80) --max;
        value.resize(max);
    }
    return value;
}

bool IsUidRoot(const std::string& root)
{
    if (root.empty() || root.front() == '.' || root.back() == '.') return false;
    return std::all_of(root.begin(), root.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

// A fresh UID: root + "." + a random decimal number, else a UUID-derived one (NewDicomUid).
std::string NewUid(const std::string& root)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    if (IsUidRoot(root)) {
        std::string uid = root + "." + std::to_string(random() >> 1);
        if (uid.size() <= kMaxUidLength) return uid;
    }
    return NewDicomUid();
}

std::string DateText(double when)
{
    if (when <= 0) return {};
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(when, y, m, d);
    return Format("%.4d%.2d%.2d", y, m, d);
}

std::string TimeText(double when)
{
    if (when <= 0) return {};
    uint16_t h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(when, h, n, s, ms);
    return Format("%.2d%.2d%.2d", h, n, s);
}

// "%g" of a decimal string value of at most 16 characters.
std::string DecimalText(double value)
{
    std::string text = Format("%.10g", value);
    if (text.size() > 16) text = Format("%.6g", value);
    return text;
}

// The code meaning of the SNOMED code of a permanent tooth: "T-54" + 200 + 10 x its number in the
// Universal numbering (1 the upper right third molar, counted round to 32 the lower right one);
// empty for any other code.
std::string ToothCodeMeaning(const std::string& code)
{
    if (code.size() != 7 || code.compare(0, 4, "T-54") != 0 ||
        !std::all_of(code.begin() + 4, code.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    const int value = std::stoi(code.substr(4));
    const int universal = (value - 200) / 10;
    if (value % 10 != 0 || universal < 1 || universal > 32) return {};
    // From the back of the mouth to the front.
    static const char* const kinds[8] = {"third molar",    "second molar", "first molar",     "second premolar",
                                         "first premolar", "canine",       "lateral incisor", "central incisor"};
    const int inQuadrant = (universal - 1) % 8;  // 0 at the quadrant's first tooth in Universal order
    const int quadrant = (universal - 1) / 8;    // upper right, upper left, lower left, lower right
    // In the upper left and lower right quadrants the numbering runs from the front to the back.
    const char* kind = kinds[quadrant % 2 == 0 ? inQuadrant : 7 - inQuadrant];
    return std::string(quadrant < 2 ? "Maxillary" : "Mandibular") + (quadrant == 0 || quadrant == 3 ? " right " : " left ") +
           kind + " tooth";
}

// Patient Orientation (PS3.3 C.7.6.1.1.1) of a dental radiograph, the direction of its rows and
// then of its columns, as dental images are viewed: facing the patient, the head up (columns run
// to the feet). Rows run to the patient's left on panoramic views and front teeth; on side teeth
// (and bitewings) towards the front on the patient's right, towards the back on the left; a
// cephalometric image shows the profile facing right. Empty for other modalities.
std::string DentalPatientOrientation(const std::string& modality, const std::string& positioner,
                                     const std::string& laterality, const std::string& anatomicCodes)
{
    if (modality == "PX") return "L\\F";
    if (modality == "DX") return positioner == "CEPHALOSTAT" ? "A\\F" : "L\\F";
    if (modality != "IO") return {};
    if (laterality == "R") return "A\\F";
    if (laterality == "L") return "P\\F";
    // The first tooth decides: Universal 1-5 and 28-32 lie on the right side, 12-21 on the left.
    const std::string first = anatomicCodes.substr(0, anatomicCodes.find(','));
    if (!ToothCodeMeaning(first).empty()) {
        const int universal = (std::stoi(first.substr(4)) - 200) / 10;
        if (universal <= 5 || universal >= 28) return "A\\F";
        if (universal >= 12 && universal <= 21) return "P\\F";
    }
    return "L\\F";
}

// The items of a code sequence for comma-separated SNOMED code values; a code this encoder has no
// name for is its own meaning.
std::vector<std::unique_ptr<TDicomDataElements>> AnatomicCodeItems(const std::string& codes)
{
    std::vector<std::unique_ptr<TDicomDataElements>> items;
    size_t start = 0;
    while (start <= codes.size()) {
        const size_t comma = std::min(codes.find(',', start), codes.size());
        std::string code = codes.substr(start, comma - start);
        code.erase(0, code.find_first_not_of(' '));
        code.erase(code.find_last_not_of(' ') + 1);
        start = comma + 1;
        if (code.empty()) continue;
        const std::string meaning = ToothCodeMeaning(code);
        auto item = std::make_unique<TDicomDataElements>();
        item->AddSH(0x00080100, Cut(code, 16));
        item->AddSH(0x00080102, "SRT");
        item->AddLO(0x00080104, meaning.empty() ? Cut(code, 64) : meaning);
        items.push_back(std::move(item));
    }
    return items;
}

// --- the image ------------------------------------------------------------------------------------

struct TPixels {
    TPixels() = default;
    TPixels(TPixels&&) = default;  // a moved vector keeps its block: Rows stays valid
    TPixels(const TPixels&) = delete;
    int Width = 0;
    int Height = 0;
    int Samples = 0;  // 1 gray, 3 colour
    // Rows top row first, Step bytes apart; colour as blue, green, red. They are the bitmap's own
    // rows where those already hold the samples, else those of Converted.
    const uint8_t* Rows = nullptr;
    int64_t Step = 0;
    std::vector<uint8_t> Converted;
    const uint8_t* Row(int64_t y) const { return Rows + y * Step; }
    size_t PackedBytes() const { return static_cast<size_t>(Width) * Height * Samples; }
};

// A packed DIB with top-down rows: 8-bit pixels through their colour table to gray, 24- and
// 32-bit pixels to blue, green, red.
TPixels DibPixels(const void* block, int64_t count, int width, int height, int samples)
{
    if (count < static_cast<int64_t>(sizeof(TBitmapInfoHeader))) Fail(kCodecBadArgument, "the bitmap is incomplete");
    TBitmapInfoHeader h{};
    std::memcpy(&h, block, sizeof(h));
    const int bits = h.biBitCount;
    const int64_t dibHeight = std::abs(static_cast<int64_t>(h.biHeight));
    if (h.biSize < sizeof(TBitmapInfoHeader) || h.biSize > count || h.biWidth != width || dibHeight != height ||
        width <= 0 || height <= 0)
        Fail(kCodecBadArgument, Format("the bitmap does not hold %d x %d pixels", width, height));
    if (!(bits == 8 || bits == 24 || bits == 32) || (bits == 8) != (samples == 1))
        Fail(kCodecUnsupported, Format("a bitmap of %d bits per pixel as %d samples", bits, samples));
    const int64_t colours = bits == 8 ? (h.biClrUsed > 0 && h.biClrUsed <= 256 ? h.biClrUsed : 256) : 0;
    int64_t offset = h.biSize + 4 * colours;
    if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(TBitmapInfoHeader)) offset += 12;
    const int64_t rowBytes = (int64_t{width} * bits + 31) / 32 * 4;
    PixelBytes(width, height, 4, "DicomEncode");
    if (offset > count || rowBytes * height > count - offset) Fail(kCodecBadArgument, "the bitmap is incomplete");

    const auto* bytes = static_cast<const uint8_t*>(block);
    const uint8_t* table = bytes + h.biSize;
    TPixels p;
    p.Width = width;
    p.Height = height;
    p.Samples = samples;
    p.Rows = bytes + offset;
    p.Step = rowBytes;
    // Each table entry's gray value once, not once a pixel; an index past the table takes its last entry.
    std::array<uint8_t, 256> gray{};
    bool identity = true;
    for (int64_t i = 0; i < static_cast<int64_t>(gray.size()) && bits == 8; ++i) {
        const uint8_t* c = table + 4 * std::min<int64_t>(i, colours - 1);  // blue, green, red, reserved
        gray[static_cast<size_t>(i)] = static_cast<uint8_t>((c[2] * 299 + c[1] * 587 + c[0] * 114 + 500) / 1000);
        identity = identity && gray[static_cast<size_t>(i)] == i;
    }
    // Gray rows through an identity table and 24-bit rows are coded from the bitmap as they are.
    if ((bits == 8 && identity) || bits == 24) return p;
    const int64_t packedRow = int64_t{width} * samples;
    p.Converted.resize(p.PackedBytes());
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* in = p.Row(y);
        uint8_t* out = p.Converted.data() + y * packedRow;
        if (bits == 8) {
            for (int64_t x = 0; x < width; ++x) out[x] = gray[in[x]];
        } else {
            for (int64_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + x * 4, 3);
        }
    }
    p.Rows = p.Converted.data();
    p.Step = packedRow;
    return p;
}

// The sampling of the first component of a JPEG stream's frame header: true when the colour
// components are subsampled (YBR_FULL_422 rather than YBR_FULL).
bool JpegIsSubsampled(const uint8_t* data, size_t size)
{
    for (size_t i = 2; i + 4 < size;) {
        if (data[i] != 0xFF) return false;
        const uint8_t marker = data[i + 1];
        const size_t length = static_cast<size_t>(data[i + 2]) << 8 | data[i + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (i + 2 + length > size || length < 11) return false;
            return (data[i + 11] & 0x0F) > 1 || (data[i + 11] >> 4) > 1;  // first component's H and V
        }
        i += 2 + length;
    }
    return false;
}

struct TCoded {
    std::string PixelData;  // the value, or the fragments for encapsulated syntaxes
    bool Encapsulated = false;
    std::string Photometric;
    bool Lossy = false;
    double Ratio = 1.0;
    int BitsAllocated = 8;
};

TCoded Code(const TPixels& p, const std::string& syntax, int quality)
{
    TCoded c;
    if (syntax == DicomTransferSyntax::ExplicitLittleEndian) {
        const size_t packedRow = static_cast<size_t>(p.Width) * p.Samples;
        c.PixelData.resize(p.PackedBytes());
        for (int64_t y = 0; y < p.Height; ++y) std::memcpy(c.PixelData.data() + y * packedRow, p.Row(y), packedRow);
        if (p.Samples == 3)
            for (size_t i = 0; i + 2 < c.PixelData.size(); i += 3) std::swap(c.PixelData[i], c.PixelData[i + 2]);
        c.Photometric = p.Samples == 3 ? "RGB" : "MONOCHROME2";
        return c;
    }
    JpegEncodeParams params;
    params.Width = p.Width;
    params.Height = p.Height;
    params.Channels = p.Samples;
    params.Quality = quality;
    std::vector<uint8_t> jpeg;
    if (syntax == DicomTransferSyntax::JpegBaseline) {
        params.Src = p.Rows;
        params.Step = static_cast<int>(p.Step);
        params.Precision = 8;
        // Colour as YCbCr with the chroma at half the width (YBR_FULL_422), the form the colour
        // image IODs name for lossy JPEG.
        params.HalfWidthChroma = true;
        jpeg8::Encode(params, jpeg);
        c.Lossy = true;
        c.Ratio = static_cast<double>(p.PackedBytes()) / static_cast<double>(std::max<size_t>(jpeg.size(), 1));
        c.Photometric = p.Samples == 3 ? "YBR_FULL_422" : "MONOCHROME2";
    } else if (syntax == DicomTransferSyntax::JpegLosslessSV1) {
        params.Src = p.Rows;
        params.Step = static_cast<int>(p.Step);
        params.Precision = 8;
        params.Lossless = true;
        ijg8::Encode(params, jpeg);
        c.Photometric = p.Samples == 3 ? "RGB" : "MONOCHROME2";
    } else {
        Fail(kCodecUnsupported, "DicomEncode: transfer syntax " + syntax + " is not written");
    }
    c.Encapsulated = true;
    c.PixelData.assign(jpeg.begin(), jpeg.end());
    return c;
}

// A JPEG stream passed on as it is (the stored image of the program).
TCoded KeepJpeg(const void* block, int count, int width, int height, int samples, double ratio)
{
    IppiSize size{};
    int channels = 0, precision = 0, colour = 0, a = 0, b = 0, c = 0, unit = 0, dx = 0, dy = 0;
    const int status = JpegDecompressProps(block, count, &size, &channels, &precision, &colour, &a, &b, &c, &unit, &dx, &dy);
    if (status != 0) Fail(status, JpegGetErrorStr(status));
    if (size.width != width || size.height != height || channels != samples || precision != 8)
        Fail(kCodecBadArgument, Format("the JPEG stream holds %d x %d pixels of %d samples of %d bits", size.width,
                                       size.height, channels, precision));
    TCoded coded;
    const auto* bytes = static_cast<const uint8_t*>(block);
    coded.PixelData.assign(bytes, bytes + count);
    coded.Encapsulated = true;
    coded.Lossy = true;
    coded.Ratio = ratio;
    coded.Photometric = samples == 1 ? "MONOCHROME2"
                        : JpegIsSubsampled(bytes, static_cast<size_t>(count)) ? "YBR_FULL_422"
                                                                              : "YBR_FULL";
    return coded;
}

}  // namespace

OB_IMGLIB_API int DicomEncode(const char* implementationClassUid, const char* implementationVersionName,
                              const char* applicationName, const char* patientId, const char* socialSecurityNumber,
                              const char* firstName, const char* lastName, double birthDate, const char* sexCode,
                              const char* institutionName, const char* sopClassUid, const char* modality,
                              const char* laterality, const char* anatomicCodes, const char* positionerType,
                              const char* sourceTransferSyntaxUid, const void* imageBlock, int imageByteCount,
                              int samplesPerPixel, int width, int height, int bitsAllocated, int bitsStored, int highBit,
                              uint8_t pixelRepresentation, uint8_t lossyCompressed, double lossyRatio,
                              double imageDateTime, double pixelSizeX, double pixelSizeY, uint8_t processed,
                              const char* transferSyntaxUid, int quality, HGLOBAL* block, int* byteCount)
{
    return Guarded("DicomEncode", [&] {
        if (block == nullptr || byteCount == nullptr) Fail(kCodecBadArgument, "no place for the result");
        *block = nullptr;
        *byteCount = 0;
        if (imageBlock == nullptr || imageByteCount <= 0) Fail(kCodecBadArgument, "no image");
        if ((samplesPerPixel != 1 && samplesPerPixel != 3) || bitsAllocated != 8 || bitsStored != 8 || highBit != 7 ||
            pixelRepresentation != 0)
            Fail(kCodecUnsupported, Format("%d samples of %d bits (%d stored, high bit %d, representation %d)",
                                           samplesPerPixel, bitsAllocated, bitsStored, highBit, pixelRepresentation));
        PixelBytes(width, height, samplesPerPixel, "DicomEncode");
        const std::string source = Text(sourceTransferSyntaxUid);
        const std::string target = Text(transferSyntaxUid);

        TCoded coded;
        if (source == DicomTransferSyntax::JpegBaseline) {
            if (target != DicomTransferSyntax::JpegBaseline)
                Fail(kCodecUnsupported, "a JPEG image is written only with its own transfer syntax");
            coded = KeepJpeg(imageBlock, imageByteCount, width, height, samplesPerPixel, lossyRatio);
        } else if (source == DicomTransferSyntax::ExplicitLittleEndian) {
            coded = Code(DibPixels(imageBlock, imageByteCount, width, height, samplesPerPixel), target, quality);
            // Pixels that went through lossy compression before keep saying so.
            if (lossyCompressed != 0 && !coded.Lossy) {
                coded.Lossy = true;
                coded.Ratio = lossyRatio > 0 ? lossyRatio : 1.0;
            }
        } else {
            Fail(kCodecUnsupported, "DicomEncode: source transfer syntax " + source);
        }

        const std::string root = Text(implementationClassUid);
        const std::string sopInstance = NewUid(root);
        const std::string implementation = IsUidRoot(root) && root.size() <= kMaxUidLength ? root
                                                                                            : OrbentaImplementationClassUid;
        const std::string sopClass = Text(sopClassUid);
        if (sopClass.empty() || sopClass.size() > kMaxUidLength) Fail(kCodecBadArgument, "no SOP class UID");

        TDicomDataElements meta;
        AddBytes(meta, 0x00020001, std::string("\0\1", 2));
        AddText(meta, 0x00020002, DicomVr::UI, sopClass);
        AddText(meta, 0x00020003, DicomVr::UI, sopInstance);
        AddText(meta, 0x00020010, DicomVr::UI, target);
        AddText(meta, 0x00020012, DicomVr::UI, implementation);
        AddText(meta, 0x00020013, DicomVr::SH, Cut(Text(implementationVersionName), 16));
        AddText(meta, 0x00020016, DicomVr::AE, Cut(Text(applicationName), 16));

        const std::string date = DateText(imageDateTime), time = TimeText(imageDateTime);
        TDicomDataElements ds;
        AddText(ds, 0x00080005, DicomVr::CS, "ISO_IR 192");  // texts are UTF-8
        AddText(ds, 0x00080008, DicomVr::CS, processed != 0 ? "DERIVED\\PRIMARY" : "ORIGINAL\\PRIMARY");
        AddText(ds, 0x00080016, DicomVr::UI, sopClass);
        AddText(ds, 0x00080018, DicomVr::UI, sopInstance);
        AddText(ds, 0x00080020, DicomVr::DA, date);
        AddText(ds, 0x00080023, DicomVr::DA, date);
        AddText(ds, 0x00080030, DicomVr::TM, time);
        AddText(ds, 0x00080033, DicomVr::TM, time);
        AddText(ds, 0x00080050, DicomVr::SH, "");
        AddText(ds, 0x00080060, DicomVr::CS, Cut(Text(modality), 16));
        const bool forProcessing = sopClass == kDxForProcessing;
        const bool digitalXRay = forProcessing || sopClass == kDxForPresentation;
        if (digitalXRay) AddText(ds, 0x00080068, DicomVr::CS, forProcessing ? "FOR PROCESSING" : "FOR PRESENTATION");
        AddText(ds, 0x00080070, DicomVr::LO, "");  // the equipment's maker is not known here
        AddText(ds, 0x00080080, DicomVr::LO, Cut(Text(institutionName), 64));
        AddText(ds, 0x00080090, DicomVr::PN, "");
        // The image's region is not coded here: present and empty (type 2).
        if (digitalXRay) ds.AddSQ(0x00082218);
        std::vector<std::unique_ptr<TDicomDataElements>> anatomy = AnatomicCodeItems(Text(anatomicCodes));
        if (!anatomy.empty()) {
            TDicomVR_SQ* structures = ds.AddSQ(0x00082228);
            for (auto& item : anatomy) structures->AddItem(std::move(item));
        }
        AddText(ds, 0x00100010, DicomVr::PN, Cut(Text(lastName) + "^" + Text(firstName), 64));
        AddText(ds, 0x00100020, DicomVr::LO, Cut(Text(patientId), 64));
        AddText(ds, 0x00100030, DicomVr::DA, DateText(birthDate));
        AddText(ds, 0x00100040, DicomVr::CS, Cut(Text(sexCode), 16));
        const std::string ssn = Text(socialSecurityNumber);
        if (!ssn.empty()) {
            auto id = std::make_unique<TDicomDataElements>();
            id->AddLO(0x00100020, Cut(ssn, 64));
            id->AddCS(0x00100022, "TEXT");
            ds.AddSQ(0x00101002)->AddItem(std::move(id));
        }
        AddText(ds, 0x00181020, DicomVr::LO, Cut(Text(implementationVersionName), 64));
        // Imager Pixel Spacing: between rows, then between columns, in millimetres.
        if (digitalXRay && pixelSizeX > 0 && pixelSizeY > 0)
            AddText(ds, 0x00181164, DicomVr::DS, DecimalText(pixelSizeY / 1000) + "\\" + DecimalText(pixelSizeX / 1000));
        AddText(ds, 0x00181508, DicomVr::CS, Cut(Text(positionerType), 16));
        if (digitalXRay) AddText(ds, 0x00187004, DicomVr::CS, "");  // detector type not known here
        AddText(ds, 0x0020000D, DicomVr::UI, NewUid(root));
        AddText(ds, 0x0020000E, DicomVr::UI, NewUid(root));
        AddText(ds, 0x00200010, DicomVr::SH, "");
        AddText(ds, 0x00200011, DicomVr::IS, "1");
        AddText(ds, 0x00200013, DicomVr::IS, "1");
        AddText(ds, 0x00200020, DicomVr::CS,
                   DentalPatientOrientation(Text(modality), Text(positionerType), Text(laterality), Text(anatomicCodes)));
        AddText(ds, 0x00200062, DicomVr::CS, Cut(Text(laterality), 16));
        ds.AddUS(0x00280002, static_cast<uint16_t>(samplesPerPixel));
        AddText(ds, 0x00280004, DicomVr::CS, coded.Photometric);
        if (samplesPerPixel == 3) ds.AddUS(0x00280006, 0);
        ds.AddUS(0x00280010, static_cast<uint16_t>(height));
        ds.AddUS(0x00280011, static_cast<uint16_t>(width));
        // Pixel Spacing: between rows (vertical), then between columns, in millimetres.
        if (pixelSizeX > 0 && pixelSizeY > 0)
            AddText(ds, 0x00280030, DicomVr::DS, DecimalText(pixelSizeY / 1000) + "\\" + DecimalText(pixelSizeX / 1000));
        ds.AddUS(0x00280100, 8);
        ds.AddUS(0x00280101, 8);
        ds.AddUS(0x00280102, 7);
        ds.AddUS(0x00280103, 0);
        // The exported pixels never carry burnt-in text: the patient is in the attributes.
        AddText(ds, 0x00280301, DicomVr::CS, "NO");
        if (digitalXRay) {
            AddText(ds, 0x00281040, DicomVr::CS, "LIN");
            AddSS(ds, 0x00281041, 1);  // higher values are brighter (MONOCHROME2)
            // An image for presentation is shown as it is: the window spans the whole 8-bit range.
            if (!forProcessing) {
                AddText(ds, 0x00281050, DicomVr::DS, "127.5");
                AddText(ds, 0x00281051, DicomVr::DS, "256");
            }
            AddText(ds, 0x00281052, DicomVr::DS, "0");
            AddText(ds, 0x00281053, DicomVr::DS, "1");
            AddText(ds, 0x00281054, DicomVr::LO, "US");
        }
        AddText(ds, 0x00282110, DicomVr::CS, coded.Lossy ? "01" : "00");
        if (coded.Lossy) {
            AddText(ds, 0x00282112, DicomVr::DS, DecimalText(coded.Ratio));
            AddText(ds, 0x00282114, DicomVr::CS, "ISO_10918_1");
        }
        ds.AddSQ(0x00400555);  // Acquisition Context Sequence, empty (type 2)
        if (digitalXRay) AddText(ds, 0x20500020, DicomVr::CS, "IDENTITY");
        // The file is put together once in memory: the pixel data is most of it.
        TStringStream file;
        TDicomWriter writer(&file, nullptr, false);
        writer.WriteFileMetaInformation(meta);
        writer.WriteDataElements(ds);
        if (coded.PixelData.size() % 2) coded.PixelData += '\0';
        if (coded.Encapsulated) {
            writer.WriteElementHeader(DicomTag::PixelData, DicomVr::OB, DicomUndefinedLength);
            writer.WriteTag(DicomTag::Item);  // an empty basic offset table: one frame
            writer.WriteUInt32(0);
            writer.WriteTag(DicomTag::Item);
            writer.WriteUInt32(static_cast<uint32_t>(coded.PixelData.size()));
            writer.WriteBytes(coded.PixelData.data(), static_cast<int64_t>(coded.PixelData.size()));
            writer.WriteTag(DicomTag::SequenceDelimitationItem);
            writer.WriteUInt32(0);
        } else {
            writer.WriteElementHeader(DicomTag::PixelData, DicomVr::OB, static_cast<uint32_t>(coded.PixelData.size()));
            writer.WriteBytes(coded.PixelData.data(), static_cast<int64_t>(coded.PixelData.size()));
        }
        return OutputBlock(file.DataString().data(), file.DataString().size(), block, byteCount);
    });
}

OB_IMGLIB_API int DicomRead() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomFree() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomWrite() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomGetTagString() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomSetTagString() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomGetTagDateTime() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomSetTagDateTime() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomGetTagInteger() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomSetTagInteger() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomGetTagDWord() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomSetTagDWord() { return kCodecNotSupported; }

}  // namespace orbenta
