// The device settings through the real main window on the real database, driven as a user drives
// them: what OK stores and the program reads after a restart, the pedal that follows the dialog
// while it is open and comes back on Cancel, the live test lights of the serial lines and the
// joystick (on stand-in devices: a pseudo terminal has no modem lines), the joystick choice, the
// Sirona command codes, and the waiting room's hot key against another program on an X server of
// the test's own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <set>
#include <QToolButton>
#include <QTest>
#include <QToolBar>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwindow/GlobalHotKey.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "app/tests/mainwindow/XServerSupport.h"
#include "capture/cameras/FullScreenForm.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/win/GlobalMemory.h"
#include "capture/cameras/tests/FakeUsbCamera.h"
#include "foundation/settings/ProgramSettings.h"
#include "acquisition/packages/DriverManager.h"
#include "model/records/AcquisitionValues.h"
#include "foundation/ui/KrLed.h"
#include "settings_ui/devices/ConfigDevForm.h"
#include "settings_ui/devices/PedalCommandDlgs.h"
#include "settings_ui/devices/SetHotkeyForm.h"
#include "viewer/tests/window/PedalTestSupport.h"
#include "viewer/window/FootPedal.h"

namespace orbenta::window_flow_test {
namespace {

using orbenta::testing::TFakePedalPort;
using std::chrono::seconds;

// Joysticks with names and no buttons pressed but those the test sets.
class TNamedJoysticks final : public IPedalJoysticks {
public:
    TNamedJoysticks(std::vector<std::string> Names, uint32_t& Buttons) : names_(std::move(Names)), buttons_(Buttons) {}
    std::optional<uint32_t> ReadButtons(int32_t Index) override
    {
        if (Index < 0 || Index >= static_cast<int32_t>(names_.size())) return std::nullopt;
        return buttons_;
    }
    int32_t FindByVidPid(uint16_t, uint16_t) override { return -1; }
    std::string Name(int32_t Index) override
    {
        return Index >= 0 && Index < static_cast<int32_t>(names_.size()) ? names_[size_t(Index)] : std::string();
    }

private:
    std::vector<std::string> names_;
    uint32_t& buttons_;
};

// The paint events a widget receives.
class TPaintRecorder : public QObject {
public:
    explicit TPaintRecorder(QWidget& Widget) { Widget.installEventFilter(this); }
    std::vector<QRect> Rects;

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint) Rects.push_back(static_cast<QPaintEvent*>(Event)->rect());
        return false;
    }
};

class DevSettingsTest : public WindowOnDatabaseTest {
protected:
    // The window started, its pedal talking to the stand-in port and joysticks.
    void StartWithDevices(std::vector<std::string> Joysticks = {})
    {
        StartWindow();
        InstallDevices(std::move(Joysticks));
    }
    void InstallDevices(std::vector<std::string> Joysticks = {})
    {
        port = TFakePedalPort::TState{};
        window->Components().FootPedal().ReplaceDevices(std::make_unique<TFakePedalPort>(port),
                                                        std::make_unique<TNamedJoysticks>(std::move(Joysticks), buttons));
    }
    // The Tools menu's command; Body runs on the shown dialog, which Close then leaves. False when
    // no dialog showed.
    bool WithDevSettings(const std::function<void(TConfigDevForm&)>& Body, const char* Close = "CancelBtn")
    {
        return WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); }, Body, Close);
    }
    static void Type(QLineEdit* Edit, const QString& Text)
    {
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Backspace);
        QTest::keyClicks(Edit, Text);
    }
    static void ChoosePedalType(TConfigDevForm& Form, int Type)
    {
        Form.PedalTypeCb->setCurrentIndex(Type);
        emit Form.PedalTypeCb->activated(Type);
    }
    void RestartWithoutMemory()
    {
        *commonSettings = TGdCommonSettings{};
        *GdSettings = TProgramSettings{};
        RestartProgram();
    }
    int32_t StoredComputerInt(const char* Section, const char* Key, int32_t Default)
    {
        return ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)->ReadInteger(Section, Key, Default);
    }
    TFootPedal& Pedal() { return window->Components().FootPedal(); }

    TFakePedalPort::TState port;
    uint32_t buttons = 0;
};

