// Scanning through the real main window on the real database with SANE's test scanner (enabled
// only in the test's own SANE configuration): the scanner definitions of the settings become the
// window's scan entries, a scan with a definition that turns and grays is stored under the open
// patient upright (djpeg or the store's own decoding against scanimage's scan of the same area),
// and a scan the user does not go on with stores nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "acquisition/XrayManager.h"
#include "acquisition/imagedevices/tests/SaneTestConfig.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/images/StoredImageOps.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "capture/scan/Ob3TwainManager.h"
#include "capture/scan/ScannerDefForm.h"
#include "foundation/lang/HvxLang.h"
#include "imaging/dib/DibHelpers.h"
#include "model/fields/PocketIndex.h"
#include "settings_ui/devices/ConfigDevForm.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;

// A gray picture, top row first.
struct TGrayPicture {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Levels;
    uint8_t At(int32_t X, int32_t Y) const { return Levels[static_cast<size_t>(Y) * Width + X]; }
};

// The two definitions of the tests: "Film" gray at 200 dpi turned a quarter, closed after the scan,
// not offered in the document view; "Paper" in colour, kept open, offered everywhere.
const char* const ScannerDefIni =
    "[ScannerDefs]\nNumberOf=2\n"
    "Name1=Film\nScannerName1=\"test:0\"\nScannerUsage1=2\nPixelType1=1\nResolution1=200\nRotation1=1\n"
    "UseUi1=0\nKeepOpen1=0\nXferMech1=1\nContrast1=0\nBrightness1=0\n"
    "Name2=Paper\nScannerName2=\"test:0\"\nPixelType2=2\nResolution2=100\nUseUi2=0\nKeepOpen2=1\nXferMech2=1\n"
    "Contrast2=0\nBrightness2=0\n";

class WindowScanTest : public window_flow_test::PatientFlowsTest {
protected:
    void SetUp() override
    {
        // Before the database engine starts its threads.
        saneConfig = orbenta::testing::UseTestScanners("Gray", "Color pattern");
        PatientFlowsTest::SetUp();
        // The test scanner's reader thread ends before the scan is ended (SaneTestConfig.h).
        TOb3TwainManager::Instance().OnLog = [](THvxTwainManager&, const std::string& Text) {
            if (Text.starts_with("Image aquired with memory transfer")) orbenta::testing::WaitForThreadCount(threads);
        };
    }
    void TearDown() override
    {
        PatientFlowsTest::TearDown();
        // As at the program's end.
        TOb3TwainManager::ReleaseInstance();
    }

    // The definitions in the settings, read at the next start.
    void WriteScannerDefs()
    {
        const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("ScannerDef", GROUP_SCANNERDEFS);
        std::istringstream lines(ScannerDefIni);
        std::string line, section;
        while (std::getline(lines, line)) {
            if (line.starts_with("[")) section = line.substr(1, line.size() - 2);
            else if (const size_t equals = line.find('='); equals != std::string::npos)
                ini->WriteString(section, line.substr(0, equals), line.substr(equals + 1));
        }
        ini->UpdateFile();
    }

