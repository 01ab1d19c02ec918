// The printer profile editor and the list of profiles: slots placed and sized by the mouse on the
// sheet's picture, the stacking order, the question on closing, profiles stored at once in a real
// embedded database, and a profile edited here printed on a private CUPS queue where the editor
// left its slot (judged on the PDF the queue received).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "exchange/print/PrintFromProfForm.h"
#include "exchange/print/PrinterProfile.h"
#include "exchange/print/tests/CupsTestServer.h"
#include "exchange/print/tests/FakeProfileHost.h"
#include "exchange/print/tests/PdfJudge.h"
#include "model/storage_api/ConfigRecords.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "settings_ui/printing/EditPrinterProfForm.h"
#include "settings_ui/printing/PrinterProfilesViewFrame.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta {
namespace {

using print_test::TCupsTestServer;

struct TSlotRect {
    double Left, Top, Right, Bottom;
};

// ---- one drag step ----

TEST(DragPrintSlotTest, EachHandleMovesItsEdgesAndStopsTheMinimumFromTheOppositeOne)
{
    struct TCase {
        uint8_t Mode;
        TDPoint P;
        double Grid;
        double L, T, R, B;
        TDPoint Shown;
    };
    // The slot starts at 10,10 - 30,20; a move keeps the offset (-2, -3) to the pointer.
    const TCase cases[] = {
        {1, {50.3, 60.7}, 0, 48.3, 57.7, 68.3, 67.7, {48.3, 57.7}},
        {1, {50.3, 60.7}, 1, 48, 58, 68, 68, {48, 58}},
        {2, {40, 40}, 0, 27.5, 17.5, 30, 20, {27.5, 17.5}},
        {3, {0, 50}, 0, 10, 17.5, 12.5, 20, {12.5, 17.5}},
        {4, {0, 0}, 0, 10, 10, 12.5, 12.5, {12.5, 12.5}},
        {5, {40, 0}, 0, 27.5, 10, 30, 12.5, {27.5, 12.5}},
        {6, {35, 99}, 0, 27.5, 10, 30, 20, {27.5, 10}},
        {7, {99, 25}, 0, 10, 17.5, 30, 20, {10, 17.5}},
        {8, {5, 0}, 0, 10, 10, 12.5, 20, {12.5, 10}},
        {9, {0, 5}, 0, 10, 10, 30, 12.5, {10, 10}},
        {4, {33.4, 26.6}, 2.5, 10, 10, 32.5, 27.5, {32.5, 27.5}},
        // Rounding would bring the edge 2 mm from the other: it goes to the next grid line.
        {4, {0, 0}, 1, 10, 10, 13, 13, {13, 13}},
        {2, {99, 99}, 5, 25, 15, 30, 20, {25, 15}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.Mode) << " grid " << c.Grid);
        TPrintProfSlot slot;
        slot.RectLeft = 10;
        slot.RectTop = 10;
        slot.RectRight = 30;
        slot.RectBottom = 20;
        const TDPoint shown = DragPrintSlot(slot, c.Mode, c.P, {-2, -3}, c.Grid);
        EXPECT_NEAR(c.L, slot.RectLeft, 1e-9);
        EXPECT_NEAR(c.T, slot.RectTop, 1e-9);
        EXPECT_NEAR(c.R, slot.RectRight, 1e-9);
        EXPECT_NEAR(c.B, slot.RectBottom, 1e-9);
        EXPECT_NEAR(c.Shown.X, shown.X, 1e-9);
        EXPECT_NEAR(c.Shown.Y, shown.Y, 1e-9);
    }
    const double steps[] = {0.1, 0.25, 0.5, 1, 2, 2.5, 5, 5};
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(steps[i], PrintGridStepMm(i)) << i;
}

// ---- the editor and the list on the database ----

