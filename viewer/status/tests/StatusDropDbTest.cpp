// Drops between status boxes on a patient whose images lie in a real embedded database: the
// dropped image takes the box's pocket index and tooth codes, and the change is read back
// through the storage API.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QInputDialog>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

#include "model/fields/ToothUtils.h"
#include "model/records/DbImage2D.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/ui/tests/QtTestApp.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/StatPopupList.h"
#include "viewer/status/StatusView.h"
#include "viewer/status/tests/StatusTestHost.h"

namespace orbenta::fbtest {
namespace {

using P = TStatPanelId;

// Joins a database, the patient record and a status view through the test host. A drop changes the
// patient's record in memory, the host's SaveChanges writes it, and Stored reads it back into a
// new record, so the checks on stored values cannot pass on the memory copy alone.
class StatusDropDbTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        FbBackendTest::SetUp();
        CreateToothUtilsGlb(*GlobalLangManager);
        // The settings are global, so each test starts from the defaults and TearDown puts them
        // back.
        StatViewSettings() = TStatViewSettings();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (5, 1, 'L5')");
        fb = &Open();
        // The three dates fix the order in the boxes: of the two images with pocket index 0, the
        // one of 5 March is listed before the one of 1 March.
        molar = Insert(301, "18 17", EncodeDate(2024, 3, 4));
        fresh = Insert(0, "", EncodeDate(2024, 3, 5));
        older = Insert(0, "", EncodeDate(2024, 3, 1));
        // The patient's images as the main window lists them.
        IntfPtr<IObDbDataSet> rows = fb->SelectPatientImages2D(1, "5", rmFullRecord);
        // Each row gets its own image object, whose record is then detached so that it outlives
        // the row and can go into the patient's list.
        for (; !rows->Eof(); rows->Next()) {
            TDbImage2D image(GlobalLangManager.get());
            rows->ReadCurrent(image);
            std::unique_ptr<TPhotoData> photo = image.DetachPhotoData();
            patient.Photos.AddPhoto(photo);
        }
        // Lets go of the result set once the rows are read, before any drop updates the table.
        rows = nullptr;
        host.Patient = &patient;
        // Lends the patient's own record to a temporary image for the length of the update. It
        // uses fb when called, so the connection has to be open by the first drop.
        host.SaveChanges = [this](TPhotoData& Photo) {
            TDbImage2D image(GlobalLangManager.get());
            image.AttachPhotoData(Photo);
            fb->UpdateImage2D(image, true, false, true);
            return true;
        };
        view = std::make_unique<TStatusView>(host);
        view->BuildXrStatusViews();
        view->BuildIoStatusViews();
        // Files the patient's images into the X-ray boxes; this has to follow the loading of the
        // list above.
        view->RefreshXrStatusViews();
        // Drops reach shown windows only.
        for (P panel : {P::XrMain, P::XrNew}) {
            // At 802 x 602 the boxes of the main panel are about 96 wide and over 190 high, so the
            // drop point (5, 30) lies inside each of them.
            view->Panel(panel).resize(panel == P::XrMain ? 802 : 200, panel == P::XrMain ? 602 : 200);
            view->Panel(panel).show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view->Panel(panel)));
        }
    }
    void TearDown() override
    {
        // The view goes first because its boxes point at the patient's records. The records
        // follow, then the tooth tables, and the database last.
        view.reset();
        patient.Photos.Clear();
        StatViewSettings() = TStatViewSettings();
        FreeToothUtilsGlb();
        FbBackendTest::TearDown();
    }

    // Stores an image for patient 5 and returns the id the insert hands back; the guid and the
    // number are not needed here. Pocket 0 without codes makes it an image of the "new" box.
    std::string Insert(int32_t Pocket, const std::string& Codes, TDateTime Created)
    {
        TDbImage2D image(GlobalLangManager.get());
        image.PhotoData().SetPatientId("5");
        image.PhotoData().SetClinicId(1);
        image.SetPocketIndex(Pocket);
        image.SetToothCodes(Codes);
        image.SetCreatedTime(Created);
        std::string id, guid;
        int32_t number = 0;
        fb->InsertImage2D(image, false, 0, id, guid, number);
        return id;
    }
    // The stored pocket index and tooth codes of an image, read through the storage API.
    std::pair<int32_t, std::string> Stored(const std::string& ImageId)
    {
        TDbImage2D image(GlobalLangManager.get());
        fb->SelectImage2D(1, "5", ImageId, image, rmFullRecord);
        return {image.GetPocketIndex(), image.GetToothCodes()};
    }
    // Throws on an unknown name, so a misspelt box ends the test with that name instead of a null
    // access.
    TO3StatViewBox& BoxNamed(P Panel, const char* Name)
    {
        for (TO3StatViewBox* box : view->Panel(Panel).Boxes())
            if (box->objectName() == Name) return *box;
        throw std::runtime_error(Name);
    }
    // Drops Data onto Box as the window system delivers it.
    static void Drop(TO3StatViewBox& Box, const QMimeData& Data)
    {
        // Qt delivers a drop to the widget that accepted the drag enter before it, so the first
        // event cannot be left out. Both are sent synchronously: the box has finished its work on
        // return, and a temporary is good enough as Data.
        QDragEnterEvent enter(QPoint(5, 30), Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Box, &enter);
        QDropEvent drop(QPointF(5, 30), Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Box, &drop);
    }

    TOb3FirebirdBaseConnection* fb = nullptr;
    std::string molar, fresh, older;
    TPatientData patient;
    orbenta::testing::TStatusTestHost host;
    std::unique_ptr<TStatusView> view;
};

