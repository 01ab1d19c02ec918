// The Cruxell scanner classes in their own library copy: the ring list record read newest first,
// the demo scanner's list and picture, the library's name in the load error, a lock another
// process holds, and the scanner left opened between acquisitions.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqCruxell/CruxellDriver.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspTexts.h"

namespace orbenta::ObDrvAcqCruxell {
namespace {

namespace fs = std::filesystem;
using namespace VatechVsp;

// A full list record whose ring position is Position, with scans in Filled slots.
std::vector<uint8_t> RingRecord(int32_t Position, const std::vector<int32_t>& Filled)
{
    // Starts from a ring of default entries, so slots missing from Filled stay empty. Name and
    // time are derived from the slot number, which lets a test trace a decoded row back to its
    // slot; 46000 keeps the time of a filled slot away from 0, the mark of an empty one.
    std::vector<TVspImageListEntry> ring(VspImageListCapacity);
    for (int32_t slot : Filled) ring[size_t(slot)] = {46000.0 + slot, 1, "slot " + std::to_string(slot), slot, 2};
    std::vector<uint8_t> record = EncodeVspImageList(ring);
    // The record begins with the ring position, so overwriting its first four bytes moves the ring
    // without touching the entries.
    std::memcpy(record.data(), &Position, sizeof(Position));
    return record;
}

TEST(CruxellRing, TheListHoldsEverySlotNewestFirstWithTheLibrarysIndex)
{
    struct TCase {
        int32_t Position;
        std::vector<int32_t> FirstIndexes;
    };
    // Position is the slot written next, and the library's index is the slot plus one. Position 3
    // therefore starts at slot 2, index 3, and runs down through 1 before wrapping to 500.
    // Positions outside 0 to 499 wrap as well: 503 reads like 3, 500 like 0, and -1 like 499,
    // whose newest slot is 498 with index 499.
    const std::vector<TCase> cases = {
        {3, {3, 2, 1, 500, 499}},
        {0, {500, 499, 498}},
        {503, {3, 2, 1, 500}},
        {500, {500, 499}},
        {-1, {499, 498}},
    };
    for (const TCase& c : cases) {
        const std::vector<uint8_t> record = RingRecord(c.Position, {0, 1, 2});
        TCruxellScannerSdkImageList list;
        list.Assign(DecodeVspImageRing(record.data(), record.size()));
        ASSERT_EQ(size_t(VspImageListCapacity), list.Items().size()) << c.Position;
        for (size_t i = 0; i < c.FirstIndexes.size(); ++i) EXPECT_EQ(c.FirstIndexes[i], list.Items()[i].Index) << c.Position << " row " << i;
        // Each row is its slot's entry.
        for (const TCruxellImageInfo& info : list.Items()) {
            // Back from the one-based index to the slot that RingRecord filled, whatever row the
            // ring order put it in.
            const int32_t slot = info.Index - 1;
            if (slot <= 2) {
                EXPECT_EQ(46000.0 + slot, info.Time);
                EXPECT_EQ("slot " + std::to_string(slot), info.Name);
            } else {
                EXPECT_EQ(0, info.Time) << "an empty slot shows no time";
            }
        }
    }
    const std::vector<uint8_t> record = RingRecord(3, {0, 1, 2});
    const std::vector<TVspImageListEntry> entries = DecodeVspImageRing(record.data(), record.size());
    // Empty slots are kept in the decoded list: 500 slots less the three filled ones leave 497
    // without a time.
    EXPECT_EQ(497, std::count_if(entries.begin(), entries.end(), [](const TVspImageListEntry& E) { return E.Time == 0; }));
    EXPECT_TRUE(DecodeVspImageRing(record.data(), record.size() - 1).empty()) << "a short record gives nothing";
}

class CruxellScanner : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        UseCruxellTexts();
        // A library left by an earlier run would let the missing-library test load it, so the
        // folder is cleared before each test as well as after it.
        fs::remove_all(VendorSdkFolder("cruxcan"));
        ::setenv("OB_FAKE_VSP_LOG", folder_.PathOf("calls").c_str(), 1);
    }
    void TearDown() override
    {
        // The scanner goes first, while its library file and the vectors its callbacks write to
        // still exist. Those vectors are declared after sdk_, so plain member destruction would
        // end them before it.
        sdk_.reset();
        fs::remove_all(VendorSdkFolder("cruxcan"));
        ::unsetenv("OB_FAKE_VSP_LOG");
    }
    static void Install()
    {
        fs::create_directories(VendorSdkFolder("cruxcan"));
        fs::copy_file(OB_FAKE_CRUXCAN_SDK, VendorSdkFolder("cruxcan") + "/cruxcan_sdk.so", fs::copy_options::overwrite_existing);
    }
    void Make(bool Demo)
    {
        // After release() the unique_ptr no longer frees the table; the scanner object is given
        // the bare pointer.
        sdk_ = std::make_unique<TCruxellScannerSdk>(CreateCruxellFunctions(Demo).release(), true);
        sdk_->OnImage = [this](TVspSdk&, const TVspImage& Image, TDateTime Time) {
            images_.push_back(Image);
            times_.push_back(Time);
        };
        sdk_->OnImageList = [this](TVspSdk&, const std::vector<TVspImageListEntry>& List) { lists_.push_back(List); };
    }
    static bool WaitFor(const std::function<bool()>& Done)
    {
        // Results arrive through Qt's event loop, so waiting has to process events instead of
        // sleeping. The steady clock keeps the 20 second limit independent of changes to the
        // system time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Done() && std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Asked once more after the loop, so a condition met by the last batch of events still
        // counts. Done is called repeatedly and should therefore only look, not change anything.
        return Done();
    }
    std::vector<std::string> Texts(int32_t MinLevel) const
    {
        std::vector<std::string> texts;
        for (const auto& call : core_.Logs())
            if (call.Level >= MinLevel) texts.push_back(call.Text);
        return texts;
    }
    size_t Count(const std::string& Call) const
    {
        std::ifstream in(folder_.PathOf("calls"));
        size_t n = 0;
        // rfind with position 0 is a prefix test, so arguments logged after the call's name do not
        // matter. The name should be complete enough: "open_scanner_sdk" would also count
        // "open_scanner_sdk2". If the log file does not exist, the first read fails and the count
        // is 0.
        for (std::string line; std::getline(in, line);) n += line.rfind(Call, 0) == 0 ? 1 : 0;
        return n;
    }

