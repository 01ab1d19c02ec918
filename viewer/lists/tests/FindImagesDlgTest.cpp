/*
 * Runs the image search dialog on a test database and checks which images it lists, when it reads
 * the database again and when it filters the rows in memory. Tests put the starting choices in the
 * static LastState, Run drives the open dialog, and Shown returns the listed IDs for comparison.
 * Because all dialogs share LastState, SetUp resets it before each test. The last test covers the
 * separate date range dialog, which needs no images.
 */
#include "viewer/lists/FindImagesDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <set>

#include "foundation/util/RecordKeys.h"
#include "viewer/lists/ClinicImagesListView.h"
#include "viewer/lists/DateTimeDlg.h"
#include "viewer/lists/tests/ClinicImagesFixture.h"

namespace orbenta::testing {
namespace {

class FindImagesDlgTest : public ClinicImagesTest {
protected:
    void SetUp() override
    {
        ClinicImagesTest::SetUp();
        // These ten images come on top of the 41 added below, which gives the 51 that the test of
        // the full range expects.
        MakeImages(10);
        // Image 2000 + k was created k days before today at 00:00:00, from 0 to 40 days.
        AddImages("with recursive r (k) as (select 0 from RDB$DATABASE union all select k + 1 from r where k < 40)"
                  " select 2000 + k, 3, 100 + k, cast(dateadd(-k day to current_date) as timestamp), 150, 0, false"
                  " from r");
        TFindImagesForm::LastState() = {};
    }
    // Select supplies the seven columns in the order of the insert, either as a query or as a
    // values clause. The connection is closed around the insert and opened again afterwards, so a
    // dialog that is already open can go on reading through it.
    void AddImages(const std::string& Select)
    {
        connection->SetActive(false);
        Exec("insert into IMAGE (IMAGEID, PATIENTID, VNUMBER, CREATEDTIME, POCKETINDEX, FLAGS, IMAGEDELETED) " +
             Select);
        connection->SetConnected(true);
    }
    // The image is stamped at midnight, so it falls on the first instant of its day and tests the
    // lower edge of a range. Its ID serves as its number as well.
    void AddImageDaysAgo(int Id, int Days)
    {
        AddImages("values (" + std::to_string(Id) + ", 4, " + std::to_string(Id) + ", dateadd(" +
                  std::to_string(-Days) + " day to cast(current_date as timestamp)), 150, 0, false)");
    }
    // Runs the dialog for the clinic; Steps runs once it is shown, then the dialog is closed.
    void Run(TFindImagesForm& Dialog, int32_t ClinicID, const std::function<void()>& Steps)
    {
        // Queued before Execute, which blocks; the steps then run inside the event loop of the
        // dialog. They wait for the first load, as the list is not complete before that.
        QTimer::singleShot(0, &Dialog, [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog.ImageList->LastLoadComplete(); }));
            Steps();
            Dialog.done(QDialog::Rejected);
        });
        Dialog.Execute(ClinicID);
    }
    // Collected as a set, so the checks do not depend on the sort order of the list. The IDs lose
    // their padding to match the plain numbers of Ids.
    static std::set<std::string> Shown(TFindImagesForm& Dialog)
    {
        std::set<std::string> ids;
        for (int row = 0; row < Dialog.ImageList->ShownCount(); ++row)
            ids.insert(UnpadIdKey(Dialog.ImageList->ShownItem(row)->ImageID));
        return ids;
    }
    // Both ends count: Ids(0, 7) is 2000 to 2007, eight images.
    static std::set<std::string> Ids(int First, int Last)
    {
        std::set<std::string> ids;
        for (int k = First; k <= Last; ++k) ids.insert(std::to_string(2000 + k));
        return ids;
    }
};