// In a dialog as narrow as 430 pixels the page tabs wrap onto more rows: each shows whole inside
// the dialog, none over another, and a click on it shows its page.
TEST_F(DevSettingsTest, AtANarrowWidthEveryPagesTabShowsAndChoosesItsPage)
{
    StartWithDevices();
    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
        Form.resize(430, Form.height());
        QApplication::processEvents();
        TWrappingTabs& pages = *Form.OptionsNb;
        ASSERT_EQ(9, pages.count());
        std::vector<QRect> tabs;
        std::set<int> rows;
        for (int i = 0; i < pages.count(); ++i) {
            QToolButton* tab = pages.tabButton(i);
            SCOPED_TRACE(pages.tabText(i).toStdString());
            ASSERT_TRUE(tab->isVisible());
            const QRect rect(tab->mapTo(&Form, QPoint(0, 0)), tab->size());
            EXPECT_TRUE(Form.rect().contains(rect));
            EXPECT_GE(rect.width(), tab->sizeHint().width());
            for (const QRect& before : tabs) EXPECT_FALSE(rect.intersects(before));
            tabs.push_back(rect);
            rows.insert(rect.top());
            QTest::mouseClick(tab, Qt::LeftButton);
            EXPECT_EQ(i, pages.currentIndex());
            EXPECT_TRUE(pages.widget(i)->isVisible());
        }
        EXPECT_GT(rows.size(), 1u);
    }));
}

// OK stores every page's values; the program reads them after a restart and its pedal runs with
// them; the dialog opens again on the page it was left on.
TEST_F(DevSettingsTest, OkStoresTheSettingsTheProgramReadsAfterARestart)
{
    StartWithDevices();
    ASSERT_TRUE(WithDevSettings(
        [&](TConfigDevForm& Form) {
            EXPECT_EQ("GeneralPage", Form.OptionsNb->currentWidget()->objectName());
            Form.SimulateDigitalXrayCk->click();
            Form.PrintPhotoNotesCk->click();
            Type(Form.PrintLogoFileEdit, "/srv/Logos/Praxis.bmp");
            ChoosePedalType(Form, 7);  // comm port RLSD
            EXPECT_EQ(Form.CommPortPage, Form.PortPageControl->currentWidget());
            Form.PedalSaveTimeEdit->setValue(1500);
            Form.PedalInvertCk->click();
            Form.ButtonHandlingCombo->setCurrentIndex(2);
            emit Form.ButtonHandlingCombo->activated(2);
            Form.WaitingRoomInterfaceGrp->button(2)->click();
            Type(Form.AxisUrlEdits[1], "http://cam2.example/axis");
            // Switching the auto-import itself on would load the system's camera and scanner
            // libraries; its own tests do that with SANE's test scanner.
            Form.AutoOpenImportCk->click();
            Form.AutoImportJpegFactorEdit->setValue(65);
            Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("WaitingRoomPage"));
            Form.OKBtn->click();
            EXPECT_TRUE(boxes.empty()) << FirstBox();
        },
        "OKBtn"));
    EXPECT_EQ(7, Pedal().Settings().PedalMode);
    EXPECT_TRUE(port.Open);

    RestartWithoutMemory();
    InstallDevices();
    const TProgramSettings& read = *GdSettings;
    EXPECT_TRUE(read.Simulate);
    EXPECT_FALSE(read.DisableDigitalXray);
    EXPECT_TRUE(read.PrintPhotoNotes);
    EXPECT_FALSE(read.PrintPatientNotes);
    // The name as chosen: file names are case-sensitive here.
    EXPECT_EQ("/srv/Logos/Praxis.bmp", read.PrintLogoFile);
    EXPECT_EQ(7, read.PedalMode);
    EXPECT_EQ(1500, read.PedalSaveTime);
    EXPECT_TRUE(read.PedalInvert);
    EXPECT_EQ(2, read.PedalSwitchSaveFreeze);
    EXPECT_EQ(2, read.WaitingRoomInterface);
    EXPECT_EQ("http://cam2.example/axis", read.WaitingRoomAxisHost2);
    EXPECT_FALSE(read.AutoImportEnabled);
    EXPECT_FALSE(read.AutoCaptureEnabled);
    EXPECT_EQ(65, read.AutoImportQFactor);
    EXPECT_EQ("D70", read.AutoImportDevice);
    EXPECT_EQ(7, Pedal().Settings().PedalMode);
    EXPECT_TRUE(Pedal().Settings().PedalInvert);
    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
        EXPECT_EQ("WaitingRoomPage", Form.OptionsNb->currentWidget()->objectName());
        EXPECT_EQ(7, Form.PedalTypeCb->currentIndex());
        EXPECT_TRUE(Form.PrintPhotoNotesCk->isChecked());
        EXPECT_EQ(2, Form.WaitingRoomInterfaceGrp->checkedId());
    }));
}

