// The units the packages share: the settings storage over persistent values, the sequence frame,
// the status line, the wait box, the placement kept by the host and the hand-over of an image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "foundation/values/PersistentValues.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"
#include "plugins/driver_packages/common/SettingsStoragePersistentValues.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"

namespace orbenta::ObDrvAcqBase {
namespace {

using testing::TFakeAcquisitionMgr;
using testing::TFakeAppIntf;

// Copies the list into a vector so that one comparison checks the number, order and text of its
// entries.
std::vector<std::string> Lines(const TStringList& List)
{
    std::vector<std::string> lines;
    for (int i = 0; i < List.Count(); ++i) lines.push_back(List.Strings(i));
    return lines;
}

TEST(SettingsStoragePersistentValuesTest, ReadsCreateNothingWritesCreateTheirSection)
{
    const IntfPtr<IPersistentValues> root = TPersistentValues::Create("root");
    const IntfPtr<THvxSettingsStoragePersistentValues> storage = MakeIntf<THvxSettingsStoragePersistentValues>(root.get());
    // These defaults differ from the empty or zero value of their types, so getting them back
    // shows that the caller's default is passed through.
    EXPECT_EQ("none", storage->ReadString("Sensor", "Port", "none"));
    EXPECT_EQ(7, storage->ReadInteger("Sensor", "Gain", 7));
    EXPECT_DOUBLE_EQ(1.5, storage->ReadFloat("Sensor", "Gamma", 1.5));
    EXPECT_TRUE(storage->ReadBool("Sensor", "On", true));
    EXPECT_FALSE(storage->ValueExists("Sensor", "Port"));
    TStringList list;
    storage->ReadSection("Sensor", list);
    // Five reads and an existence check on a missing section must not have left an empty "Sensor"
    // list in the root.
    EXPECT_EQ(0, root->GetCount());

    storage->WriteString("Sensor", "Port", "COM3");
    storage->WriteInteger("Sensor", "Gain", 4);
    storage->WriteFloat("Sensor", "Gamma", 0.75);
    storage->WriteBool("Sensor", "On", false);
    // The defaults now differ from what was written, so a match can come only from the stored
    // value. "On", for example, was written false and is read with true as its default.
    EXPECT_EQ("COM3", storage->ReadString("Sensor", "Port", ""));
    EXPECT_EQ(4, storage->ReadInteger("Sensor", "Gain", 0));
    EXPECT_DOUBLE_EQ(0.75, storage->ReadFloat("Sensor", "Gamma", 0));
    EXPECT_FALSE(storage->ReadBool("Sensor", "On", true));
    EXPECT_TRUE(storage->ValueExists("Sensor", "Port"));
    // A section is a nested list of the root under its plain name, and a written string is found
    // there directly.
    EXPECT_EQ("COM3", root->GetValues("Sensor", false)->GetString("Port", ""));

    storage->DeleteKey("Sensor", "Port");
    EXPECT_FALSE(storage->ValueExists("Sensor", "Port"));
    // Erasing removes the section's list itself, not just its values, so the root is empty again
    // although three values were still in it.
    storage->EraseSection("Sensor");
    EXPECT_EQ(0, root->GetCount());
}

TEST(SettingsStoragePersistentValuesTest, SubStoragesAreHiddenFromTheSectionsAndNestedListsFromTheValues)
{
    const IntfPtr<IPersistentValues> root = TPersistentValues::Create("root");
    const IntfPtr<THvxSettingsStoragePersistentValues> storage = MakeIntf<THvxSettingsStoragePersistentValues>(root.get());
    storage->WriteInteger("Sensor", "Gain", 4);
    // Adds a nested list beside "Gain" directly in the persistent values, past the storage, to
    // check that the section reads below leave it out.
    root->GetValues("Sensor", false)->GetValues("Nested", false)->SetString("x", "y");
    storage->GetSubSettings("Presets")->WriteString("Soft", "Gamma", "0.8");

    // A sub storage is a nested list of the root whose name carries the prefix "@@", with its own
    // sections inside. ReadSections uses that prefix to keep "Presets" out of the result.
    EXPECT_EQ("0.8", root->GetValues("@@Presets", false)->GetValues("Soft", false)->GetString("Gamma", ""));
    TStringList list;
    storage->ReadSections(list);
    EXPECT_EQ(std::vector<std::string>{"Sensor"}, Lines(list));
    // The list still holds "Sensor" from the call before, so the expected single entry also shows
    // that a read replaces the old content.
    storage->ReadSection("Sensor", list);
    EXPECT_EQ(std::vector<std::string>{"Gain"}, Lines(list));
    storage->ReadSectionValues("Sensor", list);
    EXPECT_EQ(std::vector<std::string>{"Gain=4"}, Lines(list));
}

// The smallest package that can be created: it adds no driver and exists so that the shared units
// have a host to ask.
class TPlacementPackage : public TDriverPackage {
public:
    TPlacementPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings) : TDriverPackage(AppIntf, Settings) {}
    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Placement"; }
};

// The library bound to a host, as a created package binds it: its texts in the host's language.
class SequenceControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        package_ = TDriverPackage::CreatePackage<TPlacementPackage>(host_.get(), nullptr);
    }

    // Declared before package_ and so destroyed after it, since the package is created with a raw
    // pointer to the host.
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    IntfPtr<IDriverPackage> package_;
};

