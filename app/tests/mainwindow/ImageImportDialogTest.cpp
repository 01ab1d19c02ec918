// The image import dialog as a user meets it through the main window's import command, on the
// real embedded database: the folder's files in the four sort orders, the preview turned by the
// orientation buttons, deleting listed files, and the import run (lossless turns judged by
// jpegtran and djpeg, a damaged file reported while the others are stored, a file still being
// written taken once it is closed, sources deleted only for stored images, Cancel between files,
// tooth positions for the first image and notes for all).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/StatusPages.h"
#include "app/roles/UserRoleMgr.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "exchange/import/DeviceFolders.h"
#include "exchange/import/ImportForm.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;
namespace fs = std::filesystem;

class ImageImportDialogTest : public window_flow_test::PatientFlowsTest {
protected:
    void SetUp() override
    {
        PatientFlowsTest::SetUp();
        folder = temp.PathOf("camera");
        fs::create_directories(folder);
    }
    void StartWithPatient()
    {
        StartWindow();
        OpenNewPatient("K12");
    }
    // A JPEG of a random picture whose sides are whole blocks, so every lossless turn is exact.
    std::string MakeJpeg(const std::string& Name, int Seed, const std::string& Size = "64x48")
    {
        const std::string path = folder + "/" + Name;
        const auto result = testing_support::RunToolCapture(
            {"convert", "-seed", std::to_string(Seed), "-size", Size, "plasma:fractal", "-quality", "90", path});
        EXPECT_EQ(0, result.ExitCode) << result.Output;
        return path;
    }
    static std::string ReadAll(const std::string& Path)
    {
        std::ifstream in(Path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Runs Body on the import dialog the import command opened, with Folder typed into its folder
    // box and JPEG files kept as they are (no recompression).
    void WithImportDialog(const std::function<void(TImportForm&)>& Body)
    {
        const bool shown = window_flow_test::WithModalForm<TImportForm>(
            [&] { Item("ImportItem")->trigger(); },
            [&](TImportForm& Form) {
                TypeImportFolder(Form, folder);
                Form.findChild<QAction*>("RecompressJpegItem")->setChecked(false);
                Body(Form);
            });
        EXPECT_TRUE(shown);
    }
    static QListWidget* List(TImportForm& Form) { return Form.findChild<QListWidget*>("ImgFilesLb"); }
    static std::vector<std::string> Listed(TImportForm& Form)
    {
        std::vector<std::string> names;
        for (const TImportFileItem& item : Form.Items()) names.push_back(item.Name);
        return names;
    }
    // Selects exactly the named files.
    static void SelectOnly(TImportForm& Form, const std::vector<std::string>& Names)
    {
        QListWidget* list = List(Form);
        list->clearSelection();
        for (const std::string& name : Names) {
            const auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
            ASSERT_EQ(1, found.size()) << name;
            found.front()->setSelected(true);
        }
    }
    static void Press(TImportForm& Form, const char* Button) { Form.findChild<QToolButton*>(Button)->click(); }
    static void Click(TImportForm& Form, const char* Button) { Form.findChild<QPushButton*>(Button)->click(); }
    // The stored JPEG bytes of the image in Row.
    std::string StoredJpeg(int32_t Row)
    {
        int32_t kind = 0;
        std::string bytes = StoredBytes(*Photo(Row), kind);
        EXPECT_EQ(1, kind);
        return bytes;
    }
    // What jpegtran makes of the file with Arguments (such as "-rotate 90").
    std::string Jpegtran(const std::string& File, const std::vector<std::string>& Arguments)
    {
        const std::string out = File + ".jpegtran.jpg";
        std::vector<std::string> command{"jpegtran", "-perfect", "-copy", "all"};
        command.insert(command.end(), Arguments.begin(), Arguments.end());
        command.insert(command.end(), {"-outfile", out, File});
        const auto result = testing_support::RunToolCapture(command);
        EXPECT_EQ(0, result.ExitCode) << result.Output;
        return ReadAll(out);
    }
    static bool SamePixels(const orbenta::testing::TPnm& A, const orbenta::testing::TPnm& B)
    {
        return A.Width == B.Width && A.Height == B.Height && A.Channels == B.Channels && A.Samples == B.Samples;
    }

    std::string folder;
};

// A file's second line keeps its date and its size apart at every width of the list: the date is
// cut with an ellipsis where both do not fit, and gives way entirely to the size at the narrowest.
TEST_F(ImageImportDialogTest, TheDateAndTheSizeOfAFileNeverRunIntoEachOther)
{
    StartWindow();
    OpenNewPatient("I1");
    WithImportDialog([&](TImportForm& Form) {
        const QFontMetrics metrics = List(Form)->fontMetrics();
        const QString date = "30.12.2026 12:33:30";
        const QString size = "47.0KB";
        const int gap = metrics.horizontalAdvance(' ');
        EXPECT_EQ(date, ImportListDateText(metrics, 400, date, size)) << "room for both";
        for (int width = 20; width <= 400; width += 7) {
            const QString shown = ImportListDateText(metrics, width, date, size);
            if (!shown.isEmpty()) {
                EXPECT_LE(metrics.horizontalAdvance(shown) + gap + metrics.horizontalAdvance(size), width) << width;
            }
            EXPECT_TRUE(shown.isEmpty() || shown == date || shown.endsWith(QChar(0x2026))) << width;
        }
    });
}

// Each orientation button turns JPEG files without loss as jpegtran turns them, also files that
// were never previewed.
TEST_F(ImageImportDialogTest, TheOrientationButtonsTurnJpegFilesWithoutLossAsJpegtranDoes)
{
    struct TCase {
        const char* Button;
        std::vector<std::string> Jpegtran;
    };
    const std::vector<TCase> cases{{"Rot270Btn", {"-rotate", "90"}},
                                   {"Rot90Btn", {"-rotate", "270"}},
                                   {"Rot180Btn", {"-rotate", "180"}},
                                   {"MirrorXBtn", {"-flip", "horizontal"}},
                                   {"MirrorYBtn", {"-flip", "vertical"}}};
    StartWithPatient();
    std::vector<std::string> files;
    for (size_t i = 0; i < cases.size(); ++i) {
        files.push_back(MakeJpeg("turn" + std::to_string(i) + "a.jpg", static_cast<int>(i) * 2 + 1));
        files.push_back(MakeJpeg("turn" + std::to_string(i) + "b.jpg", static_cast<int>(i) * 2 + 2));
    }
    WithImportDialog([&](TImportForm& Form) {
        for (size_t i = 0; i < cases.size(); ++i) {
            // The first file of the pair is previewed, the second never is.
            SelectOnly(Form, {fs::path(files[i * 2]).filename(), fs::path(files[i * 2 + 1]).filename()});
            List(Form)->setCurrentRow(List(Form)->row(
                List(Form)->findItems(QString::fromStdString(fs::path(files[i * 2]).filename()), Qt::MatchExactly)
                    .front()),
                                      QItemSelectionModel::NoUpdate);
            Press(Form, cases[i].Button);
            Click(Form, "ImportBtn");
        }
    });
    ASSERT_EQ(static_cast<int>(files.size()), window->PhotoList()->Count()) << FirstBox();
    // Newest first in the list of the patient's images: match them by what they hold.
    std::vector<orbenta::testing::TPnm> stored;
    for (int32_t row = 0; row < window->PhotoList()->Count(); ++row) stored.push_back(Djpeg(StoredJpeg(row)));
    for (size_t i = 0; i < files.size(); ++i) {
        const orbenta::testing::TPnm expected = Djpeg(Jpegtran(files[i], cases[i / 2].Jpegtran));
        const bool found = std::any_of(stored.begin(), stored.end(),
                                       [&](const auto& Pnm) { return SamePixels(Pnm, expected); });
        EXPECT_TRUE(found) << files[i] << " with " << cases[i / 2].Button;
    }
}

TEST_F(ImageImportDialogTest, AHalfTurnWithBothMirrorsStoresTheFileUnchanged)
{
    StartWithPatient();
    const std::string file = MakeJpeg("same.jpg", 7);
    WithImportDialog([&](TImportForm& Form) {
        SelectOnly(Form, {"same.jpg"});
        for (const char* button : {"Rot180Btn", "MirrorXBtn", "MirrorYBtn"}) Press(Form, button);
        Click(Form, "ImportBtn");
    });
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    EXPECT_TRUE(StoredJpeg(0) == ReadAll(file));
}

// Twenty files: one damaged, one still being written when the dialog lists the folder. The
// written one is listed once its writer closes it; the run reports the damaged one by its name,
// stores the other nineteen and deletes exactly their files.
TEST_F(ImageImportDialogTest, TheRunStoresTheGoodFilesReportsTheDamagedOneAndDeletesOnlyStoredFiles)
{
    StartWithPatient();
    for (int i = 0; i < 18; ++i) MakeJpeg(Format("img%02d.jpg", i), i + 1);
    const std::string damaged = folder + "/img18.jpg";
    {
        std::ofstream out(damaged, std::ios::binary);
        out << std::string("\xFF\xD8\xFF\xE0", 4) << std::string(600, 'x');
    }
    const std::string whole = ReadAll(MakeJpeg("source.jpg", 99));
    fs::rename(folder + "/source.jpg", temp.PathOf("source.jpg"));
    const std::string writing = folder + "/img19.jpg";
    const int writer = open(writing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_LE(0, writer);
    ASSERT_EQ(100, write(writer, whole.data(), 100));
    answers = {mrYes};
    WithImportDialog([&](TImportForm& Form) {
        EXPECT_EQ(19u, Form.Items().size());
        const std::vector<std::string> listed = Listed(Form);
        EXPECT_EQ(0, std::count(listed.begin(), listed.end(), "img19.jpg"));
        const auto rest = static_cast<ssize_t>(whole.size() - 100);
        ASSERT_EQ(rest, write(writer, whole.data() + 100, whole.size() - 100));
        close(writer);
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.Items().size() == 20; }, std::chrono::seconds(20)));
        Form.findChild<QCheckBox*>("DeleteFileCk")->setChecked(true);
        List(Form)->selectAll();
        boxes.clear();
        Click(Form, "ImportBtn");
        EXPECT_EQ(std::vector<std::string>{"img18.jpg"}, Listed(Form));
    });
    ASSERT_EQ(19, window->PhotoList()->Count()) << FirstBox();
    const bool named = std::any_of(boxes.begin(), boxes.end(),
                                   [&](const std::string& Box) { return Box.find("img18.jpg") != std::string::npos; });
    EXPECT_TRUE(named) << FirstBox();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename());
    EXPECT_EQ(std::vector<std::string>{"img18.jpg"}, left);
}

