// The CT page with the CT drivers the program finds in its own folder (test drivers built as
// shared libraries, which list the recordings of a patient folder's table and record what they
// are asked): the list kept in step over rescans, and the commands enabled by the selected
// recording's driver, its capability bits and the user's roles.
#include "app/mainwindow/CtViewPage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <fstream>
#include <functional>
#include <set>

#include "acquisition/ct/tests/CtTestSupport.h"
#include "app/mainwindow/PatientHolds.h"
#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/DateTime.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using testing_support::TTempFolder;

class TPageHost : public ICtPageHost {
public:
    bool IsFunctionAllowed(int32_t Function) override { return Allowed.count(Function) > 0; }
    bool IsFunctionAllowedForDate(int32_t Function, TDateTime Date) override
    {
        return Allowed.count(Function) > 0 && Date >= OwnFrom;
    }
    bool IsPatientOpen() override { return PatientOpen; }
    bool HasImageOfId(const std::string& ImageId) override { return Images.count(ImageId) > 0; }
    bool IsApplyingOptions() override { return ApplyingOptions; }
    void WriteDefaultCtPlugIndex(int32_t Index) override { StoredIndex = Index; }
    void WriteDefaultPackCt(bool Pack) override { StoredPack.push_back(Pack); }
    IConfigLink* ConfigLink() override { return nullptr; }
    void ForgetCtOpenFailure() override { ++Forgotten; }
    void UpdateStatusViewButtons() override {}
    // With HoldRecord set, the hold is taken and let go as lines of that file (a probe's record
    // of its calls, so that the lines show what ran while the patient was held).
    std::shared_ptr<TPatientHold> HoldPatient(const std::string& Driver) override
    {
        if (HoldRecord.empty()) return nullptr;
        std::ofstream(HoldRecord, std::ios::app) << "hold " << Driver << "\n";
        return std::shared_ptr<TPatientHold>(new TPatientHold(Driver, {}), [file = HoldRecord](TPatientHold* Hold) {
            std::ofstream(file, std::ios::app) << "release\n";
            delete Hold;
        });
    }

    std::set<int32_t> Allowed{2000, 3000, 3002, 3006, 3030, 3031, 4005, 5001};
    std::set<std::string> Images;
    TDateTime OwnFrom = 0;
    bool PatientOpen = true, ApplyingOptions = false;
    int32_t StoredIndex = -1;
    std::vector<bool> StoredPack;
    int Forgotten = 0;
    std::string HoldRecord;
};

// The driver of the first probe ("Probe CT", every capability) lists recordings.txt of the
// patient folder, the second ("Probe import CT", only its own import dialog) imports-recordings.txt.
class CtViewPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::TestApp(); }
    void SetUp() override
    {
        // The program's English texts, as the program has them loaded before its window.
        if (!GlobalLangManager->IsActive()) {
            GlobalLangManager->SetLangId(9);
            GlobalLangManager->AddResourceSection("glob", HInstance());
            GlobalLangManager->SetActive(true);
            activatedTexts = true;
        }
        page = std::make_unique<TCtViewPage>(host);
        page->Manager().LoadDrivers();
        ASSERT_EQ(2, page->Manager().Drivers().Count()) << "the program's folder holds the two probe drivers";
        page->Manager().OpenPatient(patient.Path().string());
    }
    void TearDown() override
    {
        page.reset();
        if (activatedTexts) GlobalLangManager->SetActive(false);
    }
    // Folder name, description and date-time per recording.
    void List(const std::string& File, const std::vector<std::pair<std::string, TDateTime>>& Recordings)
    {
        std::ofstream list(patient.PathOf(File));
        for (const auto& [name, when] : Recordings) list << name << "\tScan " << name << "\t0\t" << when << "\n";
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < page->CtViewListbox->count(); ++i) rows.push_back(page->CtViewListbox->GetItem(i)->GetFolderName());
        return rows;
    }
    std::string Selected() const
    {
        const IntfPtr<ICtRecording> selected = page->SelectedRecording();
        return selected ? selected->GetFolderName() : "";
    }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        std::ifstream record(patient.PathOf("calls.txt"));
        for (std::string line; std::getline(record, line);) calls.push_back(line);
        return calls;
    }
    ICtDriver* Full() const { return page->Manager().Drivers()[0].Driver(); }

    TCoreTestDouble core;
    TPageHost host;
    TTempFolder patient{"ctpage"};
    std::unique_ptr<TCtViewPage> page;
    bool activatedTexts = false;
};

