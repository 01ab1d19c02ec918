/*
 * Converts a TIFF volume with an XML description into one Enhanced CT DICOM file, a frame per
 * page. Convert drives the work: it loads the attributes, compares them with the pages, builds the
 * data set in memory, then writes the meta information, the data set and the pixels in that order.
 * The attributes and the UIDs made for the run are members that the later steps read, so those
 * steps depend on Convert having filled them. The derived classes differ only in the
 * identification values that their constructors set.
 */
#include "plugins/ct_drivers/common/tiffstack/PdxTiffToDcm.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>

#include "imaging/dicom/DicomWriter.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

constexpr const char* kEnhancedCtImageStorage = "1.2.840.10008.5.1.4.1.1.2.1";
constexpr size_t kMaxPatientNameCharacters = 64;

// Code points of UTF-8 text; false for text that is no valid UTF-8.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>& points)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        // The lead byte's high bits give the number of continuation bytes, with -1 for a byte that
        // cannot start a character. For C3 A9, C3 >> 5 is 6, so one byte follows; the mask 3F >> 1
        // keeps 3, and 3 << 6 | 29 gives E9.
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        // Also refuses a sequence that the end of the text cuts short, so the loop below stays
        // inside the string.
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return false;
        uint32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = point << 6 | (next & 0x3F);
        }
        points.push_back(point);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// The first count characters of UTF-8 text (the bytes as they are when it is no UTF-8).
std::string FirstCharacters(const std::string& text, size_t count)
{
    size_t end = 0;
    for (size_t characters = 0; end < text.size() && characters < count; ++characters) {
        // Takes a lead byte together with its continuation bytes, so the cut cannot fall inside a
        // character.
        ++end;
        while (end < text.size() && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return text.substr(0, end);
}

// The texts of a data set in one character set: ISO 8859-1 when every character has a place in
// it (what most readers show right), else UTF-8 as it came.
class TTextEncoding {
public:
    // Character set (0008,0005) covers the whole data set, so one text beyond FF, or one that is
    // no UTF-8, switches all of them to UTF-8. Each text later passed to Encode has to be in this
    // list, since Encode does not check again.
    explicit TTextEncoding(const std::vector<std::string>& texts)
    {
        for (const std::string& text : texts) {
            std::vector<uint32_t> points;
            if (!DecodeUtf8(text, points)) latin1_ = false;
            for (uint32_t point : points)
                if (point > 0xFF) latin1_ = false;
        }
    }
    const char* CharacterSet() const { return latin1_ ? "ISO_IR 100" : "ISO_IR 192"; }
    std::string Encode(const std::string& text) const
    {
        if (!latin1_) return text;
        std::vector<uint32_t> points;
        DecodeUtf8(text, points);
        std::string encoded;
        // The constructor has shown that every point fits in one byte: C3 A9 becomes the single
        // byte E9.
        for (uint32_t point : points) encoded += static_cast<char>(point);
        return encoded;
    }

private:
    bool latin1_ = true;
};

// Adds an item to a sequence and answers it.
TDicomDataElements& AddItem(TDicomVR_SQ* sequence)
{
    auto item = std::make_unique<TDicomDataElements>();
    // The reference is taken before the move and stays valid after it, because moving the pointer
    // does not move the item on the heap.
    TDicomDataElements& added = *item;
    sequence->AddItem(std::move(item));
    return added;
}

std::string ZoneText(int minutes)
{
    // The sign is written apart from the digits, so that hours and minutes are both divided from a
    // positive number: -210 gives "-0330", and 0 gives "+0000".
    const int magnitude = std::abs(minutes);
    return Format("%s%.2d%.2d", minutes >= 0 ? "+" : "-", magnitude / 60, magnitude % 60);
}

void SetFileTime(const std::string& fileName, TDateTime utc)
{
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(DateTimeToUnix(utc));
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, fileName.c_str(), times, 0);  // a file that cannot take it keeps its date
}

}  // namespace

