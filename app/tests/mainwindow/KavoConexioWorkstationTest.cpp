// The Kavo package in the installed program on a real embedded database (InstalledDriverFixture.h
// tells how): on a fresh installation the device dialog's video page lists "Kavo Conexio", a user
// adds it there and sets up Conexio's database in its settings dialog, and its tool button, with a
// patient open, hands the workstation's temporary patient to Conexio (the installation's VDDS
// stand-in, registered as "KAVO_KID") while the dialog watches Conexio's database (an SQLite file
// of Conexio's three tables, reached through SQLite's ODBC driver under FreeTDS's name). "Import"
// stores the two new images for the open patient, upright, and removes them from Conexio.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "settings_ui/devices/ConfigDevForm.h"
#include "storage/odbc/OdbcConnection.h"

namespace orbenta::window_flow_test {
namespace {

// 70 x 50 gray, brighter to the right and much brighter downwards: its corners tell the turn.
QImage Asymmetric()
{
    QImage image(70, 50, QImage::Format_Grayscale8);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 70; ++x) {
            const int v = 20 + x * 8 / 10 + y * 35 / 10;
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

std::string Encoded(const QImage& Image, const char* Format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, Format, 100);
    return bytes.toStdString();
}

class KavoConexioWorkstationTest : public InstalledDriverTest {
protected:
    void SetUp() override
    {
        InstalledDriverTest::SetUp();
        if (Delegated()) return;
        fs::create_directories(temp.PathOf("common"));
        fs::create_directories(temp.PathOf("kid"));
        fs::create_directories(temp.PathOf("odbc"));
        temp.WriteFile("odbc/odbcinst.ini", std::string("[FreeTDS]\nDriver=") + OB_SQLITE_ODBC_DRIVER + "\n");
        const std::string program = ProgramLibraryFolder() + "/vendor/duerr/ob_fake_vistasoft";
        temp.WriteFile("common/VDDS_MMI.INI", "[BVS]\r\nNAME1=KAVO_KID\r\n[KAVO_KID]\r\nNAME=Conexio\r\nPATDATIMPORT=" +
                                                  program + "\r\nMMOINFEXPORT=" + program + "\r\nMMOEXPORT=" + program +
                                                  "\r\n");
        Sql("CREATE TABLE PatientExternalIDs (PatientID INTEGER, ExternalApp TEXT, ExternalID TEXT)");
        Sql("CREATE TABLE Datas (ID INTEGER PRIMARY KEY, PatientID INTEGER, Type TEXT, Created TEXT)");
        Sql("CREATE TABLE FileLinks (DataID INTEGER, ContentType TEXT, FileStreamData BLOB)");
        // Conexio's temporary patient of this workstation, found by the host name.
        Sql("INSERT INTO PatientExternalIDs VALUES (5, 'Orbenta_PVS', ?)",
            {odbc::TOdbcParam(QSysInfo::machineHostName().left(16).toStdString())});
    }

    void Sql(const std::string& Statement, const std::vector<odbc::TOdbcParam>& Params = {})
    {
        odbc::TOdbcConnectParams params;
        params.Driver = OB_SQLITE_ODBC_DRIVER;
        params.Server = "-";
        params.Database = temp.PathOf("conexio.db");
        params.TrustedConnection = true;
        odbc::TOdbcConnection(params).Execute(Statement, Params);
    }
    size_t ConexioImages()
    {
        odbc::TOdbcConnectParams params;
        params.Driver = OB_SQLITE_ODBC_DRIVER;
        params.Server = "-";
        params.Database = temp.PathOf("conexio.db");
        params.TrustedConnection = true;
        return odbc::TOdbcConnection(params).Query("SELECT ID FROM Datas").Rows.size();
    }
    void AddImage(int Id, const std::string& ContentType, const std::string& Bytes)
    {
        Sql("INSERT INTO Datas VALUES (?, 5, 'image', '2026-12-30 10:00:00')",
            {odbc::TOdbcParam(std::to_string(Id), odbc::TOdbcParamType::Integer)});
        Sql("INSERT INTO FileLinks VALUES (?, ?, ?)",
            {odbc::TOdbcParam(std::to_string(Id), odbc::TOdbcParamType::Integer), odbc::TOdbcParam(ContentType),
             odbc::TOdbcParam(Bytes, odbc::TOdbcParamType::Binary)});
    }
    std::vector<std::string> Calls() const { return FileLines(temp.PathOf("kid/calls.txt")); }

