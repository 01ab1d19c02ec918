/*
 * Finds scanners through SANE and turns one scan into a packed DIB handed to an image data
 * callback in blocks. TSaneBackend lists devices and opens one as a TSaneRootItem, whose child
 * TSaneScanItem does the scanning. BandedTransfer starts the scan, reads the shape and then the
 * frame into memory, converts it with SaneFrameToDib and passes it on through Deliver. Items share
 * one TSaneDevice, which in turn holds the shared TSaneSession, so the scanner stays open and SANE
 * stays started for as long as an item lives.
 */
#include "acquisition/imagedevices/SaneDevices.h"

#include <sane/sane.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>

#include "acquisition/imagedevices/DeviceLibraryReplies.h"
#include "acquisition/imagedevices/SaneLibrary.h"
#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

constexpr const char* SaneIdPrefix = "sane:";
constexpr size_t ReadChunk = 64 * 1024;
// Share of the percentage that scanning takes; handing over the image takes the rest.
constexpr int32_t ScanShare = 90;

// Cancelling maps to S_FALSE, which is not a negative result, so callers that must stop on it
// compare with S_OK. SANE_STATUS_EOF has no case because ReadFrame handles it before coming here.
HRESULT ResultOf(SANE_Status Status)
{
    switch (Status) {
    case SANE_STATUS_GOOD: return S_OK;
    case SANE_STATUS_CANCELLED: return S_FALSE;
    case SANE_STATUS_UNSUPPORTED: return E_NOTIMPL;
    case SANE_STATUS_INVAL: return E_INVALIDARG;
    case SANE_STATUS_NO_MEM: return E_OUTOFMEMORY;
    case SANE_STATUS_DEVICE_BUSY: return WIA_ERROR_BUSY;
    case SANE_STATUS_JAMMED: return WIA_ERROR_PAPER_JAM;
    case SANE_STATUS_NO_DOCS: return WIA_ERROR_PAPER_EMPTY;
    case SANE_STATUS_COVER_OPEN: return WIA_ERROR_COVER_OPEN;
    case SANE_STATUS_IO_ERROR: return WIA_ERROR_DEVICE_COMMUNICATION;
    default: return WIA_ERROR_GENERAL_ERROR;
    }
}

std::string Text(const char* Value) { return Value != nullptr ? Value : ""; }

uint8_t Sample(const uint8_t* Row, int32_t Index, int32_t Depth)
{
    switch (Depth) {
    // The leftmost pixel is the highest bit: Index 10 is byte 1 shifted right by 5. A set bit is
    // black and gives 0, a clear one gives 255.
    case 1: return (Row[Index / 8] >> (7 - Index % 8)) & 1 ? 0 : 255;
    case 16: {
        uint16_t value;
        // Copied instead of read through a cast pointer, as the row need not be aligned for 16
        // bits; 0xABCD then yields 0xAB.
        std::memcpy(&value, Row + 2 * Index, 2);
        return static_cast<uint8_t>(value >> 8);
    }
    default: return Row[Index];
    }
}

}  // namespace

// A SANE that cannot be loaded is one without scanners, as one that does not start.
TSaneSession::TSaneSession()
{
    try {
        Ok = Sane().Init(nullptr, nullptr) == SANE_STATUS_GOOD;
    } catch (const std::exception& e) {
        LogGeneral(std::string("No scanners: ") + e.what(), llInfo);
    }
}

TSaneSession::~TSaneSession()
{
    // Exit answers only an Init that succeeded. With Ok false the library itself may be missing,
    // and Sane() would raise inside a destructor.
    if (Ok) Sane().Exit();
}

std::shared_ptr<TSaneSession> TSaneSession::Get()
{
    static std::mutex mutex;
    // Weak, so that this cache does not keep SANE running; once the last holder is gone, lock()
    // gives null and the next call starts SANE afresh, which also retries a failed start.
    static std::weak_ptr<TSaneSession> current;
    std::lock_guard lock(mutex);
    auto session = current.lock();
    if (!session) {
        session = std::make_shared<TSaneSession>();
        current = session;
    }
    return session;
}

