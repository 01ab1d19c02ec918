// The annotation tool box driven as a user does: tools chosen with their buttons, annotations
// shown on their pages, values typed and buttons pressed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QInputDialog>
#include <QKeySequence>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QPointer>

#include <clocale>
#include <cmath>

#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/BezCurve.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/tools/ToolBoxValues.h"
#include "viewer/tools/tests/ToolBoxTestSupport.h"
#include "viewer/window/AskLcDlg.h"

namespace orbenta::toolbox_test {
namespace {

using testing_support::OnNextModal;
using testing_support::TRecordedMessages;

QString Text(const QLineEdit* Edit) { return Edit->text(); }

// Works on the form, window, host and record of ToolBoxFixture. A test changes the model or
// presses a control, then compares the texts shown, the annotation fields and the counters the
// host keeps, such as host.saves.
class ToolBoxPages : public ToolBoxFixture {
protected:
    // Finds a button by its Qt object name. An unknown name gives null, so renaming a button in
    // the form breaks the tests that look it up here, not the build.
    QToolButton* Tool(const char* Name) { return form->findChild<QToolButton*>(Name); }
    // The static type of the pointer picks the overload. A check box passed as a QAbstractButton*
    // would be clicked in its centre, which on a wide box can lie beside the text and toggle
    // nothing.
    void Click(QAbstractButton* Button) { QTest::mouseClick(Button, Qt::LeftButton); }
    // A check box takes clicks on its box and text only.
    void Click(QCheckBox* Box) { QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2)); }
};

// Checks the numbers that tie the parts together: the kind handed to the window, the kind the form
// reports and the page index. Several kinds share a page: rectangle, ellipse and arrow use 15,
// while erase, text, dot and move use 0.
TEST_F(ToolBoxPages, EachToolButtonSetsItsDrawItemAndShowsItsPage)
{
    struct TCase {
        const char* Button;
        int DrawItem;
        int Page;
    };
    const TCase cases[] = {
        {"EraseBtn", 1, 0},         {"DrawLineBtn", 2, 1},       {"DrawEndoLineBtn", 3, 2},
        {"DrawLineSeqBtn", 4, 3},   {"DrawAngleBtn", 6, 4},      {"DrawTextBtn", 7, 0},
        {"DrawDotBtn", 8, 0},       {"DrawCDotBtn", 9, 9},       {"DrawLineDensBtn", 12, 6},
        {"DrawImpAngleBtn", 13, 7}, {"SamplingBtn", 14, 8},      {"SelectionBtn", 15, 11},
        {"DrawImplantFixedBtn", 22, 5}, {"DrawRectangleBtn", 23, 15}, {"DrawEllipseBtn", 24, 15},
        {"DrawArrowBtn", 25, 15},   {"MoveItemBtn", 0, 0},
    };
    // One form runs through all the cases, so each click also has to replace the tool chosen
    // before it. MoveItemBtn stands last so that its kind 0 is seen after a nonzero one.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button);
        Click(Tool(c.Button));
        EXPECT_EQ(c.DrawItem, window.drawItem);
        EXPECT_EQ(c.Page, form->PageIndex());
        EXPECT_EQ(c.DrawItem, form->GetToolKind());
        EXPECT_TRUE(Tool(c.Button)->isChecked());
        EXPECT_EQ(nullptr, form->CurrentItem());
    }
    // Kind 16 has no button; a caller choosing it gets the tomo ruler page.
    form->SelectTool(16);
    // The same page that a TAiPctTomoLine opens when it is shown as an annotation.
    EXPECT_EQ(10, form->PageIndex());
}

// The image is 400 x 300 pixels at 50 micrometres per pixel, so the millimetres in brackets are
// 400 * 50 / 1000 = 20 and 300 * 50 / 1000 = 15.
TEST_F(ToolBoxPages, WithNoToolDownTheKindIsZeroAndMoveShowsThePixelSize)
{
    EXPECT_EQ(0, form->GetToolKind());
    Click(Tool("MoveItemBtn"));
    EXPECT_EQ(0, form->PageIndex());
    EXPECT_EQ("400", Text(form->ImgWidthEdit));
    EXPECT_EQ("300", Text(form->ImgHeightEdit));
    EXPECT_EQ("50.0µm/pix (20mm)", Text(form->CalWidthEdit));
    EXPECT_EQ("50.0µm/pix (15mm)", Text(form->CalHeightEdit));

    // The image size is taken from the host's active window. With none, showing no item has to
    // empty the fields instead of leaving the last image's numbers.
    host.active = nullptr;
    form->ShowItem(nullptr, true);
    EXPECT_EQ("", Text(form->ImgWidthEdit));
    EXPECT_EQ("", Text(form->CalHeightEdit));
}

