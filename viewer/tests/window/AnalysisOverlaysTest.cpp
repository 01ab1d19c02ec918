/*
 * Checks when a bitmap window draws and hit-tests the findings of two analyses, cloud and
 * inference, and how the tool box follows the window it is bound to. A factory supplies painters
 * that fill a plain square, so one pixel of a grabbed window tells what was painted: red or green
 * for a finding, yellow or blue for its popup. The fixture installs the program-wide host,
 * factory, display manager and display properties before each test and clears the pointers and
 * functions afterwards. Show builds a window with its record, and the tool box takes counts and
 * state from that pair.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/records/SecondOpinionData.h"
#include "viewer/tests/window/WindowTestSupport.h"
#include "viewer/window/AnalysisOverlays.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/SecondOpinionToolBox.h"

namespace orbenta {
namespace {

using testing::GrayImage;

// One finding: a square of client pixels drawn in one colour.
struct TSquareFinding : TAnalysisFinding {
    // Show sets this once the window has its image; until then the rectangle is empty and contains
    // no point.
    QRect Area;
};

// The painters: their findings are squares painted in a colour of their own.
class TSquareSoDisplay : public ISoAnnotationsDisplay {
public:
    // Load and Clear only flip a flag. The test places the finding itself, so neither touches
    // Finding or the counters.
    void Clear() override { loaded_ = false; }
    void ClearItems() override {}
    void Load(const TImageViewCalculator&, const TSecondOpinionData*) override { loaded_ = true; }
    bool Loaded() const override { return loaded_; }
    const TAnalysisFinding* HitTest(int32_t X, int32_t Y) override {
        // Hands out the address of the member, so a hit stays valid as long as the display lives
        // and a test can compare it with &Finding.
        return Finding.Area.contains(X, Y) ? &Finding : nullptr;
    }
    void Paint(QPainter& Canvas, const TAnalysisFinding*) override { Canvas.fillRect(Finding.Area, Qt::red); }
    void ShowPopup(QPainter& Canvas, const TAnalysisFinding* Hot) override {
        // Two pixels smaller on each side than the finding, which leaves a red rim: for a square
        // from 40 to 59 the popup covers 42 to 57.
        if (Hot) Canvas.fillRect(Finding.Area.adjusted(2, 2, -2, -2), Qt::yellow);
    }
    const TSoAnnotationsDisplayCounters& Counters() const override { return CountersShown; }
    // Public so that a test can move the finding and fill in the counts directly.
    TSquareFinding Finding;
    TSoAnnotationsDisplayCounters CountersShown;

private:
    bool loaded_ = false;
};

class TSquareInferenceDisplay : public IRovuduzeInferenceDisplay {
public:
    void Clear() override { bound_ = false; }
    void Bind(const TImageViewCalculator&, const TPhotoData*) override { bound_ = true; }
    bool Bound() const override { return bound_; }
    const TAnalysisFinding* HitTest(int32_t X, int32_t Y) override {
        return Finding.Area.contains(X, Y) ? &Finding : nullptr;
    }
    void Draw(QPainter& Canvas) override { Canvas.fillRect(Finding.Area, Qt::green); }
    // Takes the finding by reference, so unlike ShowPopup it has no case for nothing being hit.
    void DrawPopup(QPainter& Canvas, const TAnalysisFinding&) override {
        Canvas.fillRect(Finding.Area.adjusted(2, 2, -2, -2), Qt::blue);
    }
    TSquareFinding Finding;

private:
    bool bound_ = false;
};

// The cloud link's queue.
class TQueue : public ISoUploadManager {
public:
    bool Active = true;
    bool Analysable = true;
    // This is what FindQueued searches. AddImage does not fill it, so a click on the analyse
    // button leaves the queue as the test set it.
    std::vector<std::string> Queued;
    std::vector<std::string> Added;
    bool IsLinkActive() override { return Active; }
    bool CanAnalyze(const TPhotoData&) override { return Analysable; }
    // Matches on the image id alone and gives its position, or -1 when the image is not queued.
    int32_t FindQueued(int32_t, const std::string&, const std::string& ImageId) override {
        for (size_t I = 0; I < Queued.size(); ++I)
            if (Queued[I] == ImageId) return int32_t(I);
        return -1;
    }
    bool AddImage(int32_t ClinicId, const std::string& PatientId, const std::string& PatientSrcId,
                  const std::string& ImageId, int32_t VNumber, bool Mark, bool Force) override {
        // Flattens the call into one string, so a test checks all seven arguments at once, as in
        // "1 5 K12 I1 7 mark force".
        Added.push_back(std::to_string(ClinicId) + " " + PatientId + " " + PatientSrcId + " " + ImageId + " " +
                        std::to_string(VNumber) + (Mark ? " mark" : "") + (Force ? " force" : ""));
        return true;
    }
};

class THost : public testing::TWindowTestHost {
public:
    // Turns up as the third field of an upload request.
    std::string CurrentPatientSrcID() override { return "K12"; }
};

// Covers 40 to 59 in both directions. Show puts the inference square 80 pixels to the right, at
// 120 to 139, so the two do not overlap.
const QRect FindingArea(40, 40, 20, 20);

// A radio button takes clicks on its mark and text only: click its mark.
void ClickRadio(QRadioButton* Button) {
    QTest::mouseClick(Button, Qt::LeftButton, Qt::NoModifier, QPoint(6, Button->height() / 2));
}
// The middle of the cloud square; adding 80 to x gives the middle of the inference square.
const QPoint OnFinding(50, 50);

// Owns the host, windows, records and tool box of one test. A test sets the switches and states it
// needs, calls Show, then moves the mouse or binds the tool box.
class Overlays : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::LoadEnglishTexts(); }
    void SetUp() override {
        ImageWindowHost = &Host;
        Host.Settings.UseResampling = false;
        // The third function reads InferenceState at each call, so a test can change the state
        // after the factory is installed. It holds this, so TearDown has to remove the factory
        // before the fixture goes.
        SetAnalysisDisplayFactory({[] { return std::make_unique<TSquareSoDisplay>(); },
                                   [] { return std::make_unique<TSquareInferenceDisplay>(); },
                                   [this](const TPhotoData&) { return InferenceState; }});
        TSecondOpinionDisplayManager::SetInstance(std::make_unique<TSecondOpinionDisplayManager>());
        // The display properties are one object for the whole program. Without this reset, groups
        // and levels clicked in one test would carry over to the next.
        GetSoAnnotationDisplayProperties() = TSoAnnotionsDisplayProperties();
        Parent.resize(200, 160);
        Parent.show();
    }
    void TearDown() override {
        // The tool box goes first because it is bound to a window, then the windows because they
        // point at records. The windows also have Parent as their Qt parent; deleting them while
        // Parent lives takes them off its child list, so they are not deleted twice.
        ToolBox.reset();
        Windows.clear();
        Records.clear();
        SetAnalysisDisplayFactory({});
        TSecondOpinionDisplayManager::SetInstance(nullptr);
        // The queue is a local of the test that installed it, so the pointer must not stay behind
        // for the next test.
        SetSecondOpinionUploadManager(nullptr);
        SetSoResponseCacheBuilder({});
        ImageWindowHost = nullptr;
    }
    // A 200 x 160 window without caption showing a flat image; the record's cloud analysis in State.
    TO3BitmapWindow& Show(TSecondOpinionDataState State = TSecondOpinionDataState::sodastImageAnalysisCached) {
        auto Window = std::make_unique<TO3BitmapWindow>(&Parent);
        Window->Options = TO3BitmapWindow::OptCloudOverlay | TO3BitmapWindow::OptInferenceOverlay;
        Window->setGeometry(0, 0, 200, 160);
        Window->show();
        auto Record = TPhotoData::CreateFor("5", "I" + std::to_string(Records.size() + 1), 7, GlobalLangManager.get());
        Record->ClinicId = 1;
        Record->SecondOpinion->State = State;
        Record->SecondOpinion->ImgResponseBson = {1, 2, 3};
        // The record is handed over as a bare pointer; Records keeps it alive until TearDown. The
        // image has half the window's width and height, so it can fill the window without being
        // distorted.
        Window->SetDibHandle(GrayImage(100, 80, [](int, int) { return uint8_t(128); }), Record.get(), false, true);
        So(*Window).Finding.Area = FindingArea;
        Inference(*Window).Finding.Area = FindingArea.translated(80, 0);
        Records.push_back(std::move(Record));
        Windows.push_back(std::move(Window));
        // The reference stays good when later calls grow the vector, because only the pointers
        // move and not the windows.
        return *Windows.back();
    }
    static TSquareSoDisplay& So(TO3BitmapWindow& W) {
        // The cast holds only because the fixture's factory makes this type. It also dereferences
        // the display, so the window must have one.
        return static_cast<TSquareSoDisplay&>(*W.SecondOpinionDisplay());
    }
    static TSquareInferenceDisplay& Inference(TO3BitmapWindow& W) {
        return static_cast<TSquareInferenceDisplay&>(*W.RovuduzeInferenceDisplay());
    }
    // grab paints the widget at once, so no event loop has to run before the pixel is read.
    static QColor At(TO3BitmapWindow& W, QPoint P) { return W.grab().toImage().pixelColor(P); }

    THost Host;
    QWidget Parent;
    int32_t InferenceState = 1;
    std::vector<std::unique_ptr<TPhotoData>> Records;
    std::vector<std::unique_ptr<TO3BitmapWindow>> Windows;
    std::unique_ptr<TSecondOpinionToolBoxForm> ToolBox;
};

// Cloud findings need the window option, a cached result, the manager and either the switch or an
// open tool box. Inference findings need their window option, their switch and an inference state
// of 1 instead of 0; the cloud manager plays no part for them.
TEST_F(Overlays, WhenEachAnalysisIsDrawn) {
    using S = TSecondOpinionDataState;
    struct Case {
        const char* Name;
        S State;
        // In Switches, 3 turns both kinds on and 0 turns both off.
        uint8_t Options, Switches;
        bool Manager, ToolBoxOpen;
        int32_t InferenceState;
        bool Cloud, Inferred;
    };
    const uint8_t Both = TO3BitmapWindow::OptCloudOverlay | TO3BitmapWindow::OptInferenceOverlay;
    const std::vector<Case> Cases = {
        {"both switched on", S::sodastImageAnalysisCached, Both, 3, true, false, 1, true, true},
        {"switches off", S::sodastImageAnalysisCached, Both, 0, true, false, 1, false, false},
        {"the tool box open draws the cloud findings", S::sodastImageAnalysisCached, Both, 0, true, true, 1, true,
         false},
        {"no cloud result yet", S::sodastQueued, Both, 3, true, false, 1, false, true},
        {"no inference result", S::sodastImageAnalysisCached, Both, 3, true, false, 0, true, false},
        {"window options off", S::sodastImageAnalysisCached, 0, 3, true, false, 1, false, false},
        {"before the main window made the cloud manager", S::sodastImageAnalysisCached, Both, 3, false, true, 1, false,
         true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Host.Settings.AnalysisAnnotationFlags = C.Switches;
        InferenceState = C.InferenceState;
        TSecondOpinionDisplayManager::SetInstance(C.Manager ? std::make_unique<TSecondOpinionDisplayManager>()
                                                            : nullptr);
        if (C.ToolBoxOpen) ToolBox = std::make_unique<TSecondOpinionToolBoxForm>();
        TO3BitmapWindow& W = Show(C.State);
        // Show has set both options and used the displays to place the findings; the case's own
        // options replace them before the first grab.
        W.Options = C.Options;
        EXPECT_EQ(At(W, OnFinding) == QColor(Qt::red), C.Cloud);
        EXPECT_EQ(At(W, OnFinding + QPoint(80, 0)) == QColor(Qt::green), C.Inferred);
        EXPECT_EQ(At(W, QPoint(100, 150)), QColor(128, 128, 128)) << "the image elsewhere";
        // The next case must start without a tool box, since an open one is enough to draw the
        // cloud findings with the switches off.
        ToolBox.reset();
    }
}

TEST_F(Overlays, HoverStoresTheFindingAndSetsTheCursor) {
    Host.Settings.AnalysisAnnotationFlags = 0;  // inference findings not drawn: hover still answers
    TO3BitmapWindow& W = Show();
    const QPoint OnInference = OnFinding + QPoint(80, 0);
    QTest::mouseMove(&W, OnInference);
    EXPECT_EQ(W.RovuduzeInferenceHitAnnotation, &Inference(W).Finding);
    EXPECT_EQ(W.cursor().shape(), Qt::PointingHandCursor);
    // This point lies outside both squares, so the hit is dropped and the arrow comes back.
    QTest::mouseMove(&W, QPoint(10, 150));
    EXPECT_EQ(W.RovuduzeInferenceHitAnnotation, nullptr);
    EXPECT_EQ(W.cursor().shape(), Qt::ArrowCursor);

    // The hit finding is drawn with its popup.
    Host.Settings.AnalysisAnnotationFlags = ShowInferenceFindings | ShowCloudFindings;
    QTest::mouseMove(&W, OnInference);
    EXPECT_EQ(At(W, OnInference), QColor(Qt::blue));
    // The popup covers the middle only; the corner at 120,40 lies in the two-pixel rim and still
    // shows the finding itself.
    EXPECT_EQ(At(W, FindingArea.translated(80, 0).topLeft()), QColor(Qt::green));

    // In the cloud-analysis mode the cloud findings answer, and only they.
    W.SetCursorMode(TCursorMode::InSecondOpinion, true);
    QTest::mouseMove(&W, OnFinding);
    EXPECT_EQ(W.SecondOpinionHitAnnotation, &So(W).Finding);
    EXPECT_EQ(W.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(At(W, OnFinding), QColor(Qt::yellow));
    QTest::mouseMove(&W, QPoint(10, 150));
    EXPECT_EQ(W.SecondOpinionHitAnnotation, nullptr);

    // Without the cloud manager the mode's hover does nothing.
    TSecondOpinionDisplayManager::SetInstance(nullptr);
    // The pointer comes from 10,150, so this move does enter the square.
    QTest::mouseMove(&W, OnFinding);
    EXPECT_EQ(W.SecondOpinionHitAnnotation, nullptr);
    // A new record clears what was hit.
    TSecondOpinionDisplayManager::SetInstance(std::make_unique<TSecondOpinionDisplayManager>());
    // One pixel beside the last position, so that the pointer really moves.
    QTest::mouseMove(&W, OnFinding + QPoint(1, 1));
    ASSERT_NE(W.SecondOpinionHitAnnotation, nullptr);
    // The window already has this record; setting it again still drops the hit.
    W.SetPhotoData(Records.back().get());
    EXPECT_EQ(W.SecondOpinionHitAnnotation, nullptr);
}

TEST_F(Overlays, ToolBoxWithoutAWindowShowsNothingToCount) {
    ToolBox = std::make_unique<TSecondOpinionToolBoxForm>();
    TSecondOpinionToolBoxForm& T = *ToolBox;
    EXPECT_EQ(SecondOpinionToolBox(), &T);
    EXPECT_TRUE(T.ImageValueLabel->text().isEmpty());
    EXPECT_TRUE(T.SoDataStatusValueLabel->text().isEmpty());
    EXPECT_FALSE(T.AnalyzeBtn->isEnabled());
    EXPECT_FALSE(T.UpdateCacheBtn->isEnabled());
    const char* Levels[4] = {"Low", "Medium", "High", "Human"};
    for (int I = 0; I < 4; ++I) EXPECT_EQ(T.DetectionLevelItems[I]->text().toStdString(), Levels[I]);
    // Item 2 is High, the level that the freshly reset display properties lead to.
    EXPECT_EQ(T.DetectionLevelIndex(), 2);
    EXPECT_TRUE(T.PathologyTxt->text().isEmpty());
    EXPECT_TRUE(T.NonPathologyTxt->text().isEmpty());
    for (QLabel* Kind : T.KindTxt) {
        // With nothing to count a kind shows 0, while the two group totals above stay blank.
        EXPECT_EQ(Kind->text(), "0");
        EXPECT_FALSE(Kind->autoFillBackground());
    }
    ToolBox.reset();
    EXPECT_EQ(SecondOpinionToolBox(), nullptr);
}

TEST_F(Overlays, ToolBoxCountsTheBoundWindowsFindings) {
    TO3BitmapWindow& W = Show();
    // A reference into the window's own display, filled before SetWindow makes the tool box read
    // it.
    TSoAnnotationsDisplayCounters& C = So(W).CountersShown;
    // Levels count from 1 and the items from 0, so level 3 is item 2, High. Group 2 is pathology,
    // category 4 shows in KindTxt[1] and category 9 in KindTxt[6].
    C.LevelCount[3] = 3;
    C.GroupCount[2] = 5;
    C.CategoryCount[4] = 2;
    C.CategoryColor[4] = 0x20100080;  // red 0x10, green 0x20... opacity 0x80: a dark colour
    C.CategoryCount[9] = 1;
    C.CategoryColor[9] = 0xF0F0F0FF;  // a light colour
    ToolBox = std::make_unique<TSecondOpinionToolBoxForm>();
    TSecondOpinionToolBoxForm& T = *ToolBox;
    T.SetWindow(&W);
    EXPECT_EQ(T.BoundWindow(), &W);
    EXPECT_EQ(W.CursorMode(), TCursorMode::InSecondOpinion);
    EXPECT_EQ(T.ImageValueLabel->text(), "v7");
    EXPECT_EQ(T.SoDataStatusValueLabel->text(), "AI");
    EXPECT_FALSE(T.SoDataStatusValueLabel->font().strikeOut());
    EXPECT_EQ(T.DetectionLevelItems[2]->text(), "High (3)");
    EXPECT_EQ(T.DetectionLevelItems[0]->text(), "Low");
    EXPECT_EQ(T.PathologyTxt->text(), "5");
    EXPECT_TRUE(T.NonPathologyTxt->text().isEmpty());
    QLabel* Caries = T.KindTxt[1];
    EXPECT_EQ(Caries->text(), "2");
    EXPECT_TRUE(Caries->autoFillBackground());
    // From the top byte down the value holds blue, green, red and opacity: 0x20100080 gives blue
    // 0x20, green 0x10 and red 0. The label's colour leaves the opacity out, and on this dark
    // ground the text turns white.
    EXPECT_EQ(Caries->palette().color(QPalette::Window), QColor(0x00, 0x10, 0x20));
    EXPECT_EQ(Caries->palette().color(QPalette::WindowText), QColor(Qt::white));
    QLabel* Filling = T.KindTxt[6];
    EXPECT_EQ(Filling->palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(Filling->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(T.KindTxt[0]->text(), "0");
}

TEST_F(Overlays, ToolBoxChecksEditTheDisplayPropertiesAndDisableTheGroupsKinds) {
    TO3BitmapWindow& W = Show();
    ToolBox = std::make_unique<TSecondOpinionToolBoxForm>();
    TSecondOpinionToolBoxForm& T = *ToolBox;
    int Changes = 0;
    T.OnPropertiesChanged = [&](TSecondOpinionToolBoxForm&) { ++Changes; };
    T.show();
    T.SetWindow(&W);
    TSoAnnotionsDisplayProperties& P = GetSoAnnotationDisplayProperties();

    QTest::mouseClick(T.PathologyCk, Qt::LeftButton);
    // The groups are bits 2 to 4, 0x1C when all are shown. Pathology is bit 2, so hiding it gives
    // 0x18; non-pathology is bit 3, and hiding that alone gives 0x14 further down.
    EXPECT_EQ(P.VisibleGroups(), 0x18);
    EXPECT_EQ(Changes, 1);
    for (QCheckBox* Kind : {T.CalculusCk, T.CariesCk, T.NotableMarginCk, T.PeripiacalRadiolucencyCk}) {
        EXPECT_FALSE(Kind->isEnabled());
        EXPECT_TRUE(Kind->isChecked()) << "the marks stay";
    }
    EXPECT_TRUE(T.BridgeCk->isEnabled());
    QTest::mouseClick(T.PathologyCk, Qt::LeftButton);
    EXPECT_EQ(P.VisibleGroups(), 0x1C);
    EXPECT_TRUE(T.CariesCk->isEnabled());

    QTest::mouseClick(T.NonPathologyCk, Qt::LeftButton);
    EXPECT_FALSE(T.ImplantCk->isEnabled());
    // Binding another window enables every check again; the group stays hidden.
    TO3BitmapWindow& Other = Show();
    T.SetWindow(&Other);
    EXPECT_TRUE(T.ImplantCk->isEnabled());
    EXPECT_FALSE(T.NonPathologyCk->isChecked());
    EXPECT_EQ(P.VisibleGroups(), 0x14);

    QTest::mouseClick(T.RootCanalCk, Qt::LeftButton);
    // The categories are bits 1 to 11, together 0x0FFE. Root canal is bit 11, so 0x07FE remains.
    EXPECT_EQ(P.VisibleCategories(), 0x0FFE & ~(1 << 11));
    ClickRadio(T.DetectionLevelItems[3]);
    // The stored level is the item's index plus one.
    EXPECT_EQ(P.DetectionLevel(), 4);
    ClickRadio(T.DetectionLevelItems[0]);
    EXPECT_EQ(P.DetectionLevel(), 1);
    const int Before = Changes;
    ClickRadio(T.DetectionLevelItems[0]);
    EXPECT_EQ(Changes, Before) << "the item already selected changes nothing";

    // A stored level outside 1 to 4 shows High.
    P.SetDetectionLevel(7);
    P.Changed = false;
    T.UpdateView();
    EXPECT_EQ(T.DetectionLevelIndex(), 2);
    QTest::mouseClick(T.ToothPartsCk, Qt::LeftButton);
    EXPECT_TRUE(P.ShowToothParts());
}

TEST_F(Overlays, ToolBoxButtonsFollowTheQueueAndTheState) {
    using S = TSecondOpinionDataState;
    TQueue Queue;
    SetSecondOpinionUploadManager(&Queue);
    TO3BitmapWindow& W = Show(S::sodastImageAnalysisCached);
    TPhotoData& Record = *Records.back();
    ToolBox = std::make_unique<TSecondOpinionToolBoxForm>();
    TSecondOpinionToolBoxForm& T = *ToolBox;
    // isVisible is true only for a widget whose window is shown, so the checks on the analyse
    // button depend on this.
    T.show();
    T.SetWindow(&W);
    EXPECT_TRUE(T.AnalyzeBtn->isVisible());
    EXPECT_TRUE(T.AnalyzeBtn->isEnabled());
    EXPECT_TRUE(T.UpdateCacheBtn->isEnabled());

    QTest::mouseClick(T.AnalyzeBtn, Qt::LeftButton);
    ASSERT_EQ(Queue.Added.size(), 1u);
    EXPECT_EQ(Queue.Added[0], "1 5 K12 " + Record.ImageId + " 7 mark force");

    // The analyse button is visible while the link is active. It is enabled when the record can be
    // analysed, is not in the queue and is not being worked on; a queued state without a queue
    // entry may be sent again. The cache button goes by the state alone: analysed, cached or cache
    // error.
    struct Case {
        const char* Name;
        S State;
        bool Active, Queued, Analysable;
        bool Visible, Analyse, Cache;
    };
    for (const Case& C :
         std::vector<Case>{{"queued", S::sodastQueued, true, true, true, true, false, false},
                           {"taken from the queue", S::sodastQueued, true, false, true, true, true, false},
                           {"working", S::sodastImageAnalyzed, true, false, true, true, false, true},
                           {"failed", S::sodastImageAnalysisCacheError, true, false, true, true, true, true},
                           {"not an 8-bit thumbnail", S::sodastNone, true, false, false, true, false, false},
                           {"link inactive", S::sodastImageAnalysisCached, false, false, true, false, false, true}}) {
        SCOPED_TRACE(C.Name);
        // The bound record is edited in place, and UpdateView then reads it and the queue again.
        Record.SecondOpinion->State = C.State;
        Queue.Active = C.Active;
        Queue.Analysable = C.Analysable;
        Queue.Queued = C.Queued ? std::vector<std::string>{Record.ImageId} : std::vector<std::string>{};
        T.UpdateView();
        EXPECT_EQ(T.AnalyzeBtn->isVisible(), C.Visible);
        EXPECT_EQ(T.AnalyzeBtn->isEnabled(), C.Analyse);
        EXPECT_EQ(T.UpdateCacheBtn->isEnabled(), C.Cache);
    }
}

TEST_F(Overlays, UpdateCacheRebuildsThroughTheInstalledBuilder) {
    using S = TSecondOpinionDataState;
    TO3BitmapWindow& W = Show(S::sodastImageAnalysisCached);
    TPhotoData& Record = *Records.back();
    // The text the cache is rebuilt from. It has 12 characters and the first builder copies them
    // byte for byte, so the cache grows from the 3 bytes set by Show to 12.
    Record.SecondOpinion->GetImgResponse = "{\"teeth\":[]}";
    ToolBox = std::make_unique<TSecondOpinionToolBoxForm>();
    TSecondOpinionToolBoxForm& T = *ToolBox;
    int Saved = 0;
    T.OnCacheUpdated = [&](TSecondOpinionToolBoxForm&) { ++Saved; };
    T.SetWindow(&W);

    SetSoResponseCacheBuilder(
        [](const std::string& Json, int32_t) { return std::vector<uint8_t>(Json.begin(), Json.end()); });
    QTest::mouseClick(T.UpdateCacheBtn, Qt::LeftButton);
    EXPECT_EQ(Record.SecondOpinion->State, S::sodastImageAnalysisCached);
    EXPECT_EQ(Record.SecondOpinion->ImgResponseBson.size(), 12u);
    EXPECT_EQ(Saved, 1);

    // An exception from the builder must not escape the click: its message ends up in the tool tip
    // and the state turns to the cache error.
    SetSoResponseCacheBuilder(
        [](const std::string&, int32_t) -> std::vector<uint8_t> { throw std::runtime_error("reply has no teeth"); });
    QTest::mouseClick(T.UpdateCacheBtn, Qt::LeftButton);
    EXPECT_EQ(Record.SecondOpinion->State, S::sodastImageAnalysisCacheError);
    EXPECT_EQ(T.SoDataStatusValueLabel->text(), "AI");
    EXPECT_TRUE(T.SoDataStatusValueLabel->font().strikeOut());
    EXPECT_EQ(T.SoDataStatusValueLabel->toolTip(), "reply has no teeth");
    EXPECT_EQ(T.SoDataStatusValueLabel->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(T.UpdateCacheBtn->isEnabled()) << "state 7 may try again";
}

}  // namespace
}  // namespace orbenta
