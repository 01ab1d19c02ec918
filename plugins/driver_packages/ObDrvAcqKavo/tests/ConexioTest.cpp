// The Conexio transfer: its settings and connection, the hand-over of Conexio's image files, and
// the transfer dialog against the tests' VDDS imaging program (registered as "KAVO_KID") and an
// SQLite database holding Conexio's three tables, which the dialog reaches through the real ODBC
// layer: SQLite's ODBC driver is registered under FreeTDS's name in the test's own ODBC
// configuration, so that the settings' database names the SQLite file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/base/HvxClasses.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/values/PersistentValues.h"
#include "foundation/values/PersistentValuesClass.h"
#include "model/records/ObPersistentValuesClass.h"
#include "imaging/tests/TiffTestSupport.h"
#include "imaging/tiff/TiffImage.h"
#include "links/vdds/VddsParams.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/MessageDialog.h"
#include "plugins/driver_packages/ObDrvAcqKavo/ConexioAcqForm.h"
#include "plugins/driver_packages/ObDrvAcqKavo/ConexioDatabase.h"
#include "plugins/driver_packages/ObDrvAcqKavo/ConexioImages.h"
#include "plugins/driver_packages/ObDrvAcqKavo/KavoConexioCfgForm.h"
#include "plugins/driver_packages/ObDrvAcqKavo/KavoConexioSettings.h"
#include "storage/odbc/OdbcConnection.h"

namespace orbenta::ObDrvAcqKavo {
namespace {

namespace fs = std::filesystem;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;

// The application and the data version the host gives a package.
class TConexioTestEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test. The Qt application must exist before a test creates a
    // widget, and the English texts are needed because tests compare captions and status lines
    // such as "Import" and "3 images detected".
    void SetUp() override
    {
        orbenta::testing::TestApp();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        testing_support::ActivateEnglishGlobTexts();
        // The program's own TIFF reader, installed at its start.
        InstallTiffImageDataLoaders();
    }
};
// The variable exists for its initialiser, which registers the environment before the tests are
// run. GoogleTest takes ownership of the object, so it is not deleted here.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new TConexioTestEnvironment);

// 7 x 5 gray, growing to the right (10 a column) and much more downwards (40 a row): every corner
// tells where it is.
QImage Asymmetric()
{
    // With 20 + 10 * x + 40 * y the corners are 20 and 80 above, 180 and 240 below. The largest
    // value still fits into 8 bits, and each mirroring or rotation puts the corners into another
    // order.
    QImage image(7, 5, QImage::Format_Grayscale8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) image.setPixel(x, y, qRgb(20 + 10 * x + 40 * y, 20 + 10 * x + 40 * y, 20 + 10 * x + 40 * y));
    return image;
}

// A file of the picture; a comment makes it as long as a real one (the format detection of the
// image library looks at no file shorter than 200 bytes).
std::string Encoded(QImage Image, const char* Format)
{
    QString comment;
    // The characters run from '!' (33) to 'z' (33 + 89 = 122), all printable. The text is varied
    // because PNG may store it compressed, where one repeated character would shrink to almost
    // nothing.
    for (int i = 0; i < 240; ++i) comment += QChar('!' + (i * 37 + i / 7) % 90);
    Image.setText("Comment", comment);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The highest quality keeps the JPEG loss small, since ExpectUpright compares gray levels.
    Image.save(&buffer, Format, 100);
    return bytes.toStdString();
}

std::string TiffBytes(const TTempFolder& Folder)
{
    orbenta::testing::TTiffFixture tiff;
    tiff.Width = 7;
    tiff.Height = 5;
    // The same formula as in Asymmetric, so that ExpectUpright holds for the TIFF picture too.
    tiff.Sample = [](uint32_t x, uint32_t y, uint32_t) { return 20 + 10 * x + 40 * y; };
    // As long as a real file (see Encoded).
    tiff.Description = std::string(240, 'd');
    // The fixture writer produces a file, which is read back as bytes because LoadConexioImage
    // takes what a database field would hold.
    const std::string file = Folder.PathOf("asymmetric.tif");
    orbenta::testing::WriteTiffFixture(file, tiff);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The picture of image values as the host takes it (a packed DIB).
QImage Picture(IPersistentValues* Values)
{
    const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(Values);
    size_t size = 0;
    HGLOBAL block = image->GetCore().ConvertToDib(size, false);
    if (block == nullptr) return {};
    // A packed DIB is a BMP file without its 14-byte file header. That header is put in front
    // here: "BM", the total size at byte 2 and the offset of the pixels at byte 10.
    std::string file(14, '\0');
    file[0] = 'B', file[1] = 'M';
    const uint32_t total = static_cast<uint32_t>(14 + size);
    std::memcpy(&file[2], &total, 4);
    const auto* dib = static_cast<const uint8_t*>(GlobalLock(block));
    uint32_t header = 0, colours = 0;
    uint16_t bits = 0;
    // Positions in the DIB header: its own size at 0, bits per pixel at 14, number of palette
    // colours at 32. They are copied with memcpy, so no alignment is assumed.
    std::memcpy(&header, dib, 4);
    std::memcpy(&bits, dib + 14, 2);
    std::memcpy(&colours, dib + 32, 4);
    // In a picture of up to 8 bits, a colour count of 0 stands for the full palette. An 8-bit
    // picture with a 40-byte header then has its pixels at 14 + 40 + 256 * 4 = 1078.
    if (bits <= 8 && colours == 0) colours = 1u << bits;
    const uint32_t offset = 14 + header + colours * 4;
    std::memcpy(&file[10], &offset, 4);
    file.append(reinterpret_cast<const char*>(dib), size);
    // The bytes have been copied into the string by now, so the block can be released before
    // decoding.
    GlobalUnlock(block);
    GlobalFree(block);
    return QImage::fromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()), "BMP");
}

