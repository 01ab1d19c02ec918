#include "acquisition/vistascan/VistaScanReader.h"

#include <dlfcn.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "acquisition/vistascan/VistaScanDriver.h"
#include "foundation/util/CursorStack.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/tiff/TiffDib.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/Dib.h"
#include "platform/win/DynamicLibrary.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

namespace {

constexpr int32_t VerticalMirror = 2;

// Far beyond the largest plate at the finest resolution (some 150 MB of samples); a bigger file
// is no scan and is not read into memory.
constexpr int64_t MostXyzFileBytes = int64_t{1} << 30;

// The scanner library's plain error box: shown directly, not through the program's dialog hook.
void ShowError(const std::string& Text) { MessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

// Rows of 16-bit samples, top row first, as an 8-bit gray DIB windowed by their histogram; the
// stored rows are written in file order and then mirrored, so the first file row is the top row.
HGLOBAL SamplesToGrayDib(const uint16_t* Samples, int32_t Width, int32_t Height, bool Invert)
{
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(Width, Height, 8, size);
    if (dib == nullptr) return nullptr;
    {
        TLockedBlock locked(dib);
        auto* pixels = static_cast<uint8_t*>(DibGetBits(locked.Data()));
        TiffWriteRows16(Samples, Width, Height, pixels, Width * 2, static_cast<int32_t>(DibRowBytes(locked.Data())), true,
                        true, Invert, false, std::endian::native != std::endian::little, 16, 0xFFFF, false, 0);
    }
    return RotateMirrorDib(dib, VerticalMirror, true);
}

void SetResolution(HGLOBAL Dib, int32_t PixelWidthNm, int32_t PixelHeightNm)
{
    TLockedBlock locked(Dib);
    auto* header = reinterpret_cast<TBitmapInfoHeader*>(locked.Data());
    // A pixel size of 0 (or less) names no resolution.
    auto perMetre = [](int32_t Nanometres) {
        return Nanometres > 0 ? static_cast<int32_t>(std::lround(1e9 / Nanometres)) : 0;
    };
    header->biXPelsPerMeter = perMetre(PixelWidthNm);
    header->biYPelsPerMeter = perMetre(PixelHeightNm);
}

// A field of the information record: the library fills it as a record in this machine's order.
int32_t RecordField(const std::array<uint8_t, 108>& Info, size_t Offset)
{
    int32_t value = 0;
    std::memcpy(&value, Info.data() + Offset, sizeof value);
    return value;
}
using TVistaScanEntry = int32_t (*)(void*, const char*);

// The scanner library for one file: loaded on construction, freed on destruction.
class TVistaScanLibrary {
public:
    explicit TVistaScanLibrary(const std::string& Folder)
    {
        handle_ = LoadProgramLibrary(VistaScanLibraryName, Folder.empty() ? VendorSdkFolder(VistaScanSdkName) : Folder,
                                     error_);
    }
    ~TVistaScanLibrary()
    {
        if (handle_ != nullptr) dlclose(handle_);
    }
    TVistaScanLibrary(const TVistaScanLibrary&) = delete;
    TVistaScanLibrary& operator=(const TVistaScanLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    const std::string& LoadError() const { return error_; }
    std::string Path() const { return LoadedModulePath(handle_); }
    TVistaScanEntry Entry(const char* Name) const { return reinterpret_cast<TVistaScanEntry>(dlsym(handle_, Name)); }

private:
    void* handle_ = nullptr;
    std::string error_;
};

void ShowReadError(const std::string& FileName, int Error)
{
    ShowError("Unable to read file data:\r\n\r\n" + FileName + "\r\n\r\n" + SysErrorMessage(Error));
}

// The raw file's bytes from the descriptor the file was opened with.
HGLOBAL ReadRawFile(int Fd, const std::string& FileName)
{
    std::string bytes;
    if (const int error = ReadAllBytes(Fd, MostXyzFileBytes, bytes); error != 0) {
        ShowReadError(FileName, error);
        return nullptr;
    }
    std::string problem;
    HGLOBAL dib = XyzRawImageToDib(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), problem);
    if (dib == nullptr && !problem.empty()) ShowError(problem + ":\r\n\r\n" + FileName);
    return dib;
}

HGLOBAL ReadThroughLibrary(TVistaScanEntry ReadDiskImage, const std::array<uint8_t, 108>& Info,
                           const std::string& OpenedName, const std::string& FileName)
{
    const int32_t width = RecordField(Info, 4);
    const int32_t height = RecordField(Info, 8);
    if (width <= 0 || height <= 0 || int64_t{width} * height * 2 > PixelBufferLimit()) {
        ShowError("Unable to read file info:\r\n\r\n" + VistaScanErrorText(-1014) + "\r\n\r\n" + FileName);
        return nullptr;
    }
    std::vector<uint16_t> samples;
    try {
        samples.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        ShowError(VistaScanErrorText(-8));
        return nullptr;
    }
    if (!CheckVistaScanResult(ReadDiskImage(samples.data(), OpenedName.c_str()))) {
        ShowError("Unable to read file data:\r\n\r\n" + FileName);
        return nullptr;
    }
    HGLOBAL dib = SamplesToGrayDib(samples.data(), width, height, true);
    if (dib != nullptr) SetResolution(dib, RecordField(Info, 12), RecordField(Info, 16));
    return dib;
}

}  // namespace

std::string VistaScanErrorText(int32_t Code)
{
    if (Code <= -300 && Code >= -599) return "Error during USB operation";
    switch (Code) {
    case 0: return "No error";
    case -1: return "File not found";
    case -2: return "Parameter not found";
    case -3: return "Error configuring scanner (Is it turned off?)";
    case -4: return "File was not opened for access";
    case -5: return "Ctrl code is not valid";
    case -6: return "Activate is called without a deactivate beforehand";
    case -7: return "Scanner is already open";
    case -8: return "No memory could be allocated";
    case -100: return "No buffer RAM found";
    case -101: return "Buffer RAM is not 64 bit SDRAM";
    case -102: return "Configuration parameter outside of its range of values";
    case -200: return "Checksum error while transferring data";
    case -1000: return "LPT interface already in use";
    case -1001: return "Scanner not found";
    case -1002: return "Firmware file not found";
    case -1003: return "Checksum error in firmware file";
    case -1004: return "Error while reading the firmware";
    case -1005: return "FPGA does not react to a reset";
    case -1006: return "EPP timeout error";
    case -1007: return "I2C bus error";
    case -1008: return "Ini-file not found";
    case -1009: return "Light barrier not Free during activation";
    case -1010: return "Temperature in the device is too high";
    case -1011: return "Timeout during user interaction";
    case -1012: return "There is still data in the FIFO during an open";
    case -1013: return "Wrong serial number";
    case -1014: return "Image file is too small";
    case -1015: return "Image exposure too low";
    case -1016: return "Image exposure too high";
    case -1017: return "Wrong pixel size";
    case -1018: return "Image not sufficiently homogeneous";
    case -10000: return "Warning: Too much external light during activation";
    case -10001: return "Warning: There are still images in the image directory during an open";
    default: return "Error accessing VistaScan";
    }
}

bool CheckVistaScanResult(int32_t Code) { return CheckVistaScanResult(Code, ShowError); }

bool CheckVistaScanResult(int32_t Code, const std::function<void(const std::string&)>& Show)
{
    if (Code == 0) return true;
    Show(VistaScanErrorText(Code));
    // Both warnings (external light, images left in the folder) still deliver a usable image.
    return Code <= -10000;
}

HGLOBAL XyzRawImageToDib(const uint8_t* Data, size_t Size, std::string& Problem)
{
    Problem.clear();
    if (Size < 4) {
        Problem = VistaScanErrorText(-1014);
        return nullptr;
    }
    const int32_t width = Data[0] | Data[1] << 8;
    const int32_t height = Data[2] | Data[3] << 8;
    const uint8_t* raw = XyzRawSamples(Data, Size, width, height, Problem);
    if (raw == nullptr) return nullptr;
    std::vector<uint16_t> samples;
    try {
        samples.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::memcpy(samples.data(), raw, samples.size() * 2);
    return SamplesToGrayDib(samples.data(), width, height, false);
}

const uint8_t* XyzRawSamples(const uint8_t* Data, size_t Size, int32_t Width, int32_t Height, std::string& Problem)
{
    Problem.clear();
    if (Width <= 0 || Height <= 0) {
        Problem = "Resolution of xyz file is zero";
        return nullptr;
    }
    // The samples are never read past the file's end.
    const size_t sampleBytes = static_cast<size_t>(Width) * static_cast<size_t>(Height) * 2;
    if (Size < 4 || Size - 4 < sampleBytes) {
        Problem = VistaScanErrorText(-1014);
        return nullptr;
    }
    return Data + 4;
}

HGLOBAL ReadVistaScanXyzImage(const std::string& FileName) { return ReadVistaScanXyzImageFrom("", FileName); }

HGLOBAL ReadVistaScanXyzImageFrom(const std::string& LibraryFolder, const std::string& FileName)
{
    IntfPtr<IInterface> hourglass = AutoHourGlass();
    // Opened once, before the library is asked about it: a link, a FIFO or device and a file no
    // scan can fill are refused; the host's own reading uses this descriptor.
    int error = 0;
    const TUniqueFd file(OpenRegularFileForReading(FileName, MostXyzFileBytes, error));
    if (!file.Valid()) {
        ShowReadError(FileName, error);
        return nullptr;
    }
    const TVistaScanLibrary library(LibraryFolder);
    if (!library.Loaded()) {
        ShowError("Unable to load xyz library:\r\n\r\n" + library.LoadError());
        return nullptr;
    }
    const TVistaScanEntry readDiskImage = library.Entry("Read_DiskImage");
    const TVistaScanEntry getImageInfo = library.Entry("Get_ImageInfo");
    if (readDiskImage == nullptr || getImageInfo == nullptr) {
        ShowError("VistaScan is missing entry points:\r\n\r\n" + library.Path());
        return nullptr;
    }
    // The library reads the file it was asked about through the descriptor checked above, so a
    // file put in the name's place meanwhile is never what it reads.
    const std::string opened = "/proc/self/fd/" + std::to_string(file.Get());
    std::array<uint8_t, 108> info{};
    const int32_t code = getImageInfo(info.data(), opened.c_str());
    if (code != 0 && code != -1) {
        ShowError("Unable to read file info:\r\n\r\n" + VistaScanErrorText(code) + "\r\n\r\n" + FileName);
        return nullptr;
    }
    // The callers take no handle as a failed load: a failure of the image library ends here too.
    try {
        return code == -1 ? ReadRawFile(file.Get(), FileName) : ReadThroughLibrary(readDiskImage, info, opened, FileName);
    } catch (const std::exception& error) {
        ShowError("Unable to read file data:\r\n\r\n" + FileName + "\r\n\r\n" + error.what());
        return nullptr;
    }
}

}  // namespace orbenta
