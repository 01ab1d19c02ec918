// The video window's configuration menu and its dialogs: the Driver list with the system's
// capture devices (fake device nodes opened through the fake camera), the source dialog's preset
// and what its OK writes (and refuses), the joystick variants, the imaging server's variant, and
// the Source item reopening the camera the dialog chose.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "capture/video/DvSourceDialogs.h"
#include "capture/video/VideoForm.h"
#include "capture/video/VideoFormMenu.h"
#include "capture/video/tests/VideoFormKeysHost.h"
#include "capture/video/tests/VideoTestSupport.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::videotest {
namespace {

// The settings in an ini file as another reader finds them on disk.
class TVideoIni {
public:
    TMemIniFile& Ini() { return ini; }
    std::string OnDisk(const char* Key) const
    {
        return TMemIniFile(folder.PathOf("Orbenta.ini")).ReadString("Video", Key, "<none>");
    }
    // Has to stand before ini: members are built in this order, and ini takes its path from the
    // folder. On destruction ini goes first, while the folder still exists.
    testing_support::TTempFolder folder{"dvsource"};
    TMemIniFile ini{folder.PathOf("Orbenta.ini")};
};

// The first text is what the dialog lists and stores as DVDeviceDescription; the second is the
// device path stored as DVDeviceName.
const std::vector<TVideoDeviceEntry> TwoDevices = {{"USB Camera", "/dev/video0", "uvcvideo 6.1.0"},
                                                  {"Grabber", "/dev/video2", "em28xx 6.1.0"}};

class DvSourceDialogsTest : public VideoTest {};

// The list starts without a current row, so a click on OK has no device to store. The dialog must
// then stay open and leave every key out of the file, not just the device's.
TEST_F(DvSourceDialogsTest, OkWithoutAChosenDeviceWritesNothingAndKeepsTheDialogOpen)
{
    TVideoIni settings;
    DAzDvSrcSelForm dialog(nullptr, settings.Ini(), TwoDevices);
    dialog.show();
    ASSERT_EQ(2, dialog.DvDevLb->count());
    EXPECT_EQ(nullptr, dialog.DvDevLb->currentItem()) << "no preselection";
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ("<none>", settings.OnDisk("DVDeviceName"));
    EXPECT_EQ("<none>", settings.OnDisk("TvFormat"));
}

TEST_F(DvSourceDialogsTest, OkWritesTheDeviceInputStandardRendererAndWaitTime)
{
    // Mode is both the id of the button in the group and the number stored. Value is the numeric
    // standard behind the name in the combo box: PAL_B is stored as 16, not as its text or its
    // position in the list.
    const struct {
        const char* Format;
        int32_t Mode;
        const char* Value;
    } cases[] = {{"PAL_B", 2, "16"}, {"None", 0, "0"}, {"PAL_N_COMBO", 3, "1048576"}, {"SECAM_K1", 1, "131072"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        // A new folder and file for each row, so no value can be left over from the row before.
        TVideoIni settings;
        DAzDvSrcSelForm dialog(nullptr, settings.Ini(), TwoDevices);
        dialog.show();
        // Row 1 is the Grabber, so both the path and the description checked below must come from
        // the second entry.
        dialog.DvDevLb->setCurrentRow(1);
        dialog.SourceModeGrp->button(c.Mode)->click();
        dialog.TvFormatCombo->setCurrentIndex(dialog.TvFormatCombo->findText(c.Format));
        dialog.VideoRendererGroup->button(3)->click();
        dialog.MaxWaitEdit->setText("12");
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        EXPECT_EQ(QDialog::Accepted, dialog.result());
        EXPECT_EQ("/dev/video2", settings.OnDisk("DVDeviceName"));
        EXPECT_EQ("Grabber", settings.OnDisk("DVDeviceDescription"));
        EXPECT_EQ(std::to_string(c.Mode), settings.OnDisk("VideoSourceMode"));
        EXPECT_EQ(c.Value, settings.OnDisk("TvFormat"));
        EXPECT_EQ("3", settings.OnDisk("VideoRendererType"));
        EXPECT_EQ("12", settings.OnDisk("MaxWaitForVideoSource"));
    }
    // PAL_D, PAL_I and SECAM_K are not offered.
    DAzDvSrcSelForm dialog(nullptr, TVideoIni().Ini(), {});
    for (const char* name : {"PAL_D", "PAL_I", "SECAM_K"}) EXPECT_EQ(-1, dialog.TvFormatCombo->findText(name)) << name;
    EXPECT_EQ(17, dialog.TvFormatCombo->count());
}

// Follows one dialog through three stages: the stored values it opens with, an OK that fails part
// of the way, and a second OK that succeeds. The later checks depend on what the earlier stages
// left in the file.
TEST_F(DvSourceDialogsTest, TheDialogOpensWithTheStoredChoiceAndRefusesAWaitTimeThatIsNoNumber)
{
    TVideoIni settings;
    settings.ini.WriteInteger("Video", "VideoSourceMode", 7);
    // 512 is the stored number of PAL_M; the dialog has to find the combo entry by value.
    settings.ini.WriteInteger("Video", "TvFormat", 512);
    settings.ini.WriteInteger("Video", "VideoRendererType", 2);
    settings.ini.WriteInteger("Video", "MaxWaitForVideoSource", 5);
    DAzDvSrcSelForm dialog(nullptr, settings.Ini(), TwoDevices);
    dialog.show();
    EXPECT_EQ(0, dialog.SourceModeGrp->checkedId()) << "a mode out of range is None";
    EXPECT_EQ("PAL_M", dialog.TvFormatCombo->currentText());
    EXPECT_EQ(2, dialog.VideoRendererGroup->checkedId());
    EXPECT_EQ("5", dialog.MaxWaitEdit->text());

    dialog.DvDevLb->setCurrentRow(0);
    // The wait time is converted only after the device keys have been written, so this text stops
    // the OK halfway: DVDeviceName is already on disk while MaxWaitForVideoSource keeps its old 5.
    dialog.MaxWaitEdit->setText("ten");
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ("'ten' is not a valid integer value", Errors().back());
    EXPECT_EQ("/dev/video0", settings.OnDisk("DVDeviceName")) << "the keys before the wait time stay written";
    EXPECT_EQ("5", settings.OnDisk("MaxWaitForVideoSource"));

    // A double click on a device is OK.
    dialog.MaxWaitEdit->setText("3");
    // The double click's first press makes the item the current one.
    dialog.DvDevLb->setCurrentRow(1);
    // The signal is emitted directly and brings no mouse press with it, which is why the row had
    // to be set by hand first.
    emit dialog.DvDevLb->itemDoubleClicked(dialog.DvDevLb->item(1));
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    // Replaces the /dev/video0 that the refused OK had left behind.
    EXPECT_EQ("/dev/video2", settings.OnDisk("DVDeviceName"));
}

// An empty device list is reported when the dialog is shown, without waiting for a click on OK.
TEST_F(DvSourceDialogsTest, NoCaptureHardwareIsSaidOnShowing)
{
    TVideoIni settings;
    DAzDvSrcSelForm dialog(nullptr, settings.Ini(), {});
    dialog.show();
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ("No video capture hardware found", Errors().back());
}

// Rows of the combo box and joystick ids differ as soon as an id does not answer. Here row 0 is id
// 0 but row 1 is id 2, and the key must be looked up by id. Taking the row number as the id would
// ask for id 1, which has no joystick.
TEST_F(DvSourceDialogsTest, TheJoystickChoiceStoresTheKeyOfTheJoystickItWasListedFor)
{
    // Joystick ids 0 and 2 answer; 1 does not.
    TJoystickList joysticks = {TJoystickCaps{"Foot Switch", 0x0C45, 0x7403}, std::nullopt,
                               TJoystickCaps{"NET Virtual Joystick", 0x1234, 0x00AB}};
    TVideoIni settings;
    // The lister returns the test's own list by reference capture, so a joystick can be taken away
    // between listing and choosing.
    DAzDvSrcSelDiagnoCamForm dialog(nullptr, settings.Ini(), TwoDevices, 0, [&] { return joysticks; });
    dialog.show();
    EXPECT_TRUE(dialog.JoystickDevicesCombo->isVisible());
    // Nothing is stored yet, and the list has not been filled either: the text is there before any
    // popup.
    EXPECT_EQ("NET Virtual Joystick", dialog.JoystickDevicesCombo->currentText()) << "the default name";

    // Opening the popup is what fills the list, so each stage below opens it before making a
    // choice.
    dialog.JoystickDevicesCombo->showPopup();
    // Three ids were asked and the one without an answer gets no row.
    ASSERT_EQ(2, dialog.JoystickDevicesCombo->count());
    EXPECT_EQ("NET Virtual Joystick", dialog.JoystickDevicesCombo->currentText()) << "filling the list keeps the text";
    dialog.JoystickDevicesCombo->hidePopup();
    // Emitted by hand in place of a user's choice. Row 1 leads to id 2 with 0x1234 and 0x00AB, and
    // the key pads both to four upper-case hex digits: VID_1234&PID_00AB.
    dialog.JoystickDevicesCombo->activated(1);
    EXPECT_EQ("VID_1234&PID_00AB", dialog.JoystickKeyText());

    // Opened and closed without a choice: nothing changes.
    dialog.JoystickDevicesCombo->showPopup();
    dialog.JoystickDevicesCombo->hidePopup();
    EXPECT_EQ("VID_1234&PID_00AB", dialog.JoystickKeyText());
    EXPECT_EQ("NET Virtual Joystick", dialog.JoystickDevicesCombo->currentText());

    // A joystick that went between listing and choosing leaves the name alone.
    dialog.JoystickDevicesCombo->showPopup();
    // Id 0 was listed by the popup just above but no longer answers when row 0 is chosen. The key
    // is then cleared instead of keeping that of the joystick chosen before.
    joysticks[0].reset();
    dialog.JoystickDevicesCombo->hidePopup();
    dialog.JoystickDevicesCombo->activated(0);
    EXPECT_EQ("", dialog.JoystickKeyText());
    EXPECT_EQ("Foot Switch", dialog.JoystickDevicesCombo->currentText());

    dialog.DvDevLb->setCurrentRow(0);
    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    EXPECT_EQ("Foot Switch", settings.OnDisk("DiagnoCam_JoystickDevName"));
    EXPECT_EQ("", settings.OnDisk("DiagnoCam_JoystickOEMName"));
}

// In pedal modes 2 and 3 the joystick controls are hidden, but the stored name is still loaded
// into the combo box. Hiding must not be mistaken for clearing.
TEST_F(DvSourceDialogsTest, APedalOnAJoystickHidesTheCamerasJoystickChoice)
{
    for (const int32_t mode : {2, 3}) {
        SCOPED_TRACE(mode);
        TVideoIni settings;
        settings.ini.WriteString("Video", "Iris_JoystickDevName", "Pad");
        settings.ini.WriteString("Video", "Iris_JoystickOEMName", "VID_045e&PID_028e");
        // The lister finds no joystick at all, so the "Pad" seen below can only come from the
        // settings.
        DAzDvSrcSelIrisForm dialog(nullptr, settings.Ini(), TwoDevices, mode, [] { return TJoystickList{}; });
        dialog.show();
        EXPECT_FALSE(dialog.JoystickDevicesCombo->isVisible());
        EXPECT_FALSE(dialog.JoystickDeviceLabel->isVisible());
        EXPECT_EQ("Pad", dialog.JoystickDevicesCombo->currentText());
        // Neither is the camera's button read from a joystick.
        EXPECT_EQ(nullptr, SystemCameraButton(10, settings.Ini(), mode, 800));
    }
}

// Ports that are not numbers fall back to their defaults and the dialog still closes, unlike the
// wait time, which refuses the OK. "port" is stored as 8081 and an empty socket port as 8082.
TEST_F(DvSourceDialogsTest, TheImagingServersDialogWritesItsPortsAndEventResource)
{
    const struct {
        const char* Imaging;
        const char* Socket;
        const char* ImagingWritten;
        const char* SocketWritten;
    } cases[] = {{"9081", "9082", "9081", "9082"}, {"port", "", "8081", "8082"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Imaging);
        TVideoIni settings;
        DAzDvSrcSelVistaCamIxForm dialog(nullptr, settings.Ini(), TwoDevices);
        dialog.show();
        // With an empty settings file the three fields show their defaults; the two ports are the
        // same values a bad entry falls back to.
        EXPECT_EQ("8081", dialog.ImagingServerPortEdit->text());
        EXPECT_EQ("8082", dialog.SocketServerPortEdit->text());
        EXPECT_EQ("/ddd", dialog.EventResourceNameEdit->text());
        dialog.ImagingServerPortEdit->setText(c.Imaging);
        dialog.SocketServerPortEdit->setText(c.Socket);
        dialog.EventResourceNameEdit->setText("/events");
        // A device must be chosen here too, as OK writes nothing without one.
        dialog.DvDevLb->setCurrentRow(0);
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        EXPECT_EQ(QDialog::Accepted, dialog.result());
        EXPECT_EQ(c.ImagingWritten, settings.OnDisk("VistaCamIx_ImagingServerPort"));
        EXPECT_EQ(c.SocketWritten, settings.OnDisk("VistaCamIx_SocketServerPort"));
        EXPECT_EQ("/events", settings.OnDisk("VistaCamIx_EventResourceName"));
    }
}

// Built-in sources have negative codes and capture devices count from 0. Of the negative codes
// listed, -15, -8, -5 and -2 also offer the format dialog. Code 0 has its Source item with the
// camera open, while code 3 with none open has no item at all.
TEST_F(DvSourceDialogsTest, TheMenuOffersTheDialogsEachSourceHas)
{
    const struct {
        int32_t Code;
        bool CameraOpen;
        TVideoDialogItems Items;
    } cases[] = {
        {VideoSourceNone, false, {false, false, false}}, {-16, false, {true, false, false}},
        {-7, false, {true, false, false}},               {-3, false, {true, false, false}},
        {-1, false, {true, false, false}},               {-15, false, {true, true, false}},
        {-8, false, {true, true, false}},                {-5, false, {true, true, false}},
        {-2, false, {true, true, false}},                {0, true, {true, false, false}},
        {3, false, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        const TVideoDialogItems items = VideoDialogItems(c.Code, c.CameraOpen);
        EXPECT_EQ(c.Items.Source, items.Source);
        EXPECT_EQ(c.Items.Format, items.Format);
        EXPECT_EQ(c.Items.Display, items.Display);
    }
}

TEST_F(DvSourceDialogsTest, TheDriverListShowsTheBuiltInSourcesThenTheCaptureDevices)
{
    TKeysHost host;
    host.UseDeviceNodes();
    TVideoForm form(nullptr, host);
    form.show();
    // The menu is brought up to date as it is about to show. Emitting the signal does this without
    // opening a popup, which would wait for the user.
    emit form.VideoCfgMenu->aboutToShow();
    const QList<QAction*> items = form.VideoDriverMenu->actions();
    // 17 built-in entries with None among them, one separator and the two fake devices. The fixed
    // positions used below rely on this order.
    ASSERT_EQ(17 + 1 + 2, items.size());
    EXPECT_EQ("None", items[0]->text());
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_EQ("Leutron Picport Color", items[1]->text());
    EXPECT_EQ("Sopro UsbCam", items[5]->text());
    EXPECT_EQ("Sony HDV", items[6]->text());
    EXPECT_EQ("Axis IP Cam", items[16]->text());
    EXPECT_TRUE(items[17]->isSeparator());
    EXPECT_EQ("Fake Camera\t(fakecam 6.1.0)", items[18]->text());
    EXPECT_EQ(1, items[19]->data().toInt()) << "the second device takes code 1";
    EXPECT_FALSE(form.VideoSourceItem->isEnabled()) << "nothing to set up for None";
    EXPECT_FALSE(form.FullScreenItem->isEnabled());

    items[5]->trigger();  // Sopro UsbCam, on the device named in the settings
    // The entry at position 5 has the code -6, so menu positions cannot be used as driver codes.
    EXPECT_EQ(-6, form.DriverIndex());
    // Needed again, because the check mark and the enabled items follow the new driver only when
    // the menu is next shown.
    emit form.VideoCfgMenu->aboutToShow();
    // Reads the actions from the menu anew, so the check does not rely on the earlier list still
    // being current.
    EXPECT_TRUE(form.VideoDriverMenu->actions()[5]->isChecked());
    EXPECT_TRUE(form.VideoSourceItem->isEnabled());
    EXPECT_TRUE(form.VideoFormatItem->isEnabled());
    EXPECT_FALSE(form.VideoDisplayItem->isEnabled());
}

TEST_F(DvSourceDialogsTest, TheSourceItemsDialogChoosesTheDeviceAndTheCameraOpensOnIt)
{
    TKeysHost host;
    host.UseDeviceNodes();
    host.ini.WriteInteger("Video", "DriverIndex", -6);
    // Puts the driver index on disk before the form is created, so it is there even for a reader
    // that opens the file itself.
    host.ini.UpdateFile();
    TVideoForm form(nullptr, host);
    form.show();
    // Gives the form time to try its stored driver; without a device name it must end up with no
    // camera.
    QTest::qWait(50);
    EXPECT_EQ(nullptr, form.Camera()) << "no device chosen yet";
    // Has to be set up beforehand, since triggering the Source item does not return until the
    // modal dialog is closed. The timer fires inside the dialog's own event loop and plays the
    // user there.
    QTimer::singleShot(100, [&] {
        auto* dialog = dynamic_cast<DAzDvSrcSelForm*>(QApplication::activeModalWidget());
        // An ASSERT in a lambda leaves only the lambda. The checks after the trigger are what show
        // that the choice really went through.
        ASSERT_NE(nullptr, dialog);
        ASSERT_EQ(2, dialog->DvDevLb->count());
        EXPECT_EQ("Fake Camera", dialog->DvDevLb->item(1)->text());
        dialog->DvDevLb->setCurrentRow(1);
        dialog->OKBtn->click();
    });
    emit form.VideoCfgMenu->aboutToShow();
    form.VideoSourceItem->trigger();
    // Row 1 is the second device node, dev/video2. The choice is stored by the time the trigger
    // returns.
    EXPECT_EQ(host.folder.PathOf("dev/video2"), host.ini.ReadString("Video", "DVDeviceName", ""));
    // The camera comes up while events are handled, so the test has to run them until it is live
    // instead of looking once.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return form.Camera() != nullptr && form.Camera()->Live(); }));
    form.reject();
}

}  // namespace
}  // namespace orbenta::videotest