TEST_F(ImageImportDialogTest, AnsweringNoToTheDeleteQuestionImportsAndDeletesNothing)
{
    StartWithPatient();
    MakeJpeg("a.jpg", 1);
    answers = {mrNo};
    WithImportDialog([&](TImportForm& Form) {
        Form.findChild<QCheckBox*>("DeleteFileCk")->setChecked(true);
        Click(Form, "ImportBtn");
    });
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_TRUE(fs::exists(folder + "/a.jpg"));
}

TEST_F(ImageImportDialogTest, CancelStopsTheRunBetweenFilesLeavingTheRestSelected)
{
    StartWithPatient();
    for (int i = 0; i < 5; ++i) MakeJpeg(Format("c%d.jpg", i), i + 1);
    WithImportDialog([&](TImportForm& Form) {
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (window->PhotoList()->Count() < 2) return;
            if (auto* progress = Form.findChild<QProgressDialog*>("ImportProgress")) progress->cancel();
        });
        poll.start();
        Click(Form, "ImportBtn");
        poll.stop();
        EXPECT_EQ(3, static_cast<int>(List(Form)->selectedItems().size()));
    });
    EXPECT_EQ(2, window->PhotoList()->Count()) << FirstBox();
}

TEST_F(ImageImportDialogTest, ToothPositionsGoToTheFirstImageAndNotesToEveryImage)
{
    StartWithPatient();
    MakeJpeg("t1.jpg", 1);
    MakeJpeg("t2.jpg", 2);
    WithImportDialog([&](TImportForm& Form) {
        Form.findChild<QLineEdit*>("ToothPosEdit")->setText("11");
        Form.findChild<QLineEdit*>("ImageNotesEdit")->setText("after the fall");
        Click(Form, "ImportBtn");
    });
    ASSERT_EQ(2, window->PhotoList()->Count()) << FirstBox();
    std::vector<std::string> teeth;
    for (int32_t row = 0; row < 2; ++row) {
        teeth.push_back(Photo(row)->ToothCodes);
        EXPECT_EQ("after the fall", Photo(row)->Notes);
    }
    std::sort(teeth.begin(), teeth.end());
    EXPECT_EQ((std::vector<std::string>{"", "11"}), teeth);
}

