/*
 * Drives the dialogs for image transformations, clip levels, contrast with brightness and gamma,
 * and the soft-tissue filter through simulated clicks and typing. A control changes the display
 * record of the bound image window at once, and a save reaches the test host, which keeps a copy
 * of the record. The tests compare three states: the snapshot from before the dialog, the record
 * in memory and the last saved copy. Cancelling has to bring the other two back to the first.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <memory>

#include "foundation/settings/ProgramSettings.h"
#include "foundation/tests/settings/ProgramSettingsFixture.h"
#include "imaging/dib/PhotoDisplayData.h"
#include "viewer/tools/ConfigOptContrastCfgForm.h"
#include "viewer/tools/ImgTransformationsForm.h"
#include "viewer/tools/O3ImgHistG.h"
#include "viewer/tools/SetContrastDlg.h"
#include "viewer/tools/StFilterCfgForm.h"
#include "viewer/tools/tests/EnhanceTestSupport.h"

namespace orbenta {
namespace {

using testing::TStoredImage;
using testing::TTestToolHost;

// Every grey level once per row: a flat histogram over all 256 bins.
uint8_t Ramp(int32_t X, int32_t) { return static_cast<uint8_t>(X); }

// An image window showing a grey ramp with its record, and the main window's side. The settings
// manager lies on temporary folders.
class EnhancementDialogs : public testing_support::ProgramSettingsTest {
protected:
    static void SetUpTestSuite() { testing::UseEnglishTexts(); }
    void SetUp() override {
        Record = TPhotoData::CreateFor("P1", "I1", 1, GlobalLangManager.get());
        // Shadow, C and gamma are set to values that a reset to the identity would lose, so a
        // dialog that resets the record instead of restoring it is noticed.
        Record->Display.EnhanceType = 1;
        Record->Display.Shadow = 0.1;
        Record->Display.Highlight = 1.0;
        Record->Display.ParmC = 2.5;
        Record->Display.Gamma = -0.3;
        Window = std::make_unique<TO3BitmapWindow>(&Parent);
        Window->resize(200, 150);
        // The ramp is 256 pixels wide and 16 rows high, so each grey level occurs 16 times.
        Window->SetDibHandle(testing::GrayDib(256, 16, Ramp), Record.get(), false, true);
        Host.Active = Window.get();
        // Taken after the image is set, so that anything SetDibHandle changes in the record
        // belongs to the starting state.
        Initial = Stored();
    }
    TStoredImage Stored() const { return {Record->Display, Record->Flags}; }

    TTestToolHost Host;
    TProgramSettings Settings;
    TSharedImageSettings Shared;
    QWidget Parent;
    std::unique_ptr<TPhotoData> Record;
    // Declared after Parent and Record and therefore destroyed before them: the window never
    // outlives the record it shows, and it has left its parent before the parent deletes its
    // children.
    std::unique_ptr<TO3BitmapWindow> Window;
    TStoredImage Initial;
};

// --- the image transformations dialog ---------------------------------------------------------

using ImgTransformations = EnhancementDialogs;

TEST_F(ImgTransformations, BindApplyAndCancelAHundredTimesLeaveTheImageAsItWas) {
    for (int Round = 0; Round < 100; ++Round) {
        // The form frees itself on closing, so it is created with new and watched through a
        // QPointer, which turns null when the form is deleted.
        QPointer<TImgTransformationsForm> Form = new TImgTransformationsForm(Host, Settings, Shared);
        Form->show();
        Form->InitData(Window.get(), true);
        Form->ApplyToImage();
        QTest::mouseClick(Form->CancelBtn, Qt::LeftButton);
        // Deferred deletion normally waits for the event loop, and none is running here, so it is
        // carried out by hand. Without this the pointer would not be null yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(Form.isNull()) << "the dialog frees itself when closed";
        ASSERT_EQ(Initial, Stored()) << "round " << Round;
        // Holds when nothing was saved, and also when the last save put the old record back; the
        // dialog may do either.
        ASSERT_EQ(Initial, Host.Stored(Initial)) << "round " << Round;
    }
    // The global pointer to the dialog must not be left pointing at a freed form.
    EXPECT_EQ(nullptr, ImgTransformationsForm);
}

TEST_F(ImgTransformations, BarsShowAndWriteTheSameScale) {
    QPointer<TImgTransformationsForm> Form = new TImgTransformationsForm(Host, Settings, Shared);
    Form->show();
    Form->InitData(Window.get(), true);
    // Black and white have 1000 steps per unit, C and gamma 500. The gamma bar and its text drop
    // the minus sign: -0.3 is shown as 0.3 and stands at 0.3 x 500 = 150.
    EXPECT_EQ(100, Form->BlackSb->value());
    EXPECT_EQ(1000, Form->WhiteSb->value());
    EXPECT_EQ(1250, Form->ParmCSb->value());
    EXPECT_EQ(150, Form->GammaSb->value());
    EXPECT_EQ("0.1", Form->BlackEdit->text().toStdString());
    EXPECT_EQ("1", Form->WhiteEdit->text().toStdString());
    EXPECT_EQ("0.3", Form->GammaEdit->text().toStdString());
    // Moving one bar writes all of them, the others read back as they were.
    Form->GammaSb->setValue(100);
    // 100 / 500 = 0.2, with the sign put back on the way to the record.
    EXPECT_DOUBLE_EQ(-0.2, Record->Display.Gamma);
    EXPECT_DOUBLE_EQ(0.1, Record->Display.Shadow);
    EXPECT_DOUBLE_EQ(1.0, Record->Display.Highlight);
    EXPECT_DOUBLE_EQ(2.5, Record->Display.ParmC);
    QTest::mouseClick(Form->OkBtn, Qt::LeftButton);
    ASSERT_FALSE(Host.Saves.empty());
    EXPECT_DOUBLE_EQ(-0.2, Host.Saves.back().Display.Gamma);
    EXPECT_DOUBLE_EQ(1.0, Host.Saves.back().Display.Highlight);
}

TEST_F(ImgTransformations, AutoFindWithWhiteAtTheLastBinMovesTheWhiteBar) {
    QPointer<TImgTransformationsForm> Form = new TImgTransformationsForm(Host, Settings, Shared);
    Form->show();
    Form->InitData(Window.get(), true);
    // With the end bins counted the flat histogram of 16 per bin reaches bin 255: raw and smoothed
    // counts (16 x 15 / 30 = 8 at the last bin) lie above the white clip of 4.
    QTest::mouseClick(Form->IgnoreBlackWhiteCk, Qt::LeftButton);
    // The box is ticked when the form opens; the click must have cleared it, or the end bins would
    // stay out of the count.
    ASSERT_FALSE(Form->IgnoreBlackWhiteCk->isChecked());
    EXPECT_EQ(16, Form->ImgHist->Data().Histogram[255]) << "the histogram is computed again at once";
    QTest::mouseClick(Form->AutoFindLinearBtn, Qt::LeftButton);
    EXPECT_EQ(0, Form->BlackSb->value());
    // Bin 255 of 256 on a bar of 1000 steps: 255 x 1000 / 256 = 996, rounded down.
    EXPECT_EQ(996, Form->WhiteSb->value());
    EXPECT_EQ(0, Form->ParmCSb->value());
    // The gamma of -0.5 that the search delivers, at 500 steps per unit.
    EXPECT_EQ(250, Form->GammaSb->value());
    // The record takes the bar's value, 996 / 1000, not the finer 255 / 256 = 0.99609.
    EXPECT_DOUBLE_EQ(0.996, Record->Display.Highlight);
    EXPECT_DOUBLE_EQ(-0.5, Record->Display.Gamma);
    Form->close();
    EXPECT_EQ(Initial, Stored()) << "the close box puts the image back";
    EXPECT_TRUE(Host.Saves.empty());
}

TEST_F(ImgTransformations, TheConfiguredWhiteClipReachesTheNextSearch) {
    QPointer<TImgTransformationsForm> Form = new TImgTransformationsForm(Host, Settings, Shared);
    Form->show();
    Form->InitData(Window.get(), true);
    QTest::mouseClick(Form->IgnoreBlackWhiteCk, Qt::LeftButton);
    // The click on ConfigureBtn returns only after the modal dialog is closed, so the code that
    // fills it in has to be queued first.
    QTimer::singleShot(0, [] {
        auto* Config = dynamic_cast<TConfigOptContrastCfgForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, Config);
        Config->WhiteEdit->setText("50");
        QTest::mouseClick(Config->OkBtn, Qt::LeftButton);
    });
    QTest::mouseClick(Form->ConfigureBtn, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(0.5, Settings.DefAutoHistWhite);
    // A clip of 8 (half of 16): the smoothed counts 8 at bins 255 and 254 are clipped, 9 at 253 is
    // not.
    QTest::mouseClick(Form->AutoFindLinearBtn, Qt::LeftButton);
    // 253 x 1000 / 256 = 988. The smoothed counts behind it are 17 x 16 / 30 = 9 at bin 253 and 16
    // x 16 / 30 = 8 at bin 254.
    EXPECT_EQ(253 * 1000 / 256, Form->WhiteSb->value());
    delete Form.data();
}

TEST_F(ImgTransformations, AnImageWithoutTransformationIsOfferedLinearAndKeptUntilAControlMoves) {
    Record->Display.EnhanceType = 0;
    // The snapshot from SetUp still has the linear type and would no longer match, so it is taken
    // again.
    Initial = Stored();
    QPointer<TImgTransformationsForm> Form = new TImgTransformationsForm(Host, Settings, Shared);
    Form->show();
    Form->InitData(Window.get(), true);
    EXPECT_TRUE(Form->TransformationButtons->button(1)->isChecked());
    // The linear button is only a suggestion: the record keeps type 0 until the user touches a
    // control.
    EXPECT_EQ(Initial, Stored());
    QTest::mouseClick(Form->TransformationButtons->button(2), Qt::LeftButton);
    EXPECT_EQ(2, Record->Display.EnhanceType);
    // Detaching restores the record like Cancel, but the form stays open with nothing bound, so OK
    // is disabled and the histogram is empty.
    Form->Detach();
    EXPECT_EQ(Initial, Stored()) << "detaching puts the image back";
    EXPECT_FALSE(Form->OkBtn->isEnabled());
    EXPECT_FALSE(Form->ImgHist->HasData());
    delete Form.data();
}

TEST_F(ImgTransformations, BindingAnotherImageRestoresTheFirst) {
    auto Other = TPhotoData::CreateFor("P1", "I2", 2, GlobalLangManager.get());
    TO3BitmapWindow OtherWindow(&Parent);
    OtherWindow.SetDibHandle(testing::GrayDib(64, 4, Ramp), Other.get(), false, true);
    QPointer<TImgTransformationsForm> Form = new TImgTransformationsForm(Host, Settings, Shared);
    Form->show();
    Form->InitData(Window.get(), true);
    Form->BlackSb->setValue(300);
    EXPECT_DOUBLE_EQ(0.3, Record->Display.Shadow);
    // Binding a second image without OK counts as cancelling the first: the shadow of 0.3 is taken
    // back before the form moves on.
    Form->InitData(&OtherWindow, true);
    EXPECT_EQ(Initial, Stored());
    EXPECT_EQ(&OtherWindow, Form->BoundWindow());
    // The form is still bound to OtherWindow, a local of this test, so it is deleted while that
    // window exists.
    delete Form.data();
}

TEST_F(ImgTransformations, AWindowThatGoesAwayUnannouncedIsForgotten) {
    QPointer<TImgTransformationsForm> Form = new TImgTransformationsForm(Host, Settings, Shared);
    Form->show();
    Form->InitData(Window.get(), true);
    // The form gets no Detach call here. The bar move and the Cancel that follow must neither
    // reach the destroyed window nor save anything.
    Window.reset();
    Form->GammaSb->setValue(10);
    QTest::mouseClick(Form->CancelBtn, Qt::LeftButton);
    EXPECT_TRUE(Host.Saves.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form.isNull());
}

// --- the clip-level settings ------------------------------------------------------------------

TEST_F(EnhancementDialogs, ClipLevelsAreStoredInPercentAsFractions) {
    TConfigOptContrastCfgForm Form(Settings);
    // The settings hold fractions and the form shows percent: 0.06 appears as 6 and 0.01 as 1.
    EXPECT_EQ("6", Form.WhiteEdit->text().toStdString());
    EXPECT_EQ("1", Form.BlackEdit->text().toStdString());
    // A comma and a point are both accepted as the decimal sign, whatever the language.
    Form.WhiteEdit->setText("3,5");
    Form.BlackEdit->setText("2.5");
    QTest::mouseClick(Form.OkBtn, Qt::LeftButton);
    EXPECT_EQ(QDialog::Accepted, Form.result());
    EXPECT_DOUBLE_EQ(0.035, Settings.DefAutoHistWhite);
    EXPECT_DOUBLE_EQ(0.025, Settings.DefAutoHistBlack);
    // OK also writes the fractions to the computer's own settings, not just to the object in
    // memory.
    EXPECT_EQ("0.035", Get(TSettingStore::Computer, "Images", "DefAutoHistWhite"));
    EXPECT_EQ("0.025", Get(TSettingStore::Computer, "Images", "DefAutoHistBlack"));
}

TEST_F(EnhancementDialogs, AClipLevelThatIsNoNumberStoresNothing) {
    TConfigOptContrastCfgForm Form(Settings);
    // The form has to be shown first: one that was never shown is invisible anyway, and the check
    // after OK would say nothing.
    Form.show();
    Form.WhiteEdit->setText("lots");
    Form.BlackEdit->setText("2");
    QTest::mouseClick(Form.OkBtn, Qt::LeftButton);
    EXPECT_TRUE(Form.isVisible()) << "the dialog stays open for a correction";
    EXPECT_DOUBLE_EQ(0.06, Settings.DefAutoHistWhite);
    EXPECT_DOUBLE_EQ(0.01, Settings.DefAutoHistBlack);
    // The black value was valid, yet it is not stored either: both texts must be numbers before
    // one of them is taken over.
    EXPECT_FALSE(Exists(TSettingStore::Computer, "Images", "DefAutoHistBlack"));
}

// --- the contrast, brightness and gamma dialog ------------------------------------------------

using SetContrast = EnhancementDialogs;

TEST_F(SetContrast, TheIdentityOpensInTheMiddleWithFullWindow) {
    Record->Display = TPhotoDisplayRecord{};
    TSetContrastDlg Dlg(Host);
    Dlg.SetWindow(Window.get());
    // The bar stands at 50 + 50 x window width, so the full width of 1 gives 100. The text runs
    // the other way, 150 - bar, and shows 50.
    EXPECT_EQ(100, Dlg.contrasttb->value());
    EXPECT_EQ("50", Dlg.contrastedit->text().toStdString());
    EXPECT_EQ(50, Dlg.brightnesstb->value());
    EXPECT_EQ("50", Dlg.brightnessedit->text().toStdString());
    EXPECT_EQ(0, Dlg.gammatb->value());
    EXPECT_EQ(TPhotoDisplayRecord{}, Record->Display) << "opening applies nothing";
}

// The number under each bar takes typing: the bar moves as a drag moves it, out of range it stops
// at its end, and a text that is no number shows the bar's value again.
TEST_F(SetContrast, TypedNumbersMoveTheirBars) {
    TSetContrastDlg Dlg(Host);
    Dlg.SetWindow(Window.get());
    Dlg.show();
    // Replaces the text as a user would: select all, type, and confirm with Return, which is what
    // makes the bar follow.
    auto type = [&](QLineEdit* Edit, const char* Text) {
        EXPECT_FALSE(Edit->isReadOnly());
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Return);
    };
    type(Dlg.contrastedit, "70");
    // 150 - 70 = 80.
    EXPECT_EQ(80, Dlg.contrasttb->value());
    EXPECT_EQ("70", Dlg.contrastedit->text().toStdString());
    EXPECT_EQ(1, Record->Display.EnhanceType) << "the image follows as for a drag";
    type(Dlg.brightnessedit, "30");
    // The brightness text is 100 - bar, so 30 moves the bar to 70.
    EXPECT_EQ(70, Dlg.brightnesstb->value());
    type(Dlg.gammaedit, "-1,5");
    // The bar has ten steps per unit of gamma and the text shows gamma with the opposite sign, so
    // -1.5 becomes bar 15 and gamma 1.5.
    EXPECT_EQ(15, Dlg.gammatb->value());
    EXPECT_DOUBLE_EQ(1.5, Record->Display.Gamma);
    type(Dlg.brightnessedit, "250");
    // 100 - 250 lies below the bar's range, so the bar stops at 0 and the text is corrected to the
    // 100 that belongs to it.
    EXPECT_EQ(0, Dlg.brightnesstb->value());
    EXPECT_EQ("100", Dlg.brightnessedit->text().toStdString());
    type(Dlg.contrastedit, "much");
    EXPECT_EQ("70", Dlg.contrastedit->text().toStdString());
    EXPECT_EQ(80, Dlg.contrasttb->value());
}

TEST_F(SetContrast, MovesMaximumResetAndCancel) {
    // A type other than linear, so the test can tell a true restore on Cancel from the linear type
    // that a bar move or Reset leaves behind.
    Record->Display.EnhanceType = 3;
    Record->Display.Shadow = 0.2;
    Record->Display.Highlight = 0.8;
    Record->Display.Gamma = 1.7;
    Initial = Stored();
    TSetContrastDlg Dlg(Host);
    Dlg.SetWindow(Window.get());
    // The window from 0.2 to 0.8 is 0.6 wide: 50 + 50 x 0.6 = 80. Its centre of 0.5 puts
    // brightness at 50.
    EXPECT_EQ(80, Dlg.contrasttb->value());
    EXPECT_EQ(50, Dlg.brightnesstb->value());
    EXPECT_EQ(17, Dlg.gammatb->value());

    Dlg.contrasttb->setValue(60);  // window width (60 - 50) / 50 = 0.2 about 0.5
    EXPECT_EQ(1, Record->Display.EnhanceType);
    EXPECT_DOUBLE_EQ(0.4, Record->Display.Shadow);
    EXPECT_DOUBLE_EQ(0.6, Record->Display.Highlight);
    EXPECT_DOUBLE_EQ(0, Record->Display.ParmC);
    Dlg.gammatb->setValue(-80);
    EXPECT_EQ("8", Dlg.gammaedit->text().toStdString());
    EXPECT_DOUBLE_EQ(-8, Record->Display.Gamma);

    QTest::mouseClick(Dlg.setmaxbtn, Qt::LeftButton);
    EXPECT_EQ(1, Record->Display.EnhanceType);
    EXPECT_DOUBLE_EQ(0, Record->Display.Shadow);
    EXPECT_DOUBLE_EQ(1, Record->Display.Highlight);
    EXPECT_DOUBLE_EQ(0, Record->Display.Gamma);
    EXPECT_DOUBLE_EQ(0, Record->Display.ParmC);

    // Reset returns the bars to where they stood on opening and applies them; the record's old
    // type comes back only with Cancel.
    QTest::mouseClick(Dlg.resetbtn, Qt::LeftButton);
    EXPECT_EQ(80, Dlg.contrasttb->value());
    EXPECT_EQ(17, Dlg.gammatb->value());
    EXPECT_EQ(1, Record->Display.EnhanceType) << "reset applies the bars: linear";
    // Compared with a tolerance because the limits are computed back from the bar positions, which
    // can leave a rounding error.
    EXPECT_NEAR(0.2, Record->Display.Shadow, 1e-12);
    EXPECT_NEAR(0.8, Record->Display.Highlight, 1e-12);
    EXPECT_DOUBLE_EQ(1.7, Record->Display.Gamma);

    Dlg.brightnesstb->setValue(30);
    QTest::mouseClick(Dlg.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(Initial, Stored()) << "kind, window, C and gamma exactly as before";
    // In this dialog moving bars, Maximum and Reset change just the record in memory, so Cancel
    // has nothing to undo in the store.
    EXPECT_TRUE(Host.Saves.empty());
}

TEST_F(SetContrast, OkSavesWhatTheBarsSet) {
    TSetContrastDlg Dlg(Host);
    Dlg.SetWindow(Window.get());
    Dlg.brightnesstb->setValue(60);
    QTest::mouseClick(Dlg.OKBtn, Qt::LeftButton);
    EXPECT_EQ(QDialog::Accepted, Dlg.result());
    ASSERT_EQ(1u, Host.Saves.size());
    EXPECT_EQ(Stored(), Host.Saves.back());
    // Without this check the comparison above would also pass if the bar had changed nothing.
    EXPECT_NE(Initial, Stored());
}

// --- the soft-tissue filter dialog ------------------------------------------------------------

using StFilter = EnhancementDialogs;

TEST_F(StFilter, MissingDefaultsGiveThirtyFiveThirtyAndSixty) {
    const TPhotoDataSettings Before = PhotoDataSettings();
    // The soft-tissue defaults are shared by the whole process. The destructor puts them back on
    // every way out of the test, so later tests do not see its values.
    struct TRestore {
        TPhotoDataSettings Kept;
        ~TRestore() { PhotoDataSettings() = Kept; }
    } Restore{Before};
    // Values unlike the expected defaults, so it is visible that building the form overwrites
    // them.
    PhotoDataSettings().StFilterThreshold = 1;
    PhotoDataSettings().StFilterArea = 2;
    PhotoDataSettings().StFilterEffect = 3;
    // The form must also open without an active image, since the defaults can be set without one.
    Host.Active = nullptr;
    TStFilterCfgForm Form(Host);
    EXPECT_EQ(35, PhotoDataSettings().StFilterThreshold);
    EXPECT_EQ(30, PhotoDataSettings().StFilterArea);
    EXPECT_EQ(60, PhotoDataSettings().StFilterEffect);
    EXPECT_EQ(35, Form.ThresholdTrackBar->value());
    EXPECT_EQ("(60)", Form.EffectValueLabel->text().toStdString());
    Form.AreaTrackBar->setValue(44);
    QTest::mouseClick(Form.SetDefaultBtn, Qt::LeftButton);
    EXPECT_EQ("44", Get(TSettingStore::Shared, StFilterSection, "Area"));
    // Building a second form reads the stored defaults again, which shows that the 44 comes back
    // through the store.
    TStFilterCfgForm Again(Host);
    EXPECT_EQ(44, PhotoDataSettings().StFilterArea) << "new records take the stored default";
}

TEST_F(StFilter, WithTheFilterOffMovingABarOnlyShowsItsValue) {
    TStFilterCfgForm Form(Host);
    EXPECT_FALSE(Form.TestStFilterBtn->isChecked());
    Form.ThresholdTrackBar->setValue(70);
    EXPECT_EQ("(70)", Form.ThresholdValueLabel->text().toStdString());
    // While the filter is off a bar changes its label alone; neither the record nor the store is
    // touched.
    EXPECT_EQ(Initial, Stored());
    EXPECT_TRUE(Host.Saves.empty());
}

TEST_F(StFilter, TheButtonSwitchesTheFilterOnAndSaves) {
    TStFilterCfgForm Form(Host);
    QTest::mouseClick(Form.TestStFilterBtn, Qt::LeftButton);
    EXPECT_TRUE(Record->GetFlag(PhotoFlagStFilter));
    // Unlike the contrast dialog, this one saves at once: the switch is the first save and the bar
    // move below, with the filter on, the second.
    ASSERT_EQ(1u, Host.Saves.size());
    EXPECT_TRUE(Host.Saves.back().Flags & PhotoFlagStFilter);
    Form.EffectTrackBar->setValue(80);
    EXPECT_EQ(80, Record->Display.StFilterEffect);
    EXPECT_EQ(2u, Host.Saves.size());
    QTest::mouseClick(Form.OkBtn, Qt::LeftButton);
    EXPECT_EQ(80, Host.Stored(Initial).Display.StFilterEffect);
    EXPECT_TRUE(Record->GetFlag(PhotoFlagStFilter));
}

TEST_F(StFilter, CancelPutsBackTheImageAndItsStoredRecordWithTheSwitch) {
    TStFilterCfgForm Form(Host);
    QTest::mouseClick(Form.TestStFilterBtn, Qt::LeftButton);
    Form.ThresholdTrackBar->setValue(90);
    Form.AreaTrackBar->setValue(5);
    // With no saves, Stored(Initial) returns Initial and the last check would pass by itself, so
    // there must be something to undo.
    ASSERT_FALSE(Host.Saves.empty());
    QTest::mouseClick(Form.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(QDialog::Rejected, Form.result());
    EXPECT_EQ(Initial, Stored()) << "values and switch in memory";
    // The changes were already saved, so Cancel has to save once more with the old values and the
    // old flag.
    EXPECT_EQ(Initial, Host.Stored(Initial)) << "and in the store";
}

TEST_F(StFilter, CancelWithoutChangesStoresNothing) {
    TStFilterCfgForm Form(Host);
    Form.close();
    EXPECT_EQ(Initial, Stored());
    // With nothing changed there is nothing to put back, so closing must not write the record
    // again.
    EXPECT_TRUE(Host.Saves.empty());
}

}  // namespace
}  // namespace orbenta
