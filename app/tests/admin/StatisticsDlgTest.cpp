/*
 * Checks the numbers shown by the statistics dialog against SQL counts that isql makes on the same
 * database. SetUp fills the tables and passes the open connection to a controller; Run shows the
 * dialog and reads its fields, while Expected builds one query from the dialog's own class ranges.
 * Both deliver twelve texts in the same order, two totals and then an image and a patient count
 * for each of five classes, so a test can compare whole vectors. The controller is disconnected
 * while isql works and has to be connected again before the dialog counts.
 */
#include "app/admin/statistics/StatisticsDlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <sstream>

#include "foundation/base/HvxClasses.h"
#include "model/storage_api/ObDbController.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::testing {
namespace {

class StatisticsDlgTest : public fbtest::FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (2, 'Other')");
        // The recursive query counts from 1 to 40: patients 1 to 30 go to clinic 1 and 31 to 40 to
        // clinic 2.
        Exec("insert into PATIENT (PATIENTID, CLINICID)"
             " with recursive r (i) as (select 1 from RDB$DATABASE union all select i + 1 from r where i < 40)"
             " select i, iif(i > 30, 2, 1) from r");
        // Pocket indexes at and around every class edge, the uncomputed one, and a few deleted rows;
        // patient 3 has images in several classes.
        Exec("insert into IMAGE (PATIENTID, VNUMBER, POCKETINDEX, FLAGS, IMAGEDELETED)"
             " with recursive r (i) as (select 1 from RDB$DATABASE union all select i + 1 from r where i < 400)"
             " select mod(i * 7, 40) + 1, i, decode(mod(i, 13), 0, 0, 1, 9999, 2, 10000, 3, 19999, 4, 20000,"
             " 5, 20999, 6, 21000, 7, 21999, 8, 22000, 9, 22999, 10, 2147483647, 11, 23000, 150), 0, mod(i, 17) = 0"
             " from r");
        // Numbers 900 and 901 lie beyond the 400 generated images. Those already give each patient
        // ten, as 7 and 40 share no factor and i * 7 mod 40 meets every remainder once in 40
        // steps.
        Exec("insert into IMAGE (PATIENTID, VNUMBER, POCKETINDEX, FLAGS, IMAGEDELETED) values (3, 900, 21500, 0, false)");
        Exec("insert into IMAGE (PATIENTID, VNUMBER, POCKETINDEX, FLAGS, IMAGEDELETED) values (3, 901, 20500, 0, false)");
        Open();
        controller = MakeOwned<TObDbController>(&factories->Dependencies());
        // The connection moves into the controller, so the tests reach the database through the
        // controller from here on.
        controller->CheckDbProperties(std::move(connection));
        controller->SetFilesRoot(files.Path());
    }
    void TearDown() override
    {
        // The controller goes first, because it holds the connection and was built on the
        // dependencies of the base fixture's factories.
        controller.reset();
        FbBackendTest::TearDown();
    }
    // The dialog's fields once it has counted: totals, then image and patient counts per class.
    std::vector<std::string> Run(TDbConnection* Storage, int32_t ClinicID)
    {
        std::vector<std::string> fields;
        TStatisticsForm dialog(nullptr, Storage, ClinicID);
        // exec blocks until the dialog closes, so the reading is queued beforehand and runs inside
        // the dialog's own event loop.
        QTimer::singleShot(0, &dialog, [&] {
            // Keeps events running for 50 ms, so the dialog can do its counting before the fields
            // are read.
            QTest::qWait(50);
            fields.push_back(dialog.TotalPatEdit->text().toStdString());
            fields.push_back(dialog.TotalPhotoEdit->text().toStdString());
            for (size_t i = 0; i < 5; ++i) {
                fields.push_back(dialog.PhotoEdits[i]->text().toStdString());
                fields.push_back(dialog.PatEdits[i]->text().toStdString());
            }
            // Closes the dialog; without it exec would not return.
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        dialog.exec();
        return fields;
    }
    // The same numbers for each clinic, answered by isql-fb in one run.
    std::vector<std::vector<std::string>> Expected(const std::vector<int32_t>& Clinics)
    {
        std::string select;
        for (int32_t id : Clinics) {
            const std::string clinic = std::to_string(id);
            // An image's clinic is found through its patient. Nothing filters on IMAGEDELETED, so
            // the deleted rows of the fixture count as well.
            const std::string images =
                " from IMAGE I join PATIENT P on P.PATIENTID = I.PATIENTID where P.CLINICID = " + clinic;
            if (!select.empty()) select += " union all ";
            select += "select " + clinic + " as K, (select count(*) from PATIENT where CLINICID = " + clinic +
                      ") as C0, (select count(*)" + images + ") as C1";
            // C0 and C1 are the totals, so the classes start at C2 and take two columns each; five
            // classes end at C11.
            int column = 2;
            for (const auto& range : TStatisticsForm::ImageClasses()) {
                const std::string in = " and I.POCKETINDEX between " + std::to_string(range.First) + " and " +
                                       std::to_string(range.Last);
                select += ", (select count(*)" + images + in + ") as C" + std::to_string(column++);
                // A patient counts once within a class however many images it holds, but again in
                // each further class.
                select += ", (select count(distinct I.PATIENTID)" + images + in + ") as C" + std::to_string(column++);
            }
            select += " from RDB$DATABASE";
        }
        // isql opens the database file by itself, so the controller lets go of it for that time.
        controller->SetConnected(false);
        // Sorting by the first column puts the clinics in ascending order, which the test relies
        // on when it takes clinic 1 from index 0.
        const std::vector<std::string> rows = fbtest::IsqlRows(db.Path(), select + " order by 1;");
        controller->SetConnected(true);
        std::vector<std::vector<std::string>> answers;
        for (const std::string& row : rows) {
            // The values joined with "|", the clinic first.
            std::istringstream values(row);
            std::vector<std::string>& answer = answers.emplace_back();
            for (std::string value; std::getline(values, value, '|');) answer.push_back(value);
            // The clinic number served only for sorting; removing it leaves the same twelve values
            // that Run returns.
            answer.erase(answer.begin());
        }
        return answers;
    }

    // Qt needs its application object before a widget is made, so the fixture obtains it as a
    // member.
    QApplication& app = TestApp();
    testing_support::TTempFolder files{"statistics-files"};
    std::unique_ptr<TObDbController> controller;
};

TEST_F(StatisticsDlgTest, TheCountsAreThoseTheDatabaseAnswers)
{
    controller->SetConnected(true);
    const std::vector<std::vector<std::string>> expected = Expected({1, 2});
    ASSERT_EQ(2u, expected.size());
    for (int32_t clinic : {1, 2}) {
        SCOPED_TRACE(clinic);
        ASSERT_EQ(12u, expected[static_cast<size_t>(clinic - 1)].size());
        EXPECT_EQ(expected[static_cast<size_t>(clinic - 1)], Run(controller.get(), clinic));
    }
    // The fixture reaches what the columns must tell apart: images outside every class, and a
    // patient counted in several classes.
    const std::vector<std::string>& main = expected[0];
    EXPECT_EQ("30", main[0]);
    int classImages = 0;
    int classPatients = 0;
    // Image counts stand at the even indexes 2 to 10, each followed by the patient count of its
    // class.
    for (size_t i = 2; i < 12; i += 2) {
        classImages += std::stoi(main[i]);
        classPatients += std::stoi(main[i + 1]);
    }
    EXPECT_LT(classImages, std::stoi(main[1]));
    // The sum can exceed the number of patients only if some are counted in more than one class.
    EXPECT_GT(classPatients, std::stoi(main[0]));
}

// Covers both ways to have no database: no storage object at all, and a controller that is
// disconnected.
TEST_F(StatisticsDlgTest, WithoutAnOpenDatabaseTheTotalsStayZeroAndTheClassesEmpty)
{
    const std::vector<std::string> initial{"0", "0", "", "", "", "", "", "", "", "", "", ""};
    EXPECT_EQ(initial, Run(nullptr, 1));
    controller->SetConnected(false);
    EXPECT_EQ(initial, Run(controller.get(), 1));
}

}  // namespace
}  // namespace orbenta::testing