    testing_support::TScopedEnv fake_{"OB_FAKE_VISTASOFT", temp.PathOf("kid")};
    testing_support::TScopedEnv odbc_{"ODBCSYSINI", temp.PathOf("odbc")};
};

TEST_F(KavoConexioWorkstationTest, TheImagesTakenInConexioAreImportedForTheOpenPatientUpright)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqKavo.so"));
    StartWindow();
    OpenNewPatient("K-1");

    // The video page lists the driver; it is added and Conexio's database set in its settings.
    std::vector<std::string> listed;
    ASSERT_TRUE(WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); }, [&](TConfigDevForm& Form) {
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("VideoPage"));
        ASSERT_TRUE(WithModalForm<TSelectVideoDrvForm>([&] { Form.VideoCfgAddBtn->click(); },
                                                       [&](TSelectVideoDrvForm& Select) {
                                                           for (int i = 0; i < Select.VideoDriversLb->count(); ++i)
                                                               listed.push_back(Select.VideoDriversLb->item(i)->text().toStdString());
                                                           const QList<QListWidgetItem*> found =
                                                               Select.VideoDriversLb->findItems("Kavo Conexio", Qt::MatchExactly);
                                                           ASSERT_EQ(1, found.size());
                                                           Select.VideoDriversLb->setCurrentItem(found.front());
                                                       },
                                                       "OKBtn"));
        ASSERT_EQ(1, Form.VideoCfgsLb->count());
        Form.VideoDescriptionEdit->setText("Conexio");
        ASSERT_TRUE(WithModalForm<QDialog>([&] { Form.VideoCfgEditBtn->click(); }, [&](QDialog& Settings) {
            ASSERT_EQ("KavoConexioCfgForm", Settings.objectName().toStdString());
            EXPECT_TRUE(Settings.findChild<QRadioButton*>("TempPatientRb")->isChecked());
            Settings.findChild<QLineEdit*>("DatabaseEdit")->setText(QString::fromStdString(temp.PathOf("conexio.db")));
        }, "OKBtn"));
    }, "OKBtn")) << FirstBox();
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), "Kavo Conexio")) << ::testing::PrintToString(listed);

    QAction* button = nullptr;
    for (QAction* action : window->findChild<QToolBar*>("AcquisitionToolBar")->actions())
        if (action->text() == "Conexio") button = action;
    ASSERT_NE(nullptr, button) << FirstBox();
    ASSERT_TRUE(button->isEnabled());

    const QImage upright = Asymmetric();
    std::vector<std::string> counts;
    const bool shown = WithModalForm<QDialog>([&] { button->trigger(); }, [&](QDialog& Dialog) {
        ASSERT_EQ("ConexioAcqForm", Dialog.objectName().toStdString());
        auto* status = Dialog.findChild<QLabel*>("StatusLabel");
        ASSERT_TRUE(ProcessEventsUntil([&] { return !Calls().empty(); }, std::chrono::seconds(20))) << FirstBox();
        // A JPEG stored bottom row first, as Conexio keeps them, and a PNG.
        AddImage(1, "image/jpeg", Encoded(upright.mirrored(false, true), "JPEG"));
        ASSERT_TRUE(ProcessEventsUntil([&] { return status->text() == "1 images detected"; }, std::chrono::seconds(10)))
            << status->text().toStdString();
        counts.push_back(status->text().toStdString());
        AddImage(2, "image/png", Encoded(upright, "PNG"));
        ASSERT_TRUE(ProcessEventsUntil([&] { return status->text() == "2 images detected"; }, std::chrono::seconds(10)))
            << status->text().toStdString();
        counts.push_back(status->text().toStdString());
        Dialog.findChild<QPushButton*>("ImportOrCancelBtn")->click();
    }, "ImportOrCancelBtn");
    ASSERT_TRUE(shown) << FirstBox();
    EXPECT_EQ((std::vector<std::string>{"1 images detected", "2 images detected"}), counts);
    EXPECT_TRUE(boxes.empty()) << FirstBox();

    ASSERT_EQ(2, window->PhotoList()->Count()) << FirstBox();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ExpectStoredUpright(i, 70, 50, 1);
    }
    EXPECT_EQ(0u, ConexioImages()) << "the imported rows are gone from Conexio";
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(2u, calls.size());
    // The practice program's id of the patient is the temporary patient's first name.
    EXPECT_EQ(0u, calls[0].find("PATDATIMPORT PATID=" + QSysInfo::machineHostName().left(16).toStdString() +
                                " LASTNAME=Berg FIRSTNAME=K-1"))
        << calls[0];
    EXPECT_EQ(0u, calls[1].find("PATDATIMPORT PATID=Empty LASTNAME=Empty FIRSTNAME=Empty SEX=M")) << calls[1];
}

}  // namespace
}  // namespace orbenta::window_flow_test
