// The hand-over to a paint program from the real main window: the paint button's window writes
// the listed images as bitmaps (judged by ImageMagick's identify) with their ini files and
// "Patient.ini", and starts the configured program with one argument per bitmap (a shell here,
// which writes down the arguments it got). Closing the window offers the temporary files dialog:
// its Close keeps every file, Erase deletes the selected ones, and an edited raw ".pic" file is
// imported back into the patient from there.
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "exchange/export/DelTempFilesDlg.h"
#include "exchange/export/PaintPrepSelectionForm.h"
#include "foundation/settings/ProgramSettings.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta::window_flow_test {
namespace {

class PaintHandOverTest : public PatientFlowsTest {
protected:
    void SetUp() override
    {
        PatientFlowsTest::SetUp();
        StartWindow();
        OpenNewPatient("P7");
        window->CurrentPatient().BirthDate = EncodeDate(1985, 11, 2);
        window->CurrentPatient().Gender = "F";
        const std::string bitmap = MakeBitmap(temp.PathOf("gray.bmp"));
        Import(bitmap);
        Import(bitmap);
        Photo(0)->ToothCodes = "11 12";
        Photo(0)->Doctor = "Dr. Vos";
        Photo(0)->ImageStatus = 3;
        // A folder whose name holds a blank, and a program that writes down its arguments: the
        // administrator's entry "Paint" with its fixed arguments, which the setting names.
        GdSettings->PaintTempPath = folder;
        programs.emplace(temp.PathOf("etc"), std::vector<std::pair<std::string, std::string>>{
                                                 {"Paint", "/bin/sh " + recordingSwitches}});
        GdSettings->PaintAppFilePath = "Paint";
        GdSettings->PaintAppLinkMode = 0;
    }
    TPaintPrepSelectionForm* Form() const
    {
        return window->findChild<TPaintPrepSelectionForm*>("PaintPrepSelectionForm");
    }
    // Opens the window from the paint button and lists the images, the first one twice.
    TPaintPrepSelectionForm& OpenForm()
    {
        Item("PaintBtn")->trigger();
        TPaintPrepSelectionForm* form = Form();
        EXPECT_NE(nullptr, form);
        EXPECT_TRUE(form->isVisible());
        form->AddPhotoToPaintList(*Photo(0));
        form->AddPhotoToPaintList(*Photo(1));
        form->AddPhotoToPaintList(*Photo(0));
        EXPECT_EQ(2u, form->Photos().size()) << "an image is listed once";
        return *form;
    }
    // The arguments the paint program got, once it wrote them.
    std::vector<std::string> ProgramArguments()
    {
        EXPECT_TRUE(ProcessEventsUntil([&] { return fs::exists(argsFile); }, std::chrono::seconds(20)));
        std::vector<std::string> lines;
        std::istringstream text(testing_support::ReadWholeFile(argsFile));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        fs::remove(argsFile);
        return lines;
    }
    // Closes the window; Answer works the temporary files dialog that shows.
    void CloseForm(const std::function<void(Tdeltempfilesdlg&, QListWidget&)>& Answer)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<Tdeltempfilesdlg*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            shown = true;
            Answer(*dialog, *dialog->findChild<QListWidget*>("tempfileslb"));
        });
        QPointer<TPaintPrepSelectionForm> form = Form();
        form->close();
        EXPECT_TRUE(shown);
        // A window that closed is freed once the events run.
        if (!form->isVisible()) {
            EXPECT_TRUE(ProcessEventsUntil([&] { return form.isNull(); }, std::chrono::seconds(5)));
        }
    }
    static std::vector<std::string> Selected(QListWidget& List)
    {
        std::vector<std::string> selected;
        for (const QListWidgetItem* item : List.selectedItems()) selected.push_back(item->text().toStdString());
        std::sort(selected.begin(), selected.end());
        return selected;
    }
    std::vector<std::string> FilesInFolder() const
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }
    std::string Stem(int Row) const { return folder + "/" + IdKeyToStr(Photo(Row)->ImageId); }

    const std::string folder = temp.PathOf("paint folder");
    const std::string argsFile = temp.PathOf("arguments.txt");
    const std::string recordingSwitches = "-c \"IFS=; printf '%s\\n' $@ > $0.part; mv $0.part $0\" " + argsFile;
    std::optional<testing_support::TScopedProgramList> programs;
};

