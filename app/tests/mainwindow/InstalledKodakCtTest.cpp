// The Kodak CT driver in the installed program: the CT page of a fresh installation lists it, its
// settings dialog enables it (read back after a restart), and a raw acquisition imported on the
// page is reconstructed by the installed fake task queue and listed as a volume; without the
// queue library nothing is imported and the raw folder stays as it was. The volume and model
// viewers are set up through the dialog's configure buttons: a volume opens in the installation's
// fake CS 3D, a surface model (unpacked or packed) in the fake mesh viewer. A recording's PNG
// arrives through the input form's CT 2D import, stored upright with its pixel size.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/ct/CtViewListbox.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/tests/TestSupport.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"
#include "platform/tests/ToolRunner.h"
#include "viewer/lists/O3PhotoLb.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"

namespace orbenta::window_flow_test {
namespace {

// Drives the CT page through its real widgets and judges the result by the files, list rows and
// message boxes that follow. KodakPage selects the driver, Enable switches it on in its settings
// dialog and ImportRaw feeds a raw acquisition through the import button's file dialog. The tests
// need that order, since the import runs for the driver chosen on the page. Page pointers belong
// to the current window, so they are fetched again after a restart. Answers to message boxes are
// queued in answers before the click that raises them, and the boxes shown are read back from
// boxes.
class InstalledKodakCtTest : public InstalledDriverTest {
protected:
    TCtViewPage* Page() const { return window_flow_test::CtPage(*window); }
    // The page with the Kodak driver chosen.
    TCtViewPage* KodakPage()
    {
        TCtViewPage* page = Page();
        if (page == nullptr) return nullptr;
        // findText gives -1 for a driver that is not listed. That becomes a null page here, so
        // callers check the result with ASSERT_NE before using it.
        const int driver = page->CtViewDriverCb->findText("Kodak 3D");
        if (driver < 0) return nullptr;
        page->CtViewDriverCb->setCurrentIndex(driver);
        return page;
    }
    // Returns void because gtest's ASSERT macros need that. A failed ASSERT leaves just this
    // method, not the test that called it.
    void Enable(TCtViewPage& Page)
    {
        // The button's menu offers the driver's own settings.
        Page.CtPlugConfigurationBtn->click();
        ASSERT_TRUE(Page.CtPropertiesPopupMenu->actions().contains(Page.CtPlugConfigurationItem));
        Page.CtPropertiesPopupMenu->hide();
        // The first callback triggers the action that brings up the dialog, the second works in
        // the open dialog. The object name is checked first, so a different dialog fails here
        // rather than at a missing check box.
        ASSERT_TRUE(WithModalForm<QDialog>([&] { Page.CtPlugConfigurationItem->trigger(); }, [&](QDialog& Form) {
            ASSERT_EQ("KodakCtCfgForm", Form.objectName().toStdString());
            Form.findChild<QCheckBox*>("EnabledCk")->setChecked(true);
            Form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        })) << FirstBox();
    }
    // A raw acquisition with only "TaskInfoMar.xml" and one projection file, imported on the page.
    std::string ImportRaw(TCtViewPage& Page)
    {
        // The trailing slash lets callers append file names directly to the returned path.
        const std::string source = temp.PathOf("raw") + "/";
        fs::create_directories(source);
        // The unnamed streams are destroyed at the end of their statements, which flushes and
        // closes both files before the import reads them.
        std::ofstream(source + "TaskInfoMar.xml") << "<TaskInfo/>";
        std::ofstream(source + "p1.dcm") << "projection";
        Page.CtViewPackNewCk->setChecked(false);
        answers = {mrNo};  // the sources stay
        // EXPECT rather than ASSERT, because this method returns a string and ASSERT compiles only
        // in void functions.
        EXPECT_TRUE(WithModalForm<QFileDialog>([&] { Page.CtViewImportBtn->click(); }, [&](QFileDialog& Files) {
            Files.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(source + "TaskInfoMar.xml"));
            // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
            // legal, and as the method is virtual, QFileDialog's own version still runs.
            static_cast<QDialog&>(Files).accept();
        }));
        return source;
    }
};

TEST_F(InstalledKodakCtTest, ARawAcquisitionIsReconstructedByTheInstalledQueueAndListed)
{
    if (Delegated()) return;
    // Both libraries are required up front, so an incomplete installation is reported as such and
    // not as a failed import further down.
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/CtPlugKodak.so"));
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/vendor/trophy/TaskQueue.so"));
    const std::string script = temp.PathOf("taskqueue-script");
    std::ofstream(script) << "volume VOL_1\nslices\nstatus 0 1\nprogress 0.5\n";
    // Both variables are set before the window starts and stay set until the test ends, so they
    // also cover the program after its restart.
    const testing_support::TScopedEnv scriptEnv("OB_FAKE_TASKQUEUE_SCRIPT", script);
    const testing_support::TScopedEnv recordEnv("OB_FAKE_TASKQUEUE_RECORD", temp.PathOf("taskqueue-calls"));
    StartWindow();
    OpenNewPatient("KODAK-1");
    TCtViewPage* page = KodakPage();
    ASSERT_NE(nullptr, page) << "the page lists the installed driver";
    Enable(*page);

    RestartProgram();
    OpenNewPatient("KODAK-2");
    // The old pointer belongs to the window from before the restart. Enable is not called again,
    // so the import below can succeed only with the stored setting.
    page = KodakPage();
    ASSERT_NE(nullptr, page);
    const std::string source = ImportRaw(*page);
    ASSERT_EQ(1, page->CtViewListbox->count()) << FirstBox() << " (an enabled driver after the restart)";
    const std::string folder = page->CtViewListbox->GetItem(0)->GetFolder();
    // A find result of 0 means the folder starts with the patient's own "Kodak/" path. npos or a
    // later position would fail.
    EXPECT_EQ(0u, folder.find(page->Manager().PatientFolder() + "Kodak/")) << folder;
    EXPECT_TRUE(fs::is_regular_file(folder + "p1.dcm"));
    // ImportRaw wrote "TaskInfoMar.xml" but no "TaskInfo.xml", so this file can only have appeared
    // in the raw folder during the import.
    EXPECT_TRUE(fs::is_regular_file(source + "TaskInfo.xml"));
    EXPECT_TRUE(fs::is_regular_file(source + "p1.dcm"));
}

TEST_F(InstalledKodakCtTest, AVolumeOpensInTheVolumeViewerAndASurfaceModelInTheModelViewerSetUpInTheDialog)
{
    if (Delegated()) return;
    // Copies one fake viewer under different names, so the program path in the record tells which
    // of the two was started. copy_file throws if the target exists, so each name can be used
    // once.
    const auto fakeViewer = [&](const std::string& Name) {
        fs::create_directories(temp.PathOf("viewers"));
        const std::string program = temp.PathOf("viewers") + "/" + Name;
        fs::copy_file(ProgramLibraryFolder() + "/vendor/ctviewer/ObFakeCtViewer", program);
        fs::permissions(program, fs::perms(0755));
        return program;
    };
    const std::string cs3d = fakeViewer("CS3D"), mesh = fakeViewer("CSMeshViewer");
    // The list starts empty, and both copies are added before the window opens.
    testing_support::TScopedProgramList programs(temp.PathOf("admin"), {});
    programs.Allow(cs3d);
    programs.Allow(mesh);
    const std::string record = temp.PathOf("viewer-record.txt");
    testing_support::TScopedEnv recorded("OB_FAKE_CT_VIEWER_RECORD", record);
    StartWindow();
    OpenNewPatient("KODAK-4");
    TCtViewPage* page = KodakPage();
    ASSERT_NE(nullptr, page);
    // Works inside the already open driver dialog: the given button opens a second dialog, whose
    // program field is filled and which is closed with its OKBtn.
    const auto setProgram = [&](QDialog& Form, const char* Button, const std::string& Program) {
        ASSERT_TRUE(ObDrvAcqBase::testing::WithModalDialog([&] { Form.findChild<QPushButton*>(Button)->click(); },
                                                           "ObjectSettingsEditForm",
                                                           [&](QDialog& Link) {
                                                               Link.findChild<QLineEdit*>("ExeFnEdit")->setText(QString::fromStdString(Program));
                                                           },
                                                           "OKBtn"));
    };
    ASSERT_TRUE(WithModalForm<QDialog>([&] { page->CtPlugConfigurationItem->trigger(); }, [&](QDialog& Form) {
        Form.findChild<QCheckBox*>("EnabledCk")->setChecked(true);
        // Both viewers are expected to be preselected. The test chooses neither and just gives
        // each its program.
        EXPECT_EQ("CS3D", Form.findChild<QComboBox*>("ViewerComboBox")->currentText().toStdString());
        EXPECT_EQ("CS Mesh Viewer", Form.findChild<QComboBox*>("ModelViewerCombobox")->currentText().toStdString());
        setProgram(Form, "ViewerCfgBtn", cs3d);
        setProgram(Form, "ModelViewerCfgBtn", mesh);
        // Ok comes last, after both nested dialogs have closed, so the driver dialog is accepted
        // with the two programs already set.
        Form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    })) << FirstBox();

    // A volume of two slices and a surface model beside its slices, each imported from its folder.
    const auto import = [&](const std::string& Name, const std::vector<const char*>& Files) {
        const std::string source = temp.PathOf(Name) + "/";
        fs::create_directories(source);
        for (const char* file : Files)
            CtPlugin::ct_files::MakeDicom(source + file, {"(0008,0060) CS [CT]", "(0020,000d) UI [1.1]", "(0020,000e) UI [1.1.1]"});
        page->CtViewPackNewCk->setChecked(false);
        answers = {mrNo};  // the sources stay
        EXPECT_TRUE(WithModalForm<QFileDialog>([&] { page->CtViewImportBtn->click(); }, [&](QFileDialog& Files) {
            // The slice is picked for the model too, so "MODEL.DCM" has to come in from the same
            // folder without being chosen.
            Files.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(source + "s1.dcm"));
            static_cast<QDialog&>(Files).accept();
        }));
        for (int i = 0; i < page->CtViewListbox->count(); ++i)
            if (fs::exists(page->CtViewListbox->GetItem(i)->GetFolder() + Files.front())) return i;
        return -1;
    };
    const auto open = [&](int Row) {
        // Without this the record of the previous run would end the wait below at once and be
        // taken for the new one.
        fs::remove(record);
        boxes.clear();
        page->CtViewListbox->setCurrentRow(Row);
        page->CtViewOpenBtn->click();
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        // The viewer is a separate process, so its record may appear some time after the click.
        // The loop polls for at most 100 x 50 ms, about 5 seconds. On a timeout the returned list
        // is empty and the callers' comparisons fail.
        for (int i = 0; i < 100 && CtPlugin::ct_files::RecordedRuns(record).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return CtPlugin::ct_files::RecordedRuns(record);
    };
    const int volume = import("volume", {"s1.dcm", "s2.dcm"});
    ASSERT_LE(0, volume) << FirstBox();
    const std::string volumeFolder = page->CtViewListbox->GetItem(volume)->GetFolder();
    // Exactly one run is expected, with the first slice as its single argument.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{cs3d, volumeFolder + "s1.dcm"}}), open(volume));
    const int model = import("model", {"MODEL.DCM", "s1.dcm", "s2.dcm"});
    ASSERT_LE(0, model) << FirstBox();
    auto runs = open(model);
    // Must be an ASSERT: the lines below index runs[0], which does not exist if no viewer started.
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ(mesh, runs[0][0]);
    EXPECT_EQ("MODEL.DCM", fs::path(runs[0].at(1)).filename().string());
    // Packed, the archive's first entry tells the model.
    page->CtViewListbox->setCurrentRow(model);
    page->CtViewPackedBtn->click();
    ASSERT_TRUE(fs::exists(page->CtViewListbox->GetItem(model)->GetFolder() + "CtRecording.ct")) << FirstBox();
    // The same row is opened again, now from its packed state, and must still lead to the mesh
    // viewer.
    runs = open(model);
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ(mesh, runs[0][0]);
}

TEST_F(InstalledKodakCtTest, ARecordingsPngArrivesThroughTheInputFormsCtImportUprightWithItsPixelSize)
{
    if (Delegated()) return;
    StartWindow();
    OpenNewPatient("KODAK-5");
    TCtViewPage* page = KodakPage();
    ASSERT_NE(nullptr, page);
    Enable(*page);
    // A volume whose folder also holds the device's panoramic picture: 70 x 50, brighter to the
    // right and much brighter downwards, 100 pixels per centimetre (made by ImageMagick).
    const std::string source = temp.PathOf("scan") + "/";
    fs::create_directories(source);
    for (const char* slice : {"s1.dcm", "s2.dcm"})
        CtPlugin::ct_files::MakeDicom(source + slice, {"(0008,0060) CS [CT]", "(0020,000d) UI [1.1]", "(0020,000e) UI [1.1.1]"});
    // In the formula i is the column and j the row. The corners come to 20 at top left,
    // 20+69*0.8=75.2 at top right, 20+49*3.5=191.5 at bottom left and 246.7 at bottom right. All
    // differ and stay below 255, so a turned or mirrored picture can be told from an upright one.
    // At 100 pixels per centimetre a pixel is 0.1 mm wide.
    ASSERT_EQ(0, testing_support::RunToolCapture({"convert", "-size", "70x50", "xc:", "-colorspace", "Gray", "-fx",
                                                  "(20+i*0.8+j*3.5)/255", "-depth", "8", "-units", "PixelsPerCentimeter",
                                                  "-density", "100", source + "pano.png"})
                     .ExitCode);
    page->CtViewPackNewCk->setChecked(false);
    answers = {mrNo};  // the sources stay
    ASSERT_TRUE(WithModalForm<QFileDialog>([&] { page->CtViewImportBtn->click(); }, [&](QFileDialog& Files) {
        // A slice is chosen, not the picture. "pano.png" comes along because it lies in the same
        // folder.
        Files.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(source + "s1.dcm"));
        static_cast<QDialog&>(Files).accept();
    }));
    ASSERT_EQ(1, page->CtViewListbox->count()) << FirstBox();