// The pedal follows the controls while the dialog is open; Cancel puts the pedal record back,
// restarts that pedal and writes nothing.
TEST_F(DevSettingsTest, CancelRestoresAndRestartsThePedal)
{
    StartWithDevices();
    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) { ChoosePedalType(Form, 6); }, "OKBtn"));
    ASSERT_TRUE(port.Open);
    ASSERT_EQ(6, StoredComputerInt("FootPedal", "PedalMode", 0));
    const int32_t opensBefore = port.Opens;

    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
        EXPECT_TRUE(Form.CommPortConnectedBtn->isChecked());
        Form.SimulateDigitalXrayCk->click();
        Type(Form.WaitingRoomImgFnEdit, "/srv/wait.jpg");
        ChoosePedalType(Form, 2);  // a joystick: the serial port closes
        EXPECT_EQ(2, GdSettings->PedalMode);
        EXPECT_EQ(2, Pedal().Settings().PedalMode);
        EXPECT_FALSE(port.Open);
        EXPECT_EQ(Form.JoystickPortPage, Form.PortPageControl->currentWidget());
        // These reach the settings at once, as the pedal reads them.
        Form.PedalSaveTimeEdit->setValue(2000);
        Form.PedalSaveDelayEdit->setValue(600);
        Form.PedalInvertCk->click();
        EXPECT_EQ(2000, GdSettings->PedalSaveTime);
        EXPECT_EQ(600, GdSettings->PedalSaveDelayMs);
        EXPECT_TRUE(GdSettings->PedalInvert);
        // Types 19 is "None" again: it starts no pedal.
        ChoosePedalType(Form, 19);
        EXPECT_EQ(19, GdSettings->PedalMode);
        EXPECT_FALSE(port.Open);
    }));
    EXPECT_EQ(6, GdSettings->PedalMode);
    EXPECT_FALSE(GdSettings->Simulate);
    EXPECT_EQ("", GdSettings->WaitingRoomImg);
    EXPECT_EQ(1000, GdSettings->PedalSaveTime);
    EXPECT_EQ(400, GdSettings->PedalSaveDelayMs);
    EXPECT_FALSE(GdSettings->PedalInvert);
    EXPECT_EQ(6, Pedal().Settings().PedalMode);
    EXPECT_TRUE(port.Open);
    EXPECT_GT(port.Opens, opensBefore);
    EXPECT_EQ(6, StoredComputerInt("FootPedal", "PedalMode", 0));
    EXPECT_EQ(1000, StoredComputerInt("FootPedal", "PedalSaveTime", 1000));

    // Type 19 confirmed is stored as 19 and opens nothing.
    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) { ChoosePedalType(Form, 19); }, "OKBtn"));
    EXPECT_EQ(19, StoredComputerInt("FootPedal", "PedalMode", 0));
    EXPECT_FALSE(port.Open);
}

// The test lights follow the serial port's status lines and the joystick's buttons; the pedal's
// events are listed while the dialog is open and go back to the window's handler after it.
TEST_F(DevSettingsTest, TestLightsFollowTheLinesAndTheEventsAreListed)
{
    StartWithDevices({"Pedal Box"});
    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) { ChoosePedalType(Form, 5); }, "OKBtn"));
    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("FootPedalPage"));
        auto states = [&](const std::array<TKrLed*, 4>& Leds) {
            std::vector<bool> on;
            for (const TKrLed* led : Leds) on.push_back(led->LedState() == TKrLed::TState::stOn);
            return on;
        };
        struct TLines {
            TModemLines Lines;
            std::vector<bool> Lit;
        } const cases[] = {
            {{true, false, false, true}, {true, false, false, true}},
            {{false, true, true, false}, {false, true, true, false}},
            {{false, false, false, false}, {false, false, false, false}},
        };
        for (const TLines& c : cases) {
            port.Lines = c.Lines;
            EXPECT_TRUE(ProcessEventsUntil([&] { return states(Form.CommTestLeds) == c.Lit; }, seconds(10)));
            // The lights and the pedal poll on timers of their own: a state may pass between two
            // of the window's ticks, so the pedal is made to read each one.
            window->Components().OnSysTimer();
        }
        EXPECT_EQ("CTS", Form.CommTestLeds[0]->Caption());
        EXPECT_EQ("RI", Form.CommTestLeds[3]->Caption());

        // The joystick page of a joystick pedal lights the pressed ports.
        ChoosePedalType(Form, 3);
        Form.JoystickDevCb->setCurrentIndex(1);
        ChoosePedalType(Form, 3);
        buttons = 0b0101;
        EXPECT_TRUE(ProcessEventsUntil(
            [&] { return states(Form.JoyTestLeds) == std::vector<bool>{true, false, true, false}; }, seconds(10)));
        buttons = 0;

        // The Dental-Eye pedal reads its presses from CTS: the lines above reached the list too.
        EXPECT_GT(Form.PedalEventLb->count(), 0);
        Form.PedalEventLb->clear();
        window->Components().OnPedalSignal(pbFreeze);
        window->Components().OnPedalSignal(pbSave | pbCameraOpen);
        ASSERT_EQ(3, Form.PedalEventLb->count());
        EXPECT_EQ("Live/Freeze", Form.PedalEventLb->item(0)->text().toStdString());
        EXPECT_EQ("Save", Form.PedalEventLb->item(1)->text().toStdString());
        EXPECT_EQ("Camera Opened/Closed", Form.PedalEventLb->item(2)->text().toStdString());
        EXPECT_EQ(2, Form.PedalEventLb->currentRow());
    }));
    // The window has its own handling back: no handler of the dialog is left installed.
    EXPECT_FALSE(window->Components().Xray().ExchangeFootPedalHandler({}));
}