TEST_F(FindImagesDlgTest, ANarrowerRangeFiltersWhatWasReadAndAWiderOneReadsAgain)
{
    TFindImagesForm dialog(nullptr, *connection);
    // Set after the dialog was built, so it is Execute that takes over the choices. The clinic has
    // to be the one passed to Run, because another clinic starts from the defaults.
    TFindImagesForm::LastState() = {kClinic, Date(), Date() - 100, Date() + 1, rtSevenDays, ismAllImages, 0};
    Run(dialog, kClinic, [&] {
        // Seven days back and today, each from its midnight on.
        EXPECT_EQ(Ids(0, 7), Shown(dialog));
        AddImageDaysAgo(3001, 20);
        AddImageDaysAgo(3002, 3);
        // Widening the range reads the database again, so both new rows appear at once. The list
        // is checked right after the click, without waiting: 32 images of day 0 to 31 and the two
        // new ones make the 34 in the title.
        dialog.RangeRbs[rtThirtyOneDays]->click();
        std::set<std::string> expected = Ids(0, 31);
        expected.insert({"3001", "3002"});
        EXPECT_EQ(expected, Shown(dialog));
        EXPECT_EQ("Search (Images found: 34)", dialog.windowTitle().toStdString());

        // Back to seven days: filtered from memory, so a newer row is not seen until F5.
        AddImageDaysAgo(3003, 2);
        // 3002 is three days old and came in with the wider read, so it stays; 3001 is twenty days
        // old and is filtered out.
        dialog.RangeRbs[rtSevenDays]->click();
        expected = Ids(0, 7);
        expected.insert("3002");
        EXPECT_EQ(expected, Shown(dialog));
        QTest::keyClick(&dialog, Qt::Key_F5);
        expected.insert("3003");
        EXPECT_EQ(expected, Shown(dialog));
    });
}

TEST_F(FindImagesDlgTest, AllIsReadOnceAndCategoriesFilterIt)
{
    TFindImagesForm dialog(nullptr, *connection);
    TFindImagesForm::LastState() = {kClinic, Date(), Date() - 100, Date() + 1, rtAll, ismAllImages, 0};
    Run(dialog, kClinic, [&] {
        const size_t all = Shown(dialog).size();
        // Ten images of the fixture and 41 of SetUp.
        EXPECT_EQ(51u, all);
        // Everything was read, so today's rows come from memory: a row added now is not seen.
        AddImageDaysAgo(3001, 0);
        dialog.RangeRbs[rtOneDay]->click();
        EXPECT_EQ(Ids(0, 0), Shown(dialog));
        // A category click picks "Specific images"; image 3 of the fixture is the only CEPH.
        dialog.RangeRbs[rtAll]->click();
        // The images from SetUp have pocket index 150, which is a bitewing, so none of them passes
        // this category.
        dialog.CategoryCbs[1]->click();  // CEPH
        EXPECT_TRUE(dialog.SpecificImagesRb->isChecked());
        EXPECT_EQ((std::set<std::string>{"1003"}), Shown(dialog));
    });
}

TEST_F(FindImagesDlgTest, AnotherClinicStartsFromTheDefaults)
{
    // Every choice differs from the defaults, so any value taken over from the wrong clinic would
    // show below.
    TFindImagesForm::LastState() = {kClinic, Date() - 5, Date() - 50, Date() - 40, rtCustom, ismSpecificImages, 2};
    TFindImagesForm dialog(nullptr, *connection);
    Run(dialog, kOtherClinic, [&] {
        EXPECT_TRUE(dialog.RangeRbs[rtOneDay]->isChecked());
        EXPECT_TRUE(dialog.AllImagesRb->isChecked());
        EXPECT_EQ(ShortDateText(Date()), dialog.DayLabel->text().toStdString());
        EXPECT_EQ(ShortDateText(IncMonth(Date(), -12)) + " --> " + ShortDateText(Date() + 1),
                  dialog.RangeLabel->text().toStdString());
        EXPECT_EQ("Search (None)", dialog.windowTitle().toStdString());
    });
    EXPECT_EQ(kOtherClinic, TFindImagesForm::LastState().ClinicID);
    // The same clinic keeps the choices.
    TFindImagesForm::LastState().RangeType = rtAll;
    TFindImagesForm again(nullptr, *connection);
    Run(again, kOtherClinic, [&] {
        EXPECT_TRUE(again.RangeRbs[rtAll]->isChecked());
        // The one image of this clinic is not from today, which is why the one-day range above
        // found none.
        EXPECT_EQ((std::set<std::string>{"999"}), Shown(again));
    });
}