// The paint program's path and switches are settings of the computer that any database client may
// change: they only choose a listed program, which runs with its own fixed arguments, and a program
// that is not listed starts nothing.
TEST_F(PaintHandOverTest, TheSettingsOnlyChooseAListedPaintProgram)
{
    const std::string planted = temp.PathOf("planted");
    GdSettings->PaintAppFilePath = "/bin/sh";
    GdSettings->PaintAppSwitches = "-c \"touch " + planted + "\"";
    TPaintPrepSelectionForm& form = OpenForm();
    answers = {mrYes};
    form.DoPaintBtn()->click();
    EXPECT_EQ((std::vector<std::string>{Stem(0) + ".bmp", Stem(1) + ".bmp"}), ProgramArguments());
    EXPECT_FALSE(fs::exists(planted));

    boxes.clear();
    GdSettings->PaintAppFilePath = "/usr/bin/env";
    GdSettings->PaintAppSwitches = "touch " + planted;
    form.DoPaintBtn()->click();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(std::string::npos, boxes.back().find("The program \"/usr/bin/env\" is not started")) << boxes.back();
    // Refused before anything is started.
    EXPECT_FALSE(fs::exists(argsFile));
    EXPECT_FALSE(fs::exists(planted));
}

TEST_F(PaintHandOverTest, TheListedImagesGoToThePaintProgramWithTheirIniFiles)
{
    TPaintPrepSelectionForm& form = OpenForm();
    answers = {mrYes};
    form.DoPaintBtn()->click();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Temporary folder does not exist. Create now?\r\n" + folder + "/", boxes[0]);

    EXPECT_EQ((std::vector<std::string>{Stem(0) + ".bmp", Stem(1) + ".bmp"}), ProgramArguments());
    for (int row : {0, 1}) {
        const auto size = testing_support::RunToolCapture({"identify", "-format", "%m %w %h", Stem(row) + ".bmp"});
        EXPECT_EQ("BMP3 40 30", size.Output);
    }
    const TIniFile patient(folder + "/Patient.ini");
    EXPECT_EQ("P7", patient.ReadString("Patient", "Id", "-"));
    EXPECT_EQ("Anna", patient.ReadString("Patient", "FirstName", "-"));
    EXPECT_EQ("Berg", patient.ReadString("Patient", "LastName", "-"));
    EXPECT_EQ("02-11-1985", patient.ReadString("Patient", "BirthDate", "-"));
    EXPECT_EQ("F", patient.ReadString("Patient", "Gender", "-"));
    const TIniFile image(Stem(0) + ".ini");
    EXPECT_EQ(IdKeyToStr(Photo(0)->ImageId), image.ReadString("Image", "Id", "-"));
    EXPECT_EQ("11 12", image.ReadString("Image", "FdiPosition", "-"));
    EXPECT_EQ(FormatDateTime("dd-mm-yyyy", Photo(0)->CreatedTime), image.ReadString("Image", "CreateDate", "-"));
    EXPECT_EQ("3", image.ReadString("Image", "Status", "-"));
    EXPECT_EQ("Dr. Vos", image.ReadString("Image", "Doctor", "-"));
    EXPECT_EQ(5u, FilesInFolder().size()) << "Patient.ini and two files an image";
}

TEST_F(PaintHandOverTest, CloseKeepsTheFilesAndEraseDeletesTheSelectedOnes)
{
    TPaintPrepSelectionForm& form = OpenForm();
    fs::create_directories(folder + "/kept");
    testing_support::WriteWholeFile(folder + "/other.txt", "not handed over");
    form.DoPaintBtn()->click();
    ProgramArguments();
    std::vector<std::string> written = form.WrittenFiles();
    std::sort(written.begin(), written.end());
    ASSERT_EQ(5u, written.size());

    const std::vector<std::string> before = FilesInFolder();
    CloseForm([&](Tdeltempfilesdlg& Dialog, QListWidget& List) {
        EXPECT_EQ(6, List.count()) << "every file of the folder, no subfolder";
        EXPECT_EQ(written, Selected(List)) << "the handed-over files are selected, the others not";
        Dialog.findChild<QPushButton*>("closebtn")->click();
    });
    EXPECT_EQ(nullptr, Form());
    EXPECT_EQ(before, FilesInFolder()) << "Close deletes nothing";

    // The next run: "Select all" and "Erase" empty the folder of its files, its subfolder stays.
    OpenForm().DoPaintBtn()->click();
    ProgramArguments();
    CloseForm([&](Tdeltempfilesdlg& Dialog, QListWidget&) {
        Dialog.findChild<QPushButton*>("selectallbtn")->click();
        Dialog.findChild<QPushButton*>("eraseallbtn")->click();
    });
    EXPECT_EQ(nullptr, Form());
    EXPECT_TRUE(FilesInFolder().empty());
    EXPECT_TRUE(fs::is_directory(folder + "/kept"));
}