TEST_F(SequenceControlTest, CounterButtonsAndDescriptionFollowTheHostsSequence)
{
    // The index counts from 0 and the counter from 1, so index 3 of 8 shows "4/8". An index at or
    // past the end, such as 8 or 12, is shown as the last image with the next button off. With
    // fewer than two images both buttons are hidden.
    const struct {
        int32_t Count;
        int32_t Index;
        const char* Counter;
        bool PrevEnabled;
        bool NextEnabled;
        bool ButtonsShown;
    } cases[] = {
        {0, 0, "", false, false, false},
        {1, 0, "1/1", false, false, false},
        {8, 7, "8/8", true, false, true},
        {8, 3, "4/8", true, true, true},
        {8, 8, "8/8", true, false, true},
        {8, 12, "8/8", true, false, true},
    };
    for (const auto& c : cases) {
        const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
        mgr->Count = c.Count;
        mgr->Index = c.Index;
        TImageSequenceControl frame(nullptr);
        frame.SetAcquisitionMgr(mgr.get());
        SCOPED_TRACE(c.Counter);
        EXPECT_EQ(c.Counter, frame.ImgSeqCntLabel->text().toStdString());
        EXPECT_EQ(c.PrevEnabled, frame.ImgSeqPrevBtn->isEnabled());
        EXPECT_EQ(c.NextEnabled, frame.ImgSeqNextBtn->isEnabled());
        // The frame is never shown, so isVisible would be false in every case. isHidden tells
        // whether the button itself was hidden.
        EXPECT_EQ(c.ButtonsShown, !frame.ImgSeqPrevBtn->isHidden());
        EXPECT_EQ(c.ButtonsShown, !frame.ImgSeqNextBtn->isHidden());
        EXPECT_EQ("Intra", frame.ElementDescription->text().toStdString());
    }
}

TEST_F(SequenceControlTest, ElementsNotesAndNavigationComeFromTheManager)
{
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    mgr->Count = 3;
    mgr->Elements = {"11", "12"};
    mgr->Notes = "Bite block";
    TImageSequenceControl frame(nullptr);
    frame.ImgSeqNextBtn->click();  // nothing bound yet
    frame.SetAcquisitionMgr(mgr.get());
    // The elements follow the modality after a dash; without elements the modality stands alone,
    // as the test above expects.
    EXPECT_EQ("Intra - 11 12", frame.ElementDescription->text().toStdString());
    EXPECT_EQ("Bite block", frame.ImgSeqNotesLabel->text().toStdString());
    EXPECT_EQ(2, frame.GetElements()->GetCount());
    // A click changes the manager's index, and the frame then shows the counter anew: index 1
    // gives "2/3".
    frame.ImgSeqNextBtn->click();
    EXPECT_EQ(1, mgr->Index);
    EXPECT_EQ("2/3", frame.ImgSeqCntLabel->text().toStdString());
    frame.ImgSeqPrevBtn->click();
    EXPECT_EQ("1/3", frame.ImgSeqCntLabel->text().toStdString());
}

TEST_F(SequenceControlTest, StatusLineShowsItsOwnTextsWhenGivenNone)
{
    QLabel panel;
    ShowStatusInitializing(panel);
    EXPECT_EQ("Initializing", panel.text().toStdString());
    // A text that is passed in takes the place of the built-in one.
    ShowStatusInitializing(panel, "Opening sensor");
    EXPECT_EQ("Opening sensor", panel.text().toStdString());
    ShowStatusExposeNow(panel);
    EXPECT_EQ("Expose now....!", panel.text().toStdString());
    EXPECT_EQ(QColor(Qt::green), panel.palette().color(QPalette::Window));
    ShowStatusRetrieving(panel);
    EXPECT_EQ("Retrieving image", panel.text().toStdString());
    ShowStatusError(panel);
    EXPECT_EQ("Error", panel.text().toStdString());
    EXPECT_EQ(QColor(Qt::red), panel.palette().color(QPalette::Window));
    ShowStatusDisconnecting(panel);
    EXPECT_EQ("Disconnecting", panel.text().toStdString());
    // Idle has no text of its own and clears what the state before it left.
    ShowStatusIdle(panel);
    EXPECT_TRUE(panel.text().isEmpty());
}

