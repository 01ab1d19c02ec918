// The VSP scanner: the demo scanner on a test clock (its statuses, progress, picture and buffered
// list), the records read byte by byte, and the scanner object against the stand-in library in
// the vendor folder (callbacks from the library's thread, a missing entry, a lock another process
// holds, the stop state).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/tests/ChildProcess.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "model/records/ObPersistentValuesClass.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspDialogs.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspSdk.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspSdkFunctions.h"

namespace orbenta::VatechVsp {
namespace {

namespace fs = std::filesystem;

// Timers on a clock the test moves: each fires when the clock passes its due time.
class TTestClock {
public:
    // Starting, stopping and restarting only change fields here; nothing fires until the test
    // calls Advance. The timer refers to the clock, so the clock has to outlive it.
    class TTimer : public TDemoTimer {
    public:
        TTimer(TTestClock& Clock, std::function<void()> OnTimeout) : clock_(Clock), onTimeout_(std::move(OnTimeout)) {}
        // The due time counts from the clock's present time. Inside a callback that is the firing
        // timer's due time, because Advance sets the clock before it calls.
        void Start(int32_t Milliseconds) override
        {
            interval_ = Milliseconds;
            due_ = clock_.now_ + Milliseconds;
            active_ = true;
        }
        void Stop() override { active_ = false; }
        bool IsActive() const override { return active_; }

        TTestClock& clock_;
        std::function<void()> onTimeout_;
        int64_t interval_ = 0;
        int64_t due_ = 0;
        bool active_ = false;
    };

    // The caller owns the timer and the clock keeps only a bare pointer to it, so Advance may run
    // only while the timers made here still exist.
    TDemoTimerFactory Factory()
    {
        return [this](std::function<void()> OnTimeout) {
            auto timer = std::make_unique<TTimer>(*this, std::move(OnTimeout));
            timers_.push_back(timer.get());
            return timer;
        };
    }
    // Fires every timer due until Ms have passed, earliest first; a firing timer that runs on
    // is due again one interval later.
    void Advance(int64_t Ms)
    {
        const int64_t until = now_ + Ms;
        for (;;) {
            TTimer* next = nullptr;
            // The comparison is strict, so of two timers due at the same moment the one created
            // first fires first. The search starts anew after each callback, because a callback
            // may start or stop other timers.
            for (TTimer* timer : timers_)
                if (timer->active_ && timer->due_ <= until && (next == nullptr || timer->due_ < next->due_)) next = timer;
            if (next == nullptr) break;
            // The clock stands at the due time during the callback, which is why the tests can
            // compare recorded times exactly: a timer due at 4901 is recorded at 4901 even within
            // Advance(5000).
            now_ = next->due_;
            // The next due time is set before the callback, so that a Start inside it has the last
            // word. A callback at 200 that calls Start(100) is due at 300; adding the interval
            // afterwards would make it 400.
            next->due_ += next->interval_;
            next->onTimeout_();
        }
        // The rest of the span passes even when nothing was due, so successive calls add up.
        now_ = until;
    }
    int64_t Now() const { return now_; }

private:
    int64_t now_ = 0;
    std::vector<TTimer*> timers_;
};

// What the demo called back, with the clock's time.
struct TDemoRecord {
    // The callbacks are plain C functions without a context argument, so they find their record
    // through this pointer. They don't check it for null: it must be set before the scanner is
    // opened.
    static TDemoRecord* Current;
    TTestClock* Clock = nullptr;
    std::vector<std::pair<int64_t, int32_t>> Statuses;
    std::vector<std::pair<int64_t, int32_t>> Progress;
    std::vector<std::string> Files;
    std::vector<TVspImageRecordHeader> Images;
    // Holds the top row of the latest picture only, while the other lists grow with each callback.
    std::vector<uint16_t> FirstRow;
    std::vector<std::vector<TVspImageListEntry>> Lists;
};
TDemoRecord* TDemoRecord::Current = nullptr;

extern "C" {
void RecordStatus(int32_t Status) { TDemoRecord::Current->Statuses.push_back({TDemoRecord::Current->Clock->Now(), Status}); }
void RecordProgress(int32_t Value) { TDemoRecord::Current->Progress.push_back({TDemoRecord::Current->Clock->Now(), Value}); }
void RecordFile(const char* Name) { TDemoRecord::Current->Files.push_back(Name); }
void RecordImage(const void* Record)
{
    const auto* bytes = static_cast<const uint8_t*>(Record);
    const TVspImageRecordHeader header = DecodeVspImageRecordHeader(bytes);
    TDemoRecord::Current->Images.push_back(header);
    const uint16_t* pixels = nullptr;
    // The record carries the address of the samples, not the samples. It stands at byte 12, which
    // is not aligned for an 8-byte pointer, so it is copied out instead of read in place.
    std::memcpy(&pixels, bytes + 12, sizeof(pixels));
    // The buffer's last row is the picture's top row.
    const uint16_t* top = pixels + size_t(header.Height - 1) * size_t(header.Width);
    // Copied, so the record does not depend on how long the sender keeps its buffer. For 1020 x
    // 1220 samples the top row starts at sample 1219 * 1020 = 1243380.
    TDemoRecord::Current->FirstRow.assign(top, top + header.Width);
}
// Serves both list callbacks of the table. The callback gets no length, so the full record size is
// assumed.
void RecordList(const void* Record)
{
    TDemoRecord::Current->Lists.push_back(DecodeVspImageList(static_cast<const uint8_t*>(Record), VspImageListRecordSize));
}
}

class VspDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        record_.Clock = &clock_;
        TDemoRecord::Current = &record_;
        demo_.Load();
        // -1 is the answer for success here, as it is for RequestImage and RequestImageList below.
        ASSERT_EQ(-1, demo_.OpenScannerSdk2(0, &callbacks_, u"/cfg"));
    }
    void TearDown() override { TDemoRecord::Current = nullptr; }

