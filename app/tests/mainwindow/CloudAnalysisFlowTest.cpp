// The cloud analysis through the real main window over a real embedded database, the service
// scripted in the test process over HTTPS: the link switched on in the link settings and set up
// in the shared settings, read at the program's start; the AI tool box's Analyze button sends the
// shown image; the result is stored with the image and its findings are drawn over it, also
// after the program started again.
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "app/mainwindow/ObWindowCloudAnalysis.h"
#include "app/tests/mainwindow/ExtSettingsDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "cloud/secondopinion/SecondOpinionCfg.h"
#include "cloud/tests/support/ScriptedHttpsService.h"
#include "links/programs/Extensions.h"
#include "model/records/SecondOpinionData.h"
#include "settings_ui/external/WebServiceCfgForms.h"
#include "viewer/window/ImageViewCalculator.h"
#include "viewer/window/SecondOpinionToolBox.h"

namespace orbenta {
namespace {

using window_flow_test::SetLinkSwitch;
using window_flow_test::TypeInto;
using window_flow_test::WithExtSettings;
using window_flow_test::WithLinkDialog;
using window_flow_test::PatientFlowsTest;
using orbenta::testing::ProcessEventsUntil;

// The service's reply for a 400 x 300 image: a crown's box outlined in red.
const char* const CrownReply =
    R"({"result": {"request_id": "r-7", "is_completed": true, "width": 400, "height": 300, "annotations": [)"
    R"({"category": "crown", "condition": "conditions.restoration_e.cm", "level": "h", "stroke_color": "#ff0000",)"
    R"( "stroke_width": 2, "contour_box": {"x": 40, "y": 30, "width": 80, "height": 60}}]}})";

cloud_test::TScriptedReply Answer(int Status, std::string Body = {})
{
    cloud_test::TScriptedReply reply;
    reply.Status = Status;
    reply.Body = std::move(Body);
    return reply;
}

class CloudAnalysisFlowTest : public PatientFlowsTest {
protected:
    // The service answers a whole analysis.
    void ScriptService()
    {
        service.Script("POST", "/api/v1/auth/token",
                       Answer(200, R"({"access_token": "t1", "token_type": "bearer", "expires_in": 3600})"));
        service.Script("POST", "/api/v1/image",
                       Answer(200, R"({"image_ingestion_id": "ing-7", "presigned_url": {"url": ")" +
                                       service.BaseUrl() + R"(/bucket", "fields": [{"header": "key", "value": "k"}]}})"));
        service.Script("POST", "/bucket", Answer(204));
        service.Script("GET", "/api/v1/image/org-1/byImageIngestionId/ing-7", Answer(200, CrownReply));
    }
    // What an administrator sets in the external programs settings: the service and the link's
    // switch on. The authority the practice's machine trusts for the service is no dialog's.
    void ConfigureLink(bool AutoAnalyze = false)
    {
        TSecondOpinionCfg cfg;
        cfg.cafile = certificates.CaFile();
        SaveSecondOpinionCfg(cfg);
        ASSERT_TRUE(WithExtSettings(*Item("CfgExtSettingsItem"), [&](TConfigExtForm& Form) {
            SetLinkSwitch(Form, "ExtSecondOpinionLinkCk", true);
            EXPECT_TRUE(WithLinkDialog<TSecondOpinionCfgForm>(Form, "ExtSecondOpinionCfgBtn", [&](TSecondOpinionCfgForm& So) {
                So.ApiUrlComboBox->setEditText(QString::fromStdString(service.BaseUrl()));
                TypeInto(So.OrganizationIDEdit, "org-1");
                TypeInto(So.ClientIDEdit, "client-1");
                TypeInto(So.ClientSecretEdit, "secret-1");
                So.AutoAnalyzeCk->setChecked(AutoAnalyze);
            }));
        }));
    }
    std::string GrayJpeg()
    {
        QImage image(400, 300, QImage::Format_Grayscale8);
        image.fill(100);
        const std::string path = temp.PathOf("xray.jpg");
        EXPECT_TRUE(image.save(QString::fromStdString(path), "JPG", 95));
        return path;
    }
    static QPoint At(TO3BitmapWindow& Shown, int X, int Y)
    {
        const TPoint p = Shown.GetCalculator().ImageToScreen({X, Y});
        return {p.X, p.Y};
    }
    static bool ShowsRed(TO3BitmapWindow& Shown, QPoint P)
    {
        return ProcessEventsUntil([&] { return Shown.grab().toImage().pixelColor(P) == QColor(Qt::red); },
                                  std::chrono::seconds(5));
    }
    TO3BitmapWindow* OpenFirstImage()
    {
        if (!window->OpenPhoto(0, true, false, false)) return nullptr;
        TO3BitmapWindow* shown = window->GetActiveImageWindow();
        if (shown == nullptr || !ProcessEventsUntil([&] { return shown->width() > 200; }, std::chrono::seconds(5)))
            return nullptr;
        return shown;
    }