// The page follows the class of the annotation shown, not the tool that is down: no tool button is
// pressed here.
TEST_F(ToolBoxPages, EachAnnotationClassShowsItsPage)
{
    auto curve = std::make_unique<TBezCurve>(3);
    std::vector<std::pair<std::unique_ptr<TAnnotItem>, int>> cases;
    TAnnotations& list = List();
    cases.emplace_back(std::make_unique<TAiLine>(&list, 0, 0, 10, 10), 1);
    cases.emplace_back(std::make_unique<TAiEndoFile>(&list, std::move(curve)), 2);
    cases.emplace_back(std::make_unique<TAiLineSeq>(&list, 5, 5), 3);
    cases.emplace_back(std::make_unique<TAiAngle>(&list, 50, 50), 4);
    // The two TAiImplant cases differ only in the number given to TImplantItem, and that alone
    // moves them from page 5 to page 12. The class is not enough to choose the page.
    cases.emplace_back(std::make_unique<TAiImplant>(&list, 100, 100, std::make_unique<TImplantItem>(1), 0), 5);
    cases.emplace_back(std::make_unique<TAiImplant>(&list, 100, 100, std::make_unique<TImplantItem>(0), 0), 12);
    cases.emplace_back(std::make_unique<TAiLineDens>(&list, 0, 0, 10, 10), 6);
    cases.emplace_back(std::make_unique<TAiImplantAngle>(&list, 60, 60), 7);
    cases.emplace_back(std::make_unique<TAiCDot>(&list, "spot", 0, TPoint{9, 9}), 9);
    cases.emplace_back(std::make_unique<TAiPctTomoLine>(&list, 0, 0, 100, 0), 10);
    cases.emplace_back(std::make_unique<TAiSelection>(&list, 0, 0, 10, 10), 11);
    cases.emplace_back(std::make_unique<TAiRectangle>(&list, 0, 0, 10, 10), 15);
    cases.emplace_back(std::make_unique<TAiEllipse>(&list, 0, 0, 10, 10), 15);
    cases.emplace_back(std::make_unique<TAiArrow>(&list, 0, 0, 10, 10), 15);
    cases.emplace_back(std::make_unique<TAiText>(&list, 5, 5, "caption"), 0);
    cases.emplace_back(std::make_unique<TAiDot>(&list, 5, 5), 0);
    for (auto& [item, page] : cases) {
        // The class name has to be read before Select, since the move leaves item null.
        SCOPED_TRACE(item->ClassName());
        TAnnotItem& shown = Select(std::move(item));
        EXPECT_EQ(page, form->PageIndex());
        EXPECT_EQ(&shown, form->CurrentItem());
    }
}