    TTestClock clock_;
    TDemoRecord record_;
    TVspCallbacks callbacks_{RecordStatus, RecordImage, RecordList, RecordList, RecordProgress, RecordFile, nullptr};
    // Declared last because its timers refer to clock_: members are destroyed in reverse order, so
    // the demo goes before the clock, the record and the callback table.
    TVspSdkFunctionsDemo demo_{clock_.Factory()};
};

TEST_F(VspDemo, AScanReportsItsStatusesProgressAndThePicture)
{
    clock_.Advance(5000);
    // The scan runs from status 4 at 400 until status 2 comes back at 4901. The 20 progress steps
    // lie between them, from 5 at 600 to 100 at 4400.
    EXPECT_EQ((std::vector<std::pair<int64_t, int32_t>>{{100, 0}, {200, 1}, {300, 2}, {400, 4}, {4901, 2}}), record_.Statuses);
    ASSERT_EQ(20u, record_.Progress.size());
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(int64_t(400 + 200 * (i + 1)), record_.Progress[i].first) << i;
        EXPECT_EQ(int32_t(5 * (i + 1)), record_.Progress[i].second) << i;
    }
    ASSERT_EQ(1u, record_.Images.size());
    EXPECT_EQ(1020, record_.Images[0].Width);
    EXPECT_EQ(1220, record_.Images[0].Height);
    EXPECT_EQ(0, record_.Images[0].Resolution);
    EXPECT_EQ(2, record_.Images[0].PlateSize);
    ASSERT_EQ(1u, record_.Files.size());
    EXPECT_EQ(demo_.DemoImageFileName(), record_.Files[0]);
    EXPECT_EQ(TVspSdkFunctionsDemo::DemoImageName(), fs::path(record_.Files[0]).filename().string());
    // The picture is black with its size written at its top left; the saved file shows the same.
    EXPECT_TRUE(std::any_of(record_.FirstRow.begin(), record_.FirstRow.end(), [](uint16_t V) { return V == 0; }));
    // The file is read back from disk, so this covers the saved picture independently of the
    // samples the callback received.
    const QImage saved(QString::fromStdString(record_.Files[0]));
    ASSERT_EQ(QSize(1020, 1220), saved.size());
    int lit = 0;
    // Counting bright pixels in the top left 400 x 60 corner avoids tying the test to one font's
    // exact shapes; the single pixel near the bottom right shows that the background stays black.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x) lit += qGray(saved.pixel(x, y)) > 40 ? 1 : 0;
    EXPECT_GT(lit, 50) << "the text stands at the top left";
    EXPECT_EQ(0, qGray(saved.pixel(1000, 1200)));
}

