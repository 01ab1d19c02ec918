// The settings frames and the information dialog, offscreen: the model list by the library's kind,
// seconds against milliseconds, the gamma and product-id texts, the Default buttons, and the
// information dialog's climb, which goes back only from where it started lower.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensHamamatsu/HamamatsuFrames.h"
#include "plugins/xray_modules/MxSensHamamatsu/tests/HamamatsuTestSupport.h"

namespace orbenta::MxSensHamamatsu::test {
namespace {

// Each test sets fields on a device object, lets a settings frame load them, changes controls as a
// user would, saves, and compares the device's fields again. The fixture makes the DCam and CMOS
// devices on first use, so a test can still swap the camera library beforehand, and releases them
// before the module. A frame reaches its device through EditedInstance, which is set before
// loading. The dialog test drives the global driver instead, with no device object.
class HamamatsuFramesTest : public HamamatsuFixture {
protected:
    void SetUp() override
    {
        HamamatsuFixture::SetUp();
        module_ = IntfPtr<IXRayModule>(new THamamatsuModule(&host_));
    }
    void TearDown() override
    {
        dcam_.reset();
        cmos_.reset();
        module_.reset();
        HamamatsuFixture::TearDown();
    }
    THamamatsuDevice& Dcam()
    {
        if (!dcam_) dcam_ = module_->CreateDeviceInstance(HamamatsuDeviceID);
        // The pointer is taken as TXRayDeviceInstance first and then cast down. Neither cast is
        // checked, so the id in the line above must be the one that makes this type.
        return *static_cast<THamamatsuDevice*>(static_cast<TXRayDeviceInstance*>(dcam_->GetInstanceObject()));
    }
    THamamatsuCmosUsbDevice& Cmos()
    {
        if (!cmos_) cmos_ = module_->CreateDeviceInstance(HamamatsuCmosDeviceID);
        return *static_cast<THamamatsuCmosUsbDevice*>(static_cast<TXRayDeviceInstance*>(cmos_->GetInstanceObject()));
    }
    std::vector<std::string> Items(const QComboBox* Box)
    {
        std::vector<std::string> items;
        for (int i = 0; i < Box->count(); ++i) items.push_back(Box->itemText(i).toStdString());
        return items;
    }