TEST_F(CtViewPageTest, ARescanKeepsSelectionAndPlacesByDateDropsTheVanishedAndAddsTheNew)
{
    List("recordings.txt", {{"r3", 46001}, {"r1", 46003}, {"r2", 46002}});
    page->Manager().ScanRecordings();
    EXPECT_EQ((std::vector<std::string>{"r1", "r2", "r3"}), Rows()) << "newest first";
    EXPECT_EQ("r1", Selected()) << "nothing was selected: the first";
    page->CtViewListbox->setCurrentRow(1);

    List("recordings.txt", {{"r4", 46004}, {"r3", 46001}, {"r2", 46002}});
    List("imports-recordings.txt", {{"s1", 46000}});
    page->Manager().ScanRecordings();
    EXPECT_EQ((std::vector<std::string>{"r4", "r2", "r3", "s1"}), Rows());
    EXPECT_EQ("r2", Selected());
    // The rows hold the objects of the new scan.
    EXPECT_EQ(page->Manager().FindRecording(Full(), "r2"), page->CtViewListbox->GetItem(1));

    List("recordings.txt", {{"r3", 46001}, {"r4", 46004}});
    page->Manager().ScanRecordings();
    EXPECT_EQ((std::vector<std::string>{"r4", "r3", "s1"}), Rows());
    EXPECT_EQ("r4", Selected()) << "the selected recording vanished: the first";

    page->Manager().PatientClosed();
    EXPECT_TRUE(Rows().empty());
}

struct TStateCase {
    const char* Name;
    const char* Driver;        // the selected recording's driver, "" for no selection
    std::set<int32_t> Denied;  // role functions refused
    bool Packed;
    // Expected: open, delete, pack, browse, export visible, import, acquire, configure
    bool Open, Delete, Pack, Browse, Export, Import, Acquire, Configure;
};

TEST_F(CtViewPageTest, CommandStatesFollowTheDriversBitsAndTheRoles)
{
    List("recordings.txt", {{"a1", 46000}});
    List("imports-recordings.txt", {{"b1", 45999}});
    page->Manager().ScanRecordings();
    ASSERT_EQ((std::vector<std::string>{"a1", "b1"}), Rows());
    page->CtViewListbox->setCurrentRow(0);
    page->Manager().PackSelected(true);
    const TStateCase cases[] = {
        {"full driver, every right", "A", {}, true, true, true, true, true, true, true, true, true},
        {"driver without delete, a role that may delete all", "B", {}, false, true, false, false, false, false, true, true, true},
        {"no open right", "A", {2000}, true, false, true, true, true, true, true, true, true},
        {"delete only for own dates, old recording", "A", {3002}, true, true, false, true, true, true, true, true, true},
        {"no configuration right", "A", {4005}, true, true, true, false, true, true, true, true, false},
        {"no export or browse", "A", {3006, 5001}, true, true, true, true, false, false, true, true, true},
        {"no recording selected", "", {}, false, false, false, false, false, false, true, true, true},
    };
    host.OwnFrom = 47000;  // a1 and b1 are older
    for (const TStateCase& c : cases) {
        SCOPED_TRACE(c.Name);
        host.Allowed = {2000, 3000, 3002, 3006, 3030, 3031, 4005, 5001};
        for (int32_t f : c.Denied) host.Allowed.erase(f);
        page->CtViewDriverCb->setCurrentIndex(0);
        page->CtViewListbox->setCurrentRow(std::string(c.Driver) == "A" ? 0 : std::string(c.Driver) == "B" ? 1 : -1);
        page->UpdateCtPageState();
        EXPECT_EQ(c.Open, page->CtViewOpenBtn->isEnabled());
        EXPECT_EQ(c.Delete, page->CtViewDeleteBtn->isEnabled());
        EXPECT_EQ(c.Pack, page->CtViewPackedBtn->isEnabled());
        EXPECT_EQ(c.Pack, page->CtViewPackNewCk->isEnabled());
        EXPECT_EQ(c.Packed, page->CtViewPackedBtn->isChecked());
        EXPECT_EQ(!c.Packed, page->CtViewUnpackedBtn->isChecked());
        EXPECT_EQ(c.Browse, page->CtViewBrowseBtn->isEnabled());
        EXPECT_EQ(c.Export, !page->ExportCtBtn->isHidden());
        EXPECT_EQ(c.Import, page->CtViewImportBtn->isEnabled());
        EXPECT_EQ(c.Acquire, page->AcquireCtBtn->isEnabled());
        EXPECT_EQ(c.Configure, page->CtPlugConfigurationBtn->isEnabled());
    }

    // The import and new commands need an open patient and a driver that can; none without a driver.
    page->CtViewDriverCb->setCurrentIndex(1);
    EXPECT_TRUE(page->CtViewImportBtn->isEnabled()) << "its own import dialog imports too";
    EXPECT_FALSE(page->AcquireCtBtn->isEnabled());
    host.PatientOpen = false;
    page->UpdateCtPageState();
    EXPECT_FALSE(page->CtViewImportBtn->isEnabled());
    page->CtViewDriverCb->setCurrentIndex(-1);
    EXPECT_FALSE(page->CtPlugConfigurationBtn->isEnabled());
    EXPECT_FALSE(page->CtPlugConfigurationItem->isEnabled());
    EXPECT_FALSE(page->CtLocalsettingsItem->isChecked());
}