    TCoreTestDouble core_;
    testing_support::TTempFolder folder_{"cruxell"};
    // Uses folder_ in its initializer, so it must stay declared after it.
    testing_support::TScopedEnv common_{"ORBENTA_COMMON_DATA", folder_.PathOf("common")};
    std::unique_ptr<TCruxellScannerSdk> sdk_;
    std::vector<TVspImage> images_;
    std::vector<TDateTime> times_;
    std::vector<std::vector<TVspImageListEntry>> lists_;
};

TEST_F(CruxellScanner, TheDemoListsTwoScansAtTheTopOfItsRingAndDeliversTheNewestAt50Micrometres)
{
    Make(true);
    EXPECT_TRUE(IsCruxellDemoFunctions(&sdk_->Table()));
    sdk_->MoveUpTo(cssSdkOpened);
    ASSERT_TRUE(sdk_->RequestImageList());
    ASSERT_TRUE(WaitFor([&] { return !lists_.empty(); }));
    TCruxellScannerSdkImageList list;
    list.Assign(lists_[0]);
    ASSERT_EQ(500u, list.Items().size());
    // The demo's newest scan sits in the middle of the ring, at index 115, with the older one at
    // 114. The row after them has time 0, an empty slot.
    EXPECT_EQ(115, list.Items()[0].Index);
    EXPECT_EQ(114, list.Items()[1].Index);
    EXPECT_EQ("Test Patient", list.Items()[0].Name);
    EXPECT_EQ("Test Patient", list.Items()[1].Name);
    // TDateTime counts days, so the newest demo scan is dated one day ahead, and the tolerance of
    // 0.01 is a little over 14 minutes.
    EXPECT_NEAR(Now() + 1, list.Items()[0].Time, 0.01);
    EXPECT_EQ(0, list.Items()[2].Time);

    // A scan is requested by index and time together, and the same time must come back with the
    // picture.
    ASSERT_TRUE(sdk_->RequestImage(list.Items()[0].Index, list.Items()[0].Time));
    ASSERT_TRUE(WaitFor([&] { return !images_.empty(); }));
    // At 50 micrometres a pixel, 1020 by 1220 pixels make a picture of 51 by 61 mm.
    EXPECT_EQ(1020, images_[0].Width);
    EXPECT_EQ(1220, images_[0].Height);
    EXPECT_EQ(50.0, VspResolutionPixelSize(images_[0].Resolution));
    EXPECT_EQ(list.Items()[0].Time, times_[0]);
}

TEST_F(CruxellScanner, WithoutTheLibraryTheErrorNamesItsFileAndFolder)
{
    Make(false);
    // Nothing was installed, so the climb fails at loading and the scanner is expected to remain
    // unloaded.
    sdk_->MoveUpTo(cssReady);
    EXPECT_EQ(csssUnloaded, sdk_->State());
    const std::vector<std::string> boxes = Texts(2);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(0u, boxes[0].find("Cruxel SDK DLL not found or error loading: cruxcan_sdk.dll\r\n\r\n")) << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find(VendorSdkFolder("cruxcan") + "/cruxcan_sdk.so")) << boxes[0];
}

