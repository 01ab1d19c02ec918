// The CT page with CT drivers that answer from tables: the list kept in step over rescans, and the
// commands enabled by the selected recording's driver, its capability bits and the user's roles.
#include "app/mainwindow/CtViewPage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <map>
#include <set>

#include "foundation/testing/CoreTestDouble.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

class TTableRecording : public ICtRecording {
public:
    TTableRecording(ICtDriver* Driver, std::string Id, TDateTime Date, bool Packed = false)
        : driver_(Driver), id_(std::move(Id)), date_(Date), packed_(Packed)
    {
    }
    ICtDriver* Driver() override { return driver_; }
    std::string Id() override { return id_; }
    std::string FolderName() override { return id_; }
    std::string Caption() override { return id_ + (packed_ ? " (packed)" : ""); }
    TDateTime Date() override { return date_; }
    bool IsPacked() override { return packed_; }
    void Pack(bool Pack) override { packed_ = Pack; }

private:
    ICtDriver* driver_;
    std::string id_;
    TDateTime date_;
    bool packed_;
};

// Finds the recordings listed in Found; records the commands it gets.
class TTableDriver : public ICtDriver {
public:
    TTableDriver(std::string Id, uint32_t Bits, bool Export = false) : id_(std::move(Id)), bits_(Bits), export_(Export) {}
    std::string Id() override { return id_; }
    std::string Name() override { return "Driver " + id_; }
    uint32_t Capabilities() override { return bits_; }
    bool KeepsLocalSettings() override { return LocalSettings; }
    bool CanExport() override { return export_; }
    std::vector<TCtRecordingPtr> FindRecordings(const std::string&) override
    {
        std::vector<TCtRecordingPtr> found;
        for (const std::string& id : Found)
            found.push_back(std::make_shared<TTableRecording>(this, id, Dates.count(id) ? Dates[id] : 46000, Packed.count(id) > 0));
        return found;
    }
    void OpenRecording(ICtRecording& R, bool WithImport) override { Calls.push_back("open " + R.Id() + (WithImport ? " import" : "")); }
    void DeleteRecording(ICtRecording& R) override
    {
        Calls.push_back("delete " + R.Id());
        std::erase(Found, R.Id());
    }
    void ImportRecording(const std::string& Folder, void*) override { Calls.push_back("import " + Folder); }
    void TakeRecording(const std::string& Folder, int32_t Parameter, bool PackNew) override
    {
        Calls.push_back("take " + Folder + " " + std::to_string(Parameter) + (PackNew ? " packed" : ""));
    }
    void ShowInExplorer(ICtRecording& R) override { Calls.push_back("browse " + R.Id()); }
    void Configure(void*) override { Calls.push_back("configure"); }

    std::vector<std::string> Found;
    std::map<std::string, TDateTime> Dates;
    std::set<std::string> Packed;
    std::vector<std::string> Calls;
    bool LocalSettings = false;

private:
    std::string id_;
    uint32_t bits_;
    bool export_;
};

class TPageHost : public ICtPageHost {
public:
    bool IsFunctionAllowed(int32_t Function) override { return Allowed.count(Function) > 0; }
    bool IsFunctionAllowedForDate(int32_t Function, TDateTime Date) override
    {
        return Allowed.count(Function) > 0 && Date >= OwnFrom;
    }
    bool IsPatientOpen() override { return PatientOpen; }
    bool IsApplyingOptions() override { return ApplyingOptions; }
    void WriteDefaultCtPlugIndex(int32_t Index) override { StoredIndex = Index; }
    void WriteDefaultPackCt(bool Pack) override { StoredPack.push_back(Pack); }
    bool ToggleLocalSettings(ICtDriver&) override { return LocalNow = !LocalNow; }
    void ForgetCtOpenFailure() override { ++Forgotten; }
    void UpdateStatusViewButtons() override {}

    std::set<int32_t> Allowed{2000, 3000, 3002, 3006, 3030, 3031, 4005, 5001};
    TDateTime OwnFrom = 0;
    bool PatientOpen = true, ApplyingOptions = false, LocalNow = false;
    int32_t StoredIndex = -1;
    std::vector<bool> StoredPack;
    int Forgotten = 0;
};

class CtViewPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing::TestApp();
    }
    void SetUp() override
    {
        page = std::make_unique<TCtViewPage>(host);
        page->Manager().Drivers() = {full, limited};
        page->Manager().LoadDriverList();
        page->Manager().OpenPatient("/data/1/P7");
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < page->CtViewListbox->count(); ++i) rows.push_back(page->CtViewListbox->item(i)->text().toStdString());
        return rows;
    }
    std::string Selected() const
    {
        const auto* item = page->CtViewListbox->currentItem();
        return item ? item->text().toStdString() : "";
    }

    TCoreTestDouble core;
    TPageHost host;
    std::shared_ptr<TTableDriver> full = std::make_shared<TTableDriver>("A", 0x3F, true);
    std::shared_ptr<TTableDriver> limited = std::make_shared<TTableDriver>("B", CtCanImportFiles);
    std::unique_ptr<TCtViewPage> page;
};

