#include "viewer/lists/PatientsListViewFrame.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <sstream>
#include <utility>

#include "foundation/base/HvxClasses.h"
#include "model/records/PatientData.h"
#include "viewer/lists/tests/PatientListFixture.h"

namespace orbenta::testing {
namespace {

constexpr int32_t kAllColumns = 510;

class PatientsListViewFrameTest : public PatientListTest {
protected:
    void SetUp() override
    {
        PatientListTest::SetUp();
        holder = std::make_unique<TPatientsListViewFrame>();
        Frame().resize(900, 400);
        Frame().Connect(*connection, kAllColumns, true);
        Frame().show();
    }
    // The focused patient's id, empty for none.
    std::string Focused() const
    {
        const TPatientInfo* info = Frame().GetFocusedInfo();
        return info ? info->PatientID : std::string();
    }
    void Type(const std::string& Text)
    {
        for (char c : Text) QTest::keyClick(Frame().Tree(), c);
    }
    std::string Cell(int Row, int Column) const
    {
        return Frame().Tree()->model()->index(Row, Column).data().toString().toStdString();
    }

    void TearDown() override
    {
        holder.reset();
        PatientListTest::TearDown();
    }

    // Made once the language texts are active.
    std::unique_ptr<TPatientsListViewFrame> holder;
    TPatientsListViewFrame& Frame() const { return *holder; }
};

// A dataset that reads like the one it wraps until its row FailAt, which raises as a lost
// connection does.
class TFailingDataSet : public THvxInterfacedObject, public IObDbDataSet {
    friend class orbenta::TInterfacedCreation;

public:
    TFailingDataSet(IntfPtr<IObDbDataSet> Rows, int FailAt) : rows_(std::move(Rows)), failAt_(FailAt) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IObDbDataSet>(this, iid, obj); }
    bool Eof() override { return rows_->Eof(); }
    void ReadCurrent(TDbRecordRef Target) override
    {
        if (read_++ == failAt_) throw Exception("connection lost");
        rows_->ReadCurrent(std::as_const(Target));  // a copy of the reference, not a reference to it
    }
    void Next() override { rows_->Next(); }
    int32_t GetRecordCount() override { return rows_->GetRecordCount(); }

private:
    IntfPtr<IObDbDataSet> rows_;
    int failAt_;
    int read_ = 0;
};

TEST_F(PatientsListViewFrameTest, OpensWithOneWindowAndScrollingReadsOnlyTheWindowsItPasses)
{
    const std::vector<std::string> names = FirstValues({
        "select first 1 skip 0 LAST_NAME from PATIENT where CLINICID=1 order by LAST_NAME",
        "select first 1 skip 1 LAST_NAME from PATIENT where CLINICID=1 order by LAST_NAME",
        "select first 1 skip 2 LAST_NAME from PATIENT where CLINICID=1 order by LAST_NAME",
        "select first 1 LAST_NAME from PATIENT where CLINICID=1 order by LAST_NAME desc"});
    const std::vector<std::string> first(names.begin(), names.begin() + 3);
    const std::string& last = names.back();
    Frame().LoadPatients(kClinic, "", pcLastName);
    TPatientListModel& model = Frame().Model();
    EXPECT_EQ(1, model.WindowsRead());
    EXPECT_EQ(200, model.LoadedRows());
    EXPECT_EQ(first, (std::vector<std::string>{Cell(0, 3), Cell(1, 3), Cell(2, 3)}));

    // Scrolling down a page at a time: the view asks for the next window as it reaches the end.
    int pages = 0;
    while (model.LoadedRows() < 600) {
        QTest::keyClick(Frame().Tree(), Qt::Key_PageDown);
        QCoreApplication::processEvents();
        ASSERT_LT(++pages, 200) << "no further window was read";
        EXPECT_EQ(model.LoadedRows(), model.WindowsRead() * TPatientListModel::kWindowRows);
    }
    EXPECT_EQ(3, model.WindowsRead());

    // To the end: every window once, the last one being the rest.
    while (!model.AtEnd()) {
        QTest::keyClick(Frame().Tree(), Qt::Key_End);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(kPatients / TPatientListModel::kWindowRows, model.WindowsRead());
    EXPECT_EQ(kPatients, model.LoadedRows());
    EXPECT_EQ(last, Cell(kPatients - 1, 3));
}

TEST_F(PatientsListViewFrameTest, AFailedWindowEndsTheListWithTheErrorCell)
{
    TPatientListModel model;
    auto read = connection->GetInterface<IO3DbSelectPatientListConnection>();
    model.Open(MakeIntf<TFailingDataSet>(read->SelectPatientListEx(kClinic, pcLastName, true), 250),
               true, true, pcLastName);
    model.FetchUntil(1000);
    EXPECT_EQ(2, model.WindowsRead()) << model.index(model.rowCount() - 1, 2).data().toString().toStdString();
    EXPECT_EQ(250, model.LoadedRows()) << "the rows read before the failure stay";
    ASSERT_EQ(251, model.rowCount());
    EXPECT_TRUE(model.IsErrorRow(250));
    EXPECT_EQ("Error: connection lost", model.index(250, 2).data().toString().toStdString());
    EXPECT_TRUE(model.AtEnd()) << "no further reads after the failure";
    EXPECT_FALSE(model.FetchWindow());
}

TEST_F(PatientsListViewFrameTest, AClinicWithoutPatientsLeavesAnEmptyListWithNothingFocused)
{
    Frame().LoadPatients(2, "", 0);
    EXPECT_EQ(0, Frame().Model().rowCount());
    EXPECT_EQ(nullptr, Frame().GetFocusedInfo());
    EXPECT_EQ("", Frame().ImageCountPanel()->text().toStdString());
    EXPECT_EQ(pcPatientID, Frame().SortKey()) << "sort key 0 means the patient id";
}

TEST_F(PatientsListViewFrameTest, LoadingSelectsTheGivenPatient)
{
    Frame().LoadPatients(kClinic, "17", pcPatientID);
    EXPECT_EQ("17", Focused());
    EXPECT_EQ("v17", Frame().GetFocusedInfo()->PatientLink);
    EXPECT_EQ("v17", Cell(Frame().Tree()->currentIndex().row(), 1)) << "the linked id is shown";
}

// Server-sorted type-to-find: the first row not below the typed key, as the database orders it.
TEST_F(PatientsListViewFrameTest, TypeToFindOnTheServerSortedListFindsTheNearestRow)
{
    struct Case {
        int32_t SortKey;
        std::string Typed;
        std::string Expected;  // a select for isql-fb, answering the patient id
    };
    const std::vector<Case> cases{
        {pcLastName, "Last01", "select first 1 PATIENTID from PATIENT where CLINICID=1 and LAST_NAME>='Last01' order by LAST_NAME"},
        {pcFirstName, "First02999", "select first 1 PATIENTID from PATIENT where CLINICID=1 and FIRST_NAME>='First02999' order by FIRST_NAME"},
        {pcBirthDate, "3.4.1980", "select first 1 PATIENTID from PATIENT where CLINICID=1 and DATEOFBIRTH>=date '1980-04-03' order by DATEOFBIRTH"},
        {pcBirthDate, "1980-04-03", "select first 1 PATIENTID from PATIENT where CLINICID=1 and DATEOFBIRTH>=date '1980-04-03' order by DATEOFBIRTH"},
        {pcChanged, "05/06/23", "select first 1 PATIENTID from PATIENT where CLINICID=1 and CHANGEDTIME>=date '2023-06-05' order by CHANGEDTIME"},
        {pcPatientID, "V25", "select first 1 PATIENTID from PATIENT where CLINICID=1 and rpad(PATIENTLINK,30)>='v25' order by rpad(PATIENTLINK,30)"},
    };
    std::vector<std::string> selects;
    for (const Case& c : cases) selects.push_back(c.Expected);
    const std::vector<std::string> answers = FirstValues(selects);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Typed);
        const std::string& expected = answers.at(i);
        Frame().LoadPatients(kClinic, "", c.SortKey);
        Type(c.Typed);
        EXPECT_EQ(c.Typed, Frame().SearchText());
        EXPECT_EQ(expected, Focused());
        const int column = PatientColumnOfTag(c.SortKey);
        EXPECT_EQ(c.Typed, Frame().Tree()->model()->headerData(column, Qt::Horizontal).toString().toStdString())
            << "the search text stands in the sort column's caption";
        QTest::keyClick(Frame().Tree(), Qt::Key_Backspace);
        EXPECT_EQ(c.Typed.substr(0, c.Typed.size() - 1), Frame().SearchText());
    }
}