// A state change asked of a test light can be refused; one that goes through repaints the light
// alone, leaving its caption and background as they were.
TEST_F(DevSettingsTest, TheTestLightsChangeCanBeVetoedAndRepaintsTheLightOnly)
{
    StartWithDevices();
    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) { ChoosePedalType(Form, 6); }, "OKBtn"));
    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("FootPedalPage"));
        TKrLed& cts = *Form.CommTestLeds[0];
        ASSERT_TRUE(ProcessEventsUntil([&] { return cts.isVisible() && cts.width() > 0; }, seconds(10)));
        // The page's first picture is painted before anything is counted.
        TPaintRecorder paints(cts);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !paints.Rects.empty(); }, seconds(10)));
        QApplication::processEvents();
        paints.Rects.clear();
        const QImage before = cts.grab().toImage();
        paints.Rects.clear();
        int asked = 0;
        int afterChanges = 0;
        bool allow = false;
        cts.OnBeforeChange = [&](TKrLed&, bool& AStatus) {
            ++asked;
            AStatus = allow;
        };
        cts.OnAfterChange = [&](TKrLed&) { ++afterChanges; };

        // The test timer asks again on each of its ticks; each time the handler refuses.
        port.Lines.Cts = true;
        ASSERT_TRUE(ProcessEventsUntil([&] { return asked >= 2; }, seconds(10)));
        EXPECT_EQ(TKrLed::TState::stOff, cts.LedState());
        EXPECT_EQ(0, afterChanges);
        EXPECT_TRUE(paints.Rects.empty());

        allow = true;
        ASSERT_TRUE(ProcessEventsUntil([&] { return cts.LedState() == TKrLed::TState::stOn; }, seconds(10)));
        EXPECT_EQ(1, afterChanges);
        ASSERT_FALSE(paints.Rects.empty());
        const QRect led = cts.LedBox().adjusted(-1, -1, 1, 1);
        for (const QRect& painted : paints.Rects) EXPECT_TRUE(led.contains(painted)) << painted.x() << "," << painted.y();
        const QImage after = cts.grab().toImage();
        ASSERT_EQ(before.size(), after.size());
        int changedOutside = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (!led.contains(x, y) && before.pixel(x, y) != after.pixel(x, y)) ++changedOutside;
        EXPECT_EQ(0, changedOutside);
        const QPoint centre = cts.LedBox().center() + QPoint(2, 2);
        EXPECT_EQ(QColor(0xFF, 0, 0xFF).rgb(), after.pixel(centre));
        EXPECT_EQ(QColor(Qt::black).rgb(), before.pixel(centre));
        cts.OnBeforeChange = nullptr;
        cts.OnAfterChange = nullptr;
    }));
}

// A stored joystick index that names no joystick is put back to the first entry.
TEST_F(DevSettingsTest, AJoystickIndexBeyondTheJoysticksIsReset)
{
    StartWithDevices({"Gamepad A", "Foot Switch B"});
    struct TCase {
        int32_t Stored;
        int32_t Shown;
    } const cases[] = {{-1, 0}, {3, 0}, {2, 2}, {1, 1}, {0, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        GdSettings->PedalJoyDevIndex = c.Stored;
        ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
            ASSERT_EQ(3, Form.JoystickDevCb->count());
            EXPECT_EQ("[IBM compatible (not NT/2000/XP)]", Form.JoystickDevCb->itemText(0).toStdString());
            EXPECT_EQ("Foot Switch B", Form.JoystickDevCb->itemText(2).toStdString());
            EXPECT_EQ(c.Shown, Form.JoystickDevCb->currentIndex());
            EXPECT_EQ(c.Shown, GdSettings->PedalJoyDevIndex);
        }));
    }
}