TEST_F(SequenceControlTest, TheWaitBoxShowsOnlyForOneToSixtyThousandMilliseconds)
{
    // The values just outside the range on both sides, and a negative one.
    for (const int32_t milliseconds : {0, 60001, -5}) {
        QElapsedTimer elapsed;
        elapsed.start();
        bool shown = false;
        // Bound to this round: a box never shown leaves the look for the round's end to cancel.
        const QObject round;
        // The timer can fire only while an event loop runs. ShowWaitBusy runs one if it opens the
        // box, and the look then finds the modal widget; with no box, shown stays false.
        QTimer::singleShot(0, &round, [&] { shown = QApplication::activeModalWidget() != nullptr; });
        ShowWaitBusy("Calibrating", milliseconds);
        EXPECT_FALSE(shown) << milliseconds;
        // A refused duration must also return at once, not wait without a box.
        EXPECT_LT(elapsed.elapsed(), 1000) << milliseconds;
    }
    // The longest wait shows the box; the test closes it instead of waiting a minute.
    std::string text;
    // Fires inside the box's own event loop, while ShowWaitBusy is still blocking the test. The
    // label texts are collected before reject ends the box.
    QTimer::singleShot(50, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            for (const QLabel* label : box->findChildren<QLabel*>()) text += label->text().toStdString();
            static_cast<QDialog*>(box)->reject();
        }
    });
    QElapsedTimer elapsed;
    elapsed.start();
    ShowWaitBusy("Calibrating", 60000);
    // The text stays empty if no box came up, so this also proves that the box was shown.
    EXPECT_NE(std::string::npos, text.find("Calibrating"));
    EXPECT_LT(elapsed.elapsed(), 30000);
}

TEST_F(SequenceControlTest, HandOverClosesWhenDoneAndRearmsLaterOtherwise)
{
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    mgr->Count = 2;
    // The manager counts itself done from the second image on, so the first hand-over must rearm
    // and the second must close the dialog.
    mgr->DoneAfter = 2;
    QDialog dialog;
    TImageSequenceControl frame(&dialog);
    frame.SetAcquisitionMgr(mgr.get());
    int rearmed = 0;
    const IntfPtr<IPersistentValues> image = TPersistentValues::Create("TObImageData");

    HandOverImage(*mgr, nullptr, image.get(), &frame, dialog, [&] { ++rearmed; });
    EXPECT_EQ(1u, mgr->Images.size());
    EXPECT_EQ(0, rearmed);  // never inside the image callback
    // The rearm call is queued, so it needs the event loop to turn before it arrives.
    orbenta::testing::ProcessEventsUntil([&] { return rearmed == 1; });
    EXPECT_EQ(1, rearmed);
    // Rejected is also the result a QDialog starts with; here it shows that the first hand-over
    // did not accept the dialog.
    EXPECT_EQ(QDialog::Rejected, dialog.result());

    // The dialog has to be visible for its closing to be seen. It is still open right after the
    // second hand-over, because the closing waits for the event loop as well.
    dialog.show();
    HandOverImage(*mgr, nullptr, image.get(), &frame, dialog, [&] { ++rearmed; });
    EXPECT_TRUE(dialog.isVisible());
    orbenta::testing::ProcessEventsUntil([&] { return !dialog.isVisible(); });
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    // Still 1: a finished acquisition does not rearm.
    EXPECT_EQ(1, rearmed);
    EXPECT_EQ(2u, mgr->Images.size());
}

TEST_F(SequenceControlTest, PlacementIsKeptByTheHostAndNothingIsKeptWithoutOne)
{
    QDialog form;
    // The object name is the key: the placement is stored under "ProbeAcqDlg" in the value
    // "Pos_ProbeAcqDlg". A form whose name changes loses its kept placement.
    form.setObjectName("ProbeAcqDlg");
    form.resize(300, 200);
    IntfPtr<TFakeAppIntf> host = host_;
    // Releasing the package unbinds the library from the host, so the next calls find no host to
    // ask.
    package_.reset();
    StoreFormPlacement(form);  // no host: nothing, no failure
    RestoreFormPlacement(form);
    EXPECT_EQ(QSize(300, 200), form.size());
    EXPECT_TRUE(host->Stored.empty());

    package_ = TDriverPackage::CreatePackage<TPlacementPackage>(host.get(), nullptr);
    form.resize(320, 210);
    StoreFormPlacement(form);
    ASSERT_EQ(1u, host->Stored.count("ProbeAcqDlg"));
    EXPECT_TRUE(host->Stored["ProbeAcqDlg"]->HasValue("Pos_ProbeAcqDlg"));
    // A third size makes sure that 320 by 210 can come back only from the host.
    form.resize(100, 100);
    RestoreFormPlacement(form);
    EXPECT_EQ(QSize(320, 210), form.size());
}

}  // namespace
}  // namespace orbenta::ObDrvAcqBase