TEST_F(CtViewPageTest, ARescanKeepsPlacesAndSelectionDropsTheVanishedAndAppendsTheNew)
{
    full->Found = {"r1", "r2", "r3"};
    page->Manager().ScanRecordings();
    EXPECT_EQ((std::vector<std::string>{"r1", "r2", "r3"}), Rows());
    EXPECT_EQ("r1", Selected()) << "nothing was selected: the first";
    page->CtViewListbox->setCurrentRow(1);

    full->Found = {"r4", "r3", "r2"};
    limited->Found = {"s1"};
    page->Manager().ScanRecordings();
    EXPECT_EQ((std::vector<std::string>{"r2", "r3", "r4", "s1"}), Rows());
    EXPECT_EQ("r2", Selected());
    // The rows hold the objects of the new scan.
    EXPECT_EQ(page->Manager().FindRecording(full.get(), "r2"), page->RecordingAt(0));

    full->Found = {"r3", "r4"};
    page->Manager().ScanRecordings();
    EXPECT_EQ((std::vector<std::string>{"r3", "r4", "s1"}), Rows());
    EXPECT_EQ("r3", Selected()) << "the selected recording vanished: the first";

    page->Manager().ClearPatient();
    page->Manager().ScanRecordings();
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
    full->Found = {"a1"};
    full->Packed = {"a1"};
    limited->Found = {"b1"};
    const TStateCase cases[] = {
        {"full driver, every right", "A", {}, true, true, true, true, true, true, true, true, true},
        {"driver without delete, a role that may delete all", "B", {}, false, true, false, false, false, false, true, true, true},
        {"no open right", "A", {2000}, true, false, true, true, true, true, true, true, true},
        {"delete only for own dates, old recording", "A", {3002}, true, true, false, true, true, true, true, true, true},
        {"no configuration right", "A", {4005}, true, true, true, false, true, true, true, true, false},
        {"no export or browse", "A", {3006, 5001}, true, true, true, true, false, false, true, true, true},
        {"no recording selected", "", {}, false, false, false, false, false, false, true, true, true},
    };
    page->Manager().ScanRecordings();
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
    EXPECT_TRUE(page->CtViewImportBtn->isEnabled()) << "bit 4 imports too";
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
    full->Found = {"a1", "a2"};
    page->Manager().ScanRecordings();
    page->CtViewDriverCb->setCurrentIndex(0);
    page->CtViewListbox->setCurrentRow(1);
    QTest::mouseClick(page->CtViewOpenBtn, Qt::LeftButton);
    QTest::mouseClick(page->CtViewBrowseBtn, Qt::LeftButton);
    page->CtViewPackNewCk->setChecked(true);
    QTest::mouseClick(page->AcquireCtBtn, Qt::LeftButton);
    QTest::mouseClick(page->CtViewPackedBtn, Qt::LeftButton);
    EXPECT_EQ("a2 (packed)", Selected());
    EXPECT_TRUE(page->CtViewPackedBtn->isChecked());
    EXPECT_EQ((std::vector<std::string>{"open a2", "browse a2", "take /data/1/P7 0 packed"}), full->Calls);
    EXPECT_EQ(0, host.StoredIndex) << "choosing the driver stores its index";
    EXPECT_EQ((std::vector<bool>{true}), host.StoredPack);

    // Options being applied do not write the check back.
    host.ApplyingOptions = true;
    page->CtViewPackNewCk->setChecked(false);
    EXPECT_EQ(1u, host.StoredPack.size());

    // Deleting asks first; Yes deletes and the list follows.
    {
        TMessageBoxRecorder answers(mrYes);
        QTest::mouseClick(page->CtViewDeleteBtn, Qt::LeftButton);
        ASSERT_EQ(1u, answers.Count());
        EXPECT_EQ("Are you absolutely sure?", answers.Boxes()[0].Text);
    }
    EXPECT_EQ((std::vector<std::string>{"a1"}), Rows());

    // Without a patient the import reports it.
    page->Manager().ClearPatient();
    page->Manager().ScanRecordings();
    QTest::mouseClick(page->CtViewImportBtn, Qt::LeftButton);
    EXPECT_EQ(std::vector<std::string>{"CtView: no patient selected."}, core.LogsAt(3));
}

TEST_F(CtViewPageTest, TakingARecordingByAnUnknownIdIsReported)
{
    EXPECT_TRUE(page->Manager().TakeRecording("B", 2));
    EXPECT_EQ((std::vector<std::string>{"take /data/1/P7 2"}), limited->Calls);
    EXPECT_FALSE(page->Manager().TakeRecording("Z", 0));
    EXPECT_EQ(std::vector<std::string>{"Error taking CT recording: unknown CTID 'Z'"}, core.LogsAt(3));
    page->Manager().ClearPatient();
    EXPECT_THROW(page->Manager().TakeRecording("A", 0), Exception);
}

TEST(CtViewPageStart, WithExactlyOneDriverItIsSelected)
{
    testing::TestApp();
    TPageHost host;
    TCtViewPage page(host);
    page.Manager().Drivers() = {std::make_shared<TTableDriver>("A", CtCanTakeRecording)};
    page.Manager().LoadDriverList();
    EXPECT_EQ(0, page.CtViewDriverCb->currentIndex());
    EXPECT_TRUE(page.AcquireCtBtn->isEnabled());
}

}  // namespace
}  // namespace orbenta
