// The AI inference link on the real main window over a real embedded database, against a scripted
// HTTPS service: with the link switched on in the settings, an image shown in a window is sent as a
// JPEG (judged by djpeg) with the practice's key, its findings are drawn in their class colours,
// the finding under the mouse gets its popup beside it, and closing the patient stops an upload
// still running.
#include <QImage>

#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "cloud/inference/RovuduzeInferenceCfg.h"
#include "cloud/inference/RovuduzeInferenceUploadManager.h"
#include "cloud/tests/support/ScriptedHttpsService.h"
#include "links/programs/Extensions.h"
#include "model/records/RovuduzeInferenceData.h"
#include "viewer/window/ImageViewCalculator.h"

namespace orbenta {
namespace {

using cloud_test::TScriptedHttpsService;
using cloud_test::TScriptedReply;
using cloud_test::TTestCertificates;
using orbenta::testing::ProcessEventsUntil;
using window_flow_test::PatientFlowsTest;

// For a 400 x 300 image: an enamel finding near the top left, a dentine one lower right.
const char* const CariesReply =
    R"({"ok": true, "request_id": "q-1", "value": {"tensors": [)"
    R"({"id": 1, "coordinates": [40, 30, 120, 90], "confidence": 0.91, "classification": "ENAMEL"},)"
    R"({"id": 2, "coordinates": [240, 150, 320, 240], "confidence": 0.4, "classification": "DENTINE"}]}})";

class InferenceOverlayFlowTest : public PatientFlowsTest {
protected:
    // The link as the practice configured it, read at the next start. The machine trusts the test
    // service's authority as a practice's machine trusts its service's.
    void StartWithInferenceLink()
    {
        StartWindow();
        {
            const std::unique_ptr<TCustomIniFile> ext = OpenExtensionSettings();
            ext->WriteBool("Options", "EnableRovuduzeInferenceLink", true);
            ext->UpdateFile();
        }
        TRovuduzeInferenceCfg cfg;
        cfg.BaseUrl = service.BaseUrl() + "/inference";
        cfg.ApiKey = "practice-key";
        // The practice's CA file, as its settings give it.
        cfg.cafile = certificates.CaFile();
        SaveRovuduzeInferenceCfg(cfg);
        RestartProgram();
    }
    void Script(const std::string& Body, std::chrono::milliseconds Delay = {})
    {
        TScriptedReply reply;
        reply.Body = Body;
        reply.Delay = Delay;
        service.Script("POST", "/inference/caries", reply);
    }
    // A patient with one grey 400 x 300 image, shown in the active window.
    TO3BitmapWindow* ShowGreyImage()
    {
        auto anna = NewPatient("K12", "Anna", "Berg");
        EXPECT_TRUE(window->AddPatient(*anna, true, false, false, 0));
        window->resize(1000, 700);
        QImage image(400, 300, QImage::Format_Grayscale8);
        image.fill(100);
        const std::string path = temp.PathOf("grey.jpg");
        EXPECT_TRUE(image.save(QString::fromStdString(path), "JPG", 95));
        Import(path);
        EXPECT_TRUE(window->OpenPhoto(0, true, false, false));
        TO3BitmapWindow* shown = window->GetActiveImageWindow();
        EXPECT_TRUE(ProcessEventsUntil([&] { return shown->width() > 200; }, std::chrono::seconds(5)));
        return shown;
    }
    static QPoint At(TO3BitmapWindow& Shown, int X, int Y)
    {
        const TPoint p = Shown.GetCalculator().ImageToScreen({X, Y});
        return {p.X, p.Y};
    }
    static QColor Pixel(TO3BitmapWindow& Shown, QPoint P) { return Shown.grab().toImage().pixelColor(P); }
    static bool Grey(QColor C) { return C.red() == C.green() && C.green() == C.blue(); }
    static bool Shows(TO3BitmapWindow& Shown, QPoint P, QColor Colour)
    {
        return ProcessEventsUntil([&] { return Pixel(Shown, P) == Colour; }, std::chrono::seconds(10));
    }

