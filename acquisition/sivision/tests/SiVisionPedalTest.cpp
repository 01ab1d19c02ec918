// The camera as a pedal source: pedal bits from the foot controller and from the camera picked up
// and put down (with their delays on a clock of the test's), opening and closing the source, and
// the camera selection dialog.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "acquisition/sivision/SiVisionCfgDlg.h"
#include "acquisition/sivision/SiVisionPedal.h"
#include "acquisition/sivision/tests/SiVisionTestSupport.h"
#include "foundation/settings/ProgramSettings.h"

namespace orbenta::testing {
namespace {

using S = TSiVisionState;

class SiVisionPedalTest : public SiVisionTest {
protected:
    void SetUp() override
    {
        SiVisionTest::SetUp();
        Settings.SiVisionCamID = "cam-1";
        Settings.SiVisionCamName = "Camera One";
        Settings.SiVisionCamOnDelay = 500;
    }
    const TSironaSiVisionDriver& Driver() const { return *SharedSiVisionDriver(); }
    // Opens the source and waits for the mounted camera.
    void Open(TO3SiVisionDriver& Pedal)
    {
        Pedal.SetLive(true);
        ASSERT_TRUE(WaitForState(Driver(), S::siDeviceMounted));
    }

    TProgramSettings Settings;
    int64_t Now = 10000;
};

TEST_F(SiVisionPedalTest, PickUpIsReportedAfterItsDelayAndThePutDownAfterIt)
{
    TO3SiVisionDriver pedal(Settings, [this] { return Now; });
    Open(pedal);
    Server->PickUp(true);
    ASSERT_TRUE(WaitForState(Driver(), S::siDeviceActived));
    Now += 100;  // put down within the pick-up's delay
    Server->PickUp(false);
    ASSERT_TRUE(WaitForState(Driver(), S::siDeviceMounted));

    struct TPoll {
        int64_t At;  // after the pick-up
        uint32_t Bits;
    };
    for (const TPoll poll : {TPoll{499, 0}, TPoll{500, pbCameraOpen}, TPoll{501, 0}, TPoll{2099, 0},
                             TPoll{2100, pbCameraClose}, TPoll{5000, 0}}) {
        SCOPED_TRACE(poll.At);
        Now = 10000 + poll.At;
        EXPECT_EQ(pedal.ClearPending(), poll.Bits);
    }
}

TEST_F(SiVisionPedalTest, FootControllerCommandsBecomePedalBits)
{
    TO3SiVisionDriver pedal(Settings, [this] { return Now; });
    Open(pedal);
    struct TCase {
        int32_t Command;
        uint32_t Bits;
    };
    for (const TCase c : {TCase{1, 0x01}, TCase{0, 0x02}, TCase{2, 0x08}}) {
        SCOPED_TRACE(c.Command);
        Server->PressFoot(c.Command);
        uint32_t bits = 0;
        EXPECT_TRUE(ProcessEventsUntil([&] { return (bits = pedal.TakePendingBits()) != 0; }));
        EXPECT_EQ(bits, c.Bits);
        EXPECT_EQ(pedal.TakePendingBits(), 0u);
    }
}

TEST_F(SiVisionPedalTest, OpeningAndClosingTheSource)
{
    TO3SiVisionDriver pedal(Settings, [this] { return Now; });
    EXPECT_EQ(Driver().ClientName, "Orbenta");
    EXPECT_FALSE(pedal.IsConnected());
    // The pedal code asks right after opening: the camera is being mounted by then.
    pedal.SetLive(true);
    EXPECT_TRUE(pedal.IsConnected());
    ASSERT_TRUE(WaitForState(Driver(), S::siDeviceMounted));

    // Opening again while mounted changes nothing, not even the camera.
    Settings.SiVisionCamID = "cam-2";
    pedal.SetLive(true);
    Settle();
    EXPECT_EQ(Driver().DeviceId, "cam-1");
    EXPECT_EQ(CallsFrom("MountDevice(cam-1)").size(), 2u);  // the mount and its state query

    pedal.SetLive(false);
    ASSERT_TRUE(WaitForState(Driver(), S::siInitialized));
    EXPECT_FALSE(pedal.IsConnected());
    const auto calls = Server->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "FreeSdk"), 0);  // the client stays initialised
}

TEST_F(SiVisionPedalTest, NoConnectionWithoutAMountingCamera)
{
    Server->SetInstalled(false);
    TO3SiVisionDriver pedal(Settings, [this] { return Now; });
    pedal.SetLive(true);
    EXPECT_TRUE(WaitForError("SiVision is not installed or the COM client is not registered"));
    EXPECT_FALSE(pedal.IsConnected());
}

TEST_F(SiVisionPedalTest, DestructionFreesTheSharedDriver)
{
    {
        TO3SiVisionDriver pedal(Settings);
        EXPECT_NE(SharedSiVisionDriver(), nullptr);
    }
    EXPECT_EQ(SharedSiVisionDriver(), nullptr);
}

// Picks the entry Row of the open camera list with the keyboard, as a user does.
void ChooseCamera(TSiVisionCfgDlg& Dialog, int Row)
{
    QComboBox& box = *Dialog.CameraBox;
    box.showPopup();
    QAbstractItemView* view = box.view();
    view->setCurrentIndex(box.model()->index(Row, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

TEST_F(SiVisionPedalTest, TheDialogShowsTheRememberedCameraAndStoresTheChosenOne)
{
    TSiVisionCfgDlg dialog(Settings);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Sirona SIVISION configuration");
    EXPECT_EQ(dialog.CameraLabel->text().toStdString(), "Camera name:");
    EXPECT_EQ(dialog.OKBtn->text().toStdString(), "OK");
    EXPECT_EQ(dialog.CancelBtn->text().toStdString(), "Cancel");
    EXPECT_EQ(dialog.CameraBox->currentText().toStdString() + dialog.CameraBox->placeholderText().toStdString(),
              "Camera One");

    ChooseCamera(dialog, 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.CameraBox->RememberedId == "cam-2"; }));
    EXPECT_EQ(dialog.CameraBox->currentText().toStdString(), "Camera Two");
    // The list came from the server through a driver the dialog made.
    EXPECT_EQ(SharedSiVisionDriver()->ClientName, "Orbenta");
    EXPECT_EQ(Settings.SiVisionCamID, "cam-1");  // nothing stored before OK
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    EXPECT_EQ(Settings.SiVisionCamID, "cam-2");
    EXPECT_EQ(Settings.SiVisionCamName, "Camera Two");
}

TEST_F(SiVisionPedalTest, CancellingTheConfigurationKeepsTheSettingsAndTheCameraReleased)
{
    TO3SiVisionDriver pedal(Settings, [this] { return Now; });
    Open(pedal);
    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TSiVisionCfgDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        sawDialog = true;
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    EXPECT_FALSE(pedal.Configure(nullptr));
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(Settings.SiVisionCamID, "cam-1");
    EXPECT_EQ(Settings.SiVisionCamName, "Camera One");
    ASSERT_TRUE(WaitForState(Driver(), S::siInitialized));
    Settle();
    EXPECT_EQ(Driver().State(), S::siInitialized);
}

}  // namespace
}  // namespace orbenta::testing
