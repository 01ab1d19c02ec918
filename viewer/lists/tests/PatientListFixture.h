// A Firebird test database with one clinic of a few thousand patients, made with one statement,
// and the backend open on it. Patient i (1..N) has the link "v<i>", the source id "s<i>", a last
// and a first name that are permutations of the rows ("Last" / "First" and five digits), a birth
// date spread over 55 years, a changed time of 2020-01-01 plus i days and a status of the seven.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/tests/QtTestApp.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::testing {

class PatientListTest : public fbtest::FbBackendTest {
protected:
    static constexpr int kPatients = 3000;
    static constexpr int kClinic = 1;

    void SetUp() override;

    // One column of isql-fb's answer.
    std::vector<std::string> Column(const std::string& Select);
    // The first value of each select (empty when it has none), from one isql-fb run.
    std::vector<std::string> FirstValues(const std::vector<std::string>& Selects);
    // isql-fb's plans of selects (each ending with ";").
    std::string PlanOf(const std::string& Select);

    QApplication& app = TestApp();
};

}  // namespace orbenta::testing
