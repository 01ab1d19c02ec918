// A stand-in of the vendor's 2D processing SDK: built as "processings2D.so" (FAKE_TROPHY_PROCESSING)
// or "presets.so" (FAKE_TROPHY_PRESETS), each with FAKE_TROPHY_INCOMPLETE one entry short. Every call
// the helper makes is appended to the file FAKE_TROPHY_JOURNAL names. The "image" file is text:
// lines TypeId=, TypeNumber=, Info= (the image information), Width=, Height=, Pixels= (8-bit values
// comma-separated, top row first), Refuse= (algorithms the SDK refuses, comma-separated); any
// other file reads as the text image FAKE_TROPHY_IMAGE names. The presets library lists the image
// types of FAKE_TROPHY_TYPES and the favourites of FAKE_TROPHY_FAVORITES.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// C linkage keeps the names unmangled, so they can be looked up in the shared library by their
// plain text; default visibility exports them even in a build that hides symbols.
#define FAKE_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

// Each call opens the file for appending and closes it again at the end of the statement. The line
// is therefore written out before the entry goes on, and the two libraries can share one journal
// with their lines in call order. Without the variable nothing is recorded.
void Journal(const std::string& Line)
{
    if (const char* file = std::getenv("FAKE_TROPHY_JOURNAL")) std::ofstream(file, std::ios::app) << Line << "\n";
}

}  // namespace

#ifdef FAKE_TROPHY_PROCESSING

namespace {

// Empty items are dropped, so "5,,7" gives 5 and 7. An item that is no number counts as 0, as atoi
// has it.
std::vector<int> Numbers(const std::string& Text)
{
    std::vector<int> numbers;
    std::istringstream in(Text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) numbers.push_back(std::atoi(item.c_str()));
    return numbers;
}


struct TFakeProcessor {
    // The lines of the image file, key to text. Entries read it with operator[], so a missing key
    // reads as an empty text, and as 0 where a number is wanted.
    std::map<std::string, std::string> Image;
};

}  // namespace