    cloud_test::TTestCertificates certificates;
    cloud_test::TScriptedHttpsService service{certificates};
};

TEST_F(CloudAnalysisFlowTest, AnImageSentForAnalysisGetsItsResultStoredAndDrawn)
{
    ScriptService();
    StartCore();
    StartWindow();
    ConfigureLink();
    RestartProgram();
    ASSERT_TRUE(window->CloudAnalysis()->Manager().IsLinkActive()) << "switched on by the link settings";
    window->resize(1000, 700);
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    Import(GrayJpeg());
    TO3BitmapWindow* shown = OpenFirstImage();
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(TSecondOpinionDataState::sodastNone, shown->PhotoData()->SecondOpinion->State)
        << "not analysed automatically with automatic analysis off";

    // The AI tool box's Analyze button sends the image.
    Item("OpenSecondOpinionBtn")->trigger();
    TSecondOpinionToolBoxForm* box = SecondOpinionToolBox();
    ASSERT_NE(nullptr, box);
    ASSERT_TRUE(box->AnalyzeBtn->isVisible());
    ASSERT_TRUE(box->AnalyzeBtn->isEnabled());
    box->AnalyzeBtn->click();
    TPhotoData& record = *shown->PhotoData();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return record.SecondOpinion->State == TSecondOpinionDataState::sodastImageAnalysisCached; },
        std::chrono::seconds(30)))
        << int(record.SecondOpinion->State) << " " << record.SecondOpinion->ErrorMessage;
    EXPECT_TRUE(window->CloudAnalysis()->Manager().Queue().empty());
    EXPECT_TRUE(ShowsRed(*shown, At(*shown, 80, 30))) << "the crown's box over the image";
    EXPECT_EQ("1", box->KindTxt[5]->text().toStdString()) << "the tool box counts the crown";
    EXPECT_EQ("AI", box->SoDataStatusValueLabel->text().toStdString()) << "the badge of an analysed image";

    // What went to the service: the image as stored, for the patient's link identifier.
    ASSERT_EQ(1u, service.Requests("POST", "/api/v1/image").size());
    EXPECT_NE(std::string::npos, service.Requests("POST", "/api/v1/image")[0].Body.find(R"("patient_id": "K12")"));
    ASSERT_EQ(1u, service.Requests("POST", "/bucket").size());
    EXPECT_NE(std::string::npos, service.Requests("POST", "/bucket")[0].Body.find("Content-Type: image/jpeg"));

    // Stored: after the program started again, the patient's image shows its analysis.
    const std::string id = window->CurrentPatient().PatientID;
    RestartProgram();
    window->resize(1000, 700);
    ASSERT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
    shown = OpenFirstImage();
    ASSERT_NE(nullptr, shown);
    const TSecondOpinionData& stored = *shown->PhotoData()->SecondOpinion;
    EXPECT_EQ(TSecondOpinionDataState::sodastImageAnalysisCached, stored.State);
    EXPECT_EQ(CrownReply, stored.GetImgResponse);
    EXPECT_EQ("ing-7", stored.IngestionID);
    EXPECT_TRUE(ShowsRed(*shown, At(*shown, 80, 30))) << "drawn from the stored cache";
    EXPECT_EQ(1u, service.Requests("GET", "/api/v1/image/org-1/byImageIngestionId/ing-7").size())
        << "a finished analysis is not taken up again";
}

TEST_F(CloudAnalysisFlowTest, ANewXrayImageIsAnalysedAutomaticallyAndADeletedPatientLeavesTheQueue)
{
    ScriptService();
    // The first query is answered with the result, every later one with "not processed yet".
    service.Script("GET", "/api/v1/image/org-1/byImageIngestionId/ing-7", Answer(202));
    StartCore();
    StartWindow();
    ConfigureLink(true);
    RestartProgram();
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    Import(GrayJpeg());
    TPhotoData* record = Photo(0);
    ASSERT_NE(nullptr, record);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return record->SecondOpinion->State == TSecondOpinionDataState::sodastImageAnalysisCached; },
        std::chrono::seconds(30)))
        << int(record->SecondOpinion->State) << " " << record->SecondOpinion->ErrorMessage;
    EXPECT_EQ(1u, service.Requests("POST", "/api/v1/image").size());

    // An image the service has not finished with stays queued until its patient is deleted.
    TSecondOpinionUploadManager& queue = window->CloudAnalysis()->Manager();
    Import(GrayJpeg());
    ASSERT_TRUE(ProcessEventsUntil([&] { return queue.Link().State() == TSecondOpinionLinkState::solstNotProcessed; },
                                   std::chrono::seconds(30)));
    ASSERT_EQ(1u, queue.Queue().size());
    answer = mrYes;
    Item("DeletePatientItem")->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !window->IsPatientOpen(); }, std::chrono::seconds(10)))
        << (boxes.empty() ? "" : boxes.back());
    EXPECT_TRUE(queue.Queue().empty());
}

}  // namespace
}  // namespace orbenta