namespace {

// An open scanner; closed when its last item goes.
struct TSaneDevice {
    TSaneDevice(std::shared_ptr<TSaneSession> Session, SANE_Handle Handle, std::string Id, std::string Name)
        : Session(std::move(Session)), Handle(Handle), Id(std::move(Id)), Name(std::move(Name))
    {
    }
    // The body runs before the members are destroyed, so Session still keeps SANE started while
    // the handle is closed.
    ~TSaneDevice() { Sane().Close(Handle); }
    TSaneDevice(const TSaneDevice&) = delete;
    TSaneDevice& operator=(const TSaneDevice&) = delete;

    // The "resolution" option in dots per inch; 0 when the device has none.
    int32_t Resolution()
    {
        // Option 0 holds the number of options, so the search starts at 1; a null descriptor marks
        // the end of the list.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* option = Sane().GetOptionDescriptor(Handle, i);
            if (option == nullptr) return 0;
            // The value 0 is only a probe here: any answer means that name, size and type fit, so
            // the value read below fits one SANE_Word.
            if (!SaneResolutionOf(*option, 0)) continue;
            SANE_Word value = 0;
            if (Sane().ControlOption(Handle, i, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD) return 0;
            return SaneResolutionOf(*option, value).value_or(0);
        }
    }

    std::shared_ptr<TSaneSession> Session;
    SANE_Handle Handle;
    std::string Id;
    std::string Name;
};

// Answers for what a SANE item does not offer. The refusals are negative results, so callers in
// the manager take their failure path; the two item kinds override what they support.
class TSaneItemBase : public IImageDeviceItem {
public:
    explicit TSaneItemBase(std::shared_ptr<TSaneDevice> Device) : device_(std::move(Device)) {}
    std::vector<TImageDeviceItemPtr> Children() override { return {}; }
    HRESULT ReadDeviceProperties(std::string&, std::string&, int32_t&) override { return E_NOTIMPL; }
    std::optional<std::string> ItemName() override { return {}; }
    std::optional<std::string> FullItemName() override { return {}; }
    std::optional<std::vector<uint16_t>> ItemTime() override { return {}; }
    std::optional<int32_t> ItemSize() override { return {}; }
    TImageFormat Format() override { return TImageFormat::Unknown; }
    HRESULT SetFormat(TImageFormat) override { return E_INVALIDARG; }
    HRESULT SetTymed(int32_t) override { return E_INVALIDARG; }
    HRESULT BandedTransfer(IImageDataCallback&) override { return E_NOTIMPL; }
    HRESULT TakePicture(TImageDeviceItemPtr&) override { return E_NOTIMPL; }
    HRESULT DeleteItem() override { return E_NOTIMPL; }

protected:
    std::shared_ptr<TSaneDevice> device_;
};

// The scanner's one image: a scan with the device's current options.
class TSaneScanItem : public TSaneItemBase {
public:
    using TSaneItemBase::TSaneItemBase;
    uint32_t ItemType() const override { return WiaItemTypeImage; }
    std::optional<std::string> ItemName() override { return "Scan"; }
    std::optional<std::string> FullItemName() override { return "\\Root\\Scan"; }
    TImageFormat Format() override { return TImageFormat::MemoryBmp; }
    // Scans come as memory bitmaps through the callback only.
    HRESULT SetFormat(TImageFormat Format) override { return Format == TImageFormat::MemoryBmp ? S_OK : E_INVALIDARG; }
    // TYMED_MULTIPAGE_CALLBACK is refused too, upon which TWiaManager::TransferImage asks again
    // with TYMED_CALLBACK.
    HRESULT SetTymed(int32_t Tymed) override { return Tymed == TYMED_CALLBACK ? S_OK : E_INVALIDARG; }
    // Returns once the image is delivered, the callback answers something other than S_OK, or a
    // step fails. The whole frame is in memory before the first image byte goes out, since the DIB
    // header needs the final line count.
    HRESULT BandedTransfer(IImageDataCallback& Callback) override
    {
        SANE_Handle handle = device_->Handle;
        const int32_t dpi = device_->Resolution();
        if (const SANE_Status status = Sane().Start(handle); status != SANE_STATUS_GOOD) {
            // The guard below does not exist yet at this point, so a failed start is cancelled by
            // hand.
            Sane().Cancel(handle);
            return ResultOf(status);
        }
        // The scan ends (with sane_cancel, as SANE asks after each frame) however this returns.
        struct TEnd {
            SANE_Handle Handle;
            ~TEnd() { Sane().Cancel(Handle); }
        } end{handle};
        // Asked after Start, when SANE reports the real values of the running scan; before it they
        // are only an estimate.
        SANE_Parameters parameters{};
        if (const SANE_Status status = Sane().GetParameters(handle, &parameters); status != SANE_STATUS_GOOD)
            return ResultOf(status);
        std::optional<TSaneFrameShape> announced = SaneFrameShapeOf(parameters, dpi);
        if (!announced) return E_NOTIMPL;  // colour in three passes
        TSaneFrameShape shape = *announced;
        std::vector<uint8_t> data;
        const HRESULT read = ReadFrame(handle, shape, data, Callback);
        // S_FALSE, from a cancelled scan or a callback that wants to stop, ends the transfer here
        // as well.
        if (read != S_OK) return read;
        // SANE gives -1 lines when the length is not known beforehand. The count then comes from
        // the data: 64000 bytes at 640 per line are 100 lines, and an incomplete last line is
        // dropped.
        if (shape.Lines <= 0) shape.Lines = static_cast<int32_t>(data.size() / static_cast<size_t>(std::max(1, shape.BytesPerLine)));
        std::string problem;
        HGLOBAL dib = SaneFrameToDib(shape, data.data(), data.size(), problem);
        if (dib == nullptr) return E_OUTOFMEMORY;
        // The block stays ours: it is freed after Deliver returns, so the callback must copy what
        // it wants to keep.
        std::unique_ptr<GlobalBlock, decltype(&GlobalFree)> owned(dib, &GlobalFree);
        return Deliver(dib, Callback);
    }

private:
    // Reads the frame into Data, telling the callback how far it got. Lines unknown (a hand
    // scanner): the frame grows up to the pixel buffer limit.
    static HRESULT ReadFrame(SANE_Handle Handle, const TSaneFrameShape& Shape, std::vector<uint8_t>& Data,
                             IImageDataCallback& Callback)
    {
        const int64_t expected = Shape.Lines > 0 ? int64_t{Shape.BytesPerLine} * Shape.Lines : 0;
        if (Shape.BytesPerLine <= 0 || expected > PixelBufferLimit()) return E_OUTOFMEMORY;
        Data.reserve(static_cast<size_t>(expected));
        std::vector<uint8_t> chunk(ReadChunk);
        for (;;) {
            SANE_Int got = 0;
            const SANE_Status status = Sane().Read(Handle, chunk.data(), static_cast<SANE_Int>(chunk.size()), &got);
            if (status == SANE_STATUS_EOF) return S_OK;
            if (status != SANE_STATUS_GOOD) return ResultOf(status);
            if (got <= 0) continue;
            // Checked before appending, so Data never outgrows the announced frame or, without
            // one, the pixel buffer limit.
            if (static_cast<int64_t>(Data.size()) + got > (expected > 0 ? expected : PixelBufferLimit()))
                return E_OUTOFMEMORY;
            Data.insert(Data.end(), chunk.begin(), chunk.begin() + got);
            // Half of the expected bytes gives 45, all of them 90; with an unknown length it stays
            // at 0.
            const int32_t percent =
                expected > 0 ? static_cast<int32_t>(static_cast<int64_t>(Data.size()) * ScanShare / expected) : 0;
            const HRESULT answer = Callback.BandedDataCallback(IT_MSG_STATUS, 0, percent, 0, 0, nullptr);
            if (answer != S_OK) return answer;
        }
    }

