// The settings frames of the Digora devices in the host's device dialog, driven offscreen: what
// they show, what OK writes back, the vendor programs their buttons start, the pre-filter dialog
// of their Filters button, the calibration files of the Cranex-Novus, and which driver a frame
// closes when it goes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>

#include "acquisition/prefilters/ui/PreFiltersCfgView.h"
#include "acquisition/prefilters/ui/PreFiltersDlg.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/xray_modules/MxSensDigora/DigoraModule.h"
#include "plugins/xray_modules/MxSensDigora/PctConnection.h"
#include "plugins/xray_modules/MxSensDigora/tests/DigoraTestSupport.h"
#include "plugins/xray_modules/MxSensDigora/tests/FakeDsdOcx.h"
#include "plugins/xray_modules/common/tests/WindowScript.h"

namespace orbenta::MxSensDigora::test {
namespace {

namespace fs = std::filesystem;
using MxTest::Child;
using MxTest::TStep;

// The key ends in a backslash so that a test can append the vendor's device name directly. The
// value ScIP below the joined key holds the address registered for that device.
constexpr const char* kDsdDeviceKeys = "HKEY_LOCAL_MACHINE\\Software\\Soredex\\Dsd\\";

// Each test fetches a device with Made, opens its dialog through ShowDialog and works in it with
// scripted steps. Two recorders tell the drivers apart: ocx_ logs the calls on the control of the
// direct PCT connection, while engine_ from the base class logs those of the drivers behind
// DsdDrivers.
class DigoraFramesTest : public DigoraTest {
protected:
    void SetUp() override
    {
        // Called before the base set-up, so that the application object exists before anything
        // there or in a test can create a widget. Qt ends the program when a widget is made
        // without one.
        orbenta::testing::TestApp();
        DigoraTest::SetUp();
    }
    TXRayModule* MakeModule() override { return new TDigoraModule(&host_); }

    // Creates a device in module_ and returns it as its concrete class. The local interface
    // pointer goes on return, so the reference stays good through the module, which keeps the
    // device in its list. DeviceID has to be one the module offers, in its exact spelling, and the
    // reference cast throws std::bad_cast if T is not the class behind it.
    template <class T>
    T& Made(const std::string& DeviceID)
    {
        IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance(DeviceID);
        return dynamic_cast<T&>(*static_cast<TXRayDeviceInstance*>(instance->GetInstanceObject()));
    }
    // The device dialog with Steps on it; its result.
    static bool ShowDialog(TXRayDeviceInstance& Device, std::vector<TStep> Steps)
    {
        bool confirmed = false;
        // Counted before the move below empties Steps. The comparison with what RunWithScript
        // returns catches a script that did not run to its end, for example because the dialog
        // closed too early.
        const size_t steps = Steps.size();
        // The script finds its dialog by the name "DevInstCfgDlg". ShowConfigDialog returns its
        // result once the dialog has closed, so a script has to end with a step that closes it,
        // here OKBtn or CancelBtn.
        EXPECT_EQ(steps, MxTest::RunWithScript("DevInstCfgDlg", std::move(Steps), [&] {
                      confirmed = Device.ShowConfigDialog(1, nullptr);
                  }));
        return confirmed;
    }
    // A step is a condition and an action. With Always the action waits for nothing; steps that
    // work in a nested dialog give a condition of their own instead.
    static TStep Act(std::function<void(QWidget&)> Action) { return {MxTest::Always(), std::move(Action)}; }
    // The click is direct: click() comes back after the button's slots have run. That does not
    // suit a button whose slot opens another modal dialog, so btnFilters and btnImport are clicked
    // through a zero timer instead. Button is kept as a pointer until the step runs, which string
    // literals allow.
    static TStep Press(const char* Button)
    {
        return Act([Button](QWidget& Dialog) { Child<QPushButton>(Dialog, Button)->click(); });
    }
    static void SetText(QWidget& Dialog, const char* Edit, const char* Text) { Child<QLineEdit>(Dialog, Edit)->setText(Text); }
    static std::string Text(QWidget& Dialog, const char* Edit) { return Child<QLineEdit>(Dialog, Edit)->text().toStdString(); }

