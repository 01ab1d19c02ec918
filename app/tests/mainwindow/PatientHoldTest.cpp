// The patient hold through the real main window on the real database: while a window that works
// on the open patient is open (the image import dialog, the paint, send and print windows, the
// patient export), a practice program's patient commands are refused with the link's busy answer
// and a status-bar line naming them, and the window stores to the patient it was opened for
// (isql-fb finds nothing under the other patient). Closed, the window holds nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "exchange/export/EPrepSelectionForm.h"
#include "exchange/export/ExportPatForm.h"
#include "exchange/export/PaintPrepSelectionForm.h"
#include "exchange/import/ImportForm.h"
#include "exchange/print/PrintPrepSelectionForm.h"
#include "foundation/util/RecordKeys.h"
#include "viewer/ui/MainStatusBarManager.h"

namespace orbenta::window_flow_test {
namespace {

using orbenta::testing::ProcessEventsUntil;

class PatientHoldTest : public PatientFlowsTest {
protected:
    // K99 stored first, then K12 open, each with one image of its own.
    void StartWithTwoPatients()
    {
        StartWindow();
        other = OpenNewPatient("K99");
        Import(MakeBitmap(temp.PathOf("k99.bmp")));
        held = OpenNewPatient("K12");
        Import(MakeBitmap(temp.PathOf("k12.bmp")));
    }
    // Runs Body on the window of type T that Open shows (a modal one while it runs, another one
    // once it is shown), then closes it; false when none showed.
    template <class T>
    bool WhileShown(const std::function<void()>& Open, const std::function<void(T&)>& Body)
    {
        bool ran = false;
        int polls = 0;
        std::function<void()> poll = [&] {
            T* shown = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* form = dynamic_cast<T*>(widget); form != nullptr && form->isVisible()) shown = form;
            if (shown == nullptr) {
                if (++polls < 3000) QTimer::singleShot(10, poll);
                return;
            }
            ran = true;
            Body(*shown);
            shown->close();
        };
        QTimer::singleShot(0, poll);
        Open();
        ProcessEventsUntil([&] { return ran || polls >= 3000; }, std::chrono::seconds(40));
        // A window that deletes itself when closed does so once the events run.
        ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(50));
        return ran;
    }
    std::string StatusLine() const { return window->StatusBarManager().StatusPanel()->text().toStdString(); }
    // The practice program's patient commands, each refused while the window is open.
    void ExpectPatientCommandsRefused()
    {
        for (const std::string command : {"openpat|100~K99", "newpat|100~K99|101~Otto|102~Zeller", "closepat",
                                           "newpat|100~K77|101~Eva|102~Lund"}) {
            SCOPED_TRACE(command);
            const auto [handled, answer] = Link("%OBCMD%=" + command);
            EXPECT_FALSE(handled);
            EXPECT_EQ("The open patient is in use", answer);
            const std::string name = command.substr(0, command.find('|'));
            EXPECT_NE(std::string::npos, StatusLine().find("\"" + name + "\" was refused")) << StatusLine();
            ASSERT_TRUE(window->IsPatientOpen());
            EXPECT_EQ(held, window->CurrentPatient().PatientID);
        }
    }
    // isql-fb: the images of each patient, and that no patient K77 came into being.
    void ExpectImageCounts(const std::string& Held, const std::string& Other)
    {
        EXPECT_EQ(std::vector<std::string>{Held},
                  Rows("select count(*) from IMAGE where PATIENTID = " + UnpadIdKey(held) + ";"));
        EXPECT_EQ(std::vector<std::string>{Other}, fbtest::IsqlRows(DatabaseFile(), "select count(*) from IMAGE where PATIENTID = " +
                                                                                        UnpadIdKey(other) + ";"));
        EXPECT_EQ((std::vector<std::string>{"Anna|Berg|K12", "Anna|Berg|K99"}),
                  fbtest::IsqlRows(DatabaseFile(), "select FIRST_NAME, LAST_NAME, PATIENTLINK from PATIENT order by "
                                                   "PATIENTLINK;"));
    }