    boxes.clear();
    // The result is kept so that the check after the form can report a form that did not open. An
    // ASSERT failing inside the callback leaves just the callback.
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        auto* menu = Form.findChild<QMenu*>("CtImagesMenu");
        ASSERT_NE(nullptr, menu);
        QAction* kodak = nullptr;
        for (QAction* item : menu->actions())
            if (item->text() == "Kodak 3D") kodak = item;
        ASSERT_NE(nullptr, kodak) << "the enabled driver offers its 2D images";
        kodak->trigger();
        ASSERT_EQ(1, Form.MultiImageCount()) << AllBoxes();
        // The image may not be shown on its own. In that case the first list entry is selected, so
        // that InsertBtn has an image to act on.
        if (!Form.IsImageShown()) Form.findChild<TO3PhotoListBox*>("MultiImgLb")->SetItemIndex(0);
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << AllBoxes();
    });
    ASSERT_TRUE(shown) << "no form was shown; " << FirstBox();
    ASSERT_EQ(1, window->PhotoList()->Count());
    // Width 70 and height 50 differ, so a quarter turn would already show in the stored size.
    ExpectStoredUpright(0, 70, 50, 1);
    ExpectStoredPixelSize(100, 100);
}

TEST_F(InstalledKodakCtTest, WithoutTheQueueLibraryNothingIsImportedAndTheRawFolderStays)
{
    if (Delegated()) return;
    // The installed file is shared with the other tests: only this prefix's link goes.
    fs::remove(ProgramLibraryFolder() + "/vendor/trophy/TaskQueue.so");
    StartWindow();
    OpenNewPatient("KODAK-3");
    TCtViewPage* page = KodakPage();
    ASSERT_NE(nullptr, page);
    Enable(*page);
    const std::string source = ImportRaw(*page);
    EXPECT_EQ(0, page->CtViewListbox->count());
    // Searches every box shown so far, because other messages may come before or after this one.
    EXPECT_TRUE(std::ranges::any_of(boxes, [](const std::string& Box) {
        return Box.find("Kodak Task Queue library could not be loaded") != std::string::npos;
    })) << FirstBox();
    EXPECT_TRUE(fs::is_regular_file(source + "p1.dcm"));
    // The task file must still have its original name, and the projection must still lie beside
    // it.
    EXPECT_TRUE(fs::is_regular_file(source + "TaskInfoMar.xml"));
}

}  // namespace
}  // namespace orbenta::window_flow_test
