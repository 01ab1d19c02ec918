/*
 * Drives the tooth properties dialog through its own controls and checks what reaches the tooth or
 * the whole chart. The dialog runs modally, so each test first queues its actions with OnNextModal
 * and then makes the call that opens the dialog; the queued code reads and edits the controls and
 * ends with a button click. What the controls showed is copied out to locals and compared after
 * the dialog has closed. The compression mapping is tested by itself, without a dialog.
 */
#include "viewer/tools/ToothPropDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "viewer/status/O3ToothStatus.h"
#include "viewer/tools/ScaleFactors.h"
#include "viewer/tools/tests/ToolsTestSupport.h"

namespace orbenta {
namespace {

using testing_support::OnNextModal;
using testing_support::TRecordedMessages;

// The acquisition host's side with a block of codes only.
class TBlockHost : public IToothStatusHost {
public:
    // Leaves the block as it is, so the chart gets its codes only from what a test passes to
    // LoadTeeth.
    void LoadToothStatus(const TCustomIniFile*, uint8_t, uint8_t, const TCategoryScaleFactors&,
                         const TDefaultRotations&, TToothStatusBlock&) override
    {
    }
    void SaveToothStatus(TCustomIniFile&, uint8_t, const TToothStatusBlock&) override {}
    int32_t GetToothNumberMode() override { return 0; }
};

// Fills the block by position: 0 to 31 permanent teeth, 32 to 35 bitewings, 36 to 55 primary
// teeth, 56 to 59 the same bitewings again, 60 to 65 other types. The whole chart test relies on
// these ranges.
TToothStatusBlock CodedBlock()
{
    TToothStatusBlock block;
    static const char* const Bitewings[] = {"bwR1", "bwR2", "bwL1", "bwL2"};
    // Eight teeth to a quadrant: i = 0 gives 11, i = 8 gives 21 and i = 31 gives 48.
    for (int i = 0; i < 32; ++i) block[i].Code = std::to_string((i / 8 + 1) * 10 + i % 8 + 1);
    // Five teeth to a quadrant, numbered from 5: i = 0 gives 51 and i = 19 gives 85.
    for (int i = 0; i < 20; ++i) block[36 + i].Code = std::to_string((i / 5 + 5) * 10 + i % 5 + 1);
    for (int b = 0; b < 4; ++b) block[32 + b].Code = block[56 + b].Code = Bitewings[b];
    for (int i = 0; i < 6; ++i) block[60 + i].Code = "T" + std::to_string(i);
    // Makes each caption differ from its code, so that a caption overwritten with the code or with
    // the dialog's name would be noticed.
    for (auto& rec : block) rec.Caption = "c" + rec.Code;
    return block;
}

class ToothProperties : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing_support::ActivateToolTexts(); }
    // The profile source outlives the test that sets it, so it is cleared to keep one test's list
    // out of the next.
    void TearDown() override { SetScannerProfileSource(nullptr); }

    // Edits Tooth with Act on the open dialog, then OK (or Cancel).
    bool Edit(TTooth& Tooth, double Measured, const std::function<void(TToothPropDlg&)>& Act, bool Ok = true)
    {
        TToothPropDlg dlg;
        // Queued before the dialog opens, because SetImageTooth does not return until a button is
        // clicked. The timer fires inside its event loop, while the captured locals are still
        // alive.
        OnNextModal([&](QDialog&) {
            Act(dlg);
            (Ok ? dlg.OkBtn : dlg.CancelBtn)->click();
        });
        // True after OK and false after Cancel.
        return dlg.SetImageTooth(Tooth, Measured);
    }

    TBlockHost Host;
    // The members are declared in the order they need each other: the chart refers to the host and
    // the tooth to the chart.
    TO3ToothStatus Chart{Host};
    TTooth Tooth{&Chart};
};