// Answers the offset in force at that instant, so daylight saving time follows the scan date and
// not today's. East of Greenwich is positive: 3600 seconds give 60. An instant that cannot be
// converted counts as UTC.
int LocalZoneOffsetMinutes(TDateTime utc)
{
    const time_t instant = static_cast<time_t>(DateTimeToUnix(utc));
    tm local{};
    if (localtime_r(&instant, &local) == nullptr) return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

TPdxTiffToDcmBase::~TPdxTiffToDcmBase() = default;

void TPdxTiffToDcmBase::SetImageType(const std::string& text)
{
    FrameTypes.clear();
    std::string part;
    // Runs one step past the end so that the last part is stored as well. "ORIGINAL\PRIMARY\AXIAL"
    // gives three values; spaces are dropped wherever they stand, and an empty text gives one
    // empty value.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\\') {
            FrameTypes.push_back(part);
            part.clear();
        } else if (text[i] != ' ') {
            part += text[i];
        }
    }
}

// Visits every page before any output exists. WritePixelData sizes its buffers from the first page
// alone and depends on the equality checked here; asking for the geometry also makes the loader
// refuse pages it cannot read.
void TPdxTiffToDcmBase::CheckPages()
{
    loader_.SetPage(0);
    const uint32_t width = loader_.GetWidth(), height = loader_.GetHeight();
    const uint16_t bits = loader_.GetBitsPerSample();
    const int pages = loader_.GetPageCount();
    if (attributes_.Columns.Get() != width || attributes_.Rows.Get() != height || attributes_.Depth.Get() != pages)
        throw Exception(Format("The description of %s tells of %d x %d x %d voxels, the file holds %u x %u x %d",
                               loader_.FileName(), attributes_.Columns.Get(), attributes_.Rows.Get(),
                               attributes_.Depth.Get(), width, height, pages));
    for (int page = 1; page < pages; ++page) {
        loader_.SetPage(page);
        if (loader_.GetWidth() != width || loader_.GetHeight() != height || loader_.GetBitsPerSample() != bits)
            throw Exception(Format("Page %d of %s is laid out unlike the first: %u x %u pixels of %d bits", page + 1,
                                   loader_.FileName(), loader_.GetWidth(), loader_.GetHeight(),
                                   loader_.GetBitsPerSample()));
    }
    // Two bytes per voxel also for 8-bit pages, since they are widened on writing. The total must
    // fit a 32-bit element length, where FFFFFFFF is reserved for undefined length. At 1000 x 1000
    // pixels a frame takes 2,000,000 bytes, so 2147 pages fit and 2148 do not.
    const uint64_t frameBytes = uint64_t{width} * height * 2;
    if (frameBytes * static_cast<uint64_t>(pages) > 0xFFFFFFFEu)
        throw Exception(Format("The volume of %s is too large for one DICOM file", loader_.FileName()));
    loader_.SetPage(0);
}

void TPdxTiffToDcmBase::Convert(const std::string& tiffFileName, const std::string& dcmFileName)
{
    loader_.Open(tiffFileName);
    // Fresh for each call, so every converted file forms a study and a series of its own.
    studyUid_ = NewDicomUid();
    seriesUid_ = NewDicomUid();
    frameOfReferenceUid_ = NewDicomUid();
    const int pageCount = loader_.GetPageCount();
    // No pages, as when libtiff could not be loaded: the call ends quietly without writing a file.
    if (pageCount <= 0) {
        loader_.Close();
        return;
    }
    loader_.SetPage(0);
    // Starts from default attributes, so that values of an earlier conversion do not show through
    // where this description is silent.
    attributes_ = TPdxTiffXmlAttributes();
    if (!loader_.LoadXmlAttributes(attributes_))
        throw Exception(Format("Nci tiff file does not contain description tag on page %d.\r\n%s", 1, tiffFileName));
    attributes_.Validate();
    CheckPages();

    // One value goes into both the file meta information and the data set, because the two have to
    // name the same instance.
    const std::string sopInstanceUid =
        attributes_.SopInstanceUid.Get().empty() ? NewDicomUid() : attributes_.SopInstanceUid.Get();
    const std::unique_ptr<TDicomDataElements> dataSet = DataSet(pageCount, sopInstanceUid);
    {
        TDicomWriter writer(dcmFileName, nullptr);
        writer.WriteFileMetaInformation(kEnhancedCtImageStorage, sopInstanceUid,
                                        DicomTransferSyntaxUid::ExplicitVrLittleEndian, ImplementationVersionName,
                                        ImplementationClassUid);
        writer.WriteDataElements(*dataSet);
        // Pixel Data has a higher tag than anything in the data set, so writing it last keeps the
        // elements in ascending order. It is streamed page by page and not held in the data set.
        WritePixelData(writer, pageCount);
        writer.Flush();
    }
    loader_.Close();
    // Done after the writer's scope has ended, since a later write would set the file's date to
    // the present again.
    if (attributes_.StudyDateTime.Get() != 0) SetFileTime(dcmFileName, attributes_.StudyDateTime.Get());
}

