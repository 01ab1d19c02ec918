// The program's image devices (scanners and cameras): TWiaDeviceInfo holds the connection to one
// device and the list of its image items, TWiaManager adds device selection, connection, image
// transfer into memory and the three device events; TWiaEventCallback with its TWiaEventThread and
// TWiaDataCallback carry the service's callbacks. Built on the image-device service of
// ImageDeviceLayer.h (SANE scanners, libgphoto2 cameras, udev hot-plug).
//
// Main thread. Device events may be raised on other threads; they are handed to the main thread
// one at a time. Message boxes are plain modal boxes with an OK button.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/imagedevices/ImageDeviceManager.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Object.h"
#include "platform/win/GlobalMemory.h"

class QWidget;

namespace orbenta {

using TWiaItem = TImageDeviceItemPtr;
using TWiaDeviceEvent =
    std::function<void(TObject* Sender, const std::string& DeviceID, const std::string& DeviceDescription)>;
using TWiaItemCreatedEvent = std::function<void(TObject* Sender, const std::string& DeviceID,
                                                const std::string& FullItemName, const std::string& DeviceDescription)>;
using TWiaProgressEvent = std::function<bool(int32_t Percent)>;
using TWiaDataEvent = std::function<bool(const TImageDataHeader& Header, const uint8_t* Data, int32_t Length)>;

// Format codes of the item routines.
inline constexpr int32_t WiaFormatUnknown = 0;
inline constexpr int32_t WiaFormatJpeg = 4;
inline constexpr int32_t WiaFormatPng = 5;
inline constexpr int32_t WiaFormatBmp = 7;
inline constexpr int32_t WiaFormatDib = 8;
inline constexpr int32_t WiaFormatTiff = 9;

// Hands events to the main thread: it holds the last event's texts and the handlers, and runs the
// dispatch there while the raising thread waits. It has no thread of its own.
class TWiaEventThread {
public:
    int32_t EventKind = 0;  // 0 none, 1 device connected, 2 device disconnected, 3 item created
    std::string DeviceID;
    std::string DeviceDescription;
    std::string FullItemName;
    TWiaDeviceEvent OnConnected;
    TWiaDeviceEvent OnDisconnected;
    TWiaItemCreatedEvent OnItemCreated;

    // Runs the dispatch of the event held now on the main thread and waits for it.
    void Synchronize(TObject* Sender);
};

class TWiaEventCallback : public TObject, public IImageEventCallback {
public:
    TWiaEventCallback() : Thread(std::make_unique<TWiaEventThread>()) {}
    HRESULT ImageEventCallback(TImageDeviceEvent EventId, const std::string& EventDescription,
                               const std::string& DeviceID, const std::string& DeviceDescription, int32_t DeviceType,
                               const std::string& FullItemName) override;

    std::unique_ptr<TWiaEventThread> Thread;

private:
    std::mutex mutex_;  // one event at a time
};

// Collects a banded transfer: the header, the data blocks at their offsets, and at the end of a
// page hands the image to OnData. Blocks outside the size the header announced are refused.
class TWiaDataCallback : public IImageDataCallback {
public:
    HRESULT BandedDataCallback(int32_t Message, int32_t Status, int32_t PercentComplete, int32_t Offset,
                               int32_t Length, const uint8_t* Buffer) override;

    TImageDataHeader Header;
    std::vector<uint8_t> Buffer;
    int32_t BufferSize = 0;
    int64_t Received = 0;
    bool HeaderReceived = false;
    TWiaDataEvent OnData;
    TWiaProgressEvent OnProgress;
};

class TWiaDeviceInfo {
public:
    TWiaDeviceInfo(TWiaItemCreatedEvent OnItemCreated, TWiaDeviceEvent OnDisconnected, TWiaDeviceEvent OnConnected,
                   std::shared_ptr<TImageDeviceManager> Manager = CreateSystemImageDeviceManager());
    ~TWiaDeviceInfo();
    TWiaDeviceInfo(const TWiaDeviceInfo&) = delete;
    TWiaDeviceInfo& operator=(const TWiaDeviceInfo&) = delete;

    bool OpenDevice(QWidget* ParentWindow, const std::string& DeviceID);
    bool ReadDeviceProperties();
    void ClearDevice();
    void FindItemByName(const std::string& FullItemName, TWiaItem& Item);
    void GetFirstImageItem(TWiaItem& Item);
    bool TakePicture();
    bool GetPictures(QWidget* ParentWindow);
    bool DeleteImage(const TWiaItem& Item);
    std::string GetItemName(const TWiaItem& Item);
    TDateTime GetItemTime(const TWiaItem& Item);
    static std::string GetFormatExt(int32_t FormatCode);

    bool Connected() const { return Root != nullptr; }

    std::shared_ptr<TImageDeviceManager> DeviceManager;
    TWiaItem Root;
    std::unique_ptr<TWiaEventCallback> EventCallback;
    std::array<std::unique_ptr<TImageEventRegistration>, 3> EventRegistrations;
    std::string DeviceID;
    std::string DeviceName;
    int32_t DeviceType = 0;
    std::string DeviceTypeText;
    std::vector<TWiaItem> Items;
    int32_t SelectedIndex = -1;
};

class TWiaManager : public TObject {
public:
    explicit TWiaManager(std::shared_ptr<TImageDeviceManager> Manager = CreateSystemImageDeviceManager());
    ~TWiaManager() override;
    TWiaManager(const TWiaManager&) = delete;
    TWiaManager& operator=(const TWiaManager&) = delete;

    bool SelectDevice(QWidget* Form);
    bool Connect(QWidget* Window, const std::string& DeviceID);
    void Disconnect();
    bool IsCamera() const;
    void FindItemByName(const std::string& FullItemName, TWiaItem& Item);
    void GetFirstItem(TWiaItem& Item);
    // The item's image into a movable block (the caller's) in Handle with its Size: a JPEG file
    // image (IsJpeg) or a packed DIB without file header. False (Handle none) when it failed or
    // OnProgress answered false. Owner is not used.
    bool TransferImage(QWidget* Owner, const TWiaItem& Item, bool& IsJpeg, int32_t& Size, HGLOBAL& Handle,
                       bool MultiPage, const TWiaProgressEvent& OnProgress);

    std::unique_ptr<TWiaDeviceInfo> Info;
    TWiaDeviceEvent OnDeviceConnected;
    TWiaDeviceEvent OnDeviceDisconnected;
    TWiaItemCreatedEvent OnItemCreated;

private:
    void DeviceConnected(TObject* Sender, const std::string& DeviceID, const std::string& DeviceDescription);
    void DeviceDisconnected(TObject* Sender, const std::string& DeviceID, const std::string& DeviceDescription);
    void ItemCreated(TObject* Sender, const std::string& DeviceID, const std::string& FullItemName,
                     const std::string& DeviceDescription);
    bool ReceiveImageData(const TImageDataHeader& Header, const uint8_t* Data, int32_t Length);

    // The result places of the transfer in progress.
    HGLOBAL handle_ = nullptr;
    int32_t size_ = 0;
    bool isJpeg_ = false;
};

// The import dialog's routines.
bool OpenWiaDeviceItems(QWidget* ParentWindow, TWiaDeviceInfo& Info);
void GetWiaItemInfo(const TWiaItem& Item, std::string& Name, TDateTime& Time, int32_t& FormatCode, int32_t& Size);
HGLOBAL LoadWiaItemImage(const TWiaItem& Item, int32_t& Size);
std::string GetWiaDeviceName(const TWiaItem& Item);

}  // namespace orbenta
