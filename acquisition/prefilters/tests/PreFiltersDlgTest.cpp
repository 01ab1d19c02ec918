// The frame that edits one pre-filter set and the dialog that edits a list of them, driven
// offscreen as a user drives them: what the controls show and take back, the numbers a user types,
// the set's own defaults, the illumination controls of sets without illumination, pages that keep
// their edits, and a caller's list that Cancel leaves alone.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/prefilters/PreFiltersCfgList.h"
#include "acquisition/prefilters/ui/PreFiltersCfgView.h"
#include "acquisition/prefilters/ui/PreFiltersDlg.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// Drives the frame and the dialog through their real widgets and compares captions, edit texts and
// stored values. Some tests build a TPreFiltersCfgView directly and pass a set through Show and
// Take. The others hand a list to Run, which opens the modal dialog and calls the test's steps
// from inside its event loop, where View finds a page's frame by index. The fixture activates the
// English texts before a test, because captions and error messages are compared literally. The
// TextOf overloads turn captions into std::string, which gtest prints readably when a comparison
// fails.
std::string TextOf(const QLabel* Label) { return Label->text().toStdString(); }
std::string TextOf(const QAbstractButton* Button) { return Button->text().toStdString(); }
std::string TextOf(const QGroupBox* Box) { return Box->title().toStdString(); }

class PreFiltersDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before any widget is built, so this precedes everything
        // a test body does.
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
    }
    // The language manager is global, so the texts switched on in SetUp are switched off again
    // rather than left active for whatever test runs next.
    void TearDown() override { GlobalLangManager->SetActive(false); }

    // A set whose values all differ from the built-in defaults and that the controls can hold.
    static TPreFiltersCfg Edited(const std::string& Name)
    {
        TPreFiltersCfg cfg(Name);
        cfg.EqualizeEnabled = true;
        cfg.EqualizeStrength = 40;
        cfg.Gamma = 1.25;
        cfg.BlackClip = 0.5;
        cfg.WhiteClip = 0.2;
        cfg.NoiseFilterEnabled = true;
        cfg.NoiseRadius = 2.5;
        cfg.SuperFilterEnabled = true;
        // The track bars for this value and the next hold hundredths: 1.5 becomes position 150 and
        // 0.75 shows as 75%. A value such as 1.505 would fall between two positions and spoil the
        // exact comparison after Show and Take.
        cfg.SuperFilterSd = 1.5;
        cfg.SuperFilterAm = 0.75;
        cfg.SuperFilterThreshold = 12;
        cfg.UnsharpEnabled = true;
        cfg.UnsharpRadius = 7;
        cfg.UnsharpAmount = 3;
        cfg.UnsharpThreshold = 20;
        cfg.Negative = true;
        cfg.MaskEnabled = true;
        cfg.MaskInset = 14;
        cfg.MaskRadius = 120;
        cfg.MedianEnabled = true;
        return cfg;
    }

    // Runs the dialog over List; Steps act on it while it is shown, then press a button.
    static bool Run(TPreFiltersCfgList& List, bool WithoutIllumination, const std::function<void(TPreFiltersDlg&)>& Steps)
    {
        bool ran = false;
        // Execute blocks until the dialog closes, so the steps have to be queued before it is
        // called. The zero timer fires once the dialog's own event loop runs, while the locals
        // captured by reference are still alive.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TPreFiltersDlg*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves just this lambda, with ran still false, so the check after
            // Execute fails as well.
            ASSERT_NE(nullptr, dialog);
            ran = true;
            Steps(*dialog);
            // Steps may return without pressing a button, on purpose or because an ASSERT in them
            // failed. The dialog would then stay open and Execute would never return, so it is
            // cancelled here.
            if (dialog->isVisible()) dialog->CancelBtn->click();
        });
        const bool result = TPreFiltersDlg::Execute(nullptr, List, WithoutIllumination);
        // Without this, an Execute that returned before the steps ran would let a test pass
        // without having checked anything.
        EXPECT_TRUE(ran);
        return result;
    }
    static TPreFiltersCfgView& View(TPreFiltersDlg& Dialog, int Index)
    {
        // Frames are looked up by object name, counted from 0, while the tab sheets' names count
        // from 1: page 1 holds PreFiltersCfgView_1 on TabSheet_2. The search covers pages that are
        // not current too.
        auto* view = Dialog.findChild<TPreFiltersCfgView*>(QString("PreFiltersCfgView_%1").arg(Index));
        // ASSERT_NE needs a function returning void, so a missing frame is reported with
        // EXPECT_NE.
        EXPECT_NE(nullptr, view);
        return *view;
    }
};

