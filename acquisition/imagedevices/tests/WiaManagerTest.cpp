// The device manager's own rules over scripted devices: the item walk, item names and times, the
// transfer's format choice, progress and refusals, the data callback's bounds, device selection
// and the device events.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

#include "acquisition/imagedevices/ImageDeviceSelectDlg.h"
#include "acquisition/imagedevices/WiaManager.h"
#include "acquisition/imagedevices/tests/ScriptedDevices.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"

namespace orbenta::testing {
namespace {

// Drives the device manager with a scripted camera whose tree the fixture builds anew for each
// test. Devices is shared with the backend inside DeviceManager, and most tests put a TWiaManager
// of their own on top. A test changes Photo's fields to decide what the camera accepts and sends,
// or changes Devices and calls DevicesChanged to play plugging and unplugging. Message boxes land
// in Boxes, where their texts and kinds are checked.
std::shared_ptr<TScriptedItem> Item(uint32_t Type, std::string Name, std::vector<TImageDeviceItemPtr> Kids = {})
{
    auto item = std::make_shared<TScriptedItem>();
    item->Type = Type;
    // Built before Name is moved away below. The path ignores nesting: an item inside DCIM is
    // still "\Root\IMG_0002".
    item->FullName = "\\Root\\" + Name;
    item->Name = std::move(Name);
    item->Kids = std::move(Kids);
    return item;
}

struct TBox {
    std::string Text;
    TMsgDlgType Type;
};

class WiaManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        testing_support::ActivateEnglishGlobTexts();
        // Answers OK in place of the user, so no test waits on a box. TearDown restores the former
        // provider because the lambda holds this.
        previous_ = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            Boxes.push_back({Request.Text, Request.DlgType});
            return mrOk;
        });
        // A camera whose images lie in folders, with a file that is no image beside them.
        Photo = Item(WiaItemTypeImage, "IMG_0002");
        // Seven bytes, so the two blocks of a transfer differ in length (3 and 4) and a wrong
        // offset would show. They are no real JPEG: the transfer is expected to pass them on
        // unread.
        Photo->Image = {'J', 'P', 'E', 'G', 1, 2, 3};
        // Carries the image type although its name is that of a sound, so the item walk lists it.
        auto attachment = Item(WiaItemTypeImage, "IMG_0003.WAV");
        auto withAttachment = Item(WiaItemTypeImage | WiaItemTypeHasAttachments, "IMG_0003", {attachment});
        // Covers the cases of the walk: a folder with images, an item that is neither image nor
        // folder (type 0), an image with a child of its own, and an image directly under the root.
        CameraRoot = Item(WiaItemTypeRoot | WiaItemTypeFolder, "Root",
                          {Item(WiaItemTypeFolder, "DCIM", {Item(WiaItemTypeImage, "IMG_0001"), Photo}),
                           Item(0, "notes.txt"), withAttachment, Item(WiaItemTypeImage, "Top")});
        CameraRoot->DeviceId = "scripted:camera";
        CameraRoot->DeviceName = "Scripted camera";
        CameraRoot->DeviceType = StiDeviceTypeDigitalCamera;
        // The description serves the device list, while the root's fields above answer once the
        // device is opened; both carry the same id, name and type.
        Devices->push_back({{"scripted:camera", "Scripted camera", StiDeviceTypeDigitalCamera}, CameraRoot});
        std::vector<std::unique_ptr<IImageDeviceBackend>> backends;
        backends.push_back(std::make_unique<TScriptedBackend>(Devices));
        DeviceManager = std::make_shared<TImageDeviceManager>(std::move(backends));
    }
    void TearDown() override { SetMessageDialogProvider(previous_); }

    static std::vector<std::string> Names(const std::vector<TWiaItem>& Items)
    {
        std::vector<std::string> names;
        // Relies on each item having a name; a scripted item always returns one.
        for (const TWiaItem& item : Items) names.push_back(*item->ItemName());
        return names;
    }

    // Made with the fixture, before SetUp hands it to the backend.
    std::shared_ptr<std::vector<TScriptedBackend::TDevice>> Devices =
        std::make_shared<std::vector<TScriptedBackend::TDevice>>();
    std::shared_ptr<TImageDeviceManager> DeviceManager;
    std::shared_ptr<TScriptedItem> CameraRoot;
    // The item most tests transfer. It is the same object as in the camera's tree, so changes to
    // it reach the manager even after connecting.
    std::shared_ptr<TScriptedItem> Photo;
    std::vector<TBox> Boxes;

