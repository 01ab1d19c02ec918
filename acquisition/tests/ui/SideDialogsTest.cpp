// The side dialogs of the input form, driven offscreen: the automatic 2D import settings and their
// dialog, the slice codes and the tomography reference, the choice of a patient's image and the
// rotate-and-save palette.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/ui/SideDialogs.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/annotations/AnnotLines.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/tests/QtTestApp.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta {
namespace {

// The tests compare captions in English and build real widgets, so SetUp makes sure the Qt
// application exists and switches the global language manager to the English texts before any
// dialog is constructed. TearDown turns that manager off again, because it is global state that
// would otherwise carry over into later tests.
class SideDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
    }
    void TearDown() override { GlobalLangManager->SetActive(false); }

    // Runs Show (which shows Dialog modally) while Steps act on the dialog; a dialog still open
    // afterwards is cancelled.
    template <class D>
    static void WhileShown(D& Dialog, const std::function<void()>& Show, const std::function<void()>& Steps)
    {
        // Show blocks in a modal event loop, so the steps have to be queued before it starts; the
        // zero timer fires once that loop runs. The flag catches a Show that returns without
        // running a loop, since the checks inside Steps would then be skipped unnoticed.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            Steps();
            // Without this, a dialog that Steps leaves open would keep Show blocked forever. Tests
            // use it as their Cancel: Steps does nothing to close the dialog, and Execute then
            // returns false.
            if (Dialog.isVisible()) Dialog.reject();
        });
        Show();
        EXPECT_TRUE(ran);
    }
};

TEST_F(SideDialogsTest, Auto2DImportSettingsHaveDefaultsAndNeedAConfiguration)
{
    TMemIniFile ini("");
    const TAuto2DImportSettings defaults = ReadAuto2DImportSettings(ini, "inform;1");
    EXPECT_EQ(5000, defaults.IntervalMs);
    EXPECT_TRUE(defaults.AllModalities);
    EXPECT_EQ("", defaults.Modalities);

    // The initialiser order is interval in milliseconds, modality list, all-modalities flag. The
    // raw string check below pins the stored unit: the key holds 2500, not seconds.
    WriteAuto2DImportSettings(ini, "inform;1", {2500, "Pan;Scout", false});
    EXPECT_EQ("2500", ini.ReadString("inform;1", "Auto2DImportScanInterval", ""));
    const TAuto2DImportSettings read = ReadAuto2DImportSettings(ini, "inform;1");
    EXPECT_EQ(2500, read.IntervalMs);
    EXPECT_EQ("Pan;Scout", read.Modalities);
    EXPECT_FALSE(read.AllModalities);
    // The file already holds 2500 for "inform;1", so getting 5000 here shows that an empty section
    // name falls back to the defaults instead of picking up another section's values.
    EXPECT_EQ(5000, ReadAuto2DImportSettings(ini, "").IntervalMs) << "no configuration: nothing is read";

    // A fresh file is needed because the first one already has a section; counting sections here
    // shows that writing under an empty name creates none.
    TMemIniFile untouched("");
    WriteAuto2DImportSettings(untouched, "", {2500, "Pan", false});
    TStringList sections;
    untouched.ReadSections(sections);
    EXPECT_EQ(0, sections.Count());
}