TEST_F(FindImagesDlgTest, SpaceOpensTheSelectedImageAndKeepsTheDialog)
{
    TFindImagesForm dialog(nullptr, *connection);
    // One day leaves only image 2000, so row 0 is known without relying on the sort order.
    TFindImagesForm::LastState() = {kClinic, Date(), Date() - 100, Date() + 1, rtOneDay, ismAllImages, 0};
    std::vector<std::tuple<int32_t, int32_t, std::string>> opened;
    dialog.OnOpenImage = [&](TFindImagesForm&, int32_t Clinic, int32_t VNumber, const std::string& Patient) {
        opened.emplace_back(Clinic, VNumber, UnpadIdKey(Patient));
    };
    Run(dialog, kClinic, [&] {
        QTest::keyClick(&dialog, Qt::Key_Space);  // nothing selected
        dialog.ImageList->Tree()->setCurrentIndex(dialog.ImageList->Tree()->model()->index(0, 0));
        // Sent to the tree, so the key has to open the image even when the list has the focus and
        // not the dialog itself.
        QTest::keyClick(dialog.ImageList->Tree(), Qt::Key_Space);  // where the focus is then
        EXPECT_TRUE(dialog.isVisible());
    });
    ASSERT_EQ(1u, opened.size());
    // Image 2000 has k = 0, hence number 100 + 0, and belongs to patient 3. The single entry also
    // shows that the first Space, without a selection, opened nothing.
    EXPECT_EQ(std::make_tuple(kClinic, 100, std::string("3")), opened[0]);
}

TEST_F(FindImagesDlgTest, TheDateDialogsReadTheirFieldsOnEveryWayOut)
{
    // Cancel reads the fields as OK does, so an invalid text keeps the dialog open either way. The
    // expected 1 and 2 are the starting values: one bad field leaves both dates untouched, even
    // when the other is valid. A blank field is valid and gives 0.
    const struct {
        const char* From;
        const char* To;
        bool Ok;
        bool Closes;
        TDateTime ExpectedFrom, ExpectedTo;
    } cases[] = {
        {"2024-05-01", "2024-05-03", true, true, EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 3)},
        {"  ", "2024-05-03", true, true, 0, EncodeDate(2024, 5, 3)},
        {"2024-05-01", "3rd of May", true, false, 1, 2},
        {"2024-05-01", "3rd of May", false, false, 1, 2},
        {"2024-02-30", "", false, false, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.From) + " / " + c.To);
        const size_t errorsBefore = core.LogsAt(3).size();
        TDateTimeRangeForm dialog;
        TDateTime from = 1, to = 2;
        bool stayedOpen = false;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.Fields[0]->setText(c.From);
            dialog.Fields[1]->setText(c.To);
            (c.Ok ? dialog.OkBtn : dialog.CancelBtn)->click();
            stayedOpen = dialog.isVisible();
            if (stayedOpen) {
                // Both fields are emptied because Cancel would refuse to close over the invalid
                // text again.
                dialog.Fields[1]->clear();
                dialog.Fields[0]->clear();
                dialog.CancelBtn->click();
            }
        });
        const bool result = dialog.Execute(from, to);
        EXPECT_EQ(!c.Closes, stayedOpen);
        // A refused click logs one message; the second Cancel, on empty fields, adds none.
        EXPECT_EQ(c.Closes ? 0u : 1u, core.LogsAt(3).size() - errorsBefore);
        EXPECT_EQ(c.Ok && c.Closes, result);
        EXPECT_EQ(c.ExpectedFrom, from);
        EXPECT_EQ(c.ExpectedTo, to);
    }
}

}  // namespace
}  // namespace orbenta::testing
