// The module, its connection and configured scanner: the image kinds and parameter sets of a
// request, the plates delivered to the host (turned, dated, with their slot), the settings, and
// the scanner installation's check when the device opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>

#include "acquisition/blocks/MxBlockCopies.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensVistaScanD/tests/VistaScanTestSupport.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensVistaScanD::test {
namespace {

TEST(VistaScanKindsTest, CategoriesScanKindsAndParameterSetsMap)
{
    const struct {
        TXrayDeviceCategory Category;
        int32_t Kind;
        uint8_t Mode;
        int32_t ParamKind;
        TXrayDeviceCategory Delivered;
    } cases[] = {
        {TXrayDeviceCategory::dtIntraOral, vkIntraOral, 0, vpIntraOral, TXrayDeviceCategory::dtIntraOral},
        {TXrayDeviceCategory::dtIntraOral, vkIntraOral, 2, vpEndo, TXrayDeviceCategory::dtIntraOral},
        {TXrayDeviceCategory::dtIntraOral, vkIntraOral, 1, vpIntraOral, TXrayDeviceCategory::dtIntraOral},
        {TXrayDeviceCategory::dtPan, vkPanoramic, 2, vpPanoramic, TXrayDeviceCategory::dtPan},
        {TXrayDeviceCategory::dtCeph, vkCephalometric, 0, vpCephalometric, TXrayDeviceCategory::dtCeph},
        {TXrayDeviceCategory::dtTomo, vkTomographic, 0, vpPanoramic, TXrayDeviceCategory::dtTomo},
        {TXrayDeviceCategory::dtOcclusal, vkOcclusal, 0, vpOcclusal, TXrayDeviceCategory::dtOcclusal},
        {TXrayDeviceCategory::dtColor, vkIntraOral, 0, vpIntraOral, TXrayDeviceCategory::dtIntraOral},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Category));
        EXPECT_EQ(c.Kind, CategoryToScanKind(c.Category));
        EXPECT_EQ(c.ParamKind, ParamKindForScan(c.Kind, c.Mode));
        EXPECT_EQ(c.Delivered, ScanKindToCategory(c.Kind));
    }
    // A scan kind outside the known ones gives -1 instead of falling back to some set.
    EXPECT_EQ(-1, ParamKindForScan(9, 0));
}

TEST(VistaScanKindsTest, ASlotTextNeedsExactlyOneBit)
{
    // The mask's single set bit gives the slot, counted from one: 4 is bit 2, so slot "3". A mask
    // of 6 has two bits and names no single slot, so the text is empty, as it is for 0.
    EXPECT_EQ("3", SlotText(4));
    EXPECT_EQ("1", SlotText(1));
    EXPECT_EQ("", SlotText(6));
    EXPECT_EQ("", SlotText(0));
}

class VistaScanDModuleTest : public VistaScanFixture {
protected:
    // A plate scanned through the connection at the module's Category in Mode; the host's images.
    void ScanThroughConnection(TXrayDeviceCategory Category, uint8_t Mode, const std::string& Plate,
                               const std::string& Features = "features 0 0")
    {
        // The script has to be complete before DoStartXray, because the scan runs inside that
        // call.
        std::vector<std::string> script = OnePlatePasses();
        script.push_back(Plate);
        script.push_back(Features);
        Script(script);
        Module().DeviceCategory = Category;
        // A failed ASSERT leaves only this helper, not the calling test, so callers check the
        // number of images before they look at one.
        ASSERT_TRUE(Module().DoPrepareXray());
        Connection().DoStartXray(Mode, 0);
    }
    TPicture Delivered(size_t Index)
    {
        // at() throws if the image was never delivered; the picture returned is a copy,
        // independent of the host's record.
        const std::string& bytes = host_.Images.at(Index).Bytes;
        return PictureOf(bytes.data());
    }
};

