/*
 * Opens image devices, lists their image items and transfers images, showing message boxes for
 * many of the failures. TWiaManager owns a TWiaDeviceInfo, which holds the open root and its Items
 * and registers for device events; those arrive in TWiaEventCallback and are run as handlers on
 * the main thread. For a transfer, TWiaDataCallback gathers header and data blocks into a buffer
 * and passes the finished image to OnData, which copies it into a global memory block for the
 * caller. The free functions at the end do the same work for an import dialog without a
 * TWiaManager.
 */
#include "acquisition/imagedevices/WiaManager.h"

#include <QString>

#include <algorithm>
#include <cstring>

#include "acquisition/imagedevices/ImageDeviceSelectDlg.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/ui/MainThreadDispatcher.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

namespace {

void ErrorBox(const std::string& Text) { MessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }
void InfoBox(const std::string& Text) { MessageDlg(Text, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0); }

void Log(const std::string& Text) { LogGeneral(Text, llInfo); }

// Texts compared as the user's locale folds case.
bool SameTextLocale(const std::string& A, const std::string& B)
{
    return QString::fromStdString(A).toLower().localeAwareCompare(QString::fromStdString(B).toLower()) == 0;
}

// Visits the image items below Parent depth first, in the order the device gives its children;
// folders and items with attachments are descended. Visit answers false to stop the walk.
bool WalkImageItems(const TWiaItem& Parent, const std::function<bool(const TWiaItem&)>& Visit)
{
    for (const TWiaItem& child : Parent->Children()) {
        const uint32_t type = child->ItemType();
        if ((type & WiaItemTypeImage) != 0 && !Visit(child)) return false;
        // An item can be an image and have attachments: it is visited first and then descended. A
        // false from below passes up through every level.
        if ((type & (WiaItemTypeFolder | WiaItemTypeHasAttachments)) != 0 && !WalkImageItems(child, Visit)) return false;
    }
    return true;
}

void CollectImageItems(const TWiaItem& Root, std::vector<TWiaItem>& Items)
{
    WalkImageItems(Root, [&](const TWiaItem& Item) {
        Items.push_back(Item);
        return true;
    });
}

// Shows what an opening or selection answered: true only for S_OK.
bool ReportOpening(HRESULT Result, const std::string& FailureText)
{
    if (Result == S_OK) return true;
    if (Result == WIA_S_NO_DEVICE_AVAILABLE)
        InfoBox("Unable to find any Wia devices.");
    else if (Result != S_FALSE)
        ErrorBox(FailureText);
    // S_FALSE gets here without a box but still counts as not opened.
    return false;
}

TDateTime ItemTimeOf(const TWiaItem& Item)
{
    const std::optional<std::vector<uint16_t>> words = Item->ItemTime();
    // The words follow SYSTEMTIME: year, month, weekday, day, then hour, minute, second,
    // milliseconds. Word 2 is therefore skipped, and four words suffice for a date.
    if (!words || words->size() <= 3) return 0;
    const std::vector<uint16_t>& w = *words;
    TDateTime date = 0;
    if (!TryEncodeDate(w[0], w[1], w[3], date)) return 0;
    TDateTime time = 0;
    // Fewer than eight words, or a time that cannot be encoded, leave the date at midnight.
    // TDateTime counts days, so noon adds 0.5.
    if (w.size() > 7 && TryEncodeTime(w[4], w[5], w[6], w[7], time)) date += time;
    return date;
}

// The image of a transfer as a movable zero-filled block of Length bytes; none when it cannot be had.
HGLOBAL BlockOf(const uint8_t* Data, int32_t Length)
{
    // A negative length counts as 0, and for 0 nothing is copied, so Data is not touched.
    HGLOBAL block = GlobalAlloc(GHND, static_cast<size_t>(std::max(Length, 0)));
    if (block == nullptr) return nullptr;
    if (Length > 0) {
        TLockedBlock locked(block);
        std::memcpy(locked.Data(), Data, static_cast<size_t>(Length));
    }
    return block;
}

}  // namespace

// ---- events ----------------------------------------------------------------------------------