// A file that is no image, listed with "Display all file types", goes into the patient's file
// database once the user agrees; the images of the run are stored as usual.
TEST_F(ImageImportDialogTest, AFileThatIsNoImageGoesToTheFileDatabaseWhenTheUserAgrees)
{
    StartWithPatient();
    MakeJpeg("scan.jpg", 1);
    testing_support::WriteWholeFile(folder + "/referral.txt", "please look at 36");
    answers = {mrYes};
    WithImportDialog([&](TImportForm& Form) {
        Form.findChild<QAction*>("DisplayAllFileTypesItem")->setChecked(true);
        ASSERT_EQ(2u, Form.Items().size());
        List(Form)->selectAll();
        Click(Form, "ImportBtn");
    });
    EXPECT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    const std::string copied = window->StatusPages()->PatientFolder() + "/referral.txt";
    ASSERT_TRUE(fs::exists(copied)) << FirstBox();
    EXPECT_EQ("please look at 36", testing_support::ReadWholeFile(copied));
    EXPECT_TRUE(fs::exists(folder + "/referral.txt"));
}

// A camera's card as a device folder without a path in the file system: its files as the test
// gives them.
struct TTestCard {
    std::vector<TDeviceFileInfo> Files;
    std::map<std::string, std::string> Contents;
};