TEST_F(SideDialogsTest, TheAuto2DImportDialogShowsAndWritesTheStoredSettings)
{
    // The first row is in lower case and the second uses the longer "Intra-oral", so a box must be
    // ticked for more spellings than the one the dialog itself writes. The second row also has the
    // All flag set while its box stays ticked.
    struct TCase {
        const char* StoredList;
        bool StoredAll;
        std::vector<bool> Checked;  // Intra, Pan, Ceph, Scout
    } const cases[] = {
        {"pan;scout", false, {false, true, false, true}},
        {"Intra-oral", true, {true, false, false, false}},
        {"", true, {false, false, false, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.StoredList);
        TMemIniFile ini("");
        WriteAuto2DImportSettings(ini, "inform;2", {2500, c.StoredList, c.StoredAll});
        TAuto2DImportCfgDlg dialog(nullptr);
        WhileShown(dialog, [&] { EXPECT_FALSE(dialog.Execute(ini, "inform;2")); }, [&] {
            // 2500 ms is shown as 2, the half second being dropped. The check after Cancel
            // therefore matters: the interval must still read 2500, not a 2000 made from the shown
            // text.
            EXPECT_EQ("2", dialog.IntervalEdit->text().toStdString()) << "whole seconds";
            EXPECT_EQ(c.StoredAll, dialog.AllRb->isChecked());
            EXPECT_EQ(!c.StoredAll, dialog.SpecificRb->isChecked());
            // This order has to match the order of the flags in Checked, since the loop pairs them
            // by index.
            const QCheckBox* boxes[] = {dialog.IntraCk, dialog.PanCk, dialog.CephCk, dialog.ScoutCk};
            for (size_t i = 0; i < 4; ++i) EXPECT_EQ(c.Checked[i], boxes[i]->isChecked()) << i;
        });
        EXPECT_EQ(2500, ReadAuto2DImportSettings(ini, "inform;2").IntervalMs) << "Cancel writes nothing";
    }

    TMemIniFile ini("");
    TAuto2DImportCfgDlg dialog(nullptr);
    EXPECT_EQ("Auto-import", dialog.windowTitle().toStdString());
    EXPECT_EQ("Specific images:", dialog.SpecificRb->text().toStdString());
    WhileShown(dialog, [&] { EXPECT_TRUE(dialog.Execute(ini, "inform;0")); }, [&] {
        dialog.IntervalEdit->setText("7");
        // Ceph is ticked before Intra, yet the expected list is "Intra;Ceph": the written order
        // follows the fixed order of the boxes, not the order of the clicks.
        dialog.CephCk->setChecked(true);
        dialog.IntraCk->setChecked(true);
        dialog.AllRb->setChecked(true);
        dialog.OkBtn->click();
    });
    const TAuto2DImportSettings written = ReadAuto2DImportSettings(ini, "inform;0");
    EXPECT_EQ(7000, written.IntervalMs);
    EXPECT_EQ("Intra;Ceph", written.Modalities) << "the boxes keep their state under All";
    EXPECT_TRUE(written.AllModalities);
}

TEST_F(SideDialogsTest, TheAuto2DImportDialogWithoutAConfigurationOrAWholeNumberWritesNothing)
{
    TCoreTestDouble core;
    TMemIniFile ini("");
    TAuto2DImportCfgDlg none(nullptr);
    // OK is still accepted without a configuration, so Execute returns true; only the empty
    // section list shows that nothing was written.
    WhileShown(none, [&] { EXPECT_TRUE(none.Execute(ini, "")); }, [&] {
        EXPECT_EQ("5", none.IntervalEdit->text().toStdString());
        EXPECT_TRUE(none.AllRb->isChecked());
        EXPECT_FALSE(none.PanCk->isChecked());
        none.OkBtn->click();
    });
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(0, sections.Count());

    TAuto2DImportCfgDlg faulty(nullptr);
    // A number that is not whole keeps the dialog open after OK, which the visibility check
    // proves. WhileShown then rejects it, hence the false result, and the message is expected in
    // the core's log at level 3.
    WhileShown(faulty, [&] { EXPECT_FALSE(faulty.Execute(ini, "inform;0")); }, [&] {
        faulty.IntervalEdit->setText("2.5");
        faulty.OkBtn->click();
        EXPECT_TRUE(faulty.isVisible());
    });
    EXPECT_EQ((std::vector<std::string>{"'2.5' is not a valid integer value"}), core.LogsAt(3));
    EXPECT_FALSE(ini.SectionExists("inform;0"));
}

TEST_F(SideDialogsTest, SliceCodesCountFourPerNumber)
{
    // Codes run from 4 to 44 without a gap, which gives 41 entries. A code is four times the
    // number plus the letter's place from 0: "10d" is 4 * 10 + 3 = 43, and the last entry, "11a",
    // is 44.
    const std::vector<std::string>& names = TomoCodeNames();
    ASSERT_EQ(41u, names.size());
    struct TCase {
        const char* Name;
        int32_t Code;
    } const cases[] = {{"1a", 4}, {"1d", 7}, {"6a", 24}, {"10d", 43}, {"11a", 44}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto entry = std::find(names.begin(), names.end(), c.Name);
        ASSERT_NE(names.end(), entry);
        // Checks both directions, from list entry to code and from code back to text, so the two
        // functions cannot drift apart.
        EXPECT_EQ(c.Code, TomoCodeOfEntry(static_cast<int>(entry - names.begin())));
        EXPECT_EQ(c.Name, TomoCodeText(c.Code));
    }
}

TEST_F(SideDialogsTest, ATomographyReferenceTakesTheCodeTheStepAndTheImage)
{
    // The rows cover a comma and a point as decimal sign, and a step that is no number, which
    // yields 1.7e308 instead of blocking OK. An ImageID of 0 means that no stored image is set,
    // and the reference then carries "v0".
    struct TCase {
        int Entry;
        const char* Step;
        int32_t ImageID;
        int32_t Code;
        double StepSize;
        const char* PhotoID;
    } const cases[] = {
        {20, "2,5", 0, 24, 2.5, "v0"},
        {0, "3.25", 123, 4, 3.25, "v123"},
        {40, "wide", 7, 44, 1.7e308, "v7"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Step);
        TCoreTestDouble core;
        Taddtomorefform dialog(nullptr, {}, nullptr);
        // Active returns the dialog while it exists. Each pass destroys its dialog at the end of
        // the loop body, so the check after the loop expects null again.
        EXPECT_EQ(&dialog, Taddtomorefform::Active());
        EXPECT_EQ(4, dialog.stepsizeud->value());
        EXPECT_FALSE(dialog.acquirebtn->isEnabled());
        WhileShown(dialog, [&] { EXPECT_EQ(QDialog::Accepted, dialog.exec()); }, [&] {
            dialog.tomocodecb->setCurrentIndex(c.Entry);
            dialog.stepsizeedit->setText(c.Step);
            if (c.ImageID != 0) dialog.SetStoredImage(c.ImageID);
            dialog.okbtn->click();
        });
        // The result comes out as a unique_ptr, so the reference belongs to the test and is freed
        // at the end of the pass.
        const std::unique_ptr<TTomoRef> ref = dialog.TakeResult();
        ASSERT_NE(nullptr, ref);
        EXPECT_EQ(c.Code, ref->TomoCode);
        EXPECT_DOUBLE_EQ(c.StepSize, ref->StepSize);
        EXPECT_EQ(c.PhotoID, ref->PhotoID);
    }
    EXPECT_EQ(nullptr, Taddtomorefform::Active());
}

TEST_F(SideDialogsTest, TheImageChoiceOffersPanoramicAndTomographyImagesUnlessAllAreAsked)
{
    // records owns the images, while images passes plain pointers to the form; records is declared
    // first and so outlives the form.
    std::vector<std::unique_ptr<TPhotoData>> records;
    std::vector<TPhotoData*> images;
    // The values sit on both sides of the range limits: 21000 and 21999 are offered at first,
    // 20999 and 22000 are not. The pocket -1 stays out even when every type is asked for, so six
    // records give at most five entries.
    for (const int32_t pocket : {21000, 21999, 22000, 0, -1, 20999}) {
        records.push_back(TPhotoData::CreateEmpty(nullptr));
        records.back()->PocketIndex = pocket;
        records.back()->ImageId = "v" + std::to_string(records.size());
        images.push_back(records.back().get());
    }
    // Sorts the pockets so that the comparison does not depend on the order in which the list
    // shows its images.
    const auto offered = [](const Tselectimageform& Form) {
        std::vector<int32_t> pockets;
        for (int i = 0; i < Form.selphotolistbox->Count(); ++i)
            pockets.push_back(Form.selphotolistbox->GetItem(i)->PocketIndex);
        std::sort(pockets.begin(), pockets.end());
        return pockets;
    };
    Tselectimageform form(nullptr, images);
    EXPECT_EQ("Select image", form.windowTitle().toStdString());
    WhileShown(form, [&] { EXPECT_EQ(QDialog::Accepted, form.exec()); }, [&] {
        EXPECT_EQ((std::vector<int32_t>{21000, 21999}), offered(form));
        form.allimgtypesck->click();
        EXPECT_EQ((std::vector<int32_t>{0, 20999, 21000, 21999, 22000}), offered(form));
        // Return pressed in the list accepts the form with the selected entry, without a button;
        // the Accepted result of exec depends on it.
        form.selphotolistbox->SetItemIndex(0);
        QTest::keyClick(form.selphotolistbox, Qt::Key_Return);  // the list has the focus
    });
    ASSERT_NE(nullptr, form.SelectedImage());
    EXPECT_EQ(form.selphotolistbox->GetItem(0), form.SelectedImage());
}

TEST_F(SideDialogsTest, ThePaletteRunsEachOperationAndClosesOnSave)
{
    const QPoint drop(600, 400);
    TInformRotMirSaveForm palette(nullptr, drop);
    EXPECT_EQ("Rotate & Save", palette.windowTitle().toStdString());
    EXPECT_EQ("Save", palette.SaveBtn->text().toStdString());
    std::vector<std::string> calls;
    // Builds a handler that logs its name in calls. The name is kept as a pointer, which holds
    // because string literals are passed.
    const auto record = [&calls](const char* Name) {
        return [&calls, Name](TInformRotMirSaveForm&) { calls.emplace_back(Name); };
    };
    palette.OnRot90 = record("rot90");
    palette.OnMirrorY = record("mirror y");
    palette.OnSave = record("save");
    WhileShown(palette, [&] { EXPECT_EQ(QDialog::Accepted, palette.exec()); }, [&] {
        const QPoint save = palette.SaveBtn->mapToGlobal(palette.SaveBtn->rect().topRight());
        // The button's top right corner is compared in screen coordinates, as the drop point is
        // one too.
        EXPECT_LT(save.x(), drop.x()) << "the Save button sits left of the drop point";
        palette.Rot90Btn->click();
        palette.Rot180Btn->click();  // no event set: nothing happens
        palette.MirYBtn->click();
        EXPECT_TRUE(palette.isVisible()) << "operations leave the palette open";
        palette.SaveBtn->click();
    });
    EXPECT_EQ((std::vector<std::string>{"rot90", "mirror y", "save"}), calls);

    // The second palette logs into the same vector, so a save triggered by Escape would make its
    // size 4 instead of 3.
    TInformRotMirSaveForm cancelled(nullptr, drop);
    cancelled.OnSave = record("save");
    WhileShown(cancelled, [&] { EXPECT_EQ(QDialog::Rejected, cancelled.exec()); },
               [&] { QTest::keyClick(&cancelled, Qt::Key_Escape); });
    EXPECT_EQ(3u, calls.size());
}

}  // namespace
}  // namespace orbenta
