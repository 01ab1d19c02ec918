// A first remote X-ray device set up as a user does it, through the real main window on a real
// embedded database: the module lies in the program's module folder and was never loaded, the
// hardware dialog adds a connection of it, points it at an X-ray server on loopback (the tests'
// fake server) and binds the toolbar the dialog made; the main window's X-ray button then opens
// the input form for the open patient.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/config/CfgDeviceConnection.h"
#include "acquisition/config/ui/AddDeviceConnectionForm.h"
#include "acquisition/config/ui/AssignmentsFrame.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/SessionData.h"
#include "acquisition/config/ui/XrayConfigSqlDlg.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/tests/mainwindow/HardwareDialogSupport.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"
#include "foundation/tests/ChildProcess.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/MxSensRemote/tests/ServerImages.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/O3PhotoLb.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/status/tests/ToothChartGeometry.h"

namespace orbenta::window_flow_test {
namespace {

class RemoteXrayWorkstationTest : public WindowOnDatabaseTest {
protected:
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }

    // In the device dialog of the remote connection: the server at Port, and the first driver
    // configuration it offers for intra-oral images.
    static void PointAtServer(QWidget& Dialog, int Port)
    {
        Dialog.findChild<QLineEdit*>("HostEdit")->setText("127.0.0.1");
        Dialog.findChild<QLineEdit*>("PortEdit")->setText(QString::number(Port));
        auto* select = Dialog.findChild<QComboBox*>("ConfigurationSelect");
        ASSERT_NE(nullptr, select);
        select->showPopup();
        ASSERT_TRUE(ProcessEventsUntil([&] { return select->count() == 2; }, std::chrono::seconds(30)))
            << "the server's configurations did not come";
        select->hidePopup();
        select->setCurrentIndex(0);
        emit select->activated(0);
        Dialog.findChild<QPushButton*>("OKBtn")->click();
    }
};

TEST_F(RemoteXrayWorkstationTest, AFirstRemoteDeviceIsSetUpInTheHardwareDialogAndItsExposureSendsTheOpenPatient)
{
    testing_support::TTempFolder serverFolder{"remote-workstation-server"};
    fs::create_directories(serverFolder.PathOf("images"));
    MxSensRemote::test::GrayImage16(ImgFormatJpeg2k)->Values()->SaveToFile(serverFolder.PathOf("images/0.pv"));
    // The server names its loopback port on its first line.
    testing_support::TChildProcess server(OB_FAKE_XRAY_SERVER,
                                          {"--name", "Orbenta Server", "--images", serverFolder.PathOf("images"), "--requests",
                                           serverFolder.PathOf("request.pv")});
    const std::optional<std::string> announced = server.ReadLine();
    ASSERT_TRUE(announced && announced->starts_with("PORT ")) << announced.value_or("the server said nothing");
    const int port = std::stoi(announced->substr(5));

    StartWindow();
    const std::string plugins = temp.PathOf("plugins");
    fs::create_directories(plugins);
    fs::copy_file(OB_MX_SENS_REMOTE_LIBRARY, plugins + "/MxSensRemote.so");
    orbenta::testing::UseXrayModuleFolder(plugins, false);
    RestartProgram();
    OpenNewPatient("R-1");
    ASSERT_FALSE(Xray().IsInformAvailable(0)) << "no device is set up yet";

    std::vector<std::string> stored;
    OnNextModal<TXrayConfigSqlDlg>([&](TXrayConfigSqlDlg& Dialog) {
        Dialog.Pages->setCurrentIndex(0);
        OnNextModal<TAddDeviceConnectionForm>([](TAddDeviceConnectionForm& Form) {
            ASSERT_EQ(1, Form.Tree->topLevelItemCount());
            EXPECT_FALSE(Form.NoModulesLabel->isVisible()) << "the note of a folder without modules";
            ASSERT_LT(0, Form.Tree->topLevelItem(0)->childCount()) << "the module offers no connection type";
            Form.Tree->setCurrentItem(Form.Tree->topLevelItem(0)->child(0));
            Form.findChild<QPushButton*>("OKBtn")->click();
        });
        Dialog.Connections->NewBtn->click();
        OnNextModal<QDialog>([&](QDialog& Device) { PointAtServer(Device, port); });
        Dialog.Connections->ConfigureBtn->click();
        Dialog.Connections->SaveBtn->click();
        for (const TCfgDeviceConnection* connection : Dialog.Connections->AllConnections())
            stored.push_back(connection->ModuleName);
        // The connection brought its combination and a toolbar with it; the dialog offered the
        // toolbar to this workstation, which had none, and Yes bound it.
        ASSERT_EQ(1u, Dialog.Assignments->AllAssignments().size());
        Dialog.CloseBtn->click();
    });
    answers = {mrYes};
    Item("CfgXraySettingsItem")->trigger();
    ASSERT_EQ(std::vector<std::string>{"Remote Xray"}, stored) << FirstBox();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ("The workstation " + SystemComputerName() + " has no X-ray toolbar yet. Bind the new toolbar to it?",
              boxes.front());
    boxes.clear();
    ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
    ASSERT_TRUE(Item("NewPhoto1Btn")->isVisible());

    // The module asks the program's link for the open patient's data and sends it with its
    // request to the server; the server's image comes back into the form's list of images.
    const std::string requestFile = serverFolder.PathOf("request.pv");
    EXPECT_TRUE(WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); },
                                            [&](TInputFormMx& Form) {
                                                Form.findChild<QAction*>("XrayNormalItem")->trigger();
                                                ASSERT_TRUE(ProcessEventsUntil(
                                                    [&] { return Form.MultiImageCount() == 1 || !boxes.empty(); },
                                                    std::chrono::seconds(60)))
                                                    << "the server's image did not come";
                                                EXPECT_TRUE(boxes.empty()) << FirstBox();
                                                // The image list beside the chart leaves every tooth,
                                                // bitewing and button whole and apart.
                                                TO3ToothStatus* chart = nullptr;
                                                for (QWidget* widget : Form.findChildren<QWidget*>("ToothStatusWnd"))
                                                    if (auto* found = dynamic_cast<TO3ToothStatus*>(widget)) chart = found;
                                                ASSERT_NE(nullptr, chart);
                                                EXPECT_TRUE(chart->isVisible());
                                                EXPECT_EQ(std::vector<std::string>{},
                                                          orbenta::testing::ToothChartLayoutFaults(*chart));
                                                // The user leaves the image unsaved: closing asks, Yes
                                                // lets the form go.
                                                answers = {mrYes};
                                            }))
        << "no form was shown";
    EXPECT_EQ(std::vector<std::string>{GetLangStr(744)}, boxes);
    ASSERT_TRUE(fs::exists(requestFile)) << "the server was not asked for images";
    std::ifstream request(requestFile, std::ios::binary);
    const std::string requestBytes((std::istreambuf_iterator<char>(request)), {});
    EXPECT_NE(std::string::npos, requestBytes.find("Berg")) << "the patient's last name is not in the request";
    EXPECT_NE(std::string::npos, requestBytes.find("Anna")) << "the patient's first name is not in the request";
    // isql-fb: the connection row names the module.
    const std::vector<std::string> connections = Rows("select MODULENAME from MXDEVICECONNECTION;");
    ASSERT_EQ(1u, connections.size());
    EXPECT_EQ("Remote Xray", Trim(connections[0]));
}

