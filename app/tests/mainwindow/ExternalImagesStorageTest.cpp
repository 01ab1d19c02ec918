// The program on a backend chosen by a user in the storage dialog of the database settings. The
// Firebird backend with external images: the database opens on it and again after a restart, an
// image imported then lies as a file in the images folder of the shared server folder (the row
// without its data, as isql-fb reads it), and after another restart the program shows the image
// from its file. A Paradox archive: the program opens it, a patient, an imported image and a
// printer profile stored there are found again after a restart.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "platform/rtl/Format.h"
#include "settings_ui/database/ConfigDbForm.h"
#include "settings_ui/storage/SqlStorageCfgDlg.h"
#include "storage/firebird/ui/FirebirdDbCfgFrame.h"
#include "storage/paradox/ParadoxFolders.h"
#include "storage/paradox/ParadoxTemplate.h"
#include "storage/paradox/engine/ParadoxTable.h"
#include "storage/paradox/ui/O3DbParadoxCfgFrame.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using window_flow_test::WithModalForm;

class ExternalImagesStorageTest : public window_flow_test::WindowOnDatabaseTest {
protected:
    std::string Server() const { return temp.PathOf("data") + "/Orbenta/Server"; }
    std::string StorageIni() const { return Server() + "/Config/StorageEngine.ini"; }

    // Chooses the backend of Caption in the storage dialog of the database settings, its page
    // filled by FillPage, and confirms both dialogs.
    void ChooseBackend(const std::string& Caption, const std::function<void(TSqlStorageCfgForm&)>& FillPage)
    {
        const bool shown = WithModalForm<TConfigDbForm>(
            [&] { Item("CfgDbSettingsItem")->trigger(); },
            [&](TConfigDbForm& Form) {
                const bool storageShown = WithModalForm<TSqlStorageCfgForm>(
                    [&] { Form.DbTypeCfgBtn->click(); },
                    [&](TSqlStorageCfgForm& Storage) {
                        const int index = Storage.DatabaseTypeComboBox->findText(QString::fromStdString(Caption));
                        ASSERT_GE(index, 0) << "the dialog offers " << Caption;
                        Storage.DatabaseTypeComboBox->setCurrentIndex(index);
                        Storage.DatabaseTypeComboBoxSelect();
                        FillPage(Storage);
                        Storage.OkBtn->click();
                    },
                    "CancelBtn");
                EXPECT_TRUE(storageShown);
                EXPECT_EQ(Caption, Form.DatabaseTypeValueLabel->text().toStdString());
                Form.OkBtn->click();
            },
            "CancelBtn");
        EXPECT_TRUE(shown);
    }
    // The Firebird page on the program's database file as its owner.
    void FillFirebirdPage(TSqlStorageCfgForm& Storage)
    {
        auto* page = dynamic_cast<TOb3FirebirdDbCfgFrame*>(Storage.Frame());
        ASSERT_NE(nullptr, page) << "the Firebird page configures it";
        page->DbPathEdit->setText(QString::fromStdString(DatabaseFile()));
        page->UserNameEdit->setText("SYSDBA");
    }
    // Imports a small JPEG through the import dialog, stored as it is; its bytes.
    std::string ImportJpeg()
    {
        const std::string jpeg = temp.PathOf("picture.jpg");
        EXPECT_EQ(0, testing_support::RunToolCapture({"convert", "-size", "48x32", "gradient:", jpeg}).ExitCode);
        const int before = window->PhotoList()->Count();
        ImportThroughDialog(jpeg);
        EXPECT_EQ(before + 1, window->PhotoList()->Count()) << (boxes.empty() ? "" : boxes.back());
        return testing_support::ReadWholeFile(jpeg);
    }
};

