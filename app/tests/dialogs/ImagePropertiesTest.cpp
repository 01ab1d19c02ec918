// The image properties dialog against an embedded Firebird database, driven offscreen: edits reach
// the database through the storage interfaces, a pixel size that is no length is refused, the
// created date and GUID change, the export names its files from a checked GUID inside the chosen
// folder and asks before replacing, and the role gate refuses and logs.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/roles/UserRoleMgr.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/GlobalMem.h"
#include "foundation/util/TextUtils.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibHelpers.h"
#include "model/fields/ToothUtils.h"
#include "model/records/SecondOpinionData.h"
#include "model/ui/ImageExportFiles.h"
#include "model/ui/ImagePropertiesSqlDlg.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "model/records/DbImage2D.h"
#include "storage/firebird/ui/tests/DialogTestSupport.h"

namespace orbenta::dialogtest {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so JPEG bytes and line ends arrive unchanged. A file that cannot be opened
// gives an empty string, which makes a comparison fail and does not throw.
std::string FileText(const fs::path& File)
{
    std::ifstream in(File, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fixture with one clinic, one patient and one stored image. Tests load the record with Stored,
// hand it to the dialog through Run, and read it again to see what reached the database.
class ImagePropertiesTest : public DialogTest {
protected:
    void SetUp() override
    {
        // The base goes first: the language manager, the controller and the AddClinic helper used
        // below come from it.
        DialogTest::SetUp();
        CreateToothUtilsGlb(*GlobalLangManager);
        // Installed before InsertImage stores the first image record.
        InstallDbImageRecordHooks();
        roles.CreateLists();
        roles.SetActive(true);
        roles.SetRole(riBasic, true);
        AddClinic("Main practice");
        patientID = AddPatient(1, "Ada", "Berg", "L-17");
        // Comes last, since the image is stored under the patient ID set in the line above.
        imageID = InsertImage();
    }
    void TearDown() override
    {
        // Undone in reverse order: the tooth table was created with the base's language manager,
        // so it goes before the base is torn down.
        FreeToothUtilsGlb();
        DialogTest::TearDown();
    }

    // A 64 x 48 gray image stored uncompressed, with status 250 and tooth 11.
    std::string InsertImage()
    {
        TDbImage2D image(GlobalLangManager.get());
        image.SetClinicId(1);
        image.SetPatientId(patientID);
        image.SetNotes("caries");
        image.SetToothCodes("11");
        image.SetImageStatus(250);
        // The pixel size is in micrometres: the dialog test expects 64 pixels of 100 to show as
        // 6.4 mm.
        image.SetPixelSizeX(100);
        image.SetPixelSizeY(100);
        size_t size = 0;
        HGLOBAL dib = DibCreateGrayHandle(64, 48, 8, size);
        // The last value is 2 for this uncompressed bitmap and 1 for the JPEG block in the export
        // test. The handle goes to the record and is not freed here.
        image.SetImageBitmap({0, DbBlobImage, dib, static_cast<int32_t>(size), 2});
        std::string id, guid;
        int32_t number = 0;
        // ID, GUID and number come back through the last three arguments. Only the ID is kept;
        // tests take the GUID from the loaded record.
        controller->InsertImage2D(image, false, ifSetCreatedTime, id, guid, number);
        return id;
    }
    // The stored record without its image data, as the image window holds it.
    std::unique_ptr<TDbImage2D> Stored(uint8_t ReadMask = rmFullRecord | rmSmallThumbnail)
    {
        auto image = std::make_unique<TDbImage2D>(GlobalLangManager.get());
        controller->SelectImage2D(1, patientID, imageID, *image, ReadMask);
        return image;
    }
    TFunctionGate Gate()
    {
        return [this](int32_t FuncID) { return roles.IsFunctionAllowed(FuncID, false); };
    }
    // Runs the dialog on Image, lets Steps act on it and closes it with Cancel when Steps left it
    // open.
    bool Run(TDbImage2D& Image, bool& AutoOpen, const std::function<void(TImagePropertiesForm&)>& Steps)
    {
        TImagePropertiesForm form(nullptr, *controller, Gate());
        WhenModal("ImagePropertiesForm", [&](QWidget&) {
            Steps(form);
            // An OK or Cancel click in Steps has already hidden the form. A refused OK, or steps
            // that only export, leave it open, and without this Execute would not return.
            if (form.isVisible()) form.reject();
        });
        return form.Execute(Image, 0, AutoOpen);
    }
    static std::string Text(const QLineEdit* Edit) { return Edit->text().toStdString(); }
    // Exports Image into Folder through the folder browser.
    void Export(TImagePropertiesForm& Form, const fs::path& Folder)
    {
        WhenModal("ExportFolderDialog", [Folder](QWidget& browser) {
            auto& dialog = static_cast<QFileDialog&>(browser);
            // The folder shown, nothing selected or typed: the dialog answers the folder it shows.
            // (Selecting the folder by its path shows its parent, whose listing the dialog loads
            // in the background; on a busy machine that listing could change the answer.)
            dialog.setDirectory(QString::fromStdString(Folder.string()));
            dialog.selectFile(QString());
            // QFileDialog declares accept as protected, so the call goes through QDialog, where it
            // is public. It is virtual, so the file dialog's own version still runs.
            static_cast<QDialog&>(dialog).accept();
        });
        // The click returns only after the folder browser has been answered and the export has
        // run, so callers can check files and errors right away.
        Form.ExportBtn->click();
    }

    TRoleMgr roles;
    std::string patientID;
    std::string imageID;
    testing_support::TTempFolder folder{"image-export"};
};

TEST_F(ImagePropertiesTest, EditsReachTheDatabaseAndANegativePixelSizeIsRefused)
{
    std::unique_ptr<TDbImage2D> image = Stored();
    // The record comes without its bitmap, so the colour format and resolution shown below cannot
    // come from the record passed in.
    ASSERT_FALSE(image->HasImageBitmap());
    bool autoOpen = false;
    EXPECT_TRUE(Run(*image, autoOpen, [&](TImagePropertiesForm& form) {
        EXPECT_EQ("Image properties", form.windowTitle().toStdString());
        EXPECT_EQ("Undefined", form.ImageStatusCb->currentText().toStdString()) << "status 250 is no item";
        EXPECT_EQ("caries", form.NotesMemo->toPlainText().toStdString());
        EXPECT_EQ("11", Text(form.ToothPosEdit));
        EXPECT_EQ("8bpp, 256 shades", Text(form.ImageColFormatEdit)) << "facts of the image read from the database";
        EXPECT_EQ("64x48 pixels, 6.4x4.8 mm", Text(form.ImageResolutionEdit));
        EXPECT_EQ("100.0", Text(form.XmuPerDEdit));
        // An inch is 25400 micrometres, and 25400 / 100 gives 254 dpi.
        EXPECT_EQ("254 dpi", form.DpiWLabel->text().toStdString());
        EXPECT_FALSE(form.Pages->isTabVisible(form.Pages->indexOf(form.SecondOpinionPage)))
            << "never sent to the analysis service";
        EXPECT_FALSE(form.AutoOpenCk->isChecked());

        form.NotesMemo->setPlainText("caries distal");
        form.BatchPrintBtn->setChecked(true);
        form.AutoOpenCk->setChecked(true);
        form.ToothPosEdit->setText("11 12");
        // A decimal comma is read like a point: this is stored as 12.5, and 25.4 below is accepted
        // too.
        form.XmuPerDEdit->setText("12,5");
        form.YmuPerDEdit->setText("-3");
        form.OKBtn->click();
        EXPECT_TRUE(form.isVisible()) << "a negative pixel size keeps the dialog open";
        EXPECT_EQ(std::vector<std::string>{"Invalid value entered!"}, Errors());
        // Clears the first refusal, so the equal message after the next click must come from the
        // text that is no number.
        core.ClearRecords();
        form.YmuPerDEdit->setText("twelve");
        form.OKBtn->click();
        EXPECT_EQ(std::vector<std::string>{"Invalid value entered!"}, Errors());
        form.YmuPerDEdit->setText("25.4");
        form.OKBtn->click();
    }));
    EXPECT_TRUE(autoOpen) << "the changed auto-open box goes back to the caller";

    // What the main window does after OK.
    controller->UpdateImage2D(*image, true, false, false);
    std::unique_ptr<TDbImage2D> read = Stored();
    EXPECT_DOUBLE_EQ(12.5, read->GetPixelSizeX());
    EXPECT_DOUBLE_EQ(25.4, read->GetPixelSizeY());
    EXPECT_EQ("caries distal", read->GetNotes());
    EXPECT_EQ("11 12", read->GetToothCodes());
    // The stored 250 matched no item and was shown as Undefined; after OK the record holds 0.
    EXPECT_EQ(0, read->GetImageStatus());
    EXPECT_TRUE(read->GetBatchPrint());
    EXPECT_FALSE(read->GetPrintWide());

    bool unchanged = true;
    read = Stored();
    EXPECT_FALSE(Run(*read, unchanged, [](TImagePropertiesForm& form) {
        // The height was saved as 25.4 micrometres, and 25400 / 25.4 gives 1000 dpi.
        EXPECT_EQ("1000 dpi", form.DpiHLabel->text().toStdString());
        EXPECT_EQ("12.5", Text(form.XmuPerDEdit));
        form.XmuPerDEdit->setText("99");
        form.CancelBtn->click();
    }));
    EXPECT_TRUE(unchanged);
    EXPECT_DOUBLE_EQ(12.5, read->GetPixelSizeX()) << "Cancel takes nothing";
}

TEST_F(ImagePropertiesTest, TheCreatedDateAndTheGuidChange)
{
    std::unique_ptr<TDbImage2D> image = Stored();
    const std::string oldGuid = image->GetImageGuid();
    TMessageBoxRecorder boxes(mrOk);
    bool autoOpen = true;
    EXPECT_TRUE(Run(*image, autoOpen, [&](TImagePropertiesForm& form) {
        WhenModal("InputQuery", [](QWidget& input) {
            EXPECT_EQ("Change created date", input.windowTitle().toStdString());
            // The date reads year, month, day, so 31 stands in the month's place and the text is
            // refused. The dialog stays open for a second try.
            input.findChild<QLineEdit*>()->setText("2024-31-02 07:08");
            static_cast<QDialog&>(input).accept();
        });
        form.EditCreatedDateBtn->click();
        // A failed ASSERT leaves only this lambda. Run then still closes the dialog, so the test
        // ends.
        ASSERT_EQ(1u, Errors().size());
        EXPECT_EQ("'2024-31-02 07:08' is not a valid date and time", Errors()[0]);
        WhenModal("InputQuery", [](QWidget& input) {
            input.findChild<QLineEdit*>()->setText("2024-05-06 07:08:09");
            static_cast<QDialog&>(input).accept();
        });
        form.EditCreatedDateBtn->click();
        EXPECT_EQ("2024-05-06 07:08:09", Text(form.CreatedDateEdit));

        form.ChangeGuidBtn->click();
        ASSERT_EQ(1u, boxes.Count());
        EXPECT_EQ("Set new Image Guid?", boxes.Boxes()[0].Text);
        // The edit box and the record already agree while the dialog is open, before OK is
        // clicked.
        EXPECT_EQ(image->GetImageGuid(), Text(form.ImageGUIDEdit));
        form.OKBtn->click();
    }));
    EXPECT_NE(oldGuid, image->GetImageGuid());
    EXPECT_TRUE(IsImageGuidText(image->GetImageGuid()));
    // 32 characters is the form of bare hex digits, without hyphens or braces.
    EXPECT_EQ(32u, image->GetImageGuid().size());

    controller->UpdateImage2D(*image, true, false, false);
    std::unique_ptr<TDbImage2D> read = Stored();
    EXPECT_EQ(image->GetImageGuid(), read->GetImageGuid());
    EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 5, 6, 7, 8, 9, 0), read->GetCreatedTime());
}

TEST_F(ImagePropertiesTest, TheExportNamesItsFilesFromACheckedGuidInsideTheFolder)
{
    std::unique_ptr<TDbImage2D> image = Stored();
    // Set only on the object in memory. The export is expected to write this text to a second file
    // beside the image.
    image->GetSecondOpinionData().GetImgResponse = "{\"teeth\":[]}";
    const fs::path out = folder.Path() / "out";
    fs::create_directories(out);
    const std::string guid = image->GetImageGuid();
    const fs::path bmp = out / (guid + ".bmp");
    // Starts with Cancel, so the first repeated export must leave the files alone. The answer is
    // switched to OK further down.
    TMessageBoxRecorder boxes(mrCancel);
    bool autoOpen = false;
    Run(*image, autoOpen, [&](TImagePropertiesForm& form) {
        Export(form, out);
        EXPECT_TRUE(Errors().empty()) << (Errors().empty() ? "" : Errors()[0]);
        EXPECT_EQ(QSize(64, 48), QImage(QString::fromStdString(bmp.string())).size()) << "a BMP Qt's reader takes";
        EXPECT_EQ("{\"teeth\":[]}", FileText(out / (guid + ".bmp.json")));
        EXPECT_EQ(0u, boxes.Count());

        // Again: the existing files are replaced only when the question agrees.
        fs::resize_file(bmp, 10);
        Export(form, out);
        // Both the image and the JSON file exist by now, yet Cancel leaves it at one question.
        ASSERT_EQ(1u, boxes.Count());
        EXPECT_NE(std::string::npos, boxes.Boxes()[0].Text.find(guid + ".bmp")) << boxes.Boxes()[0].Text;
        EXPECT_EQ(10u, fs::file_size(bmp)) << "Cancel keeps the file";
        boxes.SetAnswer(mrOk);
        Export(form, out);
        EXPECT_EQ(QSize(64, 48), QImage(QString::fromStdString(bmp.string())).size());

        // A link in place of the file is not written through.
        const fs::path outside = folder.Path() / "outside.bmp";
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the link is made.
        std::ofstream(outside) << "mine";
        // A link cannot be created under a name that is taken, so the exported file goes first.
        fs::remove(bmp);
        fs::create_symlink(outside, bmp);
        core.ClearRecords();
        // The recorder now answers OK, so agreeing to replace is not enough to get past a link.
        Export(form, out);
        ASSERT_EQ(1u, Errors().size());
        EXPECT_NE(std::string::npos, Errors()[0].find("Cannot save image to file")) << Errors()[0];
        EXPECT_EQ("mine", FileText(outside));
        EXPECT_TRUE(fs::is_symlink(bmp));

        // A GUID that is no GUID never becomes a file name.
        image->SetImageGuid("../../" + guid);
        core.ClearRecords();
        Export(form, out);
        ASSERT_EQ(1u, Errors().size());
        EXPECT_NE(std::string::npos, Errors()[0].find("not a valid image GUID")) << Errors()[0];
    });
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"out", "outside.bmp"}), names) << "nothing written beside the folder";
    names.clear();
    for (const fs::directory_entry& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{guid + ".bmp", guid + ".bmp.json"}), names) << "no temporary file is left";
    EXPECT_EQ(ulkRoleOverride, UserLog().back().Kind);
    EXPECT_EQ("Export image " + imageID + " of patient " + patientID + " to " + out.string(), UserLog().back().Text);
}