    // Sends header, data and termination in the order TWiaDataCallback needs: it sizes its buffer
    // from the header and refuses data without one. An answer other than S_OK stops the sending.
    static HRESULT Deliver(HGLOBAL Dib, IImageDataCallback& Callback)
    {
        const size_t size = GlobalSize(Dib);
        TImageDataHeader header;
        header.Format = TImageFormat::MemoryBmp;
        header.BufferSize = static_cast<int32_t>(size);
        if (const HRESULT answer = Callback.BandedDataCallback(IT_MSG_DATA_HEADER, 0, ScanShare, 0, sizeof header,
                                                               reinterpret_cast<const uint8_t*>(&header));
            answer != S_OK)
            return answer;
        TLockedBlock locked(Dib);
        const auto* bytes = static_cast<const uint8_t*>(locked.Data());
        for (size_t offset = 0; offset < size; offset += ReadChunk) {
            const size_t length = std::min(ReadChunk, size - offset);
            // A DIB of 200000 bytes goes out in four blocks at 93, 96, 99 and 100 percent, the
            // last one 3392 bytes long.
            const int32_t percent = ScanShare + static_cast<int32_t>((offset + length) * (100 - ScanShare) / size);
            if (const HRESULT answer =
                    Callback.BandedDataCallback(IT_MSG_DATA, 0, percent, static_cast<int32_t>(offset),
                                                static_cast<int32_t>(length), bytes + offset);
                answer != S_OK)
                return answer;
        }
        return Callback.BandedDataCallback(IT_MSG_TERMINATION, 0, 100, 0, 0, nullptr);
    }
};

class TSaneRootItem : public TSaneItemBase {
public:
    using TSaneItemBase::TSaneItemBase;
    uint32_t ItemType() const override { return WiaItemTypeRoot | WiaItemTypeFolder; }
    std::vector<TImageDeviceItemPtr> Children() override { return {std::make_shared<TSaneScanItem>(device_)}; }
    HRESULT ReadDeviceProperties(std::string& Id, std::string& Name, int32_t& Type) override
    {
        Id = device_->Id;
        Name = device_->Name;
        // The type sits in the upper 16 bits, from where TWiaDeviceInfo::ReadDeviceProperties
        // shifts it down again; the device list carries it unshifted.
        Type = StiDeviceTypeScanner << 16;
        return S_OK;
    }
    std::optional<std::string> ItemName() override { return "Root"; }
    std::optional<std::string> FullItemName() override { return "\\Root"; }
};

}  // namespace