// Upright: the corners in reading order grow, the lower row much brighter than the upper.
void ExpectUpright(const QImage& Picture)
{
    // Checked first, because a picture that failed to decode has no pixels to read. The assertion
    // leaves this helper only; the calling test goes on.
    ASSERT_EQ(QSize(7, 5), Picture.size());
    const int tl = qGray(Picture.pixel(0, 0)), tr = qGray(Picture.pixel(6, 0));
    const int bl = qGray(Picture.pixel(0, 4)), br = qGray(Picture.pixel(6, 4));
    SCOPED_TRACE(std::to_string(tl) + " " + std::to_string(tr) + " " + std::to_string(bl) + " " + std::to_string(br));
    EXPECT_LT(tl, tr);
    EXPECT_LT(tr, bl);
    EXPECT_LT(bl, br);
    // The exact difference is 180 - 80 = 100; the margin of 20 levels allows for JPEG loss. Top
    // and bottom exchanged would give 20 - 240 = -220.
    EXPECT_GT(bl - tr, 80);
}

TEST(ConexioSettingsTest, WithoutSettingsTheDefaultsConnectToTheLocalInstanceWithTheWindowsAccount)
{
    // With an empty pointer as the record, each getter has to answer with its default.
    const TKavoConexioVideoSettings none(IntfPtr<IPersistentValues>{});
    EXPECT_EQ("KAVO_KID", none.GetConexioBvsId());
    EXPECT_TRUE(none.GetUseTempPatient());
    EXPECT_EQ("Driver=FreeTDS;Server=localhost\\CONEXIO;Database=Conexio;Trusted_Connection=Yes;",
              odbc::OdbcConnectionString(ConexioConnectParams(none)));

    TKavoConexioVideoSettings login(TPersistentValues::Create(""));
    login.SetDbServer("db\\kid");
    // The database name holds a separator and a complete key. Unless quoted, it would switch on
    // the Windows account although a login is configured.
    login.SetDatabase("Cx;Trusted_Connection=Yes");
    login.SetDbUseWinAuthentication(false);
    login.SetDbUsername("sa");
    // The password contains both the separator and a closing brace. Inside braces the closing
    // brace is doubled, so "p;w}" is expected as "{p;w}}}".
    login.SetDbPassword("p;w}");
    login.SetConexioBvsId("");
    EXPECT_EQ("KAVO_KID", login.GetConexioBvsId());
    // Braced: no value adds a key.
    EXPECT_EQ("Driver=FreeTDS;Server=db\\kid;Database={Cx;Trusted_Connection=Yes};UID=sa;PWD={p;w}}};",
              odbc::OdbcConnectionString(ConexioConnectParams(login)));
}

TEST(ConexioSettingsTest, ThePasswordIsSealedForItsServerAndAPlainOneIsSealedOnFirstRead)
{
    IntfPtr<IPersistentValues> values = TPersistentValues::Create("");
    TKavoConexioVideoSettings settings(values);
    settings.SetDbPassword("Geheim1");
    // Read from the record directly, past the settings class, to see the text as stored and not as
    // deciphered.
    const std::string stored = values->GetString("DbPassword", "");
    EXPECT_EQ(std::string::npos, stored.find("Geheim1"));
    EXPECT_EQ("Geheim1", settings.GetDbPassword());
    // Another destination cannot open it: the dialog asks again.
    settings.SetDbServer("elsewhere\\CONEXIO");
    EXPECT_EQ("", settings.GetDbPassword());

    // Put into the record without SetDbPassword, this stands for a plain value. It has no leading
    // mark, so the next read returns it unchanged and replaces it by the sealed text.
    values->SetString("DbPassword", "Alt-Klartext");
    EXPECT_EQ("Alt-Klartext", settings.GetDbPassword());
    EXPECT_EQ(std::string::npos, values->GetString("DbPassword", "").find("Klartext"));
    // The second read takes the other path: the value now carries the mark and is deciphered. The
    // server is still the one set above, so the destination matches.
    EXPECT_EQ("Alt-Klartext", settings.GetDbPassword());
}

