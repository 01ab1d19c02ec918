// The osteoporosis analysis through the real main window, against a scripted local HTTPS service:
// the Tools menu's entry refuses to run without an image; with the patient's image open it shows
// the link form, sends the stored picture with the patient's data, waits for the result and
// stores the result picture as a new image of the open patient, leaving no temporary file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/tests/mainwindow/ExtSettingsDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "cloud/documents/JsonObject.h"
#include "cloud/rovuduze/RovuduzeApiLink.h"
#include "cloud/rovuduze/RovuduzeLinkForm.h"
#include "cloud/rovuduze/RovuduzeResultForm.h"
#include "cloud/tests/support/ScriptedHttpsService.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/system/SystemQueries.h"
#include "links/programs/Extensions.h"
#include "platform/rtl/DateTime.h"
#include "settings_ui/external/WebServiceCfgForms.h"

namespace orbenta::window_flow_test {
namespace {

using cloud_test::TScriptedHttpsService;
using cloud_test::TScriptedReply;
using cloud_test::TTestCertificates;

TScriptedReply ServiceReply(int Status, std::string Body, std::string ContentType = "application/hal+json")
{
    TScriptedReply reply;
    reply.Status = Status;
    reply.Body = std::move(Body);
    reply.ContentType = std::move(ContentType);
    return reply;
}

class RovuduzeLinkFlowTest : public WindowOnDatabaseTest {
protected:
    QAction* AnalysisItem() const
    {
        for (QAction* item : window->findChild<QMenu*>("ToolsMenu")->actions())
            if (item->text() == "Rovuduze analyse image") return item;
        ADD_FAILURE() << "no analysis item in the Tools menu";
        return nullptr;
    }
    std::string ReadFile(const std::string& Path) const
    {
        std::ifstream in(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TTestCertificates certificates;
    TScriptedHttpsService service{certificates};
};

TEST_F(RovuduzeLinkFlowTest, TheResultPictureIsStoredUnderTheOpenPatient)
{
    testing_support::TScopedEnv cache("XDG_CACHE_HOME", temp.PathOf("cache"));
    StartWindow();
    {
        // The authority the practice's machine trusts for the service, which no dialog shows.
        const std::unique_ptr<TCustomIniFile> ext = OpenExtensionSettings();
        ext->WriteString(RovuduzeSettingsSection, "CaFile", certificates.CaFile());
        ext->UpdateFile();
    }
    // The account as the practice sets it up in the external programs settings.
    ASSERT_TRUE(WithExtSettings(*Item("CfgExtSettingsItem"), [&](TConfigExtForm& Form) {
        SetLinkSwitch(Form, "ExtRovuduzeLinkCk", true);
        EXPECT_TRUE(WithLinkDialog<TRovuduzeCfgForm>(Form, "ExtRovuduzeCfgBtn", [&](TRovuduzeCfgForm& Account) {
            TypeInto(Account.ServerEdit, "127.0.0.1");
            TypeInto(Account.PortEdit, std::to_string(service.Port()));
            TypeInto(Account.UserEdit, "practice");
            TypeInto(Account.PasswordEdit, "secret");
        }));
    }));
    RestartProgram();
    TPatientData data;
    data.PatientSrcID = "815";
    data.FirstName = "Anna";
    data.LastName = "Berg";
    data.Gender = "f";
    data.BirthDate = EncodeDate(1957, 6, 30);
    ASSERT_TRUE(window->AddPatient(data, true, false, false, 0)) << FirstBox();
    window->resize(1000, 700);

    // Without an open image the entry says so and sends nothing.
    AnalysisItem()->trigger();
    EXPECT_EQ((std::vector<std::string>{"Not possible without an image."}), boxes);
    EXPECT_TRUE(service.Requests().empty());
    boxes.clear();

    const std::string picture = temp.PathOf("xray.jpg");
    ASSERT_EQ(0, testing_support::RunToolCapture({"convert", "-size", "48x32", "gradient:black-white", picture}).ExitCode);
    ImportThroughDialog(picture);
    ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
    ASSERT_EQ(1, window->CurrentPatient().Photos.Count());
    const TPhotoData& analysed = *window->CurrentPatient().Photos.GetPhotoData(0);
    const std::string temporary = GetTempDir() + "/" + analysed.GetDisplayId() + ".jpg";

    const std::string result = temp.PathOf("result.jpg");
    ASSERT_EQ(0, testing_support::RunToolCapture({"convert", "-size", "40x30", "xc:red", result}).ExitCode);
    service.Script("PATCH", "/settings", ServiceReply(200, "", "application/json"));
    service.Script("GET", "/settings",
                   ServiceReply(200, R"({"availableLanguages": ["en-US"], "sessionLanguage": "en-US",
                       "languageSpecificTexts": {"opAnalysis.USER_ROI.submit": "Analyse", "opAnalysis.data.status": "Status",
                       "opAnalysis.statusLabels.DONE": "Done", "opAnalysis.data.riskLevel.LOW": "Low risk",
                       "opAnalysis.DONE.explanation.chart.legend.yourValue": "Your value"}})",
                                "application/json"));
    service.Script("POST", "/ikb$rest/opAnalyses", ServiceReply(201, R"({"id": 31, "status": "EVAL_AUTO"})"));
    service.Script("GET", "/ikb$rest/opAnalyses/31",
                   ServiceReply(200, R"({"id": 31, "status": "DONE", "riskLevel": "LOW", "tScore": -0.74,
                       "tScoreType": "CAL", "image": {"url": ")" + service.BaseUrl() + R"(/result/31"}})"));
    service.Script("GET", "/result/31", ServiceReply(200, ReadFile(result), "image/jpeg"));