// The Sirona command codes are read in hexadecimal or decimal and kept within a byte; they stay in
// memory until the device settings are confirmed, and Cancel there takes them back.
TEST_F(DevSettingsTest, SironaCodesAreParsedAndStoredOnlyWithTheDeviceSettings)
{
    StartWithDevices();
    struct TRound {
        std::array<const char*, 5> Typed;
        std::array<int32_t, 5> Stored;
        std::array<const char*, 5> ShownAgain;
    } const rounds[] = {
        {{"0x85", "$85", "133", "-1", "300"}, {133, 133, 133, 255, 255}, {"133", "133", "133", "255", "255"}},
        {{"", "abc", "0X1f", " 7 ", "0"}, {0, 0, 31, 7, 0}, {"", "", "31", "7", ""}},
    };
    auto fields = [](TSironaFpCommCfgForm& Sirona) {
        return std::array<QLineEdit*, 5>{Sirona.CameraOnEdit, Sirona.CameraOffEdit, Sirona.LargePedalDownEdit,
                                         Sirona.LargePedalUpEdit, Sirona.TopPedalDownEdit};
    };
    auto stored = [] {
        return std::array<int32_t, 5>{GdSettings->SironaCameraOnCmd, GdSettings->SironaCameraOffCmd,
                                      GdSettings->SironaLargePedalDownCmd, GdSettings->SironaLargePedalUpCmd,
                                      GdSettings->SironaTopPedalDownCmd};
    };
    for (const TRound& round : rounds) {
        ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
            ChoosePedalType(Form, 9);
            ASSERT_TRUE(Form.PedalCfgBtn->isEnabled());
            ASSERT_TRUE(WithModalForm<TSironaFpCommCfgForm>([&] { Form.PedalCfgBtn->click(); },
                                                            [&](TSironaFpCommCfgForm& Sirona) {
                                                                for (size_t i = 0; i < 5; ++i)
                                                                    Type(fields(Sirona)[i], round.Typed[i]);
                                                            },
                                                            "OKBtn"));
            EXPECT_EQ(round.Stored, stored());
            ASSERT_TRUE(WithModalForm<TSironaFpCommCfgForm>([&] { Form.PedalCfgBtn->click(); },
                                                            [&](TSironaFpCommCfgForm& Sirona) {
                                                                for (size_t i = 0; i < 5; ++i)
                                                                    EXPECT_EQ(round.ShownAgain[i],
                                                                              fields(Sirona)[i]->text().toStdString());
                                                                // Default fills the fields; Cancel keeps nothing.
                                                                Sirona.DefaultBtn->click();
                                                                EXPECT_EQ("129", Sirona.CameraOnEdit->text().toStdString());
                                                                EXPECT_EQ("", Sirona.LargePedalUpEdit->text().toStdString());
                                                            },
                                                            "CancelBtn"));
            EXPECT_EQ(round.Stored, stored());
        }, "OKBtn"));
        EXPECT_EQ(round.Stored[0], StoredComputerInt("FootPedal", "SironaCameraOnCmd", -1));
        EXPECT_EQ(round.Stored[3], StoredComputerInt("FootPedal", "SironaLargePedalUpCmd", -1));
    }
    // Changed, then the device settings cancelled: memory and file keep the confirmed codes.
    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
        ASSERT_TRUE(WithModalForm<TSironaFpCommCfgForm>([&] { Form.PedalCfgBtn->click(); },
                                                        [&](TSironaFpCommCfgForm& Sirona) { Sirona.DefaultBtn->click(); },
                                                        "OKBtn"));
        EXPECT_EQ(129, GdSettings->SironaCameraOnCmd);
    }));
    EXPECT_EQ(rounds[1].Stored, stored());
    EXPECT_EQ(0, StoredComputerInt("FootPedal", "SironaCameraOnCmd", -1));
}

