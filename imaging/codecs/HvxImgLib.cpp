/*
 * Binds a shared imaging library at run time and forwards calls to it through a table of entry
 * pointers. The first call that needs the library opens it, binds a few names, checks its versions
 * and binds the rest under a lock; later calls see an atomic flag and go straight to the table.
 * One static state holds the handle, the pointers and the facts read while binding, and unloading
 * clears these so that the next call binds again. The functions at the end add fallbacks and
 * conversions where a plain forward is not enough.
 */
#include "imaging/codecs/HvxImgLib.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "foundation/util/LogCategories.h"
#include "platform/imglib/ImgLibGlobalMemory.h"
#include "platform/imglib/ImgLibLog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

constexpr char kLibraryFileName[] = "libHvxImgLibV2.so";
constexpr uint16_t kRequiredMajor = 2;
// Counted in hundredths: 216 appears as 2.16 in the message that rejects an older library.
constexpr int32_t kMinimumVersion = 216;
constexpr int32_t kMinimumThreads = 8;
constexpr size_t kMaxPathLength = 260;
constexpr char kLineBreak[] = "\r\n";

// One entry pointer per bound name.
enum Pointer : int {
// The table is included twice, each time with a different macro defined: here it yields the
// pointer slots, below the names bound into them. A row there can only use a slot listed here.
#define OB_IMGLIB_POINTER(pointer) Ptr_##pointer,
#include "imaging/codecs/HvxImgLibTable.inc"
#undef OB_IMGLIB_POINTER
    // Stands last so that its value is the number of slots, which sizes the entries array.
    PointerCount
};

// Ties an exported symbol to the slot that receives its address. Several rows may share a slot,
// which lets one wrapper work with alternative symbol names; the rule decides whether a missing
// symbol is an error.
struct Binding {
    const char* name;
    ImgLibRule rule;
    Pointer pointer;
};

constexpr Binding kBindings[] = {
#define OB_IMGLIB_BIND(name, rule, pointer) {#name, rule, Ptr_##pointer},
#include "imaging/codecs/HvxImgLibTable.inc"
#undef OB_IMGLIB_BIND
};
// Pins the table's length, so adding or dropping a row fails to compile until this number is
// changed with it.
static_assert(std::size(kBindings) == 432);
// Bound before the version checks: the library, status texts and threads.
constexpr size_t kFirstBindings = 6;

using InitImgLibFn = int (*)(int* version, int reserved, int* unused);
using GetImgLibInfoFn = int (*)(char* buffer);
using GetImgLibFileVersionFn = int (*)(uint16_t* major, uint16_t* minor, uint16_t* release, uint16_t* build);
using IppGetStatusStringFn = const char* (*)(IppStatus status);
using IppGetNumCoresOnDieFn = int (*)();
using IppSetNumThreadsFn = IppStatus (*)(int numThreads);
using DicomDecodeFn = int (*)(const void*, int, HGLOBAL*, int*, int*, IppiSize*, int*, int*, int*, int*, int*, double*, double*,
                              double*, double*, double*);
using DicomDecodeOldFn = int (*)(const void*, int, HGLOBAL*, int*, int*, IppiSize*, int*, int*, int*, double*, double*, double*,
                                 double*, double*);

// Everything known about the open library. The fields other than folder are filled while binding,
// under the lock, and are meaningful to readers only once bound is true.
struct ImgLibState {
    std::mutex lock;  // serialises binding and unbinding
    void* handle = nullptr;
    // Set only once every entry is bound, so that a wrapper never sees a half-bound library.
    std::atomic<bool> bound{false};
    std::string path;
    bool isV7 = false;
    int32_t version = 0;
    int32_t coreCount = 0;
    std::string info;
    std::string folder;  // SetImgLibFolder
    std::array<void*, PointerCount> entries{};
    // Optional: stays null when the library does not export it, and TLentCaller then lends
    // nothing.
    ImgLibSetCallerFn setCaller = nullptr;

    // Returns the state to unbound. LoadImgLib and UnloadImgLib call it with the lock held. The
    // folder is kept, so a later load looks in the same place.
    void Reset()
    {
        // Cleared before the module is closed, so that a call arriving from now on takes the slow
        // path instead of using a pointer into a closed module.
        bound.store(false);
        setCaller = nullptr;
        if (handle != nullptr) dlclose(handle);
        handle = nullptr;
        path.clear();
        isV7 = false;
        version = 0;
        coreCount = 0;
        info.clear();
        entries.fill(nullptr);
    }