// Qt's CUPS client reads CUPS_SERVER once: the scheduler runs before any test of the program.
class TEditorCupsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { server = std::make_unique<TCupsTestServer>(28); }
    void TearDown() override { server.reset(); }
    std::unique_ptr<TCupsTestServer> server;
};

TEditorCupsEnvironment* const EditorCups = static_cast<TEditorCupsEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new TEditorCupsEnvironment));

class PrinterProfileEditorTest : public fbtest::FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        testing::TestApp();
        ASSERT_TRUE(EditorCups->server->Ready()) << EditorCups->server->Error();
        previous = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            if (answers.empty()) return mrOk;
            const TModalResult next = answers.front();
            answers.erase(answers.begin());
            return next;
        });
        profiles = &Open();
    }
    void TearDown() override
    {
        SetMessageDialogProvider(previous);
        FbBackendTest::TearDown();
    }

    // A stored profile on the test queue with one slot of each given rectangle.
    int32_t StoreProfile(const std::string& Name, const std::vector<TSlotRect>& Slots)
    {
        TPrinterProfile profile(true);
        profile.ProfileName = Name;
        profile.PrinterDescription = TCupsTestServer::QueueName;
        for (const TSlotRect& r : Slots) {
            TPrintProfSlot& slot = profile.AddSlot();
            slot.SlotType = pstImage;
            slot.Caption = Name;
            slot.Parameter2 = "11";
            slot.RectLeft = r.Left;
            slot.RectTop = r.Top;
            slot.RectRight = r.Right;
            slot.RectBottom = r.Bottom;
        }
        TDbPrinterProfile record;
        profile.SaveToDb(record);
        profiles->InsertPrinterProfile(record);
        return record.ProfileID;
    }
    std::unique_ptr<TPrinterProfile> LoadProfile(int32_t Id)
    {
        TDbPrinterProfile record;
        profiles->LoadPrinterProfile(Id, true, record);
        auto profile = std::make_unique<TPrinterProfile>(true);
        profile->LoadFromDb(record);
        return profile;
    }
    // The editor on Profile, shown as the user sees it.
    std::unique_ptr<TEditPrinterProfForm> ShowEditor(TPrinterProfile& Profile)
    {
        auto editor = std::make_unique<TEditPrinterProfForm>(nullptr, profiles);
        editor->SetProfile(Profile);
        editor->resize(700, 800);
        editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        return editor;
    }
    // The pixel of the sheet's picture at millimetres X, Y.
    static QPoint At(const TPrinterProfile& Profile, double X, double Y)
    {
        const TRect r = Profile.MmRectToScreen(X, Y, X, Y);
        return {r.Left, r.Top};
    }

    IO3DbPrinterProfilesConnection* profiles = nullptr;
    TMessageDialogProvider previous;
    std::vector<std::string> boxes;
    std::vector<TModalResult> answers;
};

TEST_F(PrinterProfileEditorTest, AnAddedSlotIsSizedByTheMouseAndNeverBelowTheMinimum)
{
    const int32_t id = StoreProfile("Adding", {});
    std::unique_ptr<TPrinterProfile> profile = LoadProfile(id);
    auto editor = ShowEditor(*profile);
    editor->AddPDataBtn->click();
    // Any button adds; the new slot follows the pointer as it is sized, up and left past its corner.
    QTest::mousePress(editor->PaperImage, Qt::MiddleButton, {}, At(*profile, 50, 50));
    ASSERT_EQ(1, profile->Count());
    const TPrintProfSlot& slot = profile->Slot(0);
    EXPECT_EQ(pstPatientData, slot.SlotType);
    EXPECT_EQ(1155, slot.Flags);
    EXPECT_TRUE(editor->MoveItemBtn->isChecked()) << "back in move mode";
    QTest::mouseMove(editor->PaperImage, At(*profile, 80, 70));
    EXPECT_NEAR(80, slot.RectRight, 1);
    EXPECT_NEAR(70, slot.RectBottom, 1);
    QTest::mouseMove(editor->PaperImage, At(*profile, 20, 20));
    EXPECT_GE(slot.RectRight - slot.RectLeft, MinPrintSlotSizeMm);
    EXPECT_GE(slot.RectBottom - slot.RectTop, MinPrintSlotSizeMm);
    QTest::mouseRelease(editor->PaperImage, Qt::MiddleButton, {}, At(*profile, 20, 20));
    const double right = slot.RectRight;
    QTest::mouseMove(editor->PaperImage, At(*profile, 120, 120));
    EXPECT_EQ(right, slot.RectRight) << "released: no more sizing";
    EXPECT_TRUE(profile->Modified);
}

