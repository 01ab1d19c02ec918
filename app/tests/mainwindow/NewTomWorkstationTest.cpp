// A NewTom unit set up as a user does it, through the real main window on a real embedded
// database, as an installation holds the module (InstalledDriverFixture.h tells how): the
// hardware dialog lists it among the installation's modules, adds a
// connection of it and its device dialog points it at the tests' bridge, which records how it is
// started; the X-ray input form then starts the exposure for the open patient, whose data the
// module reads through the program's configuration link.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/config/CfgDeviceConnection.h"
#include "acquisition/config/ui/AddDeviceConnectionForm.h"
#include "acquisition/config/ui/AssignmentsFrame.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "acquisition/config/ui/XrayConfigSqlDlg.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/tests/mainwindow/HardwareDialogSupport.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"
#include "foundation/tests/TestSupport.h"
#include "model/records/PatientData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::window_flow_test {
namespace {

class NewTomWorkstationTest : public InstalledDriverTest {
protected:
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }
    std::string Recorded() const
    {
        std::ifstream in(record_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string record_ = temp.PathOf("bridge-argv.txt");
    testing_support::TScopedEnv recordEnv_{"OB_FAKE_NNT_BRIDGE_RECORD", record_};
};

TEST_F(NewTomWorkstationTest, TheHardwareDialogAddsTheUnitAndTheInputFormStartsTheBridgeForTheOpenPatient)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/MxSensNewTom.so"));
    StartWindow();
    // The tests' bridge where a user might keep the unit's bridge program.
    fs::create_directories(temp.PathOf("newtom"));
    const std::string bridge = temp.PathOf("newtom") + "/NntBridge.exe";
    fs::copy_file(OB_FAKE_NNT_BRIDGE, bridge);
    fs::permissions(bridge, fs::perms(0755));
    // The installation lists the bridge among the programs it may start.
    testing_support::TScopedProgramList programs(temp.PathOf("admin"), {});
    programs.Allow(bridge);
    RestartProgram();
    TPatientData patient;
    patient.PatientSrcID = "N-1";
    patient.LastName = "Doe";
    patient.FirstName = "Ann";
    patient.Gender = "F";
    patient.BirthDate = EncodeDate(1970, 3, 5);
    ASSERT_TRUE(window->AddPatient(patient, true, false, false, 0)) << FirstBox();
    const std::string idText = window->CurrentPatient().GetPatientIDText();
    ASSERT_FALSE(idText.empty());

    std::string shownPath;
    answers = {mrYes};
    const THardwareDialogRun run = AddFirstConnectionOf("NewTom", [&] { Item("CfgXraySettingsItem")->trigger(); },
                                                        [&](QDialog& Device) {
                                                            auto* path = Device.findChild<QLineEdit*>("ExePathEdit");
                                                            ASSERT_NE(nullptr, path) << "the NewTom settings frame is not in the device dialog";
                                                            shownPath = path->text().toStdString();
                                                            path->setText(QString::fromStdString(bridge));
                                                            Device.findChild<QPushButton*>("OKBtn")->click();
                                                        });
    ASSERT_EQ(1u, run.Offered.size()) << "the module's one connection type";
    const std::vector<std::string>& stored = run.Stored;
    ASSERT_EQ(std::vector<std::string>{"NewTom"}, stored) << FirstBox();
    EXPECT_EQ("NntBridge.exe", shownPath) << "a new device's bridge path";
    boxes.clear();
    ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();

    // The exposure asks the program's link for the open patient and starts the bridge in its
    // own folder with one argument per switch and per value.
    const std::string expected = "cwd " + temp.PathOf("newtom") + "\n/PATID\n" + idText +
                                 "\n/SURNAME\nDoe\n/NAME\nAnn\n/SEX\nF\n/DATEB\n05,03,1970\nend\n";
    EXPECT_TRUE(WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); },
                                            [&](TInputFormMx& Form) {
                                                Form.findChild<QAction*>("XrayNormalItem")->trigger();
                                                ASSERT_TRUE(ProcessEventsUntil(
                                                    [&] { return Recorded().ends_with("end\n") || !boxes.empty(); },
                                                    std::chrono::seconds(60)));
                                            }))
        << "no form was shown";
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    EXPECT_EQ(expected, Recorded());
    // isql-fb: the connection row names the module.
    const std::vector<std::string> rows = Rows("select MODULENAME from MXDEVICECONNECTION;");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("NewTom", Trim(rows[0]));
}

}  // namespace
}  // namespace orbenta::window_flow_test