class TTestCardFolder : public IDeviceFolder {
public:
    explicit TTestCardFolder(TTestCard& Card) : card_(Card) {}
    std::vector<TDeviceFileInfo> ListFiles(const std::function<void(int32_t)>&) override
    {
        std::vector<TDeviceFileInfo> files;
        for (const TDeviceFileInfo& file : card_.Files)
            if (card_.Contents.count(file.Key) != 0) files.push_back(file);
        return files;
    }
    std::string ReadFile(const TDeviceFileInfo& File) override { return card_.Contents.at(File.Key); }
    bool DeleteFile(const TDeviceFileInfo& File) override { return card_.Contents.erase(File.Key) > 0; }

private:
    TTestCard& card_;
};

class TTestCardSource : public IDeviceFolderSource {
public:
    explicit TTestCardSource(TTestCard& Card) : card_(Card) {}
    std::vector<TDeviceFolderEntry> Folders() override { return {{"Test camera", "testcam://card"}}; }
    std::vector<TDeviceFolderEntry> SubFolders(const std::string&) override { return {}; }
    std::unique_ptr<IDeviceFolder> Open(const std::string& Path) override
    {
        if (Path != "testcam://card") return nullptr;
        return std::make_unique<TTestCardFolder>(card_);
    }

private:
    TTestCard& card_;
};

// A camera's folder is chosen from the device menu: its pictures are listed with the camera's
// dates, turned without loss, stored with those dates and deleted on the camera once stored.
TEST_F(ImageImportDialogTest, PicturesOfACameraFolderAreImportedTurnedAndDeletedOnTheCamera)
{
    StartWithPatient();
    TTestCard card;
    const std::vector<std::string> files{MakeJpeg("DSC_0001.JPG", 1), MakeJpeg("DSC_0002.JPG", 2)};
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string key = "card/" + fs::path(files[i]).filename().string();
        card.Files.push_back({fs::path(files[i]).filename().string(), key,
                              EncodeDateTime(2020, 1, 2, 10, static_cast<uint16_t>(i), 0, 0), 1000});
        card.Contents[key] = ReadAll(files[i]);
    }
    auto registration = RegisterDeviceFolderSource(std::make_shared<TTestCardSource>(card));
    answers = {mrYes, mrCancel};
    const bool shown = window_flow_test::WithModalForm<TImportForm>(
        [&] { Item("ImportItem")->trigger(); },
        [&](TImportForm& Form) {
            auto* menu = Form.findChild<QMenu*>("DeviceFolderMenu");
            emit menu->aboutToShow();
            QAction* camera = nullptr;
            for (QAction* item : menu->actions())
                if (item->text() == "Test camera") camera = item;
            ASSERT_NE(nullptr, camera);
            camera->trigger();
            ASSERT_EQ(2u, Form.Items().size());
            Form.findChild<QAction*>("RecompressJpegItem")->setChecked(false);
            Form.findChild<QCheckBox*>("DeleteFileCk")->setChecked(true);
            List(Form)->selectAll();
            Press(Form, "Rot270Btn");
            Click(Form, "ImportBtn");
            EXPECT_TRUE(Form.Items().empty());
            // The camera is unplugged: choosing its folder again asks whether to retry.
            registration.reset();
            boxes.clear();
            auto* box = Form.findChild<QComboBox*>("CurPathCb");
            ASSERT_EQ("Test camera", box->itemText(0).toStdString());
            box->activated(0);
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ(GetLangStr(798) + "\r\nTest camera", boxes.front());
            EXPECT_TRUE(Form.Items().empty());
        });
    EXPECT_TRUE(shown);
    ASSERT_EQ(2, window->PhotoList()->Count()) << FirstBox();
    EXPECT_TRUE(card.Contents.empty());
    for (int32_t row = 0; row < 2; ++row) {
        const int minute = Photo(row)->CreatedTime > EncodeDateTime(2020, 1, 2, 10, 0, 30, 0) ? 1 : 0;
        EXPECT_NEAR(EncodeDateTime(2020, 1, 2, 10, static_cast<uint16_t>(minute), 0, 0), Photo(row)->CreatedTime,
                    1.0 / 86400);
        EXPECT_TRUE(SamePixels(Djpeg(Jpegtran(files[static_cast<size_t>(minute)], {"-rotate", "90"})),
                               Djpeg(StoredJpeg(row))));
    }
}