TEST_F(StatusDropDbTest, ADroppedImageTakesTheBoxsPositionInTheDatabase)
{
    TO3StatViewBox& source = BoxNamed(P::XrNew, "xrNewBox");
    TO3StatViewBox& target = BoxNamed(P::XrMain, "xrbwl1");
    // The image with pocket 301 lies in the molar box, which leaves the two with pocket 0 here.
    ASSERT_EQ(2, source.Count());
    EXPECT_EQ(fresh, source.CurrentPhoto()->ImageId) << "the newest image is shown first";

    // Dragging a box means dragging its shown image, here the one of 5 March. It takes pocket
    // index 200 and the codes "bwl1" from the target, while the other image keeps its stored
    // values.
    Drop(target, TStatBoxDragData(source));
    EXPECT_EQ((std::pair<int32_t, std::string>{200, "bwl1"}), Stored(fresh));
    EXPECT_EQ((std::pair<int32_t, std::string>{0, ""}), Stored(older));
    ASSERT_EQ(1, target.Count());
    EXPECT_EQ(fresh, target.CurrentPhoto()->ImageId);
    EXPECT_EQ(0, target.CurrentPhoto()->PocketSeq) << "the box's count before the drop";
    EXPECT_EQ(older, source.CurrentPhoto()->ImageId);
    EXPECT_EQ(1, source.Count());
    EXPECT_TRUE(host.Called("UpdateStatusViewButtons 1"));
    EXPECT_FALSE(host.Called("OpenImageProperties " + fresh)) << "new images open their notes only when asked";

    // Moved on into a box of teeth; its count before is its sequence.
    TO3StatViewBox& molars = BoxNamed(P::XrMain, "xrupperr2");
    // The molar box already holds one image, so the sequence becomes 1. The codes "bwl1" from the
    // first drop are replaced by the box's own, not added to.
    Drop(molars, TStatBoxDragData(target));
    EXPECT_EQ((std::pair<int32_t, std::string>{301, "17 18"}), Stored(fresh));
    EXPECT_EQ(1, molars.CurrentPhoto()->PocketSeq);
    EXPECT_EQ(0, target.Count());
    EXPECT_EQ(fresh, molars.CurrentPhoto()->ImageId) << "the dropped image is the one shown";

    // A drop onto its own box changes nothing and writes nothing.
    host.Calls.clear();
    // The box holds two images by now; a second entry or a line in Calls would show that the drop
    // had been handled as a move.
    Drop(molars, TStatBoxDragData(molars));
    EXPECT_EQ(2, molars.Count());
    EXPECT_TRUE(host.Calls.empty());
}

TEST_F(StatusDropDbTest, AnImageFromTheNewFolderOpensItsNotesWhenAsked)
{
    StatViewSettings().AutoOpenNewNotes = true;
    // The same kind of drop as in the test before, with the setting turned on. Position and codes
    // are stored as usual, and the notes open in addition.
    Drop(BoxNamed(P::XrMain, "xrlowerl2"), TStatBoxDragData(BoxNamed(P::XrNew, "xrNewBox")));
    EXPECT_TRUE(host.Called("OpenImageProperties " + fresh));
    EXPECT_EQ((std::pair<int32_t, std::string>{801, "37 38"}), Stored(fresh));
}