    // The user presses the link button once the form has loaded and closes the result.
    bool pressed = false;
    bool resultShown = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* resultForm = dynamic_cast<TRovuduzeResultForm*>(modal); resultForm && resultForm->isVisible()) {
            resultShown = true;
            EXPECT_EQ("Status: Done", resultForm->StatusLabel->text().toStdString());
            resultForm->CloseBtn->click();
        } else if (auto* link = dynamic_cast<TRovuduzeLinkForm*>(modal);
                   link && link->isVisible() && !pressed && !link->LoadingPanel->isVisible()) {
            pressed = true;
            EXPECT_EQ("1:815 - Anna Berg", link->PatRefValueLabel->text().toStdString());
            // Posted: the analysis runs its own modal forms, and this timer must keep ticking.
            QTimer::singleShot(0, link->LinkBtn, &QPushButton::click);
        } else if (link && !boxes.empty()) {
            link->reject();  // the load failed: the form would wait for the user
        }
    });
    user.start();
    AnalysisItem()->trigger();
    user.stop();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(resultShown);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    EXPECT_FALSE(std::filesystem::exists(temporary)) << temporary;

    // The stored picture and the patient's data went out; the program's English gave "en-US".
    ASSERT_EQ(1u, service.Requests("PATCH", "/settings").size());
    EXPECT_NE(std::string::npos, service.Requests("PATCH", "/settings")[0].Body.find("\"en-US\""));
    const auto posts = service.Requests("POST", "/ikb$rest/opAnalyses");
    ASSERT_EQ(1u, posts.size());
    const TJsonObject request("/", TJsonValue::Parse(posts[0].Body));
    std::string reference, gender, filename;
    int64_t year = 0;
    EXPECT_TRUE(request.GetString("patientReference", reference));
    EXPECT_TRUE(request.GetString("gender", gender));
    EXPECT_TRUE(request.GetInt64("yearOfBirth", year));
    EXPECT_EQ("1:815 - Anna Berg", reference);
    EXPECT_EQ("FEMALE", gender);
    EXPECT_EQ(1957, year);

    // The result picture is a new image of the open patient, with the outcome in its notes.
    ASSERT_EQ(2, window->CurrentPatient().Photos.Count());
    const TPhotoData* stored = nullptr;
    for (int32_t i = 0; i < window->CurrentPatient().Photos.Count(); ++i)
        if (window->CurrentPatient().Photos.GetPhotoData(i)->Notes.rfind("Rovuduze analysis", 0) == 0)
            stored = window->CurrentPatient().Photos.GetPhotoData(i);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ("Rovuduze analysis\r\n\r\nID: 31\r\nStatus: Done\r\nLow risk\r\nYour value: -0.7\r\n", stored->Notes);
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*stored, kind);
    EXPECT_EQ(1, kind);
    EXPECT_EQ(ReadFile(result), bytes);
    const orbenta::testing::TPnm decoded = Djpeg(bytes);
    EXPECT_EQ(40, decoded.Width);
    EXPECT_EQ(30, decoded.Height);
    // Stored in the database too, read back by isql-fb under the open patient.
    const std::string patient = UnpadIdKey(window->CurrentPatient().PatientID);
    const std::vector<std::string> rows = Rows("select IMAGEFMT from IMAGE where PATIENTID = " + patient + ";");
    EXPECT_EQ(2u, rows.size());
}

}  // namespace
}  // namespace orbenta::window_flow_test
