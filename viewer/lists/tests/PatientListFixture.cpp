/*
 * Fills the test database with one clinic of generated patients and one left empty, and reads
 * values and query plans back through isql.
 */
#include "viewer/lists/tests/PatientListFixture.h"

#include "storage/firebird/tests/FbTestSupport.h"

namespace orbenta::testing {

// Two crossed counters from 0 to 99 number the rows, so kPatients takes effect only up to 10000.
// Values follow from i: patient 1 is First00053 Last00037 with status 300.
void PatientListTest::SetUp()
{
    FbBackendTest::SetUp();
    Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
    Exec("insert into CLINIC (CLINICID, CLINICNAME) values (2, 'Empty')");
    // One statement on the server: thousands of rows in well under a second.
    Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK, SRCPATIENTID, FIRST_NAME, LAST_NAME, DATEOFBIRTH,"
         " CHANGEDTIME, STATUSINDEX)"
         " with recursive h (n) as (select 0 from RDB$DATABASE union all select n + 1 from h where n < 99),"
         " r (i) as (select a.n * 100 + b.n + 1 from h a cross join h b)"
         " select i, 1, 'v' || i, 's' || i, 'First' || lpad(mod(i * 53, 3001), 5, '0'),"
         "  'Last' || lpad(mod(i * 37, 3001), 5, '0'), dateadd(mod(i * 11, 20000) day to date '1950-01-01'),"
         "  dateadd(i day to timestamp '2020-01-01 10:00:00'),"
         "  decode(mod(i, 7), 0, -999, 1, 300, 2, 350, 3, 400, 4, 500, 5, 600, 700)"
         " from r where i <= " + std::to_string(kPatients));
    Open();
}

std::vector<std::string> PatientListTest::Column(const std::string& Select)
{
    return Sql(Select + ";");
}

// Joins the selects into one statement, so each must yield at most one value. The leading index
// restores their order, which a union does not promise; null becomes an empty string.
std::vector<std::string> PatientListTest::FirstValues(const std::vector<std::string>& Selects)
{
    std::string union_;
    for (size_t i = 0; i < Selects.size(); ++i)
        union_ += (i ? " union all " : "") + std::string("select ") + std::to_string(i) + ", (" + Selects[i] +
                  ") from RDB$DATABASE";
    std::vector<std::string> values;
    for (const std::string& row : Column(union_ + " order by 1")) {
        const std::string value = row.substr(row.find('|') + 1);
        values.push_back(value == "<null>" ? std::string() : value);
    }
    return values;
}

// Select must bring its own semicolon. The fixture's connection is closed while isql works on the
// file, and planonly shows the plan without running the query.
std::string PatientListTest::PlanOf(const std::string& Select)
{
    connection->SetActive(false);
    const std::string plan = fbtest::IsqlExecute(db.Path(), "set planonly on;\n" + Select + "set planonly off;");
    connection->SetConnected(true);
    return plan;
}

}  // namespace orbenta::testing