// Shift turns the erase tool into a one-time command: the list is emptied and the tool falls back
// to kind 0, even when there was nothing to delete.
TEST_F(ToolBoxPages, ShiftWithTheEraseToolDeletesEveryAnnotationAndSavesOnlyWhenThereWereAny)
{
    form->SelectTool(1, true);
    EXPECT_EQ(0, host.saves);
    EXPECT_EQ(0, window.drawItem);

    List().AddItem(std::make_unique<TAiLine>(&List(), 0, 0, 10, 10));
    List().AddItem(std::make_unique<TAiDot>(&List(), 5, 5));
    // The mouse click has to pass the Shift state on to the same path as SelectTool(1, true)
    // above. Two annotations go, but the host is asked to save once, not once for each item.
    QTest::mouseClick(Tool("EraseBtn"), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(0, List().GetCount());
    EXPECT_EQ(1, host.saves);
    EXPECT_EQ(0, window.drawItem);
    EXPECT_EQ(0, form->PageIndex());

    // Without Shift the tool stays for single deletions.
    List().AddItem(std::make_unique<TAiDot>(&List(), 5, 5));
    // Move is pressed first so that the erase button is pressed from another tool, this time
    // without Shift.
    Click(Tool("MoveItemBtn"));
    Click(Tool("EraseBtn"));
    EXPECT_EQ(1, List().GetCount());
    EXPECT_EQ(1, window.drawItem);
}

TEST_F(ToolBoxPages, LineShowsItsCalibratedLength)
{
    Select(std::make_unique<TAiLine>(&List(), 10, 10, 110, 10));  // 100 pixels at 50 micrometres
    EXPECT_EQ(1, form->PageIndex());
    EXPECT_EQ("5mm", Text(form->LineLengthEdit));
    // A 3-4-5 triangle: 5 pixels * 50 micrometres = 0.25 mm, shown rounded to one decimal as 0.3.
    // The whole 5 mm above appears without a decimal.
    Select(std::make_unique<TAiLine>(&List(), 0, 0, 3, 4));
    EXPECT_EQ("0.3mm", Text(form->LineLengthEdit));
}

// The endodontic file: the measured stop length S and remainder R, scaled by actual / measured
// once an actual stop length is entered.
TEST_F(ToolBoxPages, EndoFileShowsCalibratedValuesOnlyWithAnActualStopLength)
{
    auto curve = std::make_unique<TBezCurve>(TBezCurve::CreateInRect(3, TRect{20, 200, 40, 20}));
    auto& file = Select(std::make_unique<TAiEndoFile>(&List(), std::move(curve)));
    ASSERT_EQ(2, form->PageIndex());
    // The loop below divides by the stop length and compares scaled remainders, so a curve that
    // gave zero for either would make those checks worthless. The test stops here instead.
    ASSERT_GT(file.StopLength, 1);
    ASSERT_GT(file.Remaining, 0.1);
    const double s = file.StopLength, r = file.Remaining;
    // The measured lengths come from the curve's geometry, so the expected texts are formatted
    // from the item's own values rather than written as literals.
    const auto f1 = [](double V) { return QString::fromStdString(FormatNumber("0.0", V)); };
    EXPECT_EQ(f1(s), Text(form->EndoStopLengthEdit));
    EXPECT_EQ(f1(r), Text(form->EndoRemainingEdit));
    EXPECT_EQ(f1(s + r), Text(form->EndoRootLengthEdit));
    EXPECT_EQ("", Text(form->EndoActualStopEdit));

    struct TCase {
        const char* Typed;
        double Actual;
        bool Calibrated;
    };
    // An empty field and a typed 0 both mean that there is no calibration. A comma is accepted as
    // the decimal separator as well as a point.
    const TCase cases[] = {{"", 0, false}, {"0", 0, false}, {"12,5", 12.5, true}, {"21.0", 21, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        form->EndoActualStopEdit->clear();
        QTest::keyClicks(form->EndoActualStopEdit, c.Typed);
        // In the first case the field is already empty, so neither clear() nor the typing changes
        // it and nothing enables the button. It is enabled by hand to reach saving with an empty
        // field.
        if (std::string(c.Typed).empty()) form->SaveBtn->setEnabled(true);
        ASSERT_TRUE(form->SaveBtn->isEnabled());
        Click(form->SaveBtn);
        EXPECT_FALSE(form->SaveBtn->isEnabled());
        EXPECT_EQ(c.Actual, file.RealStopLength);
        if (c.Calibrated && s != 0) {
            // The calibrated root length is the scaled remainder plus the actual stop length,
            // which equals factor * (s + r), because factor * s is the actual length itself.
            const double factor = c.Actual / s;
            EXPECT_EQ(f1(factor * r), Text(form->EndoCalRemainingEdit));
            EXPECT_EQ(f1(factor * r + c.Actual), Text(form->EndoCalRootLengthEdit));
        } else {
            EXPECT_EQ("", Text(form->EndoCalRemainingEdit));
            EXPECT_EQ("", Text(form->EndoCalRootLengthEdit));
        }
    }

    // The recorder has to exist before Save is clicked, so that the message lands in its Texts.
    TRecordedMessages messages;
    form->EndoActualStopEdit->clear();
    QTest::keyClicks(form->EndoActualStopEdit, "abc");
    Click(form->SaveBtn);
    EXPECT_EQ(std::vector<std::string>{"Invalid number:\r\nabc"}, messages.Texts);
    // The 21 of the last case does not survive the unreadable entry: the field holds this value
    // afterwards.
    EXPECT_EQ(1.7E308, file.RealStopLength);
}

// Calls EndoFileTexts directly with round numbers, without the form, so that the formula can be
// checked against literal texts.
TEST_F(ToolBoxPages, EndoFileValuesFollowTheStopLengthFormula)
{
    TAiEndoFile file(&List(), std::make_unique<TBezCurve>(3));
    file.StopLength = 8;
    file.Remaining = 4;
    file.RealStopLength = 0;
    TEndoFileTexts texts = EndoFileTexts(file);
    EXPECT_EQ("8.0", texts.StopLength);
    EXPECT_EQ("4.0", texts.Remaining);
    EXPECT_EQ("12.0", texts.RootLength);
    EXPECT_EQ("", texts.CalRemaining);
    // Traced: 10 / 8 = 1.25, the remainder becomes 1.25 * 4 = 5, and the root length 5 + 10 = 15.
    file.RealStopLength = 10;  // factor 1.25
    texts = EndoFileTexts(file);
    EXPECT_EQ("5.0", texts.CalRemaining);
    EXPECT_EQ("15.0", texts.CalRootLength);
    // With a measured stop length of 0 there is no factor to compute, so the calibrated text stays
    // empty although an actual length is set.
    file.StopLength = 0;
    EXPECT_EQ("", EndoFileTexts(file).CalRootLength);
}

// Segments of 5, 10 and then 5 millimetres at 50 micrometres per pixel.
TEST_F(ToolBoxPages, LineSequenceListsTotalsLabelsAndButtonsThroughFileEndAndRealLength)
{
    auto& seq = Select(std::make_unique<TAiLineSeq>(&List(), 0, 0));
    // One point: only Delete, and only while points are added.
    EXPECT_FALSE(form->LSeqDeleteBtn->isEnabled());
    // Adding points is kind 5, which has no button of its own. DrawLineSeqBtn, whose own click
    // gives kind 4, is shown as down meanwhile.
    Click(form->LSeqAddBtn);
    EXPECT_EQ(5, window.drawItem);
    EXPECT_TRUE(Tool("DrawLineSeqBtn")->isChecked());
    EXPECT_TRUE(form->LSeqDeleteBtn->isEnabled());
    EXPECT_FALSE(form->LSeqFileEndBtn->isEnabled());
    EXPECT_FALSE(form->LSeqRealLengthBtn->isEnabled());

    // The points go straight into the item, as drawing in the window would add them, so the form
    // has to be told with ShowItem before its list and totals are current. The segments are 100
    // and 200 pixels long: 5 and 10 mm.
    seq.AddPoint({100, 0});
    seq.AddPoint({100, 200});
    form->ShowItem(&seq, false);
    EXPECT_EQ(2, form->LSeqLineLengthsLb->count());
    EXPECT_EQ("Uncalibrated:", form->LSeqTotalLabel->text());
    EXPECT_EQ("Root length:", form->LSeqRemainderLabel->text());
    EXPECT_EQ("15.0mm", Text(form->LSeqTotalEdit));
    EXPECT_EQ("", Text(form->LSeqRemainderEdit));  // no file end yet
    EXPECT_EQ("+ A", form->LSeqAddBtn->text());
    // The last segment is selected by default. Row n of the list is the segment from vertex n to
    // vertex n + 1, and the highlighted vertex is its end point, hence row 1 and index 2.
    EXPECT_EQ(1, form->LSeqLineLengthsLb->currentRow());
    EXPECT_EQ(2, seq.HighlightIndex);
    EXPECT_TRUE(form->LSeqFileEndBtn->isEnabled());
    EXPECT_FALSE(form->LSeqRealLengthBtn->isEnabled());

    const int saves = host.saves;
    Click(form->LSeqFileEndBtn);
    // The file end is stored as the row of the segment, not as the vertex at its end. The list
    // then adds the running length up to the file end to that row: 5 + 10 = 15.0.
    EXPECT_EQ(1, seq.FileEndIndex);
    EXPECT_EQ(saves + 1, host.saves);
    EXPECT_EQ("5.00", form->LSeqLineLengthsLb->item(0)->text());
    EXPECT_EQ("10.00 >> 15.0", form->LSeqLineLengthsLb->item(1)->text());
    EXPECT_EQ("0.0mm", Text(form->LSeqRemainderEdit));
    EXPECT_FALSE(form->LSeqFileEndBtn->isEnabled());
    EXPECT_TRUE(form->LSeqRealLengthBtn->isEnabled());

    // A segment of 100 pixels, or 5 mm, beyond the file end. The total rises to 20 and the
    // remainder is what follows the file end: 20 - 15 = 5.
    seq.AddPoint({100, 300});
    form->ShowItem(&seq, false);
    EXPECT_EQ("20.0mm", Text(form->LSeqTotalEdit));
    EXPECT_EQ("5.0mm", Text(form->LSeqRemainderEdit));
    EXPECT_EQ("5.00", form->LSeqLineLengthsLb->item(2)->text());

    // Through: what lies beyond the file end counts backwards.
    Click(form->LSeqNegativeCk);
    // The total is now 15 - 5 = 10. The sign changes in the remainder and in the list row beyond
    // the file end, while the vertices stay as they are.
    EXPECT_TRUE(seq.Through);
    EXPECT_EQ("10.0mm", Text(form->LSeqTotalEdit));
    EXPECT_EQ("-5.0mm", Text(form->LSeqRemainderEdit));
    EXPECT_EQ("-5.00", form->LSeqLineLengthsLb->item(2)->text());
    // Switched off again, because the real-length check below expects the 5 mm beyond the file end
    // to count forwards.
    Click(form->LSeqNegativeCk);

    // Real length 30 mm for the 15 mm measured up to the file end: everything doubles.
    OnNextModal([](QDialog& Dialog) {
        // The cast is unchecked, so the real-length dialog must be the next modal dialog to open.
        // Its field starts at 0 because no real length has been entered yet.
        auto& dialog = static_cast<Tasklinecorrdlg&>(Dialog);
        EXPECT_EQ("0", dialog.prevtotlengthedit->text());
        dialog.prevtotlengthedit->setText("30");
        dialog.OKBtn->click();
    });
    // The handler has to be registered before this click, since the click opens the modal dialog
    // and returns only after it has been answered.
    Click(form->LSeqRealLengthBtn);
    // The factor is 30 / 15 = 2, applied to the whole sequence: the total goes from 20 to 40 and
    // the remainder from 5 to 10. The labels change with it, from uncalibrated to calibrated
    // wording.
    EXPECT_EQ(30, seq.RealLength);
    EXPECT_EQ("Calibrated:", form->LSeqTotalLabel->text());
    EXPECT_EQ("Remainder:", form->LSeqRemainderLabel->text());
    EXPECT_EQ("40.0mm", Text(form->LSeqTotalEdit));
    EXPECT_EQ("10.0mm", Text(form->LSeqRemainderEdit));
    EXPECT_EQ("(30.0mm)", form->LSeqRealLengthLabel->text());
    // Entering the real length ends the adding of points: the form returns to the Move tool, and
    // Delete is disabled again because it works only while points are added.
    EXPECT_EQ(0, window.drawItem);
    EXPECT_TRUE(Tool("MoveItemBtn")->isChecked());
    EXPECT_FALSE(form->LSeqDeleteBtn->isEnabled());
}

// Row 1 runs from (100, 0) to (100, 200), so vertex 2 is removed and its neighbours are joined
// into one segment from (100, 0) to (100, 300). Removing the start point instead would leave a
// different list of vertices.
TEST_F(ToolBoxPages, LineSequenceDeleteRemovesTheSelectedSegmentsEndPoint)
{
    auto& seq = Select(std::make_unique<TAiLineSeq>(&List(), 0, 0));
    seq.AddPoint({100, 0});
    seq.AddPoint({100, 200});
    seq.AddPoint({100, 300});
    // Delete is disabled unless points are being added, so this click has to come before the one
    // on LSeqDeleteBtn.
    Click(form->LSeqAddBtn);
    form->ShowItem(&seq, false);
    form->LSeqLineLengthsLb->setCurrentRow(1);
    Click(form->LSeqDeleteBtn);
    EXPECT_EQ((std::vector<TPoint>{{0, 0}, {100, 0}, {100, 300}}), seq.Vertices);
    ASSERT_EQ(2, form->LSeqLineLengthsLb->count());
    EXPECT_EQ(1, form->LSeqLineLengthsLb->currentRow());
    EXPECT_EQ("", Text(form->LSeqRemainderEdit));
}

TEST_F(ToolBoxPages, AnAngleAndAnImplantAngleShowTheirMeasures)
{
    auto& angle = Select(std::make_unique<TAiAngle>(&List(), 50, 50));
    EXPECT_EQ("90°", Text(form->AngleEdit));
    // The point is changed without the form's knowledge, so the following ShowItem is what makes
    // it measure the angle again.
    angle.Points[2] = {100, 100};
    form->ShowItem(&angle, false);
    EXPECT_EQ("45°", Text(form->AngleEdit));

    auto& impAngle = Select(std::make_unique<TAiImplantAngle>(&List(), 60, 60));
    EXPECT_EQ("0.0°", Text(form->ImpAngAngleEdit));
    const int saves = host.saves;
    // The check box takes effect and saves at once, without the Save button. The saves are counted
    // from a starting value so that earlier ones do not matter.
    Click(form->ImpAngIsLeftCk);
    EXPECT_TRUE(impAngle.Swapped);
    EXPECT_EQ(saves + 1, host.saves);
}

// The pixel under the point as an independent BMP reader sees it: the DIB as a BMP file through
// Qt's image reader.
QColor ReferencePixel(HGLOBAL Dib, int X, int RowFromTop)
{
    // The memory block starts with the bitmap information header, followed by the palette and the
    // pixels. A BMP file needs a file header in front of that, so one is built here.
    const size_t size = GlobalSize(Dib);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(Dib));
    TBitmapFileHeader file{};
    file.bfType = 0x4D42;
    file.bfSize = uint32_t(sizeof file + size);
    // The offset to the pixels counts from the start of the file, so it covers the file header,
    // the information header and the palette. For a 24-bit image with a 40-byte header and no
    // palette that is 14 + 40 = 54.
    file.bfOffBits = uint32_t(sizeof file + DibHeaderAndPaletteSize(bytes));
    QByteArray bmp(reinterpret_cast<const char*>(&file), sizeof file);
    bmp.append(reinterpret_cast<const char*>(bytes), qsizetype(size));
    // The pointer is valid only while the block is locked. Both the palette size and the copy into
    // bmp have been taken from it by now.
    GlobalUnlock(Dib);
    const QImage image = QImage::fromData(bmp, "BMP");
    EXPECT_FALSE(image.isNull());
    return image.pixelColor(X, RowFromTop);
}

TEST_F(ToolBoxPages, SamplingReadsFourEightAndTwentyFourBitPixelsClampedWithRowsFromTheTop)
{
    // At 100 micrometres per pixel the millimetres are the pixel number divided by 10, which is
    // how the expected texts below are computed.
    record->Display.XMuPerD = record->Display.YMuPerD = 100;
    Click(Tool("SamplingBtn"));
    ASSERT_EQ(8, form->PageIndex());
    struct TCase {
        int Bits;
        TPoint Point;  // annotation point, y upwards from the bottom edge: 6 is the top row
        int X, YFromTop;
    };
    // The row from the top is the height minus y, clamped to 0..5, and the column is clamped to
    // 0..6. Point (3, 2) gives row 6 - 2 = 4, (2, 0) gives 6 and is held at 5, and (-4, 9) gives
    // column 0 and row 0.
    const TCase cases[] = {
        {4, {2, 0}, 2, 5},    {4, {3, 2}, 3, 4},     {4, {-4, 9}, 0, 0},   {8, {5, 3}, 5, 3},
        {8, {50, -3}, 6, 5},  {24, {1, 5}, 1, 1},    {24, {6, 6}, 6, 0},   {24, {9, 1}, 6, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Bits << " bits at " << c.Point.X << "," << c.Point.Y);
        // A width of 7 leaves padding in all three depths, because DIB rows are filled up to 4
        // bytes: 3.5 becomes 4, 7 becomes 8 and 21 becomes 24. A reader that ignored the padding
        // would slip from the second stored row on.
        HGLOBAL dib = MakeDib(7, 6, c.Bits);
        // Distinct bytes everywhere, so that a wrong row, column or nibble shows.
        auto* p = static_cast<uint8_t*>(GlobalLock(dib));
        auto* bits = static_cast<uint8_t*>(DibGetBits(p));
        const int64_t imageBytes = DibRowBytes(p) * 6;
        // 37 is odd, so the values repeat only after 256 bytes. The largest image here has 24 * 6
        // = 144 bytes, so no two of its bytes are equal.
        for (int64_t i = 0; i < imageBytes; ++i) bits[i] = uint8_t(i * 37 + 11);
        GlobalUnlock(dib);
        window.SetDib(dib);
        form->ShowSample(c.Point);
        const QColor expected = ReferencePixel(dib, c.X, c.YFromTop);
        EXPECT_EQ(QString("%1 (%2mm)").arg(c.X).arg(c.X / 10.0, 0, 'f', 1), Text(form->SampXEdit));
        EXPECT_EQ(QString("%1 (%2mm)").arg(c.YFromTop).arg(c.YFromTop / 10.0, 0, 'f', 1), Text(form->SampYEdit));
        EXPECT_EQ(QString::number(expected.red()), Text(form->SampValueEdits[0]));
        EXPECT_EQ(QString::number(expected.green()), Text(form->SampValueEdits[1]));
        EXPECT_EQ(QString::number(expected.blue()), Text(form->SampValueEdits[2]));
        // Field 5 holds the complement of blue, so a blue of 11 reads 244. Field 8 holds the HSV
        // value, which is the largest of the three channels.
        EXPECT_EQ(QString::number(255 - expected.blue()), Text(form->SampValueEdits[5]));
        EXPECT_EQ(QString::number(expected.value()), Text(form->SampValueEdits[8]));
    }
}

TEST_F(ToolBoxPages, SamplingWithoutAPixelSizeUsesTheDefaultPairAndOnlyOnTheSamplingPage)
{
    // Only the horizontal size of the record is cleared below, yet both defaults have to apply:
    // they are used as a pair. The two differ so that a mix-up of the axes shows.
    host.globals.DefaultXMuPD = 100;
    host.globals.DefaultYMuPD = 200;
    record->Display.XMuPerD = 0;
    window.SetDib(MakeDib(20, 10, 24));
    form->ShowSample({10, 0});
    EXPECT_EQ("", Text(form->SampXEdit));  // the sampling tool is not chosen
    Click(Tool("SamplingBtn"));
    form->ShowSample({10, 0});
    EXPECT_EQ("10 (1.0mm)", Text(form->SampXEdit));
    // Row 10 - 0 = 10 is clamped to 9, and 9 * 200 micrometres = 1.8 mm. The default for the other
    // axis would give 0.9.
    EXPECT_EQ("9 (1.8mm)", Text(form->SampYEdit));
    EXPECT_EQ("0", Text(form->SampValueEdits[6]));
    EXPECT_EQ("255", Text(form->SampValueEdits[3]));
}

TEST_F(ToolBoxPages, SelectionShowsItsRectangleAndCropInsertsANewRecordOfTheCut)
{
    // These display values all differ from the ones the cut must have, so a value copied by
    // mistake is noticed.
    record->Display.EnhanceType = 3;
    record->Display.Shadow = 0.2;
    record->Display.Highlight = 0.7;
    record->Display.ParmC = 4;
    record->Display.Gamma = 2;
    record->CreatedTime = EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
    record->ImageGuid = "OLD";
    List().AddItem(std::make_unique<TAiLine>(&List(), 0, 0, 10, 10));
    // The corners are given in reverse order. The page shows the normalised rectangle: the smaller
    // corner (20, 30) and the size 120 - 20 = 100 by 80 - 30 = 50, each also in millimetres at 50
    // micrometres per pixel.
    Select(std::make_unique<TAiSelection>(&List(), 120, 80, 20, 30));
    EXPECT_EQ(11, form->PageIndex());
    EXPECT_EQ("20  (1.00mm)", Text(form->SelXEdit));
    EXPECT_EQ("30  (1.50mm)", Text(form->SelYEdit));
    EXPECT_EQ("100  (5.00mm)", Text(form->SelWEdit));
    EXPECT_EQ("50  (2.50mm)", Text(form->SelHEdit));

    size_t graySize = 0;
    // An 8-bit gray image, because the compression check at the end of this test depends on the
    // cut being gray.
    window.SetDib(DibCreateGrayHandle(400, 300, 8, graySize));
    form->CompressSelectionCk->setChecked(false);
    // Taken before the click so that the creation time of the new record can be bounded from both
    // sides.
    const TDateTime before = Now();
    Click(form->CropSelectionBtn);
    EXPECT_EQ(nullptr, host.inserted);  // the crop runs after the click
    QCoreApplication::processEvents();
    ASSERT_NE(nullptr, host.inserted);
    const TPhotoData& cut = *host.inserted;
    EXPECT_EQ("", cut.ImageId);
    EXPECT_EQ("5", cut.PatientId);
    // The cut starts with a plain display state instead of the source's enhancement, but keeps the
    // pixel size, so that measurements on it remain right.
    EXPECT_EQ(1, cut.Display.EnhanceType);
    EXPECT_EQ(0, cut.Display.Shadow);
    EXPECT_EQ(1.0, cut.Display.Highlight);
    EXPECT_EQ(0, cut.Display.ParmC);
    EXPECT_EQ(0, cut.Display.Gamma);
    EXPECT_EQ(50, cut.Display.XMuPerD);
    EXPECT_EQ(0, cut.Annotations->GetCount());
    EXPECT_GE(cut.CreatedTime, before);
    EXPECT_LE(cut.CreatedTime, Now());
    EXPECT_EQ(cut.CreatedTime, cut.ChangedTime);
    // The number is padded to ten digits and the date is the source's creation time, not that of
    // the cut. The date is formatted here because the format "c" depends on the locale.
    EXPECT_EQ("Selection of image 0000000042  " + FormatDateTime("c", record->CreatedTime), cut.Notes);
    // The new record gets an identifier of its own, written as 32 upper-case hexadecimal digits
    // without braces or dashes. The source's "OLD" must not be carried over.
    EXPECT_EQ(32u, cut.ImageGuid.size());
    EXPECT_EQ(std::string::npos, cut.ImageGuid.find_first_not_of("0123456789ABCDEF"));
    EXPECT_EQ(0, host.compression.Mode);
    ASSERT_NE(nullptr, host.insertedDib);
    const void* dib = GlobalLock(host.insertedDib);
    EXPECT_EQ(100, DibWidth(dib));
    EXPECT_EQ(50, DibHeight(dib));
    GlobalUnlock(host.insertedDib);
    EXPECT_EQ(2, List().GetCount());  // the source keeps its annotations

    // With compression wanted the X-ray setting applies to the gray cut.
    host.inserted.reset();
    form->CompressSelectionCk->setChecked(true);
    Click(form->CropSelectionBtn);
    QCoreApplication::processEvents();
    EXPECT_NE(0, host.compression.Mode);
}

TEST_F(ToolBoxPages, AFailedCropInsertionKeepsNothing)
{
    // The host is offered the record and refuses it, so offeredRecord is set while inserted stays
    // null. This separates a failed insertion from a crop that never ran.
    host.insertSucceeds = false;
    Select(std::make_unique<TAiSelection>(&List(), 10, 10, 30, 40));
    Click(form->CropSelectionBtn);
    QCoreApplication::processEvents();
    EXPECT_NE(nullptr, host.offeredRecord);
    EXPECT_EQ(nullptr, host.inserted);
    // The cut DIB was freed by the tool box (the leak check of the sanitizer build sees it).
}

TEST_F(ToolBoxPages, ShapeStyleFollowsTheCommonPage)
{
    // The colour is stored with a marker in its top byte: 0xFF means the default colour is used,
    // and the lower 24 bits hold the colour itself. A line width of 0 means the default width,
    // which the page shows as 1.
    auto& rect = Select(std::make_unique<TAiRectangle>(&List(), 0, 0, 10, 10));
    rect.Color = 0xFF000000;
    form->ShowItem(&rect, true);
    EXPECT_TRUE(form->DefaultLineWidthCk->isChecked());
    EXPECT_EQ("1", Text(form->LineWidthEdit));
    EXPECT_TRUE(form->DefaultLineColorCk->isChecked());

    // Typing a width changes the item at once and unticks the default box, with no Save needed.
    form->LineWidthEdit->clear();
    QTest::keyClicks(form->LineWidthEdit, "3");
    EXPECT_EQ(3, rect.LineWidth);
    EXPECT_FALSE(form->DefaultLineWidthCk->isChecked());
    QTest::keyClicks(form->LineWidthEdit, "x");  // not a number: nothing changes
    EXPECT_EQ(3, rect.LineWidth);
    // The item stays at 3, but the style for shapes drawn next answers 1 here: ShapeStyle does not
    // take its width from the selected item.
    TAnnotToolStyle style = form->ShapeStyle();
    EXPECT_FALSE(style.DefaultWidth);
    EXPECT_EQ(1, style.Width);

    Click(form->DefaultLineWidthCk);
    EXPECT_EQ(0, rect.LineWidth);
    EXPECT_EQ("1", Text(form->LineWidthEdit));
    Click(form->DefaultLineColorCk);  // off: the panel's colour
    // Switching the default off only clears the marker byte, and switching it on again turns
    // 0x008000 into 0xFF008000, so the chosen colour is not lost.
    EXPECT_EQ(0x008000u, rect.Color);
    Click(form->DefaultLineColorCk);
    EXPECT_EQ(0xFF008000u, rect.Color);
    style = form->ShapeStyle();
    EXPECT_TRUE(style.DefaultWidth);
    EXPECT_TRUE(style.DefaultColor);
}

TEST_F(ToolBoxPages, HideTomoRulersIsKeptInTheSettingsAndTheGlobalValue)
{
    Click(form->hidetomorulersck);
    EXPECT_TRUE(host.globals.HideTomoRulers);
    // The default passed to ReadBool is the opposite of the expected value, here and below, so a
    // missing key would fail the test. Opening a new TMemIniFile reads the file again and shows
    // that the setting reached the disk.
    EXPECT_TRUE(TMemIniFile(AnnotationIni()).ReadBool("Settings", "HideTomoRulers", false));
    Click(form->hidetomorulersck);
    EXPECT_FALSE(TMemIniFile(AnnotationIni()).ReadBool("Settings", "HideTomoRulers", true));
}

TEST_F(ToolBoxPages, CompressSelectionStartsFromItsSetting)
{
    EXPECT_TRUE(form->CompressSelectionCk->isChecked());
    // TMemIniFile keeps changes in memory until UpdateFile, and the form reads the setting when it
    // is built. So the file is written first and a second form is created to see it.
    TMemIniFile ini(AnnotationIni());
    ini.WriteBool("Settings", "CompressSelection", false);
    ini.UpdateFile();
    TToolBoxForm second(host);
    EXPECT_FALSE(second.CompressSelectionCk->isChecked());
}

TEST_F(ToolBoxPages, NameAndLockAreSavedWithTheSaveButton)
{
    auto& line = Select(std::make_unique<TAiLine>(&List(), 0, 0, 10, 10));
    EXPECT_FALSE(form->SaveBtn->isEnabled());
    // For annotations other than texts the name is only pending: typing enables the Save button,
    // and the item and the host see nothing until it is clicked.
    QTest::keyClicks(form->ItemNameEdit, "Canal");
    EXPECT_TRUE(form->SaveBtn->isEnabled());
    EXPECT_EQ("", line.Text);
    Click(form->SaveBtn);
    EXPECT_EQ("Canal", line.Text);
    EXPECT_EQ(1, host.saves);
    // The lock does not wait for the Save button: it is set and stored with the click itself.
    Click(form->LockedBtn);
    EXPECT_TRUE(line.Locked);
    EXPECT_EQ(2, host.saves);

    // A text's name is its caption: it changes at once, its frame measured again.
    auto& text = Select(std::make_unique<TAiText>(&List(), 20, 20, "ab"));
    const int32_t right = text.Bounds.Right;
    QTest::keyClicks(form->ItemNameEdit, "cdefgh");
    EXPECT_EQ("abcdefgh", text.Text);
    EXPECT_GT(text.Bounds.Right, right);
    window.SelectItem(&line);
    form->ShowItem(&line, true);

    // Not the window's selection any more: the tool box changes nothing.
    window.SelectItem(nullptr);
    // The form still shows the line, but edits apply only to the item the window has selected.
    // Otherwise a stale page could alter an annotation the user has left.
    QTest::keyClicks(form->ItemNameEdit, "X");
    Click(form->SaveBtn);
    EXPECT_EQ("Canal", line.Text);
}

TEST_F(ToolBoxPages, BindingAWindowSelectsItsFirstAnnotationWithTheMoveTool)
{
    // The pointer is released to keep a reference for the comparisons below. The next line gives
    // the item to the list, so nothing that can fail belongs between the two.
    auto& first = *List().CreateItem(AnnotKindLine).release();
    List().AddItem(std::unique_ptr<TAnnotItem>(&first));
    List().AddItem(std::make_unique<TAiSelection>(&List(), 1, 1, 5, 5));
    form->SetWindow(&window);
    EXPECT_TRUE(window.measuring);
    EXPECT_EQ(&first, window.selected);
    EXPECT_EQ(&first, form->CurrentItem());
    // Binding another window drops the working selection of the first.
    TFakeWindow other;
    // The count drops from 2 to 1 because the TAiSelection is only a working aid and is removed
    // from the list, while the line stays.
    form->SetWindow(&other);
    EXPECT_EQ(1, List().GetCount());
    EXPECT_EQ(nullptr, window.selected);
    EXPECT_EQ(nullptr, form->CurrentItem());
}

TEST_F(ToolBoxPages, CopyPutsTheCutOnTheClipboardAndExportHandsItOver)
{
    Select(std::make_unique<TAiSelection>(&List(), 10, 20, 70, 60));
    Click(form->CopySelectionBtn);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(nullptr, data);
    const QImage copied = QImage::fromData(data->data("image/bmp"), "BMP");
    // The selection from (10, 20) to (70, 60) is 60 pixels wide and 40 high.
    EXPECT_EQ(QSize(60, 40), copied.size());
    // The cut's bottom row is the image's row 20 counted from the bottom.
    const QColor expected = ReferencePixel(window.dib, 10, 300 - 1 - 20);
    // Comparing the lower left pixel of the cut, row 39 of 40, catches a cut taken from the wrong
    // end of the image, which the size alone would not show.
    EXPECT_EQ(expected, copied.pixelColor(0, 39));

    Click(form->ExportSelectionBtn);
    // Even at one byte per pixel the headers make the exported data larger than 2400 bytes.
    EXPECT_GT(host.exportedSize, 60u * 40u);

    // Without a selection the clipboard is left empty.
    form->ShowItem(nullptr, true);
    Click(form->CopySelectionBtn);
    // The clipboard still held the earlier cut before this click, so a copy without a selection
    // has to clear it and not merely do nothing.
    const QMimeData* after = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(!after || !after->hasFormat("image/bmp"));
}

TEST_F(ToolBoxPages, MultiTextAsksUntilCancelAndPlacesEachTextLower)
{
    // 400 x 300: the first text at 400 - 80 - 1, 300 - 30 - 1, each next one 15 lower. The
    // answers in order; an empty one is not taken, none cancels.
    std::vector<const char*> answers = {"first", "", "second", nullptr};
    // The double click does not return until the last input dialog is closed. The timer keeps
    // firing in the dialogs' own event loop and answers them from there.
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        // A dialog that has been answered may still be active at the next tick. The property keeps
        // it from using up a second answer.
        if (!input || input->property("answered").toBool() || answers.empty()) return;
        input->setProperty("answered", true);
        EXPECT_EQ("Multi-Text", input->windowTitle().toStdString());
        const char* text = answers.front();
        // Removed before the dialog is closed, so that the next dialog finds the next answer at
        // the front.
        answers.erase(answers.begin());
        if (text) {
            input->setTextValue(text);
            input->accept();
        } else {
            input->reject();
        }
    });
    timer.start();
    // The caption shows its ampersand and underlines nothing.
    EXPECT_EQ("Text & Multi-Text", Tool("DrawTextBtn")->text().replace("&&", "&").toStdString());
    // In Qt a doubled ampersand is shown as one and defines no shortcut. A single one would
    // underline the next character.
    EXPECT_TRUE(QKeySequence::mnemonic(Tool("DrawTextBtn")->text()).isEmpty());
    QTest::mouseDClick(Tool("DrawTextBtn"), Qt::LeftButton);
    // The empty answer neither ends the series nor uses up a position: the second text stands 15
    // lower, not 30.
    ASSERT_EQ(2, List().GetCount());
    const auto& first = dynamic_cast<TAiText&>(List().Item(0));
    const auto& second = dynamic_cast<TAiText&>(List().Item(1));
    EXPECT_EQ("first", first.Text);
    EXPECT_EQ("second", second.Text);
    EXPECT_EQ(319, first.Bounds.Left);
    // The frame's Bottom is 2 more than the y at which the text was placed: 300 - 30 - 1 = 269
    // gives 271, and 254 gives 256 for the next one.
    EXPECT_EQ(269 + 2, first.Bounds.Bottom);
    EXPECT_EQ(319, second.Bounds.Left);
    EXPECT_EQ(254 + 2, second.Bounds.Bottom);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(Tool("MoveItemBtn")->isChecked());
    EXPECT_EQ(0, window.drawItem);
}

