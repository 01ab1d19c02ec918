// The Ajat module in this program over SANE's real test scanner (enabled in a SANE configuration of
// the test program's own): the connection type, the device's keys, an acquisition that ends when
// the source lets the scan go, a missing source, a second opening while the source is enabled, and
// a connection closed while the request waits.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>

#include <algorithm>
#include <string>
#include <vector>

#include "acquisition/imagedevices/tests/SaneTestConfig.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/xray_modules/MxSensAjat/AjatModule.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxSensAjat {
namespace {

// Gives each test a new module with a recording host and link. The scan engine is shared by the
// whole process, so the fixture also has to drop it between tests.
class AjatModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orbenta::testing::UseTestScanners("Color", "Grid"); }
    void SetUp() override
    {
        // The application object has to exist before the widgets and the event loop that the tests
        // use.
        orbenta::testing::TestApp();
        // The library gets its link before the module is made, so messages and log lines from the
        // first call on can be checked in link_.
        MxModuleBase::InitModuleLibrary(nullptr, &link_, {});
        module_ = IntfPtr<IXRayModule>(new TAjatModule(&host_));
    }
    void TearDown() override
    {
        module_.reset();
        // Drops the engine together with the source name, transfer mode and callbacks this test
        // set, so the next test starts with a new one.
        FreeTwainManager();
        MxModuleBase::ExitModuleLibrary();
    }
    TAjatDevice& DeviceOf(const IntfPtr<IXrayDeviceInstance>& Instance)
    {
        // The casts go down by way of TXRayDeviceInstance and check nothing at run time, so
        // Instance must be one that this module created.
        return *static_cast<TAjatDevice*>(static_cast<TXRayDeviceInstance*>(Instance->GetInstanceObject()));
    }
    // A configured device on Source, active, its connection opened.
    IntfPtr<IXrayDeviceInstance> OpenDevice(const std::string& Source, bool Fixed, double PixelSize)
    {
        EXPECT_TRUE(module_->OpenModule());
        IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("Ajat");
        TAjatDevice& device = DeviceOf(instance);
        device.SourceName = Source;
        device.UseFixedPixelSize = Fixed;
        device.FixedPixelSize = PixelSize;
        // Activation comes before opening, because DoOpenConnection takes the source name from the
        // active device. A name set on the device later would not reach the engine until the next
        // opening.
        instance->Activate();
        EXPECT_TRUE(instance->GetDeviceInfo()->OpenConnection());
        return instance;
    }
    // Compares whole lines, at any place in the log; a line that merely contains the text does not
    // count.
    bool Logged(const std::string& Line) const
    {
        return std::find(link_.Log.begin(), link_.Log.end(), Line) != link_.Log.end();
    }

    // Module and library hold pointers to the host and the link, so both are declared before
    // module_ and outlive it.
    MxTest::TRecordingLink link_;
    MxTest::TRecordingHost host_;
    IntfPtr<IXRayModule> module_;
};

TEST_F(AjatModuleTest, OneConnectionForPanoramicAndCephalometricImagesOnly)
{
    EXPECT_EQ("Ajat", module_->GetModuleName());
    EXPECT_EQ("Ajat", module_->GetModuleCode());
    EXPECT_EQ(1, module_->GetModuleOpenMode());
    EXPECT_EQ(1, module_->GetDeviceStartMode());
    EXPECT_FALSE(module_->GetUsesAllDevices());
    EXPECT_EQ(0, module_->GetPollMode());
    EXPECT_EQ(2, module_->GetXrayTriggerMode());
    ASSERT_EQ(1, module_->GetDeviceInfoCount());
    const IntfPtr<IXRayDeviceInfo> connection = module_->GetDeviceInfo(0);
    EXPECT_EQ("Ajat", connection->GetDeviceName());
    EXPECT_EQ("Ajat X-ray", connection->GetDescription());
    EXPECT_EQ("Ajat", connection->GetDeviceID());
    // Compared as a whole, so an additional category would fail the test as much as a missing one.
    EXPECT_EQ(CategoryBit(TXrayDeviceCategory::dtPan) | CategoryBit(TXrayDeviceCategory::dtCeph),
              connection->GetSupportedCategories());
    // Devices are created by their name; the description "Ajat X-ray" gives none.
    EXPECT_FALSE(module_->CreateDeviceInstance("Ajat X-ray"));
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("Ajat");
    ASSERT_TRUE(instance);
    EXPECT_EQ("", DeviceOf(instance).SourceName);
    EXPECT_DOUBLE_EQ(100.0, DeviceOf(instance).FixedPixelSize);
    EXPECT_FALSE(DeviceOf(instance).UseFixedPixelSize);
}

