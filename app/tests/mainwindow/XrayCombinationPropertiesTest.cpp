// Properties of a device combination in the hardware dialog, reached through the real main window
// on a real embedded database: the X-ray input form opens on the combination's own devices (the
// test module MxProbe from the program's module folder, in simulation), and what its options
// change becomes the combination's settings when the page saves.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/config/ui/DeviceCombinationsFrame.h"
#include "acquisition/config/ui/XrayConfigSqlDlg.h"
#include "acquisition/ui/InputFormMx.h"
#include "acquisition/ui/SideDialogs.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/RecordKeys.h"
#include "model/storage_api/ObMemIniFile.h"
#include "platform/rtl/StringList.h"

namespace orbenta::window_flow_test {
namespace {

constexpr const char* kRoomSensor = "Room 2 sensor";
// The combination's own panoramic entry of its tooth status, a scale factor of 2.5.
constexpr const char* kPanEntry = "0 0 50 50 0 85 1 \"PAN\" \"\" \"\" 0 1 2.5 0 0";

class XrayCombinationPropertiesTest : public WindowOnDatabaseTest {
protected:
    // The probe module in a module folder the program's setting names, simulation on; the
    // workstation's first X-ray button on one probe sensor, and a second probe sensor in a
    // combination of its own that no toolbar holds. The program started again and a patient opened.
    void StartWorkstation()
    {
        StartWindow();
        const std::string plugins = temp.PathOf("plugins");
        fs::create_directories(plugins);
        fs::copy_file(OB_MX_MODULE_FILE, plugins + "/MxProbe.so");
        orbenta::testing::UseXrayModuleFolder(plugins, true);
        {
            const IntfPtr<IO3DbMxSettingsConnection> store = StorageOf<IO3DbMxSettingsConnection>(window->Controller());
            ASSERT_TRUE(store);
            TDbDeviceConnection sensor = ProbeSensor("Surgery sensor");
            orbenta::testing::StoreOneDeviceBinding(*store, sensor, {"dtIntraOral", "dtIntraOral0"});
            TDbDeviceConnection room = ProbeSensor(kRoomSensor);
            store->InsertDeviceConnection(room);
            roomSensorID = std::to_string(room.ConnectionID());
            TDbDeviceCombination combination;
            combination.ModuleName = "MxProbe";
            combination.Settings = "[inform]\r\ndtIntraOral=" + roomSensorID + "\r\ndtIntraOral0=" + roomSensorID +
                                   "\r\n[ExtraImageTypes]\r\nVersion=105\r\nPAN=" + kPanEntry + "\r\n";
            store->InsertDeviceCombination(combination);
            roomCombinationID = std::to_string(combination.CombinationID);
        }
        RestartProgram();
        patient = OpenNewPatient("P-1");
    }
    static TDbDeviceConnection ProbeSensor(const std::string& Description)
    {
        TDbDeviceConnection sensor;
        sensor.ModuleName = "MxProbe";
        sensor.DeviceID = "PROBE";
        sensor.Description = Description;
        sensor.SetSettings("[Settings]\r\nDescription=" + Description +
                           "\r\nScript=state:3;dib:64x32;state:0\r\n[MxProbe]\r\nXrayTriggerMode=2\r\nDeviceStartMode=0\r\n");
        return sensor;
    }
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }

    // Tools > X-ray settings, the combinations page with the second sensor's combination selected;
    // Body runs on the page, then the dialog closes (a question it asks answered as queued).
    void OnRoomCombination(const std::function<void(TXrayConfigSqlDlg&, TDeviceCombinationsFrame&)>& Body)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TXrayConfigSqlDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            dialog->Pages->setCurrentIndex(1);
            TDeviceCombinationsFrame& page = *dialog->Combinations;
            const QList<QTreeWidgetItem*> nodes = page.List->findItems(kRoomSensor, Qt::MatchExactly, 1);
            if (nodes.size() == 1) {
                page.List->setCurrentItem(nodes.front());
                ran = true;
                Body(*dialog, page);
            }
            if (dialog->isVisible()) dialog->CloseBtn->click();
            if (dialog->isVisible()) dialog->done(QDialog::Rejected);
        });
        Item("CfgXraySettingsItem")->trigger();
        EXPECT_TRUE(ran) << "the combination is not listed";
    }
    // Presses Properties and runs Body on the input form it opened, which is then closed.
    static void WithPropertiesForm(TDeviceCombinationsFrame& Page, const std::function<void(TInputFormMx&)>& Body)
    {
        EXPECT_TRUE(Page.PropertiesBtn->isEnabled());
        EXPECT_EQ(GetLangStr(13), Page.PropertiesBtn->text().toStdString());
        EXPECT_TRUE(WithModalForm<TInputFormMx>([&] { Page.PropertiesBtn->click(); }, Body)) << "no form was shown";
    }
    // The combination's settings as the database holds them (read with isql-fb).
    void ReadStoredSettings(TObMemIniFile& Settings)
    {
        const std::vector<std::string> rows =
            Rows("select REPLACE(SETTINGS, ASCII_CHAR(13) || ASCII_CHAR(10), '/') from MXCOMBINATION where COMBINATIONID = " +
                 roomCombinationID + ";");
        EXPECT_EQ(1u, rows.size());
        std::string text = rows.empty() ? std::string() : rows.front();
        for (char& c : text)
            if (c == '/') c = '\n';
        Settings.SetText(text);
    }

    std::string roomSensorID;
    std::string roomCombinationID;
    std::string patient;
};

