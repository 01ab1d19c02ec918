/*
 * Takes one X-ray image through the vendor's processing library and writes the results as files.
 * Process loads the image, reads its type, applies a favourite preset or a state file, saves the
 * image information, switches filters according to type and parameters, and finally fetches the
 * bitmap, which SaveTrophyBitmap turns into a BMP file. The order matters: the type decides which
 * preset and filters apply, and the filters are set after the preset so that they act on top of
 * it. The processor handle is kept in the wrapper and shared by these steps.
 */
#include "tools/kodakhelper/Trophy2DProcessing.h"

#include <pugixml.hpp>

#include <array>
#include <cfenv>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "foundation/base/HvxApp.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"

namespace orbenta::MxSensKodakHelper {

namespace {

constexpr const char* Section = "Trophy2DProcessing";
constexpr const char* PresetsSection = "Trophy2DProcessing_presets";
// Used for an image type that the presets section does not list.
constexpr const char* DefaultPresetName = "acqdefault";
// The SDK's value numbers and processing steps.
constexpr int32_t TypeIdValue = 38;
constexpr int32_t SharpnessStep = 1;
constexpr int32_t FilterStep = 2;
// A processed bitmap larger than this is not believed.
constexpr uint64_t MaxBitmapBytes = uint64_t(1) << 30;

bool StartsText(const std::string& Text, std::string_view Prefix)
{
    // The length is tested first, so a text shorter than the prefix does not match: "RVG" does not
    // start with "RVG_5".
    return Text.size() >= Prefix.size() && SameText(std::string_view(Text).substr(0, Prefix.size()), Prefix);
}

// An image type's algorithms by the setting's value; 0 where the value has none.
struct TTypeAlgos {
    const char* Type;
    // The index is the setting's value, 0 to 3.
    std::array<int32_t, 4> Algos;
};

// Looked up by prefix, so the variants "RVG_5HS" and "RVG_5HR" share the row of "RVG_5".
constexpr TTypeAlgos RvgFilters[] = {
    {"RVG_5", {20001, 20002, 20003, 0}},
    {"RVG_6", {20004, 20005, 20006, 0}},
    {"RVG_7", {20007, 20008, 20009, 0}},
    {"RVG_8", {20010, 20011, 20012, 0}},
};
// Looked up by the exact type. By prefix, the first row "PANO" would also catch "PANOV2" to
// "PANOV6" and give them its algorithms.
constexpr TTypeAlgos PanoFilters[] = {
    {"PANO", {20016, 20017, 20018, 0}},   {"PANOV2", {20019, 20020, 20021, 0}}, {"PANOV3", {20022, 20023, 20024, 0}},
    {"PANOV4", {20056, 20057, 20058, 0}}, {"PANOV5", {20059, 20060, 20061, 0}}, {"PANOV6", {20062, 20063, 20064, 0}},
};
// CEPHV1 has algorithms for the values 0 and 1 only; its zeros make 2 and 3 count as no filter.
constexpr TTypeAlgos CephFilters[] = {
    {"CEPHV1", {20028, 20029, 0, 0}},
    {"CEPHV2", {20032, 20033, 20034, 20035}},
    {"CEPHV3", {20036, 20037, 20038, 20039}},
};

// The algorithm of the first row whose type matches (by prefix or exactly) for the value; 0 for none.
template <size_t N>
int32_t FindAlgo(const TTypeAlgos (&Table)[N], const std::string& TypeId, int32_t Value, bool ByPrefix)
{
    // The value comes from a parameters file and indexes an array of four, so anything outside 0
    // to 3 must stop here. The Ceph default 4 would also end here.
    if (Value < 0 || Value > 3) return 0;
    // Type "RVG_5HS" with value 1 and ByPrefix matches the row "RVG_5" and gives 20002. The first
    // match decides, even when its entry is 0.
    for (const TTypeAlgos& row : Table)
        if (ByPrefix ? StartsText(TypeId, row.Type) : SameText(TypeId, row.Type)) return row.Algos[size_t(Value)];
    return 0;
}

// The two RVG_5 variants need different algorithms and are compared in full; a plain "RVG_5" gets
// 0 and so no sharpness call. The later families are told apart by prefix.
int32_t RvgSharpnessAlgo(const std::string& TypeId)
{
    if (SameText(TypeId, "RVG_5HS")) return 10014;
    if (SameText(TypeId, "RVG_5HR")) return 10013;
    if (StartsText(TypeId, "RVG_6")) return 10016;
    if (StartsText(TypeId, "RVG_7") || StartsText(TypeId, "RVG_8")) return 10001;
    return 0;
}

void ApplyRvgFilters(const std::string& TypeId, const TTrophyProcessing2DParameters& P, const TEnableAlgo& Enable,
                     const std::function<void(const std::string&)>& Log)
{
    if (P.RvgFilterMode != 3) {
        if (const int32_t algo = FindAlgo(RvgFilters, TypeId, P.RvgFilterMode, true)) {
            Log(Format("Filtering (LUTJOBS) RVG image with filtertype=%d", P.RvgFilterMode));
            // A refusal is only logged, and the sharpness setting below is still applied.
            if (!Enable(FilterStep, algo, 1)) Log(Format("Filtering Rvg image with filtertype=%d failed", P.RvgFilterMode));
        }
    }
    const int32_t sharpness = RvgSharpnessAlgo(TypeId);
    // 0 must reach the SDK as well as 1, because it switches the filter off explicitly. The
    // default 2 makes no call and leaves the SDK's own choice in place.
    if (P.RvgSharpnessEnabled < 2 && sharpness != 0) {
        Log(Format(P.RvgSharpnessEnabled != 0 ? "Enabling sharpness filter on RVG image with filtertype=%d"
                                              : "Disabling sharpness filter on RVG image with filtertype=%d",
                   sharpness));
        Enable(SharpnessStep, sharpness, P.RvgSharpnessEnabled);
    }
}

void ApplyPanoFilters(const std::string& TypeId, const TTrophyProcessing2DParameters& P, const TEnableAlgo& Enable,
                      const std::function<void(const std::string&)>& Log)
{
    if (P.PanoContrastMode != 3) {
        if (const int32_t algo = FindAlgo(PanoFilters, TypeId, P.PanoContrastMode, false)) {
            Log(Format("Filtering (LUTJOBS) Pano image with filtertype=%d", P.PanoContrastMode));
            Enable(FilterStep, algo, 1);
        }
    }
    // Only the plain "PANO" type has a sharpness switch here; "PANOV2" and later ones pass without
    // a call whatever the setting.
    if (P.PanoSharpnessEnabled < 2 && SameText(TypeId, "PANO")) {
        Log(P.PanoSharpnessEnabled != 0 ? "Enabling sharpness filter on PANO image"
                                        : "Disabling sharpness filter on PANO image");
        Enable(SharpnessStep, 10015, P.PanoSharpnessEnabled);
    }
}

void ApplyCephFilters(const std::string& TypeId, const TTrophyProcessing2DParameters& P, const TEnableAlgo& Enable,
                      const std::function<void(const std::string&)>& Log)
{
    // The value for no filter returns without a log line, while a type or value missing from the
    // table is logged below. "CEPHV1" with value 2, for instance, finds a 0 and gives "Not
    // filtering Ceph image".
    if (P.CephFilterType == 4) return;
    const int32_t algo = FindAlgo(CephFilters, TypeId, P.CephFilterType, false);
    if (algo == 0) {
        Log("Not filtering Ceph image");
        return;
    }
    Log(Format("Filtering Ceph image with filtertype=%d", P.CephFilterType));
    if (!Enable(FilterStep, algo, 1)) Log(Format("Filtering Ceph image with filtertype=%d failed", P.CephFilterType));
}

// The SDK computes with all floating-point exceptions masked; whatever it leaves set goes with it.
class TMaskedFloatingPoint {
public:
    // feholdexcept saves the environment, clears the exception flags and sets non-stop mode, so a
    // division by zero inside the SDK does not trap.
    TMaskedFloatingPoint() { std::feholdexcept(&saved_); }
    // fesetenv restores the saved state without raising what happened meanwhile, so flags set by
    // the SDK do not reach the code after it.
    ~TMaskedFloatingPoint() { std::fesetenv(&saved_); }
    TMaskedFloatingPoint(const TMaskedFloatingPoint&) = delete;
    TMaskedFloatingPoint& operator=(const TMaskedFloatingPoint&) = delete;

private:
    std::fenv_t saved_{};
};

void SaveImageInformation(const std::string& Information, const std::string& FileName)
{
    KodakHelperLog("Loading image info in XML document");
    pugi::xml_document document;
    // pugixml reports an error for an empty text, so it is not parsed; the document then stays
    // empty and is still saved.
    if (!Information.empty()) {
        const pugi::xml_parse_result parsed = document.load_string(Information.c_str());
        // This leaves Process before the filters and the bitmap, so a malformed description also
        // means that no image file is written.
        if (!parsed) throw Exception(std::string("The image information is no XML document: ") + parsed.description());
    }
    KodakHelperLog("Saving image info to " + FileName);
    std::ostringstream text;
    document.save(text);
    WriteFileSafely(FileName, text.str());
}

}  // namespace

void TTrophyProcessing2DParameters::ReadFromIni(const TCustomIniFile& Ini)
{
    ImgFn = Ini.ReadString(Section, "ImgFn", "");
    SdkPath = Ini.ReadString(Section, "SdkPath", "");
    ImgProcFn = Ini.ReadString(Section, "ImgProcFn", "");
    ImgInfoOutFn = Ini.ReadString(Section, "ImgInfoOutFn", "");
    ImgOutFn = Ini.ReadString(Section, "ImgOutFn", "");
    RvgFilterMode = Ini.ReadInteger(Section, "RvgFilterMode", 3);
    RvgSharpnessEnabled = Ini.ReadInteger(Section, "RvgSharpnessEnabled", 2);
    PanoContrastMode = Ini.ReadInteger(Section, "PanoContrastMode", 3);
    PanoSharpnessEnabled = Ini.ReadInteger(Section, "PanoSharpnessEnabled", 2);
    CephFilterType = Ini.ReadInteger(Section, "CephFilterType", 4);
    TStringList lines;
    Ini.ReadSectionValues(PresetsSection, lines);
    Presets.clear();
    // The keys stay text, and Process looks them up as IntToStr writes the number: "12" is found
    // for type 12, "012" is not. emplace keeps the first of two lines with the same key.
    for (int i = 0; i < lines.Count(); ++i) Presets.emplace(lines.Names(i), lines.ValueFromIndex(i));
}

void ApplyTrophy2DFilters(const std::string& TypeId, const TTrophyProcessing2DParameters& Parameters,
                          const TEnableAlgo& Enable, const std::function<void(const std::string&)>& Log)
{
    // A type with none of the three prefixes, the empty one included, gets no filter call and no
    // log line.
    if (StartsText(TypeId, "RVG"))
        ApplyRvgFilters(TypeId, Parameters, Enable, Log);
    else if (StartsText(TypeId, "PANO"))
        ApplyPanoFilters(TypeId, Parameters, Enable, Log);
    else if (StartsText(TypeId, "CEPH"))
        ApplyCephFilters(TypeId, Parameters, Enable, Log);
}

void SaveTrophyBitmap(const void* Dib, const std::string& FileName)
{
    // The header is copied out because the untyped pointer promises no alignment. The length of
    // the block is not passed in, so the caller must supply as many bytes as the header describes.
    TBitmapInfoHeader header{};
    std::memcpy(&header, Dib, sizeof header);
    // These checks guard the arithmetic below: a positive width converts to unsigned unchanged,
    // and the bound on biSize limits how far the palette offset can reach. A negative height is
    // allowed, as it marks rows stored top-down.
    const bool known = header.biSize >= sizeof header && header.biSize <= 1024 && header.biWidth > 0 &&
                       header.biHeight != 0 && header.biHeight != INT32_MIN && header.biPlanes == 1 &&
                       header.biCompression == 0 &&
                       (header.biBitCount == 1 || header.biBitCount == 4 || header.biBitCount == 8 ||
                        header.biBitCount == 16 || header.biBitCount == 24 || header.biBitCount == 32);
    if (!known) throw Exception("The processed bitmap is not an uncompressed bitmap");
    const uint64_t paletteMax = header.biBitCount <= 8 ? uint64_t(1) << header.biBitCount : 0;
    // biClrUsed 0 means the full palette of the bit depth: 256 entries for 8 bits, 2 for 1 bit,
    // none above 8 bits.
    const uint64_t palette = header.biClrUsed != 0 ? header.biClrUsed : paletteMax;
    // Rows are padded to 4 bytes: width 7 at 8 bits gives (56 + 31) / 32 * 4 = 8.
    const uint64_t stride = (uint64_t(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    const uint64_t rows = uint64_t(std::abs(int64_t(header.biHeight)));
    // With width and height below 2^31 and at most 32 bits a pixel, the product fits in 64 bits,
    // so the comparison sees the true size. The limit also keeps the sizes below within the file
    // header's 32-bit fields.
    if (palette > 256 || stride * rows > MaxBitmapBytes) throw Exception("The processed bitmap is too large");
    const uint64_t bitsOffset = header.biSize + palette * sizeof(TRGBQuad);
    const uint64_t dibSize = bitsOffset + stride * rows;
    TBitmapFileHeader file{};
    file.bfType = 0x4D42;
    // For 7 x 5 pixels at 8 bits with a 40-byte header, the palette ends at 40 + 256 * 4 = 1064
    // and the DIB has 1064 + 8 * 5 = 1104 bytes. The 14-byte file header in front makes bfSize
    // 1118 and bfOffBits 1078.
    file.bfSize = uint32_t(sizeof file + dibSize);
    file.bfOffBits = uint32_t(sizeof file + bitsOffset);
    std::string content(reinterpret_cast<const char*>(&file), sizeof file);
    content.append(static_cast<const char*>(Dib), size_t(dibSize));
    WriteFileSafely(FileName, content);
}

TTrophyProcessing2DWrapper::~TTrophyProcessing2DWrapper()
{
    // The processor must go back to the library that made it. Members are destroyed after this
    // body, so processing_ is still usable here.
    if (processor_ != nullptr && processing_.Loaded()) processing_.Destroy(processor_);
}

bool TTrophyProcessing2DWrapper::Process(const TTrophyProcessing2DParameters& P, std::string& ImageInformation)
{
    if (!processing_.Load(true)) return false;
    // Created on the first call and reused by later ones on the same wrapper.
    if (processor_ == nullptr) processor_ = processing_.Create();
    if (processor_ == nullptr) return false;
    // The presets are optional: their absence is only logged.
    if (presets_.Load(false)) KodakHelperLog("Favorites root: " + presets_.GetFavoritePresetsRoot());

    if (!FileExists(P.ImgFn)) {
        KodakHelperLog("Image file does not exist: " + P.ImgFn);
        return false;
    }
    if (!processing_.LoadImage(processor_, P.ImgFn)) {
        KodakHelperLog("Failed to load image in the Kodak image processor");
        return false;
    }
    const std::string typeId = processing_.GetStringValue(processor_, TypeIdValue);
    // Stays 0 unless GetIntegerValue stores a number, and the preset lookup then uses "0".
    int32_t typeNumber = 0;
    processing_.GetIntegerValue(processor_, TypeIdValue, typeNumber);

    const auto listed = P.Presets.find(IntToStr(typeNumber));
    // An unlisted type asks for "acqdefault", while a type listed with an empty name asks for no
    // favourite at all.
    const std::string presetName = listed != P.Presets.end() ? listed->second : DefaultPresetName;
    std::string state;
    // The conditions run left to right, so the presets library is asked only when it is loaded and
    // there is a name. A favourite that is found takes precedence over ImgProcFn, which serves as
    // the fallback.
    const bool preset = presets_.Loaded() && !presetName.empty() && presets_.GetFavoritePreset(typeNumber, presetName, state);
    if (preset) {
        KodakHelperLog(Format("Filtering image with TypeID '%s' with preset ' %s'", typeId, presetName));
        processing_.SetState(processor_, state);
    } else if (!P.ImgProcFn.empty()) {
        KodakHelperLog(Format("Filtering image with TypeID '%s' with preset '%s' ", typeId, P.ImgProcFn));
        processing_.LoadState(processor_, P.ImgProcFn);
    }
    KodakHelperLog("Filtering image with TypeID=" + typeId);
    if (typeId.empty()) ShowWarningMsg("Cannot determine image Type ID: please update the Trophy Processings2D SDK");

    KodakHelperLog("Loading image information");
    // Fetched after the preset or state is set but before the filter switches below.
    ImageInformation = processing_.GetImageInformation(processor_);
    KodakHelperLog("Image information loaded");
    if (!P.ImgInfoOutFn.empty())
        SaveImageInformation(ImageInformation, P.ImgInfoOutFn);
    else
        KodakHelperLog("Image information does not have to be saved");

    ApplyTrophy2DFilters(
        typeId, P,
        [&](int32_t Step, int32_t Algo, int32_t Enable) { return processing_.EnableAlgo(processor_, Step, Algo, Enable); },
        KodakHelperLog);

    void* bitmap = nullptr;
    {
        // The inner block ends the masking right after the SDK call, so saving runs in the
        // restored environment.
        const TMaskedFloatingPoint masked;
        bitmap = processing_.GetProcessedHBITMAP(processor_);
    }
    if (bitmap != nullptr && !P.ImgOutFn.empty()) {
        KodakHelperLog("Saving image to " + P.ImgOutFn);
        // Saving takes the bitmap over, whether it succeeds or not.
        const std::unique_ptr<void, decltype(&std::free)> owned(bitmap, &std::free);
        SaveTrophyBitmap(bitmap, P.ImgOutFn);
    }
    return bitmap != nullptr;
}

}  // namespace orbenta::MxSensKodakHelper