void TWiaEventThread::Synchronize(TObject* Sender)
{
    // The lambda uses Sender and the fields by reference, so it must have run before Synchronize
    // returns. Kinds 1 to 3 are set by ImageEventCallback; a handler that is not set is skipped.
    RunOnMainThread([&] {
        switch (EventKind) {
        case 1:
            if (OnConnected) OnConnected(Sender, DeviceID, DeviceDescription);
            break;
        case 2:
            if (OnDisconnected) OnDisconnected(Sender, DeviceID, DeviceDescription);
            break;
        case 3:
            if (OnItemCreated) OnItemCreated(Sender, DeviceID, FullItemName, DeviceDescription);
            break;
        default: break;
        }
    });
}

HRESULT TWiaEventCallback::ImageEventCallback(TImageDeviceEvent EventId, const std::string&,
                                              const std::string& DeviceID, const std::string& DeviceDescription,
                                              int32_t, const std::string& FullItemName)
{
    if (!Thread) return S_OK;
    // Events share the fields of the one Thread object. The lock is held until Synchronize
    // returns, so a second event cannot overwrite them in between.
    std::lock_guard lock(mutex_);
    Thread->DeviceID = DeviceID;
    Thread->DeviceDescription = DeviceDescription;
    Thread->FullItemName = FullItemName;
    switch (EventId) {
    case TImageDeviceEvent::DeviceConnected: Thread->EventKind = 1; break;
    case TImageDeviceEvent::DeviceDisconnected: Thread->EventKind = 2; break;
    case TImageDeviceEvent::ItemCreated: Thread->EventKind = 3; break;
    }
    Thread->Synchronize(this);
    return S_OK;
}

// ---- data ------------------------------------------------------------------------------------