TEST_F(AjatModuleTest, ThePixelSizeIsStoredWithAPointAndReadWithEitherSeparator)
{
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("Ajat");
    TAjatDevice& device = DeviceOf(instance);
    device.SourceName = "test:1";
    device.FixedPixelSize = 12.5;
    device.UseFixedPixelSize = true;
    TMemIniFile ini("");
    device.SaveSettings(ini);
    const std::string section = device.GetSectionName();
    EXPECT_EQ("test:1", ini.ReadString(section, "SourceName", ""));
    // Reads the raw text, since the separator in the file matters here and not just the number.
    EXPECT_EQ("12.5", ini.ReadString(section, "FixedPixelSz", ""));
    EXPECT_TRUE(ini.ReadBool(section, "UseFixedPixSz", false));
    struct TCase {
        const char* Stored;
        double Expected;
    };
    // A text that is no number falls back to 100, while "0" is a valid size and must not be
    // mistaken for a missing one.
    for (const TCase& c : std::vector<TCase>{{"12,5", 12.5}, {"12.5", 12.5}, {"abc", 100.0}, {"0", 0.0}}) {
        ini.WriteString(section, "FixedPixelSz", c.Stored);
        // Back to the defaults before each load, so that the second 12.5 cannot be left over from
        // the first.
        device.InitDefaults();
        device.LoadSettings(ini);
        EXPECT_DOUBLE_EQ(c.Expected, device.FixedPixelSize) << c.Stored;
    }
    // The loop rewrote only the size key, so these two values come from what SaveSettings stored
    // above.
    EXPECT_EQ("test:1", device.SourceName);
    EXPECT_TRUE(device.UseFixedPixelSize);
}

TEST_F(AjatModuleTest, TheRequestReturnsWithTheScannedImageAtTheFixedPixelSize)
{
    const IntfPtr<IXrayDeviceInstance> instance = OpenDevice("test:0", true, 85.0);
    module_->SetDeviceCategory(TXrayDeviceCategory::dtPan);
    // Returns only after the source is disabled again, so the image can be checked right away with
    // no further event processing.
    instance->GetDeviceInfo()->StartXray(0, 0);
    ASSERT_EQ(1u, host_.Images.size()) << ::testing::PrintToString(link_.Messages);
    const MxTest::TReceivedImage& image = host_.Images.front();
    EXPECT_EQ(MxFormatDib, image.Record.Format);
    // The record itself carries size 0 and refers to the bitmap; the fixed 85 micrometres show
    // only in the header below, as 1000000 / 85 rounded to 11765.
    EXPECT_TRUE(image.Record.PixelSizeFromBitmap);
    EXPECT_DOUBLE_EQ(0.0, image.Record.PixelSizeX);
    EXPECT_DOUBLE_EQ(-1.0, image.Record.DeviceFactor);
    EXPECT_EQ(static_cast<uint8_t>(TXrayDeviceCategory::dtPan), image.Record.Category);
    // The delivered bytes begin with the bitmap header itself, with no file header before it.
    const auto* info = static_cast<const TBitmapInfoHeader*>(static_cast<const void*>(image.Bytes.data()));
    EXPECT_EQ(11765, info->biXPelsPerMeter);
    EXPECT_EQ(11765, info->biYPelsPerMeter);
    // The test scanner's grid in colour is gray everywhere: an 8-bit image.
    EXPECT_EQ(8, info->biBitCount);
    EXPECT_TRUE(Logged("Converting to grayscale"));
    EXPECT_TRUE(Logged("Acquire"));
    // The source let go after its image: the request is over and the device idle.
    EXPECT_EQ(as_idle, instance->GetAcquireState());
    // The expected value stands first, so this reads as a state of at most tsSourceMgrOpened: the
    // source is closed, though the source manager may still be open.
    EXPECT_GE(TTwainState::tsSourceMgrOpened, TwainManager().State());
    EXPECT_FALSE(static_cast<TTwainConnection*>(instance->GetDeviceInfo()->GetConnectionObject())->WaitingForSource());
}

TEST_F(AjatModuleTest, AMissingSourceIsNamedAndTheRequestEndsAtOnce)
{
    const IntfPtr<IXrayDeviceInstance> instance = OpenDevice("Ajat PAN", false, 100.0);
    // The engine stays below tsSourceEnabled, so DoStartXray returns without entering its loop. If
    // it waited here, no state change would come to end it and the test would hang.
    instance->GetDeviceInfo()->StartXray(0, 0);
    EXPECT_TRUE(host_.Images.empty());
    ASSERT_FALSE(link_.Messages.empty());
    EXPECT_EQ("TWAIN source 'Ajat PAN' is not available", link_.Messages.front());
    EXPECT_EQ(as_idle, instance->GetAcquireState());
}