private:
    TMessageDialogProvider previous_;
};

TEST_F(WiaManagerTest, ConnectingListsTheImageItemsDepthFirst)
{
    TWiaManager manager(DeviceManager);
    ASSERT_TRUE(manager.Connect(nullptr, "scripted:camera"));
    // The folder DCIM gives its images but is not listed itself, notes.txt is left out, and an
    // image with attachments comes before them.
    EXPECT_EQ(Names(manager.Info->Items),
              (std::vector<std::string>{"IMG_0001", "IMG_0002", "IMG_0003", "IMG_0003.WAV", "Top"}));
    EXPECT_EQ(manager.Info->DeviceName, "Scripted camera");
    EXPECT_EQ(manager.Info->DeviceTypeText, "Digital camera");
    EXPECT_TRUE(manager.IsCamera());

    TWiaItem found;
    // The full name is matched without regard to case.
    manager.FindItemByName("\\root\\img_0002", found);
    EXPECT_EQ(found, TWiaItem(Photo));
    // found still holds Photo here, so this also shows that a failed search clears it.
    manager.FindItemByName("\\Root\\notes.txt", found);
    EXPECT_EQ(found, nullptr);
    manager.GetFirstItem(found);
    EXPECT_EQ(*found->ItemName(), "IMG_0001");

    // Disconnecting empties the item list, while the texts describing the device remain.
    manager.Disconnect();
    manager.GetFirstItem(found);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(manager.Info->DeviceName, "Scripted camera");  // kept after disconnecting
}

TEST_F(WiaManagerTest, OpeningAnAbsentDeviceSaysSo)
{
    TWiaManager manager(DeviceManager);
    // The prefix makes the backend own this id, and as no device has it, opening answers
    // WIA_ERROR_OFFLINE.
    EXPECT_FALSE(manager.Connect(nullptr, "scripted:gone"));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Unable to open Wia device. Is it connected and powered on?");
    EXPECT_EQ(Boxes[0].Type, TMsgDlgType::mtError);
}

TEST_F(WiaManagerTest, ItemTimesAreReadFromTheirSystemTimeWords)
{
    struct TCase {
        std::optional<std::vector<uint16_t>> Words;
        TDateTime Expected;
    };
    // The words are those of a SYSTEMTIME: year, month, day of week, day, then the time. The day
    // is therefore the fourth word, so four words make a date and three do not. What cannot be
    // read gives 0.
    const TCase cases[] = {
        {std::vector<uint16_t>{2024, 3, 5, 15, 13, 30, 15, 500}, EncodeDate(2024, 3, 15) + EncodeTime(13, 30, 15, 500)},
        {std::vector<uint16_t>{2024, 3, 5, 15}, EncodeDate(2024, 3, 15)},  // date only: midnight
        {std::vector<uint16_t>{2024, 3, 5}, 0},
        {std::vector<uint16_t>{2024, 13, 5, 15}, 0},  // no such month
        {std::nullopt, 0},                           // not a vector of words
    };
    // Reading a time needs no connection, so the device info stays unconnected.
    TWiaDeviceInfo info({}, {}, {}, DeviceManager);
    for (const TCase& c : cases) {
        Photo->Time = c.Words;
        EXPECT_DOUBLE_EQ(info.GetItemTime(Photo), c.Expected);
    }
    EXPECT_EQ(TWiaDeviceInfo::GetFormatExt(WiaFormatJpeg), "jpg");
    EXPECT_EQ(TWiaDeviceInfo::GetFormatExt(3), "???");
}