    MxTest::TRecordingHost host_;
    IntfPtr<IXRayModule> module_;
    IntfPtr<IXrayDeviceInstance> dcam_, cmos_;
};

TEST_F(HamamatsuFramesTest, ALibraryWithoutCcdTypesListsTheModelsAndAStoredModelSelectsItsPosition)
{
    InstallDcam(OB_FAKE_DCAM_LIB_MODELS);
    // Model numbers are not list positions: 4 selects position 1, and position 3 is saved as 5
    // below.
    Dcam().Ports[0].ModelNumber = 4;
    THamamatsuSensorCfgFrame frame(nullptr);
    frame.EditedInstance = &Dcam();
    frame.LoadFromObject();
    EXPECT_EQ((std::vector<std::string>{"C10153-01/S8981-02", "C10153-02/S8985-02", "C10153-03/S10127", "C10153-04/S10128"}),
              Items(frame.Ports[0].cbModel));
    EXPECT_EQ(1, frame.Ports[0].cbModel->currentIndex());
    frame.Ports[1].cbModel->setCurrentIndex(3);
    frame.SaveToObject();
    EXPECT_EQ(5, Dcam().Ports[1].ModelNumber);
    EXPECT_EQ(0, Dcam().Ports[1].CcdType) << "the other field stays";
}

TEST_F(HamamatsuFramesTest, ALibraryWithCcdTypesListsTheSizesAndSavesTheCcdType)
{
    // The fixture's standard library knows CCD types, and here position and stored value agree:
    // position 2 is saved as CcdType 2.
    THamamatsuSensorCfgFrame frame(nullptr);
    frame.EditedInstance = &Dcam();
    frame.LoadFromObject();
    EXPECT_EQ((std::vector<std::string>{"1500 x 1000", "1700 x 1200", "600 x  400", "1758 x 1202"}),
              Items(frame.Ports[0].cbModel));
    frame.Ports[0].cbModel->setCurrentIndex(2);
    frame.SaveToObject();
    EXPECT_EQ(2, Dcam().Ports[0].CcdType);
    EXPECT_EQ(0, Dcam().Ports[0].ModelNumber);
}

TEST_F(HamamatsuFramesTest, TimeOutsShowInWholeSecondsAndAreSavedInMilliseconds)
{
    // 3500 ms is cut to 3 s, not rounded, and comes back as 3000 ms; 45999 ms likewise becomes 45
    // s and 45000 ms. Loading and saving without an edit therefore drops the part below a second.
    Dcam().Ports[0].DriveModeTimeout = 3500;
    Dcam().Ports[1].CaptureTimeout = 45'999;
    THamamatsuSensorCfgFrame frame(nullptr);
    frame.EditedInstance = &Dcam();
    frame.LoadFromObject();
    EXPECT_EQ(3, frame.Ports[0].seTimeOut->value());
    EXPECT_EQ(45, frame.Ports[1].seCaptureTimeOut->value());
    frame.SaveToObject();
    EXPECT_EQ(3000, Dcam().Ports[0].DriveModeTimeout);
    EXPECT_EQ(45000, Dcam().Ports[1].CaptureTimeout);
}

TEST_F(HamamatsuFramesTest, AGammaThatIsNoNumberIsRefusedAndTheStoredOneKept)
{
    Dcam().Ports[0].Gamma = 0.7;
    THamamatsuSensorCfgFrame frame(nullptr);
    frame.EditedInstance = &Dcam();
    frame.LoadFromObject();
    EXPECT_EQ("0.7", frame.Ports[0].edGamma->text().toStdString());
    frame.Ports[0].edGamma->setText("abc");
    // QLineEdit::setText does not emit editingFinished, so the test emits it to stand for the user
    // leaving the field.
    emit frame.Ports[0].edGamma->editingFinished();
    EXPECT_EQ(std::vector<std::string>{"Invalid number:\r\nabc"}, TakeMessages());
    EXPECT_EQ("0.7", frame.Ports[0].edGamma->text().toStdString());
    frame.Ports[1].edGamma->setText("abc");  // not left by the user: read at saving
    // The comma counts as a decimal separator: the text is saved as 1.25.
    frame.Ports[0].edGamma->setText("1,25");
    frame.SaveToObject();
    TakeMessages();
    EXPECT_EQ(1.25, Dcam().Ports[0].Gamma);
    EXPECT_EQ(1.0, Dcam().Ports[1].Gamma) << "never the invalid sentinel";
}

TEST_F(HamamatsuFramesTest, TheDefaultButtonSetsBothPagesToTheDefaults)
{
    Dcam().Ports[1].Gain = 9;
    Dcam().Ports[1].TriggerMode = 0;
    Dcam().Ports[1].EnableMedianFilter = false;
    THamamatsuSensorCfgFrame frame(nullptr);
    frame.EditedInstance = &Dcam();
    frame.LoadFromObject();
    frame.bnDefault->click();
    frame.SaveToObject();
    // Ports[0] was never changed, so this also needs the defaults to survive the way into the
    // controls and back. A default time-out that was not a whole number of seconds would come back
    // cut and fail here.
    EXPECT_EQ(THamamatsuPortSettings{}, Dcam().Ports[0]);
    EXPECT_EQ(THamamatsuPortSettings{}, Dcam().Ports[1]);
}

TEST_F(HamamatsuFramesTest, TheProductIdIsReadAsHexadecimalWithOrWithoutItsPrefix)
{
    struct TRow {
        std::string Text;
        bool Read;
        int32_t Value;
    };
    // One prefix after the other is accepted, so 0x$ff gives 255. A bad character refuses the
    // whole text instead of ending the number, and nine hexadecimal digits are too many for 32
    // bits.
    for (const TRow& r : std::vector<TRow>{{"0x4400", true, 0x4400}, {"4400", true, 0x4400}, {"$4400", true, 0x4400},
                                           {"0X4401", true, 0x4401}, {"0x$ff", true, 0xFF}, {"", false, 0},
                                           {"44g0", false, 0}, {"123456789", false, 0}}) {
        int32_t value = 0;
        EXPECT_EQ(r.Read, ParseProductId(r.Text, value)) << r.Text;
        if (r.Read) {
            EXPECT_EQ(r.Value, value) << r.Text;
        }
    }
}

TEST_F(HamamatsuFramesTest, TheCmosFrameShowsAndSavesTheDevicesValues)
{
    Cmos().UsbProductId = 0x4400;
    Cmos().Ports[1].AcqMode = 1;
    THamamatsuCmosSensorCfgFrame frame(nullptr);
    frame.EditedInstance = &Cmos();
    frame.LoadFromObject();
    EXPECT_EQ("0x4400", frame.UsbProductIDEdit->text().toStdString());
    // The list counts from 0 and AcqMode from 1: mode 1 is entry 0, and the other port's default
    // mode 2 is entry 1.
    EXPECT_EQ(0, frame.Ports[1].IntegrationModeCombo->currentIndex());
    EXPECT_EQ(1, frame.Ports[0].IntegrationModeCombo->currentIndex());
    frame.UsbProductIDEdit->setText("$4401");
    frame.Ports[0].IntegrationTimeEdit->setText("1200");
    // One bad number does not stop the save: the other fields are still stored, this one keeps
    // 440, and a single message quotes the text.
    frame.Ports[1].IncidentThresholdEdit->setText("no number");
    frame.SaveToObject();
    EXPECT_EQ(0x4401, Cmos().UsbProductId);
    EXPECT_EQ(1200, Cmos().Ports[0].IntegrationTime);
    EXPECT_EQ(440, Cmos().Ports[1].IncidentThreshold) << "kept";
    EXPECT_EQ(std::vector<std::string>{"'no number' is not a valid integer value"}, TakeMessages());
    frame.UsbProductIDEdit->setText("zz");
    frame.SaveToObject();
    EXPECT_EQ(0x4401, Cmos().UsbProductId) << "kept";
    TakeMessages();
    frame.bnDefault->click();
    frame.SaveToObject();
    EXPECT_EQ(0x4400, Cmos().UsbProductId);
    EXPECT_EQ(TCmosPortSettings{}, Cmos().Ports[0]);
    EXPECT_EQ(TCmosPortSettings{}, Cmos().Ports[1]);
}

// The information dialog climbs to hsOpened to read the unit, and goes back to hsLoaded only when
// the driver was lower before.
TEST_F(HamamatsuFramesTest, TheInformationDialogGoesBackOnlyFromWhereItStartedLower)
{
    struct TRow {
        THamamatsuState Before;
        THamamatsuState After;
    };
    // The driver carries its state from row to row. The first two rows end at hsLoaded, not above
    // the next row's start; the row that stays at hsCapturing comes last.
    for (const TRow& r : std::vector<TRow>{{hsLoaded, hsLoaded}, {hsInitialized, hsLoaded}, {hsCapturing, hsCapturing}}) {
        GlobalHamamatsuDriver().ClimbTo(r.Before);
        ASSERT_EQ(r.Before, GlobalHamamatsuDriver().State());
        std::string unitType;
        // Execute blocks until the dialog closes, so the work inside it is queued beforehand and
        // runs from the dialog's event loop. The text is copied before the click, while the form
        // is certain to exist.
        QTimer::singleShot(0, [&] {
            auto* form = dynamic_cast<THamamatsuInfoForm*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, form);
            unitType = form->edUnitType->text().toStdString();
            EXPECT_TRUE(form->edFirmwareVersion->isReadOnly());
            form->bnClose->click();
        });
        THamamatsuInfoForm::Execute(nullptr);
        EXPECT_EQ("C10153-03", unitType);
        EXPECT_EQ(r.After, GlobalHamamatsuDriver().State()) << HamamatsuStateName(r.Before);
    }
    EXPECT_TRUE(TakeMessages().empty());
}

}  // namespace
}  // namespace orbenta::MxSensHamamatsu::test