    // scanimage's gray scan of the whole test picture at Dpi.
    TGrayPicture Scanimage(int Dpi)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("SANE_CONFIG_DIR", QString::fromStdString(saneConfig.string()));
        process.setProcessEnvironment(environment);
        process.start("scanimage", {"-d", "test:0", "--format=pnm", "--mode", "Gray", "--depth", "8", "--resolution",
                                    QString::number(Dpi)});
        EXPECT_TRUE(process.waitForFinished(60000));
        const std::string file = temp.PathOf("scanimage.pgm");
        const QByteArray bytes = process.readAllStandardOutput();
        orbenta::testing::WriteBytes(file, bytes.constData(), static_cast<size_t>(bytes.size()));
        const orbenta::testing::TPnm pnm = orbenta::testing::ReadPnm(file);
        return GrayOf(pnm);
    }

    static TGrayPicture GrayOf(const orbenta::testing::TPnm& Pnm)
    {
        TGrayPicture picture{Pnm.Width, Pnm.Height, {}};
        for (int y = 0; y < Pnm.Height; ++y)
            for (int x = 0; x < Pnm.Width; ++x) picture.Levels.push_back(static_cast<uint8_t>(Pnm.At(x, y, 0)));
        return picture;
    }

    // The stored image of Photo, decoded: a stored JPEG by djpeg, other kinds by the store.
    TGrayPicture StoredPicture(TPhotoData& Photo, int32_t& Kind, int32_t& Channels)
    {
        const std::string bytes = StoredBytes(Photo, Kind);
        if (Kind == StoredFormatJpeg) {
            const orbenta::testing::TPnm pnm = Djpeg(bytes);
            Channels = pnm.Channels;
            return GrayOf(pnm);
        }
        TStoredImageBlock dib;
        int32_t storedKind = -1;
        EXPECT_TRUE(LoadPhotoImage(window->ImageHost(), window->CurrentClinic().ClinicID,
                                   window->CurrentPatient().PatientID, Photo, TargetDib, false, dib, storedKind));
        TGrayPicture picture;
        const void* data = GlobalLock(dib.Data);
        picture.Width = DibWidth(data);
        picture.Height = DibHeight(data);
        Channels = DibBitCount(data) / 8;
        const auto* table = static_cast<const TRGBQuad*>(DibGetPalette(data));
        const auto* bits = static_cast<const uint8_t*>(DibGetBits(data));
        for (int32_t y = picture.Height - 1; y >= 0; --y)
            for (int32_t x = 0; x < picture.Width; ++x)
                picture.Levels.push_back(table[bits[y * DibRowBytes(data) + x]].rgbGreen);
        GlobalUnlock(dib.Data);
        GlobalFree(dib.Data);
        return picture;
    }

    // The captions of the items of a menu.
    static std::vector<std::string> Captions(const QMenu* Menu)
    {
        std::vector<std::string> captions;
        if (Menu != nullptr)
            for (const QAction* item : Menu->actions()) captions.push_back(item->text().toStdString());
        return captions;
    }

    // Scans with the document page's button; true when an image was stored. The scan runs on the
    // window's event loop: a scan that starts nothing is over after a few rounds of it.
    bool ScanDocument(bool Expected)
    {
        const int before = window->PhotoList()->Count();
        threads = orbenta::testing::ThreadCount();
        Item("DocScanBtn")->trigger();
        if (Expected)
            ProcessEventsUntil([&] { return window->PhotoList()->Count() > before; }, std::chrono::seconds(60));
        else
            QTest::qWait(500);
        return window->PhotoList()->Count() > before;
    }

    std::filesystem::path saneConfig;
    // The process's threads before the first scan: the window's own and the database engine's.
    static inline size_t threads = 0;
};