TEST(ConexioImagesTest, TheTemporaryPatientIsTheHostNameCutToSixteenCharacters)
{
    const struct {
        std::string Host, Id;
    } cases[] = {
        {"", ""},
        {"praxis-1", "praxis-1"},
        {"empfang-workstation-3", "empfang-workstat"},
        // Sixteen characters, of which two take two bytes each.
        {"Zahnärzte-Süd-Empfang", "Zahnärzte-Süd-Em"},
    };
    // "empfang-workstation-3" ends after "empfang-" (8) and "workstat" (8). The name with umlauts
    // is cut after 18 bytes, since its sixteen characters include two of two bytes; a cut by bytes
    // would end two letters earlier.
    for (const auto& c : cases) EXPECT_EQ(c.Id, ConexioTempPatientId(c.Host)) << c.Host;
}

TEST(ConexioImagesTest, JpegFilesAreMirroredTopToBottomOthersTakenAsTheyAre)
{
    TTempFolder folder("conexio-images");
    const QImage upright = Asymmetric();
    // Top and bottom are exchanged, left and right kept: the row order in which Conexio stores a
    // JPEG file. Loading must turn it back, whereas the PNG and TIFF cases start upright and must
    // stay so.
    const QImage bottomUp = upright.mirrored(false, true);
    const struct {
        const char* ContentType;
        std::string Bytes;
    } cases[] = {
        {"IMAGE/JPEG", Encoded(bottomUp, "JPEG")},
        {"image/pjpeg", Encoded(bottomUp, "JPEG")},
        {"image/png", Encoded(upright, "PNG")},
        {"image/tiff", TiffBytes(folder)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ContentType);
        const std::unique_ptr<TObImageData> image = TObImageData::Create();
        ASSERT_NO_THROW(LoadConexioImage(c.ContentType, c.Bytes, *image));
        EXPECT_EQ("Intra", image->GetImageMeta().GetModality());
        // The picture is taken by way of the image's values, the form in which the host receives
        // it, so the mirroring must have reached them as well.
        ExpectUpright(Picture(image->Values().get()));
    }
    // Text that is no image has to raise, even though its content type claims JPEG.
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    EXPECT_ANY_THROW(LoadConexioImage("image/jpeg", "not an image", *image));
}

TEST(ConexioImagesTest, APatientTextStaysOneValueOfItsKey)
{
    TTempFolder folder("conexio-texts");
    TVddsTransferPatientDataParams params;
    params.PVS = "Orbenta_PVS";
    params.PATID = "A1";
    // Dropping the control characters leaves "Berg[PATIENT]PATID=X" and the last blank, which is
    // trimmed afterwards. Had the line breaks stayed, the file would hold a second [PATIENT]
    // section with a PATID of its own.
    params.LASTNAME = VddsPatientText("Berg\r\n[PATIENT]\nPATID=X\t ");
    // A bracket at the start of a value must not be taken for a section either, as it follows the
    // key on the same line.
    params.FIRSTNAME = VddsPatientText("[Anna");
    const std::string file = folder.PathOf("patient.ini");
    {
        TMemIniFile ini(file);
        params.WriteToIni(ini);
        ini.UpdateFile();
    }
    // An independent parser reads the file back. In strict mode it raises on a repeated section or
    // key, optionxform=str keeps the case of the keys, and without interpolation a percent sign
    // has no special meaning.
    const std::string script = folder.WriteFile(
        "read.py", "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=True)\n"
                   "c.optionxform=str\nc.read(sys.argv[1],encoding='latin-1')\n"
                   "print(c.sections());print(c['PATIENT']['PATID']);print(c['PATIENT']['LASTNAME']);"
                   "print(c['PATIENT']['FIRSTNAME'])\n");
    testing_support::TChildProcess python(OB_PYTHON3, {script, file}, true);
    // The output is read to its end before the exit code is fetched. A parser error would show as
    // a non-zero code and missing lines.
    std::vector<std::string> lines;
    while (const std::optional<std::string> line = python.ReadLine(std::chrono::seconds(20))) lines.push_back(*line);
    ASSERT_EQ(0, python.Wait());
    EXPECT_EQ((std::vector<std::string>{"['PATIENT']", "A1", "Berg[PATIENT]PATID=X", "[Anna"}), lines);
}

// What the host is handed.
class TRecordingVideoMgr : public THvxInterfacedObject, public IVideoAcquisitionMgr {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IVideoAcquisitionMgr>(this, iid, obj);
    }
    std::string GetPatientFolder() override { return {}; }
    bool IsPatientOpen() override { return true; }
    void AddImage(IInterface*, IPersistentValues* Image) override
    {
        // Copied into a record of the test's own, so that later checks do not depend on what
        // happens to the caller's record after this call.
        IntfPtr<IPersistentValues> copy = TPersistentValues::Create("");
        copy->Assign(Image, true);
        Images.push_back(copy);
    }
    IntfPtr<IPersistentValues> GetDentist() override
    {
        IntfPtr<IPersistentValues> dentist = TPersistentValues::Create("TDentist");
        dentist->SetString("DENTISTID", "3");
        return dentist;
    }
    IntfPtr<IPersistentValues> GetPatient() override
    {
        // The link "P-77" and the first name "Anna" tell the two modes apart: a temporary patient
        // is handed over with FIRSTNAME=P-77, a linked one with PATID=P-77 and FIRSTNAME=Anna.
        IntfPtr<IPersistentValues> patient = TPersistentValues::Create("TPatient");
        patient->SetString("PAT_PATIENTLINK", "P-77");
        patient->SetString("PAT_LASTNAME", LastName);
        patient->SetString("PAT_FIRSTNAME", "Anna");
        patient->SetString("PAT_GENDER", "F");
        patient->SetDateTime("PAT_DATEOFBIRTH", EncodeDate(1980, 5, 17));
        return patient;
    }

    // A field rather than a constant, so that a test can supply a name with line breaks.
    std::string LastName = "Berg";
    std::vector<IntfPtr<IPersistentValues>> Images;
};

