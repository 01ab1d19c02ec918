// The X-ray input form reached from the real main window on a real embedded database: the
// workstation's X-ray buttons come from the binding stored in the database, the program finds the
// test module MxProbe in its module folder (MxDriverPath) and runs it in simulation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/ProgramSound.h"

namespace orbenta::window_flow_test {
namespace {

class XrayInputFormTest : public WindowOnDatabaseTest {
protected:
    void TearDown() override
    {
        SetProgramSoundOutput(previousSound_);
        WindowOnDatabaseTest::TearDown();
    }

    // The module in a plug-in folder of the test's, named by the program setting; two X-ray
    // buttons of the stored binding that both use one MxProbe sensor running Script; the program
    // started again to take it all, and a patient opened.
    void StartWorkstation(const std::string& Script)
    {
        StartWindow();
        const std::string plugins = temp.PathOf("plugins");
        fs::create_directories(plugins);
        fs::copy_file(OB_MX_MODULE_FILE, plugins + "/MxProbe.so");
        {
            const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
            computer->WriteString("Xray", "MxDriverPath", plugins);
            computer->WriteBool("Sound", "OnOff", true);
            computer->WriteString("Sound", "ReadyToExposeSound", temp.PathOf("ready.wav"));
            computer->UpdateFile();
            const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
            user->WriteBool("Xray", "Simulate", true);
            user->UpdateFile();
        }
        StoreBinding(Script);
        RestartProgram();
        previousSound_ = SetProgramSoundOutput([this](const std::string& File, bool) { sounds.push_back(File); });
        OpenNewPatient("X-1");
    }
    // The interface goes before the program lets go of the database.
    void StoreBinding(const std::string& Script)
    {
        const IntfPtr<IO3DbMxSettingsConnection> store = StorageOf<IO3DbMxSettingsConnection>(window->Controller());
        ASSERT_TRUE(store);
        TDbDeviceConnection sensor;
        sensor.ModuleName = "MxProbe";
        sensor.DeviceID = "PROBE";
        sensor.Description = "Probe sensor";
        sensor.SetSettings("[Settings]\r\nDescription=Probe sensor\r\nScript=" + Script +
                           "\r\n[MxProbe]\r\nExposureSound=1\r\nXrayTriggerMode=2\r\nDeviceStartMode=0\r\n");
        store->InsertDeviceConnection(sensor);
        TDbButtonSet buttons;
        buttons.Description = "Surgery";
        for (int i = 0; i < 2; ++i) {
            TDbDeviceCombination combination;
            combination.ModuleName = "MxProbe";
            const std::string id = std::to_string(sensor.ConnectionID());
            combination.Settings = "[inform]\r\ndtIntraOral=" + id + "\r\ndtIntraOral0=" + id + "\r\n";
            store->InsertDeviceCombination(combination);
            buttons.Buttons[static_cast<size_t>(i)] = combination.CombinationID;
        }
        store->InsertButtonSet(buttons);
        TDbAssignment anywhere;
        anywhere.ButtonSetID = buttons.ButtonSetID;
        store->InsertAssignment(anywhere);
    }
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }
    TMxXRayModuleManager& Modules() { return *Xray().ModuleManager(); }
    std::string ProbeStatus() { return Modules().FindModuleByName("MxProbe")->GetStatusText(); }

    // Triggers Command, runs Body while the modal form it opened is shown, and closes the form
    // with its Exit button unless Body did (a first press may only stop a started device).
    void WithForm(const std::function<void()>& Command, const std::function<void(TInputFormMx&)>& Body)
    {
        bool ran = false;
        int polls = 0;
        // Polled from the event loop until the form is shown: events also run while the form is
        // being made, before it shows.
        std::function<void()> poll = [&] {
            auto* form = dynamic_cast<TInputFormMx*>(QApplication::activeModalWidget());
            if ((form == nullptr || !form->isVisible()) && ++polls < 3000) {
                QTimer::singleShot(10, poll);
                return;
            }
            ran = true;
            ASSERT_NE(nullptr, form);
            Body(*form);
            for (int press = 0; press < 5 && form->isVisible(); ++press) {
                form->findChild<QPushButton*>("CloseBtn")->click();
                ProcessEventsUntil([&] { return !form->isVisible(); }, std::chrono::seconds(5));
            }
        };
        QTimer::singleShot(0, poll);
        Command();
        EXPECT_TRUE(ran) << "no form was shown";
        EXPECT_FALSE(Xray().HasInputForm());
    }
    void RunXray(TInputFormMx& Form, uint8_t FinalState)
    {
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.LastAcquireState() == FinalState; }, std::chrono::seconds(30)))
            << "state " << int(Form.LastAcquireState());
    }

    std::vector<std::string> sounds;

private:
    TProgramSoundOutput previousSound_;
};