TEST_F(WindowScanTest, TheDefinitionsBecomeTheScanEntriesAndATurningGrayScanIsStoredUpright)
{
    StartWindow();
    // A fresh installation offers the one default profile.
    EXPECT_EQ((std::vector<std::string>{"Default: Gray 8bpp 300dpi"}), Captions(window->findChild<QMenu*>("ScanMenu")));
    EXPECT_EQ(nullptr, Item("ScannerBtn")->menu());
    EXPECT_EQ("Default: Gray 8bpp 300dpi", Item("ScannerBtn")->toolTip().toStdString());

    WriteScannerDefs();
    RestartProgram();
    const std::vector<std::string> images{"Film: Gray 8bpp 200dpi", "Paper: Col 24bpp 100dpi"};
    EXPECT_EQ(images, Captions(window->findChild<QMenu*>("ScanMenu")));
    EXPECT_EQ(images, Captions(Item("ScannerBtn")->menu()));
    EXPECT_FALSE(Item("ScannerBtn")->toolTip().contains("dpi"));
    // The document page offers Paper alone: no drop-down, its caption as the hint.
    EXPECT_EQ(nullptr, Item("DocScanBtn")->menu());
    EXPECT_EQ("Paper: Col 24bpp 100dpi", Item("DocScanBtn")->toolTip().toStdString());

    const std::string patient = OpenNewPatient("S10");
    threads = orbenta::testing::ThreadCount();
    window->findChild<QMenu*>("ScanMenu")->actions().at(0)->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == 1 || !boxes.empty(); },
                                   std::chrono::seconds(60)));
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    // The scan held the patient while it ran; done, it holds nothing.
    EXPECT_FALSE(window->PatientHolds().Any()) << window->PatientHolds().Holders();
    // The definition lets the scanner go after the scan.
    EXPECT_EQ(TTwainState::tsSourceMgrOpened, TOb3TwainManager::Instance().State());

    const TGrayPicture scanned = Scanimage(200);
    ASSERT_GT(scanned.Width, 100);
    int32_t kind = 0, channels = 0;
    const TGrayPicture stored = StoredPicture(*Photo(0), kind, channels);
    // Gray, 8 bits, turned a quarter clockwise: the scan's left column is the stored top row.
    EXPECT_EQ(1, channels) << "stored kind " << kind;
    ASSERT_EQ(scanned.Height, stored.Width);
    ASSERT_EQ(scanned.Width, stored.Height);
    double difference = 0;
    for (int32_t y = 0; y < stored.Height; ++y)
        for (int32_t x = 0; x < stored.Width; ++x)
            difference += std::abs(int(stored.At(x, y)) - int(scanned.At(y, scanned.Height - 1 - x)));
    EXPECT_LT(difference / (stored.Width * stored.Height), 3.0) << "stored kind " << kind;

    // Stored with the patient: the next start finds it.
    RestartProgram();
    ASSERT_TRUE(window->OpenPatient(patient, false, true, true, true, true, true));
    EXPECT_EQ(1, window->PhotoList()->Count());
}

TEST_F(WindowScanTest, AScanTheUserDoesNotGoOnWithStoresNothing)
{
    StartWindow();
    WriteScannerDefs();
    RestartProgram();
    OpenNewPatient("S11");
    // Paper keeps the scanner window open after its scan; scanned on the documents page, it is
    // stored as a document.
    Item("SvDocumentsBtn")->trigger();
    ASSERT_TRUE(ScanDocument(true)) << FirstBox();
    EXPECT_EQ(PocketClassDocument, Photo(0)->PocketIndex);
    EXPECT_EQ(TTwainState::tsSourceEnabled, TOb3TwainManager::Instance().State());

    // A second scan asks first; No keeps the open scan and starts nothing.
    answers = {mrNo};
    EXPECT_FALSE(ScanDocument(false));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Already scanning from TWAIN source 'test:0'. Cancel the scanning process?", boxes[0]);
    EXPECT_EQ(1, window->PhotoList()->Count());
    EXPECT_EQ(TTwainState::tsSourceEnabled, TOb3TwainManager::Instance().State());

    // A dated document scan whose date is cancelled starts nothing.
    boxes.clear();
    window->findChild<QCheckBox*>("DocAskDateCk")->setChecked(true);
    bool asked = false;
    EXPECT_TRUE(window_flow_test::WithModalForm<QDialog>([&] { Item("DocScanBtn")->trigger(); },
                                                       [&](QDialog& Dialog) {
                                                           asked = true;
                                                           Dialog.reject();
                                                       }));
    EXPECT_TRUE(asked);
    QTest::qWait(100);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    EXPECT_EQ(1, window->PhotoList()->Count());

    // Yes gives the open scan up and scans anew.
    window->findChild<QCheckBox*>("DocAskDateCk")->setChecked(false);
    answers = {mrYes};
    EXPECT_TRUE(ScanDocument(true)) << FirstBox();
    EXPECT_EQ(2, window->PhotoList()->Count());
    EXPECT_EQ(1u, boxes.size());

    // Closing the window closes the scanner and its source manager.
    window->close();
    EXPECT_EQ(TTwainState::tsSourceMgrLoaded, TOb3TwainManager::Instance().State());
}