// The hot key is set by pressing it; OK refuses a text that is no key and a key another program
// holds, leaving the settings as they were; a free key is taken by the window.
TEST_F(DevSettingsTest, AHotKeyThatIsNoKeyOrHeldElsewhereBlocksOk)
{
    orbenta::testing::TestApp();
    orbenta::testing::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    testing_support::TScopedEnv display("DISPLAY", server.Display());
    TGlobalHotKey otherProgram(server.Display());
    ASSERT_TRUE(otherProgram.SetShortcut("Ctrl+Alt+W"));
    StartWithDevices();

    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("WaitingRoomPage"));
        EXPECT_FALSE(Form.WaitingRoomGhEdit->isEnabled());
        Form.WaitingRoomEnableGhCk->click();
        EXPECT_TRUE(Form.WaitingRoomGhEdit->isEnabled());
        EXPECT_TRUE(Form.WaitingRoomSetGhBtn->isEnabled());

        // Pressed in the hot-key dialog: key down and key up alike take the modifiers held then.
        ASSERT_TRUE(WithModalForm<TSetHotkeyForm>([&] { Form.WaitingRoomSetGhBtn->click(); },
                                                  [&](TSetHotkeyForm& Hotkey) {
                                                      EXPECT_EQ("", Hotkey.keynameedit->text().toStdString());
                                                      EXPECT_FALSE(Hotkey.controlck->isChecked());
                                                      // Ctrl+Alt+F5 as X delivers it: the keymap makes it the key
                                                      // that switches to virtual terminal 5, which the toolkit
                                                      // knows no key for (keycode 71, keysym XF86Switch_VT_5).
                                                      QKeyEvent vt5(QEvent::KeyPress, 0, Qt::ControlModifier | Qt::AltModifier,
                                                                    71, 0x1008FE05, 0, QString());
                                                      QApplication::sendEvent(&Hotkey, &vt5);
                                                      EXPECT_EQ("F5", Hotkey.keynameedit->text().toStdString());
                                                      EXPECT_TRUE(Hotkey.controlck->isChecked());
                                                      EXPECT_TRUE(Hotkey.altck->isChecked());
                                                      EXPECT_FALSE(Hotkey.shiftck->isChecked());
                                                      QKeyEvent vt5Up(QEvent::KeyRelease, 0, Qt::NoModifier, 71, 0x1008FE05, 0,
                                                                      QString());
                                                      QApplication::sendEvent(&Hotkey, &vt5Up);
                                                      EXPECT_FALSE(Hotkey.controlck->isChecked());
                                                      EXPECT_EQ("F5", Hotkey.keynameedit->text().toStdString());
                                                      // A key the toolkit knows nothing of leaves the key as it is.
                                                      QKeyEvent unknown(QEvent::KeyPress, 0, Qt::ControlModifier, 250, 0x1008FF99, 0,
                                                                        QString());
                                                      QApplication::sendEvent(&Hotkey, &unknown);
                                                      EXPECT_EQ("F5", Hotkey.keynameedit->text().toStdString());
                                                      QTest::keyPress(Hotkey.altck, Qt::Key_W, Qt::ControlModifier);
                                                      QTest::keyRelease(Hotkey.altck, Qt::Key_W, Qt::ControlModifier);
                                                      // A box checked by hand adds its modifier.
                                                      Hotkey.altck->setChecked(true);
                                                  },
                                                  "OKBtn"));
        EXPECT_EQ("Ctrl+Alt+W", Form.WaitingRoomGhEdit->text().toStdString());

        struct TRefusal {
            const char* Text;
            const char* Box;
        } const refusals[] = {
            {"Ctrl+Alt+W", "The global keyboard Waiting-Room hotkey is in use by another program: Ctrl+Alt+W"},
            {"Ctrl+", "Bad global keyboard Waiting-Room hotkey parameter: Ctrl+"},
            {"Ctrl+VolumeUp", "Bad global keyboard Waiting-Room hotkey parameter: Ctrl+VolumeUp"},
        };
        Form.AutoImportRecompressCk->click();
        for (const TRefusal& refusal : refusals) {
            SCOPED_TRACE(refusal.Text);
            boxes.clear();
            Type(Form.WaitingRoomGhEdit, refusal.Text);
            Form.OKBtn->click();
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ(refusal.Box, boxes[0]);
            EXPECT_TRUE(Form.isVisible());
            EXPECT_FALSE(GdSettings->WaitingRoomGHEnabled);
            EXPECT_EQ("", GdSettings->WaitingRoomGHotKey);
            EXPECT_FALSE(GdSettings->AutoImportRecompress);
        }
        boxes.clear();
        Type(Form.WaitingRoomGhEdit, "Ctrl+Alt+Q");
        Form.OKBtn->click();
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        EXPECT_FALSE(Form.isVisible());
    }, "CancelBtn"));
    EXPECT_TRUE(GdSettings->WaitingRoomGHEnabled);
    EXPECT_EQ("Ctrl+Alt+Q", GdSettings->WaitingRoomGHotKey);
    EXPECT_TRUE(GdSettings->AutoImportRecompress);
    ASSERT_NE(nullptr, window->GlobalHotKey());
    EXPECT_TRUE(window->GlobalHotKey()->IsActive());
    // The other program's key was never taken from it.
    EXPECT_TRUE(otherProgram.IsActive());
}

// The ERGOcom commands are kept as typed; a command the settings file cannot keep (blanks at its
// ends) is refused at OK with the reason, the dialog staying open; the ErgoCom3 button fills in
// the unit's own commands.
TEST_F(DevSettingsTest, ErgoComCommandsAreKeptAsTypedUntilTheDeviceSettingsAreConfirmed)
{
    StartWithDevices();
    auto edit = [&](TConfigDevForm& Form, const char* Live) {
        ASSERT_TRUE(WithModalForm<TKavoErgoComCfgDlg>([&] { Form.PedalCfgBtn->click(); },
                                                      [&](TKavoErgoComCfgDlg& Dialog) {
                                                          Type(Dialog.LiveEdit, Live);
                                                          Type(Dialog.DescriptionEdit, "ErgoCom 4");
                                                      },
                                                      "OKBtn"));
    };
    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
        ChoosePedalType(Form, 18);
        edit(Form, " go live ");
        EXPECT_EQ(" go live ", GdSettings->ErgoComLiveCmd);
        Form.OKBtn->click();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("Cannot write key \"ErgoComLiveCmd\" of section \"FootPedal\": a value cannot start or end with a "
                  "blank",
                  boxes[0]);
        EXPECT_TRUE(Form.isVisible());
        // Nothing of the refused OK was taken over; the pedal record keeps what the dialog typed.
        EXPECT_EQ(18, GdSettings->PedalMode);
        EXPECT_EQ(" go live ", GdSettings->ErgoComLiveCmd);
        edit(Form, "GO LIVE");
        boxes.clear();
        Form.OKBtn->click();
        EXPECT_TRUE(boxes.empty()) << FirstBox();
    }, "OKBtn"));
    RestartWithoutMemory();
    EXPECT_EQ("GO LIVE", GdSettings->ErgoComLiveCmd);
    EXPECT_EQ("ErgoCom 4", GdSettings->ErgoComType);
    EXPECT_EQ("SAVE ...", GdSettings->ErgoComSaveCmd);
    InstallDevices();
    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
        ASSERT_TRUE(WithModalForm<TKavoErgoComCfgDlg>([&] { Form.PedalCfgBtn->click(); },
                                                      [&](TKavoErgoComCfgDlg& Dialog) {
                                                          EXPECT_EQ("GO LIVE", Dialog.LiveEdit->text().toStdString());
                                                          Dialog.EgoCom3Btn->click();
                                                      },
                                                      "OKBtn"));
        EXPECT_EQ("GO", GdSettings->ErgoComLiveCmd);
        EXPECT_EQ("ErgoCom 3", GdSettings->ErgoComType);
    }));
    EXPECT_EQ("GO LIVE", GdSettings->ErgoComLiveCmd);
    EXPECT_EQ("ErgoCom 4", GdSettings->ErgoComType);
}