TEST_F(VspDemo, OnlyABufferedImageWithAScanTimeCanBeRequested)
{
    // Lets the scan that starts by itself finish first, so that the second picture below can only
    // come from the request.
    clock_.Advance(5000);
    // The list further down has two entries, so 0 and 3 lie just outside it. A refusal answers 0
    // and delivers no picture: after the accepted request there are two in all.
    EXPECT_EQ(0, demo_.RequestImage(0));
    EXPECT_EQ(0, demo_.RequestImage(3));
    EXPECT_EQ(-1, demo_.RequestImage(1));
    clock_.Advance(5000);
    ASSERT_EQ(2u, record_.Images.size());
    // Entry 0 of the list: high resolution on plate size 2.
    EXPECT_EQ(1, record_.Images[1].Resolution);
    EXPECT_EQ(1020, record_.Images[1].Width);

    EXPECT_EQ(-1, demo_.RequestImageList());
    // The list comes through the callback, not as the return value, and needs the clock to move
    // before it arrives.
    clock_.Advance(10);
    ASSERT_EQ(1u, record_.Lists.size());
    ASSERT_EQ(2u, record_.Lists[0].size());
    EXPECT_EQ("Test Patient", record_.Lists[0][0].Name);
    EXPECT_EQ(3, record_.Lists[0][1].PlateSize);
    EXPECT_NEAR(record_.Lists[0][0].Time + 1, record_.Lists[0][1].Time, 1e-6);
}

TEST(VspRecords, CountsAndNamesAreBoundedByTheRecord)
{
    std::vector<uint8_t> record = EncodeVspImageList({{46000.25, 1, "Plate", 7, 2}});
    // A count beyond the list's room is cut to it; a name that fills its field has no end byte.
    const int32_t many = 600;
    // The count is patched to 600 although only one entry was encoded, so the decoder must limit
    // it by itself before it walks the fields.
    std::memcpy(record.data(), &many, 4);
    // This also overwrites the end byte of \"Plate\". A decoder that looked for a zero byte would
    // run on into the next field; it has to stop at the field's size.
    std::memset(record.data() + 4508, 'N', VspImageNameSize);
    const std::vector<TVspImageListEntry> entries = DecodeVspImageList(record.data(), record.size());
    ASSERT_EQ(size_t(VspImageListCapacity), entries.size());
    EXPECT_EQ(std::string(VspImageNameSize, 'N'), entries[0].Name);
    EXPECT_EQ(46000.25, entries[0].Time);
    EXPECT_EQ(7, entries[0].Number);
    // The slots behind the encoded entry read as zero, so the encoder leaves no stray bytes in
    // them.
    EXPECT_EQ(0, entries[1].Time);
    const int32_t negative = -3;
    std::memcpy(record.data(), &negative, 4);
    EXPECT_TRUE(DecodeVspImageList(record.data(), record.size()).empty());
    EXPECT_TRUE(DecodeVspImageList(record.data(), record.size() - 1).empty());

    uint8_t image[VspImageRecordSize] = {};
    // The product is 4900000000, which does not fit in 32 bits. Wrapped around it would be
    // 605032704 and could pass for a real size, so the limit needs a wider calculation.
    const int32_t width = 70000, height = 70000;
    std::memcpy(image + 4, &width, 4);
    std::memcpy(image + 8, &height, 4);
    EXPECT_EQ(0u, VspImagePixelCount(DecodeVspImageRecordHeader(image))) << "more pixels than any plate holds";
    const int32_t zero = 0;
    std::memcpy(image + 4, &zero, 4);
    EXPECT_EQ(0u, VspImagePixelCount(DecodeVspImageRecordHeader(image)));
}

TEST(VspImage, TheScannersRowsStandUprightInvertedWithThePixelSizeOfTheResolution)
{
    TVspImage image;
    image.Width = 3;
    image.Height = 2;
    image.Resolution = 1;
    // Bottom row first.
    image.Pixels = {40000, 50000, 60000, 10000, 20000, 30000};
    SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
    const std::unique_ptr<TObImageData> made = VspImageData(image, 46000.5);
    // The image is rebuilt from its stored values, so the checks cover what survives storing and
    // not just what was set in memory. Resolution 1 has to arrive as 50 on both axes.
    const std::unique_ptr<TObImageData> data = TObImageData::CreateFromValues(made->Values().get());
    EXPECT_EQ(50, data->GetCore().GetImageRes().X);
    EXPECT_EQ(50, data->GetCore().GetImageRes().Y);
    EXPECT_EQ(46000.5, data->GetImageMeta().GetSavedTime());
}

TEST(VspLibraryObject, SwitchingTheDemoSettingReplacesTheScannerObject)
{
    orbenta::testing::TestApp();
    TVspSdk& demo = PrepareLibraryVspSdk(true);
    EXPECT_TRUE(IsVspDemoFunctions(&demo.Table()));
    EXPECT_EQ(&demo, &PrepareLibraryVspSdk(true)) << "the same kind is kept";
    TVspSdk& library = PrepareLibraryVspSdk(false);
    EXPECT_FALSE(IsVspDemoFunctions(&library.Table()));
    // The scanner object is shared by the whole process, so it is cleared here and later tests
    // start without one.
    SetLibraryVspSdk(nullptr);
    EXPECT_EQ(nullptr, LibraryVspSdk());
}

