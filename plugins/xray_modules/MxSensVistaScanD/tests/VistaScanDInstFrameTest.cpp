// The settings frame against the scanner installation of the test: the library's version, the
// parameter sets offered per kind and preselected by name, and what is written back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include "plugins/xray_modules/MxSensVistaScanD/VistaScanDInstFrame.h"
#include "plugins/xray_modules/MxSensVistaScanD/tests/VistaScanTestSupport.h"

namespace orbenta::MxSensVistaScanD::test {
namespace {

// Exercises the scanner's settings frame by loading a device object into its controls and reading
// or editing them. SetUp first completes the test's scanner settings, because the expected sets
// include ones that only the device check adds. A test then hands over the device through
// EditedInstance before LoadFromObject, and SaveToObject carries edits back to that same object.
// Problems surface as entries in the link's message list, which SetUp leaves empty.
class VistaScanDInstFrameTest : public VistaScanFixture {
protected:
    void SetUp() override
    {
        VistaScanFixture::SetUp();
        // The sets the device check adds are in the file.
        bool changed = false;
        ASSERT_TRUE(VistaScanLoadCfg(changed));
        // Messages raised while the settings were completed would otherwise count as the frame's
        // own in the tests that compare the list.
        link_.Messages.clear();
    }
};

TEST_F(VistaScanDInstFrameTest, TheStandardAndEndoSetsArePreselectedAndStored)
{
    TVistaScanDDevice& device = AddDevice();
    TVistaScanDInstFrame frame(nullptr);
    frame.EditedInstance = &device;
    frame.LoadFromObject();
    // The streamed front() is evaluated only when the check fails, so it never runs on an empty
    // list.
    EXPECT_TRUE(link_.Messages.empty()) << link_.Messages.front();
    EXPECT_EQ(6, frame.PageControl->count());
    ASSERT_EQ(1, frame.VersionsLb->count());
    EXPECT_EQ(QString::fromStdString(std::string(OB_FAKE_VISTASCAN_DIR) + "/libVistaScan.so: Version 5.0.1.0"),
              frame.VersionsLb->item(0)->text());
    EXPECT_EQ("IntraOral Standard (40um)", frame.Pages[vpIntraOral].ScanModeCb->currentText().toStdString());
    EXPECT_EQ("INTRA Endo (100um)", frame.Pages[vpEndo].ScanModeCb->currentText().toStdString());
    EXPECT_EQ("INTRA Occlusal (75um)", frame.Pages[vpOcclusal].ScanModeCb->currentText().toStdString());
    EXPECT_EQ("Panoramic Standard", frame.Pages[vpPanoramic].ScanModeCb->currentText().toStdString());
    EXPECT_EQ(3, frame.Pages[vpIntraOral].ScanModeCb->count());
    // No set fits this kind, so its box stays empty and the device keeps -1 as the index.
    EXPECT_EQ(0, frame.Pages[vpCephalometric].ScanModeCb->count());
    // After the load alone, without SaveToObject, the device already holds the preselected
    // indexes.
    EXPECT_EQ((std::array<int32_t, 5>{0, 2, 3, 1, -1}),
              (std::array<int32_t, 5>{device.ParamSets[0].Index, device.ParamSets[1].Index, device.ParamSets[2].Index,
                                      device.ParamSets[3].Index, device.ParamSets[4].Index}));
    EXPECT_TRUE(frame.Pages[vpPanoramic].BinningCk->isChecked());
    EXPECT_FALSE(frame.Pages[vpPanoramic].BinningCk->isEnabled());
    EXPECT_FALSE(frame.Pages[vpIntraOral].BinningCk->isChecked());
    // Listing the version and the sets must not leave the scanner library loaded.
    EXPECT_FALSE(VistaScanLoaded());
}

TEST_F(VistaScanDInstFrameTest, TheChosenSetsTheFiltersAndTheNumbersAreWrittenBack)
{
    TVistaScanDDevice& device = AddDevice();
    TVistaScanDInstFrame frame(nullptr);
    frame.EditedInstance = &device;
    frame.LoadFromObject();
    // A box position is not a set index: position 1 of the intra-oral box is stored as set 2, as
    // checked below.
    frame.Pages[vpIntraOral].ScanModeCb->setCurrentIndex(1);
    frame.Pages[vpOcclusal].NoiseFilterCk->setChecked(false);
    // The decimal comma must be understood as well as the point: "2,25" becomes 2.25.
    frame.GaussianRadiusEdit->setText("2,25");
    frame.DeviceTimeoutEdit->setText("2500");
    frame.SaveToObject();
    EXPECT_EQ(2, device.ParamSets[vpIntraOral].Index);
    EXPECT_FALSE(device.ParamSets[vpOcclusal].NoiseFilter);
    EXPECT_TRUE(device.ParamSets[vpEndo].NoiseFilter);
    EXPECT_DOUBLE_EQ(2.25, device.GaussianRadius);
    EXPECT_EQ(2500, device.DeviceTimeout);
    EXPECT_EQ(-1, device.ParamSets[vpCephalometric].Index) << "no selection leaves it";
}

// The radius box takes no text that is no number.
TEST_F(VistaScanDInstFrameTest, TheRadiusBoxRefusesWhatIsNoNumber)
{
    TVistaScanDInstFrame frame(nullptr);
    for (const char* text : {"abc", "1e308", "1.2.3", "-1"}) {
        // The validator takes its text by non-const reference and may change it, so each run gets
        // its own copy.
        QString input = text;
        int position = 0;
        EXPECT_NE(QValidator::Acceptable, frame.GaussianRadiusEdit->validator()->validate(input, position)) << text;
    }
    for (const char* text : {"1.2", "0,8", "12"}) {
        QString input = text;
        int position = 0;
        EXPECT_EQ(QValidator::Acceptable, frame.GaussianRadiusEdit->validator()->validate(input, position)) << text;
    }
}

TEST_F(VistaScanDInstFrameTest, WithoutTheScannerSoftwareTheFrameSaysSoAndListsNothing)
{
    // This has to follow SetUp, whose own settings check still needs the registry entry.
    std::filesystem::remove(folder_.PathOf("registry/HKEY_LOCAL_MACHINE.ini"));
    TVistaScanDDevice& device = AddDevice();
    TVistaScanDInstFrame frame(nullptr);
    frame.EditedInstance = &device;
    frame.LoadFromObject();
    EXPECT_EQ(std::vector<std::string>{"Unable to locate VistaScan in registry. VistaScan is not installed."},
              link_.Messages);
    EXPECT_EQ(0, frame.VersionsLb->count());
    EXPECT_EQ(0, frame.Pages[vpIntraOral].ScanModeCb->count());
}

}  // namespace
}  // namespace orbenta::MxSensVistaScanD::test