// A find on a server-sorted list asks the database for the first row not below the key and
// reopens the list there: the same row as isql-fb's keyed select and as walking the list's
// windows from its start, without reading the rows before it.
TEST_F(PatientsListViewFrameTest, TypeToFindOnAServerSortJumpsToTheRowTheDatabaseOrdersFirst)
{
    // Names around "M" with umlauts and cases, and a patient without a name (first in the order).
    int id = 5001;
    for (const char* name : {"Müller", "Mueller", "müller", "MÜLLER", "Ärger", "Zoë", "Mz"}) {
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK, LAST_NAME) values (" + std::to_string(id) +
             ", 1, 'w" + std::to_string(id) + "', '" + name + "')");
        ++id;
    }
    Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (5100, 1, 'w5100')");
    const std::vector<std::string> keys{
        "A",          // before every name: the first named row
        "Last02999",  // an existing name
        "Last01234x", // between two rows
        "Ä",          // the last row (UTF-8 orders "Ä" after every ASCII letter)
        "Mu", "mü", "MÜ", "Mz", "Zo",  // cases and umlauts, as the column's collation orders them
        "Last0100" + std::string(120, 'x'),  // longer than the column
        "ÿ",  // beyond the end: nothing is found
    };
    std::vector<std::string> selects;
    for (const std::string& key : keys)
        selects.push_back("select first 1 LAST_NAME from PATIENT where CLINICID=1 and LAST_NAME>='" + key +
                          "' order by LAST_NAME");
    const std::vector<std::string> expected = FirstValues(selects);
    auto select = connection->GetInterface<IO3DbSelectPatientListConnection>();
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        SCOPED_TRACE(key);
        Frame().LoadPatients(kClinic, "", pcLastName);
        const std::string before = Focused();
        TPatientListModel& model = Frame().Model();
        const int found = model.Find(key);
        if (expected[i].empty()) {
            EXPECT_EQ(-1, found);
            EXPECT_EQ(before, Focused()) << "the list stays as it was";
            EXPECT_EQ(1, model.WindowsRead());
            continue;
        }
        ASSERT_EQ(0, found) << "the list starts at the found row";
        EXPECT_EQ(expected[i], model.Info(0)->LastName);
        EXPECT_EQ(2, model.WindowsRead()) << "the first window and the one at the key, none between";
        EXPECT_FALSE(model.AtStart());

        // The same row as walking the windows of the whole list.
        TPatientListModel walking;
        walking.Open(select->SelectPatientListEx(kClinic, pcLastName, true), true, true, pcLastName);
        const int walked = walking.Find(key);
        ASSERT_GE(walked, 0);
        EXPECT_EQ(walking.Info(walked)->PatientID, model.Info(0)->PatientID);

        // The rows before read backwards give the whole list in its order.
        while (!model.AtStart()) model.FetchWindowBefore();
        model.FetchUntil(INT32_MAX);
        ASSERT_EQ(walking.Info(walked)->PatientID, model.Info(walked)->PatientID);
        walking.FetchUntil(INT32_MAX);
        ASSERT_EQ(walking.LoadedRows(), model.LoadedRows());
        for (int row = 0; row < model.LoadedRows(); ++row)
            ASSERT_EQ(walking.Info(row)->LastName, model.Info(row)->LastName) << row;
    }
}

