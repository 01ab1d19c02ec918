// The main window started as the program starts it, on a real embedded database in a folder of
// the test's, with the message boxes recorded: the fixture of the window's tests.
#pragma once

#include <gtest/gtest.h>
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "app/admin/RecentPatients.h"
#include "app/core/CoreStages.h"
#include "app/core/StartupGlobals.h"
#include "app/mainwindow/CompareLayout.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/MainWindowRun.h"
#include "app/mainwindow/ObWindow.h"
#include "app/roles/UserRoleMgr.h"
#include "app/roles/directory/AdPluginManager.h"
#include "app/images/StoredImageOps.h"
#include "app/tests/mainwindow/ClinicDialogAnswer.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "exchange/import/ImportForm.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/RecordKeys.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dicom/DicomImageLoader.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tiff/TiffImage.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/ObDbController.h"
#include "model/tests/storage_api/StorageTestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "storage/firebird/tests/FbTestSupport.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"
#include "model/annotations/AnnotItem.h"
#include "model/annotations/ui/AnnotEditor.h"

namespace orbenta::window_flow_test {

using orbenta::testing::ProcessEventsUntil;
namespace fs = std::filesystem;

// The program's core, settings and main window on the test's own folders; the message boxes are
// recorded (captions apart) and answered with the queued answers, then with `answer`.
class WindowOnDatabaseTest : public testing_support::StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        orbenta::testing::TestApp();
        // The readers the program installs at start-up.
        InstallTiffImageDataLoaders();
        InstallDicomImageLoader();
        clinicAnswer = std::make_unique<orbenta::testing::TClinicDialogAnswer>();
        userFolders.emplace(temp);
        Gd = std::make_unique<TGd>();
        GdSettings = std::make_unique<TProgramSettings>();
        GdGlobal = std::make_unique<TGdGlobal>();
        // Read through the settings manager once the database is open, as at the program's start.
        commonSettings = std::make_unique<TGdCommonSettings>();
        GdCommonSettings = commonSettings.get();
        previousDialogs = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            captions.push_back(Request.Caption);
            boxes.push_back(Request.Text);
            if (whileBoxShows) whileBoxShows();
            if (answers.empty()) return answer;
            const TModalResult next = answers.front();
            answers.pop_front();
            return next;
        });
        StartCore();
    }
    void TearDown() override
    {
        window.reset();
        clinicAnswer.reset();
        if (core) core->StageDown(StageNothing);
        ObSaveLastImage.reset();
        core.reset();
        ReleaseDirectoryPlugins();
        ObSettingsMgr = nullptr;
        settings.reset();
        SetMessageDialogProvider(previousDialogs);
        GdGlobal.reset();
        GdSettings.reset();
        GdCommonSettings = nullptr;
        commonSettings.reset();
        Gd.reset();
        SetDbBackendClasses(dbbFirebird, {});
        userFolders.reset();
        StorageTest::TearDown();
    }

    // The program's plug-in manager outlives the core: it keeps neither its plug-in nor its session.
    static void ReleaseDirectoryPlugins()
    {
        ProgramDirectoryPlugins().Unload();
        ProgramDirectoryPlugins().SetSessionData(nullptr);
    }
    // The core and the settings manager as the program's entry makes them.
    void StartCore()
    {
        TObAppCoreOptions options;
        options.InstallServices = InstallProgramStorageServices;
        options.MakeDriverManager = ProgramDriverManager();
        options.DirectoryPlugins = &ProgramDirectoryPlugins();
        options.Wait = [](int32_t) {};
        core = MakeOwned<TObAppCoreLinked>(options);
        ProgramDirectoryPlugins().SetSessionData(core->GetSessionData());
        core->SetSettingsProfile("O3");
        core->RequestStage(StageSession);
        const std::string work = temp.PathOf("work");
        fs::create_directories(work);
        if (!fs::exists(work + "/Orbenta.ini")) testing_support::WriteWholeFile(work + "/Orbenta.ini", "");
        settings = MakeOwned<TObSettingsMgr>("", "Orbenta.ini", core->GetSessionData(), work);
        ObSettingsMgr = settings.get();
        // The keeper of the last images, as the program's start-up makes it.
        MakeLastImageKeeper(*core);
    }
    // What a test sets on the window before it is shown.
    virtual void PrepareWindow(TObWindow&) {}
    // The window started as the program starts it; the first start's clinic is chosen.
    void StartWindow()
    {
        window = std::make_unique<TObWindow>(*core);
        PrepareWindow(*window);
        window->show();
        ASSERT_TRUE(ProcessEventsUntil([&] { return window->IsReady() && window->CurrentClinic().ClinicID == 1; },
                                       std::chrono::seconds(60)))
            << "stage " << int(core->GetStage()) << (boxes.empty() ? "" : ": " + boxes.front());
    }
    // The window closed as the program closes it, the database let go.
    void StopWindow()
    {
        window.reset();
        core->StageDown(StageDbConfigured);
    }
    // The program ended: the window closed, the core and the settings manager gone.
    void EndProgram()
    {
        window.reset();
        core->StageDown(StageNothing);
        ObSaveLastImage.reset();
        core.reset();
        ReleaseDirectoryPlugins();
        ObSettingsMgr = nullptr;
        settings.reset();
    }
    // The program ended and started again.
    void RestartProgram()
    {
        EndProgram();
        StartCore();
        StartWindow();
    }
    std::string DatabaseFile() const { return temp.PathOf("data") + "/Orbenta/Server/Database/ORBENTA.FDB"; }
    // isql-fb's rows once the program let go of the database (the embedded engine gives the file to
    // one process at a time).
    std::vector<std::string> Rows(const std::string& Select)
    {
        StopWindow();
        return fbtest::IsqlRows(DatabaseFile(), Select);
    }
    QAction* Item(const char* Name) const
    {
        // The menu's own item: pages may hold actions of the same name.
        for (QAction* action : window->findChildren<QAction*>(Name))
            if (!action->associatedObjects().isEmpty()) return action;
        return window->findChild<QAction*>(Name);
    }
    // A new open patient Anna Berg with the practice program's ID; its padded ID.
    std::string OpenNewPatient(const std::string& LinkId)
    {
        TPatientData data;
        data.PatientSrcID = LinkId;
        data.FirstName = "Anna";
        data.LastName = "Berg";
        EXPECT_TRUE(window->AddPatient(data, true, false, false, 0)) << (boxes.empty() ? "" : boxes.back());
        return window->CurrentPatient().PatientID;
    }
    // Imports File through the import command's dialog as a user does: its folder typed into the
    // folder box, File alone selected, JPEG files stored as they are.
    void ImportThroughDialog(const std::string& File)
    {
        const std::string folder = fs::path(File).parent_path().string();
        const QString name = QString::fromStdString(fs::path(File).filename().string());
        const bool shown = WithModalForm<TImportForm>([&] { Item("ImportItem")->trigger(); }, [&](TImportForm& Form) {
            TypeImportFolder(Form, folder);
            auto* list = Form.findChild<QListWidget*>("ImgFilesLb");
            const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(1, found.size()) << File;
            list->clearSelection();
            list->setCurrentItem(found.front());
            Form.findChild<QAction*>("RecompressJpegItem")->setChecked(false);
            Form.findChild<QPushButton*>("ImportBtn")->click();
        });
        EXPECT_TRUE(shown);
    }
    // Types Folder into the import dialog's folder box and presses Enter.
    static void TypeImportFolder(TImportForm& Form, const std::string& Folder)
    {
        auto* box = Form.findChild<QComboBox*>("CurPathCb");
        box->setEditText(QString::fromStdString(Folder));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }
    // A gray bitmap file made by ImageMagick.
    std::string MakeBitmap(const std::string& Path)
    {
        const auto result = testing_support::RunToolCapture({"convert", "-size", "40x30", "gradient:black-white",
                                                             "-depth", "8", "-type", "Grayscale", "BMP3:" + Path});
        EXPECT_EQ(0, result.ExitCode) << result.Output;
        return Path;
    }
    // The stored image data of Photo and its stored kind.
    std::string StoredBytes(const TPhotoData& Photo, int32_t& Kind)
    {
        const TStoredImageBlock blob = LoadImageBlob(window->ImageHost(), Photo, 2);
        Kind = blob.Kind;
        std::string bytes;
        if (blob.Data != nullptr) {
            bytes.assign(static_cast<const char*>(GlobalLock(blob.Data)), blob.Size);
            GlobalUnlock(blob.Data);
            GlobalFree(blob.Data);
        }
        return bytes;
    }
    // A JPEG file as djpeg decodes it, top row first.
    orbenta::testing::TPnm Djpeg(const std::string& Bytes)
    {
        const std::string input = temp.PathOf("stored" + std::to_string(++decoded_) + ".jpg");
        orbenta::testing::WriteBytes(input, Bytes.data(), Bytes.size());
        EXPECT_EQ(0, orbenta::testing::RunTool({"djpeg", "-pnm", "-outfile", input + ".pnm", input}));
        return orbenta::testing::ReadPnm(input + ".pnm");
    }
    // SANE without any scanner, in a configuration folder of the test's: a scan command reaches no
    // scanner of the machine. Before the first scan of the test program.
    void UseNoScanners()
    {
        const std::string folder = temp.PathOf("sane-none");
        fs::create_directories(folder);
        testing_support::WriteWholeFile(folder + "/dll.conf", "");
        setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
    }
    // A link text as every channel hands it to the window: whether it was handled, and its answer.
    std::pair<bool, std::string> Link(const std::string& Text)
    {
        int32_t result = 0;
        std::string answer;
        const bool handled = window->ExecuteLinkCommand(Text, true, result, answer);
        return {handled, answer};
    }
    // The first box as it showed: "<caption>: <text>".
    std::string FirstBox() const { return boxes.empty() ? std::string() : captions.front() + ": " + boxes.front(); }

    testing_support::TTempFolder temp{"main-window"};
    int decoded_ = 0;  // the stored images Djpeg decoded
    std::optional<testing_support::TScopedUserFolders> userFolders;
    std::unique_ptr<orbenta::testing::TClinicDialogAnswer> clinicAnswer;
    TMessageDialogProvider previousDialogs;
    TModalResult answer = mrOk;
    std::deque<TModalResult> answers;
    // What a shown box does to the window meanwhile (a real one takes the keyboard focus).
    std::function<void()> whileBoxShows;
    std::vector<std::string> captions;
    std::vector<std::string> boxes;
    std::unique_ptr<TObSettingsMgr> settings;
    std::unique_ptr<TGdCommonSettings> commonSettings;
    std::unique_ptr<TObAppCoreLinked> core;
    std::unique_ptr<TObWindow> window;
};