TEST_F(PrinterProfileEditorTest, APressBringsTheHitSlotToTheFrontAndOnlyTheLeftButtonDrags)
{
    const int32_t id = StoreProfile("Stack", {{10, 10, 60, 60}, {40, 40, 100, 100}});
    std::unique_ptr<TPrinterProfile> profile = LoadProfile(id);
    TPrintProfSlot* first = &profile->Slot(0);
    TPrintProfSlot* second = &profile->Slot(1);
    auto editor = ShowEditor(*profile);
    // Where both lie, the front one is hit; where only the back one lies, it comes to the front.
    QTest::mouseClick(editor->PaperImage, Qt::LeftButton, {}, At(*profile, 50, 50));
    EXPECT_EQ(first, &profile->Slot(0));
    QTest::mouseClick(editor->PaperImage, Qt::LeftButton, {}, At(*profile, 90, 90));
    EXPECT_EQ(second, &profile->Slot(0));
    EXPECT_EQ(second, profile->SelectedSlot);
    // The middle button selects without a drag or a menu.
    QTest::mousePress(editor->PaperImage, Qt::MiddleButton, {}, At(*profile, 20, 20));
    EXPECT_EQ(first, &profile->Slot(0));
    EXPECT_EQ(first, profile->SelectedSlot);
    QTest::mouseMove(editor->PaperImage, At(*profile, 120, 150));
    QTest::mouseRelease(editor->PaperImage, Qt::MiddleButton, {}, At(*profile, 120, 150));
    EXPECT_EQ(10, first->RectLeft);
    EXPECT_FALSE(editor->PopupMenu->isVisible());
    // A left drag moves the slot whole, both corners on the 1 mm grid.
    QTest::mousePress(editor->PaperImage, Qt::LeftButton, {}, At(*profile, 20, 20));
    QTest::mouseMove(editor->PaperImage, At(*profile, 45, 30));
    QTest::mouseRelease(editor->PaperImage, Qt::LeftButton, {}, At(*profile, 45, 30));
    EXPECT_NEAR(35, first->RectLeft, 1);
    EXPECT_NEAR(20, first->RectTop, 1);
    EXPECT_NEAR(50, first->RectRight - first->RectLeft, 1e-9);
    // Send to back from the menu of the slot under the pointer.
    editor->PopupMenu->findChild<QAction*>("SendToBackItem")->trigger();
    EXPECT_EQ(first, &profile->Slot(1));

    // A double click opens the slot's properties once and drags nothing.
    int opened = 0;
    const double left = second->RectLeft;
    QTimer::singleShot(0, [&] {
        if (QWidget* props = QApplication::activeModalWidget()) {
            ++opened;
            props->findChild<QPushButton*>("OkBtn")->click();
        }
    });
    profile->Modified = false;
    QTest::mouseDClick(editor->PaperImage, Qt::LeftButton, {}, At(*profile, 90, 90));
    QTest::mouseMove(editor->PaperImage, At(*profile, 150, 150));
    EXPECT_EQ(1, opened);
    EXPECT_EQ(left, second->RectLeft);
    EXPECT_TRUE(profile->Modified) << "confirmed properties";
}