    ~ImgLibState() { Reset(); }
};

ImgLibState& State()
{
    // Built on first use, which the language makes safe when several threads arrive together.
    static ImgLibState state;
    return state;
}

bool IsRequired(ImgLibRule rule, bool isV7)
{
    // Rules other than ImgLibAlways match one kind of library: ImgLibV7 is required when isV7 is
    // true, and the remaining kind when it is false, since false == false.
    return rule == ImgLibAlways || (rule == ImgLibV7) == isV7;
}

bool ContainsV7(const std::string& path)
{
    // The whole path is searched, folders included, and case is ignored: "/opt/imgv7/lib.so"
    // counts as V7.
    std::string upper = path;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper.find("V7") != std::string::npos;
}

bool IsIntelProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // CPUID leaf 0 returns the vendor name in twelve bytes, spread over ebx, edx and ecx in that
    // order; the thirteenth byte of the array ends the string.
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return false;
    char vendor[13] = {};
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    return std::strcmp(vendor, "GenuineIntel") == 0;
#else
    return false;
#endif
}

// The library's OpenMP runtime pins its threads in a way only Intel processors handle well, so on
// other processors KMP_AFFINITY must say "none" before the runtime starts. The environment may be
// changed only while the process has one thread (setenv races with every getenv of other
// threads), and binding happens on demand from any thread, so the variable is set here, before
// main and before any C++ static initialiser of the program can start a thread (priority 101 runs
// ahead of the default 65535). A module loaded later with its own copy of this binding finds the
// variable already set by its host and leaves the environment alone.
[[gnu::constructor(101)]] void PrepareImgLibEnvironment()
{
    if (IsIntelProcessor()) return;
    const char* current = std::getenv("KMP_AFFINITY");
    // Any value other than "none" is overwritten, including one the user set.
    if (current == nullptr || std::strcmp(current, "none") != 0) setenv("KMP_AFFINITY", "none", 1);
}

