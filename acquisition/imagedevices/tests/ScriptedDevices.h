// A backend of scripted devices for the device manager's own rules (the item walk, the transfer's
// format choice and callbacks, events): item trees built in the test, images given as bytes.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/imagedevices/ImageDeviceLayer.h"

namespace orbenta::testing {

// Plays an image device from memory, steered by the public fields a test sets. A transfer goes
// through three calls that work together: SetFormat stores the accepted format in Sent, SetTymed
// accepts or refuses the medium, and BandedTransfer sends Image with Sent in its header. The bytes
// of Image are never checked against that format. TScriptedBackend finds item trees by device id
// in a list it shares with the test, so changing the list plugs devices in or out.
struct TScriptedItem : IImageDeviceItem {
    uint32_t Type = WiaItemTypeImage;
    std::string Name;
    std::string FullName;
    std::vector<TImageDeviceItemPtr> Kids;
    std::optional<std::vector<uint16_t>> Time;
    std::vector<TImageFormat> Formats{TImageFormat::Jpeg};  // what SetFormat accepts
    std::vector<uint8_t> Image;
    TImageFormat Sent = TImageFormat::Unknown;              // set by SetFormat
    std::vector<int32_t> Tymeds{TYMED_CALLBACK};
    bool Deleted = false;
    std::string DeviceId, DeviceName;
    int32_t DeviceType = 0;

    uint32_t ItemType() const override { return Type; }
    std::vector<TImageDeviceItemPtr> Children() override { return Kids; }
    HRESULT ReadDeviceProperties(std::string& Id, std::string& N, int32_t& T) override
    {
        Id = DeviceId;
        N = DeviceName;
        // The device type travels in the high word, as in WIA's own property: type 2 is reported
        // as 0x20000.
        T = DeviceType << 16;
        return S_OK;
    }
    std::optional<std::string> ItemName() override { return Name; }
    std::optional<std::string> FullItemName() override { return FullName; }
    std::optional<std::vector<uint16_t>> ItemTime() override { return Time; }
    std::optional<int32_t> ItemSize() override { return static_cast<int32_t>(Image.size()); }
    // The first format counts as the item's own, so Formats must not be empty.
    TImageFormat Format() override { return Formats.front(); }
    HRESULT SetFormat(TImageFormat F) override
    {
        // A refusal leaves Sent as it was, so a transfer after it still announces the earlier
        // format, or Unknown if none was accepted.
        if (std::find(Formats.begin(), Formats.end(), F) == Formats.end()) return E_INVALIDARG;
        Sent = F;
        return S_OK;
    }
    HRESULT SetTymed(int32_t T) override
    {
        // The answer is all there is: the accepted medium is not remembered, and BandedTransfer
        // does not look at it.
        return std::find(Tymeds.begin(), Tymeds.end(), T) != Tymeds.end() ? S_OK : E_INVALIDARG;
    }
    // The image in two blocks, with a status message between them; stops at an answer other than S_OK.
    HRESULT BandedTransfer(IImageDataCallback& Callback) override
    {
        // Lives on the stack, and the steps point into it and into Image, so a callback must copy
        // what it wants to keep.
        TImageDataHeader header;
        header.Format = Sent;
        header.BufferSize = static_cast<int32_t>(Image.size());
        // An odd size puts the extra byte in the second block: 7 bytes go as 3 at offset 0 and 4
        // at offset 3.
        const auto half = static_cast<int32_t>(Image.size() / 2);
        const auto rest = static_cast<int32_t>(Image.size()) - half;
        struct TStep {
            int32_t Message, Percent, Offset, Length;
            const uint8_t* Data;
        };
        // Five messages, thus five answers from the callback. WiaManagerTest counts on their
        // number and percentages.
        const TStep steps[] = {{IT_MSG_DATA_HEADER, 0, 0, sizeof header, reinterpret_cast<uint8_t*>(&header)},
                               {IT_MSG_DATA, 40, 0, half, Image.data()},
                               {IT_MSG_STATUS, 60, 0, 0, nullptr},
                               {IT_MSG_DATA, 90, half, rest, Image.data() + half},
                               {IT_MSG_TERMINATION, 100, 0, 0, nullptr}};
        // The answer to the termination counts as well: a refusal there fails the transfer though
        // all bytes were delivered.
        for (const TStep& step : steps)
            if (const HRESULT answer =
                    Callback.BandedDataCallback(step.Message, 0, step.Percent, step.Offset, step.Length, step.Data);
                answer != S_OK)
                return answer;
        return S_OK;
    }
    HRESULT TakePicture(TImageDeviceItemPtr& NewItem) override
    {
        // The new item is handed out without being added to Kids, so a later walk of the tree does
        // not find it.
        auto item = std::make_shared<TScriptedItem>();
        item->Name = "new";
        NewItem = item;
        return S_OK;
    }
    HRESULT DeleteItem() override
    {
        // Just marks the item; it stays in its parent's Kids for the test to inspect.
        Deleted = true;
        return S_OK;
    }
};

class TScriptedBackend : public IImageDeviceBackend {
public:
    struct TDevice {
        TImageDeviceDescription Description;
        std::shared_ptr<TScriptedItem> Root;
    };
    // Keeps the test's own list, not a copy, so changes made after construction show in the next
    // call.
    explicit TScriptedBackend(std::shared_ptr<std::vector<TDevice>> Devices) : devices_(std::move(Devices)) {}
    std::vector<TImageDeviceDescription> Devices(bool) override
    {
        std::vector<TImageDeviceDescription> list;
        for (const TDevice& device : *devices_) list.push_back(device.Description);
        return list;
    }
    // Judged by the prefix alone, so the id of a device that is gone is still owned and
    // CreateDevice can answer that it is offline.
    bool Owns(const std::string& Id) const override { return Id.starts_with("scripted:"); }
    HRESULT CreateDevice(const std::string& Id, TImageDeviceItemPtr& Root) override
    {
        for (const TDevice& device : *devices_)
            if (device.Description.Id == Id) {
                // Each connection gets the same tree, so what one changes in an item the others
                // see.
                Root = device.Root;
                return S_OK;
            }
        return WIA_ERROR_OFFLINE;
    }

private:
    std::shared_ptr<std::vector<TDevice>> devices_;
};

}  // namespace orbenta::testing