    TTestCertificates certificates;
    TScriptedHttpsService service{certificates};
};

TEST_F(InferenceOverlayFlowTest, AShownImagesFindingsAreDrawnInTheirClassColoursWithThePopupBeside)
{
    Script(CariesReply);
    StartWithInferenceLink();
    TRovuduzeInferenceUploadManager* manager = GetRovuduzeInferenceUploadManager(false);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->IsActive()) << FirstBox();
    TO3BitmapWindow* shown = ShowGreyImage();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return shown->PhotoData()->Inference->State != 0; }, std::chrono::seconds(30)))
        << "pocket index " << shown->PhotoData()->PocketIndex << ", grey " << manager->CanAnalyze(shown->PhotoData())
        << ", requests " << service.Requests().size();
    EXPECT_EQ(shown->PhotoData()->Inference->State, TObRovuduzeInferenceData::StateResult);

    // One request with the practice's key, carrying the shown image as a JPEG.
    const auto requests = service.Requests("POST", "/inference/caries");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().Header("ApiKey"), "practice-key");
    const std::string& body = requests.front().Body;
    const size_t start = body.find("\xFF\xD8\xFF");
    const size_t end = body.rfind("\xFF\xD9");
    ASSERT_TRUE(start != std::string::npos && end != std::string::npos && end > start);
    const orbenta::testing::TPnm sent = Djpeg(body.substr(start, end + 2 - start));
    EXPECT_EQ(sent.Width, 400);
    EXPECT_EQ(sent.Height, 300);

    // The enamel finding outlined in blue, the dentine one in green; inside them the image.
    EXPECT_TRUE(Shows(*shown, At(*shown, 80, 30), Qt::blue)) << "the enamel finding's top edge";
    EXPECT_TRUE(Shows(*shown, At(*shown, 240, 200), QColor(0, 128, 0))) << "the dentine finding's left edge";
    EXPECT_TRUE(Grey(Pixel(*shown, At(*shown, 80, 60))));

    // Under the mouse: the hand cursor and the half-transparent blue popup below the finding,
    // starting at its right edge (there is more room below and to the right).
    QTest::mouseMove(shown, At(*shown, 60, 50));
    ASSERT_TRUE(ProcessEventsUntil([&] { return shown->RovuduzeInferenceHitAnnotation != nullptr; }));
    EXPECT_EQ(shown->cursor().shape(), Qt::PointingHandCursor);
    const QPoint findingCorner = At(*shown, 120, 90);
    const QPoint onPopup = findingCorner + QPoint(20, 20 + 4);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        const QColor c = Pixel(*shown, onPopup);
        return c.blue() > c.red() + 40 && c.red() == c.green();
    })) << "the popup, filled in the finding's colour";
    EXPECT_TRUE(Grey(Pixel(*shown, findingCorner + QPoint(20, 10)))) << "the popup keeps 20 pixels below the finding";
    EXPECT_TRUE(Grey(Pixel(*shown, At(*shown, 40, 90) + QPoint(-10, 30)))) << "and starts at its right edge";
    QTest::mouseMove(shown, At(*shown, 200, 280));
    ASSERT_TRUE(ProcessEventsUntil([&] { return shown->RovuduzeInferenceHitAnnotation == nullptr; }));
    EXPECT_TRUE(ProcessEventsUntil([&] { return Grey(Pixel(*shown, onPopup)); })) << "no popup off the finding";

    // The dentine finding's popup is green.
    QTest::mouseMove(shown, At(*shown, 280, 200));
    ASSERT_TRUE(ProcessEventsUntil([&] { return shown->RovuduzeInferenceHitAnnotation != nullptr; }));
    const QImage grabbed = shown->grab().toImage();
    int greenish = 0;
    for (int y = 0; y < grabbed.height(); ++y)
        for (int x = 0; x < grabbed.width(); ++x) {
            const QColor c = grabbed.pixelColor(x, y);
            if (c.green() > c.red() + 30 && c.red() == c.blue()) ++greenish;
        }
    EXPECT_GT(greenish, 1000) << "a filled popup, not just the outline";
}

TEST_F(InferenceOverlayFlowTest, ClosingThePatientStopsTheUploadAndNoOutcomeLands)
{
    Script(CariesReply, std::chrono::minutes(5));
    StartWithInferenceLink();
    TRovuduzeInferenceUploadManager* manager = GetRovuduzeInferenceUploadManager(false);
    ASSERT_TRUE(manager != nullptr && manager->IsActive()) << FirstBox();
    TO3BitmapWindow* shown = ShowGreyImage();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !service.Requests().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(manager->ThreadCount(), 1u);
    const std::string id = window->CurrentPatient().PatientID;
    ASSERT_TRUE(window->OpenPatient("", false, true, true, true, true, true));
    EXPECT_EQ(manager->ThreadCount(), 0u);
    EXPECT_EQ(manager->QueuedCount(), 0u);
    ASSERT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
    EXPECT_EQ(Photo(0)->Inference->State, TObRovuduzeInferenceData::StateNone);
    // Closing the program stops the link too.
    StopWindow();
    EXPECT_FALSE(manager->IsActive());
}

}  // namespace
}  // namespace orbenta