std::unique_ptr<TDicomDataElements> TPdxTiffToDcmBase::DataSet(int pageCount, const std::string& sopInstanceUid)
{
    const TPdxTiffXmlAttributes& a = attributes_;
    const TTextEncoding texts({a.Manufacturer.Get(), a.DeviceSerialNumber.Get(), a.PatientName.Get(),
                               SoftwareVersions, a.ModelName.Get(), a.PatientId.Get()});
    // A date-time without a date (unset, or a date the description did not give) stays empty.
    const TDateTime acquired = a.StudyDateTime.Get();
    // The whole part of a TDateTime counts days and the fraction is the time of day, so a value
    // below 1 has no date.
    const bool dated = acquired >= 1;
    const int offset = ZoneOffsetMinutes(dated ? acquired : Now());
    // A day has 1440 minutes: an offset of 120 adds 1/12 of a day, which is two hours. The offset
    // itself is written to (0008,0201), so that readers can get back to UTC.
    const TDateTime local = dated ? acquired + offset / 1440.0 : 0;

    auto ds = std::make_unique<TDicomDataElements>();
    ds->AddCS(0x00080005, texts.CharacterSet());
    ds->AddCS(0x00080008, FrameTypes);
    ds->AddUI(0x00080016, kEnhancedCtImageStorage);
    ds->AddUI(0x00080018, sopInstanceUid);
    for (uint32_t tag : {0x00080020u, 0x00080021u, 0x00080023u}) ds->AddDA(tag, local);
    for (uint32_t tag : {0x00080030u, 0x00080031u, 0x00080033u}) ds->AddTM(tag, local);
    ds->AddSH(0x00080050, "");
    ds->AddCS(0x00080060, "CT");
    ds->AddLO(0x00080070, texts.Encode(a.Manufacturer.Get()));
    ds->AddPN(0x00080090, "");
    ds->AddSH(0x00080201, ZoneText(offset));
    ds->AddLO(0x00081030, "");
    ds->AddLO(0x00081090, texts.Encode(a.ModelName.Get()));
    ds->AddCS(0x00089205, "MONOCHROME");
    ds->AddCS(0x00089206, "VOLUME");
    ds->AddCS(0x00089207, "VOLUME_RENDER");
    // Reserves elements 1000 to 10FF of the private group 000D under this name; the XML text
    // stored at (000D,1000) belongs to it.
    ds->AddLO(0x000D0010, "INSTRU_PRIVATE_IDENT_CODE");
    if (!a.XmlText.empty())
        ds->AddOB(0x000D1000, new TStringStream(a.XmlText), static_cast<uint32_t>(a.XmlText.size()), true);
    // Shortened while still UTF-8 and encoded afterwards: FirstCharacters recognizes characters by
    // their UTF-8 bytes and would miscount ISO 8859-1 text. The limit counts characters, not
    // bytes.
    ds->AddPN(0x00100010, texts.Encode(FirstCharacters(a.PatientName.Get(), kMaxPatientNameCharacters)));
    ds->AddLO(0x00100020, texts.Encode(a.PatientId.Get()));
    ds->AddDA(0x00100030, 0);
    ds->AddCS(0x00100040, "");
    ds->AddLO(0x00101000, "");
    ds->AddLT(0x00104000, "");
    ds->AddCS(0x00180015, "SKULL");
    ds->AddLO(0x00181000, texts.Encode(a.DeviceSerialNumber.Get()));
    ds->AddLO(0x00181020, texts.Encode(SoftwareVersions));
    ds->AddCS(0x00185100, a.PatientPosition.Get().empty() ? "HFS" : a.PatientPosition.Get());
    ds->AddCS(0x00189004, "PRODUCT");
    ds->AddUI(0x0020000D, studyUid_);
    ds->AddUI(0x0020000E, seriesUid_);
    ds->AddSH(0x00200010, "");
    ds->AddEmpty(0x00200011, DicomVr::IS);
    ds->AddIS(0x00200013, 1);
    ds->AddUI(0x00200052, frameOfReferenceUid_);
    ds->AddLO(0x00201040, "");
    ds->AddLT(0x00204000, "");
    ds->AddSQ(0x00209221);
    ds->AddSQ(0x00209222);
    ds->AddUS(0x00280002, 1);
    ds->AddCS(0x00280004, "MONOCHROME2");
    ds->AddIS(0x00280008, pageCount);
    ds->AddUS(0x00280010, a.Rows.Get());
    ds->AddUS(0x00280011, a.Columns.Get());
    // 8-bit pages are written as 16-bit frames.
    ds->AddUS(0x00280100, 16);
    ds->AddUS(0x00280101, a.BitsStored.Get());
    ds->AddUS(0x00280102, a.HighBit.Get());
    ds->AddUS(0x00280103, 0);
    ds->AddUS(0x00280106, a.SmallestPixelValue.Get());
    ds->AddUS(0x00280107, a.LargestPixelValue.Get());
    ds->AddCS(0x00280301, "NO");
    ds->AddCS(0x00282110, "00");
    ds->AddSQ(0x00400555);
    ds->AddCS(0x20500020, "IDENTITY");

    // What holds for the whole volume is stored once, in a single shared item with one sequence
    // per functional group. The per-frame sequence further down carries only what is tied to a
    // page.
    TDicomDataElements& shared = AddItem(ds->AddSQ(0x52009229));
    shared.AddSQ(0x00089124);
    TDicomDataElements& exposure = AddItem(shared.AddSQ(0x00189321));
    exposure.AddFD(0x00189328, a.ExposureTime.Get());
    exposure.AddFD(0x00189330, a.TubeCurrent.Get());
    AddItem(shared.AddSQ(0x00189325)).AddDS(0x00180060, {a.Kvp.Get()});
    TDicomDataElements& frameType = AddItem(shared.AddSQ(0x00189329));
    frameType.AddCS(0x00089007, FrameTypes);
    frameType.AddCS(0x00089205, "MONOCHROME");
    frameType.AddCS(0x00089206, "VOLUME");
    frameType.AddCS(0x00089207, "VOLUME_RENDER");
    AddItem(shared.AddSQ(0x00189477)).AddUI(0x00083010, NewDicomUid());
    TDicomDataElements& anatomy = AddItem(shared.AddSQ(0x00209071));
    TDicomDataElements& region = AddItem(anatomy.AddSQ(0x00082218));
    region.AddSH(0x00080100, "T-D1213");
    region.AddSH(0x00080102, "SNM3");
    region.AddLO(0x00080104, "Jaw region");
    anatomy.AddCS(0x00209072, "U");
    TDicomDataElements& measures = AddItem(shared.AddSQ(0x00289110));
    measures.AddDS(0x00180050, {a.SliceThickness.Get()});
    // Pixel Spacing: between rows (y), then between columns (x).
    measures.AddDS(0x00280030, {a.PixelSpacingY.Get(), a.PixelSpacingX.Get()});
    TDicomDataElements& transformation = AddItem(shared.AddSQ(0x00289145));
    transformation.AddDS(0x00281052, {a.RescaleIntercept.Get()});
    transformation.AddDS(0x00281053, {a.RescaleSlope.Get()});
    transformation.AddLO(0x00281054, "HU");

    TDicomVR_SQ* perFrame = ds->AddSQ(0x52009230);
    // Centres the volume on the origin in x and y: 400 columns of 0.2 mm put the first one at -40
    // mm. These two values are the same for every frame.
    const double x = -0.5 * a.Columns.Get() * a.PixelSpacingX.Get();
    const double y = -0.5 * a.Rows.Get() * a.PixelSpacingY.Get();
    const double thickness = a.SliceThickness.Get();
    // Frames follow page order, so item n describes the n-th frame that WritePixelData writes.
    // With a depth of 300 and slices of 0.2 mm, z falls from 30 on the first page to -29.8 on the
    // last.
    for (int page = 0; page < pageCount; ++page) {
        TDicomDataElements& frame = AddItem(perFrame);
        frame.AddSQ(0x00209111);
        AddItem(frame.AddSQ(0x00209113))
            .AddDS(0x00200032, {x, y, a.Depth.Get() * thickness / 2 - thickness * page});
        // Rows run along +x and columns along +y, which makes the slices axial.
        AddItem(frame.AddSQ(0x00209116)).AddDS(0x00200037, {1, 0, 0, 0, 1, 0});
    }
    return ds;
}

