// The image-device service the device manager (WiaManager.h) is written against: devices listed
// and opened by identifier, each a tree of items (folders, images) with their properties, the
// banded transfer of an image into memory through a data callback, device commands and the
// device events. Scanners come from SANE (SaneDevices.h), cameras from libgphoto2
// (GphotoDevices.h); hot-plug is watched through udev where the system has it (UdevWatch.h).
//
// Results are COM-style codes (non-negative: success) so that the manager keeps the meaning of
// each answer: S_FALSE for a cancelled dialog or a transfer stopped by its callback,
// WIA_S_NO_DEVICE_AVAILABLE when there is nothing to choose from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/Interface.h"

namespace orbenta {

inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT WIA_ERROR_GENERAL_ERROR = static_cast<HRESULT>(0x80210001u);
inline constexpr HRESULT WIA_ERROR_PAPER_JAM = static_cast<HRESULT>(0x80210002u);
inline constexpr HRESULT WIA_ERROR_PAPER_EMPTY = static_cast<HRESULT>(0x80210003u);
inline constexpr HRESULT WIA_ERROR_OFFLINE = static_cast<HRESULT>(0x80210005u);
inline constexpr HRESULT WIA_ERROR_BUSY = static_cast<HRESULT>(0x80210006u);
inline constexpr HRESULT WIA_ERROR_DEVICE_COMMUNICATION = static_cast<HRESULT>(0x8021000Au);
inline constexpr HRESULT WIA_ERROR_ITEM_DELETED = static_cast<HRESULT>(0x80210009u);
inline constexpr HRESULT WIA_ERROR_COVER_OPEN = static_cast<HRESULT>(0x80210016u);
inline constexpr HRESULT WIA_S_NO_DEVICE_AVAILABLE = static_cast<HRESULT>(0x80210015u);

// The system's text for a result ("The device is busy. ..."); a code of its own for others.
std::string ImageDeviceResultText(HRESULT Result);

// Still-image device types (the high 16 bits of the device-type property).
inline constexpr int32_t StiDeviceTypeScanner = 1;
inline constexpr int32_t StiDeviceTypeDigitalCamera = 2;
inline constexpr int32_t StiDeviceTypeStreamingVideo = 3;

// Item type flags.
inline constexpr uint32_t WiaItemTypeFolder = 0x00000004;
inline constexpr uint32_t WiaItemTypeImage = 0x00000010;
inline constexpr uint32_t WiaItemTypeRoot = 0x00000040;
inline constexpr uint32_t WiaItemTypeHasAttachments = 0x00008000;

// Transfer formats (the platform's format identifiers).
enum class TImageFormat { Unknown, Bmp, MemoryBmp, Jpeg, Png, Tiff };

// Transfer media.
inline constexpr int32_t TYMED_FILE = 2;
inline constexpr int32_t TYMED_CALLBACK = 128;
inline constexpr int32_t TYMED_MULTIPAGE_CALLBACK = 512;

// Messages of the banded data callback.
inline constexpr int32_t IT_MSG_DATA_HEADER = 1;
inline constexpr int32_t IT_MSG_DATA = 2;
inline constexpr int32_t IT_MSG_STATUS = 3;
inline constexpr int32_t IT_MSG_TERMINATION = 4;
inline constexpr int32_t IT_MSG_NEW_PAGE = 5;

// What the data-header message carries (in the buffer of message 1).
struct TImageDataHeader {
    int32_t Size = sizeof(TImageDataHeader);  // of this header
    TImageFormat Format = TImageFormat::Unknown;
    int32_t BufferSize = 0;  // bytes of the image to come
    int32_t PageCount = 1;
};

// The banded transfer's receiver; called during ImageDeviceItem::BandedTransfer, on its thread.
// Answering S_FALSE stops the transfer; an error fails it.
class IImageDataCallback {
public:
    virtual HRESULT BandedDataCallback(int32_t Message, int32_t Status, int32_t PercentComplete, int32_t Offset,
                                       int32_t Length, const uint8_t* Buffer) = 0;

protected:
    ~IImageDataCallback() = default;
};

class IImageDeviceItem;
using TImageDeviceItemPtr = std::shared_ptr<IImageDeviceItem>;

// An item of an open device: the root item (the device itself), a folder or an image. Items of a
// device that was closed answer WIA_ERROR_OFFLINE.
class IImageDeviceItem {
public:
    virtual ~IImageDeviceItem() = default;

    virtual uint32_t ItemType() const = 0;
    // The children in the device's order.
    virtual std::vector<TImageDeviceItemPtr> Children() = 0;

    // Root item: the identifier, name and type (StiDeviceType << 16 | sub-type) of the device.
    virtual HRESULT ReadDeviceProperties(std::string& Id, std::string& Name, int32_t& Type) = 0;

    // Image properties; each empty when the device does not give it.
    virtual std::optional<std::string> ItemName() = 0;
    virtual std::optional<std::string> FullItemName() = 0;
    // System-time words: year, month, day of week, day, hour, minute, second, milliseconds.
    virtual std::optional<std::vector<uint16_t>> ItemTime() = 0;
    virtual std::optional<int32_t> ItemSize() = 0;
    virtual TImageFormat Format() = 0;

    // The format and the medium of the next transfer; an error when the item cannot deliver it.
    virtual HRESULT SetFormat(TImageFormat Format) = 0;
    virtual HRESULT SetTymed(int32_t Tymed) = 0;
    // Delivers the image through Callback: the header, data blocks with their offsets, status
    // messages with the percentage done, then the termination. S_OK when delivered, S_FALSE when
    // the callback stopped it, else the failure.
    virtual HRESULT BandedTransfer(IImageDataCallback& Callback) = 0;

    // Root item: makes a picture (WIA_CMD_TAKE_PICTURE); NewItem is the new image item.
    virtual HRESULT TakePicture(TImageDeviceItemPtr& NewItem) = 0;
    virtual HRESULT DeleteItem() = 0;
};

struct TImageDeviceDescription {
    std::string Id;
    std::string Name;
    int32_t Type = 0;  // StiDeviceType
};

// One source of devices (SANE, libgphoto2). Main thread.
class IImageDeviceBackend {
public:
    virtual ~IImageDeviceBackend() = default;
    // The devices present now; LocalOnly leaves out devices found over the network (whose search
    // takes seconds).
    virtual std::vector<TImageDeviceDescription> Devices(bool LocalOnly) = 0;
    // Whether Id names a device of this backend (by its prefix).
    virtual bool Owns(const std::string& Id) const = 0;
    // Opens the device: its root item.
    virtual HRESULT CreateDevice(const std::string& Id, TImageDeviceItemPtr& Root) = 0;
};

}  // namespace orbenta