TEST_F(CtViewPageTest, TheButtonsActOnTheSelectedRecordingThroughItsDriver)
{
    List("recordings.txt", {{"a1", 46001}, {"a2", 46000}});
    std::filesystem::create_directory(patient.PathOf("a2"));
    testing_support::TDesktopOpenerRecorder desktop;
    page->Manager().ScanRecordings();
    page->CtViewDriverCb->setCurrentIndex(0);
    page->CtViewListbox->setCurrentRow(1);
    QTest::mouseClick(page->CtViewOpenBtn, Qt::LeftButton);
    QTest::mouseClick(page->CtViewBrowseBtn, Qt::LeftButton);
    EXPECT_EQ(std::vector<std::string>{QUrl::fromLocalFile(QString::fromStdString(patient.PathOf("a2"))).toString().toStdString()},
              desktop.WaitFor(1))
        << "the recording's folder, shown by the desktop";
    page->CtViewPackNewCk->setChecked(true);
    QTest::mouseClick(page->AcquireCtBtn, Qt::LeftButton);
    EXPECT_EQ((std::vector<std::string>{"a1", "a2", "Taken3"}), Rows()) << "the taken recording is listed by its date";
    EXPECT_EQ("a2", Selected());
    QTest::mouseClick(page->CtViewPackedBtn, Qt::LeftButton);
    EXPECT_TRUE(page->CtViewPackedBtn->isChecked());
    EXPECT_EQ((std::vector<std::string>{"open a2", "take 0", "pack a2 on"}), Calls());
    EXPECT_EQ(0, host.StoredIndex) << "choosing the driver stores its index";
    EXPECT_EQ((std::vector<bool>{true}), host.StoredPack);

    // Options being applied do not write the check back.
    host.ApplyingOptions = true;
    page->CtViewPackNewCk->setChecked(false);
    EXPECT_EQ(1u, host.StoredPack.size());

    // Deleting asks twice; OK to both deletes and the list follows.
    {
        TMessageBoxRecorder answers(mrOk);
        QTest::mouseClick(page->CtViewDeleteBtn, Qt::LeftButton);
        ASSERT_EQ(2u, answers.Count());
        EXPECT_NE(std::string::npos, answers.Boxes()[0].Text.find("Scan a2 " + FormatDateTime("c", 46000)))
            << answers.Boxes()[0].Text;
        EXPECT_EQ(TMsgDlgBtn::mbCancel, *answers.Boxes()[0].DefaultButton);
        EXPECT_EQ("Are you absolutely sure?", answers.Boxes()[1].Text);
    }
    EXPECT_EQ("delete a2", Calls().back());
    EXPECT_EQ((std::vector<std::string>{"a1", "Taken3"}), Rows());

    // Without a patient the import and the export report it.
    page->Manager().PatientClosed();
    QTest::mouseClick(page->CtViewImportBtn, Qt::LeftButton);
    EXPECT_EQ(std::vector<std::string>{"CtView: no patient selected."}, core.LogsAt(3));
    QTest::mouseClick(page->ExportCtBtn, Qt::LeftButton);
    EXPECT_EQ(std::vector<std::string>(2, "CtView: no patient selected."), core.LogsAt(3));
}