HRESULT TWiaDataCallback::BandedDataCallback(int32_t Message, int32_t, int32_t PercentComplete, int32_t Offset,
                                             int32_t Length, const uint8_t* Data)
{
    HRESULT answer = S_OK;
    switch (Message) {
    case IT_MSG_DATA_HEADER: {
        // The copy below reads a whole TImageDataHeader, so a null or shorter block is refused.
        if (Data == nullptr || Length < static_cast<int32_t>(sizeof(TImageDataHeader))) return E_INVALIDARG;
        std::memcpy(&Header, Data, sizeof Header);
        if (Header.BufferSize < 0 || Header.BufferSize > PixelBufferLimit()) return E_OUTOFMEMORY;
        BufferSize = Header.BufferSize;
        try {
            // Starts zeroed, so parts that no block fills read as 0.
            Buffer.assign(static_cast<size_t>(BufferSize), 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        HeaderReceived = true;
        break;
    }
    case IT_MSG_DATA:
        // A block must lie inside the buffer the header announced.
        if (!HeaderReceived || Offset < 0 || Length < 0 || (Length > 0 && Data == nullptr) ||
            int64_t{Offset} + Length > BufferSize)
            return E_INVALIDARG;
        if (Length > 0) std::memcpy(Buffer.data() + Offset, Data, static_cast<size_t>(Length));
        Received += Length;
        break;
    case IT_MSG_TERMINATION:
    case IT_MSG_NEW_PAGE:
        if (HeaderReceived && OnData) {
            // Blocks sent twice count twice in Received; the image is never longer than its buffer.
            const auto length = static_cast<int32_t>(std::min<int64_t>(Received, BufferSize));
            // Buffer belongs to this object and is refilled by the next header, so OnData has to
            // copy what it keeps.
            if (!OnData(Header, Buffer.data(), length)) answer = S_FALSE;
        }
        // The next page needs a header of its own before its data is accepted.
        HeaderReceived = false;
        break;
    default: break;
    }
    if (OnProgress) return OnProgress(PercentComplete) ? S_OK : S_FALSE;
    return answer;
}

// ---- device info -----------------------------------------------------------------------------

TWiaDeviceInfo::TWiaDeviceInfo(TWiaItemCreatedEvent OnItemCreated, TWiaDeviceEvent OnDisconnected,
                               TWiaDeviceEvent OnConnected, std::shared_ptr<TImageDeviceManager> Manager)
    : DeviceManager(std::move(Manager))
{
    if (!DeviceManager) throw Exception("This windows version does not support Windows Image Acquisition.");
    EventCallback = std::make_unique<TWiaEventCallback>();
    // The handlers are in place before the registrations below, as an event may arrive from then
    // on.
    EventCallback->Thread->OnConnected = std::move(OnConnected);
    EventCallback->Thread->OnDisconnected = std::move(OnDisconnected);
    EventCallback->Thread->OnItemCreated = std::move(OnItemCreated);
    EventRegistrations = {DeviceManager->RegisterEventCallback(TImageDeviceEvent::DeviceConnected, *EventCallback),
                          DeviceManager->RegisterEventCallback(TImageDeviceEvent::DeviceDisconnected, *EventCallback),
                          DeviceManager->RegisterEventCallback(TImageDeviceEvent::ItemCreated, *EventCallback)};
    // Devices come and go from now on, whether or not one is connected.
    DeviceManager->WatchHotPlug();
}

TWiaDeviceInfo::~TWiaDeviceInfo()
{
    ClearDevice();
    // The registrations were made for EventCallback and so end while it still exists.
    for (auto& registration : EventRegistrations) registration.reset();
}

bool TWiaDeviceInfo::OpenDevice(QWidget* ParentWindow, const std::string& ID)
{
    auto hourGlass = AutoHourGlass();
    // The former root goes before the new device is opened, and a failure leaves none.
    Root.reset();
    std::string chosen = ID;
    // Without an ID the user picks from a dialog. The chosen identifier is not needed afterwards,
    // as ReadDeviceProperties takes DeviceID from the opened root.
    const HRESULT result = ID.empty() ? DeviceManager->SelectDeviceDlg(ParentWindow, 0, chosen, Root)
                                      : DeviceManager->CreateDevice(ID, Root);
    if (!ReportOpening(result, "Unable to open Wia device. Is it connected and powered on?")) {
        Root.reset();
        return false;
    }
    ReadDeviceProperties();
    return true;
}

bool TWiaDeviceInfo::ReadDeviceProperties()
{
    Items.clear();
    DeviceName.clear();
    if (!Root) return false;
    std::string id, name;
    int32_t type = 0;
    // On failure DeviceID and DeviceType keep their earlier values, while DeviceName and Items are
    // already empty.
    if (Root->ReadDeviceProperties(id, name, type) < 0) return false;
    DeviceID = id;
    DeviceName = name;
    // The type is in the upper half: StiDeviceTypeScanner << 16 gives StiDeviceTypeScanner. The
    // unsigned cast keeps a sign bit from being spread.
    DeviceType = static_cast<int32_t>(static_cast<uint32_t>(type) >> 16);
    DeviceTypeText = orbenta::DeviceTypeText(DeviceType);
    CollectImageItems(Root, Items);
    return true;
}

// Items and root both go, as an item can keep its device open on its own, which the SANE ones do.
// DeviceID, DeviceName and DeviceType keep their last values.
void TWiaDeviceInfo::ClearDevice()
{
    Items.clear();
    Root.reset();
}

void TWiaDeviceInfo::FindItemByName(const std::string& FullItemName, TWiaItem& Item)
{
    Item.reset();
    if (!Root) return;
    WalkImageItems(Root, [&](const TWiaItem& Candidate) {
        const std::optional<std::string> name = Candidate->FullItemName();
        // Here true means keep looking; the first match ends the walk. Names are compared without
        // regard to case, and an item without one never matches.
        if (!name || !SameTextLocale(*name, FullItemName)) return true;
        Item = Candidate;
        return false;
    });
}

void TWiaDeviceInfo::GetFirstImageItem(TWiaItem& Item)
{
    Item.reset();
    if (!Root) return;
    WalkImageItems(Root, [&](const TWiaItem& Candidate) {
        Item = Candidate;
        return false;
    });
}

bool TWiaDeviceInfo::TakePicture()
{
    if (!Root) return false;
    TWiaItem item;
    // A success that brings no item counts as a failure too and is shown as E_FAIL.
    if (const HRESULT result = Root->TakePicture(item); result < 0 || !item) {
        ErrorBox("Unable to take image:\r\n\r\n" + ImageDeviceResultText(result < 0 ? result : E_FAIL));
        return false;
    }
    Items.push_back(item);
    return true;
}

bool TWiaDeviceInfo::GetPictures(QWidget*)
{
    if (!Root) return false;
    // Scanners and cameras here have no dialog of their own: their pictures are taken with
    // TakePicture or transferred as items.
    ErrorBox("Unable to get pictures:\r\n\r\n" + ImageDeviceResultText(E_NOTIMPL));
    return false;
}

bool TWiaDeviceInfo::DeleteImage(const TWiaItem& Item)
{
    if (!Root || !Item) return false;
    if (Item->DeleteItem() < 0) {
        ErrorBox("Unable to delete Wia image.");
        return false;
    }
    // Dropped only once the device has deleted it, so a failure leaves the list as it was.
    std::erase(Items, Item);
    return true;
}

std::string TWiaDeviceInfo::GetItemName(const TWiaItem& Item)
{
    std::optional<std::string> name = Item ? Item->ItemName() : std::nullopt;
    return name ? *name : "?";
}

TDateTime TWiaDeviceInfo::GetItemTime(const TWiaItem& Item) { return Item ? ItemTimeOf(Item) : 0; }

std::string TWiaDeviceInfo::GetFormatExt(int32_t FormatCode)
{
    switch (FormatCode) {
    case WiaFormatJpeg: return "jpg";
    case WiaFormatPng: return "png";
    case WiaFormatBmp: return "bmp";
    case WiaFormatDib: return "dib";
    case WiaFormatTiff: return "tif";
    default: return "???";
    }
}

// ---- manager ---------------------------------------------------------------------------------

TWiaManager::TWiaManager(std::shared_ptr<TImageDeviceManager> Manager)
{
    using namespace std::placeholders;
    // Info keeps handlers bound to this, so the manager must stay at its address and outlive Info.
    Info = std::make_unique<TWiaDeviceInfo>(std::bind(&TWiaManager::ItemCreated, this, _1, _2, _3, _4),
                                            std::bind(&TWiaManager::DeviceDisconnected, this, _1, _2, _3),
                                            std::bind(&TWiaManager::DeviceConnected, this, _1, _2, _3),
                                            std::move(Manager));
}

TWiaManager::~TWiaManager()
{
    Disconnect();
    // Ends the event registrations while the manager's other members still exist, since the bound
    // handlers use them.
    Info.reset();
    if (handle_ != nullptr) GlobalFree(handle_);
}

void TWiaManager::DeviceConnected(TObject*, const std::string& DeviceID, const std::string& DeviceDescription)
{
    Log(Format("Wia device Connected \"%s\".", DeviceDescription));
    if (OnDeviceConnected) OnDeviceConnected(this, DeviceID, DeviceDescription);
}

void TWiaManager::DeviceDisconnected(TObject* Sender, const std::string& DeviceID, const std::string& DeviceDescription)
{
    if (!Info) return;
    Log(Format("Wia device disconnected \"%s\".", DeviceDescription));
    // Disconnects before the handler is called, which then finds the device already released.
    // Another device's removal leaves the connection alone.
    if (Info->Connected() && SameTextLocale(Info->DeviceID, DeviceID)) Disconnect();
    if (OnDeviceDisconnected) OnDeviceDisconnected(Sender, DeviceID, DeviceDescription);
}

void TWiaManager::ItemCreated(TObject* Sender, const std::string& DeviceID, const std::string& FullItemName,
                              const std::string& DeviceDescription)
{
    Log(Format("Wia new item \"%s\" = %s.", DeviceDescription, FullItemName));
    if (OnItemCreated) OnItemCreated(Sender, DeviceID, FullItemName, DeviceDescription);
}

bool TWiaManager::SelectDevice(QWidget* Form)
{
    if (!Info) return false;
    // The current device is given up before the dialog opens, so a cancelled choice leaves none
    // connected.
    Disconnect();
    Info->Root.reset();
    std::string chosen;
    if (!ReportOpening(Info->DeviceManager->SelectDeviceDlg(Form, 0, chosen, Info->Root),
                       "Unable to select Wia device.")) {
        Info->Root.reset();
        return false;
    }
    Info->ReadDeviceProperties();
    Log(Format("Device \"%s\" selected.", Info->DeviceName));
    return true;
}

// An empty DeviceID brings up the selection dialog. As in SelectDevice, the old connection is gone
// even when the new one fails.
bool TWiaManager::Connect(QWidget* Window, const std::string& DeviceID)
{
    if (!Info) return false;
    Disconnect();
    if (!Info->OpenDevice(Window, DeviceID)) return false;
    Log(Format("Connected to \"%s\" (%s) %d Items.", Info->DeviceName, Info->DeviceTypeText,
               static_cast<int32_t>(Info->Items.size())));
    return true;
}

void TWiaManager::Disconnect()
{
    if (!Info || !Info->Connected()) return;
    Log(Format("Disconnecting \"%s\".", Info->DeviceName));
    Info->ClearDevice();
}

bool TWiaManager::IsCamera() const { return Info && Info->DeviceType == StiDeviceTypeDigitalCamera; }

void TWiaManager::FindItemByName(const std::string& FullItemName, TWiaItem& Item)
{
    Item.reset();
    if (Info && Info->Connected()) Info->FindItemByName(FullItemName, Item);
}

void TWiaManager::GetFirstItem(TWiaItem& Item)
{
    Item.reset();
    if (Info && Info->Connected()) Info->GetFirstImageItem(Item);
}

// Agrees on format and medium, runs the transfer and hands its block to the caller, who must free
// it. In the meantime handle_ holds the block. On false Handle is null, and Size and IsJpeg are
// not written.
bool TWiaManager::TransferImage(QWidget*, const TWiaItem& Item, bool& IsJpeg, int32_t& Size, HGLOBAL& Handle,
                                bool MultiPage, const TWiaProgressEvent& OnProgress)
{
    Handle = nullptr;
    if (handle_ != nullptr) GlobalFree(std::exchange(handle_, nullptr));
    size_ = 0;
    isJpeg_ = false;
    if (!Item) return false;
    HRESULT result = Item->SetFormat(TImageFormat::Jpeg);
    // A device without Jpeg, such as a SANE scanner, is asked for a memory bitmap instead.
    if (result < 0) result = Item->SetFormat(TImageFormat::MemoryBmp);
    const bool formatFailed = result < 0;
    if (formatFailed) {
        ErrorBox("Unable to set transfer Format:\r\n\r\n" + ImageDeviceResultText(result));
    } else {
        result = Item->SetTymed(MultiPage ? TYMED_MULTIPAGE_CALLBACK : TYMED_CALLBACK);
        // Falls back to a single page when the device refuses several.
        if (result < 0 && MultiPage) result = Item->SetTymed(TYMED_CALLBACK);
    }
    if (result < 0) {
        ErrorBox("Unable to transfer image:\r\n\r\n" + ImageDeviceResultText(result));
        return false;
    }
    TWiaDataCallback callback;
    callback.OnData = [this](const TImageDataHeader& Header, const uint8_t* Data, int32_t Length) {
        return ReceiveImageData(Header, Data, Length);
    };
    callback.OnProgress = OnProgress;
    // S_FALSE, a stopped transfer, does not count as delivered, though it is not negative.
    const bool delivered = Item->BandedTransfer(callback) == S_OK;
    // A transfer that did not end well hands out nothing, even when an image arrived before it
    // was stopped.
    if (!delivered || handle_ == nullptr) {
        if (handle_ != nullptr) GlobalFree(std::exchange(handle_, nullptr));
        return false;
    }
    // The exchange clears handle_, so the destructor does not free the caller's block.
    Handle = std::exchange(handle_, nullptr);
    Size = size_;
    IsJpeg = isJpeg_;
    return true;
}

bool TWiaManager::ReceiveImageData(const TImageDataHeader& Header, const uint8_t* Data, int32_t Length)
{
    Log(Format("Image data %d bytes received.", Length));
    if (Header.Format != TImageFormat::Jpeg && Header.Format != TImageFormat::MemoryBmp) {
        Log("Image received not in dib or jpeg Format.");
        ErrorBox("Image received not in dib or jpeg Format.");
        return false;
    }
    // The new block is made before the old one is freed: if no memory is left, handle_ is
    // unchanged.
    HGLOBAL block = BlockOf(Data, Length);
    if (block == nullptr) return false;
    // A later page replaces the earlier one.
    if (handle_ != nullptr) GlobalFree(handle_);
    handle_ = block;
    size_ = Length;
    isJpeg_ = Header.Format == TImageFormat::Jpeg;
    Log(isJpeg_ ? "Jpeg image" : "Dib image");
    return true;
}

// ---- import dialog routines ------------------------------------------------------------------

bool OpenWiaDeviceItems(QWidget* ParentWindow, TWiaDeviceInfo& Info)
{
    // Info.Root is not set: root is local, and only the collected items remain after the call.
    Info.Items.clear();
    TWiaItem root;
    HRESULT result = S_OK;
    // A known DeviceID is opened directly; otherwise the choice is stored, so the next call needs
    // no dialog.
    if (!Info.DeviceID.empty()) {
        result = Info.DeviceManager->CreateDevice(Info.DeviceID, root);
    } else {
        std::string chosen;
        result = Info.DeviceManager->SelectDeviceDlg(ParentWindow, 0, chosen, root);
        if (result == S_OK) {
            Info.DeviceID = chosen;
            Info.DeviceName = GetWiaDeviceName(root);
        }
    }
    // An answer that is not negative, such as S_FALSE, may still bring no root; the second test
    // catches that.
    if (result < 0 || !root) return false;
    CollectImageItems(root, Info.Items);
    return true;
}

void GetWiaItemInfo(const TWiaItem& Item, std::string& Name, TDateTime& Time, int32_t& FormatCode, int32_t& Size)
{
    // Without an item the outputs stay as the caller set them.
    if (!Item) return;
    const std::optional<std::string> name = Item->ItemName();
    Name = name ? *name : "?";
    Time = ItemTimeOf(Item);
    Size = Item->ItemSize().value_or(0);
    switch (Item->Format()) {
    case TImageFormat::Bmp: FormatCode = WiaFormatBmp; break;
    case TImageFormat::Jpeg: FormatCode = WiaFormatJpeg; break;
    case TImageFormat::Tiff: FormatCode = WiaFormatTiff; break;
    // MemoryBmp lands here too, so a SANE scan is listed as WiaFormatUnknown, with size 0.
    default: FormatCode = WiaFormatUnknown; break;
    }
}

// Returns a block the caller must free, or null with Size 0. Only Jpeg is asked for, without the
// fallback to a bitmap that TransferImage has, so an item that refuses it ends in the error box.
HGLOBAL LoadWiaItemImage(const TWiaItem& Item, int32_t& Size)
{
    Size = 0;
    if (!Item) return nullptr;
    HRESULT result = Item->SetFormat(TImageFormat::Jpeg);
    if (result >= 0) result = Item->SetTymed(TYMED_FILE);
    HGLOBAL block = nullptr;
    if (result >= 0) {
        auto hourGlass = AutoHourGlass();
        TWiaDataCallback callback;
        callback.OnData = [&](const TImageDataHeader&, const uint8_t* Data, int32_t Length) {
            if (block != nullptr) GlobalFree(block);
            block = BlockOf(Data, Length);
            Size = Length;
            return block != nullptr;
        };
        result = Item->BandedTransfer(callback);
        // Turns S_FALSE and other partial answers into a failure, so the code below frees the
        // block and reports it.
        if (result != S_OK && result >= 0) result = E_FAIL;
    }
    if (result < 0) {
        if (block != nullptr) GlobalFree(std::exchange(block, nullptr));
        Size = 0;
        ErrorBox("Unable to load Wia image: " + ImageDeviceResultText(result));
    }
    return block;
}

std::string GetWiaDeviceName(const TWiaItem& Item)
{
    std::string id, name;
    int32_t type = 0;
    // An item without readable properties is named "?", the same text GetItemName gives for a
    // missing name.
    if (!Item || Item->ReadDeviceProperties(id, name, type) < 0) return "?";
    return name;
}

}  // namespace orbenta