// A second start with an image file on its command line opens the dialog on the file's folder
// listing that file alone; a folder chosen afterwards lists all its files again.
TEST_F(ImageImportDialogTest, AnImageFileOnTheCommandLineIsListedAloneUntilAnotherFolderIsChosen)
{
    StartWithPatient();
    MakeJpeg("one.jpg", 1);
    MakeJpeg("two.jpg", 2);
    std::vector<std::string> listedAtStart;
    std::vector<std::string> listedAfterwards;
    bool done = false;
    const bool shown = window_flow_test::WithModalForm<TImportForm>(
        [&] {
            window->PostCommandLine({folder + "/two.jpg"});
            // The dialog runs inside the wait, which ends once it was used and closed.
            ProcessEventsUntil([&] { return done && !window->IsImportFormShowing(); }, std::chrono::seconds(30));
        },
        [&](TImportForm& Form) {
            ProcessEventsUntil([&] { return !Form.Items().empty(); }, std::chrono::seconds(10));
            listedAtStart = Listed(Form);
            TypeImportFolder(Form, folder);
            listedAfterwards = Listed(Form);
            done = true;
        });
    EXPECT_TRUE(shown);
    EXPECT_EQ(std::vector<std::string>{"two.jpg"}, listedAtStart);
    std::sort(listedAfterwards.begin(), listedAfterwards.end());
    EXPECT_EQ((std::vector<std::string>{"one.jpg", "two.jpg"}), listedAfterwards);
}

// With "Ask image date" each image takes the date the user answers; a role that may not set an
// image's date gets the role manager's refusal and nothing is imported.
TEST_F(ImageImportDialogTest, TheDateQuestionDatesTheImageAndNeedsItsRoleFunction)
{
    StartWindow();
    MakeJpeg("dated.jpg", 1);
    TRoleMgr& roles = *core->GetRoleMgr();
    roles.SetActive(true);
    roles.SetRole(riBasic, false);
    const auto allow = [&](int32_t Function, bool Allowed) {
        uint16_t& bits = roles.Configuration().FunctionsEnabled[Function].FuncEnabled;
        const auto own = static_cast<uint16_t>(1u << roles.GetRole());
        bits = Allowed ? static_cast<uint16_t>(bits | own) : static_cast<uint16_t>(bits & ~own);
    };
    allow(RoleFuncImageDateOverride, false);
    OpenNewPatient("K12");
    WithImportDialog([&](TImportForm& Form) {
        Form.findChild<QCheckBox*>("AskDateCk")->setChecked(true);
        boxes.clear();
        Click(Form, "ImportBtn");
        EXPECT_EQ(1u, boxes.size());
        EXPECT_EQ(1, List(Form)->selectedItems().size());
    });
    EXPECT_EQ(0, window->PhotoList()->Count());

    allow(RoleFuncImageDateOverride, true);
    std::string offered;
    int asked = 0;
    const TDateTime answered = EncodeDateTime(2019, 6, 5, 7, 8, 9, 0);
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        // Looked up by name: the run's progress window may show above the question and be the
        // active modal window while the question waits.
        QDialog* dialog = nullptr;
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown->isVisible() && shown->objectName() == "InputStringDlg") dialog = qobject_cast<QDialog*>(shown);
        if (dialog == nullptr) return;
        auto* edit = dialog->findChild<QLineEdit*>("ValueEdit");
        offered = edit->text().toStdString();
        // In the program's own date format; asked again (an answer it could not read), cancelled.
        if (++asked > 1) {
            dialog->reject();
            return;
        }
        edit->setText(QString::fromStdString(FormatDateTime("c", answered)));
        dialog->accept();
    });
    answerer.start(10);
    WithImportDialog([&](TImportForm& Form) { Click(Form, "ImportBtn"); });
    answerer.stop();
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    EXPECT_FALSE(offered.empty()) << "the file's own date is offered";
    EXPECT_EQ(1, asked);
    EXPECT_NEAR(answered, Photo(0)->CreatedTime, 1.0 / 86400);
}