// Every command that hands the open patient to a driver (its viewer, its acquisition, its import,
// a module's request) holds the patient for as long as the driver works.
TEST_F(CtViewPageTest, TheDriverWorksOnTheOpenPatientOnlyWhileTheWindowHoldsIt)
{
    List("recordings.txt", {{"a1", 46001}});
    page->Manager().ScanRecordings();
    const struct {
        const char* Name;
        int Driver;
        const char* Record;
        std::function<void()> Run;
        std::vector<std::string> Calls;
    } cases[] = {
        {"open", 0, "calls.txt", [&] { QTest::mouseClick(page->CtViewOpenBtn, Qt::LeftButton); },
         {"hold Probe CT", "open a1", "release"}},
        {"acquire", 0, "calls.txt", [&] { QTest::mouseClick(page->AcquireCtBtn, Qt::LeftButton); },
         {"hold Probe CT", "take 0", "release"}},
        {"a module's acquisition", 0, "calls.txt", [&] { page->Manager().TakeRecording("PROBE", 7); },
         {"hold Probe CT", "take 7", "release"}},
        {"a module's recording", 0, "calls.txt", [&] { page->Manager().ImportCtRecording("PROBE", "/in/CT5"); },
         {"hold Probe CT", "import /in/CT5", "release"}},
        {"the driver's import dialog", 1, "imports-calls.txt",
         [&] { QTest::mouseClick(page->CtViewImportBtn, Qt::LeftButton); },
         {"hold Probe import CT", "import files", "release"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(patient.PathOf("calls.txt"));
        std::filesystem::remove(patient.PathOf("imports-calls.txt"));
        page->CtViewDriverCb->setCurrentIndex(c.Driver);
        page->CtViewListbox->setCurrentRow(0);
        host.HoldRecord = patient.PathOf(c.Record);
        c.Run();
        std::vector<std::string> calls;
        std::ifstream record(host.HoldRecord);
        for (std::string line; std::getline(record, line);) calls.push_back(line);
        EXPECT_EQ(c.Calls, calls);
    }
}

TEST_F(CtViewPageTest, TakingARecordingByAnUnknownIdIsReported)
{
    TMessageBoxRecorder boxes;
    EXPECT_TRUE(page->Manager().TakeRecording("probe", 2));
    EXPECT_EQ((std::vector<std::string>{"take 2"}), Calls());
    EXPECT_EQ((std::vector<std::string>{"Taken1"}), Rows());
    EXPECT_FALSE(page->Manager().TakeRecording("Z", 0));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Error taking CT recording: unknown CTID 'Z'", boxes.Boxes()[0].Text);
    page->Manager().PatientClosed();
    EXPECT_THROW(page->Manager().TakeRecording("PROBE", 0), Exception);
}

TEST_F(CtViewPageTest, TwoDImagesThePatientHasAreNotCounted)
{
    EXPECT_EQ(1, page->Manager().Get2DImageCount());
    host.Images = {"probe-2d"};
    EXPECT_EQ(0, page->Manager().Get2DImageCount());
}

TEST(CtViewPageStart, TheFirstDriverOfTheProgramsFolderIsChosen)
{
    testing::TestApp();
    TPageHost host;
    TCtViewPage page(host);
    page.Manager().LoadDrivers();
    ASSERT_EQ(2, page.CtViewDriverCb->count());
    EXPECT_EQ("Probe CT", page.CtViewDriverCb->itemText(0).toStdString());
    EXPECT_EQ(0, page.CtViewDriverCb->currentIndex());
    EXPECT_TRUE(page.AcquireCtBtn->isEnabled());
}

}  // namespace
}  // namespace orbenta