TEST_F(PreFiltersDlgTest, TheFrameShowsASetAndTakesItBackUnchanged)
{
    TPreFiltersCfgView view;
    const TPreFiltersCfg shown = Edited("Pan");
    view.Show(shown);
    EXPECT_EQ("1.25", view.GammaEdit->text().toStdString());
    EXPECT_EQ(40, view.PreEqualizeTrackBar->value());
    EXPECT_EQ(150, view.SuperFilterSfSdTb->value());
    EXPECT_EQ("(1.5)", TextOf(view.SuperFilterSfSdLbl));
    EXPECT_EQ("(75%)", TextOf(view.SuperFilterSfAmLbl));
    EXPECT_EQ("(12)", TextOf(view.SuperFilterThrLbl));
    EXPECT_EQ("(7)", TextOf(view.UnsharpRadiusLbl));
    EXPECT_EQ("(20)", TextOf(view.UnsharpThresholdLbl));
    EXPECT_EQ("120", view.PlateRadiusText->text().toStdString());

    // Starts from the built-in defaults, which differ from the shown set in all values, so a field
    // that Take left out would show up as a difference.
    TPreFiltersCfg taken("Pan");
    view.Take(taken);
    // The casts limit the comparison to the filter values; the name and the set's own Defaults
    // stay out of it.
    EXPECT_EQ(static_cast<const TPreFilterValues&>(shown), static_cast<const TPreFilterValues&>(taken));

    // Setting the value from code emits the same change signal as dragging, so the labels must
    // follow without another Show.
    view.UnsharpAmountTb->setValue(9);
    view.SuperFilterSfAmTb->setValue(250);
    EXPECT_EQ("(9)", TextOf(view.UnsharpAmountLbl)) << "labels follow their track bars";
    EXPECT_EQ("(250%)", TextOf(view.SuperFilterSfAmLbl));
}

TEST_F(PreFiltersDlgTest, TheFrameCarriesTheLanguageTexts)
{
    TPreFiltersCfgView view;
    EXPECT_EQ("Suppress corners", TextOf(view.SuppressCornersGrp));
    EXPECT_EQ("Illumination", TextOf(view.IlluminationGrp));
    EXPECT_EQ("Median filter", TextOf(view.MedianFilterGrp));
    EXPECT_EQ("Enabled", TextOf(view.EnableMedianFilterCk));
    EXPECT_EQ("Default", TextOf(view.DefaultBtn));
    // These captions are searched for among all labels of the frame, so their order and any
    // further labels do not matter.
    std::vector<std::string> labels;
    for (const QLabel* label : view.findChildren<QLabel*>()) labels.push_back(TextOf(label));
    for (const char* expected : {"Gamma:", "(0=neutral)", "(% percentile)", "Image plate radius:", "Effect:", "Amount:"})
        EXPECT_NE(labels.end(), std::find(labels.begin(), labels.end(), expected)) << expected;
}

TEST_F(PreFiltersDlgTest, TypedNumbersAcceptACommaAndAFaultyOneChangesNothing)
{
    TPreFiltersCfgView view;
    // Show fills the other edits with valid numbers, so the text typed next is the one thing Take
    // can stumble over.
    view.Show(TPreFiltersCfg("Intra"));
    view.GammaEdit->setText("1,5");
    TPreFiltersCfg taken("Intra");
    view.Take(taken);
    EXPECT_DOUBLE_EQ(1.5, taken.Gamma);

    // A faulty value is raised with its text; what was taken before stays.
    const struct {
        QLineEdit* edit;
        const char* text;
        // The message depends on the kind of field: 12.5 would do as a fraction, but the inset
        // takes whole numbers and refuses it.
        std::string message;
    } faults[] = {
        {view.NoiseFilterStrengthEdit, "much", "Invalid number:\r\nmuch"},
        {view.PlateInsetText, "12.5", "'12.5' is not a valid integer value"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.text);
        const QString before = fault.edit->text();
        // A valid new gamma accompanies the faulty field. If Take stored values while still
        // reading, taken.Gamma could end as 2.5; it must stay at the 1.5 taken earlier.
        view.GammaEdit->setText("2,5");
        fault.edit->setText(fault.text);
        try {
            view.Take(taken);
            ADD_FAILURE() << "a faulty value was taken";
        } catch (const EConvertError& e) {
            EXPECT_EQ(fault.message, e.Message);
        }
        EXPECT_DOUBLE_EQ(1.5, taken.Gamma);
        EXPECT_NE(1.7e308, taken.NoiseRadius);
        // Puts the valid text back, otherwise the first fault would still be there in the second
        // round and could raise its message instead.
        fault.edit->setText(before);
    }
}

