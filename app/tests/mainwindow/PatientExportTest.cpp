// The patient export of the real main window ("Export patient" behind the patient menu's item):
// a web page of the patient's images whose pages xmllint's HTML parser reads without a complaint
// and that shows every record value as typed, and a folder export whose JPEG files carry the
// patient stamp (ImageMagick's identify measures them) with the small info files beside them.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "exchange/export/ExportPatForm.h"
#include "foundation/settings/ProgramSettings.h"
#include "model/records/DentistData.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta::window_flow_test {
namespace {

class PatientExportTest : public PatientFlowsTest {
protected:
    // A patient whose name and notes hold markup characters, with Count gray 40x30 images.
    void OpenPatientWithImages(int Count)
    {
        StartWindow();
        OpenNewPatient("X<&>1");
        TPatientData& patient = window->CurrentPatient();
        patient.FirstName = "A<&>na";
        patient.Notes = "Line one\r\n<b>not bold</b>";
        patient.BirthDate = EncodeDate(1990, 4, 5);
        window->CurrentClinic().ClinicName = "Smile & <Co>";
        window->CurrentClinic().Email = "desk@smile.example";
        const std::string bitmap = MakeBitmap(temp.PathOf("gray.bmp"));
        for (int i = 0; i < Count; ++i) Import(bitmap);
        ASSERT_EQ(Count, window->PhotoList()->Count());
    }
    // Runs the patient menu's export; Fill sets the dialog's controls before OK is pressed.
    void Export(const std::function<void(TExportPatForm&)>& Fill)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* form = dynamic_cast<TExportPatForm*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, form);
            ASSERT_EQ("ExportPatForm", form->objectName().toStdString());
            shown = true;
            Fill(*form);
            form->findChild<QPushButton*>("OKBtn")->click();
        });
        Item("PatExportItem")->trigger();
        EXPECT_TRUE(shown);
    }
    static void Set(TExportPatForm& Form, const std::string& Folder, const char* Format)
    {
        Form.findChild<QLineEdit*>("CurPathEdit")->setText(QString::fromStdString(Folder));
        Form.findChild<QRadioButton*>(Format)->setChecked(true);
    }
    static void Check(TExportPatForm& Form, const char* Box, bool On) { Form.findChild<QCheckBox*>(Box)->setChecked(On); }
    std::string Tool(const std::vector<std::string>& Args)
    {
        const auto result = testing_support::RunToolCapture(Args);
        EXPECT_EQ(0, result.ExitCode) << Args[0] << " " << Args.back() << ": " << result.Output;
        return result.Output;
    }
    std::string Size(const std::string& Path) { return Tool({"identify", "-format", "%m %w %h", Path}); }
    std::vector<std::string> DisplayIds() const
    {
        std::vector<std::string> ids;
        for (int i = 0; i < window->PhotoList()->Count(); ++i) ids.push_back(Photo(i)->GetDisplayId());
        return ids;
    }
};