TSaneBackend::TSaneBackend() : session_(TSaneSession::Get()) {}

TSaneBackend::~TSaneBackend() = default;

std::vector<TImageDeviceDescription> SaneDevicesOfList(const SANE_Device* const* List)
{
    std::vector<TImageDeviceDescription> devices;
    for (; List != nullptr && *List != nullptr; ++List) {
        const SANE_Device& device = **List;
        std::string name = Text(device.vendor) + " " + Text(device.model);
        devices.push_back({SaneIdPrefix + Text(device.name), name, StiDeviceTypeScanner});
    }
    return devices;
}

std::optional<int32_t> SaneResolutionOf(const SANE_Option_Descriptor& Option, SANE_Word Value)
{
    // The size test keeps out options with several values, which would overrun the single word
    // Resolution passes to ControlOption.
    if (Option.name == nullptr || std::strcmp(Option.name, "resolution") != 0 ||
        Option.size != static_cast<SANE_Int>(sizeof(SANE_Word)))
        return {};
    const int type = SaneEnumValue(Option.type);
    // SANE_Fixed has 16 fraction bits: 300 dpi arrives as 19660800.
    if (type == SANE_TYPE_FIXED) return static_cast<int32_t>(std::lround(SANE_UNFIX(Value)));
    if (type == SANE_TYPE_INT) return Value;
    return {};
}

std::optional<TSaneFrameShape> SaneFrameShapeOf(const SANE_Parameters& Parameters, int32_t DotsPerInch)
{
    const int format = SaneEnumValue(Parameters.format);
    if (!Parameters.last_frame || (format != SANE_FRAME_GRAY && format != SANE_FRAME_RGB)) return {};
    return TSaneFrameShape{format == SANE_FRAME_RGB, Parameters.depth, Parameters.pixels_per_line,
                           Parameters.bytes_per_line, Parameters.lines, DotsPerInch};
}

std::vector<TImageDeviceDescription> TSaneBackend::Devices(bool LocalOnly)
{
    const SANE_Device** list = nullptr;
    if (!session_->Ok || Sane().GetDevices(&list, LocalOnly ? SANE_TRUE : SANE_FALSE) != SANE_STATUS_GOOD) return {};
    // SANE owns the list and may replace it at the next query, so its strings are copied at once.
    return SaneDevicesOfList(list);
}

bool TSaneBackend::Owns(const std::string& Id) const { return Id.starts_with(SaneIdPrefix); }

