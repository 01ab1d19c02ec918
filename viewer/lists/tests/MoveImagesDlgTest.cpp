/*
 * Drives the image-moving dialog against a fixture database and a recording user log. A test
 * focuses a target patient, then either replays drag events on the drop panel or calls the form
 * directly; the outcome is read from the message box, the IMAGE row and the log records. The
 * message box recorder has to exist before the drop, because the question is asked and answered
 * during it. The drag payload format is also tested alone, without a dialog.
 */
#include "viewer/lists/MoveImagesDlgSql.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "foundation/base/HvxClasses.h"
#include "foundation/log/LogFile.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/RecordKeys.h"
#include "viewer/lists/ClinicListViewFrame.h"
#include "viewer/lists/PatientsListViewFrame.h"
#include "viewer/lists/tests/ClinicImagesFixture.h"

namespace orbenta::testing {
namespace {

// Keeps records in the order of writing, so a test can tell the source's entry from the target's
// by index.
class TRecordingUserLog : public THvxInterfacedObject, public IObUserLog {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IObUserLog>(this, iid, obj); }
    void WriteRecord(const TUserLogRecord& Record) override { Records.push_back(Record); }
    bool IsDatabaseLog() override { return false; }
    std::vector<TUserLogRecord> Records;
};

// Image 1000 + i of the fixture (clinic 1), as a drag source hands it over.
TDraggedImage Image(int i)
{
    // With i % 20 + 1, image 1 belongs to patient 2 and image 4 to patient 5; image 20 would wrap
    // round to patient 1.
    TDraggedImage image;
    image.ClinicID = 1;
    image.PatientID = std::to_string(i % 20 + 1);
    image.PatientLink = "L" + image.PatientID;
    image.ImageID = std::to_string(1000 + i);
    image.VNumber = i;
    return image;
}

class MoveImagesDlgTest : public ClinicImagesTest {
protected:
    void SetUp() override
    {
        ClinicImagesTest::SetUp();
        MakeImages(10);
        // A user allowed to see patient names and ids.
        previousCheck = SetRoleFunctionCheck([](int32_t, int32_t) { return true; });
        log = MakeIntf<TRecordingUserLog>();
        LogStorage->SetUserLog(log, "test");
        // The tests check exact record counts, so anything written while the log was being
        // installed must not count.
        log->Records.clear();
        form = new TMoveImagesSqlForm(nullptr, *connection, kClinic);
        form->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The form was built on the fixture's connection, so it goes first, while the base fixture
        // still stands.
        delete form;
        LogStorage->ClearUserLog();
        SetRoleFunctionCheck(previousCheck);
        ClinicImagesTest::TearDown();
    }
    // Makes each row current in turn until the focused ID, stripped of its key padding, equals the
    // plain one given; the matching row stays current. FAIL leaves only this helper, so the
    // calling test runs on after a miss.
    void FocusPatient(const std::string& ID)
    {
        QTreeView* tree = form->PatientList->Tree();
        for (int row = 0; row < tree->model()->rowCount(); ++row) {
            tree->setCurrentIndex(tree->model()->index(row, 0));
            const TPatientInfo* info = form->PatientList->GetFocusedInfo();
            if (info && UnpadIdKey(info->PatientID) == ID) return;
        }
        FAIL() << "no patient " << ID;
    }
    // The patient and number of an image, read by isql-fb.
    std::string Row(int ImageID)
    {
        const std::vector<std::string> rows =
            Sql("select PATIENTID || '/' || VNUMBER from IMAGE where IMAGEID = " + std::to_string(ImageID) + ";");
        return rows.empty() ? "<none>" : rows[0].substr(rows[0].find(' ') + 1);
    }
    // Sends the enter event before the drop, as Qt does in a real drag. sendEvent delivers at
    // once, so the stack-held data outlives both events and the move is over on return.
    void Drop(const TDraggedImage& Image)
    {
        QMimeData data;
        Image.Write(data);
        const QPoint centre = form->DropPanel->rect().center();
        QDragEnterEvent enter(centre, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->DropPanel, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(centre, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->DropPanel, &drop);
    }

    // The check that SetUp replaced; TearDown puts it back so that later tests do not inherit full
    // rights.
    TRoleFunctionCheck previousCheck;
    IntfPtr<TRecordingUserLog> log;
    TMoveImagesSqlForm* form = nullptr;
};

TEST_F(MoveImagesDlgTest, ADroppedImageMovesToTheChosenPatientWithTheUserLog)
{
    EXPECT_EQ("1: Main", form->ClinicEdit->text().toStdString());
    FocusPatient("5");
    // Image 1 of the fixture is patient 2's with the number 1; patient 5 has image 4, numbered 4.
    std::vector<std::string> moved;
    form->OnImageMoved = [&](const TDraggedImage& Image, const std::string& NewID, int32_t NewNumber) {
        moved.push_back(Image.ImageID + " -> " + NewID + "/" + std::to_string(NewNumber));
    };
    TMessageBoxRecorder boxes(mrOk);
    Drop(Image(1));

    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Move photo v1 to patient '1:L5: First5 Last5'?", boxes.Boxes()[0].Text);
    const std::string after = Row(1001);
    EXPECT_EQ("5/", after.substr(0, 2));
    // The new number is the form's choice, so the test only demands that it changed and then holds
    // the callback and the second log record to the value found in the database.
    EXPECT_NE("1", after.substr(2));
    ASSERT_EQ(1u, moved.size());
    EXPECT_EQ("1001 -> 1001/" + after.substr(2), moved[0]);
    // Both sides of the move in the user log: the source names the target and the other way round.
    ASSERT_EQ(2u, log->Records.size());
    EXPECT_EQ(15, log->Records[0].Kind);
    EXPECT_EQ("L2", log->Records[0].PatientId);
    EXPECT_EQ(1, log->Records[0].ImageNo);
    EXPECT_EQ(16, log->Records[1].Kind);
    EXPECT_EQ("L5", log->Records[1].PatientId);
    EXPECT_EQ(after.substr(2), std::to_string(log->Records[1].ImageNo));
}

// Calls DropImage directly to see its result. The first case answers OK, so only the patient
// comparison can refuse the move; the second names another patient, so only the answer can.
TEST_F(MoveImagesDlgTest, TheSamePatientOrACancelLeaveEverythingAsItWas)
{
    const struct {
        const char* Name;
        const char* Target;
        TModalResult Answer;
        const char* Box;
    } cases[] = {
        {"same patient", "2", mrOk, "Can't move photo to same patient"},
        {"cancelled", "5", mrCancel, "Move photo v1 to patient '1:L5: First5 Last5'?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FocusPatient(c.Target);
        TMessageBoxRecorder boxes(c.Answer);
        EXPECT_FALSE(form->DropImage(Image(1)));
        ASSERT_EQ(1u, boxes.Count());
        EXPECT_EQ(c.Box, boxes.Boxes()[0].Text);
        EXPECT_TRUE(log->Records.empty());
    }
    EXPECT_EQ("2/1", Row(1001));
}

// The refused payloads include an empty one, a clinic given as text, missing fields and a blank
// patient. The round trip at the end proves that Read does not simply refuse everything.
TEST(DraggedImageTest, ForeignDragDataIsNotTakenAsAnImage)
{
    const char* payloads[] = {"", "[]", "{\"clinic\":1}", "{\"clinic\":\"1\",\"patient\":\"2\",\"image\":\"1001\"}",
                              "{\"clinic\":1,\"patient\":\" \",\"image\":\"1001\"}", "not json"};
    for (const char* payload : payloads) {
        SCOPED_TRACE(payload);
        QMimeData data;
        data.setData(TDraggedImage::MimeType, payload);
        TDraggedImage image;
        EXPECT_FALSE(TDraggedImage::Read(data, image));
    }
    QMimeData data;
    Image(3).Write(data);
    TDraggedImage image;
    ASSERT_TRUE(TDraggedImage::Read(data, image));
    EXPECT_EQ("1003", image.ImageID);
    EXPECT_EQ("v3", image.DisplayId());
}

TEST_F(MoveImagesDlgTest, TheClinicListSortsByTheChosenColumnAndPicksTheDestinationClinic)
{
    Exec("insert into CLINIC (CLINICID, CLINICNAME) values (10, 'apple')");
    form->ClinicList->Load(2);
    QTreeWidget* tree = form->ClinicList->Tree();
    auto names = [&] {
        std::vector<std::string> all;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) all.push_back(tree->topLevelItem(i)->text(0).toStdString());
        return all;
    };
    // "apple" comes before "Main" although lower case letters follow capitals in byte order, so
    // names are compared without regard to case.
    EXPECT_EQ((std::vector<std::string>{"apple", "Main", "Other"}), names());
    EXPECT_EQ("2: Other", form->ClinicEdit->text().toStdString());
    // Left on the first column wraps round to the last: the ids.
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_EQ(1, form->ClinicList->SortColumn());
    // ID 10 comes after 1 and 2, which shows a numeric order; as text, "10" would stand before
    // "2".
    EXPECT_EQ((std::vector<std::string>{"Main", "Other", "apple"}), names());
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_EQ(0, form->ClinicList->SortColumn());
    // The patients follow the clinic.
    tree->setCurrentItem(tree->topLevelItem(2));
    EXPECT_EQ("2: Other", form->ClinicEdit->text().toStdString());
    ASSERT_NE(nullptr, form->PatientList->GetFocusedInfo());
    EXPECT_EQ("21", UnpadIdKey(form->PatientList->GetFocusedInfo()->PatientID));
}

}  // namespace
}  // namespace orbenta::testing