FAKE_ENTRY void* ImageProcessor2DCreate()
{
    // The journal shows Create and Destroy, so a test can see whether the helper gives back the
    // processor it made.
    Journal("Create");
    return new TFakeProcessor;
}
FAKE_ENTRY void ImageProcessor2DDestroy(void* Processor)
{
    Journal("Destroy");
    delete static_cast<TFakeProcessor*>(Processor);
}
FAKE_ENTRY int32_t ImageProcessor2DLoadImage(void* Processor, const char* FileName)
{
    Journal(std::string("LoadImage ") + FileName);
    auto& image = static_cast<TFakeProcessor*>(Processor)->Image;
    // Each line is split at its first "=", so an Info value may contain further ones, as XML
    // attributes do. Lines without "=" are skipped, and a later line replaces an earlier one with
    // the same key.
    const auto read = [&image](const char* File) {
        std::ifstream in(File);
        std::string line;
        while (std::getline(in, line))
            if (const size_t equals = line.find('='); equals != std::string::npos)
                image[line.substr(0, equals)] = line.substr(equals + 1);
    };
    read(FileName);
    // A file of the acquisition library (not of this text form) reads as the image of FAKE_TROPHY_IMAGE.
    if (image.count("TypeId") == 0)
        if (const char* fallback = std::getenv("FAKE_TROPHY_IMAGE")) read(fallback);
    // Only the presence of the key counts. A line "TypeId=" with nothing after it still loads,
    // which lets an image reach the helper's branch for an empty type ID.
    return image.count("TypeId") != 0 ? 1 : 0;
}
FAKE_ENTRY const char* ImageProcessor2DGetImageInformation(void* Processor)
{
    // The pointer leads into the map's own string, so it holds only until that entry changes or
    // the processor is destroyed.
    return static_cast<TFakeProcessor*>(Processor)->Image["Info"].c_str();
}
FAKE_ENTRY int32_t ImageProcessor2DEnableAlgo(void* Processor, int32_t Step, int32_t Algo, int32_t Enable)
{
    // Recorded before the refusal is decided, so refused calls are in the journal too. With
    // "Refuse=20001,10016", a call for 10016 is written down and then answers 0.
    Journal("EnableAlgo " + std::to_string(Step) + " " + std::to_string(Algo) + " " + std::to_string(Enable));
    for (const int refused : Numbers(static_cast<TFakeProcessor*>(Processor)->Image["Refuse"]))
        if (refused == Algo) return 0;
    return 1;
}
FAKE_ENTRY int32_t ImageProcessor2DLoadState(void*, const char* FileName)
{
    // The state file is not opened; only its name is recorded, and the call succeeds whether or
    // not it exists.
    Journal(std::string("LoadState ") + FileName);
    return 1;
}
FAKE_ENTRY int32_t ImageProcessor2DSetState(void*, const char* State)
{
    Journal(std::string("SetState ") + State);
    return 1;
}
// An 8-bit grey bitmap of the image's pixels, rows bottom-up and padded to 4 bytes.
FAKE_ENTRY void* ImageProcessor2DGetProcessedHBITMAP(void* Processor)
{
    auto& image = static_cast<TFakeProcessor*>(Processor)->Image;
    const int32_t width = std::atoi(image["Width"].c_str()), height = std::atoi(image["Height"].c_str());
    Journal("GetProcessedHBITMAP");
    // An image without Width or Height ends here, and the helper's Process then returns false.
    if (width <= 0 || height <= 0) return nullptr;
    const std::vector<int> pixels = Numbers(image["Pixels"]);
    // Width 7 gives 10 / 4 * 4 = 8 bytes a row, and width 8 stays 8.
    const size_t stride = (size_t(width) + 3) / 4 * 4;
    // Header, palette of 256 entries and rows: 7 x 5 pixels take 40 + 1024 + 40 = 1104 bytes, the
    // size SaveTrophyBitmap computes from the header.
    const size_t size = 40 + 256 * 4 + stride * size_t(height);
    // Comes from calloc because the helper releases the bitmap with std::free. The zeroing also
    // fills the header fields not written below: compression 0 is uncompressed, and a colour count
    // of 0 means the full palette.
    auto* dib = static_cast<uint8_t*>(std::calloc(1, size));
    // Covers the first 12 bytes, that is header size, width and height; the two 16-bit fields
    // follow at offsets 12 and 14. The positive height declares the rows bottom-up.
    const int32_t header[] = {40, width, height};
    std::memcpy(dib, header, sizeof header);
    const uint16_t planes = 1, bits = 8;
    std::memcpy(dib + 12, &planes, 2);
    std::memcpy(dib + 14, &bits, 2);
    // Sets blue, green and red to the same value and leaves the fourth byte of the entry 0, so a
    // pixel value is its grey level.
    for (int i = 0; i < 256; ++i) std::memset(dib + 40 + i * 4, i, 3);
    uint8_t* rows = dib + 40 + 256 * 4;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const size_t index = size_t(y) * size_t(width) + size_t(x);
            // The top row of the text goes last: with 5 rows of stride 8, y = 0 starts at offset
            // 32 and y = 4 at offset 0. Pixels missing at the end of the list become 0, as do the
            // padding bytes.
            rows[size_t(height - 1 - y) * stride + size_t(x)] = uint8_t(index < pixels.size() ? pixels[index] : 0);
        }
    return dib;
}
FAKE_ENTRY int32_t ImageProcessor2DGetIntegerValue(void* Processor, int32_t Value, int32_t* Result)
{
    // 38 is the number the helper asks with (TypeIdValue), so the two must agree. For any other
    // number the result is left untouched.
    if (Value != 38) return 0;
    *Result = std::atoi(static_cast<TFakeProcessor*>(Processor)->Image["TypeNumber"].c_str());
    return 1;
}
FAKE_ENTRY const char* ImageProcessor2DGetStringValue(void* Processor, int32_t Value)
{
    // Any other number gives an empty text rather than null, so the result can be read as a string
    // either way.
    return Value == 38 ? static_cast<TFakeProcessor*>(Processor)->Image["TypeId"].c_str() : "";
}