class ConexioAcqFormTest : public ::testing::Test {
protected:
    // Sets up both sides that the dialog talks to: the ODBC driver registration with the three
    // tables, and the VDDS registration whose commands all start the tests' imaging program. The
    // folders have to exist before the files are written into them.
    void SetUp() override
    {
        fs::create_directories(temp.PathOf("common"));
        fs::create_directories(temp.PathOf("kid"));
        fs::create_directories(temp.PathOf("odbc"));
        temp.WriteFile("odbc/odbcinst.ini", std::string("[FreeTDS]\nDriver=") + OB_SQLITE_ODBC_DRIVER + "\n");
        temp.WriteFile("common/VDDS_MMI.INI",
                       std::string("[BVS]\r\nNAME1=KAVO_KID\r\n[KAVO_KID]\r\nNAME=Conexio\r\nPATDATIMPORT=") +
                           OB_FAKE_VISTASOFT + "\r\nMMOINFEXPORT=" + OB_FAKE_VISTASOFT + "\r\nMMOEXPORT=" +
                           OB_FAKE_VISTASOFT + "\r\n");
        Sql("CREATE TABLE PatientExternalIDs (PatientID INTEGER, ExternalApp TEXT, ExternalID TEXT)");
        Sql("CREATE TABLE Datas (ID INTEGER PRIMARY KEY, PatientID INTEGER, Type TEXT, Created TEXT)");
        Sql("CREATE TABLE FileLinks (DataID INTEGER, ContentType TEXT, FileStreamData BLOB)");
        // Two workstations share the database. RunForm uses "station-1", so rows of PatientID 6
        // must never be taken or deleted.
        Sql("INSERT INTO PatientExternalIDs VALUES (5, 'Orbenta_PVS', 'station-1'), (6, 'Orbenta_PVS', 'station-2')");
        settings.SetDatabase(temp.PathOf("conexio.db"));
        // Message boxes are recorded and answered at once; a real one would wait for a click and
        // halt the test. The former provider is kept for TearDown, because the setting outlives
        // the fixture.
        previousBoxes_ = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            errors.push_back(Request.Text);
            return mrOk;
        });
    }
    void TearDown() override { SetMessageDialogProvider(previousBoxes_); }

    void Sql(const std::string& Statement, const std::vector<odbc::TOdbcParam>& Params = {})
    {
        // The driver is named directly here, without the registration under FreeTDS's name that
        // the dialog goes through. Each call opens its own connection and closes it with the
        // statement, so changes come from outside the dialog's session, as Conexio's would.
        odbc::TOdbcConnectParams params;
        params.Driver = OB_SQLITE_ODBC_DRIVER;
        params.Server = "-";
        params.Database = temp.PathOf("conexio.db");
        params.TrustedConnection = true;
        odbc::TOdbcConnection(params).Execute(Statement, Params);
    }
    std::vector<std::string> Rows(const std::string& Query)
    {
        odbc::TOdbcConnectParams params;
        params.Driver = OB_SQLITE_ODBC_DRIVER;
        params.Server = "-";
        params.Database = temp.PathOf("conexio.db");
        params.TrustedConnection = true;
        const odbc::TOdbcRows rows = odbc::TOdbcConnection(params).Query(Query);
        std::vector<std::string> texts;
        for (size_t r = 0; r < rows.Rows.size(); ++r) texts.push_back(rows.Text(r, 0));
        return texts;
    }
    // An image of Conexio's temporary patient (PatientID 5: "station-1").
    void AddImage(int Id, const std::string& ContentType, const std::string& Bytes, int Patient = 5,
                  const std::string& Type = "image/x-ray")
    {
        // The last digit of Id becomes the minute: image 2 is created at 10:02:00.123. Small ids
        // therefore sort by time as they do by number, and the fraction makes the date reader cut
        // it off.
        Sql("INSERT INTO Datas VALUES (?, ?, ?, '2026-12-30 10:0" + std::to_string(Id % 10) + ":00.123')",
            {odbc::TOdbcParam(std::to_string(Id), odbc::TOdbcParamType::Integer),
             odbc::TOdbcParam(std::to_string(Patient), odbc::TOdbcParamType::Integer), odbc::TOdbcParam(Type)});
        Sql("INSERT INTO FileLinks VALUES (?, ?, ?)",
            {odbc::TOdbcParam(std::to_string(Id), odbc::TOdbcParamType::Integer), odbc::TOdbcParam(ContentType),
             odbc::TOdbcParam(Bytes, odbc::TOdbcParamType::Binary)});
    }
    // One line for each command the imaging program received, in order. If it was never started,
    // there is no file and the result is empty, which the failure tests rely on.
    std::vector<std::string> Calls() const
    {
        std::ifstream in(temp.PathOf("kid/calls.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Runs the dialog; Steps run one after the other, each when its condition on the dialog holds.
    struct TStep {
        std::function<bool(TConexioAcqForm&)> When;
        std::function<void(TConexioAcqForm&)> Do;
    };
    bool RunForm(TConexioAcqForm& Form, std::vector<TStep> Steps)
    {
        // Run returns only when the dialog has closed, so the steps are driven by a timer inside
        // the dialog's own event loop. Every 20 ms at most one step runs. The index advances
        // before the step is executed, so a step that spins another event loop is not started
        // twice.
        size_t next = 0;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (next < Steps.size() && Form.isVisible() && Steps[next].When(Form)) Steps[next++].Do(Form);
        });
        driver.start(20);
        bool stalled = false;
        // A condition that never comes true would leave the dialog open for ever. After 30 seconds
        // it is rejected and the test fails by the flag.
        QTimer::singleShot(30000, &Form, [&] {
            stalled = true;
            Form.reject();
        });
        const bool result = Form.Run("station-1", settings, *mgr, nullptr);
        // Catches a dialog that closed too early: its remaining steps would otherwise be skipped
        // unnoticed, together with the expectations inside them.
        EXPECT_EQ(Steps.size(), next) << "steps left undone";
        EXPECT_FALSE(stalled) << "the dialog did not end by itself";
        return result;
    }
    static std::string Status(TConexioAcqForm& Form) { return Form.StatusLabel->text().toStdString(); }

    // Declared before the environment variables, because they take their paths from it and it must
    // outlive them.
    TTempFolder temp{"conexio-form"};
    TScopedEnv common_{"ORBENTA_COMMON_DATA", temp.PathOf("common")};
    TScopedEnv fake_{"OB_FAKE_VISTASOFT", temp.PathOf("kid")};
    // The VDDS exchange folder of the test alone.
    TScopedEnv cache_{"XDG_CACHE_HOME", temp.PathOf("cache")};
    // Points the ODBC driver manager to the odbcinst.ini written in SetUp, so that the machine's
    // own driver registration plays no part.
    TScopedEnv odbc_{"ODBCSYSINI", temp.PathOf("odbc")};
    IntfPtr<IPersistentValues> values = TPersistentValues::Create("");
    TKavoConexioVideoSettings settings{values};
    IntfPtr<TRecordingVideoMgr> mgr = MakeIntf<TRecordingVideoMgr>();
    // The texts of the message boxes shown, each answered with OK.
    std::vector<std::string> errors;
    TMessageDialogProvider previousBoxes_;
};