// Closing with the close box asks only for a changed profile: Yes stores it, No leaves the
// storage as it was, Cancel keeps the editor open; the Cancel button never asks.
// The printer box shows what the profile stores: a new profile takes the printer shown at first, a
// stored printer this computer lacks is shown by its name.
TEST_F(PrinterProfileEditorTest, ThePrinterShownIsThePrinterStored)
{
    TPrinterProfile created(true);
    created.ProfileName = "new";
    auto editor = ShowEditor(created);
    ASSERT_GT(editor->PrinterSelCb->count(), 0);
    EXPECT_FALSE(created.PrinterDescription.empty());
    EXPECT_EQ(editor->PrinterSelCb->currentText().toStdString(), created.PrinterDescription);

    TPrinterProfile elsewhere(true);
    elsewhere.ProfileName = "elsewhere";
    elsewhere.PrinterDescription = "Printer of another room";
    editor = ShowEditor(elsewhere);
    EXPECT_EQ("Printer of another room", editor->PrinterSelCb->currentText().toStdString());
    EXPECT_EQ("Printer of another room", elsewhere.PrinterDescription);
}

TEST_F(PrinterProfileEditorTest, ClosingAsksToSaveOnlyAChangedProfile)
{
    struct TCase {
        const char* What;
        bool Change;
        TModalResult Answer;
        bool Asked, Closed, Stored;
    };
    const TCase cases[] = {
        {"unchanged", false, mrOk, false, true, false},
        {"changed, yes", true, mrYes, true, true, true},
        {"changed, no", true, mrNo, true, true, false},
        {"changed, cancel", true, mrCancel, true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        boxes.clear();
        answers = {c.Answer};
        const int32_t id = StoreProfile(c.What, {{10, 10, 60, 60}});
        std::unique_ptr<TPrinterProfile> profile = LoadProfile(id);
        auto editor = ShowEditor(*profile);
        // Picking a printer alone changes nothing.
        editor->PrinterSelCb->setCurrentText(TCupsTestServer::QueueName);
        emit editor->PrinterSelCb->activated(editor->PrinterSelCb->currentIndex());
        if (c.Change) editor->LandscapeBtn->click();
        editor->close();
        EXPECT_EQ(c.Asked, !boxes.empty());
        if (c.Asked) {
            EXPECT_EQ("'" + std::string(c.What) + "' is modified, save?", boxes.front());
        }
        EXPECT_EQ(c.Closed, !editor->isVisible());
        EXPECT_EQ(c.Stored, LoadProfile(id)->Orientation);
    }
    boxes.clear();
    const int32_t id = StoreProfile("cancelled", {{10, 10, 60, 60}});
    std::unique_ptr<TPrinterProfile> profile = LoadProfile(id);
    auto editor = ShowEditor(*profile);
    editor->LandscapeBtn->click();
    editor->findChild<QPushButton*>("CancelBtn")->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(profile->Modified);
    EXPECT_FALSE(LoadProfile(id)->Orientation);
}

// The list adds a profile named "untitled" and stores what its editor confirmed; deleting asks and
// removes the profile from the storage at once.
TEST_F(PrinterProfileEditorTest, TheListAddsEditsAndDeletesStoredProfiles)
{
    StoreProfile("Stored before", {});
    int changes = 0;
    TPrinterProfilesViewFrame frame(nullptr, profiles, [&] { ++changes; });
    frame.Fill();
    ASSERT_EQ(1, frame.VtPrinterProfiles->topLevelItemCount());
    EXPECT_EQ("Stored before", frame.VtPrinterProfiles->topLevelItem(0)->text(0).toStdString());
    EXPECT_EQ("Description", frame.VtPrinterProfiles->headerItem()->text(0).toStdString());

    QTimer::singleShot(0, [] {
        auto* editor = dynamic_cast<TEditPrinterProfForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, editor);
        EXPECT_EQ("untitled", editor->ProfileNameEdit->text().toStdString());
        editor->ProfileNameEdit->setText("Bitewings");
        editor->findChild<QPushButton*>("OkBtn")->click();
    });
    frame.AddBtn->click();
    ASSERT_EQ(2, frame.VtPrinterProfiles->topLevelItemCount());
    QTreeWidgetItem* added = frame.VtPrinterProfiles->topLevelItem(1);
    EXPECT_EQ("Bitewings", added->text(0).toStdString());
    EXPECT_EQ("Bitewings", LoadProfile(added->data(0, Qt::UserRole).toInt())->ProfileName);
    EXPECT_EQ(1, changes);
    ASSERT_EQ(2u, PrinterProfileNames().size());
    EXPECT_EQ("Bitewings", PrinterProfileNames()[1].second);

    const int32_t id = added->data(0, Qt::UserRole).toInt();
    frame.VtPrinterProfiles->setCurrentItem(added);
    answers = {mrCancel};
    frame.DelBtn->click();
    EXPECT_EQ(2, frame.VtPrinterProfiles->topLevelItemCount());
    answers = {mrOk};
    frame.DelBtn->click();
    EXPECT_EQ((std::vector<std::string>{"Delete 'Bitewings'?", "Delete 'Bitewings'?"}), boxes);
    EXPECT_EQ(1, frame.VtPrinterProfiles->topLevelItemCount());
    EXPECT_THROW(LoadProfile(id), std::exception);
    EXPECT_EQ(2, changes);

    // Without a connection the buttons cannot be used.
    TPrinterProfilesViewFrame none(nullptr, nullptr);
    EXPECT_FALSE(none.AddBtn->isEnabled());
    EXPECT_FALSE(none.DelBtn->isEnabled());
}