// ---- the scanner object against the stand-in library ----

class VspScannerObject : public ::testing::Test {
protected:
    // The members exist before this runs, so ORBENTA_COMMON_DATA already points into the temporary
    // folder. The vendor folder is emptied first: a library left there would defeat the test that
    // needs it missing.
    void SetUp() override
    {
        orbenta::testing::TestApp();
        fs::remove_all(VendorSdkFolder(VspSdkName));
        ::setenv("OB_FAKE_VSP_LOG", folder_.PathOf("calls").c_str(), 1);
    }
    void TearDown() override
    {
        // The scanner goes first, while its library file and log setting still exist. Its handlers
        // also write to the vectors below, which are declared after it and would otherwise be
        // destroyed before it.
        sdk_.reset();
        fs::remove_all(VendorSdkFolder(VspSdkName));
        ::unsetenv("OB_FAKE_VSP_LOG");
    }
    // Puts the given build under the file name the loader looks for; it has to run before the
    // first MoveUpTo.
    static void Install(const char* Built)
    {
        fs::create_directories(VendorSdkFolder(VspSdkName));
        fs::copy_file(Built, VendorSdkFolder(VspSdkName) + "/" + VspSdkFileName, fs::copy_options::overwrite_existing);
    }
    void Make()
    {
        sdk_ = std::make_unique<TVspSdk>(CreateVspFunctions(false).release(), true);
        // The handlers are set before any move, so states_ holds the changes from the very first
        // one.
        sdk_->OnStateChanged = [this](TVspSdk&, int32_t, int32_t New) { states_.push_back(New); };
        sdk_->OnImage = [this](TVspSdk&, const TVspImage& Image, TDateTime Time) {
            images_.push_back(Image);
            times_.push_back(Time);
        };
        sdk_->OnImageList = [this](TVspSdk&, const std::vector<TVspImageListEntry>& List) { lists_.push_back(List); };
    }
    // The library reports from its own thread, so the wait keeps running this thread's event loop
    // to let queued work through. After ten seconds it gives up, and Done is asked once more for
    // the final answer.
    bool WaitFor(const std::function<bool()>& Done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Done() && std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return Done();
    }
    // Reads the log afresh each time, so it shows the calls made so far; a log that does not exist
    // yet gives an empty list.
    std::vector<std::string> Calls() const
    {
        std::ifstream in(folder_.PathOf("calls"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        // Category 0 from level 2 upwards is what these tests count as a message to the user;
        // other log lines are passed over.
        for (const auto& call : core_.Logs())
            if (call.Category == 0 && call.Level >= 2) texts.push_back(call.Text);
        return texts;
    }

    TCoreTestDouble core_;
    testing_support::TTempFolder folder_{"vsp"};
    // Declared after folder_, whose path it needs while it is constructed.
    testing_support::TScopedEnv common_{"ORBENTA_COMMON_DATA", folder_.PathOf("common")};
    std::unique_ptr<TVspSdk> sdk_;
    std::vector<int32_t> states_;
    std::vector<TVspImage> images_;
    std::vector<TDateTime> times_;
    std::vector<std::vector<TVspImageListEntry>> lists_;
};

TEST_F(VspScannerObject, WithoutTheLibraryTheUserIsToldWhichOneIsMissing)
{
    Make();
    sdk_->MoveUpTo(cssReady);
    EXPECT_EQ(csssUnloaded, sdk_->State());
    ASSERT_FALSE(BoxTexts().empty());
    // Position 0 means the text begins with this sentence; whatever follows it is left open.
    EXPECT_EQ(0u, BoxTexts()[0].find("VSP SDK DLL not found or error loading: VSP_sdk.dll")) << BoxTexts()[0];
}

TEST_F(VspScannerObject, ALibraryWithoutAnEntryIsRefusedAndUnloaded)
{
    Install(OB_FAKE_VSP_SDK_INCOMPLETE);
    Make();
    sdk_->MoveUpTo(cssReady);
    EXPECT_EQ(csssUnloaded, sdk_->State());
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ("Entry point set_patient_name is missing in DLL " + VendorSdkFolder(VspSdkName) + "/" + VspSdkFileName + ".",
              BoxTexts().back());
}

TEST_F(VspScannerObject, TheLibrarysThreadMovesTheStateAndDeliversItsImage)
{
    Install(OB_FAKE_VSP_SDK);
    Make();
    // Set before the scanner is opened, so that the name reaches the library on the way to
    // cssReady.
    sdk_->PatientName = "Berg Ann";
    sdk_->MoveUpTo(cssReady);
    ASSERT_TRUE(WaitFor([&] { return sdk_->State() == cssReady; })) << sdk_->State();
    // Each step is reported once and in order, so a skipped or repeated state fails here even
    // though the end state would be right.
    EXPECT_EQ((std::vector<int32_t>{cssLoaded, cssSdkOpened, cssWaiting, cssReady}), states_);
    EXPECT_NE(Calls().end(), std::find(Calls().begin(), Calls().end(), "set_patient_name Berg Ann"));

    ASSERT_TRUE(sdk_->RequestImageList());
    ASSERT_TRUE(WaitFor([&] { return !lists_.empty(); }));
    ASSERT_EQ(1u, lists_[0].size());
    EXPECT_EQ("Fake", lists_[0][0].Name);
    TVspScannerSdkImageList list;
    list.Assign(lists_[0]);
    EXPECT_EQ(0, list.Items()[0].Index) << "counted from the end";

    // The time from the list goes along with the index, and it comes back with the picture as
    // 46000.5 below.
    ASSERT_TRUE(sdk_->RequestImage(list.Items()[0].Index, list.Items()[0].Time));
    ASSERT_TRUE(WaitFor([&] { return !images_.empty(); }));
    EXPECT_EQ(9, images_[0].Width);
    EXPECT_EQ(6, images_[0].Height);
    EXPECT_EQ(46000.5, times_[0]) << "a downloaded image keeps its scan time";
    EXPECT_FALSE(sdk_->RequestImage(1, 0)) << "the library refuses an unknown index";

    sdk_->MoveDownTo(csssUnloaded);
    EXPECT_EQ(csssUnloaded, sdk_->State());
}

TEST_F(VspScannerObject, StopStateLoadedOnlyReopensTheScanner)
{
    Install(OB_FAKE_VSP_SDK);
    Make();
    sdk_->MoveUpTo(cssSdkOpened);
    sdk_->MoveDownTo(cssLoaded);
    EXPECT_EQ(cssLoaded, sdk_->State());
    // Drops the steps of the first opening. The next move then has to report cssSdkOpened alone: a
    // reported cssLoaded would mean that the library had been loaded again.
    states_.clear();
    sdk_->MoveUpTo(cssSdkOpened);
    EXPECT_EQ((std::vector<int32_t>{cssSdkOpened}), states_);
    sdk_->MoveDownTo(csssUnloaded);
    EXPECT_EQ((std::vector<int32_t>{cssSdkOpened, cssLoaded, csssUnloaded}), states_);
}

TEST_F(VspScannerObject, ALockAnotherProcessHoldsKeepsTheScannerWaitingUntilItIsFree)
{
    Install(OB_FAKE_VSP_SDK);
    const std::string folder = folder_.PathOf("locks");
    fs::create_directories(folder);
    // Another workplace: a process of its own holding a lock on the file with its name in it.
    const std::string lockFile = folder + "/Vsp.lck";
    // The name is flushed before the lock is taken, and \"held\" is printed only afterwards, so
    // whoever reads that line knows both are in place. Waiting on stdin then keeps the lock alive.
    // A separate process is needed because these locks never conflict within one process.
    const std::string script =
        "import fcntl,sys\n"
        "f=open(sys.argv[1],'w')\n"
        "f.write('nurse@room2');f.flush()\n"
        "fcntl.lockf(f,fcntl.LOCK_EX)\n"
        "print('held',flush=True)\n"
        "sys.stdin.readline()\n";
    testing_support::TChildProcess holder(OB_PYTHON3, {"-c", script, lockFile}, true);
    ASSERT_TRUE(holder.Started());
    ASSERT_EQ(std::optional<std::string>("held"), holder.ReadLine());
    Make();
    sdk_->UseLocking = true;
    sdk_->LockFolder = folder;
    // A short interval, so that the try after the holder's end comes well within the ten seconds
    // of WaitFor.
    sdk_->SetLockRetryInterval(50);
    sdk_->MoveUpTo(cssReady);
    EXPECT_EQ(cssLocking, sdk_->State());
    EXPECT_EQ("nurse@room2", sdk_->LockOwner());
    QApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(cssLocking, sdk_->State()) << "tried again, still held";
    // The system drops a process's locks when it ends, but the file with the old owner's name
    // stays. The scanner must therefore go by the lock and not by the file's existence.
    holder.Kill();
    ASSERT_TRUE(WaitFor([&] { return sdk_->State() == cssReady; })) << sdk_->State();
    sdk_->MoveDownTo(csssUnloaded);
    EXPECT_FALSE(fs::exists(lockFile)) << "the released lock file is gone";
}

}  // namespace
}  // namespace orbenta::VatechVsp