// Properties opens the form on the combination's devices (not the workstation's), without the
// commands that would write elsewhere than the combination; the multi-image option changed in
// it is in the combination's stored settings after Save, with the combination's slots; Cancel on
// the page drops it.
TEST_F(XrayCombinationPropertiesTest, AnOptionChangedInPropertiesIsStoredWithTheCombinationOnSaveOnly)
{
    StartWorkstation();
    struct TCase {
        const char* Ending;
        bool Stored;
    };
    for (const TCase& c : {TCase{"Cancel", false}, TCase{"Save", true}}) {
        SCOPED_TRACE(c.Ending);
        bool multiImage = false;
        OnRoomCombination([&](TXrayConfigSqlDlg&, TDeviceCombinationsFrame& page) {
            EXPECT_EQ(TConfigListFrame::esSelected, page.EditState());
            WithPropertiesForm(page, [&](TInputFormMx& Form) {
                const std::string caption = Form.windowTitle().toStdString();
                EXPECT_NE(std::string::npos, caption.find(std::string("[") + kRoomSensor + "]")) << caption;
                for (const char* hidden : {"ImageSequencesItem", "ImgSeqConfigureItem", "ConfigureItem"})
                    EXPECT_FALSE(Form.findChild<QAction*>(hidden)->isVisible()) << hidden;
                QAction* option = Form.findChild<QAction*>("MultiImageItem");
                ASSERT_TRUE(option->isVisible());
                option->trigger();
                multiImage = option->isChecked();
            });
            EXPECT_EQ(TConfigListFrame::esChanged, page.EditState());
            (c.Stored ? page.SaveBtn : page.CancelBtn)->click();
            EXPECT_EQ(TConfigListFrame::esSelected, page.EditState());
        });
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        TObMemIniFile stored;
        ReadStoredSettings(stored);
        const std::string expected = multiImage ? "1" : "0";
        EXPECT_EQ(c.Stored ? expected : "<none>", stored.ReadString("inform", "EnableMultiImage", "<none>"));
        EXPECT_EQ(roomSensorID, stored.ReadString("inform", "dtIntraOral0", "")) << "the slot was lost";
        // The tooth status stays the combination's own, in its own sections.
        EXPECT_EQ(kPanEntry, stored.ReadString("ExtraImageTypes", "PAN", ""));
        TStringList sections;
        stored.ReadSections(sections);
        std::string names;
        for (int i = 0; i < sections.Count(); ++i) names += sections[i] + " ";
        EXPECT_EQ(c.Stored ? "AdultTeeth ExtraImageTypes InfantTeeth inform " : "ExtraImageTypes inform ", names);
        RestartProgram();
        OpenNewPatient(std::string("P-") + c.Ending);
    }
    // The rows of the combination's slots follow its settings.
    EXPECT_EQ(std::vector<std::string>{roomSensorID},
              Rows("select distinct CONNECTIONID from MXCOMBINATIONCONNECTION where COMBINATIONID = " +
                   roomCombinationID + ";"));
}

// The automatic 2D import's settings given in the form of Properties are the combination's own:
// after Save they are in its "inform" section, not in a section of the computer's configurations.
TEST_F(XrayCombinationPropertiesTest, TheAutomaticImportSettingsGivenInPropertiesAreTheCombinations)
{
    StartWorkstation();
    OnRoomCombination([&](TXrayConfigSqlDlg&, TDeviceCombinationsFrame& page) {
        WithPropertiesForm(page, [&](TInputFormMx& Form) {
            QAction* configure = Form.findChild<QAction*>("ConfigureAuto2DImportItem");
            ASSERT_TRUE(configure->isEnabled());
            EXPECT_TRUE(WithModalForm<TAuto2DImportCfgDlg>(
                [&] { configure->trigger(); },
                [](TAuto2DImportCfgDlg& Dialog) {
                    Dialog.IntervalEdit->setText("7");
                    Dialog.OkBtn->click();
                },
                "CancelBtn"));
        });
        page.SaveBtn->click();
    });
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    TObMemIniFile stored;
    ReadStoredSettings(stored);
    EXPECT_EQ("7000", stored.ReadString("inform", "Auto2DImportScanInterval", ""));
    EXPECT_EQ("", stored.ReadString("inform;0", "Auto2DImportScanInterval", "")) << "written as the computer's configuration";
}

// An image taken in the form of Properties is shown but cannot be saved: nothing is stored for the
// open patient, also when the save command is given.
TEST_F(XrayCombinationPropertiesTest, TheFormOfPropertiesStoresNoImage)
{
    StartWorkstation();
    OnRoomCombination([&](TXrayConfigSqlDlg&, TDeviceCombinationsFrame& page) {
        WithPropertiesForm(page, [&](TInputFormMx& Form) {
            Form.findChild<QAction*>("XrayNormalItem")->trigger();
            ASSERT_TRUE(ProcessEventsUntil([&] { return Form.LastAcquireState() == 3; }, std::chrono::seconds(30)));
            QAction* trigger = Form.findChild<QAction*>("SimulationTriggerItem");
            ASSERT_TRUE(trigger->isVisible());
            trigger->trigger();
            ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(30))) << FirstBox();
            EXPECT_FALSE(Form.findChild<QPushButton*>("InsertBtn")->isEnabled());
            Form.findChild<QAction*>("SaveItem")->trigger();
            Form.findChild<QAction*>("SaveCloseItem")->trigger();
            EXPECT_EQ(0, Form.SavedCount());
            EXPECT_TRUE(Form.isVisible());
            // Closing asks whether to give up the image that was not saved; the dialog then asks
            // about the page's changes, which are dropped.
            answers = {mrYes, mrNo};
        });
    });
    EXPECT_EQ(GetLangStr(390), boxes.empty() ? std::string() : boxes.front());
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_EQ(std::vector<std::string>{"0"}, Rows("select count(*) from IMAGE where PATIENTID = " + UnpadIdKey(patient) + ";"));
}

}  // namespace
}  // namespace orbenta::window_flow_test