TEST_F(ConexioAcqFormTest, ImportTakesTheDetectedImagesUprightAndRemovesExactlyThoseFromConexio)
{
    const QImage upright = Asymmetric();
    // Another patient's image and a report of the same patient are not the temporary patient's images.
    AddImage(90, "image/png", Encoded(upright, "PNG"), 6);
    // The row belongs to the right patient but its type does not begin with "image", so the
    // query's type filter has to leave it out.
    AddImage(91, "application/pdf", "%PDF", 5, "document");
    std::vector<std::string> counts;
    TConexioAcqForm form(nullptr);
    const bool accepted = RunForm(form, {
        {[](TConexioAcqForm& F) { return F.CheckImagesTimer.isActive(); },
         [&](TConexioAcqForm& F) {
             EXPECT_EQ("Import", F.ImportOrCancelBtn->text().toStdString());
             // Stored upside down and with the content type in capitals, as a row that needs both
             // the mirroring and the comparison without regard to case.
             AddImage(1, "IMAGE/JPEG", Encoded(upright.mirrored(false, true), "JPEG"));
         }},
        {[](TConexioAcqForm& F) { return F.Detected().size() == 1; },
         [&](TConexioAcqForm& F) {
             counts.push_back(Status(F));
             AddImage(2, "image/png", Encoded(upright, "PNG"));
             AddImage(3, "image/png", Encoded(upright, "PNG"));
         }},
        {[](TConexioAcqForm& F) { return F.Detected().size() == 3; },
         [&](TConexioAcqForm& F) {
             counts.push_back(Status(F));
             // Deleted in Conexio before "Import": it drops out on the next check.
             Sql("DELETE FROM Datas WHERE ID = 3");
         }},
        {[](TConexioAcqForm& F) { return F.Detected().size() == 2; },
         [&](TConexioAcqForm& F) {
             counts.push_back(Status(F));
             F.ImportOrCancelBtn->click();
         }},
    });
    EXPECT_TRUE(accepted);
    // The count follows the database in both directions: one image, then two more, then one fewer
    // after the deletion. The status is recorded before each step changes the rows again.
    EXPECT_EQ((std::vector<std::string>{"1 images detected", "3 images detected", "2 images detected"}), counts);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(2u, mgr->Images.size());
    for (const IntfPtr<IPersistentValues>& image : mgr->Images) {
        ExpectUpright(Picture(image.get()));
        EXPECT_EQ("Intra", TObImageData::CreateFromValues(image.get())->GetImageMeta().GetModality());
    }
    // Images 1 and 2 are gone because they were imported, image 3 because the test deleted it. The
    // other patient's image and the report must survive.
    EXPECT_EQ((std::vector<std::string>{"90", "91"}), Rows("SELECT ID FROM Datas ORDER BY ID"));
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(2u, calls.size());
    // The temporary patient carries the workstation's id as PATID and the real patient's link as
    // first name. The sex is a fixed M, although the patient's record says F, and no date or new
    // images are asked for.
    EXPECT_EQ("PATDATIMPORT PATID=station-1 LASTNAME=Berg FIRSTNAME=P-77 SEX=M BIRTHDAY=19800517 DATE= MAKEMMOS=0", calls[0]);
    // After the import the temporary patient is overwritten with "Empty" and today's date as
    // birthday, so the real name does not remain there. A find result of 0 makes this a comparison
    // of the beginning only.
    EXPECT_EQ(0u, calls[1].find("PATDATIMPORT PATID=Empty LASTNAME=Empty FIRSTNAME=Empty SEX=M BIRTHDAY=" +
                                VddsDateToStr(Date())))
        << calls[1];
}