TEST_F(PreFiltersDlgTest, DefaultRestoresTheSetsOwnDefaults)
{
    TPreFiltersCfg cfg = Edited("Ceph");
    // The set's own defaults are moved away from the built-in ones. A button that restored the
    // built-in values would lose this 0.5 and the mask switch below.
    cfg.Defaults.BlackClip = 0.5;
    cfg.Defaults.MaskEnabled = true;
    TPreFiltersCfgView view;
    view.Show(cfg);
    view.DefaultBtn->click();
    TPreFiltersCfg taken("Ceph");
    view.Take(taken);
    TPreFilterValues expected = cfg.Defaults;
    expected.EqualizeStrength = 1;  // the track bar holds whole percents
    EXPECT_EQ(expected, static_cast<const TPreFilterValues&>(taken));
    EXPECT_TRUE(view.SuppressCornersCk->isChecked());
}

TEST_F(PreFiltersDlgTest, PagesKeepTheirEditsAndOkHandsThemBack)
{
    TPreFiltersCfgList list;
    list.Add(std::make_unique<TPreFiltersCfg>("Intra"));
    list.Add(std::make_unique<TPreFiltersCfg>("Pan"));
    EXPECT_TRUE(Run(list, false, [](TPreFiltersDlg& d) {
        ASSERT_EQ(2, d.Pages->count());
        EXPECT_EQ("Pre-filters configuration", d.windowTitle().toStdString());
        EXPECT_EQ("Pan", d.Pages->tabText(1).toStdString());
        EXPECT_EQ("TabSheet_2", d.Pages->widget(1)->objectName().toStdString());
        EXPECT_EQ("OK", TextOf(d.OkBtn));
        EXPECT_EQ("Cancel", TextOf(d.CancelBtn));
        View(d, 0).GammaEdit->setText("1,5");
        d.Pages->setCurrentIndex(1);
        View(d, 1).EnableMedianFilterCk->setChecked(true);
        d.Pages->setCurrentIndex(0);
        // The user typed 1,5 but reads 1.5: the text is written anew from the stored number, which
        // shows that leaving the page took the edit.
        EXPECT_EQ("1.5", View(d, 0).GammaEdit->text().toStdString()) << "a page shows its set again";
        d.Pages->setCurrentIndex(1);
        EXPECT_TRUE(View(d, 1).EnableMedianFilterCk->isChecked());
        View(d, 1).NegativeCk->setChecked(true);  // the current page is taken on OK
        d.OkBtn->click();
    }));
    EXPECT_DOUBLE_EQ(1.5, list.FindByName("Intra")->Gamma);
    EXPECT_TRUE(list.FindByName("Pan")->MedianEnabled);
    EXPECT_TRUE(list.FindByName("Pan")->Negative);
    TMemIniFile ini("");
    list.SaveToSettings(ini, "");
    EXPECT_EQ("1.5", ini.ReadString("Prefilters_Intra", "Gamma", ""));
}

TEST_F(PreFiltersDlgTest, CancelLeavesTheCallersListUnchanged)
{
    TPreFiltersCfgList list;
    list.Add(std::make_unique<TPreFiltersCfg>(Edited("Intra")));
    list.Add(std::make_unique<TPreFiltersCfg>("Pan"));
    // Remembers the object's address, since equal values alone would not reveal that a set had
    // been swapped for a copy.
    const TPreFiltersCfg* intra = list.Item(0);
    EXPECT_FALSE(Run(list, false, [](TPreFiltersDlg& d) {
        View(d, 0).NegativeCk->setChecked(false);
        d.Pages->setCurrentIndex(1);
        View(d, 1).GammaEdit->setText("3");
        // Going back takes the second page's edit as well, so Cancel has to drop changes the
        // dialog has already accepted from both pages, not just text still in the controls.
        d.Pages->setCurrentIndex(0);
        d.CancelBtn->click();
    }));
    ASSERT_EQ(2, list.Count());
    EXPECT_EQ(intra, list.Item(0)) << "the caller's sets are not replaced";
    EXPECT_EQ(static_cast<const TPreFilterValues&>(Edited("Intra")), static_cast<const TPreFilterValues&>(*list.Item(0)));
    EXPECT_EQ(static_cast<const TPreFilterValues&>(TPreFiltersCfg("Pan")), static_cast<const TPreFilterValues&>(*list.Item(1)));
}

