// The sensor's settings frame driven offscreen: its pages and captions, the values it shows and
// writes back (the track-bar mapping of the super filter, CCD38 always high resolution, texts that
// are no number), and the version lines of the capture library's files.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QTabWidget>

#include <memory>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "plugins/xray_modules/MxSensCygnus3/Cygnus3SensorCfgFrame.h"
#include "plugins/xray_modules/MxSensCygnus3/tests/Cygnus3TestSupport.h"

namespace orbenta::MxSensCygnus3::test {
namespace {

// Fixture that opens a settings frame on a real MPS device instance of the module. The tests
// change `sensor_` directly, call the frame's load or save, and compare both sides.
class Cygnus3SensorCfgFrameTest : public Cygnus3Fixture {
protected:
    void SetUp() override
    {
        // The base must run first, since it creates `module_`, which makes the device instance.
        Cygnus3Fixture::SetUp();
        instance_ = module_->CreateDeviceInstance(MpsSensorDeviceID);
        sensor_ = static_cast<TMpsSensor*>(static_cast<TXRayDeviceInstance*>(instance_->GetInstanceObject()));
        // `release()` hands the frame over to `frame_`, so the fixture is its only owner. With a
        // null parent no Qt object deletes it as well.
        frame_.reset(static_cast<TCygnus3SensorCfgFrame*>(sensor_->CreateConfigFrame(nullptr).release()));
        frame_->EditedInstance = sensor_;
    }
    void TearDown() override
    {
        // The frame goes first because its `EditedInstance` points at the sensor. The instance
        // follows while the module that made it still exists, and the base then closes the session
        // and the module.
        frame_.reset();
        instance_.reset();
        Cygnus3Fixture::TearDown();
    }
    // Looks a control up by object name at any depth, so controls on the tab pages are found too.
    // A miss is reported with its name through EXPECT, as ASSERT cannot be used in a function that
    // returns a value.
    template <class W>
    W* Find(const char* Name)
    {
        W* widget = frame_->findChild<W*>(Name);
        EXPECT_NE(nullptr, widget) << Name;
        return widget;
    }