// Without a folder history the dialog starts in the import folder of the practice's root folder
// settings and lists it once it is on screen.
TEST_F(ImageImportDialogTest, WithoutAHistoryTheDialogStartsInThePracticesImportFolder)
{
    StartWithPatient();
    MakeJpeg("first.jpg", 1);
    {
        const std::unique_ptr<TCustomIniFile> roots = settings->OpenDbIni("rootfolders", GROUP_ROOTFOLDERS);
        roots->WriteString("rootfolders", "imageimport", folder);
        roots->UpdateFile();
    }
    const bool shown = window_flow_test::WithModalForm<TImportForm>(
        [&] { Item("ImportItem")->trigger(); },
        [&](TImportForm& Form) {
            EXPECT_EQ(folder, Form.CurrentPath());
            ASSERT_TRUE(ProcessEventsUntil([&] { return Form.Items().size() == 1; }, std::chrono::seconds(10)));
            EXPECT_EQ(folder, Form.findChild<QComboBox*>("CurPathCb")->currentText().toStdString());
        });
    EXPECT_TRUE(shown);
}

// Natural order (2 before 10), each sort mode with its own direction, kept in the settings.
TEST_F(ImageImportDialogTest, TheSortButtonsOrderNaturallyAndKeepADirectionPerMode)
{
    StartWithPatient();
    MakeJpeg("img10.jpg", 1, "16x16");
    MakeJpeg("img2.jpg", 2, "64x64");
    MakeJpeg("IMG1.jpg", 3, "32x32");
    WithImportDialog([&](TImportForm& Form) {
        Press(Form, "SortNameBtn");
        EXPECT_EQ((std::vector<std::string>{"IMG1.jpg", "img2.jpg", "img10.jpg"}), Listed(Form));
        Press(Form, "SortNameBtn");
        EXPECT_EQ((std::vector<std::string>{"img10.jpg", "img2.jpg", "IMG1.jpg"}), Listed(Form));
        Press(Form, "SortSizeBtn");
        EXPECT_EQ(TImportSortMode::Size, Form.SortMode());
        const std::vector<std::string> bySize = Listed(Form);
        EXPECT_EQ("img10.jpg", bySize.front());
        EXPECT_EQ("img2.jpg", bySize.back());
        Press(Form, "SortNameBtn");
        EXPECT_EQ((std::vector<std::string>{"img10.jpg", "img2.jpg", "IMG1.jpg"}), Listed(Form));
    });
    const auto ini = settings->OpenDbIni("importdlg", GROUP_OBINI_DEFUSERCOMPUTER);
    EXPECT_EQ(0, ini->ReadInteger("Settings", "ImportSortMode", -1));
    EXPECT_EQ(1, ini->ReadInteger("Settings", "ImportSortDirection0", -1));
    EXPECT_NE(1, ini->ReadInteger("Settings", "ImportSortDirection3", -1));
}