TEST(CompressionList, MapsItemsToTheDefaultFlagAndKind)
{
    struct TCase {
        bool Default;
        uint8_t Kind;
        int Item;
    } Cases[] = {{true, 0, 0}, {true, 2, 0}, {false, 0, 1}, {false, 1, 2}, {false, 3, 3}, {false, 2, 4}, {false, 7, 1}};
    // The default flag wins over the kind, so {true, 2} is item 0. An unknown kind such as 7 falls
    // to item 1, the same as kind 0. The list is not in the order of the kinds: kind 3 is item 3
    // but kind 2 is item 4.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.Default << " " << int(C.Kind));
        EXPECT_EQ(C.Item, CompressionItemOf(C.Default, C.Kind));
    }
    const std::pair<bool, uint8_t> Stored[] = {{true, 0}, {false, 0}, {false, 1}, {false, 3}, {false, 2}};
    for (int item = 0; item < 5; ++item) {
        // Both outputs start with wrong values, so a result the function fails to write is caught.
        bool flag = !Stored[item].first;
        uint8_t kind = 9;
        CompressionOfItem(item, flag, kind);
        EXPECT_EQ(Stored[item], std::make_pair(flag, kind)) << item;
    }
}

TEST_F(ToothProperties, ShowsTheEntryAndStoresEveryControl)
{
    Tooth.Caption = "Upper";
    Tooth.Status.Rotation = 1;
    Tooth.Status.Mirror = 3;
    Tooth.Status.CompressionDefault = false;
    Tooth.Status.Compression = 2;
    Tooth.Status.JpegQuality = 70;
    Tooth.Status.AcquisitionMode = 7;
    Tooth.Status.AcquisitionSource = 4;
    Tooth.Status.Brightness = 40;
    Tooth.Status.Contrast = 60;
    Tooth.Status.BrightnessOffset = -5;
    Tooth.Status.BrightnessOffsetDefault = true;
    Tooth.Status.ScaleFactor = 1.25;
    Tooth.Status.DefaultPixelSize = 0;
    std::map<std::string, std::string> shown;
    bool offsetDefault = false;
    // A measured length of 0 leaves the correction button disabled.
    EXPECT_TRUE(Edit(Tooth, 0, [&](TToothPropDlg& D) {
        // Read before any control is changed, and as plain strings because the dialog is gone when
        // Edit returns.
        shown = {{"title", D.windowTitle().toStdString()},
                 {"name", D.LNameEdit->text().toStdString()},
                 {"rotation", D.RotationCb->currentText().toStdString()},
                 {"mirror", D.MirrorCb->currentText().toStdString()},
                 {"compression", D.CompressionCb->currentText().toStdString()},
                 {"acquisition", D.AcquisitionCb->currentText().toStdString()},
                 {"source", D.AcqSourceCb->currentText().toStdString()},
                 {"scale", D.ScaleFactorEdit->text().toStdString()},
                 {"pixel", D.DefPixSzEdit->text().toStdString()},
                 {"correction", D.ScaleFactorBtn->isEnabled() ? "on" : "off"}};
        // Showing the offset leaves "Use default" as stored.
        offsetDefault = D.BrODefaultCk->isChecked();
        D.LNameEdit->setText("Front");
        D.RotationCb->setCurrentIndex(3);
        D.MirrorCb->setCurrentIndex(0);
        D.CompressionCb->setCurrentText("JPEG2000");
        D.JpegFactorEdit->setValue(90);
        D.AcquisitionCb->setCurrentIndex(8);
        D.AcqSourceCb->setCurrentIndex(7);
        D.DefBEdit->setValue(55);
        D.DefCEdit->setValue(45);
        // The comma is taken as a decimal sign here, and below also with spaces around the number.
        D.ScaleFactorEdit->setText("1,5");
        D.DefPixSzEdit->setText(" 12,5 ");
    }));
    const std::map<std::string, std::string> expected = {
        {"title", "Tooth properties"}, {"name", "Upper"}, {"rotation", "90"},     {"mirror", "In X and Y"},
        {"compression", "ZIP"},        {"acquisition", "Digora PCT"},           {"source", "Panoramic"},
        {"scale", "1.25"},             {"pixel", ""},    {"correction", "off"}};
    // Stored numbers appear as list texts, such as rotation 1 as 90 and compression 2 as ZIP. A
    // pixel size of 0 appears as an empty field.
    EXPECT_EQ(expected, shown);
    EXPECT_TRUE(offsetDefault);
    const TToothStatusRec& rec = Tooth.Status;
    EXPECT_EQ("Front", Tooth.Caption);
    EXPECT_EQ(3, rec.Rotation);
    EXPECT_EQ(0, rec.Mirror);
    EXPECT_FALSE(rec.CompressionDefault);
    // Chosen by its text above, JPEG2000 is item 3 of the list and is stored as kind 3.
    EXPECT_EQ(3, rec.Compression);
    EXPECT_EQ(90, rec.JpegQuality);
    EXPECT_EQ(8, rec.AcquisitionMode);
    EXPECT_EQ(7, rec.AcquisitionSource);
    EXPECT_EQ(55, rec.Brightness);
    EXPECT_EQ(45, rec.Contrast);
    // The offset control was not touched, so both the value and its default flag come through OK
    // unchanged.
    EXPECT_EQ(-5, rec.BrightnessOffset);
    EXPECT_TRUE(rec.BrightnessOffsetDefault);
    EXPECT_DOUBLE_EQ(1.5, rec.ScaleFactor);
    EXPECT_DOUBLE_EQ(12.5, rec.DefaultPixelSize);

    // The pixel size shows again; emptied, it stores 0.
    std::string pixel;
    EXPECT_TRUE(Edit(Tooth, 0, [&](TToothPropDlg& D) {
        pixel = D.DefPixSzEdit->text().toStdString();
        D.DefPixSzEdit->setText("  ");
    }));
    EXPECT_EQ("12.5", pixel);
    EXPECT_DOUBLE_EQ(0, Tooth.Status.DefaultPixelSize);
    EXPECT_TRUE(Edit(Tooth, 0, [&](TToothPropDlg& D) { pixel = D.DefPixSzEdit->text().toStdString(); }));
    EXPECT_EQ("", pixel);
}