// A slot dragged to a new place in the editor and confirmed prints at that place.
TEST_F(PrinterProfileEditorTest, AProfileEditedHerePrintsWithItsNewLayout)
{
    const int32_t id = StoreProfile("Moved", {{10, 30, 90, 90}});
    {
        std::unique_ptr<TPrinterProfile> profile = LoadProfile(id);
        auto editor = ShowEditor(*profile);
        QTest::mousePress(editor->PaperImage, Qt::LeftButton, {}, At(*profile, 50, 60));
        QTest::mouseMove(editor->PaperImage, At(*profile, 100, 150));
        QTest::mouseRelease(editor->PaperImage, Qt::LeftButton, {}, At(*profile, 100, 150));
        editor->findChild<QPushButton*>("OkBtn")->click();
    }
    std::unique_ptr<TPrinterProfile> stored = LoadProfile(id);
    const TPrintProfSlot& slot = stored->Slot(0);
    EXPECT_NEAR(60, slot.RectLeft, 1);
    EXPECT_NEAR(120, slot.RectTop, 1);

    print_test::TFakeProfileHost host;
    host.Add(400, 300, QColor(0, 255, 0), "11", EncodeDate(2026, 3, 4));
    auto printed = std::make_unique<TPrinterProfile>(false);
    TDbPrinterProfile record;
    profiles->LoadPrinterProfile(id, true, record);
    printed->LoadFromDb(record);
    QPointer<TPrintFromProfForm> form = new TPrintFromProfForm(nullptr, std::move(printed), host);
    form->show();
    form->PrintBtn()->click();
    const TCupsTestServer::TJob job = EditorCups->server->NextJob();
    ASSERT_FALSE(job.Output.empty()) << EditorCups->server->ErrorLog();
    constexpr int dpi = 127;
    const QImage page = print_test::RenderPdfPage(job.Output, 1, dpi);
    const QRect green = print_test::ColourBox(page, QColor(0, 255, 0));
    ASSERT_FALSE(green.isEmpty());
    EXPECT_NEAR(slot.RectLeft * dpi / 25.4, green.left(), 1.5);
    EXPECT_NEAR(slot.RectTop * dpi / 25.4, green.top(), 1.5);
    delete form.data();
}

}  // namespace
}  // namespace orbenta