TEST_F(ToolBoxPages, RoleFunctionsEnableTheSelectionButtonsAndTheContrastArrows)
{
    // One refused function with the controls it disables. The second name is null where only one
    // control depends on the function.
    struct TCase {
        int32_t Refused;
        const char* Disabled[2];
    };
    const TCase cases[] = {{3001, {"CropSelectionBtn", nullptr}},
                           {4001, {"CompressSelectionCk", nullptr}},
                           {3015, {"CopySelectionBtn", nullptr}},
                           {3006, {"ExportSelectionBtn", nullptr}},
                           {3021, {"AdjustCUd", "AdjustBUd"}}};
    const char* controls[] = {"CropSelectionBtn", "CompressSelectionCk", "CopySelectionBtn", "ExportSelectionBtn",
                              "AdjustCUd", "AdjustBUd"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Refused);
        // Set before the form is built, because a new form is created for each case to take up the
        // refusals.
        host.refused = {c.Refused};
        TToolBoxForm refused(host);
        for (const char* name : controls) {
            // The null check has to come first, as comparing a std::string with a null pointer is
            // undefined. All six controls are checked in each case, so a refusal that disables too
            // much also fails.
            const bool off = (c.Disabled[0] && std::string(name) == c.Disabled[0]) ||
                             (c.Disabled[1] && std::string(name) == c.Disabled[1]);
            EXPECT_EQ(!off, refused.findChild<QWidget*>(name)->isEnabled()) << name;
        }
    }
}