TEST_F(ConexioAcqFormTest, AnUndecodableImageIsReportedTheOthersTakenAndItsRowKept)
{
    const QImage upright = Asymmetric();
    // The bytes begin like a JPEG file but hold no picture, so the failure comes from loading and
    // not from the search for images.
    AddImage(1, "image/jpeg", "\xFF\xD8 damaged");
    AddImage(2, "image/png", Encoded(upright, "PNG"));
    TConexioAcqForm form(nullptr);
    EXPECT_TRUE(RunForm(form, {{[](TConexioAcqForm& F) { return F.Detected().size() == 2; },
                                [](TConexioAcqForm& F) { F.ImportOrCancelBtn->click(); }}}));
    EXPECT_EQ(1u, errors.size());
    ASSERT_EQ(1u, mgr->Images.size());
    ExpectUpright(Picture(mgr->Images[0].get()));
    // The row that could not be read stays, so its image is not lost; the one that was imported is
    // removed.
    EXPECT_EQ(std::vector<std::string>{"1"}, Rows("SELECT ID FROM Datas"));
}

TEST_F(ConexioAcqFormTest, ImportWithNothingDetectedClosesWithoutAVddsCommand)
{
    TConexioAcqForm form(nullptr);
    EXPECT_TRUE(RunForm(form, {{[](TConexioAcqForm& F) { return F.CheckImagesTimer.isActive(); },
                                [](TConexioAcqForm& F) { F.ImportOrCancelBtn->click(); }}}));
    EXPECT_TRUE(mgr->Images.empty());
    // The single call is the hand-over at the start. With no image taken, the patient is not
    // overwritten with "Empty" afterwards.
    EXPECT_EQ(1u, Calls().size()) << "only the patient's hand-over";
}

TEST_F(ConexioAcqFormTest, ADatabaseFailureWhileWatchingIsReportedAndTheWatchingEnds)
{
    TConexioAcqForm form(nullptr);
    // Renaming the table makes the next query fail while the connection itself stays open. The
    // second step waits for both the message and the stopped timer before it closes the dialog.
    EXPECT_TRUE(RunForm(form, {{[](TConexioAcqForm& F) { return F.CheckImagesTimer.isActive(); },
                                [&](TConexioAcqForm&) { Sql("ALTER TABLE Datas RENAME TO Gone"); }},
                               {[&](TConexioAcqForm& F) { return !errors.empty() && !F.CheckImagesTimer.isActive(); },
                                [](TConexioAcqForm& F) { F.ImportOrCancelBtn->click(); }}}));
    // Exactly one message: a timer that kept running would report the same failure at each check.
    EXPECT_EQ(1u, errors.size());
    EXPECT_TRUE(mgr->Images.empty());
}

TEST_F(ConexioAcqFormTest, AnImageArrivingAfterTheLastCheckStaysInConexio)
{
    const QImage upright = Asymmetric();
    AddImage(1, "image/png", Encoded(upright, "PNG"));
    TConexioAcqForm form(nullptr);
    EXPECT_TRUE(RunForm(form, {{[](TConexioAcqForm& F) { return F.Detected().size() == 1; },
                                [&](TConexioAcqForm& F) {
                                    // With the timer stopped, no further check can notice image 2.
                                    // The import therefore has to work from the images already
                                    // detected and must not query again and delete what it never
                                    // took.
                                    F.CheckImagesTimer.stop();
                                    AddImage(2, "image/png", Encoded(upright, "PNG"));
                                    F.ImportOrCancelBtn->click();
                                }}}));
    EXPECT_EQ(1u, mgr->Images.size());
    EXPECT_EQ(std::vector<std::string>{"2"}, Rows("SELECT ID FROM Datas"));
}