TEST_F(PaintHandOverTest, AnEditedRawFileIsImportedBackAndTheWindowStaysUntilAnAnswer)
{
    fs::create_directories(folder);
    TPaintPrepSelectionForm& form = OpenForm();
    form.DoPaintBtn()->click();
    ProgramArguments();
    // The paint program saved its result as a raw file: 66 header bytes, then 64x48 gray rows.
    std::string raw = "DDB" + std::string(63, '\0');
    raw[26] = 64;
    raw[28] = 48;
    raw[58] = raw[60] = char(44);  // 300 dpi: 0x012C
    raw[59] = raw[61] = 1;
    testing_support::WriteWholeFile(folder + "/edited.pic", raw + std::string(64 * 48, '\x80'));
    CloseForm([&](Tdeltempfilesdlg& Dialog, QListWidget&) {
        QTimer::singleShot(0, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, files);
            EXPECT_EQ(folder, files->directory().absolutePath().toStdString()) << "the import starts in the folder";
            files->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(folder + "/edited.pic"));
            static_cast<QDialog*>(files)->accept();
        });
        Dialog.findChild<QPushButton*>("importbtn")->click();
        // Closed by its window frame: neither answer, so the paint window stays.
        Dialog.reject();
    });
    ASSERT_EQ(3, window->PhotoList()->Count()) << FirstBox();
    // The raw file's 300 dpi came along: 25400 / 300 micrometres a pixel.
    int atRawResolution = 0;
    for (int row = 0; row < 3; ++row) atRawResolution += std::abs(Photo(row)->Display.XMuPerD - 84.67) < 0.01 ? 1 : 0;
    EXPECT_EQ(1, atRawResolution);
    ASSERT_NE(nullptr, Form());
    EXPECT_TRUE(Form()->isVisible());
    EXPECT_TRUE(fs::exists(folder + "/edited.pic"));
}

// The files of a hand-over are marked with their patient: the dialog of another patient's window
// does not list them, and importing one into that patient asks first, naming the patient it was
// handed over for. isql-fb finds the image only where the user let it go.
TEST_F(PaintHandOverTest, AnotherPatientsHandedOverFilesAreNotOffered)
{
    const std::string p7 = window->CurrentPatient().PatientID;
    fs::create_directories(folder);
    OpenForm().DoPaintBtn()->click();
    ProgramArguments();
    CloseForm([&](Tdeltempfilesdlg& Dialog, QListWidget&) { Dialog.findChild<QPushButton*>("closebtn")->click(); });
    const std::string p7Bitmap = Stem(0) + ".bmp";

    const std::string q8 = OpenNewPatient("Q8");
    Import(MakeBitmap(temp.PathOf("q8.bmp")));
    Item("PaintBtn")->trigger();
    ASSERT_NE(nullptr, Form());
    Form()->AddPhotoToPaintList(*Photo(0));
    Form()->DoPaintBtn()->click();
    ProgramArguments();
    const std::string q8Bitmap = Stem(0) + ".bmp";
    const struct {
        TModalResult Answer;
        int Q8Images;
    } cases[] = {{mrNo, 1}, {mrYes, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer == mrYes ? "yes" : "no");
        boxes.clear();
        answers = {c.Answer};
        CloseForm([&](Tdeltempfilesdlg& Dialog, QListWidget& List) {
            std::vector<std::string> listed;
            for (int i = 0; i < List.count(); ++i) listed.push_back(List.item(i)->text().toStdString());
            EXPECT_EQ(listed.end(), std::find(listed.begin(), listed.end(), p7Bitmap)) << "P7's bitmap is not offered";
            EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), q8Bitmap));
            QTimer::singleShot(0, [&] {
                auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(nullptr, files);
                files->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(p7Bitmap));
                static_cast<QDialog*>(files)->accept();
            });
            Dialog.findChild<QPushButton*>("importbtn")->click();
            Dialog.reject();
        });
        ASSERT_EQ(1u, boxes.size());
        EXPECT_NE(std::string::npos, boxes[0].find("P7")) << boxes[0];
        EXPECT_EQ(c.Q8Images, window->PhotoList()->Count());
    }
    Form()->CloseWithoutAsking();
    EXPECT_EQ(std::vector<std::string>{"2"}, Rows("select count(*) from IMAGE where PATIENTID = " + UnpadIdKey(q8) + ";"));
    EXPECT_EQ(std::vector<std::string>{"2"},
              fbtest::IsqlRows(DatabaseFile(), "select count(*) from IMAGE where PATIENTID = " + UnpadIdKey(p7) + ";"));
}

}  // namespace
}  // namespace orbenta::window_flow_test