// Writes one element header for all frames and then the frames back to back. Only one page and one
// widened frame are in memory at a time, however many pages there are.
void TPdxTiffToDcmBase::WritePixelData(TDicomWriter& writer, int pageCount)
{
    loader_.SetPage(0);
    const uint32_t width = loader_.GetWidth(), height = loader_.GetHeight();
    const bool wide = loader_.GetBitsPerSample() == 16;
    const uint64_t lineSize = loader_.GetLineSize();
    std::vector<uint8_t> page(static_cast<size_t>(loader_.GetImageSize()));
    std::vector<uint16_t> frame(static_cast<size_t>(width) * height);
    if (frame.empty()) return;
    const uint64_t frameBytes = frame.size() * 2;
    // The narrowing to 32 bits holds because CheckPages has limited this same product.
    writer.WriteElementHeader(DicomTag::PixelData, DicomVr::OW, static_cast<uint32_t>(frameBytes * pageCount));
    for (int index = 0; index < pageCount; ++index) {
        loader_.SetPage(index);
        loader_.ReadImage(page.data());
        for (uint32_t row = 0; row < height; ++row) {
            const uint8_t* in = page.data() + row * lineSize;
            uint16_t* out = frame.data() + size_t{row} * width;
            if (wide)
                std::memcpy(out, in, size_t{width} * 2);
            else
                for (uint32_t column = 0; column < width; ++column) out[column] = in[column];
        }
        writer.WriteBytes(frame.data(), static_cast<int64_t>(frameBytes));
    }
}

// Sets only values that Convert and DataSet read later. The image type ends up in both (0008,0008)
// and the shared frame type group.
TPdxTiffToDcmCliniView11::TPdxTiffToDcmCliniView11()
{
    ImplementationClassUid = "1.2.840.113999.42.6.0";
    ImplementationVersionName = "CV_102";
    SetImageType("DERIVED\\PRIMARY\\VOLUME\\ADDITION");
    SoftwareVersions = "CLINIVIEW 11.5.0.705";
}

// Leaves SoftwareVersions as the base class has it; the conversion steps are the same as for the
// other class.
TPdxTiffToDcmOrbenta::TPdxTiffToDcmOrbenta()
{
    ImplementationClassUid = OrbentaImplementationClassUid;
    ImplementationVersionName = "OB_101";
    SetImageType("ORIGINAL\\PRIMARY\\AXIAL");
}

}  // namespace orbenta