TEST_F(ToothProperties, EditingTheOffsetClearsUseDefault)
{
    Tooth.Status.BrightnessOffsetDefault = true;
    // A spin box signals only a real change of value, so 12 has to differ from the offset shown at
    // the start.
    EXPECT_TRUE(Edit(Tooth, 0, [](TToothPropDlg& D) { D.BrOffsetEdit->setValue(12); }));
    EXPECT_EQ(12, Tooth.Status.BrightnessOffset);
    EXPECT_FALSE(Tooth.Status.BrightnessOffsetDefault);
}

TEST_F(ToothProperties, CancelChangesNothingAndUnknownValuesStay)
{
    Tooth.Caption = "Keep";
    Tooth.Status.Rotation = 9;  // no item of the list
    Tooth.Status.ScannerProfile = "Gone";
    SetScannerProfileSource([] { return std::vector<std::string>{"A4", "Letter"}; });
    EXPECT_FALSE(Edit(Tooth, 0, [](TToothPropDlg& D) { D.LNameEdit->setText("Changed"); }, false));
    EXPECT_EQ("Keep", Tooth.Caption);
    int profiles = 0, selected = 0;
    // OK without any edit: a stored value with no matching list entry leaves nothing selected
    // (index -1), and must then be kept instead of being replaced by an entry.
    EXPECT_TRUE(Edit(Tooth, 0, [&](TToothPropDlg& D) {
        profiles = D.ScanProfileCb->count();
        selected = D.ScanProfileCb->currentIndex();
    }));
    EXPECT_EQ(2, profiles);
    EXPECT_EQ(-1, selected);
    EXPECT_EQ(9, Tooth.Status.Rotation);
    EXPECT_EQ("Gone", Tooth.Status.ScannerProfile);

    // Differs from the list entry only in case. It is found at index 1, and OK then stores the
    // list's spelling.
    Tooth.Status.ScannerProfile = "letter";
    EXPECT_TRUE(Edit(Tooth, 0, [&](TToothPropDlg& D) { selected = D.ScanProfileCb->currentIndex(); }));
    EXPECT_EQ(1, selected);
    EXPECT_EQ("Letter", Tooth.Status.ScannerProfile);
}