// The device settings' scanner page changes the program's profiles at once: the window's scan
// entries follow, Cancel keeps the change, and the next start reads them. A test scan from the
// profile dialog is shown in its preview and changes neither the profile nor the patient.
TEST_F(WindowScanTest, TheScannerPageEditsTheProfilesTheWindowOffersAndTheNextStartReads)
{
    StartWindow();
    WriteScannerDefs();
    RestartProgram();
    OpenNewPatient("S12");
    const auto scanFilm = [&](int Expected) {
        threads = orbenta::testing::ThreadCount();
        window->findChild<QMenu*>("ScanMenu")->actions().at(Expected == 1 ? 0 : 1)->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == Expected || !boxes.empty(); },
                                       std::chrono::seconds(60)));
        EXPECT_EQ(window->PhotoList()->Count(), Expected) << FirstBox();
    };
    scanFilm(1);
    const auto rows = [](const QListWidget* List) {
        std::vector<std::string> texts;
        for (int i = 0; i < List->count(); ++i) texts.push_back(List->item(i)->text().toStdString());
        return texts;
    };
    bool shown = window_flow_test::WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); }, [&](TConfigDevForm& Form) {
        Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("ScannerDefsPage"));
        EXPECT_EQ(Form.OptionsNb->tabText(Form.OptionsNb->currentIndex()), "Scanners");
        EXPECT_EQ(rows(Form.ScannerDefsLb), (std::vector<std::string>{"Film: Gray 8bpp 200dpi", "Paper: Col 24bpp 100dpi"}));

        // A new profile from the template, named in its dialog.
        EXPECT_TRUE(window_flow_test::WithModalForm<TScannerDefDlg>([&] { Form.ScannerDefAddBtn->click(); }, [](TScannerDefDlg& Dialog) {
            EXPECT_EQ(Dialog.windowTitle(), "Edit scanner profile");
            EXPECT_EQ(Dialog.NameEdit->text(), "untitled");
            Dialog.NameEdit->setText("Ceph");
            Dialog.ScannerNameCb->setEditText("test:0");
            Dialog.PixelTypeCb->setCurrentIndex(2);
            Dialog.ResolutionEdit->setText("150");
        }, "OKBtn"));
        EXPECT_EQ(rows(Form.ScannerDefsLb), (std::vector<std::string>{"Ceph: Col 24bpp 150dpi", "Film: Gray 8bpp 200dpi",
                                                                      "Paper: Col 24bpp 100dpi"}));
        EXPECT_EQ(Form.ScannerDefsLb->currentRow(), 0);
        EXPECT_EQ(Captions(window->findChild<QMenu*>("ScanMenu")),
                  (std::vector<std::string>{"Ceph: Col 24bpp 150dpi", "Film: Gray 8bpp 200dpi", "Paper: Col 24bpp 100dpi"}));

        // A test scan of Film, then Cancel: shown in the preview, nothing stored or changed.
        Form.ScannerDefsLb->setCurrentRow(1);
        EXPECT_TRUE(window_flow_test::WithModalForm<TScannerDefDlg>([&] { Form.ScannerDefEditBtn->click(); }, [&](TScannerDefDlg& Dialog) {
            threads = orbenta::testing::ThreadCount();
            Dialog.ResolutionEdit->setText("50");
            Dialog.TestScanBtn->click();
            ASSERT_TRUE(ProcessEventsUntil(
                [&] {
                    return !boxes.empty() ||
                           (Dialog.Preview() != nullptr && Dialog.Preview()->bitmapwindow->GetOrgDibHandle() != nullptr);
                },
                std::chrono::seconds(60)));
            ASSERT_TRUE(boxes.empty()) << FirstBox();
            EXPECT_TRUE(Dialog.Preview()->PhotoData().Notes.starts_with("50, 50 dpi  w,h=")) << Dialog.Preview()->PhotoData().Notes;
        }, "CancelBtn"));
        EXPECT_EQ(rows(Form.ScannerDefsLb)[1], "Film: Gray 8bpp 200dpi");
        EXPECT_EQ(window->PhotoList()->Count(), 1);

        // Paper goes without a question; the row after it stays selected.
        Form.ScannerDefsLb->setCurrentRow(2);
        Form.ScannerDefDelBtn->click();
        EXPECT_EQ(rows(Form.ScannerDefsLb), (std::vector<std::string>{"Ceph: Col 24bpp 150dpi", "Film: Gray 8bpp 200dpi"}));
        EXPECT_EQ(Form.ScannerDefsLb->currentRow(), 1);
    }, "CancelBtn");
    ASSERT_TRUE(shown);
    EXPECT_EQ(Captions(window->findChild<QMenu*>("ScanMenu")),
              (std::vector<std::string>{"Ceph: Col 24bpp 150dpi", "Film: Gray 8bpp 200dpi"}));
    EXPECT_EQ(Item("DocScanBtn")->toolTip().toStdString(), "Ceph: Col 24bpp 150dpi");

    // The window's scans come to the window again after the dialog's test scan.
    scanFilm(2);

    RestartProgram();
    EXPECT_EQ(Captions(window->findChild<QMenu*>("ScanMenu")),
              (std::vector<std::string>{"Ceph: Col 24bpp 150dpi", "Film: Gray 8bpp 200dpi"}));
}