std::string LastDlError()
{
    // dlerror returns null when no failure is pending, and reading it also clears the pending one.
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

// Opens the library file: in the chosen folder only, or in the program's folders and then
// through the system's search. Raises "Unable to load Dll" with the last failure.
void* OpenLibrary(const std::string& folder)
{
    std::string lastError;
    if (void* handle = LoadProgramLibrary(kLibraryFileName, folder, lastError)) return handle;
    throw Exception(Format("Unable to load Dll '%s' (%s)", kLibraryFileName, lastError));
}

template <class Fn>
Fn EntryAs(Pointer pointer)
{
    // Neither loads the library nor checks for null, so it suits only slots that binding has
    // already filled. Fn must match the entry's real signature, because the cast hides a mismatch.
    return reinterpret_cast<Fn>(State().entries[pointer]);
}

// Binds rows [first, last) into the entry pointers; missing required names are listed.
void BindRange(ImgLibState& state, size_t first, size_t last, std::string& errors)
{
    for (size_t i = first; i < last; ++i) {
        const Binding& b = kBindings[i];
        // Discards an older failure, so that the reason read below belongs to this lookup.
        dlerror();
        void* address = dlsym(state.handle, b.name);
        if (address == nullptr) {
            const std::string reason = LastDlError();
            // An optional name that is missing leaves its slot null without complaint; Entry
            // reports it only if somebody calls it.
            if (IsRequired(b.rule, state.isV7)) {
                errors += kLineBreak;
                errors += Format("Missing entry Point '%s' (%s).", b.name, reason);
            }
        }
        // A later binding of the same pointer replaces an earlier one only when it was found.
        if (address != nullptr || state.entries[b.pointer] == nullptr) state.entries[b.pointer] = address;
    }
    // Thrown after the whole range has been tried, so one exception lists every missing required
    // name in it.
    if (!errors.empty()) throw Exception(Format("Errors in DLL '%s':", state.path) + kLineBreak + errors);
}

// Called by the library from any thread, across its C boundary: nothing may escape.
void LogImgLibWarning(const char* text)
{
    try {
        LogImage(text, llInfo);
    } catch (...) {
        // A log that fails takes the line with it; the decoding it reports has succeeded.
    }
}

// Steps after the module is open; any failure here frees the module.
void BindOpenModule(ImgLibState& state)
{
    std::string errors;
    // The checks below call entries from this first group, so it is bound ahead of the rest.
    BindRange(state, 0, kFirstBindings, errors);

    const auto versionOf = reinterpret_cast<GetImgLibFileVersionFn>(dlsym(state.handle, "GetImgLibFileVersion"));
    uint16_t major = 0, minor = 0, release = 0, build = 0;
    // A result of 0 counts as failure, just like a library without this export.
    if (versionOf == nullptr || versionOf(&major, &minor, &release, &build) == 0) {
        throw Exception(Format("Library file %s has no version info,", state.path));
    }
    if (major != kRequiredMajor) {
        throw Exception(Format("Library file %s has incompatible version. Library version = %d,%d,%d,%d, need %d,x,x,x",
                               state.path, major, minor, release, build, kRequiredMajor));
    }

    int version = 0, unused = 0;
    const int status = EntryAs<InitImgLibFn>(Ptr_InitImgLib)(&version, -1, &unused);
    // Only negative statuses are errors here; a positive one lets binding go on.
    if (status < 0) {
        throw Exception(Format("Error initializing graphics library %s.\r\n\r\nError: %s", state.path,
                               EntryAs<IppGetStatusStringFn>(Ptr_ippGetStatusString)(status)));
    }
    state.version = version;
    if (version < kMinimumVersion) {
        throw Exception(Format("Library file %s is too old version. Library version = %0.2f, need %0.2f", state.path,
                               version / 100.0, kMinimumVersion / 100.0));
    }

    state.coreCount = EntryAs<IppGetNumCoresOnDieFn>(Ptr_ippGetNumCoresOnDie)();
    // Set once per binding, before any wrapper can run, because bound is still false.
    EntryAs<IppSetNumThreadsFn>(Ptr_ippSetNumThreads)(ImgLibThreadCount(state.coreCount));

    const auto getInfo = EntryAs<GetImgLibInfoFn>(Ptr_GetImgLibInfo);
    // A null buffer asks only for the length. The second call fills a buffer one byte longer,
    // zeroed in advance, and strnlen cuts the text at its first zero byte.
    const int length = getInfo(nullptr);
    if (length > 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
        getInfo(text.data());
        state.info.assign(text.data(), strnlen(text.data(), static_cast<size_t>(length)));
    }

    // Left until the versions have passed, so that an old library is reported as too old and not
    // as a long list of missing names.
    BindRange(state, kFirstBindings, std::size(kBindings), errors);

    state.setCaller = reinterpret_cast<ImgLibSetCallerFn>(dlsym(state.handle, ImgLibSetCallerName));
}

// The entry behind a wrapper, binding the library first.
void* Entry(Pointer pointer, const char* label)
{
    // Must come before the table is read: until binding has finished the slots may be null. A
    // failure to load passes through to the wrapper's caller.
    LoadImgLib();
    void* address = State().entries[pointer];
    // The label is the name shown to the caller, which can differ from the slot's: DicomDecodeOld
    // is reported as DicomDecode.
    if (address == nullptr) throw Exception(Format("%s does not exist in %s", label, GetImgLibFileName()));
    return address;
}

// Tells whether an optional entry exists. It loads the library to find out, so it can throw; false
// means that the library is bound but lacks the entry.
bool HasEntry(Pointer pointer)
{
    LoadImgLib();
    return State().entries[pointer] != nullptr;
}

}  // namespace

void LoadImgLib()
{
    ImgLibState& state = State();
    // The usual case after the first call, answered without taking the lock.
    if (state.bound.load()) return;
    std::lock_guard guard(state.lock);
    // Another thread may have finished binding while this one waited for the lock; without this
    // second look the library would be opened twice.
    if (state.bound.load()) return;

    state.handle = OpenLibrary(state.folder);
    try {
        // The order matters: error texts need the path, isV7 is derived from it, and binding uses
        // isV7 to decide which names are required.
        state.path = LoadedModulePath(state.handle);
        state.isV7 = ContainsV7(state.path);
        BindOpenModule(state);
    } catch (...) {
        // Closes the module and drops half-filled pointers, so that the next call starts over from
        // a clean state.
        state.Reset();
        throw;
    }
    // Set last: a thread that sees true also sees the pointers and facts stored before it.
    state.bound.store(true);
}

// No call into the library may be running on any thread, since its code goes away with the module.
// A later wrapper call loads the library again.
void UnloadImgLib()
{
    ImgLibState& state = State();
    std::lock_guard guard(state.lock);
    state.Reset();
}

std::string GetImgLibFileName()
{
    ImgLibState& state = State();
    // Empty until binding has finished, which is why errors raised while binding use state.path
    // directly.
    if (!state.bound.load()) return {};
    return state.path.substr(0, kMaxPathLength);
}