HRESULT TSaneBackend::CreateDevice(const std::string& Id, TImageDeviceItemPtr& Root)
{
    Root.reset();
    if (!session_->Ok || !Owns(Id)) return WIA_ERROR_OFFLINE;
    const std::string saneName = Id.substr(std::strlen(SaneIdPrefix));
    std::string name = saneName;
    // Only for the display name: a device missing from the local list, such as one on the network,
    // is still opened and is called by its SANE name.
    for (const TImageDeviceDescription& device : Devices(true))
        if (device.Id == Id) name = device.Name;
    SANE_Handle handle = nullptr;
    if (const SANE_Status status = Sane().Open(saneName.c_str(), &handle); status != SANE_STATUS_GOOD)
        return status == SANE_STATUS_INVAL ? WIA_ERROR_OFFLINE : ResultOf(status);
    Root = std::make_shared<TSaneRootItem>(std::make_shared<TSaneDevice>(session_, handle, Id, name));
    return S_OK;
}

// Checks the shape first, since the copy loop reads without further tests, then writes each row to
// its mirrored place. The caller owns the returned block and must free it.
HGLOBAL SaneFrameToDib(const TSaneFrameShape& Shape, const uint8_t* Data, size_t Size, std::string& Problem)
{
    Problem.clear();
    const int32_t channels = Shape.Colour ? 3 : 1;
    const bool depthOk = Shape.Depth == 8 || Shape.Depth == 16 || (Shape.Depth == 1 && !Shape.Colour);
    if (!depthOk || Shape.PixelsPerLine <= 0 || Shape.Lines <= 0) {
        Problem = "The scanner delivered an image of a kind that cannot be read";
        return nullptr;
    }
    // Rounded up to whole bytes: 2481 one-bit pixels need (2481 + 7) / 8 = 311. A longer line is
    // padded, and the loop steps over the padding by BytesPerLine.
    const int64_t neededBytes = (int64_t{Shape.PixelsPerLine} * channels * Shape.Depth + 7) / 8;
    if (Shape.BytesPerLine < neededBytes) {
        Problem = "The scanner's lines are shorter than their pixels";
        return nullptr;
    }
    size_t dibSize = 0;
    HGLOBAL dib = Shape.Colour ? DibCreateHandle(Shape.PixelsPerLine, Shape.Lines, 24, 0, dibSize)
                               : DibCreateGrayHandle(Shape.PixelsPerLine, Shape.Lines, 8, dibSize);
    if (dib == nullptr) {
        Problem = "The scanned image is too large";
        return nullptr;
    }
    TLockedBlock locked(dib);
    auto* header = reinterpret_cast<TBitmapInfoHeader*>(locked.Data());
    if (Shape.DotsPerInch > 0) {
        header->biXPelsPerMeter = header->biYPelsPerMeter =
            static_cast<int32_t>(std::lround(Shape.DotsPerInch / 0.0254));
    }
    auto* bits = static_cast<uint8_t*>(DibGetBits(locked.Data()));
    // DIB rows are padded to a multiple of four bytes: 101 colour pixels take 303 bytes, so the
    // stride is 304.
    const int64_t stride = DibRowBytes(locked.Data());
    // A scan that ended early fills only its complete lines, and surplus data is left out.
    const size_t fullRows = Size / static_cast<size_t>(Shape.BytesPerLine);
    const int32_t rows = static_cast<int32_t>(std::min<size_t>(fullRows, static_cast<size_t>(Shape.Lines)));
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* source = Data + static_cast<size_t>(y) * static_cast<size_t>(Shape.BytesPerLine);
        uint8_t* target = bits + (Shape.Lines - 1 - y) * stride;  // bottom-up
        for (int32_t x = 0; x < Shape.PixelsPerLine; ++x) {
            // For x = 1 the red sample 3 goes to byte 5 and the blue sample 5 to byte 3.
            if (Shape.Colour) {
                // DIB pixels are blue, green, red.
                for (int32_t c = 0; c < 3; ++c) target[3 * x + 2 - c] = Sample(source, 3 * x + c, Shape.Depth);
            } else {
                target[x] = Sample(source, x, Shape.Depth);
            }
        }
    }
    return dib;
}

}  // namespace orbenta