TEST_F(AjatModuleTest, ASecondOpeningWhileTheSourceIsEnabledOnlyLogs)
{
    const IntfPtr<IXrayDeviceInstance> instance = OpenDevice("test:0", false, 100.0);
    auto& connection = *static_cast<TTwainConnection*>(instance->GetDeviceInfo()->GetConnectionObject());
    THvxTwainManager& manager = TwainManager();
    // Enables the source directly on the engine, so no request is waiting and no wait loop runs
    // while the second opening is tried.
    manager.OpenToState(TTwainState::tsSourceEnabled);
    ASSERT_EQ(TTwainState::tsSourceEnabled, manager.State());
    // Both values differ from what OpenDevice set. An opening that bound the engine again would
    // bring back "test:0" and TWSX_MEMORY, and the checks below would show it.
    manager.SourceName = "kept";
    manager.RequestedTransferMechanism = TWSX_NATIVE;
    EXPECT_TRUE(connection.DoOpenConnection());
    EXPECT_TRUE(Logged("Source already enabled"));
    EXPECT_EQ("kept", manager.SourceName);
    EXPECT_EQ(TWSX_NATIVE, manager.RequestedTransferMechanism);
    // Lets the source go by hand, as no request is there to see the scan through.
    manager.CloseToState(TTwainState::tsSourceMgrLoaded);
}

TEST_F(AjatModuleTest, ClosingTheConnectionWhileTheRequestWaitsEndsTheWait)
{
    const IntfPtr<IXrayDeviceInstance> instance = OpenDevice("test:0", false, 100.0);
    // Held for the whole test: the queued call refers to this variable, and StartXray runs that
    // call inside its wait loop before it returns.
    const IntfPtr<IXRayDeviceInfo> connection = instance->GetDeviceInfo();
    // Queued before the source's own notification: the host closes the connection first.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { connection->CloseConnection(true); }, Qt::QueuedConnection);
    connection->StartXray(0, 0);
    // The level DoCloseConnection asks for. It is reached from inside the loop, and the same call
    // then ends the wait.
    EXPECT_EQ(TTwainState::tsSourceMgrLoaded, TwainManager().State());
    EXPECT_TRUE(host_.Images.empty());
    // Idle is set by the falling states, which still reach the connection because its callbacks
    // are cleared only after the engine has stepped down.
    EXPECT_EQ(as_idle, instance->GetAcquireState());
    // The source's late notification finds no enabled source.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host_.Images.empty());
}

TEST_F(AjatModuleTest, TheFrameRefusesAPixelSizeThatIsNoNumberAndKeepsThePreviousOne)
{
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("Ajat");
    TAjatDevice& device = DeviceOf(instance);
    device.FixedPixelSize = 12.5;
    device.UseFixedPixelSize = true;
    TTwainDriverCfgFrame frame(nullptr);
    // Set by hand, as no dialog surrounds the frame; without an edited device both loading and
    // saving return without doing anything.
    frame.EditedInstance = &device;
    frame.LoadFromObject();
    EXPECT_EQ("12.5", frame.edPixelSize->text().toStdString());
    EXPECT_TRUE(frame.cbFixedPixelSize->isChecked());
    frame.edPixelSize->setText("abc");
    // setText does not emit editingFinished, so the check a user would set off by leaving the
    // field is called directly.
    frame.AcceptPixelSizeText();
    EXPECT_EQ("12.5", frame.edPixelSize->text().toStdString());
    ASSERT_FALSE(link_.Messages.empty());
    EXPECT_EQ("Invalid number:\r\nabc", link_.Messages.back());
    // The same bad text again, this time met by the save itself: the device keeps 12.5 instead of
    // getting 0 or 100.
    frame.edPixelSize->setText("abc");
    frame.SaveToObject();
    EXPECT_DOUBLE_EQ(12.5, device.FixedPixelSize);
    frame.edPixelSize->setText("85,5");
    frame.SaveToObject();
    EXPECT_DOUBLE_EQ(85.5, device.FixedPixelSize);
    // An empty field is no error: it resets the size to 100, in place of the 85.5 saved just
    // before.
    frame.edPixelSize->setText("");
    frame.cbSource->setEditText("test:1");
    // Closing a list that was not open must leave the typed name alone; the save below reads it.
    frame.cbSource->hidePopup();
    frame.SaveToObject();
    EXPECT_DOUBLE_EQ(100.0, device.FixedPixelSize);
    EXPECT_EQ("test:1", device.SourceName);
    // The list of sources: SANE's test scanners; closed without a choice, the text stays.
    frame.cbSource->setEditText("mine");
    frame.cbSource->showPopup();
    ASSERT_EQ(2, frame.cbSource->count());
    EXPECT_EQ("test:0", frame.cbSource->itemText(0).toStdString());
    frame.cbSource->hidePopup();
    EXPECT_EQ("mine", frame.cbSource->currentText().toStdString());
}

}  // namespace
}  // namespace orbenta::MxSensAjat