    TFakeDsdOcxFactory ocx_;
};

// The stored range is 1 to 50000. "0" becomes 1, "60000" becomes 50000 and "-3" becomes 1; " 25 "
// loses its blanks and is stored as 25, and the limits themselves, 50000 and 1, are kept. The
// cases share one device, so each dialog opens on the values the case before it stored.
TEST_F(DigoraFramesTest, TheOptimeFrameShowsTheRegisteredAddressAndLimitsTheTimeOuts)
{
    // The device's own IpAddress is left empty, so the address in the frame can come only from the
    // vendor's settings.
    DsdSettingsStore().WriteValue(std::string(kDsdDeviceKeys) + "Optime", "ScIP", "10.0.0.9");
    TDigoraOpt& optime = Made<TDigoraOpt>("Digora Optime");
    optime.WorkingDir = "/srv/scans";
    const struct {
        const char *First, *Next;
        int32_t FirstStored, NextStored;
    } cases[] = {{"0", "60000", 1, 50000}, {" 25 ", "-3", 25, 1}, {"50000", "1", 50000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.First);
        std::string shownIp, shownFirst;
        EXPECT_TRUE(ShowDialog(optime, {Act([&](QWidget& d) {
                                            // Read before the edits below and kept in a local, so
                                            // that it can be compared after the dialog has gone.
                                            // Capturing locals by reference is fine here, because
                                            // ShowDialog runs the steps before it returns.
                                            shownIp = Text(d, "edIpAddress");
                                            shownFirst = Text(d, "edFirstTimeout");
                                            EXPECT_EQ("/srv/scans", Text(d, "edWorkingDir"));
                                            Child<QCheckBox>(d, "cbEnableTimeout")->setChecked(true);
                                            SetText(d, "edFirstTimeout", c.First);
                                            SetText(d, "edNextTimeout", c.Next);
                                        }),
                                        Press("OKBtn")}));
        EXPECT_EQ("10.0.0.9", shownIp);
        // Saving stores the address the frame showed.
        EXPECT_EQ("10.0.0.9", optime.IpAddress);
        EXPECT_TRUE(optime.EnableTimeout);
        EXPECT_EQ(c.FirstStored, optime.FirstDisconnectTimeout);
        EXPECT_EQ(c.NextStored, optime.NextDisconnectTimeout);
    }
}

// The text "soon" cannot be converted, so OK raises EConvertError, which passes through ShowDialog
// before its step count is compared.
TEST_F(DigoraFramesTest, ATimeOutThatIsNoNumberChangesNothing)
{
    TDigoraOpt& optime = Made<TDigoraOpt>("Digora Optime");
    EXPECT_THROW(ShowDialog(optime, {Act([&](QWidget& d) {
                                         SetText(d, "edIpAddress", "10.0.0.1");
                                         SetText(d, "edFirstTimeout", "soon");
                                     }),
                                     Press("OKBtn")}),
                 EConvertError);
    // The address was edited in the same dialog with a good value, yet it is still empty: the
    // frame must not assign a part of its fields before the numbers are converted. The 40 below is
    // the value a new Optime starts with.
    EXPECT_EQ("", optime.IpAddress);
    EXPECT_EQ(40, optime.FirstDisconnectTimeout);
}

TEST_F(DigoraFramesTest, TheNovusFramesStoreTheEditedAddress)
{
    // The registered addresses differ, so the shown text tells which key the frame read. The
    // vendor's key ends in a capital "E", while the device ID ends in a small one.
    DsdSettingsStore().WriteValue(std::string(kDsdDeviceKeys) + "Cranex-Novus E", "ScIP", "10.0.1.14");
    DsdSettingsStore().WriteValue(std::string(kDsdDeviceKeys) + "Cranex-Novus", "ScIP", "10.0.1.7");
    const struct {
        const char* DeviceID;
        const char* Own;
        const char* Shown;
        bool CalibrationShown;
    } cases[] = {{"Digora Cranex-Novus", "", "10.0.1.7", true},
                 {"Digora Cranex-Novus", "10.0.2.2", "10.0.2.2", true},
                 // The Cranex-Novus e shows the registered address even when it has its own.
                 {"Digora Cranex-Novus e", "10.0.2.2", "10.0.1.14", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.DeviceID) + " " + c.Own);
        // Each case gets a new device, so an address stored in one case cannot show up in the
        // next. The own address is set before the dialog opens, since the frame takes its text
        // from the device.
        auto& novus = Made<TDigoraNovus>(c.DeviceID);
        novus.IpAddress = c.Own;
        std::string shown;
        bool calibration = false;
        EXPECT_TRUE(ShowDialog(novus, {Act([&](QWidget& d) {
                                           shown = Text(d, "edIpAddress");
                                           // Taken while the dialog is open: isVisible is false
                                           // for a child of a closed dialog, so a later look would
                                           // say the same for both kinds of device.
                                           calibration = Child<QGroupBox>(d, "gbCalibration")->isVisible();
                                           SetText(d, "edIpAddress", "10.0.3.3");
                                       }),
                                       Press("OKBtn")}));
        EXPECT_EQ(c.Shown, shown);
        EXPECT_EQ(c.CalibrationShown, calibration);
        EXPECT_EQ("10.0.3.3", novus.IpAddress);
    }
}

TEST_F(DigoraFramesTest, TheSwitchesOfEachFrameAreWrittenOnOkOnly)
{
    auto& fmx = Made<TDigoraFmx>("Digora FMX");
    auto& ppc = Made<TDigoraPpc>("Digora Cranex-D");
    auto& pct = Made<TDigoraPct>("Digora PCT");
    auto& pct2 = Made<TDigoraPct2>("Digora PCT2");
    // Value reads the field anew at each call, so the same entry gives the state before the
    // dialogs, after Cancel and after OK.
    const struct {
        TXRayDeviceInstance* Device;
        const char* Box;
        std::function<bool()> Value;
    } cases[] = {{&fmx, "cbAutoScan", [&] { return fmx.AutoScan; }},
                 {&ppc, "cbSimulation", [&] { return ppc.Simulation; }},
                 {&pct, "cbAutoScan", [&] { return pct.AutoScan; }},
                 {&pct2, "cbAutoScan", [&] { return pct2.AutoScan; }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Device->GetDeviceID());
        // The starting state is read instead of fixed, so the test does not depend on the default
        // of any switch.
        const bool before = c.Value();
        // Used for both dialogs. Its first check also shows that the second dialog starts from the
        // device's value and not from the change that Cancel dropped.
        const auto flip = [&](QWidget& d) {
            auto* box = Child<QCheckBox>(d, c.Box);
            EXPECT_EQ(before, box->isChecked());
            box->setChecked(!before);
        };
        // For a switch that starts on, the box is cleared and cancelled, leaving the field on;
        // cleared again and confirmed, it turns the field off.
        EXPECT_FALSE(ShowDialog(*c.Device, {Act(flip), Press("CancelBtn")}));
        EXPECT_EQ(before, c.Value());
        EXPECT_TRUE(ShowDialog(*c.Device, {Act(flip), Press("OKBtn")}));
        EXPECT_EQ(!before, c.Value());
    }
}

TEST_F(DigoraFramesTest, SetupRunsTheVendorsProgramAndTheFrameClosesItsDriverWhenItGoes)
{
    // The scanner connects a moment after each opening.
    engine_.BeforeOpen = [&](uint8_t Type) {
        // Posted to the event loop, so the report arrives after the opening call has returned and
        // not from inside it. Type is copied because the callback has ended by the time the timer
        // fires.
        QTimer::singleShot(0, [&, Type] { engine_.Control(Type)->Report(dsdConnected); });
    };
    auto& pct2 = Made<TDigoraPct2>("Digora PCT2");
    EXPECT_TRUE(ShowDialog(pct2, {Press("btnSetup"), Press("btnService"), Press("OKBtn")}));
    // One control is made and serves both programs. It is opened anew before the setup and again
    // before the service program, but closed once, when the frame goes.
    EXPECT_EQ((std::vector<std::string>{"1:made", "1:Open(4)", "1:ActivateSetup(0)", "1:Open(4)", "1:ActivateSM(0)",
                                        "1:Close(0,false)"}),
              engine_.Calls);
    // The driver's entry can still be found after the frame has gone, but its state is back to
    // unloaded.
    EXPECT_EQ(dsdUnloaded, DsdDrivers().FindDriver(dsdPct)->State);
}

// This device does not use the drivers behind engine_: its calls land in ocx_, and the list of
// engine_ has to stay empty. The CloseScanner in the list belongs to the opening, as it comes
// before OpenScanner; none follows the setup program.
TEST_F(DigoraFramesTest, TheDirectPctsFrameUsesItsOwnControlAndClosesNothing)
{
    auto& pct = Made<TDigoraPct>("Digora PCT");
    pct.Activate();
    // The frame has a Filters button here too, but it is disabled, unlike for the devices in the
    // filter test below.
    EXPECT_TRUE(ShowDialog(pct, {Press("btnSetup"), Act([](QWidget& d) {
                                     EXPECT_FALSE(Child<QPushButton>(d, "btnFilters")->isEnabled());
                                 }),
                                 Press("OKBtn")}));
    // The module and the connection were opened for the control, and stay so.
    EXPECT_EQ((std::vector<std::string>{"CloseScanner", "OpenScanner(2,0)", "SetImageStore", "ActivateSetup(0)"}),
              ocx_.Calls);
    // Dsd() still gives the control after the dialog has closed, so the frame left the
    // connection's control in place. The static cast relies on this device ID having a
    // TPctConnection.
    EXPECT_NE(nullptr, static_cast<TPctConnection&>(*pct.Connection).Dsd());
    EXPECT_TRUE(engine_.Calls.empty());
}

TEST_F(DigoraFramesTest, FiltersEditsTheDevicesPreFilterSettingsAndKeepsThemOnCancel)
{
    // The dialog shows a page for each pre-filter set of the device, in the order of its list. For
    // the PCT2, Item(0) is therefore the Pan set and Item(1) the Ceph set.
    const struct {
        const char* DeviceID;
        std::vector<std::string> Pages;
    } cases[] = {{"Digora FMX", {"Intra"}},
                 {"Digora Optime", {"Intra"}},
                 {"Digora PCT2", {"Pan", "Ceph"}},
                 {"Digora Cranex-Novus", {"Pan"}},
                 {"Digora Cranex-Novus e", {"Pan"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.DeviceID);
        auto& device = Made<TDigoraDevice2>(c.DeviceID);
        // OK replaces the sets of the list by the edited ones.
        const auto first = [&] { return device.PreFilters.Item(0); };
        // The slot runs the filter dialog modally, so a direct click would not return until that
        // dialog closed, and the next step could not act in it. The zero timer lets this step
        // finish first.
        const auto openFilters = Act([](QWidget& d) {
            auto* button = Child<QPushButton>(d, "btnFilters");
            EXPECT_TRUE(button->isEnabled());
            QTimer::singleShot(0, button, &QPushButton::click);
        });
        // The step's own argument stays the device dialog, so the filter dialog is looked for as
        // the active modal widget. As a step's condition this holds the edit back until the posted
        // click has opened it.
        const auto filtersShown = [](QWidget&) {
            return dynamic_cast<TPreFiltersDlg*>(QApplication::activeModalWidget()) != nullptr;
        };
        // The user types a gamma with a decimal comma and ticks Negative on the first page.
        const auto edit = [&](bool Confirm) {
            // edit returns before its step runs, so Confirm is copied. The captured references
            // reach variables that live for the whole pass of the loop.
            return TStep{filtersShown, [&, Confirm](QWidget& d) {
                             // Needs no check for null, as filtersShown has just found a dialog of
                             // this class.
                             auto* filters = dynamic_cast<TPreFiltersDlg*>(QApplication::activeModalWidget());
                             EXPECT_EQ(&d, filters->parentWidget()->window());
                             std::vector<std::string> pages;
                             for (int i = 0; i < filters->Pages->count(); ++i)
                                 pages.push_back(filters->Pages->tabText(i).toStdString());
                             EXPECT_EQ(c.Pages, pages);
                             auto* view = filters->findChild<TPreFiltersCfgView*>("PreFiltersCfgView_0");
                             // Leaves this action only, not the test, because ASSERT_NE returns
                             // from the function it stands in.
                             ASSERT_NE(nullptr, view);
                             EXPECT_TRUE(view->GammaEdit->isEnabled());
                             view->GammaEdit->setText("1,5");
                             view->NegativeCk->setChecked(true);
                             (Confirm ? filters->OkBtn : filters->CancelBtn)->click();
                         }};
        };
        bool keptOnCancel = false;
        EXPECT_TRUE(ShowDialog(device, {openFilters, edit(false), Act([&](QWidget&) {
                                            // Looked at between the two edits, while the device
                                            // dialog is still open. After the second edit the set
                                            // holds the confirmed values, and a cancelled edit
                                            // that had been stored could no longer be told apart.
                                            keptOnCancel = !first()->Negative && first()->Gamma == 0;
                                        }),
                                        openFilters, edit(true), Press("OKBtn")}));
        EXPECT_TRUE(keptOnCancel);
        EXPECT_TRUE(first()->Negative);
        EXPECT_DOUBLE_EQ(1.5, first()->Gamma);
        // The other pages keep their values.
        for (int i = 1; i < device.PreFilters.Count(); ++i) EXPECT_FALSE(device.PreFilters.Item(i)->Negative);
    }
}

TEST_F(DigoraFramesTest, TheNovusCalibrationFilesAreImportedFromAChosenFolder)
{
    const fs::path source = folder_.PathOf("stick");
    fs::create_directories(source);
    // Both names are relative to folder_, so the two files land in source. The .d32 file has to
    // arrive in the calibration folder and the .txt file has to stay behind.
    folder_.WriteFile("stick/unit.d32", "calibration");
    folder_.WriteFile("stick/notes.txt", "other");
    auto& novus = Made<TDigoraNovus>("Digora Cranex-Novus");
    std::string chosen;
    const auto choose = [&](QWidget&) {
        // The folder dialog the button opened, on top of the device dialog.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        // Accepted without a name in it, the folder dialog chooses the folder it shows.
        dialog->setDirectory(QString::fromStdString(source.string()));
        // Kept for the failure message alone: it is printed if the imported file is missing at the
        // end.
        chosen = dialog->selectedFiles().join("|").toStdString();
        // QFileDialog declares accept as protected while QDialog has it public, hence the cast.
        // The call is virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    };
    // The click is posted because the folder dialog is modal, and choose waits until that dialog
    // is active. The step with the empty action then holds OK back until the import has reported,
    // so the device dialog does not close before it.
    EXPECT_TRUE(ShowDialog(novus, {Act([](QWidget& d) {
                                       QTimer::singleShot(0, Child<QPushButton>(d, "btnImport"), &QPushButton::click);
                                   }),
                                   {[](QWidget&) { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
                                    choose},
                                   {[&](QWidget&) { return !link_.Messages.empty(); }, [](QWidget&) {}},
                                   Press("OKBtn")}));
    EXPECT_EQ(std::vector<std::string>{"Novus calibration imported"}, link_.Messages);
    const std::string calibration = SystemFolderPath(TSystemFolder::CommonData) + "/Soredex/Digora";
    EXPECT_TRUE(fs::exists(calibration + "/unit.d32")) << chosen;
    EXPECT_FALSE(fs::exists(calibration + "/notes.txt"));
}

}  // namespace
}  // namespace orbenta::MxSensDigora::test