TEST_F(CruxellScanner, TheStandInLibraryIsLoadedFromTheCruxellFolderAndLogsAsCruxell)
{
    Install();
    Make(false);
    sdk_->MoveUpTo(cssReady);
    ASSERT_TRUE(WaitFor([&] { return sdk_->State() == cssReady; })) << sdk_->State();
    // Reads the log afresh on each call, which lets the same helper find the unloading message
    // written later in the test.
    const auto has = [&](const std::string& Start) {
        const std::vector<std::string> logs = Texts(0);
        return std::any_of(logs.begin(), logs.end(), [&](const std::string& T) { return T.rfind(Start, 0) == 0; });
    };
    EXPECT_TRUE(has("Loaded Cruxel SDK Dll: " + VendorSdkFolder("cruxcan") + "/cruxcan_sdk.so"));
    EXPECT_TRUE(has("Cruxell: OpenScannerSdk"));
    EXPECT_TRUE(has("Cruxell Scanner SDK state changed from"));
    EXPECT_TRUE(fs::is_directory(folder_.PathOf("common") + "/Halvernix/Orbenta/CruxellScanner"));
    sdk_->MoveDownTo(csssUnloaded);
    EXPECT_TRUE(has("Unloading Cruxel SDK DLL"));
}

TEST_F(CruxellScanner, TakenDownToOpenedTheScannerIsReadyAgainWithoutReopening)
{
    Install();
    Make(false);
    sdk_->MoveUpTo(cssReady);
    ASSERT_TRUE(WaitFor([&] { return sdk_->State() == cssReady; })) << sdk_->State();
    // Stops at the opened state between two acquisitions; the count of 0 below shows that the
    // library was not closed on the way.
    sdk_->MoveDownTo(cssSdkOpened);
    EXPECT_EQ(cssSdkOpened, sdk_->State());
    EXPECT_EQ(0u, Count("close_scanner_sdk"));
    // The library reports no new status: the one it has is asked for.
    sdk_->MoveUpTo(cssReady);
    // Checked without WaitFor: on this second climb the scanner must be ready by the time MoveUpTo
    // returns.
    EXPECT_EQ(cssReady, sdk_->State());
    EXPECT_EQ(1u, Count("open_scanner_sdk2"));
    // The patient's name is sent on each climb to ready, hence twice, although the library was
    // opened once.
    EXPECT_EQ(2u, Count("set_patient_name"));
    sdk_->MoveDownTo(csssUnloaded);
    EXPECT_EQ(1u, Count("close_scanner_sdk"));
    EXPECT_EQ(csssUnloaded, sdk_->State());
}

TEST_F(CruxellScanner, ALockAnotherProcessHoldsOnTheFolderKeepsTheSecondWorkplaceOut)
{
    Install();
    const std::string folder = folder_.PathOf("locks");
    fs::create_directories(folder);
    const std::string lockFile = folder + "/Cruxell.lck";
    // The lock is held by a child process because fcntl locks belong to a process and would not
    // conflict within this one. The script writes the owner's name, takes the lock, reports "held"
    // and then blocks on its input to stay alive.
    const std::string script =
        "import fcntl,sys\n"
        "f=open(sys.argv[1],'w')\n"
        "f.write('nurse@room2');f.flush()\n"
        "fcntl.lockf(f,fcntl.LOCK_EX)\n"
        "print('held',flush=True)\n"
        "sys.stdin.readline()\n";
    testing_support::TChildProcess holder(OB_PYTHON3, {"-c", script, lockFile}, true);
    ASSERT_TRUE(holder.Started());
    // Waits until the child really has the lock; otherwise the scanner could take it first.
    ASSERT_EQ(std::optional<std::string>("held"), holder.ReadLine());
    Make(false);
    sdk_->UseLocking = true;
    sdk_->LockFolder = folder;
    sdk_->SetLockRetryInterval(50);
    sdk_->MoveUpTo(cssReady);
    EXPECT_EQ(cssLocking, sdk_->State());
    EXPECT_EQ("nurse@room2", sdk_->LockOwner());
    const std::vector<std::string> logs = Texts(0);
    EXPECT_NE(logs.end(), std::find_if(logs.begin(), logs.end(), [&](const std::string& T) {
                  return T.rfind("Unable to Acquire lock for Cruxell scanner: " + lockFile, 0) == 0;
              }));
    // The system drops a process's fcntl locks when it ends, so a later retry gets the lock and
    // the scanner goes on to ready by itself.
    holder.Kill();
    ASSERT_TRUE(WaitFor([&] { return sdk_->State() == cssReady; })) << sdk_->State();
    sdk_->MoveDownTo(csssUnloaded);
}

}  // namespace
}  // namespace orbenta::ObDrvAcqCruxell