TEST_F(PreFiltersDlgTest, AFaultyValueKeepsItsPageAndTheDialogOpen)
{
    const struct {
        // A pointer to member, because the frames do not exist until Run opens the dialog; it is
        // applied to page 0's frame there.
        QLineEdit* TPreFiltersCfgView::*edit;
        const char* text;
        std::string message;
    } faults[] = {
        {&TPreFiltersCfgView::PlateRadiusText, "wide", "'wide' is not a valid integer value"},
        {&TPreFiltersCfgView::GammaEdit, "bright", "Invalid number:\r\nbright"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.text);
        // Created anew in each round, so the messages counted at the end belong to this fault
        // alone.
        TCoreTestDouble core;
        TPreFiltersCfgList list;
        list.Add(std::make_unique<TPreFiltersCfg>("Intra"));
        list.Add(std::make_unique<TPreFiltersCfg>("Pan"));
        const double gamma = list.Item(0)->Gamma;
        EXPECT_TRUE(Run(list, false, [&](TPreFiltersDlg& d) {
            QLineEdit* edit = View(d, 0).*fault.edit;
            const QString before = edit->text();
            // A valid edit on the same page as the faulty one. It must survive both refusals and
            // reach the caller's list as 7 with the final OK.
            View(d, 0).PlateInsetText->setText("7");
            edit->setText(fault.text);
            // The first refusal: the page cannot be taken, so the dialog returns to index 0. The
            // OK below is the second, and leaves the dialog open.
            d.Pages->setCurrentIndex(1);
            EXPECT_EQ(0, d.Pages->currentIndex());
            d.OkBtn->click();
            EXPECT_TRUE(d.isVisible());
            // With the old text back the page can be taken, so the next OK closes the dialog and
            // Run returns true.
            edit->setText(before);
            d.OkBtn->click();
        }));
        // One message comes from the page change and one from the first OK; the last OK must add
        // none.
        EXPECT_EQ((std::vector<std::string>(2, fault.message)), core.LogsAt(3));
        EXPECT_EQ(7, list.Item(0)->MaskInset);
        EXPECT_DOUBLE_EQ(gamma, list.Item(0)->Gamma);
    }
}

TEST_F(PreFiltersDlgTest, WithoutIlluminationThoseControlsAreDisabledOnEveryPage)
{
    // The run with false proves that the controls are normally enabled, so that finding them
    // disabled in the other run is due to the flag.
    for (const bool without : {false, true}) {
        SCOPED_TRACE(without);
        TPreFiltersCfgList list;
        list.Add(std::make_unique<TPreFiltersCfg>("Pan"));
        list.Add(std::make_unique<TPreFiltersCfg>("Ceph"));
        // These steps press no button; Run cancels the dialog afterwards, and its result is of no
        // interest here.
        Run(list, without, [without](TPreFiltersDlg& d) {
            for (int i = 0; i < 2; ++i) {
                // Page 1 is examined without being selected first, so the flag must already have
                // reached a frame the user has not opened.
                TPreFiltersCfgView& view = View(d, i);
                EXPECT_EQ(!without, view.PreEqualizeGrp->isEnabled());
                EXPECT_EQ(!without, view.GammaEdit->isEnabled());
                EXPECT_EQ(!without, view.WhiteClipEdit->isEnabled());
                // Noise filter and corner suppression do not belong to the illumination controls
                // and stay usable in both runs.
                EXPECT_TRUE(view.NoiseFilterStrengthEdit->isEnabled());
                EXPECT_TRUE(view.SuppressCornersCk->isEnabled());
            }
        });
    }
}

}  // namespace
}  // namespace orbenta