    std::string held;
    std::string other;
};

TEST_F(PatientHoldTest, EveryPatientBoundWindowRefusesAPatientLinkWhileItIsOpen)
{
    StartWithTwoPatients();
    ILaterServices& services = window->LaterServices();
    const struct {
        const char* Window;
        std::function<bool()> Open;
    } cases[] = {
        {"image import",
         [&] { return WhileShown<TImportForm>([&] { Item("ImportItem")->trigger(); }, [&](TImportForm&) {
               ExpectPatientCommandsRefused();
           }); }},
        {"paint", [&] { return WhileShown<TPaintPrepSelectionForm>([&] { services.ShowPaintPrepSelectionForm(); },
                                                                  [&](TPaintPrepSelectionForm&) { ExpectPatientCommandsRefused(); }); }},
        {"send", [&] { return WhileShown<TEPrepSelectionForm>([&] { services.ShowEPrepSelectionForm(); },
                                                             [&](TEPrepSelectionForm&) { ExpectPatientCommandsRefused(); }); }},
        {"print", [&] { return WhileShown<TPrintPrepSelectionForm>([&] { services.TogglePrintSelectionForm(); },
                                                                  [&](TPrintPrepSelectionForm&) { ExpectPatientCommandsRefused(); }); }},
        {"patient export", [&] { return WhileShown<TExportPatForm>([&] { services.ExportPatient(); },
                                                                  [&](TExportPatForm&) { ExpectPatientCommandsRefused(); }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Window);
        ASSERT_TRUE(c.Open());
        // Closed, the window holds the patient no longer.
        EXPECT_FALSE(window->PatientHolds().Any()) << window->PatientHolds().Holders();
    }
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    // Nothing holds now: the link opens the other patient.
    EXPECT_TRUE(Link("%OBCMD%=openpat|100~K99").first);
    EXPECT_EQ(other, window->CurrentPatient().PatientID);
    ExpectImageCounts("1", "1");
}

// The import dialog opened for K12 stores into K12 while the practice program asks for K99; a
// change of the open patient that reaches the window another way leaves the dialog storing
// nothing, with a box that says why.
TEST_F(PatientHoldTest, TheImportDialogStoresOnlyToThePatientItWasOpenedFor)
{
    StartWithTwoPatients();
    const std::string folder = temp.PathOf("camera");
    fs::create_directories(folder);
    MakeBitmap(folder + "/a.bmp");
    MakeBitmap(folder + "/b.bmp");
    const auto importAll = [&](TImportForm& Form) {
        TypeImportFolder(Form, folder);
        auto* list = Form.findChild<QListWidget*>("ImgFilesLb");
        ASSERT_TRUE(ProcessEventsUntil([&] { return list->count() == 2; }));
        list->selectAll();
        Form.findChild<QPushButton*>("ImportBtn")->click();
    };
    ASSERT_TRUE(WhileShown<TImportForm>([&] { Item("ImportItem")->trigger(); }, [&](TImportForm& Form) {
        EXPECT_FALSE(Link("%OBCMD%=openpat|100~K99").first);
        importAll(Form);
    }));
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    EXPECT_EQ(held, window->CurrentPatient().PatientID);
    EXPECT_EQ(3, window->PhotoList()->Count());

    ASSERT_TRUE(WhileShown<TImportForm>([&] { Item("ImportItem")->trigger(); }, [&](TImportForm& Form) {
        ASSERT_TRUE(window->OpenPatient(other, false, true, true, false, true, true));
        importAll(Form);
    }));
    ASSERT_EQ(2u, boxes.size());
    for (const std::string& box : boxes) EXPECT_NE(std::string::npos, box.find("no longer the open patient")) << box;
    ExpectImageCounts("3", "1");
}

}  // namespace
}  // namespace orbenta::window_flow_test