TEST_F(VistaScanDModuleTest, TheModuleNamesItselfAndItsConnection)
{
    EXPECT_EQ("VistaScan (Direct)", module_->GetModuleName());
    EXPECT_EQ("VSCD", module_->GetModuleCode());
    EXPECT_EQ(2, module_->GetXrayTriggerMode());
    EXPECT_EQ(0, module_->GetPollMode());
    ASSERT_EQ(1, module_->GetDeviceInfoCount());
    const IntfPtr<IXRayDeviceInfo> connection = module_->GetDeviceInfo(0);
    EXPECT_EQ("VistaScan", connection->GetDeviceName());
    EXPECT_EQ("VistaScan", connection->GetDeviceID());
    bool forced = true, byDefault = true;
    EXPECT_TRUE(connection->GetMultiImageSupport(forced, byDefault));
    EXPECT_FALSE(connection->GetAutoAcquireSupport(forced, byDefault));
    EXPECT_TRUE(connection->SupportsQuickXray());
    EXPECT_TRUE(connection->SupportsMultiXray());
    EXPECT_FALSE(connection->GetExposureSoundSupport());
    EXPECT_TRUE(Module().MakeDeviceInstance("VistaScan") != nullptr);
    // The device ID is compared with its case: a different spelling yields no instance.
    EXPECT_TRUE(Module().MakeDeviceInstance("vistascan") == nullptr);
}

// Each kind's plate reaches the host upright: the intra-oral scan turned a quarter clockwise,
// the others half, and the two-slot model's not at all.
TEST_F(VistaScanDModuleTest, PlatesAreDeliveredUprightForEachKindAndModel)
{
    // The intra-oral kind appears twice because the turn depends on the model too: "features 12 0"
    // selects the two-slot model, whose plate must arrive unturned.
    const struct {
        TXrayDeviceCategory Category;
        const char* Plate;
        const char* Features;
        double DeviceFactor;
    } cases[] = {
        {TXrayDeviceCategory::dtIntraOral, "plate p1 6 4 1 40000 40000 4 2026 3 4 5 6 7", "features 0 0", 1.0},
        {TXrayDeviceCategory::dtPan, "plate p1 6 4 2 40000 40000 4 2026 3 4 5 6 7", "features 0 0", 0.0},
        {TXrayDeviceCategory::dtIntraOral, "plate p1 6 4 0 40000 40000 4 2026 3 4 5 6 7", "features 12 0", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Plate + std::string(" ") + c.Features);
        // The host collects images across the loop, so without clearing, the count of one and
        // index 0 would refer to earlier cases.
        host_.Images.clear();
        AddDevice();
        // Unfiltered, so that the picture's steps stay as they are.
        VistaScanState().ParamSets[vpIntraOral] = {0, false};
        VistaScanState().ParamSets[vpPanoramic] = {1, false};
        ScanThroughConnection(c.Category, 0, c.Plate, c.Features);
        ASSERT_EQ(1u, host_.Images.size()) << ::testing::PrintToString(link_.Messages);
        const TPicture picture = Delivered(0);
        // The size is 6 x 4 even for the quarter turn, so the script's size is that of the upright
        // picture.
        EXPECT_EQ(6, picture.Width);
        EXPECT_EQ(4, picture.Height);
        // Grey values that rise row by row expose a wrong turn or a mirrored picture, which the
        // size alone could not.
        EXPECT_TRUE(RisesInReadingOrder(picture)) << ::testing::PrintToString(picture.Rows);
        // The script gives the pixel size in nanometres: 1,000,000,000 / 40000 = 25000 pixels per
        // metre.
        EXPECT_EQ(25000, picture.XPels);
        const TMxImageRecord& record = host_.Images[0].Record;
        EXPECT_EQ(MxFormatDib, record.Format);
        EXPECT_EQ(static_cast<uint8_t>(c.Category), record.Category);
        // The record carries no pixel size of its own; the flag sends the host to the resolution
        // in the bitmap header, hence the 0.0 below.
        EXPECT_TRUE(record.PixelSizeFromBitmap);
        EXPECT_DOUBLE_EQ(0.0, record.PixelSizeX);
        EXPECT_DOUBLE_EQ(c.DeviceFactor, record.DeviceFactor);
        EXPECT_EQ(EncodeDateTime(2026, 3, 4, 5, 6, 7, 0), record.AcquisitionTime);
        // The plate's slot mask is 4, the number before the date, and comes out as slot 3.
        EXPECT_STREQ("3", record.Notes);
        EXPECT_DOUBLE_EQ(1.0, record.Highlight);
        EXPECT_EQ(as_idle, Connection().AcquireState);
    }
}