// Video configurations of the driver packages in the program's driver folder are added and
// removed at once, whatever ends the dialog; an edited description is stored with OK and names the
// driver's button on the acquisition tool bar.
TEST_F(DevSettingsTest, VideoConfigurationsChangeAtOnceAndTheirDescriptionWithOk)
{
    StartWithDevices();
    auto stored = [&] {
        std::vector<std::unique_ptr<TDriverSettings>> list;
        core->GetDriverConfigurations(DriverTypeBit(dtVideoAcquire), dcsCommon, list);
        return list;
    };
    std::string driver;
    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("VideoPage"));
        EXPECT_EQ(0, Form.VideoCfgsLb->count());
        EXPECT_FALSE(Form.VideoCfgPanel->isVisible());
        ASSERT_TRUE(WithModalForm<TSelectVideoDrvForm>([&] { Form.VideoCfgAddBtn->click(); },
                                                       [&](TSelectVideoDrvForm& Select) {
                                                           ASSERT_GE(Select.VideoDriversLb->count(), 1);
                                                           // OK without a choice is refused.
                                                           Select.OKBtn->click();
                                                           ASSERT_EQ(1u, boxes.size());
                                                           EXPECT_EQ("Please select a video driver", boxes[0]);
                                                           EXPECT_TRUE(Select.isVisible());
                                                           Select.VideoDriversLb->setCurrentRow(0);
                                                           driver = Select.VideoDriversLb->item(0)->text().toStdString();
                                                       },
                                                       "OKBtn"));
        ASSERT_EQ(1, Form.VideoCfgsLb->count());
        EXPECT_EQ(driver, Form.VideoCfgsLb->item(0)->text().toStdString());
        EXPECT_TRUE(Form.VideoCfgPanel->isVisible());
        EXPECT_EQ(driver, Form.VideoDriverText->text().toStdString());
        EXPECT_EQ("ObDrvAcqProbe.so", Form.VideoPackageText->text().toStdString());
        EXPECT_FALSE(Form.VideoPackageDateText->text().isEmpty());
        Type(Form.VideoDescriptionEdit, "Chair camera");
    }));
    std::vector<std::unique_ptr<TDriverSettings>> list = stored();
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("", list[0]->GetSettingsDescription());
    EXPECT_FALSE(list[0]->GetSettingsID().empty());

    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("VideoPage"));
        // Shown on the page's first visit.
        EXPECT_EQ(0, Form.VideoCfgsLb->currentRow());
        EXPECT_EQ("", Form.VideoDescriptionEdit->text().toStdString());
        Type(Form.VideoDescriptionEdit, "Chair camera");
    }, "OKBtn"));
    list = stored();
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("Chair camera", list[0]->GetSettingsDescription());
    bool named = false;
    for (QAction* action : window->findChild<QToolBar*>("AcquisitionToolBar")->actions())
        named = named || action->text() == "Chair camera";
    EXPECT_TRUE(named);

    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("VideoPage"));
        ASSERT_EQ(1, Form.VideoCfgsLb->count());
        EXPECT_EQ("Chair camera", Form.VideoCfgsLb->item(0)->text().toStdString());
        Form.VideoCfgDelBtn->click();
        EXPECT_EQ(0, Form.VideoCfgsLb->count());
        EXPECT_FALSE(Form.VideoCfgPanel->isVisible());
    }));
    EXPECT_TRUE(stored().empty());
}