TEST_F(ConexioAcqFormTest, FailuresEndTheDialogWithTheirMessageAndStoreNothing)
{
    {
        SCOPED_TRACE("no database");
        // SQLite would create a missing file, but not the missing folder it lies in, so this
        // connection has to fail.
        settings.SetDatabase(temp.PathOf("missing/none.db"));
        TConexioAcqForm form(nullptr);
        // No steps are given: the dialog has to end by itself, and the time limit in RunForm would
        // report it if it did not.
        EXPECT_FALSE(RunForm(form, {}));
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ(0u, errors[0].find("Could not connect to Conexio database (" + temp.PathOf("missing/none.db") +
                                     " on server localhost\\CONEXIO)"))
            << errors[0];
        // The database is opened before the patient is handed over, so a failed connection leaves
        // Conexio without any command.
        EXPECT_TRUE(Calls().empty());
    }
    errors.clear();
    {
        SCOPED_TRACE("not registered");
        // The working database is set again, so that this case gets past the connection and fails
        // at the registration.
        settings.SetDatabase(temp.PathOf("conexio.db"));
        settings.SetConexioBvsId("OTHER_KID");
        TConexioAcqForm form(nullptr);
        EXPECT_FALSE(RunForm(form, {}));
        EXPECT_EQ(std::vector<std::string>{"Conexio is not registered as VDDS imaging program 'OTHER_KID'"}, errors);
    }
    EXPECT_TRUE(mgr->Images.empty());
}

TEST_F(ConexioAcqFormTest, LinkedPatientTakesTheExportedFilesWithTheirDateAndComment)
{
    settings.SetUseTempPatient(false);
    // The line break must not reach the parameter file as such; the first call below shows the
    // name as "Berg[PATIENT]".
    mgr->LastName = "Berg\r\n[PATIENT]";
    TConexioAcqForm form(nullptr);
    // Fetched before the run, as the checks at the end look into this exchange folder for files
    // removed or left behind.
    const std::string folder = form.Controller().EffectiveWorkFolder();
    const QImage upright = Asymmetric();
    // Conexio exports the first two into the exchange folder; the third it names where it is.
    temp.WriteFile("kid/exportcopy", "");
    const std::string first = temp.WriteFile("kid/L1.png", Encoded(upright, "PNG"));
    const std::string second = temp.WriteFile("kid/L2.png", Encoded(upright, "PNG"));
    const std::string outside = temp.PathOf("outside.png");
    fs::create_directories(temp.PathOf("elsewhere"));
    // The third file is named through a symbolic link to a file in another folder. It must be
    // neither imported nor followed when files are removed.
    fs::create_symlink(temp.WriteFile("elsewhere/L3.png", Encoded(upright, "PNG")), outside);
    temp.WriteFile("kid/list1.ini", "[MMOS]\r\nCOUNT=3\r\n[MMO1]\r\nMMOID=L1\r\nDATE=20261230\r\nTIME=09:15\r\n"
                                    "XRAYCOMMENT=Bitewing left\r\nFILE=" + first + "\r\n[MMO2]\r\nMMOID=L2\r\n"
                                    "DATE=20261230\r\nTIME=09:16\r\nXRAYCOMMENT=Bitewing right\r\nFILE=" + second +
                                    "\r\n[MMO3]\r\nMMOID=L3\r\nDATE=20261230\r\nTIME=09:17\r\nFILE=" + outside + "\r\n");
    EXPECT_TRUE(RunForm(form, {}));
    ASSERT_EQ(2u, mgr->Images.size());
    const struct {
        int Minute;
        const char* Comment;
    } expected[] = {{15, "Bitewing left"}, {16, "Bitewing right"}};
    // The images are expected in the order of the list; minute and comment are checked together,
    // so a mix-up between two objects would show.
    for (size_t i = 0; i < 2; ++i) {
        const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(mgr->Images[i].get());
        EXPECT_EQ(expected[i].Comment, image->GetImageMeta().GetNotes());
        // Times are counted in days, so 1e-6 is about 0.09 seconds: room for rounding, yet far
        // less than the minute between the two images.
        EXPECT_NEAR(EncodeDate(2026, 12, 30) + EncodeTime(9, expected[i].Minute, 0, 0), image->GetMeta().GetImageTime(),
                    1e-6);
        ExpectUpright(Picture(mgr->Images[i].get()));
    }
    // Taken and removed from the exchange folder; the link Conexio also put there is neither.
    EXPECT_FALSE(fs::exists(folder + "/L1.png"));
    EXPECT_FALSE(fs::exists(folder + "/L2.png"));
    EXPECT_TRUE(fs::is_symlink(folder + "/outside.png"));
    EXPECT_TRUE(fs::exists(temp.PathOf("elsewhere/L3.png")));
    ASSERT_EQ(1u, errors.size());
    // The refused file is reported by name, while the two others are still imported.
    EXPECT_NE(std::string::npos, errors[0].find("outside.png")) << errors[0];
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(2u, calls.size());
    // A linked patient is sent with the real link, name and sex, F being written as W. DATE=NEW
    // and MAKEMMOS=1 appear here only, where new images are asked for.
    EXPECT_EQ("PATDATIMPORT PATID=P-77 LASTNAME=Berg[PATIENT] FIRSTNAME=Anna SEX=W BIRTHDAY=19800517 DATE=NEW MAKEMMOS=1",
              calls[0]);
    EXPECT_EQ("MMOEXPORT L1 L2 L3", calls[1]);
}