bool ImgLibHasPng()
{
    return HasEntry(Ptr_PngDecompress);
}

bool ImgLibIsLoaded() { return State().bound.load(); }
// These getters do not load the library. Before binding they give false, 0 or an empty text, so a
// caller that needs real values must call LoadImgLib first.
bool ImgLibIsV7() { return State().isV7; }
int32_t ImgLibVersion() { return State().version; }
int32_t ImgLibCoreCount() { return State().coreCount; }
std::string ImgLibInfo() { return State().info; }

int32_t ImgLibThreadCount(int32_t coreCount)
{
    // The minimum is a floor, not a cap: 4 cores give 8 threads, 16 cores give 16.
    return std::max(coreCount, kMinimumThreads);
}

void SetImgLibFolder(const std::string& folder)
{
    ImgLibState& state = State();
    std::lock_guard guard(state.lock);
    // Takes effect at the next load; a library that is already bound stays in use until
    // UnloadImgLib.
    state.folder = folder;
}

void CheckIppStatus(IppStatus status)
{
    // Anything but ippStsNoErr throws, so positive statuses, which IPP uses for warnings, are
    // raised as well as negative ones.
    if (status == ippStsNoErr) return;
    const auto text = reinterpret_cast<IppGetStatusStringFn>(Entry(Ptr_ippGetStatusString, "ippGetStatusString"))(status);
    throw Exception(Format("Ipp error: (%d) %s", status, text != nullptr ? text : ""));
}

IppiRect MakeIppiRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return IppiRect{x, y, width, height};
}

IppiRect MakeIppiRectSize(int32_t x, int32_t y, IppiSize size)
{
    return IppiRect{x, y, size.width, size.height};
}

// --- wrappers ---------------------------------------------------------------------------------

// This copy's global memory and log, lent to the library for one call on this thread: the blocks
// the encoders return must come from the copy that frees them, and the decoders' warnings (a file
// that decodes, but is odd) go to the image log. The program and each plug-in library are such
// copies, all calling the one library of the process.
namespace {
// Lends for exactly as long as the object lives, so the loan also ends when the call leaves by an
// exception. It reads setCaller when built, so the library must already be bound.
class TLentCaller {
public:
    TLentCaller() : set_(State().setCaller)
    {
        // Static because the library is given its address, which must stay valid beyond this
        // constructor.
        static const TImgLibCaller own{HostGlobalMemory(), &LogImgLibWarning};
        if (set_ != nullptr) previous_ = set_(&own);
    }
    ~TLentCaller()
    {
        // Puts back what was there before instead of null, so a nested call leaves the outer
        // call's loan in place.
        if (set_ != nullptr) set_(previous_);
    }
    // A copy would restore the previous caller a second time, possibly after another loan has
    // begun.
    TLentCaller(const TLentCaller&) = delete;
    TLentCaller& operator=(const TLentCaller&) = delete;

private:
    ImgLibSetCallerFn set_;
    const TImgLibCaller* previous_ = nullptr;
};
}  // namespace

