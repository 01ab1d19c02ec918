// The print, send and paint windows list records of the open patient. An image deleted, dropped
// by a reload of the list or gone with its patient leaves all three lists before its record is
// freed, so that a repaint, a print, a package or a hand-over never reaches a freed record. A
// package that cannot be written is reported and the send window keeps its images.
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QToolButton>

#include <string>
#include <vector>

#include "app/mainwindow/LaterServices.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "exchange/export/EPrepSelectionForm.h"
#include "exchange/export/PaintPrepSelectionForm.h"
#include "exchange/mail/PhotoTransport.h"
#include "exchange/print/PrintPrepSelectionForm.h"
#include "model/storage_api/DbRecordConnections.h"

namespace orbenta::window_flow_test {
namespace {

class PreparationListsTest : public PatientFlowsTest {
protected:
    void SetUp() override
    {
        PatientFlowsTest::SetUp();
        StartWindow();
        OpenNewPatient("7");
        const std::string bitmap = MakeBitmap(temp.PathOf("gray.bmp"));
        Import(bitmap);
        Import(bitmap);
        ASSERT_EQ(2, window->PhotoList()->Count());
        first = Photo(0)->ImageId;
        second = Photo(1)->ImageId;
        for (int row = 0; row < 2; ++row) {
            window->LaterServices().AddPhotoToPrintList(*Photo(row));
            window->LaterServices().AddPhotoToSendList(*Photo(row));
            window->LaterServices().AddPhotoToPaintList(*Photo(row));
        }
    }
    std::vector<TPrepSelectionForm*> Forms() const
    {
        return {window->findChild<TPrintPrepSelectionForm*>("PrintPrepSelectionForm"),
                window->findChild<TEPrepSelectionForm*>("EPrepSelectionForm"),
                window->findChild<TPaintPrepSelectionForm*>("PaintPrepSelectionForm")};
    }
    TEPrepSelectionForm& SendForm() const { return *window->findChild<TEPrepSelectionForm*>("EPrepSelectionForm"); }
    // The image ids each window lists, after it has painted its list again.
    std::vector<std::vector<std::string>> ListedIds() const
    {
        std::vector<std::vector<std::string>> listed;
        for (TPrepSelectionForm* form : Forms()) {
            if (form == nullptr) {
                listed.push_back({"no window"});
                continue;
            }
            form->PhotoListbox()->viewport()->repaint();
            form->grab();
            std::vector<std::string> ids;
            for (const TPhotoData* photo : form->Photos()) ids.push_back(photo->ImageId);
            listed.push_back(ids);
        }
        return listed;
    }
    // "To disk" of the send window, the save dialog answered with File.
    void SendToDisk(const std::string& File)
    {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(File));
            static_cast<QDialog*>(dialog)->accept();
        });
        SendForm().findChild<QToolButton*>("ToDiskBtn")->click();
    }
    std::vector<std::string> PackedIds(const std::string& File)
    {
        TPhotoTransport read;
        EXPECT_TRUE(read.LoadFromFile(File));
        std::vector<std::string> ids;
        if (read.PatientPackages().empty()) return ids;
        for (const auto& photo : read.PatientPackages().front()->Photos()) ids.push_back(photo->PhotoData().ImageId);
        return ids;
    }

    std::string first, second;
};

TEST_F(PreparationListsTest, AnImageDeletedWhileListedLeavesThePrintSendAndPaintWindows)
{
    GdSettings->EnableDeletePhotos = true;
    window->PhotoList()->SetItemIndex(0);
    answer = mrYes;
    Item("DeleteItem")->trigger();
    answer = mrOk;
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    const std::vector<std::string> left = {second};
    EXPECT_EQ((std::vector<std::vector<std::string>>{left, left, left}), ListedIds());
    // What the send window packs is the image still there.
    const std::string file = temp.PathOf("left.obd");
    SendToDisk(file);
    EXPECT_EQ(left, PackedIds(file));
}

TEST_F(PreparationListsTest, AnImageAReloadDropsLeavesTheWindowsAndTheOthersStay)
{
    // Another workstation deletes the first image; the list is read again.
    auto remove = window->Controller()->GetInterface<IO3DbDeleteConnection>();
    remove->DeleteImage2D(window->CurrentClinic().ClinicID, window->CurrentPatient().PatientID, first, 0);
    window->LoadThumbnails();
    ASSERT_EQ(1, window->PhotoList()->Count());
    const std::vector<std::string> left = {second};
    EXPECT_EQ((std::vector<std::vector<std::string>>{left, left, left}), ListedIds());
    // An image removed by a replication message goes the same way.
    window->RemovePhotoItem(second);
    EXPECT_EQ((std::vector<std::vector<std::string>>{{}, {}, {}}), ListedIds());
}

TEST_F(PreparationListsTest, APackageTheFolderRefusesIsReportedAndTheSendWindowKeepsItsImages)
{
    QPointer<TEPrepSelectionForm> form = &SendForm();
    SendToDisk("/sys/refused.obd");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(std::string::npos, boxes.back().find("Cannot create file \"/sys/refused.obd\"")) << boxes.back();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(2u, form->Photos().size());
}

}  // namespace
}  // namespace orbenta::window_flow_test