// The dialog opens on the page it was left on; a remembered page it does not have opens the first.
TEST_F(DevSettingsTest, ARememberedPageItDoesNotHaveOpensTheFirst)
{
    StartWithDevices();
    struct TCase {
        int32_t Stored;
        const char* Page;
    } const cases[] = {{7, "VideoPage"},       {3, "FootPedalPage"}, {4, "ScannerDefsPage"},
                       {8, "XrayDriversPage"}, {9, "GeneralPage"},   {-1, "GeneralPage"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        {
            const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
            user->WriteInteger("Settings", "LastDevCfgTab", c.Stored);
            user->UpdateFile();
        }
        ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
            EXPECT_EQ(c.Page, Form.OptionsNb->currentWidget()->objectName().toStdString());
        }));
    }
}

// The pressure-sensitive camera: choosing its pedal type finds the camera on the port it was
// found on before and leaves it switched off; its button dialog shows what the camera holds;
// closing the pedal switches the camera off.
TEST_F(DevSettingsTest, ThePressureSensitiveCameraIsFoundOnItsPortAndItsButtonDialogReadsTheCamera)
{
    testing_support::TFakeCamera camera(testing_support::CameraIdentity);
    StartWithDevices();
    {
        const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
        computer->WriteString("Video", "VistaCamLastComm", camera.TerminalName());
        computer->UpdateFile();
    }
    ASSERT_TRUE(WithDevSettings([&](TConfigDevForm& Form) {
        ChoosePedalType(Form, 13);
        EXPECT_EQ("vop", camera.Requests());
        EXPECT_FALSE(camera.On);
        ASSERT_TRUE(Form.PedalCfgBtn->isEnabled());
        ASSERT_TRUE(WithModalForm<TVistaCamPressureForm>(
            [&] { Form.PedalCfgBtn->click(); },
            [&](TVistaCamPressureForm& Dialog) {
                EXPECT_EQ(300, Dialog.DelayEdit->value());
                EXPECT_EQ(100, Dialog.SensitivityEdit->value());
                EXPECT_EQ(512, Dialog.ThresholdEdit->value());
                EXPECT_TRUE(Dialog.EnableButtonEventsCk->isChecked());
            },
            "CloseBtn"));
        EXPECT_EQ("vop9", camera.Requests());
    }));
    // Cancel started the earlier pedal again, which let go of the camera.
    EXPECT_EQ("vop9p", camera.Requests());
    EXPECT_EQ(camera.TerminalName(),
              ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)->ReadString("Video", "VistaCamLastComm", ""));
}

// The waiting room of the Tools menu with the practice program's picture: the picture file is
// taken away and waited for; one that comes within the three seconds is shown, none leaves the
// picture empty.
TEST_F(DevSettingsTest, TheWaitingRoomShowsThePracticeProgramsPictureOnceItIsWritten)
{
    StartWithDevices();
    const std::string picture = temp.PathOf("waiting-room.bmp");
    ASSERT_TRUE(WithDevSettings(
        [&](TConfigDevForm& Form) {
            Form.WaitingRoomInterfaceGrp->button(1)->click();
            Type(Form.WaitingRoomImgFnEdit, QString::fromStdString(picture));
        },
        "OKBtn"));
    QAction* command = Item("WaitingRoomItem");
    ASSERT_TRUE(command->isEnabled());
    // An earlier picture is no answer to this request.
    std::filesystem::copy_file(MakeBitmap(temp.PathOf("earlier.bmp")), picture);
    const std::string answer = temp.PathOf("answer.bmp");
    ASSERT_EQ(0, testing_support::RunToolCapture({"convert", "-size", "64x48", "xc:gray50", "BMP3:" + answer}).ExitCode);
    QTimer::singleShot(500, [&] { std::filesystem::copy_file(answer, picture); });
    ASSERT_TRUE(WithModalForm<TFullScreenForm>([&] { command->trigger(); }, [&](TFullScreenForm& Form) {
        EXPECT_TRUE(Form.FullBitWindow->isVisible());
        EXPECT_FALSE(Form.AxisCamPanel->isVisible());
        ASSERT_NE(nullptr, Form.FullBitWindow->GetOrgDibHandle());
        const void* shown = GlobalLock(Form.FullBitWindow->GetOrgDibHandle());
        EXPECT_EQ(64, DibWidth(shown));
        EXPECT_EQ(48, DibHeight(shown));
        GlobalUnlock(Form.FullBitWindow->GetOrgDibHandle());
        QTest::keyClick(&Form, Qt::Key_Escape);
    }));

    std::filesystem::remove(picture);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WithModalForm<TFullScreenForm>([&] { command->trigger(); }, [&](TFullScreenForm& Form) {
        EXPECT_GE(clock.elapsed(), 3000);
        EXPECT_EQ(nullptr, Form.FullBitWindow->GetOrgDibHandle());
        QTest::keyClick(&Form, Qt::Key_Space);
    }));
    EXPECT_TRUE(command->isEnabled());
}

}  // namespace
}  // namespace orbenta::window_flow_test
