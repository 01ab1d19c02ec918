// The Xdb folder database as a user reaches it: chosen in the storage dialog through the main
// window's database settings, then a patient opened, an image imported and shown, all on the
// folder's record files, which Python's configparser reads, and found again after a restart.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <string>

#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "platform/rtl/IniFiles.h"
#include "settings_ui/database/ConfigDbForm.h"
#include "settings_ui/storage/SqlStorageCfgDlg.h"
#include "storage/xdb/tests/XdbTestSupport.h"
#include "storage/xdb/ui/ObXDbCfgFrame.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using window_flow_test::WithModalForm;

class XdbDatabaseFlowTest : public window_flow_test::PatientFlowsTest {
protected:
    std::string StorageIni() const { return temp.PathOf("data") + "/Orbenta/Server/Config/StorageEngine.ini"; }

    // The database settings, its storage dialog set to the Xdb backend on Folder, both confirmed.
    void ChooseXdbFolder(const std::string& Folder)
    {
        const bool shown = WithModalForm<TConfigDbForm>(
            [&] { Item("CfgDbSettingsItem")->trigger(); },
            [&](TConfigDbForm& Form) {
                const bool storageShown = WithModalForm<TSqlStorageCfgForm>(
                    [&] { Form.DbTypeCfgBtn->click(); },
                    [&](TSqlStorageCfgForm& Storage) {
                        const int xdb = Storage.DatabaseTypeComboBox->findText("XDB");
                        ASSERT_GE(xdb, 0) << "the storage dialog offers the Xdb backend";
                        Storage.DatabaseTypeComboBox->setCurrentIndex(xdb);
                        Storage.DatabaseTypeComboBoxSelect();
                        auto* page = dynamic_cast<TObXdbCfgFrame*>(Storage.Frame());
                        ASSERT_NE(nullptr, page);
                        EXPECT_EQ("Database path:", page->DbPathLabel->text().toStdString());
                        page->DbPathChosen(Folder);
                        Storage.OkBtn->click();
                    },
                    "CancelBtn");
                EXPECT_TRUE(storageShown);
                EXPECT_EQ("XDB", Form.DatabaseTypeValueLabel->text().toStdString());
                EXPECT_EQ("[Xdb: " + Folder + "]", Form.DbParametersView->toPlainText().toStdString());
                Form.OkBtn->click();
            },
            "CancelBtn");
        EXPECT_TRUE(shown);
    }
};

TEST_F(XdbDatabaseFlowTest, TheProgramRunsOnAnXdbFolderChosenInTheStorageDialog)
{
    StartWindow();
    const std::string xdb = temp.PathOf("xdb");
    fs::create_directories(xdb);
    ChooseXdbFolder(xdb);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    TMemIniFile stored(StorageIni());
    EXPECT_EQ("Ob3XDB", stored.ReadString("Dbase", "DentistDbType", ""));
    EXPECT_EQ(xdb, stored.ReadString("Xdb", "XDbPath", ""));
    ASSERT_NE(nullptr, window->Controller());
    ASSERT_TRUE(window->Controller()->IsConnected());
    // The reopened database's clinic is chosen again once the dialogs have closed (a posted call),
    // as the main loop would run it: the one fixed clinic.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(1, window->CurrentClinic().ClinicID);
    EXPECT_EQ("-", window->CurrentClinic().ClinicName);

    OpenNewPatient("PMS-77");
    ASSERT_TRUE(window->IsPatientOpen()) << FirstBox();
    const std::string patientFolder = xdb + "/" + UnpadIdKey(window->CurrentPatient().PatientID);
    ASSERT_TRUE(fs::is_regular_file(patientFolder + "/PatInfo.ini")) << patientFolder;
    Import(MakeBitmap(temp.PathOf("gradient.bmp")));
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
    EXPECT_EQ((std::pair<int32_t, int32_t>{40, 30}), ShownSize());

    const std::string patient = xdbtest::ConfigParserDump(patientFolder + "/PatInfo.ini");
    EXPECT_NE(std::string::npos, patient.find("PatientData|PatientID|PMS-77\n")) << patient;
    EXPECT_NE(std::string::npos, patient.find("PatientData|LastName|Berg\n")) << patient;
    const std::string image = xdbtest::ConfigParserDump(patientFolder + "/Img1.ini");
    EXPECT_NE(std::string::npos, image.find("ImageData|CreatedDate|")) << image;
    EXPECT_TRUE(fs::exists(patientFolder + "/Img1.tif") || fs::exists(patientFolder + "/Img1.jpg"));
    EXPECT_TRUE(fs::exists(patientFolder + "/Img1_thumb.bmp"));

    // The next start opens the Xdb folder again and finds the patient by its link.
    const std::string id = window->CurrentPatient().PatientID;
    RestartProgram();
    ASSERT_TRUE(window->Controller()->IsConnected());
    ASSERT_TRUE(window->OpenPatient(id, false, true, true, true, true, true)) << FirstBox();
    EXPECT_EQ("Berg", window->CurrentPatient().LastName);
    ASSERT_EQ(1, window->PhotoList()->Count());
    ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
    EXPECT_EQ((std::pair<int32_t, int32_t>{40, 30}), ShownSize());
}

}  // namespace
}  // namespace orbenta