TEST_F(PatientExportTest, AWebPageOfTenImagesParsesCleanlyShowsValuesAsTypedAndCarriesNoStamp)
{
    OpenPatientWithImages(10);
    GdSettings->StampImagesEnabled = true;
    const std::string folder = temp.PathOf("web page");
    Export([&](TExportPatForm& Form) {
        EXPECT_EQ("Export all images (10)", Form.findChild<QCheckBox*>("ExpAllCk")->text().toStdString());
        EXPECT_EQ("(0 selected)", Form.findChild<QLabel*>("SelCntLabel")->text().toStdString());
        Set(Form, folder, "WebPageFormatItem");
    });
    // The missing folder was offered and made.
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Folder " + folder + "/ does not exist, create now?", boxes[0]);

    for (const char* page : {"default.htm", "top.htm", "Left.htm"}) {
        SCOPED_TRACE(page);
        const auto lint = testing_support::RunToolCapture({"xmllint", "--html", "--noout", folder + "/" + page});
        EXPECT_EQ(0, lint.ExitCode);
        EXPECT_EQ("", lint.Output);
    }
    // The table as a browser shows it: the values as typed, none of them markup.
    const std::string top = Tool({"xmllint", "--html", "--xpath", "string(/html/body)", folder + "/top.htm"});
    for (const char* shown : {"Smile & <Co>", "X<&>1", "A<&>na", "<b>not bold</b>", "Notes:", "1990"})
        EXPECT_NE(std::string::npos, top.find(shown)) << shown << " in " << top;
    const auto bold = testing_support::RunToolCapture({"xmllint", "--html", "--xpath", "//b", folder + "/top.htm"});
    EXPECT_NE(0, bold.ExitCode) << "no element made of the notes: " << bold.Output;
    EXPECT_EQ("mailto:desk@smile.example\n",
              Tool({"xmllint", "--html", "--xpath", "string(//a/@href)", folder + "/top.htm"}));

    // One thumbnail entry per image, in list order, each pointing at files that are there.
    const std::string left = testing_support::ReadWholeFile(folder + "/Left.htm");
    std::vector<std::string> linked;
    const std::regex entry("<a href=\"([^\"]+)\\.jpg\">\r\n<Img border=\"0\" src=\"([^\"]+)\" Width=\"(\\d+)\" "
                           "Height=\"(\\d+)\">");
    for (auto it = std::sregex_iterator(left.begin(), left.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::string id = (*it)[1];
        linked.push_back(id);
        EXPECT_EQ((*it)[2].str(), id + "-s.jpg");
        // The unstamped picture, and a thumbnail of the size the page gives it.
        EXPECT_EQ("JPEG 40 30", Size(folder + "/" + id + ".jpg"));
        EXPECT_EQ("JPEG " + (*it)[3].str() + " " + (*it)[4].str(), Size(folder + "/" + id + "-s.jpg"));
    }
    EXPECT_EQ(DisplayIds(), linked);
    EXPECT_EQ("GIF 1 1", Size(folder + "/BackGnd.gif"));
    const std::string frames = testing_support::ReadWholeFile(folder + "/default.htm");
    EXPECT_NE(std::string::npos, frames.find("src=\"Left.htm\"")) << "the frame names the file as written";
}

TEST_F(PatientExportTest, AFolderExportCarriesTheStampAndTheInfoFilesOfTheMarkedImages)
{
    OpenPatientWithImages(3);
    GdSettings->StampImagesEnabled = true;
    Photo(1)->SetFlag(PhotoFlagBatchPrint, true);
    const std::string folder = temp.PathOf("exported");
    std::filesystem::create_directories(folder);
    Export([&](TExportPatForm& Form) {
        EXPECT_EQ("(1 selected)", Form.findChild<QLabel*>("SelCntLabel")->text().toStdString());
        Set(Form, folder, "FolderFormatItem");
        Check(Form, "ExpAllCk", false);
        Check(Form, "ExpPatInfoCk", true);
        Check(Form, "ExpPhotoInfoCk", true);
    });
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    const std::string id = Photo(1)->GetDisplayId();
    // A fifth of the height more: the band of the stamp above the picture.
    EXPECT_EQ("JPEG 40 36", Size(folder + "/" + id + ".jpg"));
    std::vector<std::string> files;
    for (const auto& file : std::filesystem::directory_iterator(folder)) files.push_back(file.path().filename());
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected{"X<&>1.txt", id + ".jpg", id + ".txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, files) << "only the marked image";
    EXPECT_EQ("Pn=X<&>1\r\nFn=A<&>na\r\nLn=Berg\r\nBd=" + FormatDateTime("ddddd", EncodeDate(1990, 4, 5)) + "\r\n",
              testing_support::ReadWholeFile(folder + "/X<&>1.txt"));
    EXPECT_EQ("In=" + id + "\r\nIt=" + Photo(1)->ToothCodes + "\r\nId=" +
                  FormatDateTime("ddddd", Photo(1)->CreatedTime, ProgramFormatSettings()) + "\r\n",
              testing_support::ReadWholeFile(folder + "/" + id + ".txt"));

    // The choices are kept: the next export opens with them.
    Export([&](TExportPatForm& Form) {
        EXPECT_EQ(folder, Form.findChild<QLineEdit*>("CurPathEdit")->text().toStdString());
        EXPECT_TRUE(Form.findChild<QRadioButton*>("FolderFormatItem")->isChecked());
        EXPECT_FALSE(Form.findChild<QCheckBox*>("ExpAllCk")->isChecked());
        EXPECT_TRUE(Form.findChild<QCheckBox*>("ExpPhotoInfoCk")->isChecked());
        Check(Form, "ExpAllCk", true);
        GdSettings->StampImagesEnabled = false;
    });
    for (const std::string& each : DisplayIds()) EXPECT_EQ("JPEG 40 30", Size(folder + "/" + each + ".jpg"));
}

// The patient info of a patient without a practice ID is named by the patient's key, not ".txt",
// which would be a hidden file.
TEST_F(PatientExportTest, ThePatientInfoOfAPatientWithoutPracticeIdIsNamedByTheKey)
{
    OpenPatientWithImages(1);
    window->CurrentPatient().PatientSrcID.clear();
    const std::string key = window->CurrentPatient().GetPatientIDText();
    ASSERT_FALSE(key.empty());
    const std::string folder = temp.PathOf("without-id");
    std::filesystem::create_directories(folder);
    Export([&](TExportPatForm& Form) {
        Set(Form, folder, "FolderFormatItem");
        Check(Form, "ExpAllCk", true);
        Check(Form, "ExpPatInfoCk", true);
        Check(Form, "ExpPhotoInfoCk", false);
    });
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    EXPECT_FALSE(std::filesystem::exists(folder + "/.txt"));
    EXPECT_EQ(0u, testing_support::ReadWholeFile(folder + "/" + key + ".txt").find("Pn=\r\nFn=A<&>na\r\n"));
}

TEST_F(PatientExportTest, AFolderThatIsNotMadeStopsTheExportAndKeepsTheWindow)
{
    OpenPatientWithImages(1);
    answers = {mrCancel};
    const std::string folder = temp.PathOf("not made");
    bool stayed = false;
    QTimer::singleShot(0, [&] {
        auto* form = dynamic_cast<TExportPatForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, form);
        Set(*form, folder, "WebPageFormatItem");
        form->findChild<QPushButton*>("OKBtn")->click();
        stayed = form->isVisible();
        form->findChild<QPushButton*>("CancelBtn")->click();
    });
    Item("PatExportItem")->trigger();
    EXPECT_TRUE(stayed);
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("Folder " + folder + "/ does not exist, create now?", boxes[0]);
    EXPECT_EQ(0u, boxes[1].find("Error creating folder:\r\n\r\n")) << boxes[1];
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace orbenta::window_flow_test