// Typing in the frame: the list jumps to the found row; scrolling up from it reads the rows
// before while the found row stays where it stood in the view.
TEST_F(PatientsListViewFrameTest, ScrollingUpFromAFoundRowReadsTheRowsBeforeIt)
{
    const std::vector<std::string> names = FirstValues(
        {"select first 1 LAST_NAME from PATIENT where CLINICID=1 and LAST_NAME>='Last02' order by LAST_NAME",
         "select first 1 LAST_NAME from PATIENT where CLINICID=1 and LAST_NAME<'Last02' order by LAST_NAME desc",
         "select first 1 LAST_NAME from PATIENT where CLINICID=1 order by LAST_NAME"});
    Frame().LoadPatients(kClinic, "", pcLastName);
    Type("Last02");
    TPatientListModel& model = Frame().Model();
    ASSERT_NE(nullptr, Frame().GetFocusedInfo());
    EXPECT_EQ(names[0], Frame().GetFocusedInfo()->LastName);
    EXPECT_EQ(0, Frame().Tree()->currentIndex().row());
    EXPECT_EQ("Last02", Frame().SearchText());

    QScrollBar* bar = Frame().Tree()->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCoreApplication::processEvents();
    ASSERT_EQ(TPatientListModel::kWindowRows, Frame().Tree()->currentIndex().row()) << "a window was put before";
    EXPECT_EQ(names[1], model.Info(TPatientListModel::kWindowRows - 1)->LastName);
    EXPECT_EQ(names[0], Frame().GetFocusedInfo()->LastName) << "the focus stays on the found patient";
    EXPECT_EQ(Frame().Tree()->currentIndex().row(), Frame().Tree()->indexAt(QPoint(0, 0)).row())
        << "the found row stays at the top of the view";

    // Up from the first row read reads the next window before it.
    Frame().Tree()->setCurrentIndex(model.index(0, 1));
    const std::string firstRead = model.Info(0)->LastName;
    QTest::keyClick(Frame().Tree(), Qt::Key_Up);
    EXPECT_EQ(TPatientListModel::kWindowRows - 1, Frame().Tree()->currentIndex().row())
        << "on the last row of the window read before";
    EXPECT_EQ(firstRead, model.Info(TPatientListModel::kWindowRows)->LastName);
    QTest::keyClick(Frame().Tree(), Qt::Key_Home);
    EXPECT_TRUE(model.AtStart());
    EXPECT_EQ(names[2], Cell(0, 3));
}