// The flow tests' helpers: importing through the file dialog, made files, the shown image.
class PatientFlowsTest : public WindowOnDatabaseTest {
protected:
    // Imports the file through the import command's dialog.
    void Import(const std::string& Path)
    {
        const int before = window->PhotoList()->Count();
        ImportThroughDialog(Path);
        EXPECT_EQ(before + 1, window->PhotoList()->Count()) << Path << (boxes.empty() ? "" : ": " + boxes.back());
    }
    std::string MakeFile(const std::string& Name, const std::vector<std::string>& Tool)
    {
        const auto result = testing_support::RunToolCapture(Tool);
        EXPECT_EQ(0, result.ExitCode) << result.Output;
        return temp.PathOf(Name);
    }
    TPhotoData* Photo(int32_t Row) const
    {
        return window->PhotoList()->GetItem(Row);
    }
    // Lets the compare area lay out an image window it was just given. Its size is the area's
    // share of the main window (276 pixels wide at 1000 x 700), so the wait is for it to show.
    static void WaitUntilShown(const QWidget& Shown)
    {
        ProcessEventsUntil([&] { return Shown.isVisible(); }, std::chrono::seconds(5));
    }
    // The width and height of the image the current window shows.
    std::pair<int32_t, int32_t> ShownSize() const
    {
        TO3BitmapWindow* shown = window->CompareArea()->CurrentWindow();
        if (shown == nullptr || shown->GetOrgDibHandle() == nullptr) return {0, 0};
        const void* dib = GlobalLock(shown->GetOrgDibHandle());
        const std::pair<int32_t, int32_t> size{DibWidth(dib), DibHeight(dib)};
        GlobalUnlock(shown->GetOrgDibHandle());
        return size;
    }
    static std::unique_ptr<TPatientData> NewPatient(const std::string& LinkId, const std::string& First,
                                                    const std::string& Last)
    {
        auto data = std::make_unique<TPatientData>();
        data->PatientSrcID = LinkId;
        data->FirstName = First;
        data->LastName = Last;
        return data;
    }
};

}  // namespace orbenta::window_flow_test