// The X-ray input form offers the profiles of the input form: a scan with one of them arrives in
// the form, turned and gray as the profile says, and waits there; the main window stores nothing.
// Closing the form closes the scanner window a profile kept open but leaves the scanner open.
TEST_F(WindowScanTest, TheInputFormScansWithItsOwnProfilesIntoTheForm)
{
    StartWindow();
    WriteScannerDefs();
    RestartProgram();
    OpenNewPatient("S13");
    const auto scanInto = [&](TInputFormMx& Form, QAction* Entry) {
        threads = orbenta::testing::ThreadCount();
        Entry->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown() || !boxes.empty(); }, std::chrono::seconds(60)));
        ASSERT_TRUE(boxes.empty()) << FirstBox();
    };
    const bool shown = window_flow_test::WithModalForm<TInputFormMx>(
        [&] { window->Components().Xray().Manager().ShowInputForm(0, 0); },
        [&](TInputFormMx& Form) {
            // Both profiles are offered here: a drop-down on the button, the submenu in the image menu.
            QAction* button = Form.findChild<QAction*>("ScanBtn");
            ASSERT_NE(nullptr, button);
            ASSERT_NE(nullptr, button->menu());
            EXPECT_EQ(Captions(button->menu()),
                      (std::vector<std::string>{"Film: Gray 8bpp 200dpi", "Paper: Col 24bpp 100dpi"}));
            Form.ImageMenuClick();
            auto* menu = Form.findChild<QMenu*>("ScanMenu");
            EXPECT_TRUE(menu->menuAction()->isVisible());
            EXPECT_TRUE(menu->menuAction()->isEnabled());
            EXPECT_FALSE(Form.findChild<QAction*>("ScanItem")->isVisible());
            EXPECT_TRUE(button->isEnabled());

            scanInto(Form, button->menu()->actions().at(0));
            const TGrayPicture scanned = Scanimage(200);
            {
                TLockedBlock shownDib(Form.ShownDib());
                EXPECT_EQ(DibWidth(shownDib.Data()), scanned.Height);
                EXPECT_EQ(DibHeight(shownDib.Data()), scanned.Width);
                EXPECT_EQ(DibBitCount(shownDib.Data()), 8);
            }
            EXPECT_EQ(window->PhotoList()->Count(), 0) << "the scan waits in the form";

            // Paper keeps its scanner window open; the form's close closes that window.
            Form.CloseImageBtnClick();
            answers = {mrYes, mrYes};
            scanInto(Form, menu->actions().at(1));
            EXPECT_EQ(TOb3TwainManager::Instance().State(), TTwainState::tsSourceEnabled);
        },
        "CloseBtn");
    ASSERT_TRUE(shown);
    EXPECT_EQ(TOb3TwainManager::Instance().State(), TTwainState::tsSourceOpen);
    EXPECT_EQ(window->PhotoList()->Count(), 0);

    // The window's own scans come to the window again.
    boxes.clear();
    threads = orbenta::testing::ThreadCount();
    window->findChild<QMenu*>("ScanMenu")->actions().at(0)->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == 1 || !boxes.empty(); },
                                   std::chrono::seconds(60)));
    EXPECT_EQ(window->PhotoList()->Count(), 1) << FirstBox();
}

}  // namespace
}  // namespace orbenta