TEST_F(XrayInputFormTest, TheXrayButtonOpensTheFormForTheOpenPatientAndShowsTheAcquireStates)
{
    StartWorkstation("state:3;state:7;state:0;state:3;state:10;state:1;state:140");
    ASSERT_NE(nullptr, Xray().ModuleManager());
    ASSERT_TRUE(Xray().IsInformAvailable(0));
    ASSERT_TRUE(Xray().IsInformAvailable(1));
    EXPECT_FALSE(Xray().IsInformAvailable(2));

    WithForm([&] { Item("NewPhoto1Btn")->trigger(); },
             [&](TInputFormMx& Form) {
                 EXPECT_TRUE(Xray().HasInputForm());
                 EXPECT_EQ(0, Modules().GetCurrentInformIndex());
                 const std::string caption = Form.windowTitle().toStdString();
                 EXPECT_EQ(0u, caption.find(GetLangStr(125) + " (SIMULATION) [Probe sensor] - ")) << caption;
                 EXPECT_NE(std::string::npos, caption.find("Berg")) << caption;
                 RunXray(Form, 140);
                 // The sound came with the first 3 and the 3 after idle, not with 7 or 10 that
                 // followed a 3; 140 is idle (12): the hourglass of state 1 is gone.
                 EXPECT_EQ(std::vector<std::string>(2, temp.PathOf("ready.wav")), sounds);
                 EXPECT_NE(Qt::WaitCursor, Form.cursor().shape());
                 EXPECT_EQ(GetLangStr(9), Form.findChild<QPushButton*>("CloseBtn")->text().toStdString());
             });
}

TEST_F(XrayInputFormTest, ClosingAsksOnlyWhileImagesWaitInTheList)
{
    StartWorkstation("state:3;dib:64x32;state:0");
    // No images: the form closes without a question.
    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 Form.findChild<QPushButton*>("CloseBtn")->click();
                 EXPECT_FALSE(Form.isVisible());
             });
    EXPECT_TRUE(boxes.empty()) << FirstBox();

    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 RunXray(Form, 3);
                 // In simulation the image comes with the simulated exposure of a device ready
                 // to expose.
                 QAction* trigger = Form.findChild<QAction*>("SimulationTriggerItem");
                 ASSERT_TRUE(trigger->isVisible());
                 trigger->trigger();
                 ASSERT_TRUE(ProcessEventsUntil([&] { return Form.MultiImageCount() == 1; }, std::chrono::seconds(30)))
                     << ProbeStatus();
                 answers = {mrNo};
                 Form.findChild<QPushButton*>("CloseBtn")->click();
                 EXPECT_TRUE(Form.isVisible());
                 answers = {mrYes};
                 Form.findChild<QPushButton*>("CloseBtn")->click();
                 EXPECT_FALSE(Form.isVisible());
             });
    EXPECT_EQ(std::vector<std::string>(2, GetLangStr(744)), boxes);
}

TEST_F(XrayInputFormTest, AChangedSessionRefusesTheXrayCommand)
{
    StartWorkstation("state:3;state:0");
    WithForm([&] { Item("Acquire1Item")->trigger(); },
             [&](TInputFormMx& Form) {
                 Xray().SessionChanged();
                 Form.findChild<QAction*>("XrayNormalItem")->trigger();
                 EXPECT_EQ(std::vector<std::string>{GetLangStr(1916)}, boxes);
                 // Nothing was started: no state came in the time a start takes.
                 ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(500));
                 EXPECT_EQ(0, Form.LastAcquireState());
                 EXPECT_TRUE(sounds.empty());
             });
    // The closed form let the main window handle the change once.
    EXPECT_FALSE(Modules().SessionChanged);
}

TEST_F(XrayInputFormTest, ANegativeConfigurationSelectsTheFirst)
{
    StartWorkstation("state:0");
    WithForm([&] { Item("Acquire2Item")->trigger(); },
             [&](TInputFormMx& Form) { EXPECT_EQ("InputFormMx2", Form.objectName().toStdString()); });
    EXPECT_EQ(1, Modules().GetCurrentInformIndex());
    WithForm([&] { Xray().ShowInputForm(0, -1); },
             [&](TInputFormMx& Form) {
                 EXPECT_EQ(0, Modules().GetCurrentInformIndex());
                 EXPECT_EQ("InputFormMx1", Form.objectName().toStdString());
             });
}

TEST_F(XrayInputFormTest, APatientChangeReachesEachModuleOnce)
{
    StartWorkstation("state:0");
    // Both buttons use the one MxProbe module: opening the patient told it once.
    EXPECT_EQ("delivered=0 dropped=0 patients opened=1 closed=0", ProbeStatus());
    ASSERT_TRUE(window->ClosePatient(false));
    EXPECT_EQ("delivered=0 dropped=0 patients opened=1 closed=1", ProbeStatus());
    // Without an open patient the X-ray button opens nothing.
    Xray().ShowInputForm(0, 0);
    EXPECT_FALSE(Xray().HasInputForm());
}

}  // namespace
}  // namespace orbenta::window_flow_test