TEST_F(PatientsListViewFrameTest, ATextThatIsNoDateFindsNothingAndMovingClearsTheSearch)
{
    Frame().LoadPatients(kClinic, "", pcBirthDate);
    const std::string first = Focused();
    Type("31.02.1980");
    EXPECT_EQ(first, Focused());
    QTest::keyClick(Frame().Tree(), Qt::Key_Down);
    EXPECT_EQ("", Frame().SearchText());
}

// A local list (the rows read in full, sorted here): the first row that starts with the text.
TEST_F(PatientsListViewFrameTest, TypeToFindOnALocalListMatchesByTheSortColumn)
{
    struct Case {
        int32_t SortKey;
        std::string Typed;
        std::string Expected;  // select answering the patient id
    };
    const std::vector<Case> cases{
        {pcPatientID, "V12", "select 12 from RDB$DATABASE"},  // padded "v" keys sort in numeric order
        {pcLastName, "last0300", "select first 1 PATIENTID from PATIENT where LAST_NAME starting with 'Last0300' order by LAST_NAME"},
        {pcBirthDate, "01021960", "select first 1 PATIENTID from PATIENT where DATEOFBIRTH=date '1960-02-01'"},
        {pcStatus, "600", "select first 1 PATIENTID from PATIENT where STATUSINDEX=600 order by PATIENTID"},
    };
    std::vector<std::string> selects;
    for (const Case& c : cases) selects.push_back(c.Expected);
    const std::vector<std::string> answers = FirstValues(selects);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Typed);
        const std::string& expected = answers.at(i);
        TPatientListModel model;
        model.Open(connection->GetInterface<IO3DbReadConnection>()->SelectPatientList(kClinic), true, false, 0);
        model.FetchUntil(kPatients);
        model.SortLocal(c.SortKey);
        const int row = model.Find(c.Typed);
        ASSERT_EQ(expected.empty(), row < 0);
        if (row >= 0) {
            EXPECT_EQ(expected, model.Info(row)->PatientID);
        }
    }
    TPatientListModel model;
    model.Open(connection->GetInterface<IO3DbReadConnection>()->SelectPatientList(kClinic), true, false, 0);
    model.FetchUntil(kPatients);
    model.SortLocal(pcSourceID);
    EXPECT_EQ(-1, model.Find("s1")) << "the source id column finds nothing";
}

TEST_F(PatientsListViewFrameTest, HeaderClicksAndArrowKeysChangeTheSortColumnAndKeepThePatient)
{
    const std::string firstName = Column("select first 1 FIRST_NAME from PATIENT where CLINICID=1 order by FIRST_NAME").front();
    Frame().LoadPatients(kClinic, "42", pcLastName);
    QHeaderView* header = Frame().Tree()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    EXPECT_EQ(pcFirstName, Frame().SortKey());
    EXPECT_EQ("42", Focused()) << "the focused patient is selected again after the reload";
    QTest::keyClick(Frame().Tree(), Qt::Key_Home);
    EXPECT_EQ(firstName, Cell(0, 2)) << "the rows before the patient are read on the way up";

    QTest::keyClick(Frame().Tree(), Qt::Key_Right);
    EXPECT_EQ(pcLastName, Frame().SortKey());
    QTest::keyClick(Frame().Tree(), Qt::Key_Left);
    QTest::keyClick(Frame().Tree(), Qt::Key_Left);
    QTest::keyClick(Frame().Tree(), Qt::Key_Left);
    EXPECT_EQ(pcStatus, Frame().SortKey());
    QTest::keyClick(Frame().Tree(), Qt::Key_Left);
    EXPECT_EQ(pcStatus, Frame().SortKey()) << "nothing left of the first column";

    // The source id column is hidden without its bit: Right from the change date stops there.
    Frame().Connect(*connection, 478, true);
    Frame().LoadPatients(kClinic, "", pcChanged);
    QTest::keyClick(Frame().Tree(), Qt::Key_Right);
    EXPECT_EQ(pcChanged, Frame().SortKey());
}