// A workstation whose module folder holds no module: the hardware dialog's choice of a new
// connection lists nothing and says which folder it looked in.
TEST_F(RemoteXrayWorkstationTest, TheNewConnectionChoiceNamesTheFolderThatHoldsNoModule)
{
    StartWindow();
    const std::string empty = temp.PathOf("no-modules");
    fs::create_directories(empty);
    orbenta::testing::UseXrayModuleFolder(empty, false);
    RestartProgram();

    bool shown = false;
    OnNextModal<TXrayConfigSqlDlg>([&](TXrayConfigSqlDlg& Dialog) {
        Dialog.Pages->setCurrentIndex(0);
        OnNextModal<TAddDeviceConnectionForm>([&](TAddDeviceConnectionForm& Form) {
            shown = true;
            EXPECT_EQ(0, Form.Tree->topLevelItemCount());
            EXPECT_TRUE(Form.NoModulesLabel->isVisible());
            EXPECT_EQ("No X-ray modules were found in " + empty, Form.NoModulesLabel->text().toStdString());
            Form.findChild<QPushButton*>("CancelBtn")->click();
        });
        Dialog.Connections->NewBtn->click();
        EXPECT_TRUE(Dialog.Connections->AllConnections().empty());
        Dialog.CloseBtn->click();
    });
    Item("CfgXraySettingsItem")->trigger();
    EXPECT_TRUE(shown) << FirstBox();
}

}  // namespace
}  // namespace orbenta::window_flow_test