TEST_F(ExternalImagesStorageTest, TheProgramRunsOnTheBackendChosenInTheStorageDialogAndStoresImagesAsFiles)
{
    StartWindow();
    ChooseBackend("Firebird (external images)", [&](TSqlStorageCfgForm& Storage) { FillFirebirdPage(Storage); });
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_NE(nullptr, window->Controller());
    EXPECT_TRUE(window->Controller()->IsConnected());
    TMemIniFile stored(StorageIni());
    EXPECT_EQ("Ob3FirebirdExtImgs", stored.ReadString("Dbase", "DentistDbType", ""));
    EXPECT_EQ(DatabaseFile(), stored.ReadString("FirebirdDbExtImgs", "DbFilename", ""))
        << "the variant's settings are its own";

    // The program started again opens the chosen backend from the storage configuration.
    RestartProgram();
    ASSERT_TRUE(window->Controller()->IsConnected());
    const std::string patient = OpenNewPatient("K-7");
    const std::string jpeg = ImportJpeg();
    ASSERT_EQ(1, window->PhotoList()->Count());
    const TPhotoData* photo = window->PhotoList()->GetItem(0);
    const std::string file =
        Format("%s/Images/1/K-7/v%d_%s.img", Server(), photo->VNumber, photo->ImageGuid);
    EXPECT_EQ(jpeg, testing_support::ReadWholeFile(file)) << "the image file holds the JPEG as imported: " << file;
    int32_t kind = 0;
    EXPECT_EQ(jpeg, StoredBytes(*photo, kind)) << "the program reads it back from the file";

    RestartProgram();
    EXPECT_EQ("Ob3FirebirdExtImgs", TMemIniFile(StorageIni()).ReadString("Dbase", "DentistDbType", ""));
    ASSERT_TRUE(window->OpenPatient(patient, false, true, true, true, true, true)) << (boxes.empty() ? "" : boxes.back());
    ASSERT_EQ(1, window->PhotoList()->Count());
    EXPECT_EQ(jpeg, StoredBytes(*window->PhotoList()->GetItem(0), kind));
    EXPECT_EQ((std::vector<std::string>{"1|0|0|1"}),
              Rows("select count(*), count(IMAGEDATA), count(LARGETHUMB), count(IMAGEFMT) from IMAGE;"))
        << "the row keeps the format, not the data";
}

TEST_F(ExternalImagesStorageTest, TheProgramRunsOnAParadoxArchiveChosenInTheStorageDialog)
{
    const std::string archive = temp.PathOf("archive");
    fs::create_directories(archive);
    WriteParadoxTemplate(archive);
    StartWindow();
    ChooseBackend("Paradox", [&](TSqlStorageCfgForm& Storage) {
        auto* page = dynamic_cast<TO3DbParadoxCfgFrame*>(Storage.Frame());
        ASSERT_NE(nullptr, page) << "the Paradox page configures it";
        EXPECT_EQ("NET path:", page->NetPathLabel->text().toStdString());
        page->DbPathEdit->setText(QString::fromStdString(archive));
    });
    // The archive has no clinic yet: the program asks for one, as at a first start.
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return window->IsReady() && window->CurrentClinic().ClinicID == 1; },
                                                     std::chrono::seconds(60)))
        << (boxes.empty() ? "" : boxes.front());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    TMemIniFile stored(StorageIni());
    EXPECT_EQ("Ob3DbParadox", stored.ReadString("Dbase", "DentistDbType", ""));
    EXPECT_EQ(archive, stored.ReadString("ObDbParadox", "DbPath", ""));

    const std::string patient = OpenNewPatient("K-7");
    const std::string jpeg = ImportJpeg();
    ASSERT_EQ(1, window->PhotoList()->Count());
    {
        TDbPrinterProfile profile;
        profile.ProfileName = "Tooth 11";
        auto slot = std::make_unique<TDbPrinterProfileItem>();
        slot->Parameter2 = "11";
        slot->RectRight = 90;
        profile.AddItem(std::move(slot));
        window->Controller()->InsertPrinterProfile(profile);
    }

    RestartProgram();
    ASSERT_TRUE(window->OpenPatient(patient, false, true, true, true, true, true)) << (boxes.empty() ? "" : boxes.back());
    EXPECT_EQ("Berg", window->CurrentPatient().LastName);
    ASSERT_EQ(1, window->PhotoList()->Count());
    int32_t kind = 0;
    EXPECT_EQ(jpeg, StoredBytes(*window->PhotoList()->GetItem(0), kind)) << "the image reads back from the archive";
    window->findChild<QMenu*>("PrintPopupMenu")->aboutToShow();
    const QList<QAction*> profiles = window->findChild<QMenu*>("PrintProfPopupMenu")->actions();
    ASSERT_EQ(1, profiles.size());
    EXPECT_EQ("Tooth 11", profiles[0]->text().toStdString());
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // The rows are in the archive's own tables.
    window.reset();
    core->StageDown(StageDbConfigured);
    TParadoxTable patients;
    patients.DatabasePath = archive;
    patients.TableName = kParadoxPatientsTable;
    patients.Open();
    ASSERT_EQ(1, patients.RecordCount());
    patients.First();
    const TParadoxValue id = patients.GetValue("PatientID");
    ASSERT_TRUE(std::holds_alternative<std::string>(id));
    EXPECT_EQ(patient, std::get<std::string>(id));
    const TParadoxValue name = patients.GetValue("Last Name");
    ASSERT_TRUE(std::holds_alternative<std::string>(name));
    EXPECT_EQ("Berg", std::get<std::string>(name));
    TParadoxTable info;
    info.DatabasePath = archive;
    info.TableName = kParadoxInfoTable;
    info.Open();
    EXPECT_EQ(1, info.RecordCount());
}

}  // namespace
}  // namespace orbenta