TEST_F(StatusDropDbTest, WithoutAutomaticCodesTheUserEditsThem)
{
    // The proposal is the box's codes in the numbering of the user: 47 and 48 read 31 and 32 in
    // the universal system. Typed text goes the other way, so "30" is stored as 46. The pocket
    // index 601 is taken in all three rows, even when the dialog is cancelled.
    const struct {
        int32_t System;
        bool Accept;
        const char* Proposed;
        const char* Typed;
        std::pair<int32_t, std::string> Stored;
    } cases[] = {
        {0, true, "47 48", "46 47", {601, "46 47"}},
        {1, true, "31 32", "30", {601, "46"}},  // universal numbers in the box, FDI codes stored
        {0, false, "47 48", "11", {601, ""}},   // cancelled: the codes stay, the box's position is taken
    };
    // A third image for the third drop.
    TO3StatViewBox& molars = BoxNamed(P::XrMain, "xrupperr2");
    Drop(BoxNamed(P::XrNew, "xrNewBox"), TStatBoxDragData(molars));
    // Switched off only after the preparing drop above; that one would otherwise open a dialog
    // with nobody to answer it, and the test would hang.
    StatViewSettings().AutoAcceptNewToothCodes = false;
    TO3StatViewBox& source = BoxNamed(P::XrNew, "xrNewBox");
    TO3StatViewBox& target = BoxNamed(P::XrMain, "xrlowerr2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        host.NumberingSystem = c.System;
        // Noted before the drop, since the source box shows another image afterwards.
        const std::string moved = source.CurrentPhoto()->ImageId;
        std::string proposed, prompt, title;
        // The drop opens a modal dialog and does not return until it is closed. The timer is
        // therefore queued first and fires inside the dialog's own event loop, where it reads the
        // texts, types and closes. The captured locals are still alive then.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            proposed = dialog->textValue().toStdString();
            prompt = dialog->labelText().toStdString();
            title = dialog->windowTitle().toStdString();
            dialog->setTextValue(c.Typed);
            if (c.Accept) dialog->accept();
            else dialog->reject();
        });
        Drop(target, TStatBoxDragData(source));
        EXPECT_EQ(c.Proposed, proposed);
        EXPECT_EQ("New codes:", prompt);
        EXPECT_EQ("Reset tooth codes", title);
        EXPECT_EQ(c.Stored, Stored(moved));
    }
}

TEST_F(StatusDropDbTest, AnItemOfAnotherBoxsListMovesThatBoxsShownImage)
{
    TO3StatViewBox& source = BoxNamed(P::XrNew, "xrNewBox");
    TO3StatViewBox& target = BoxNamed(P::XrMain, "xrbwr2");
    // Ties the popup's thumbnail list to the source box; this link is how a drag from the list
    // leads back to the box.
    TTStatPopupListForm form(&source);
    form.Fill(source);
    // The older image's item is dragged; the box shows the newer one, and that one moves.
    TPhotoDragData item(*source.Photo(1), form.SPhotoListBox());
    Drop(source, item);
    EXPECT_EQ(2, source.Count()) << "a drop of its own list onto the box does nothing";
    Drop(target, item);
    EXPECT_EQ((std::pair<int32_t, std::string>{101, "bwr2"}), Stored(fresh));
    EXPECT_EQ((std::pair<int32_t, std::string>{0, ""}), Stored(older));

    // A thumbnail list that belongs to no box hands over nothing.
    TO3PhotoListBox other;
    TPhotoDragData stray(*source.CurrentPhoto(), other);
    Drop(target, stray);
    EXPECT_EQ(1, target.Count());
}

TEST_F(StatusDropDbTest, AnImageWindowsImageIsFiledWhereItIsDropped)
{
    TO3StatViewBox& target = BoxNamed(P::XrMain, "xruppercl2");
    // Carries no data at all: the box has to ask the host for the dragged image, and the host
    // answers with WindowPhoto, still null here.
    QMimeData window;
    Drop(target, window);
    EXPECT_EQ(0, target.Count()) << "a window without an image hands over nothing";

    for (int32_t i = 0; i < patient.Photos.Count(); ++i)
        if (patient.Photos.GetPhotoData(i)->ImageId == older) host.WindowPhoto = patient.Photos.GetPhotoData(i);
    // The loop looks for the patient's own record, because boxes list pointers to those records
    // and not copies.
    ASSERT_NE(nullptr, host.WindowPhoto);
    Drop(target, window);
    EXPECT_EQ((std::pair<int32_t, std::string>{452, "23 24"}), Stored(older));
    host.Calls.clear();
    // The image is in the box already, so a repeated drop neither lists it twice nor saves it
    // again.
    Drop(target, window);
    EXPECT_EQ(1, target.Count()) << "the box lists an image once";
    EXPECT_TRUE(host.Calls.empty());
}

}  // namespace
}  // namespace orbenta::fbtest