TEST_F(ToothProperties, AFactorThatIsNoNumberIsReportedAndStoredAsTheLargestValue)
{
    TRecordedMessages messages;
    // The bad text does not keep the dialog open: OK reports it and still returns true.
    EXPECT_TRUE(Edit(Tooth, 0, [](TToothPropDlg& D) { D.ScaleFactorEdit->setText("abc"); }));
    EXPECT_DOUBLE_EQ(1.7E308, Tooth.Status.ScaleFactor);
    EXPECT_EQ(std::vector<std::string>{"Invalid number:\r\nabc"}, messages.Texts);
}

TEST_F(ToothProperties, CorrectionAdjustsTheFactorFromTheMeasuredLength)
{
    Tooth.Status.ScaleFactor = 1.0;
    bool enabled = false;
    std::string corrected;
    EXPECT_TRUE(Edit(Tooth, 12, [&](TToothPropDlg& D) {
        enabled = D.ScaleFactorBtn->isEnabled();
        // Queued from inside the first dialog, just before the click that opens the second. That
        // click returns only when the inner dialog is closed, so the corrected text can be read
        // right after it.
        OnNextModal([](QDialog& Adjust) {
            // Casting to a reference throws if some other dialog came up.
            auto& form = dynamic_cast<TAdjustScaleFactorForm&>(Adjust);
            form.ScaledLengthEdit->setText("10");
            form.OKBtn->click();
        });
        D.ScaleFactorBtn->click();
        corrected = D.ScaleFactorEdit->text().toStdString();
        // A field that is no number opens nothing.
        D.ScaleFactorEdit->setText("x1");
        D.ScaleFactorBtn->click();
        // Puts the valid number back, or OK would report x1 and store the largest value.
        D.ScaleFactorEdit->setText(QString::fromStdString(corrected));
    }));
    EXPECT_TRUE(enabled);
    // A measured 12 against an entered 10 turns the factor 1.0 into 1.0 * 12 / 10 = 1.2.
    EXPECT_EQ("1.2", corrected);
    EXPECT_DOUBLE_EQ(1.2, Tooth.Status.ScaleFactor);
}

TEST_F(ToothProperties, WholeChartChangesTheDentitionsTeethAndBitewingsNotTheirCaptions)
{
    Chart.LoadTeeth(CodedBlock());
    // Switches to the primary dentition, which decides the teeth that the dialog changes.
    Chart.SetDentition(true);
    TToothPropDlg dlg;
    std::string name;
    bool nameEnabled = true, correction = true;
    // Does not go through Edit, because the whole chart is opened with SetToothStatus and not with
    // SetImageTooth.
    OnNextModal([&](QDialog&) {
        name = dlg.LNameEdit->text().toStdString();
        nameEnabled = dlg.LNameEdit->isEnabled();
        correction = dlg.ScaleFactorBtn->isEnabled();
        dlg.RotationCb->setCurrentIndex(2);
        dlg.DefBEdit->setValue(77);
        dlg.OkBtn->click();
    });
    EXPECT_TRUE(dlg.SetToothStatus(Chart));
    EXPECT_EQ("Intra", name);
    // One name cannot apply to many teeth, so the field is disabled; the correction button is
    // disabled as well.
    EXPECT_FALSE(nameEnabled);
    EXPECT_FALSE(correction);
    // The 20 primary teeth and their 4 bitewings.
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        const TTooth& t = *Chart.PrimaryTeeth().Items(i);
        EXPECT_EQ(2, t.Status.Rotation);
        EXPECT_EQ(77, t.Status.Brightness);
        EXPECT_EQ("c" + t.Code, t.Caption);
    }
    // The 32 permanent teeth and their own 4 bitewings keep rotation 0, even though those
    // bitewings bear the same codes as the changed ones.
    for (int i = 0; i < 36; ++i) EXPECT_EQ(0, Chart.PermanentTeeth().Items(i)->Status.Rotation) << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(0, Chart.OtherTypes().Items(i)->Status.Rotation) << i;
}

}  // namespace
}  // namespace orbenta