TEST_F(ToolBoxPages, HelpIsOnTheImplantContextOnThePageOfFixedImplantsElseOnTheKeyword)
{
    // Each request is recorded as a context number and a keyword. The first, on page 0, carries
    // context 0 with the keyword. The second, on page 5, carries context 92 and an empty keyword.
    QTest::keyClick(form.get(), Qt::Key_F1);
    Click(Tool("DrawImplantFixedBtn"));
    QTest::keyClick(form.get(), Qt::Key_F1);
    EXPECT_EQ((std::vector<std::pair<int32_t, std::string>>{{0, "AnnotateImage"}, {92, ""}}), host.help);
}

TEST_F(ToolBoxPages, EscapeClosesTheFormAndTellsTheMainWindow)
{
    // Created with new and not deleted here: the form deletes itself when it is closed, so a smart
    // pointer or a stack object would free it twice.
    auto* shown = new TToolBoxForm(host);
    EXPECT_EQ(shown, ToolBox);
    // Becomes null when the form is destroyed, so the deletion can be checked without touching
    // freed memory.
    QPointer<TToolBoxForm> guard(shown);
    shown->show();
    // Showing paints the other annotated windows again, closing all of them.
    EXPECT_EQ(&window, host.invalidatedExcept.back());
    QTest::keyClick(shown, Qt::Key_Escape);
    // Deferred deletions are not carried out by ordinary event processing outside an event loop,
    // so they are requested by type. Without this line the form would still exist at the checks
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nullptr, host.invalidatedExcept.back());
    EXPECT_TRUE(host.closed);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(nullptr, ToolBox);
}

}  // namespace
}  // namespace orbenta::toolbox_test