TEST_F(VistaScanDModuleTest, ATomographicScanUsesThePanoramicSetAndIsDeliveredAsTomographic)
{
    AddDevice();
    VistaScanState().ParamSets[vpPanoramic].Index = 1;
    ScanThroughConnection(TXrayDeviceCategory::dtTomo, 0, "plate p1 6 4 2 40000 40000 3 0 0 0 0 0 0");
    // The library counts sets from one, so the panoramic index 1 is opened as 2.
    EXPECT_TRUE(Contains(Calls(), "Open_Scanner 2"));
    ASSERT_EQ(1u, host_.Images.size());
    EXPECT_EQ(static_cast<uint8_t>(TXrayDeviceCategory::dtTomo), host_.Images[0].Record.Category);
    // Sharing the panoramic set must not change the category of the module itself.
    EXPECT_EQ(TXrayDeviceCategory::dtTomo, Module().DeviceCategory);
    // Two slots: no slot text; no valid date: the time of the delivery.
    EXPECT_STREQ("", host_.Images[0].Record.Notes);
    // TDateTime counts in days, so 1.0 / 24 / 60 allows one minute of difference.
    EXPECT_NEAR(orbenta::Now(), host_.Images[0].Record.AcquisitionTime, 1.0 / 24 / 60);
}