// The entries the helper resolves but does not call.
#define FAKE_UNUSED(Name) FAKE_ENTRY int32_t Name() { return 0; }
// These stubs take no parameters because they only have to be found by name. With
// FAKE_TROPHY_INCOMPLETE the name ImageProcessor2DGetStepId cannot be resolved.
FAKE_UNUSED(ImageProcessor2DLoadImageEx)
FAKE_UNUSED(ImageProcessor2DLoadFrame)
FAKE_UNUSED(ImageProcessor2DLoadFrameEx)
FAKE_UNUSED(ImageProcessor2DSaveImage)
FAKE_UNUSED(ImageProcessor2DGetStepCount)
#ifndef FAKE_TROPHY_INCOMPLETE
FAKE_UNUSED(ImageProcessor2DGetStepId)
#endif
FAKE_UNUSED(ImageProcessor2DIsStepInExclusiveMode)
FAKE_UNUSED(ImageProcessor2DGetStepAlgoCount)
FAKE_UNUSED(ImageProcessor2DGetStepAlgoId)
FAKE_UNUSED(ImageProcessor2DGetAlgoParameter)
FAKE_UNUSED(ImageProcessor2DGetAlgoParameterRange)
FAKE_UNUSED(ImageProcessor2DSetAlgoParameter)
FAKE_UNUSED(ImageProcessor2DIsAlgoEnabled)
FAKE_UNUSED(ImageProcessor2DSaveState)
FAKE_UNUSED(ImageProcessor2DGetState)
FAKE_UNUSED(ImageProcessor2DResetState)
FAKE_UNUSED(ImageProcessor2DGetOriginalHBITMAP)
FAKE_UNUSED(ImageProcessor2DGetFloatValue)
FAKE_UNUSED(LocalProcessor2DCreate)
FAKE_UNUSED(LocalProcessor2DDestroy)
FAKE_UNUSED(LocalProcessor2DGetParameterCount)
FAKE_UNUSED(LocalProcessor2DGetParameterId)
FAKE_UNUSED(LocalProcessor2DGetParameter)
FAKE_UNUSED(LocalProcessor2DGetParameterRange)
FAKE_UNUSED(LocalProcessor2DSetParameter)
FAKE_UNUSED(LocalProcessor2DExecute)

#endif

#ifdef FAKE_TROPHY_PRESETS

FAKE_ENTRY const char* PresetManagerGetFavoritePresetsRoot() { return "/fake/favorites"; }

namespace {

// The ";"-separated items of an environment variable.
std::vector<std::string> Items(const char* Variable)
{
    std::vector<std::string> items;
    // The variable is read anew on each call, so a change made by a test in the same process takes
    // effect at once. An unset one gives an empty list, as constructing a stream from null would
    // not be valid.
    const char* text = std::getenv(Variable);
    std::istringstream in(text != nullptr ? text : "");
    for (std::string item; std::getline(in, item, ';');)
        if (!item.empty()) items.push_back(item);
    return items;
}

// The favourite names of an image type, in order.
std::vector<std::string> FavoriteNames(int32_t ImageType)
{
    // The slash belongs to the prefix, so type 1 does not pick up "12/soft".
    const std::string prefix = std::to_string(ImageType) + "/";
    std::vector<std::string> names;
    for (const std::string& item : Items("FAKE_TROPHY_FAVORITES"))
        if (item.starts_with(prefix)) names.push_back(item.substr(prefix.size()));
    return names;
}

}  // namespace

// The image types are "<id>=<vendor name>" items of FAKE_TROPHY_TYPES, separated by ";".
FAKE_ENTRY int32_t PresetManagerGetImageTypeIdCount(int32_t* Count)
{
    *Count = static_cast<int32_t>(Items("FAKE_TROPHY_TYPES").size());
    return 1;
}

FAKE_ENTRY int32_t PresetManagerGetImageTypeId(int32_t Index, int32_t* Id)
{
    const std::vector<std::string> types = Items("FAKE_TROPHY_TYPES");
    // Indexes run from 0 to the count less one; outside that range the answer is 0 and Id is not
    // written. For an item such as "12=Name", atoi stops at "=" and yields 12.
    if (Index < 0 || static_cast<size_t>(Index) >= types.size()) return 0;
    *Id = std::atoi(types[static_cast<size_t>(Index)].c_str());
    return 1;
}