TEST_F(PatientsListViewFrameTest, TheStatusMenuOpensOnColumnZeroAndUndefinedStoresMinus999)
{
    Frame().LoadPatients(kClinic, "3", pcPatientID);  // status 400
    const int row = Frame().Tree()->currentIndex().row();
    const QRect cell3 = Frame().Tree()->visualRect(Frame().Tree()->model()->index(row, 3));
    QTest::mouseClick(Frame().Tree()->viewport(), Qt::RightButton, {}, cell3.center());
    EXPECT_FALSE(Frame().StatusMenu()->isVisible());

    const QRect cell0 = Frame().Tree()->visualRect(Frame().Tree()->model()->index(row, 0));
    QTest::mouseClick(Frame().Tree()->viewport(), Qt::RightButton, {}, cell0.center());
    ASSERT_TRUE(Frame().StatusMenu()->isVisible());
    const QList<QAction*> actions = Frame().StatusMenu()->actions();
    EXPECT_TRUE(actions.at(3)->isChecked()) << "Diagnosed";
    actions.at(0)->trigger();
    Frame().StatusMenu()->hide();
    EXPECT_EQ(-999, Frame().GetFocusedInfo()->StatusIndex);
    Frame().Clear();
    EXPECT_EQ((std::vector<std::string>{"-999"}), Column("select STATUSINDEX from PATIENT where PATIENTID=3"));

    // Without status editing the menu stays closed.
    Frame().Connect(*connection, kAllColumns, false);
    Frame().LoadPatients(kClinic, "3", pcPatientID);
    QTest::mouseClick(Frame().Tree()->viewport(), Qt::RightButton, {},
                      Frame().Tree()->visualRect(Frame().Tree()->currentIndex().siblingAtColumn(0)).center());
    EXPECT_FALSE(Frame().StatusMenu()->isVisible());
}

TEST_F(PatientsListViewFrameTest, TheStatusBoxPaintsTheStatusColour)
{
    Frame().LoadPatients(kClinic, "5", pcPatientID);  // status 600, red
    const QModelIndex cell = Frame().Tree()->currentIndex().siblingAtColumn(0);
    Frame().Tree()->clearSelection();
    const QRect rect = Frame().Tree()->visualRect(cell);
    const QImage shot = Frame().Tree()->viewport()->grab().toImage();
    EXPECT_EQ(QColor(0xFF, 0, 0).rgb(), shot.pixel(rect.right() - 2, rect.bottom() - 2));
}

TEST_F(PatientsListViewFrameTest, TheSortAndFindColumnsAreIndexWalks)
{
    // One isql-fb run for all plans; each plan is one line, in the order of the selects. Each
    // order is read whole and from a key on, the key cast as the list's keyed select casts it.
    struct Order {
        std::string OrderBy, Index, Key;
    };
    const std::vector<Order> orders{
        {"FIRST_NAME", "I_PATIENT_FIRSTNAME", "cast('Mu' as varchar(100))"},
        {"LAST_NAME", "I_PATIENT_LASTNAME", "cast('Mu' as varchar(100))"},
        {"DATEOFBIRTH", "I_PATIENT_BIRTHDATE", "cast('1980-04-03' as date)"},
        {"CHANGEDTIME", "I_PATIENT_CHANGED", "cast('2023-06-05' as timestamp)"},
        {"SRCPATIENTID", "I_PATIENT_SRCID", "cast('s1' as varchar(100))"},
        {"STATUSINDEX", "I_PATIENT_STATUS", "cast('400' as integer)"},
        {"rpad(PATIENTLINK,30)", "I_PATIENT_LINKSORT", "cast('v25' as varchar(100))"}};
    std::string selects;
    for (const Order& order : orders) {
        selects += "select PATIENTID from PATIENT where CLINICID=1 order by " + order.OrderBy + ";\n";
        selects += "select PATIENTID from PATIENT where CLINICID=1 and " + order.OrderBy + " >= " + order.Key +
                   " order by " + order.OrderBy + ";\n";
    }
    std::vector<std::string> plans;
    std::istringstream lines(PlanOf(selects));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("PLAN", 0) == 0) plans.push_back(line);
    ASSERT_EQ(2 * orders.size(), plans.size());
    for (size_t i = 0; i < plans.size(); ++i) {
        SCOPED_TRACE(plans[i]);
        // A navigational walk of the sort index, never a sort of the clinic's rows.
        EXPECT_EQ(0u, plans[i].find("PLAN (PATIENT ORDER " + orders[i / 2].Index));
    }
}

}  // namespace
}  // namespace orbenta::testing