TEST_F(VistaScanDModuleTest, TheQuickModeUsesTheEndoSetAndTheMultiModesScanMany)
{
    AddDevice();
    VistaScanState().ParamSets[vpIntraOral].Index = 0;
    VistaScanState().ParamSets[vpEndo].Index = 2;
    // Mode 2 alone takes the endo set, index 2, opened as 3. The others take the intra-oral set,
    // index 0, opened as 1, and modes 1 and 3 also preselect "Scan many".
    const struct {
        uint8_t Mode;
        const char* Opened;
        bool ScanMany;
    } cases[] = {{2, "Open_Scanner 3", false}, {0, "Open_Scanner 1", false}, {1, "Open_Scanner 1", true},
                 {3, "Open_Scanner 1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        // Each mode needs a fresh log, since the first entry is taken as this mode's open call.
        std::filesystem::remove(folder_.PathOf("calls.log"));
        // Starting from the opposite value makes the check fail if the dialog never appears.
        bool scanMany = !c.ScanMany;
        // The callback is armed before the start because DoStartXray blocks in the modal dialog.
        // No plate is scripted, so the click is what ends the scan.
        WhenDialogShows([&](TVistaScannerForm& Form) {
            scanMany = Form.ScanManyCk->isChecked();
            Form.CloseBtn->click();
        });
        Script({"status 04000000"});
        Module().DeviceCategory = TXrayDeviceCategory::dtIntraOral;
        Module().DoPrepareXray();
        Connection().DoStartXray(c.Mode, 0);
        EXPECT_EQ(c.Opened, Calls().at(0));
        EXPECT_EQ(c.ScanMany, scanMany);
    }
}

TEST_F(VistaScanDModuleTest, AKindWithoutAParameterSetIsNotScanned)
{
    AddDevice();
    Script({"status 04000000"});
    // The test picks no set and skips DoPrepareXray, so the start must end with the message alone:
    // the library sees no call and the state returns to idle.
    Connection().DoStartXray(0, 0);
    EXPECT_EQ(std::vector<std::string>{"Cannot scan images: VistaScan device mode is not set"}, link_.Messages);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(as_idle, Connection().AcquireState);
}

TEST_F(VistaScanDModuleTest, SettingsKeepTheirKeysAndARadiusThatIsNoNumberReadsAsTheDefault)
{
    TVistaScanDDevice& device = AddDevice();
    TMemIniFile ini(folder_.PathOf("settings.ini"));
    device.ParamSets[vpEndo] = {4, false};
    device.GaussianRadius = 2.5;
    device.DeviceTimeout = 3000;
    device.SaveSettings(ini);
    const std::string section = device.GetSectionName();
    EXPECT_EQ("4", ini.ReadString(section, "VistaScanEScanMode", ""));
    EXPECT_EQ("0", ini.ReadString(section, "VistaScanENoiseFilter", ""));
    // A kind without a chosen set is still written, as -1, rather than left out.
    EXPECT_EQ("-1", ini.ReadString(section, "VistaScanCScanMode", ""));
    EXPECT_EQ("2.5", ini.ReadString(section, "VistaScanGaussianRadius", ""));
    EXPECT_EQ("3000", ini.ReadString(section, "VistaScanDeviceTimeout", ""));
    // Saving writes no key for the lock switch.
    EXPECT_FALSE(ini.ValueExists(section, "VistaScanEnableLocking"));

    const struct {
        const char* Text;
        double Radius;
    } radii[] = {{"1,5", 1.5}, {"0.8", 0.8}, {"abc", 1.2}, {"", 1.2}};
    for (const auto& r : radii) {
        ini.WriteString(section, "VistaScanGaussianRadius", r.Text);
        // Resetting first keeps the radius of the previous row from passing as this row's result.
        device.InitDefaults();
        device.LoadSettings(ini);
        EXPECT_DOUBLE_EQ(r.Radius, device.GaussianRadius) << r.Text;
        // The other settings must still load when the radius text is unusable.
        EXPECT_EQ(4, device.ParamSets[vpEndo].Index);
    }
}

// Opening the device checks the scanner installation: the sets it lacked are added, the cleaned
// choices are kept in the scanner's own settings (never beside the module), the lock is named.
TEST_F(VistaScanDModuleTest, OpeningTheDeviceChoosesTheSetsAndKeepsTheChoices)
{
    TVistaScanDDevice& device = AddDevice();
    device.EnableLocking = true;
    ASSERT_TRUE(device.DoOpenDevice());
    EXPECT_EQ(2, device.ParamSets[vpEndo].Index);
    // The choice reaches the global state used by the scan as well as the device object.
    EXPECT_EQ(3, VistaScanState().ParamSets[vpOcclusal].Index);
    // The settings are read anew from the file, which proves that opening the device has written
    // them.
    const TMemIniFile kept(MxModuleBase::ModuleIniFileName());
    EXPECT_EQ("2", kept.ReadString(device.GetSectionName(), "VistaScanEScanMode", "")) << MxModuleBase::ModuleIniFileName();
    // rfind with start position 0 can match only at the very beginning, so 0 means the name starts
    // with this prefix.
    EXPECT_EQ(0u, Connection().LockName.rfind("VistaScan-", 0)) << Connection().LockName;
    device.EnableLocking = false;
    // Opening again with locking off must clear the name left by the first opening.
    ASSERT_TRUE(device.DoOpenDevice());
    EXPECT_EQ("", Connection().LockName);
}

TEST_F(VistaScanDModuleTest, TheOldProgramsSettingsBecomeAScanner)
{
    TMemIniFile old(folder_.PathOf("old.ini"));
    old.WriteString("Xray", "VistaScanPScanMode", "1");
    old.WriteString("Xray", "VistaScanGaussianRadius", "0,9");
    old.WriteString("Xray", "VistaScanEnableLocking", "1");
    // No device is added beforehand: loading the old settings has to create the one instance
    // itself.
    Module().LoadLegacySettings(nullptr, old, "");
    ASSERT_EQ(1, module_->GetDeviceInstanceCount());
    auto* device = static_cast<TVistaScanDDevice*>(
        static_cast<MxModuleBase::TXRayDeviceInstance*>(module_->GetDeviceInstance(0)->GetInstanceObject()));
    EXPECT_EQ(1, device->ParamSets[vpPanoramic].Index);
    EXPECT_DOUBLE_EQ(0.9, device->GaussianRadius);
    // The old file says 1, yet the lock switch is not taken over.
    EXPECT_FALSE(device->EnableLocking);
}

}  // namespace
}  // namespace orbenta::MxSensVistaScanD::test