// Defines one forwarding wrapper. Entry runs before the loan because it may bind the library; in
// the opposite order the very first call would find setCaller null and lend nothing.
#define OB_IMGLIB_ENTRY_LABEL(ret, name, label, params, args)                                      \
    ret name params                                                                                \
    {                                                                                              \
        using Fn = ret(*) params;                                                                  \
        const auto entry = reinterpret_cast<Fn>(Entry(Ptr_##name, label));                        \
        const TLentCaller lent;                                                                    \
        return entry args;                                                                         \
    }
#define OB_IMGLIB_ENTRY(ret, name, params, args) OB_IMGLIB_ENTRY_LABEL(ret, name, #name, params, args)
#include "imaging/codecs/HvxImgLibEntries.inc"
#undef OB_IMGLIB_ENTRY
#undef OB_IMGLIB_ENTRY_LABEL

// Uses the library's own entry when there is one and otherwise builds the copy from header,
// allocation and pixel copy. The caller owns the result.
IplImage* iplCloneImage(const IplImage* image)
{
    if (HasEntry(Ptr_iplCloneImage)) {
        return reinterpret_cast<IplImage* (*)(const IplImage*)>(State().entries[Ptr_iplCloneImage])(image);
    }
    if (image == nullptr) return nullptr;
    // The header's fields hold four characters without a terminator; the fifth, zeroed byte makes
    // them proper strings.
    char colorModel[5] = {}, channelSeq[5] = {};
    std::memcpy(colorModel, image->colorModel, 4);
    std::memcpy(channelSeq, image->channelSeq, 4);
    IplImage* clone = iplCreateImageHeader(image->nChannels, image->alphaChannel, image->depth, colorModel, channelSeq,
                                           image->dataOrder, image->origin, image->align, image->width, image->height,
                                           nullptr, nullptr, nullptr, nullptr);
    if (clone == nullptr) return nullptr;
    try {
        // The border settings are not among the arguments of iplCreateImageHeader, so they are
        // carried over by hand.
        std::copy(std::begin(image->BorderMode), std::end(image->BorderMode), clone->BorderMode);
        std::copy(std::begin(image->BorderConst), std::end(image->BorderConst), clone->BorderConst);
        iplAllocateImage(clone, 1, 0);
        iplCopy(const_cast<IplImage*>(image), clone);
    } catch (...) {
        // Frees the header together with any pixels already allocated, since the caller never
        // receives the pointer.
        iplDeallocate(clone, IPL_IMAGE_ALL);
        throw;
    }
    return clone;
}

void iplColorToGray(IplImage* src, IplImage* dst)
{
    if (HasEntry(Ptr_iplColorToGray)) {
        reinterpret_cast<void (*)(IplImage*, IplImage*)>(State().entries[Ptr_iplColorToGray])(src, dst);
        return;
    }
    if (src == nullptr || dst == nullptr) return;
    // A single channel is already gray, so the pixels are copied unchanged.
    if (src->nChannels == 1) {
        iplCopy(src, dst);
        return;
    }
    if (src->nChannels != 3) throw Exception(Format("Invalid channels (%d) for iplColorToGray", src->nChannels));
    // The loop below reads three neighbouring bytes as one pixel, which holds only for interleaved
    // channels.
    if (src->dataOrder != IPL_DATA_ORDER_PIXEL) {
        throw Exception(Format("Invalid DataOrder (%d) for iplColorToGray", src->dataOrder));
    }
    // A header without pixels has nothing to convert, as for the library's own entry.
    if (src->imageData == nullptr || dst->imageData == nullptr) return;
    // Only the area common to both images is written; a larger destination keeps its remaining
    // pixels.
    const int width = std::min(src->width, dst->width);
    const int height = std::min(src->height, dst->height);
    for (int y = 0; y < height; ++y) {
        // Rows are widthStep bytes apart, which may include padding. The widening to ptrdiff_t
        // keeps the offset from overflowing int in large images.
        const auto* s = reinterpret_cast<const uint8_t*>(src->imageData) + static_cast<ptrdiff_t>(y) * src->widthStep;
        auto* d = reinterpret_cast<uint8_t*>(dst->imageData) + static_cast<ptrdiff_t>(y) * dst->widthStep;
        // The plain mean, rounded down, so channel order does not matter: 10, 20 and 34 sum to 64
        // and give 21. The sum is an int, so 3 * 255 = 765 fits.
        for (int x = 0; x < width; ++x) d[x] = static_cast<uint8_t>((s[3 * x] + s[3 * x + 1] + s[3 * x + 2]) / 3);
    }
}

int DicomDecode(const void* data, int byteCount, HGLOBAL* block, int* unused1, int* rowStep, IppiSize* size,
                int* samplesPerPixel, int* precision, int* originalPrecision, int* highBit, int* unused2,
                double* fallbackPixelSizeX, double* fallbackPixelSizeY, double* pixelSizeX, double* pixelSizeY,
                double* imageDateTime)
{
    // Needed first, because both the loan and ImgLibIsV7 read state that only binding fills in.
    LoadImgLib();
    const TLentCaller lent;
    if (ImgLibIsV7()) {
        const auto decode = reinterpret_cast<DicomDecodeFn>(Entry(Ptr_DicomDecode, "DicomDecode"));
        return decode(data, byteCount, block, unused1, rowStep, size, samplesPerPixel, precision, originalPrecision, highBit,
                      unused2, fallbackPixelSizeX, fallbackPixelSizeY, pixelSizeX, pixelSizeY, imageDateTime);
    }
    // The older entry has a shorter signature, without precision and highBit, so it has its own
    // slot and function type; calling it through the newer type would misplace the arguments.
    const auto decode = reinterpret_cast<DicomDecodeOldFn>(Entry(Ptr_DicomDecodeOld, "DicomDecode"));
    const int result = decode(data, byteCount, block, unused1, rowStep, size, samplesPerPixel, originalPrecision, unused2,
                              fallbackPixelSizeX, fallbackPixelSizeY, pixelSizeX, pixelSizeY, imageDateTime);
    *precision = *originalPrecision;
    *highBit = *precision - 1;
    return result;
}

// Resizes the source's region into the destination's region. The scale comes from the ratios xDst
// : xSrc and yDst : ySrc, not from the sizes of the regions.
void iplResizeIpp(IplImage* src, IplImage* dst, int32_t xDst, int32_t xSrc, int32_t yDst, int32_t ySrc, int32_t interpolation)
{
    if (src == nullptr || dst == nullptr || src->width == 0 || src->height == 0) return;
    // The region is the image's ROI if it has one, otherwise the whole image.
    auto regionOf = [](const IplImage* image) {
        return image->roi != nullptr ? MakeIppiRect(image->roi->xOffset, image->roi->yOffset, image->roi->width, image->roi->height)
                                     : MakeIppiRect(0, 0, image->width, image->height);
    };
    const IppiRect srcRect = regionOf(src);
    const IppiRect dstRect = regionOf(dst);
    int ippInterpolation = IPPI_INTER_NN;
    // Only the low four bits choose the method; higher bits are ignored, and a value without a
    // case below keeps nearest neighbour.
    switch (interpolation & 0xF) {
    case IPL_INTER_LINEAR: ippInterpolation = IPPI_INTER_LINEAR; break;
    case IPL_INTER_CUBIC: ippInterpolation = IPPI_INTER_CUBIC; break;
    case IPL_INTER_SUPER: ippInterpolation = IPPI_INTER_SUPER; break;
    default: break;
    }
    const bool gray8 = src->depth == IPL_DEPTH_8U && src->nChannels == 1;
    const bool colour8 = src->depth == IPL_DEPTH_8U && src->nChannels == 3;
    const bool gray16 = src->depth == IPL_DEPTH_16U && src->nChannels == 1;
    // Checked before the work buffer is allocated; the final else further down relies on it to
    // mean 16-bit gray.
    if (!gray8 && !colour8 && !gray16) throw Exception("iplResizeIpp: format not supported");

    // The cast makes this a floating-point division: 300 over 200 gives 1.5, where integers would
    // give 1.
    const double xFactor = static_cast<double>(xDst) / xSrc;
    const double yFactor = static_cast<double>(yDst) / ySrc;
    // Cancels the scaled offset of the source region. With x = 10 and a factor of 2 the shift is
    // -20, so source column 10 lands at 10 * 2 - 20 = 0.
    const double xShift = -srcRect.x * xFactor;
    const double yShift = -srcRect.y * yFactor;
    int bufferSize = 0;
    // The size depends on the regions, channel count and method, so it is asked for with the same
    // values that the resize receives.
    CheckIppStatus(ippiResizeGetBufSize(srcRect, dstRect, src->nChannels, ippInterpolation, &bufferSize));
    auto* buffer = static_cast<Ipp8u*>(ippMalloc(bufferSize));
    try {
        // The full image size goes with the pointer to its first pixel; srcRect then selects the
        // region within it.
        const IppiSize srcSize{src->width, src->height};
        IppStatus status;
        if (gray8) {
            status = ippiResizeSqrPixel_8u_C1R(reinterpret_cast<const Ipp8u*>(src->imageData), srcSize, src->widthStep, srcRect,
                                               reinterpret_cast<Ipp8u*>(dst->imageData), dst->widthStep, dstRect, xFactor,
                                               yFactor, xShift, yShift, ippInterpolation, buffer);
        } else if (colour8) {
            status = ippiResizeSqrPixel_8u_C3R(reinterpret_cast<const Ipp8u*>(src->imageData), srcSize, src->widthStep, srcRect,
                                               reinterpret_cast<Ipp8u*>(dst->imageData), dst->widthStep, dstRect, xFactor,
                                               yFactor, xShift, yShift, ippInterpolation, buffer);
        } else {
            status = ippiResizeSqrPixel_16u_C1R(reinterpret_cast<const Ipp16u*>(src->imageData), srcSize, src->widthStep,
                                                srcRect, reinterpret_cast<Ipp16u*>(dst->imageData), dst->widthStep, dstRect,
                                                xFactor, yFactor, xShift, yShift, ippInterpolation, buffer);
        }
        // Checked inside the try block, so that a failed resize still frees the work buffer before
        // the exception leaves.
        CheckIppStatus(status);
    } catch (...) {
        ippFree(buffer);
        throw;
    }
    ippFree(buffer);
}

}  // namespace orbenta