TEST_F(ConexioAcqFormTest, LinkedPatientCancelWhileConexioWorksEndsTheWait)
{
    settings.SetUseTempPatient(false);
    // Conexio never answers: its command is a program that does nothing.
    temp.WriteFile("common/VDDS_MMI.INI", "[BVS]\r\nNAME1=KAVO_KID\r\n[KAVO_KID]\r\nNAME=Conexio\r\nPATDATIMPORT=/bin/true\r\n");
    TConexioAcqForm form(nullptr);
    bool cancelled = false;
    // The first step cancels while the dialog waits for Conexio. The second can run only if that
    // click ended the wait and left the dialog visible; its own click then closes it and Run
    // answers false.
    EXPECT_FALSE(RunForm(form, {{[](TConexioAcqForm& F) { return F.ImportOrCancelBtn->text() == "Cancel"; },
                                 [](TConexioAcqForm& F) { F.ImportOrCancelBtn->click(); }},
                                // The wait ended; the dialog stays until "Cancel" again.
                                {[](TConexioAcqForm& F) { return !F.Busy() && F.isVisible(); },
                                 [&](TConexioAcqForm& F) {
                                     cancelled = true;
                                     F.ImportOrCancelBtn->click();
                                 }}}));
    // Shows that the dialog was still open after the first "Cancel", since only the second step
    // sets the flag.
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(mgr->Images.empty());
}

TEST(KavoConexioCfgFormTest, TheDatabaseSettingsAreDisabledForTheLinkedPatientAndOkWritesAllKeys)
{
    TTempFolder temp("conexio-cfg");
    fs::create_directories(temp.PathOf("common"));
    // Two programs are registered, so the list holds two entries and index 1 is KAVO_KID.
    temp.WriteFile("common/VDDS_MMI.INI", "[BVS]\r\nNAME1=DUERR_DENTAL_VISTASOFT\r\nNAME2=KAVO_KID\r\n");
    TScopedEnv common("ORBENTA_COMMON_DATA", temp.PathOf("common"));
    IntfPtr<IPersistentValues> values = TPersistentValues::Create("");
    TKavoConexioVideoSettings settings(values);
    TKavoConexioCfgForm form(nullptr);
    // A timer of 0 ms fires as soon as exec() runs its event loop, hence after Execute has filled
    // the fields and before it writes anything back.
    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(2, form.BvsIdCb->count());
        // Nothing is stored yet, so the box must be blank and not show the first registered
        // program.
        EXPECT_EQ("", form.BvsIdCb->currentText().toStdString());
        EXPECT_TRUE(form.TempPatientRb->isChecked());
        EXPECT_TRUE(form.DatabaseGroup->isEnabled());
        EXPECT_EQ("localhost\\CONEXIO", form.ServerEdit->text().toStdString());
        form.LinkPatientRb->click();
        EXPECT_FALSE(form.DatabaseGroup->isEnabled());
        form.TempPatientRb->click();
        form.BvsIdCb->setCurrentIndex(1);
        form.ServerEdit->setText("srv\\CX");
        form.WinAuthenticationCk->setChecked(false);
        form.UserNameEdit->setText("cx");
        form.PasswordEdit->setText("pw");
        // The linked patient is chosen last, so the database group is disabled when OK is clicked.
        // The checks below show that its contents are saved all the same.
        form.LinkPatientRb->click();
        form.OKBtn->click();
    });
    ASSERT_TRUE(form.Execute(settings));
    EXPECT_EQ("srv\\CX", settings.GetDbServer());
    EXPECT_EQ("Conexio", settings.GetDatabase());
    EXPECT_FALSE(settings.GetDbUseWinAuthentication());
    EXPECT_EQ("cx", settings.GetDbUsername());
    // Readable only if the password was sealed after the new server had been written; in the other
    // order this would be empty.
    EXPECT_EQ("pw", settings.GetDbPassword());
    // Read from the record, because GetConexioBvsId would answer the same text as its default even
    // if nothing had been stored.
    EXPECT_EQ("KAVO_KID", values->GetString("ConexioBvsID", ""));
    EXPECT_FALSE(settings.GetUseTempPatient());
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKavo
