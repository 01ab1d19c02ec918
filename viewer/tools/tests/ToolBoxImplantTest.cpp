// The tool box's implant pages: the remembered implant in the settings, the editors and their
// arrows, the preview and the implant files.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <clocale>
#include <fstream>
#include <iterator>

#include "model/annotations/AnnotImplant.h"
#include "model/fields/FldObjects.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"
#include "viewer/tools/ToolBoxValues.h"
#include "viewer/tools/tests/ToolBoxTestSupport.h"

namespace orbenta::toolbox_test {
namespace {

using testing_support::TRecordedMessages;

// Numbers shown with the German comma while it lives (when the system has that locale).
class TGermanNumbers {
public:
    TGermanNumbers()
    {
        // Called with null, setlocale only reports the current locale. The result is copied into a
        // string because the next call may overwrite the storage it points to.
        saved_ = std::setlocale(LC_NUMERIC, nullptr);
        // A system without this locale gets a null result and keeps its old numeric locale, so
        // active stays false and callers have to check it before expecting a comma.
        active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    // Runs on every way out of a test, including a failed ASSERT, so that the comma cannot reach
    // the tests that follow in the same process.
    ~TGermanNumbers() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    bool active = false;

private:
    std::string saved_;
};

// Adds to the tool box fixture the means to seed and read back the remembered implant. The ini
// file lies in the fixture's own temporary folder, so each test begins with nothing remembered.
class ImplantPage : public ToolBoxFixture {
protected:
    // Has to run before the tool is chosen, because choosing it is what reads these keys into the
    // editors.
    void Remember(const std::vector<std::pair<const char*, const char*>>& Keys)
    {
        TMemIniFile ini(AnnotationIni());
        for (const auto& [key, value] : Keys) ini.WriteString(ImplantSettingsSection, key, value);
        // TMemIniFile keeps its changes in memory until this call. Without it the file on disk
        // would stay as it was.
        ini.UpdateFile();
    }
    // Opens the file anew on each call, so the answer is what was really written to disk. The
    // default text tells an absent key from an empty value.
    std::string Remembered(const char* Key) const
    {
        return TMemIniFile(AnnotationIni()).ReadString(ImplantSettingsSection, Key, "<missing>");
    }
    // Adds a fixed implant and selects it, but unlike the fixture's Select does not show it in the
    // form. Tests can thus choose between BeginFixedImplant and ShowItem. The reference is taken
    // before the move and stays usable because the list keeps the same object alive.
    TAiImplant& NewImplant()
    {
        auto implant = std::make_unique<TAiImplant>(&List(), 200, 150, std::make_unique<TImplantItem>(1), 0);
        TAiImplant& item = *implant;
        List().AddItem(std::move(implant));
        window.SelectItem(&item);
        return item;
    }
    void ChooseFixedImplantTool() { QTest::mouseClick(form->findChild<QToolButton*>("DrawImplantFixedBtn"), Qt::LeftButton); }
};

TEST_F(ImplantPage, ANewImplantStartsFromTheDefaultsWhenNothingIsRemembered)
{
    ChooseFixedImplantTool();
    EXPECT_EQ(5, form->PageIndex());
    EXPECT_EQ(0, form->ImpFixedTabs->currentIndex());
    EXPECT_EQ("0", form->ImpFixedAngleEdit->text());
    EXPECT_EQ("10", form->ImpFixedHeightEdit->text());
    EXPECT_EQ("4", form->ImpFixedWidthEdit->text());
    EXPECT_EQ("4", form->ImpFixedTaperWidthEdit->text());
    // The second width can be edited only for a tapered implant, and nothing remembered means not
    // tapered.
    EXPECT_FALSE(form->ImpFixedTaperWidthEdit->isEnabled());
    EXPECT_EQ("2", form->ImpFixedHeadHeightEdit->text());
    EXPECT_EQ("6", form->ImpFixedHeadWidthEdit->text());
    EXPECT_EQ("2", form->ImpFixedFootHeightEdit->text());

    TAiImplant& implant = NewImplant();
    // Carries the values of the editors over to the implant and builds its outline, as the checks
    // on the dimensions and the segment count show.
    form->BeginFixedImplant(implant);
    EXPECT_EQ(10, implant.ImplantItem->Height);
    EXPECT_EQ(4, implant.ImplantItem->WidthTop);
    EXPECT_EQ(6, implant.ImplantItem->CollarWidth);
    EXPECT_GT(implant.ImplantItem->GetSegmentCount(), 0);
    EXPECT_TRUE(form->SaveBtn->isEnabled());
}

TEST_F(ImplantPage, RememberedNumbersAcceptCommaOrPointAndBadValuesAreReported)
{
    // Mixes good and bad values: 12,5 and 11.5 are both numbers, abc is none, and the head type 3
    // and foot type -1 lie outside their lists. Length type 3 is still a valid index.
    Remember({{"LastImplantFamily", "Acme"},
              {"LastImplantName", "Root 4"},
              {"LastImplantAngle", "12,5"},
              {"LastImplantHeight", "11.5"},
              {"LastImplantTopWidth", "abc"},
              {"LastImplantTapered", "1"},
              {"LastImplantLengthType", "3"},
              {"LastImplantHeadType", "3"},
              {"LastImplantFootType", "-1"}});
    // Must exist before the tool is chosen, since the messages come up during that click and the
    // recorder answers them with OK.
    TRecordedMessages messages;
    ChooseFixedImplantTool();
    // The comparison covers the order too: the number is reported first, then the head, then the
    // foot. The two decimal spellings cause no message.
    EXPECT_EQ((std::vector<std::string>{"Invalid number:\r\nabc", "Invalid implant Head Type: 3",
                                        "Invalid implant Foot Type: -1"}),
              messages.Texts);
    EXPECT_EQ("Acme", form->ImpFixedFamilyNameEdit->text());
    EXPECT_EQ("Root 4", form->ImpFixedImplantNameEdit->text());
    EXPECT_EQ("12.5", form->ImpFixedAngleEdit->text());
    EXPECT_EQ("11.5", form->ImpFixedHeightEdit->text());
    // Text that is no number is read as 1.7E308, and the editor shows that value. The expected
    // text comes from the same formatter, which spares the test a string of over 300 digits.
    EXPECT_EQ(QString::fromStdString(FormatNumber("0.#", 1.7E308)), form->ImpFixedWidthEdit->text());
    EXPECT_TRUE(form->ImpFixedTaperWidthEdit->isEnabled());
    EXPECT_EQ(3, form->ImpFixedLengthTypeCb->currentIndex());
    // An index outside the list falls back to the entry for no head, and likewise for the foot
    // below.
    EXPECT_EQ("No head", form->ImpFixedHeadTypeCb->currentText());
    EXPECT_EQ("No foot", form->ImpFixedFootTypeCb->currentText());
}

TEST_F(ImplantPage, ShowingAnImplantRewritesAllFourteenKeysWithPointDecimals)
{
    // Set before anything is shown, so that the editors format with the comma while the settings
    // file must still get the point.
    TGermanNumbers german;
    TAiImplant& implant = NewImplant();
    TImplantItem& item = *implant.ImplantItem;
    implant.Angle = 7.5;
    item.FamilyName = "Acme";
    item.Name = "Root";
    item.Height = 11.5;
    item.WidthTop = 4.25;
    item.WidthBottom = 3.5;
    item.Tapered = true;
    item.Threads = true;
    item.LengthMode = 2;
    item.CollarKind = 1;
    item.CollarHeight = 1.5;
    item.CollarWidth = 5.5;
    item.ApexKind = 2;
    item.ApexHeight = 0.5;
    // Showing the item is enough to write the keys; no button is pressed and no editor touched.
    form->ShowItem(&implant, true);
    EXPECT_EQ(5, form->PageIndex());
    // Only the editor's text depends on the locale being installed. The file checks below hold
    // with or without it.
    if (german.active) {
        EXPECT_EQ("11,5", form->ImpFixedHeightEdit->text());
    }
    const std::pair<const char*, const char*> expected[] = {
        {"LastImplantFamily", "Acme"},      {"LastImplantName", "Root"},        {"LastImplantAngle", "7.5"},
        {"LastImplantHeight", "11.5"},      {"LastImplantTopWidth", "4.25"},    {"LastImplantBotWidth", "3.5"},
        {"LastImplantTapered", "1"},        {"LastImplantThreaded", "1"},       {"LastImplantLengthType", "2"},
        {"LastImplantHeadType", "1"},       {"LastImplantHeadHeight", "1.5"},   {"LastImplantHeadWidth", "5.5"},
        {"LastImplantFootType", "2"},       {"LastImplantFootHeight", "0.5"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(value, Remembered(key)) << key;

    // The next new implant starts from it.
    TAiImplant& next = NewImplant();
    // The second implant is begun without being shown first, because showing it would replace the
    // remembered values with its own.
    form->BeginFixedImplant(next);
    EXPECT_EQ(11.5, next.ImplantItem->Height);
    EXPECT_EQ(4.25, next.ImplantItem->WidthTop);
    EXPECT_EQ(2, next.ImplantItem->ApexKind);
    EXPECT_EQ(7.5, next.Angle);
}

TEST_F(ImplantPage, ArrowsStepByWholeDegreesAndTenthsOfMillimetres)
{
    TAiImplant& implant = NewImplant();
    form->ShowItem(&implant, true);
    struct TCase {
        QLineEdit* Edit;
        TUpDown* Arrows;
        const char* Before;
        bool Up;
        const char* After;
    };
    // The angle loses its fraction before the step, so 12.34 goes up to 13 and not to 13.34, while
    // the lengths move by 0.1. Empty text counts as 0, a comma is read as a decimal sign (1,5
    // becomes 1.6), and the lengths do not stop at zero: 0 goes down to -0.1.
    const TCase cases[] = {
        {form->ImpFixedAngleEdit, form->ImpFixedAngleUpDown, "12.34", true, "13"},
        {form->ImpFixedAngleEdit, form->ImpFixedAngleUpDown, "", true, "1"},
        {form->ImpFixedAngleEdit, form->ImpFixedAngleUpDown, "3", false, "2"},
        {form->ImpFixedHeightEdit, form->ImpFixedHeightUpDown, "2", true, "2.1"},
        {form->ImpFixedWidthEdit, form->ImpFixedWidthUpDown, "0", false, "-0.1"},
        {form->ImpFixedHeadHeightEdit, form->ImpFixedHeadHeightUpDown, "1,5", true, "1.6"},
        {form->ImpFixedFootHeightEdit, form->ImpFixedFootHeightUpDown, "", false, "-0.1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Before);
        c.Edit->setText(c.Before);
        QTest::mouseClick(c.Up ? c.Arrows->UpBtn : c.Arrows->DownBtn, Qt::LeftButton);
        EXPECT_EQ(c.After, c.Edit->text());
    }
    // Each written value went into the implant at once.
    EXPECT_EQ(2, implant.Angle);
    // Compared with a tolerance because a sum such as 2 + 0.1 need not give exactly the same
    // double as the literal.
    EXPECT_DOUBLE_EQ(2.1, implant.ImplantItem->Height);
    EXPECT_DOUBLE_EQ(-0.1, implant.ImplantItem->ApexHeight);
}

TEST_F(ImplantPage, EditorsRebuildTheOutlineAndNamesOnlyCopy)
{
    TAiImplant& implant = NewImplant();
    form->ShowItem(&implant, true);
    // Taken after ShowItem, so that rebuilds caused by showing the implant do not count for the
    // edit.
    const int rebuilds = window.rebuilds;
    form->ImpFixedHeightEdit->setText("14");
    EXPECT_EQ(14, implant.ImplantItem->Height);
    EXPECT_GT(window.rebuilds, rebuilds);
    // The test never sets this value itself. That it differs after the height changes proves the
    // outline was computed again and not just the height copied.
    const double apex = implant.ImplantItem->ApexBottom;
    form->ImpFixedHeightEdit->setText("");  // empty is 0
    EXPECT_EQ(0, implant.ImplantItem->Height);
    EXPECT_NE(apex, implant.ImplantItem->ApexBottom);

    const int before = window.rebuilds;
    // Types one character at a time, so the name is copied on four separate changes, none of which
    // may rebuild the annotations.
    QTest::keyClicks(form->ImpFixedFamilyNameEdit, "Acme");
    EXPECT_EQ("Acme", implant.ImplantItem->FamilyName);
    EXPECT_EQ(before, window.rebuilds);
    EXPECT_EQ(0, host.saves);  // saved only with ">"

    TRecordedMessages messages;
    form->ImpFixedWidthEdit->setText("wide");
    EXPECT_EQ(1u, messages.Texts.size());
}

TEST_F(ImplantPage, AnImplantOfHeightZeroDrawsEveryPointAtTheCentre)
{
    TImplantItem implant(1);
    implant.ResetDimensions();
    implant.Height = 0;
    // With no segments nothing would be drawn, and the pixel loop would pass without testing the
    // zero height.
    ASSERT_GT(implant.GetSegmentCount(), 0);
    // The pixels start out uninitialised, so the loop below also proves that drawing fills the
    // whole background. The centre of 40 x 60 is (20, 30).
    QImage picture(40, 60, QImage::Format_RGB888);
    DrawImplantOutline(picture, &implant);
    const QColor gray(Qt::gray);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (std::abs(x - 20) > 1 || std::abs(y - 30) > 1) {
                // The 3 x 3 pixels around the centre are left out, as the collapsed outline lands
                // there. ASSERT stops at the first wrong pixel instead of reporting up to 2391 of
                // them.
                ASSERT_EQ(gray, picture.pixelColor(x, y)) << x << "," << y;
            }

    implant.Height = 10;
    // Builds the segments for the new height before the same picture is drawn over.
    implant.BuildDefaultSegments();
    DrawImplantOutline(picture, &implant);
    int white = 0;
    for (int y = 0; y < picture.height(); ++y)
        if (picture.pixelColor(20 - int(implant.HalfWidthTop * 3), y).lightness() > 200) ++white;
    EXPECT_GT(white, 0);
}

TEST_F(ImplantPage, AnImplantFileRoundTripsAndStartsWithField446)
{
    TAiImplant& implant = NewImplant();
    form->ShowItem(&implant, true);
    form->ImpFixedHeightEdit->setText("12.5");
    // A click toggles the box, and a new implant starts untapered, so this turns the taper on.
    form->ImpFixedTaperedCk->click();
    form->ImpFixedTaperWidthEdit->setText("3.25");
    form->ImpFixedHeadTypeCb->setCurrentIndex(2);
    form->ImpFixedFamilyNameEdit->setText("Acme");
    const std::string file = temp.PathOf("one.imp");
    ASSERT_TRUE(form->SaveImplantFile(file));
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Guards the indexing below, which would read past the end of a shorter file.
    ASSERT_GE(bytes.size(), 14u);
    // The field number is stored low byte first at offsets 4 and 5: 190 + 1 * 256 = 446.
    EXPECT_EQ(446, bytes[4] | bytes[5] << 8);
    // Saving also remembers the folder, without the file name.
    EXPECT_EQ(temp.Path().string(), TMemIniFile(temp.PathOf("22_folders.ini")).ReadString("ImplantSettings", "LastFilePath", ""));

    TAiImplant& other = NewImplant();
    // Showing a second implant replaces the editors' contents, so the 12.5 found in the editor
    // after loading can only come from the file.
    form->ShowItem(&other, true);
    ASSERT_TRUE(form->LoadImplantFile(file));
    EXPECT_EQ(12.5, other.ImplantItem->Height);
    EXPECT_TRUE(other.ImplantItem->Tapered);
    EXPECT_EQ(3.25, other.ImplantItem->WidthBottom);
    EXPECT_EQ(2, other.ImplantItem->CollarKind);
    EXPECT_EQ("Acme", other.ImplantItem->FamilyName);
    EXPECT_EQ("12.5", form->ImpFixedHeightEdit->text());
    EXPECT_GT(other.ImplantItem->GetSegmentCount(), 0);
}

TEST_F(ImplantPage, AFreeImplantFileKeepsItsOutline)
{
    // Unlike NewImplant this makes a free implant and shows it at once. It returns a pointer
    // because a lambda's deduced return type would drop the reference and try to copy the item.
    auto make = [this] {
        auto implant = std::make_unique<TAiImplant>(&List(), 200, 150, std::make_unique<TImplantItem>(0), 0);
        TAiImplant& item = *implant;
        List().AddItem(std::move(implant));
        window.SelectItem(&item);
        form->ShowItem(&item, true);
        return &item;
    };
    TAiImplant& free = *make();
    free.ImplantItem->Name = "10 x 6";
    auto segment = free.ImplantItem->NewSegment();
    // A trapezoid 10 high, 4 wide at y = -5 and 3 wide at y = 5. Its uneven widths would reveal
    // points that came back in another order.
    segment->Points = {{-2, -5}, {2, -5}, {1.5, 5}, {-1.5, 5}};
    free.ImplantItem->AddSegment(std::move(segment));
    const std::string file = temp.PathOf("free.imp");
    ASSERT_TRUE(form->SaveImplantFile(file));

    TAiImplant& loaded = *make();
    ASSERT_TRUE(form->LoadImplantFile(file));
    EXPECT_EQ(12, form->PageIndex());
    ASSERT_EQ(0, loaded.ImplantItem->Mode);
    // Exactly one segment: loading neither loses the drawn outline nor adds a default one. The
    // ASSERT also protects the access to Segment(0).
    ASSERT_EQ(1, loaded.ImplantItem->GetSegmentCount());
    // Exact comparison is fine here, since halves and whole numbers have exact binary forms.
    EXPECT_EQ((std::vector<TImpPoint>{{-2, -5}, {2, -5}, {1.5, 5}, {-1.5, 5}}), loaded.ImplantItem->Segment(0).Points);
    EXPECT_EQ("10 x 6", loaded.ImplantItem->Name);
}

TEST_F(ImplantPage, AFileOfAnotherFieldIsRefusedAndTheImplantStays)
{
    TAiImplant& implant = NewImplant();
    implant.ImplantItem->Height = 9;
    form->ShowItem(&implant, true);
    const std::string file = temp.PathOf("other.imp");
    {
        // The inner block destroys the writer and then the stream, so the file is closed before
        // the form opens it.
        TFileStream out(file, fmCreate);
        TObFldObjects writer(out, nullptr, false);
        // Leaves a readable field, but not the 446 that an implant file starts with.
        writer.WriteIntField(5, 405);
    }
    TRecordedMessages messages;
    EXPECT_FALSE(form->LoadImplantFile(file));
    EXPECT_EQ(std::vector<std::string>{"This is not an implant file\r\n\r\n" + file}, messages.Texts);
    EXPECT_EQ(9, implant.ImplantItem->Height);

    // Too short for a field header: the reader's error, nothing changed.
    const std::string empty = temp.PathOf("empty.imp");
    { TFileStream out(empty, fmCreate); }
    // Drops the first message so that the count below concerns the empty file alone.
    messages.Texts.clear();
    EXPECT_FALSE(form->LoadImplantFile(empty));
    EXPECT_EQ(1u, messages.Texts.size());
    EXPECT_EQ(9, implant.ImplantItem->Height);
}

TEST_F(ImplantPage, AFreeImplantShowsTheImplantsPageFromTheRememberedChoice)
{
    form->ImpTypeCb->addItems({"Generic implants", "Acme"});
    form->ImpSizeCb->addItems({"8 x 4", "10 x 6"});
    auto implant = std::make_unique<TAiImplant>(&List(), 200, 150, std::make_unique<TImplantItem>(0), 12.34);
    TAiImplant& item = *implant;
    // Written in lower case on purpose: the list entry Acme must be found regardless of case.
    item.ImplantItem->FamilyName = "acme";
    item.ImplantItem->Name = "8 x 4";
    List().AddItem(std::move(implant));
    window.SelectItem(&item);
    form->ShowItem(&item, true);
    EXPECT_EQ(12, form->PageIndex());
    // The angle 12.34 is shown with one decimal.
    EXPECT_EQ("12.3°", form->ImpAngleLbl->text());
    EXPECT_EQ("Acme", form->ImpTypeCb->currentText());
    EXPECT_EQ("8 x 4", form->ImpSizeCb->currentText());
    item.Locked = true;
    // The lock takes effect in the form only when the item is shown again.
    form->ShowItem(&item, true);
    EXPECT_FALSE(form->ImpTypeCb->isEnabled());

    // With no implant the lists are enabled again and go back to the remembered choice. Having
    // shown Acme and 8 x 4 did not change that choice.
    form->ShowImplant(nullptr, false, false);
    EXPECT_TRUE(form->ImpTypeCb->isEnabled());
    EXPECT_EQ("Generic implants", form->ImpTypeCb->currentText());
    EXPECT_EQ("10 x 6", form->ImpSizeCb->currentText());
}

}  // namespace
}  // namespace orbenta::toolbox_test