FAKE_ENTRY const char* PresetManagerGetImageTypeIdName(int32_t Id)
{
    // Static so that the returned pointer outlives the call; the next successful call overwrites
    // the text.
    static std::string name;
    for (const std::string& item : Items("FAKE_TROPHY_TYPES"))
        if (std::atoi(item.c_str()) == Id) {
            // In an item without "=", find gives npos, and npos + 1 wraps to 0, so the whole item
            // becomes the name.
            name = item.substr(item.find('=') + 1);
            return name.c_str();
        }
    return nullptr;
}

FAKE_ENTRY int32_t PresetManagerGetFavoritePresetCount(int32_t ImageType, int32_t* Count)
{
    *Count = static_cast<int32_t>(FavoriteNames(ImageType).size());
    return 1;
}

FAKE_ENTRY const char* PresetManagerGetFavoritePresetName(int32_t ImageType, int32_t Index)
{
    static std::string name;
    const std::vector<std::string> names = FavoriteNames(ImageType);
    if (Index < 0 || static_cast<size_t>(Index) >= names.size()) return nullptr;
    // The list is local to the call, so the name is moved to static storage before its pointer is
    // handed out.
    name = names[static_cast<size_t>(Index)];
    return name.c_str();
}

// The favourites are "<type>/<name>" items of FAKE_TROPHY_FAVORITES, separated by ";"; the state
// of one is "state of <type>/<name>".
FAKE_ENTRY const char* PresetManagerGetFavoritePreset(int32_t ImageType, const char* PresetName)
{
    static std::string state;
    // Compared with whole items, so asking for "12/soft" does not find "12/softer".
    const std::string wanted = std::to_string(ImageType) + "/" + PresetName;
    // Written before the search, so the journal also shows requests for favourites that do not
    // exist.
    Journal("GetFavoritePreset " + wanted);
    const char* favorites = std::getenv("FAKE_TROPHY_FAVORITES");
    std::istringstream in(favorites != nullptr ? favorites : "");
    std::string item;
    while (std::getline(in, item, ';'))
        if (item == wanted) {
            state = "state of " + wanted;
            return state.c_str();
        }
    // Null stands for a favourite that is not listed, as distinct from one with an empty state.
    return nullptr;
}

// The same text as in the processing part, which C++ accepts as a repeated definition should both
// parts be built together.
#define FAKE_UNUSED(Name) FAKE_ENTRY int32_t Name() { return 0; }
// Found by name only, like the stubs of the processing library; here the incomplete build leaves
// out PresetManagerDeleteFavoritePreset.
FAKE_UNUSED(PresetManagerInfo)
FAKE_UNUSED(PresetManagerGetImageTypeIdNameByIndex)
FAKE_UNUSED(PresetManagerGetFactoryPresetFamilyCount)
FAKE_UNUSED(PresetManagerGetFactoryPresetFamilyName)
FAKE_UNUSED(PresetManagerGetFactoryPresetCount)
FAKE_UNUSED(PresetManagerGetFactoryPresetName)
FAKE_UNUSED(PresetManagerGetFactoryPreset)
FAKE_UNUSED(PresetManagerGetCustomPresetFamilyCount)
FAKE_UNUSED(PresetManagerGetCustomPresetFamilyName)
FAKE_UNUSED(PresetManagerGetCustomPresetCount)
FAKE_UNUSED(PresetManagerGetCustomPresetName)
FAKE_UNUSED(PresetManagerGetCustomPreset)
FAKE_UNUSED(PresetManagerSetCustomPreset)
FAKE_UNUSED(PresetManagerDeleteCustomPreset)
FAKE_UNUSED(PresetManagerSetFavoritePreset)
#ifndef FAKE_TROPHY_INCOMPLETE
FAKE_UNUSED(PresetManagerDeleteFavoritePreset)
#endif
FAKE_UNUSED(PresetManagerGetDefaultFactoryPresetsRoot)
FAKE_UNUSED(PresetManagerGetDefaultCustomPresetsRoot)
FAKE_UNUSED(PresetManagerGetDefaultFavoritePresetsRoot)
FAKE_UNUSED(PresetManagerSetFactoryPresetsRoot)
FAKE_UNUSED(PresetManagerSetCustomPresetsRoot)
FAKE_UNUSED(PresetManagerSetFavoritePresetsRoot)
FAKE_UNUSED(PresetManagerGetFactoryPresetsRoot)
FAKE_UNUSED(PresetManagerGetCustomPresetsRoot)

#endif