TEST_F(WiaManagerTest, TransferPrefersJpegAndFallsBackToAMemoryBitmap)
{
    TWiaManager manager(DeviceManager);
    ASSERT_TRUE(manager.Connect(nullptr, "scripted:camera"));
    struct TCase {
        std::vector<TImageFormat> Formats;
        bool IsJpeg;
    };
    // The second item refuses JPEG, which leads the manager to the memory bitmap.
    for (const TCase& c : {TCase{{TImageFormat::Jpeg, TImageFormat::MemoryBmp}, true}, TCase{{TImageFormat::MemoryBmp}, false}}) {
        Photo->Formats = c.Formats;
        // Set to the opposite of what is expected, so a value left untouched fails the check.
        bool isJpeg = !c.IsJpeg;
        int32_t size = 0;
        HGLOBAL handle = nullptr;
        std::vector<int32_t> percents;
        ASSERT_TRUE(manager.TransferImage(nullptr, Photo, isJpeg, size, handle, false, [&](int32_t Percent) {
            percents.push_back(Percent);
            return true;
        }));
        EXPECT_EQ(isJpeg, c.IsJpeg);
        ASSERT_EQ(size, 7);
        ASSERT_EQ(GlobalSize(handle), 7u);
        {
            TLockedBlock locked(handle);
            // All seven bytes have to come back in order, which shows that the second block was
            // placed at offset 3.
            EXPECT_EQ(std::memcmp(locked.Data(), Photo->Image.data(), 7), 0);
        }
        GlobalFree(handle);
        // Progress is called for each message, header, status and termination included, not just
        // for the blocks.
        EXPECT_EQ(percents, (std::vector<int32_t>{0, 40, 60, 90, 100}));
    }
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(WiaManagerTest, RefusedTransfersHandOutNothing)
{
    TWiaManager manager(DeviceManager);
    ASSERT_TRUE(manager.Connect(nullptr, "scripted:camera"));
    struct TCase {
        const char* Name;
        std::vector<TImageFormat> Formats;
        std::vector<int32_t> Tymeds;
        int StopAt;  // the progress call that answers false; -1 never
        std::vector<std::string> Boxes;
    };
    // Taken from the same function the manager's messages are compared with, so the wording of the
    // result itself is not fixed here.
    const std::string invalid = ImageDeviceResultText(E_INVALIDARG);
    // A stop by the progress callback is silent. A refused format gives two boxes in this order,
    // because the transfer is still attempted and fails with the same result; a refused medium
    // gives just the second.
    const TCase cases[] = {
        {"stopped at the start", {TImageFormat::Jpeg}, {TYMED_CALLBACK}, 0, {}},
        // The image arrived, but the transfer's last answer stopped it.
        {"stopped at the end", {TImageFormat::Jpeg}, {TYMED_CALLBACK}, 4, {}},
        {"no format", {TImageFormat::Png}, {TYMED_CALLBACK}, -1,
         {"Unable to set transfer Format:\r\n\r\n" + invalid, "Unable to transfer image:\r\n\r\n" + invalid}},
        {"no medium", {TImageFormat::Jpeg}, {TYMED_FILE}, -1, {"Unable to transfer image:\r\n\r\n" + invalid}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case lists just its own boxes.
        Boxes.clear();
        Photo->Formats = c.Formats;
        Photo->Tymeds = c.Tymeds;
        bool isJpeg = false;
        int32_t size = 0;
        HGLOBAL handle = nullptr;
        int calls = 0;
        // The count is compared before it is raised: StopAt 0 refuses the header, 4 refuses the
        // termination as the fifth message, and -1 never matches.
        EXPECT_FALSE(manager.TransferImage(nullptr, Photo, isJpeg, size, handle, false,
                                           [&](int32_t) { return calls++ != c.StopAt; }));
        EXPECT_EQ(handle, nullptr);
        std::vector<std::string> texts;
        for (const TBox& box : Boxes) texts.push_back(box.Text);
        EXPECT_EQ(texts, c.Boxes);
    }
}

TEST_F(WiaManagerTest, MultiPageFallsBackToOnePage)
{
    TWiaManager manager(DeviceManager);
    ASSERT_TRUE(manager.Connect(nullptr, "scripted:camera"));
    bool isJpeg = false;
    int32_t size = 0;
    HGLOBAL handle = nullptr;
    // The item accepts just TYMED_CALLBACK, so a multi-page medium is refused and the transfer has
    // to go on with one page. The empty progress callback shows that none is needed.
    ASSERT_TRUE(manager.TransferImage(nullptr, Photo, isJpeg, size, handle, true, {}));
    GlobalFree(handle);
}

TEST_F(WiaManagerTest, TheDataCallbackKeepsBlocksInsideTheAnnouncedBuffer)
{
    TImageDataHeader header;
    header.Format = TImageFormat::MemoryBmp;
    header.BufferSize = 8;
    // Points at header itself, so a later change to its fields is seen through this pointer too.
    const auto* headerBytes = reinterpret_cast<const uint8_t*>(&header);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct TCase {
        const char* Name;
        bool SendHeader;
        int32_t Offset, Length;
        HRESULT Answer;
    };
    // The buffer holds 8 bytes: offset 4 with 4 bytes ends exactly at its end and is accepted,
    // offset 6 with 4 would end at 10. Negative values are refused on either side, and so is a
    // block with no header before it.
    for (const TCase c : {TCase{"inside", true, 4, 4, S_OK}, TCase{"beyond the end", true, 6, 4, E_INVALIDARG},
                          TCase{"before the start", true, -1, 2, E_INVALIDARG},
                          TCase{"negative length", true, 0, -1, E_INVALIDARG},
                          TCase{"before the header", false, 0, 4, E_INVALIDARG}}) {
        SCOPED_TRACE(c.Name);
        // A new callback for each case, since an accepted header stays in effect for the blocks
        // after it.
        TWiaDataCallback callback;
        if (c.SendHeader) {
            ASSERT_EQ(callback.BandedDataCallback(IT_MSG_DATA_HEADER, 0, 0, 0, sizeof header, headerBytes), S_OK);
        }
        EXPECT_EQ(callback.BandedDataCallback(IT_MSG_DATA, 0, 0, c.Offset, c.Length, bytes), c.Answer);
    }

    // Blocks sent twice are counted twice, yet the image handed on is never longer than its buffer.
    TWiaDataCallback callback;
    // Stays at -1 if the image is never handed on.
    int32_t handedOn = -1;
    callback.OnData = [&](const TImageDataHeader&, const uint8_t*, int32_t Length) {
        handedOn = Length;
        return true;
    };
    ASSERT_EQ(callback.BandedDataCallback(IT_MSG_DATA_HEADER, 0, 0, 0, sizeof header, headerBytes), S_OK);
    // 24 bytes are received for a buffer of 8, each time at offset 0, so no single block is out of
    // bounds.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(callback.BandedDataCallback(IT_MSG_DATA, 0, 0, 0, 8, bytes), S_OK);
    EXPECT_EQ(callback.BandedDataCallback(IT_MSG_TERMINATION, 0, 100, 0, 0, nullptr), S_OK);
    EXPECT_EQ(handedOn, 8);

    // A header shorter than its structure, or announcing more than may be held, is refused.
    TWiaDataCallback refusing;
    // Four bytes cannot hold the header structure, so its fields must not be read.
    EXPECT_EQ(refusing.BandedDataCallback(IT_MSG_DATA_HEADER, 0, 0, 0, 4, headerBytes), E_INVALIDARG);
    // A negative size is answered as one that cannot be held, with E_OUTOFMEMORY, and not as a bad
    // argument.
    header.BufferSize = -5;
    EXPECT_EQ(refusing.BandedDataCallback(IT_MSG_DATA_HEADER, 0, 0, 0, sizeof header, headerBytes), E_OUTOFMEMORY);
}

TEST_F(WiaManagerTest, AnImageInAnotherFormatIsRefused)
{
    TWiaManager manager(DeviceManager);
    ASSERT_TRUE(manager.Connect(nullptr, "scripted:camera"));
    // An item that claims to accept JPEG but sends PNG.
    struct TLyingItem : TScriptedItem {
        // Whatever format is asked for is accepted, and BandedTransfer then announces PNG, as it
        // puts Sent into the header. The manager must therefore judge the header it receives, not
        // the format it set.
        HRESULT SetFormat(TImageFormat) override
        {
            Sent = TImageFormat::Png;
            return S_OK;
        }
    };
    // Not part of the camera's tree: the transfer works on the item it is given.
    auto lying = std::make_shared<TLyingItem>();
    lying->Image = {1, 2, 3};
    bool isJpeg = false;
    int32_t size = 0;
    HGLOBAL handle = nullptr;
    EXPECT_FALSE(manager.TransferImage(nullptr, lying, isJpeg, size, handle, false, {}));
    EXPECT_EQ(handle, nullptr);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Image received not in dib or jpeg Format.");
}

TEST_F(WiaManagerTest, DeviceCommands)
{
    TWiaManager manager(DeviceManager);
    EXPECT_FALSE(manager.Info->TakePicture());  // not connected
    ASSERT_TRUE(manager.Connect(nullptr, "scripted:camera"));
    ASSERT_TRUE(manager.Info->TakePicture());
    // The device hands out the new item without adding it to its tree, so the manager has to
    // append it to its own list.
    EXPECT_EQ(*manager.Info->Items.back()->ItemName(), "new");
    ASSERT_TRUE(manager.Info->DeleteImage(Photo));
    EXPECT_TRUE(Photo->Deleted);
    // Deleting also drops the item from the manager's list; the camera's tree still holds it, as
    // the scripted item is just marked.
    EXPECT_EQ(std::count(manager.Info->Items.begin(), manager.Info->Items.end(), TWiaItem(Photo)), 0);
}

TEST_F(WiaManagerTest, SelectionWithoutDevicesIsAnInformationNotAnError)
{
    // The backend stays in place with an empty list. No dialog is answered here, since the message
    // comes instead of the selection.
    Devices->clear();
    TWiaManager manager(DeviceManager);
    EXPECT_FALSE(manager.SelectDevice(nullptr));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Unable to find any Wia devices.");
    EXPECT_EQ(Boxes[0].Type, TMsgDlgType::mtInformation);
}

// Answers the selection dialog once it is shown: picks Row and confirms, or cancels (-1).
void AnswerSelection(int Row)
{
    // Has to be called before SelectDevice, which does not return while its dialog is open. The
    // timer fires from the dialog's own event loop, when the dialog is the active modal widget.
    // Row is captured by value because this function has long returned by then.
    QTimer::singleShot(0, [Row] {
        auto* dialog = dynamic_cast<TImageDeviceSelectDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (Row < 0) {
            QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
            return;
        }
        // Rows follow the order of the device list: 0 is the fixture's camera, 1 the device a test
        // adds after it.
        dialog->DeviceList->setCurrentRow(Row);
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
}

TEST_F(WiaManagerTest, SelectingADeviceConnectsToIt)
{
    auto scanner = Item(WiaItemTypeRoot | WiaItemTypeFolder, "Root", {Item(WiaItemTypeImage, "Scan")});
    // The root's own answers, needed beside the description below: after connecting, the device's
    // type is checked as well.
    scanner->DeviceId = "scripted:scanner";
    scanner->DeviceName = "Scripted scanner";
    scanner->DeviceType = StiDeviceTypeScanner;
    Devices->push_back({{"scripted:scanner", "Scripted scanner", StiDeviceTypeScanner}, scanner});
    TWiaManager manager(DeviceManager);

    // The cancelled round comes first, so the manager is still unconnected when the second one
    // selects the scanner.
    AnswerSelection(-1);
    EXPECT_FALSE(manager.SelectDevice(nullptr));
    EXPECT_TRUE(Boxes.empty());  // a cancelled selection says nothing

    AnswerSelection(1);
    ASSERT_TRUE(manager.SelectDevice(nullptr));
    EXPECT_EQ(manager.Info->DeviceID, "scripted:scanner");
    EXPECT_EQ(manager.Info->DeviceTypeText, "Scanner");
    EXPECT_EQ(Names(manager.Info->Items), (std::vector<std::string>{"Scan"}));
    // Follows the device now connected; the camera is still in the list.
    EXPECT_FALSE(manager.IsCamera());
}

TEST_F(WiaManagerTest, HotPlugRaisesConnectedAndDisconnectedEvents)
{
    TWiaManager manager(DeviceManager);
    std::vector<std::string> seen;
    manager.OnDeviceConnected = [&](TObject*, const std::string& Id, const std::string& Name) {
        seen.push_back("connected " + Id + " " + Name);
    };
    manager.OnDeviceDisconnected = [&](TObject*, const std::string& Id, const std::string&) {
        seen.push_back("disconnected " + Id);
    };
    // Nothing has changed in the list yet, so this call must add nothing to seen.
    DeviceManager->DevicesChanged();  // the camera was there when the manager was made
    ASSERT_TRUE(manager.Connect(nullptr, "scripted:camera"));

    // Another device going leaves the connection alone but is still reported.
    Devices->push_back({{"scripted:other", "Other", StiDeviceTypeScanner}, Item(WiaItemTypeRoot, "Root")});
    // The events come from comparing the list with the one known before: one more entry is a
    // connection, one fewer a disconnection.
    DeviceManager->DevicesChanged();
    Devices->pop_back();
    DeviceManager->DevicesChanged();
    EXPECT_TRUE(manager.Info->Connected());

    // The connected device going ends the connection.
    Devices->clear();
    // This removal does two things: the event is raised, and the manager gives up its connection.
    DeviceManager->DevicesChanged();
    EXPECT_FALSE(manager.Info->Connected());
    // Exactly three events in this order; neither the first call nor the camera's presence at the
    // start leaves a trace.
    EXPECT_EQ(seen, (std::vector<std::string>{"connected scripted:other Other", "disconnected scripted:other",
                                              "disconnected scripted:camera"}));
}

TEST_F(WiaManagerTest, NewItemsAreReportedWithTheirNames)
{
    TWiaManager manager(DeviceManager);
    std::vector<std::string> seen;
    // The handler gets the item before the device's name, while RaiseEvent takes the device's name
    // first.
    manager.OnItemCreated = [&](TObject*, const std::string& Id, const std::string& Item, const std::string& Device) {
        seen.push_back(Id + " " + Item + " " + Device);
    };
    // The item need not exist in the camera's tree: its name is passed on as given.
    DeviceManager->RaiseEvent(TImageDeviceEvent::ItemCreated, "scripted:camera", "Scripted camera",
                              StiDeviceTypeDigitalCamera, "\\Root\\IMG_0009");
    EXPECT_EQ(seen, (std::vector<std::string>{"scripted:camera \\Root\\IMG_0009 Scripted camera"}));
    // Without the manager's handler the event is only logged.
    manager.OnItemCreated = nullptr;
    DeviceManager->RaiseEvent(TImageDeviceEvent::ItemCreated, "scripted:camera", "Scripted camera",
                              StiDeviceTypeDigitalCamera, "\\Root\\IMG_0010");
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(WiaManagerTest, EventsFromOtherThreadsAreHandledOnTheMainThread)
{
    TWiaManager manager(DeviceManager);
    // Starts as the id of no thread, so a handler that never ran fails the last check.
    std::thread::id handledOn;
    manager.OnDeviceConnected = [&](TObject*, const std::string&, const std::string&) {
        handledOn = std::this_thread::get_id();
    };
    std::atomic<bool> raised{false};
    std::thread service([&] {
        // Does not return until the main thread has run the handler, which is what raised then
        // reports.
        DeviceManager->RaiseEvent(TImageDeviceEvent::DeviceConnected, "scripted:camera", "Scripted camera",
                                  StiDeviceTypeDigitalCamera, {});
        raised = true;  // only once the main thread has handled it
    });
    // The main thread has to process its events here; joining straight away would leave both
    // threads waiting for each other.
    EXPECT_TRUE(ProcessEventsUntil([&] { return raised.load(); }));
    service.join();
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST_F(WiaManagerTest, ImportRoutinesReadItemsOfTheirOwn)
{
    TWiaDeviceInfo info({}, {}, {}, DeviceManager);
    info.DeviceID = "scripted:camera";
    // Just the id is set beforehand: the items are read over a connection of the routine's own and
    // put into info, the same five as in the first test.
    ASSERT_TRUE(OpenWiaDeviceItems(nullptr, info));
    EXPECT_EQ(info.Items.size(), 5u);
    EXPECT_EQ(info.Root, nullptr);  // the device info's own connection is not made

    std::string name;
    // Values that no successful read gives, so an output left untouched is noticed.
    TDateTime time = -1;
    int32_t format = -1, size = -1;
    // Read as 2 January 2025 at midnight: the third word, the day of the week, plays no part in
    // the date.
    Photo->Time = std::vector<uint16_t>{2025, 1, 3, 2};
    GetWiaItemInfo(Photo, name, time, format, size);
    EXPECT_EQ(name, "IMG_0002");
    EXPECT_DOUBLE_EQ(time, EncodeDate(2025, 1, 2));
    EXPECT_EQ(format, WiaFormatJpeg);
    EXPECT_EQ(size, 7);

    // The callback medium is now refused by SetTymed, yet the image must still load, so this
    // routine cannot depend on that answer, unlike TransferImage.
    Photo->Tymeds = {TYMED_FILE};
    int32_t loaded = 0;
    HGLOBAL block = LoadWiaItemImage(Photo, loaded);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(loaded, 7);
    GlobalFree(block);
    EXPECT_EQ(GetWiaDeviceName(CameraRoot), "Scripted camera");
}

}  // namespace
}  // namespace orbenta::testing