// The stored JPEG is exported as the bytes its block holds, whatever size the record states: a
// size beyond the block reads no further.
TEST_F(ImagePropertiesTest, TheExportWritesOnlyTheBytesOfTheBlock)
{
    size_t dibSize = 0;
    HGLOBAL dib = DibCreateGrayHandle(16, 16, 8, dibSize);
    size_t jpegSize = 0;
    HGLOBAL jpeg = CompressDibToJpeg(dib, 90, jpegSize, 2);
    // The JPEG lives in a block of its own, so the bitmap can be freed before the result is
    // checked.
    GlobalFree(dib);
    ASSERT_NE(nullptr, jpeg);
    // Copied with an explicit length, because JPEG data contains zero bytes that would end a C
    // string early.
    const std::string jpegBytes(static_cast<const char*>(GlobalLock(jpeg)), jpegSize);
    GlobalUnlock(jpeg);
    const struct {
        const char* what;
        int32_t statedSize;
    } cases[] = {
        {"the block's own size", int32_t(jpegSize)},
        {"a size beyond the block", int32_t(jpegSize) + 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TDbImage2D> image = Stored();
        HGLOBAL copy = nullptr;
        // Each case gets a new block filled from the bytes. It is handed to the record and not
        // freed here; only the original jpeg block is freed at the end of the test.
        BufferToGlobalMem(jpegBytes.data(), jpegBytes.size(), copy);
        image->SetImageBitmap({0, DbBlobImage, copy, c.statedSize, 1});
        // The stated size is part of the folder name, so the second case finds no file of the
        // first and no replace question comes up.
        const fs::path out = folder.Path() / ("out" + std::to_string(c.statedSize));
        fs::create_directories(out);
        const fs::path file = out / (image->GetImageGuid() + ".jpg");
        core.ClearRecords();
        bool autoOpen = false;
        Run(*image, autoOpen, [&](TImagePropertiesForm& form) { Export(form, out); });
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        // Reading as far as the stated size would add 64 bytes in the second case, and this
        // comparison would fail.
        EXPECT_EQ(jpegBytes, FileText(file));
    }
    GlobalFree(jpeg);
}

TEST(ImageExportFilesTest, GuidForms)
{
    // Three forms are valid: 32 bare hex digits, the 8-4-4-4-12 groups with hyphens, and the same
    // groups in braces. The others break one rule at a time, such as 31 digits, the letter g, a
    // missing closing brace, or an underscore or slash in place of a hyphen.
    const struct {
        const char* Text;
        bool Valid;
    } cases[] = {
        {"0123456789abcdefABCDEF0123456789", true},
        {"{01234567-89AB-CDEF-0123-456789ABCDEF}", true},
        {"01234567-89AB-CDEF-0123-456789ABCDEF", true},
        {"", false},
        {"0123456789abcdefABCDEF012345678", false},
        {"0123456789abcdefABCDEF012345678g", false},
        {"../23456789abcdefABCDEF0123456789", false},
        {"{01234567-89AB-CDEF-0123-456789ABCDEF", false},
        {"01234567-89AB-CDEF-0123_456789ABCDEF", false},
        {"01234567/89AB-CDEF-0123-456789ABCDEF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Valid, IsImageGuidText(c.Text)) << c.Text;
}

TEST_F(ImagePropertiesTest, TheRoleGateRefusesAndLogs)
{
    roles.SetRole(riAnonymous, true);
    std::unique_ptr<TDbImage2D> image = Stored();
    // Run is not used, because its handler waits for a dialog that must not appear. Execute has to
    // return false by itself.
    TImagePropertiesForm form(nullptr, *controller, Gate());
    bool autoOpen = false;
    EXPECT_FALSE(form.Execute(*image, 0, autoOpen));
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(1u, Errors().size());
    EXPECT_NE(std::string::npos, Errors()[0].find("Image-Properties")) << Errors()[0];
    const TDbLogMessage last = UserLog().back();
    EXPECT_EQ(ulkRoleOverride, last.Kind);
    EXPECT_EQ("FN=3025\r\nRES=refused", last.Extra);
    EXPECT_EQ("Image properties of image " + imageID + " of patient " + patientID, last.Text);
}

TEST(ImagePropertiesControllerTest, DatesAreReadInTheProgramsFormAsWellAsTheFixedOne)
{
    // The format settings are shared by the whole program, so they are kept here and put back at
    // the end; otherwise later tests would read and write dates in this form.
    const TFormatSettings before = ProgramFormatSettings();
    TFormatSettings settings = DefaultFormatSettings();
    settings.DateSeparator = '.';
    // The slash is a placeholder for the date separator set above, so 6 May 2024 is written
    // 06.05.2024. In the time format nn stands for minutes.
    settings.ShortDateFormat = "dd/mm/yyyy";
    settings.LongTimeFormat = "hh:nn:ss";
    SetProgramFormatSettings(settings);
    const TDateTime time = EncodeDateTime(2024, 5, 6, 7, 8, 9, 0);
    EXPECT_EQ("06.05.2024 07:08:09", TImagePropertiesController::DateTimeText(time));
    EXPECT_DOUBLE_EQ(time, TImagePropertiesController::ParseDateTimeText("06.05.2024 07:08:09"));
    // The year-first form is read as well, although the current settings use points and put the
    // day first.
    EXPECT_DOUBLE_EQ(time, TImagePropertiesController::ParseDateTimeText("2024-05-06 07:08:09"));
    // A date without a time is read as midnight of that day.
    EXPECT_DOUBLE_EQ(EncodeDate(2024, 5, 6), TImagePropertiesController::ParseDateTimeText("06.05.2024"));
    // An empty text, a day February does not have, an hour above 23 and a month given as a word
    // must throw, and not give a rounded or partial date.
    for (const char* bad : {"", "31.02.2024", "06.05.2024 25:00:00", "6 May"})
        EXPECT_THROW(TImagePropertiesController::ParseDateTimeText(bad), EConvertError) << bad;
    SetProgramFormatSettings(before);
}

}  // namespace
}  // namespace orbenta::dialogtest
