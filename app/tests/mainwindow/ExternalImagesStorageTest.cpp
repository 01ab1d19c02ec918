// The program on the Firebird backend with external images, chosen by a user in the storage
// dialog of the database settings: the database opens on it and again after a restart, an image
// imported then lies as a file in the images folder of the shared server folder (the row without
// its data, as isql-fb reads it), and after another restart the program shows the image from its
// file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using window_flow_test::WithModalForm;

class ExternalImagesStorageTest : public window_flow_test::WindowOnDatabaseTest {
protected:
    std::string Server() const { return temp.PathOf("data") + "/Orbenta/Server"; }
    std::string StorageIni() const { return Server() + "/Config/StorageEngine.ini"; }

    // Chooses the backend of Caption in the storage dialog of the database settings, on the
    // program's database file as its owner, and confirms both dialogs.
    void ChooseBackend(const std::string& Caption)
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
                        auto* page = dynamic_cast<TOb3FirebirdDbCfgFrame*>(Storage.Frame());
                        ASSERT_NE(nullptr, page) << "the Firebird page configures it";
                        page->DbPathEdit->setText(QString::fromStdString(DatabaseFile()));
                        page->UserNameEdit->setText("SYSDBA");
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
    ChooseBackend("Firebird (external images)");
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

}  // namespace
}  // namespace orbenta