    IntfPtr<IXrayDeviceInstance> instance_;
    TMpsSensor* sensor_ = nullptr;
    std::unique_ptr<TCygnus3SensorCfgFrame> frame_;
};

TEST_F(Cygnus3SensorCfgFrameTest, ThePagesCaptionsAndControlsOfEachSensorType)
{
    std::vector<std::string> pages;
    for (int i = 0; i < frame_->PageControl->count(); ++i) pages.push_back(frame_->PageControl->tabText(i).toStdString());
    EXPECT_EQ((std::vector<std::string>{GetLangStr(83), "CCD38", "CCD78", "CCD76"}), pages);
    EXPECT_EQ(GetLangStr(1004), Find<QCheckBox>("SimulateCk")->text().toStdString());
    EXPECT_EQ(GetLangStr(1357), Find<QCheckBox>("FullRangeCk")->text().toStdString());
    EXPECT_EQ(GetLangStr(641), Find<QGroupBox>("AcqModeGrp")->title().toStdString());
    EXPECT_EQ("High resolution sensor", Find<QCheckBox>("HiResSensor76Ck")->text().toStdString());
    EXPECT_NE(nullptr, Find<QCheckBox>("HiResSensor78Ck"));
    // Asks `findChild` directly, because `Find` would record the expected null as a failure.
    EXPECT_EQ(nullptr, frame_->findChild<QCheckBox*>("HiResSensor38Ck"));
    QSlider* sd = Find<QSlider>("SfSd38Tb");
    QSlider* am = Find<QSlider>("SfAm38Tb");
    // Positions 0 to 30 stand for an Sd of 1.0 to 4.0, and -10 to 40 below for an Am of 0% to
    // 500%.
    EXPECT_EQ(0, sd->minimum());
    EXPECT_EQ(30, sd->maximum());
    EXPECT_EQ(5, sd->pageStep());
    EXPECT_EQ(-10, am->minimum());
    EXPECT_EQ(40, am->maximum());
}

TEST_F(Cygnus3SensorCfgFrameTest, TheSuperFilterTrackBarsMapTheirPositionsBothWays)
{
    struct TCase {
        double Sd, Am;
        int SdPosition, AmPosition;
        std::string SdLabel, AmLabel;
    };
    // The 2.25 case falls between two steps: (2.25 - 1) * 10 = 12.5 goes to the even 12, shown as
    // 2.2. The last case lies beyond both bars and stops at their ends, 30 and 40.
    for (const TCase& c : {TCase{2.0, 2.0, 10, 10, "(2.0)", "(200%)"}, TCase{1.0, 0.5, 0, -5, "(1.0)", "(50%)"},
                          TCase{4.0, 0.0, 30, -10, "(4.0)", "(0%)"}, TCase{2.25, 0.9, 12, -1, "(2.2)", "(90%)"},
                          TCase{9.0, 7.0, 30, 40, "(4.0)", "(500%)"}}) {
        SCOPED_TRACE(::testing::Message() << c.Sd << " " << c.Am);
        // `SensorTypes[1]` belongs to the CCD76 page, index 0 to CCD38 and index 2 to CCD78, which
        // differs from the order of the tabs.
        sensor_->SensorTypes[1].SuperFilterSd = c.Sd;
        sensor_->SensorTypes[1].SuperFilterAm = c.Am;
        frame_->LoadFromObject();
        EXPECT_EQ(c.SdPosition, Find<QSlider>("SfSd76Tb")->value());
        EXPECT_EQ(c.AmPosition, Find<QSlider>("SfAm76Tb")->value());
        EXPECT_EQ(c.SdLabel, Find<QLabel>("SfSd76ValueLabel")->text().toStdString());
        EXPECT_EQ(c.AmLabel, Find<QLabel>("SfAm76ValueLabel")->text().toStdString());
        // Saving without touching a control still rewrites the values from the bar positions, so
        // 2.25 comes back as 2.2 and 9.0 as 4.0.
        frame_->SaveToObject();
        EXPECT_DOUBLE_EQ(c.SdPosition / 10.0 + 1, sensor_->SensorTypes[1].SuperFilterSd);
        EXPECT_DOUBLE_EQ(c.AmPosition >= 0 ? c.AmPosition / 10.0 + 1 : (c.AmPosition + 10) / 10.0,
                         sensor_->SensorTypes[1].SuperFilterAm);
    }
    // Moving a track bar updates its page's labels.
    Find<QSlider>("SfAm78Tb")->setValue(-3);
    // Position -3 gives (-3 + 10) / 10 = 0.7.
    EXPECT_EQ("(70%)", Find<QLabel>("SfAm78ValueLabel")->text().toStdString());
}

TEST_F(Cygnus3SensorCfgFrameTest, SavingWritesTheControlsBackAndKeepsTheCcd38AtHighResolution)
{
    // Starts from false so that the true expected after saving can only come from the save, the
    // CCD38 page having no box for it.
    sensor_->SensorTypes[0].HighResSensor = false;
    sensor_->AcquisitionMode = 1;
    sensor_->Gamma = 0.25;
    frame_->LoadFromObject();
    EXPECT_EQ(1, frame_->AcqModeButtons->checkedId());
    EXPECT_EQ("0.25", Find<QLineEdit>("GammaEdit")->text().toStdString());
    EXPECT_EQ("500", Find<QLineEdit>("IntegrationEdit")->text().toStdString());

    Find<QCheckBox>("HiResSensor76Ck")->setChecked(false);
    Find<QCheckBox>("EnableMedianFilter78Ck")->setChecked(true);
    // The decimal comma must be read like a point, giving 1.8 below.
    Find<QLineEdit>("FilterStrength38Edit")->setText("1,8");
    Find<QLineEdit>("MaxPowerTimeEdit")->setText("15");
    Find<QLineEdit>("HoldOffTimeEdit")->setText("five");
    Find<QLineEdit>("GammaEdit")->setText("abc");
    frame_->AcqModeButtons->button(0)->setChecked(true);
    frame_->SaveToObject();
    EXPECT_TRUE(sensor_->SensorTypes[0].HighResSensor);
    EXPECT_FALSE(sensor_->SensorTypes[1].HighResSensor);
    EXPECT_TRUE(sensor_->SensorTypes[2].EnableMedianFilter);
    EXPECT_EQ(1.8, sensor_->SensorTypes[0].NoiseFilterStrength);
    EXPECT_EQ(15, sensor_->MaxPowerTime);
    EXPECT_EQ(0, sensor_->AcquisitionMode);
    // A text that is no integer keeps the value; a decimal that is none stores the largest value.
    EXPECT_EQ(5, sensor_->HoldOffTime);
    EXPECT_EQ(1.7e308, sensor_->Gamma);
    // Both messages come from one save, so a bad text does not stop the fields after it from being
    // stored.
    EXPECT_EQ((std::vector<std::string>{"'five' is not a valid integer value", "Invalid number:\r\nabc"}), TakeMessages());
}

TEST_F(Cygnus3SensorCfgFrameTest, TheVersionLinesNameEachFileWithItsVersionNoteOrItsLack)
{
    // ASSERT ends the test here on a wrong count, since `item()` returns null for a row that does
    // not exist and the lines below dereference it.
    ASSERT_EQ(2, frame_->FileVersionsLb->count());
    // The test program's vendor folder holds neither file.
    EXPECT_EQ("libccd38if.so: (no versioninfo)", frame_->FileVersionsLb->item(0)->text().toStdString());
    EXPECT_EQ("multiccd.sys: (no versioninfo)", frame_->FileVersionsLb->item(1)->text().toStdString());
    // Here the path is that of the fake library the fixture installed, whose plugin note supplies
    // the description and the version.
    EXPECT_EQ("libccd38if.so: \"CCD38 capture library of the tests\", version 4.2.1", FileVersionText(LibraryPath()));
    // A file that exists but carries no readable note gives the same text as a missing one.
    EXPECT_EQ("multiccd.sys: (no versioninfo)", FileVersionText(folder_.WriteFile("multiccd.sys", "not an ELF file")));
}

}  // namespace
}  // namespace orbenta::MxSensCygnus3::test