// A DICOM file dates its image: the imported image keeps the file's content date and time, not
// the time the file was copied into the folder. Its 12 bits are windowed to the 8 the stored
// image keeps. The preview of the file, not yet an image of the archive, shows no date.
TEST_F(ImageImportDialogTest, ADicomFileKeepsItsContentDateAndThePreviewShowsNoNullDate)
{
    StartWithPatient();
    const std::string path = folder + "/scan.dcm";
    const char* const write =
        "import importlib.util, sys\n"
        "spec = importlib.util.spec_from_file_location('fixtures', sys.argv[1])\n"
        "fixtures = importlib.util.module_from_spec(spec)\n"
        "spec.loader.exec_module(fixtures)\n"
        "fixtures.gray(sys.argv[2], 'MONOCHROME2', 16, 12)\n";
    const auto made = testing_support::RunToolCapture({OB_PYTHON3, "-c", write, OB_DICOM_FIXTURES_SCRIPT, path});
    ASSERT_EQ(0, made.ExitCode) << made.Output;
    const auto dumped = testing_support::RunToolCapture({"dcmdump", "+P", "ContentDate", "+P", "BitsStored", path});
    ASSERT_NE(std::string::npos, dumped.Output.find("(0008,0023) DA [20240229]")) << dumped.Output;
    ASSERT_NE(std::string::npos, dumped.Output.find("(0028,0101) US 12")) << dumped.Output;
    WithImportDialog([&](TImportForm& Form) {
        ASSERT_EQ(std::vector<std::string>{"scan.dcm"}, Listed(Form));
        Form.findChild<QCheckBox*>("PreviewCk")->setChecked(true);
        SelectOnly(Form, {"scan.dcm"});
        QListWidget* list = List(Form);
        list->setCurrentItem(list->item(0));
        auto* preview = Form.findChild<TO3BitmapWindow*>("PreviewWindow");
        ASSERT_NE(nullptr, preview->GetOrgDibHandle());
        EXPECT_EQ(std::string::npos, preview->LeftCaption().find("1899")) << preview->LeftCaption();
        Click(Form, "ImportBtn");
    });
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    EXPECT_NEAR(EncodeDateTime(2024, 2, 29, 10, 30, 0, 0), Photo(0)->CreatedTime, 1.0 / 86400);
    // X-rays are kept as JPEG by default: one 8-bit gray channel of the file's size.
    int32_t kind = 0;
    const std::string stored = StoredBytes(*Photo(0), kind);
    ASSERT_EQ(1, kind);
    const orbenta::testing::TPnm decoded = Djpeg(stored);
    EXPECT_EQ(1, decoded.Channels);
    EXPECT_EQ(67, decoded.Width);
    EXPECT_EQ(45, decoded.Height);
}

// The preview shows the current file as the buttons turn it; Delete removes the selected files
// from the folder and the list, and a folder typed once is first in the folder box next time.
TEST_F(ImageImportDialogTest, ThePreviewTurnsWithTheButtonsAndDeleteRemovesTheSelectedFiles)
{
    StartWithPatient();
    MakeJpeg("wide.jpg", 1, "64x32");
    MakeJpeg("other.jpg", 2);
    answers = {mrYes};
    WithImportDialog([&](TImportForm& Form) {
        SelectOnly(Form, {"wide.jpg"});
        QListWidget* list = List(Form);
        list->setCurrentItem(list->findItems("wide.jpg", Qt::MatchExactly).front());
        auto* preview = Form.findChild<TO3BitmapWindow*>("PreviewWindow");
        const auto size = [&] {
            const void* dib = GlobalLock(preview->GetOrgDibHandle());
            const std::pair<int32_t, int32_t> result{DibWidth(dib), DibHeight(dib)};
            GlobalUnlock(preview->GetOrgDibHandle());
            return result;
        };
        ASSERT_NE(nullptr, preview->GetOrgDibHandle());
        EXPECT_EQ((std::pair<int32_t, int32_t>{64, 32}), size());
        Press(Form, "Rot90Btn");
        EXPECT_EQ((std::pair<int32_t, int32_t>{32, 64}), size());
        Press(Form, "Rot180Btn");
        EXPECT_FALSE(Form.findChild<QToolButton*>("Rot90Btn")->isChecked());
        EXPECT_EQ((std::pair<int32_t, int32_t>{64, 32}), size());
        Click(Form, "DeleteImageBtn");
        EXPECT_EQ(std::vector<std::string>{"other.jpg"}, Listed(Form));
    });
    EXPECT_FALSE(fs::exists(folder + "/wide.jpg"));
    EXPECT_TRUE(fs::exists(folder + "/other.jpg"));
    EXPECT_EQ(0, window->PhotoList()->Count());
    window_flow_test::WithModalForm<TImportForm>([&] { Item("ImportItem")->trigger(); }, [&](TImportForm& Form) {
        EXPECT_EQ(folder, Form.CurrentPath());
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.Items().size() == 1; }, std::chrono::seconds(10)));
    });
}

}  // namespace
}  // namespace orbenta
