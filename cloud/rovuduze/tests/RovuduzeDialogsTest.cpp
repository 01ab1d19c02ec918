// The dialogs of one analysis, driven offscreen as a user drives them, against a scripted local
// HTTPS service: the link form's texts, patient fields and questions from the settings, the
// session language set before the texts are read, the waiting form's polling (also when the
// service answers 500), the result form, and the result image stored only for a finished "DONE"
// analysis, with the temporary JPEG file deleted in every case.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/rovuduze/RovuduzeApiData.h"
#include "cloud/rovuduze/RovuduzeApiLink.h"
#include "cloud/rovuduze/RovuduzeLinkForm.h"
#include "cloud/rovuduze/RovuduzeLinkHost.h"
#include "cloud/rovuduze/RovuduzeLinkQuestionFrame.h"
#include "cloud/rovuduze/RovuduzeResultForm.h"
#include "cloud/rovuduze/RovuduzeResultTexts.h"
#include "cloud/rovuduze/RovuduzeWaitForResultForm.h"
#include "cloud/rovuduze/tests/RovuduzeTestSupport.h"
#include "cloud/tests/support/ScriptedHttpsService.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "foundation/util/GlobalMem.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

using cloud_test::TScriptedHttpsService;
using cloud_test::TTestCertificates;
using rovuduze_test::AnalysesPath;
using rovuduze_test::Jq;
using rovuduze_test::Reply;

// The 7 must match the identifier in AnalysisReply, because the waiting form polls for the
// analysis that the POST returned.
constexpr const char* PollPath = "/ikb$rest/opAnalyses/7";

// The program's texts in a language of the caller's choice.
class TTestLanguage : public THvxLangIntf {
public:
    // Only the locale follows Language. GetStr gives the active program texts, English in these
    // tests, so the buttons read "Cancel" and "Close" while the session language is Swedish.
    explicit TTestLanguage(LANGID Language) : locale_(MakeLocaleId(Language, 0)) {}
    std::string GetStr(int32_t Id) const override { return GetLangStr(Id); }
    LCID GetLocaleId() const override { return locale_; }

private:
    LCID locale_;
};

// Plays the program's part: one patient, one image and a list of what the dialogs stored. Its
// members are public so that a test can change the patient before a click and look at the stored
// records after it.
class TTestHost : public IRovuduzeLinkHost {
public:
    // The 12 is the image's display number and gives the temporary file its name, "v12.jpg".
    TTestHost() : photo(TPhotoData::CreateFor("P1", "IMG1", 12, nullptr))
    {
        patient.DentistID = 1;
        patient.PatientSrcID = "4711";
        patient.FirstName = "Anna";
        patient.LastName = "Berg";
        patient.BirthDate = EncodeDate(1957, 6, 30);
        patient.Gender = "V";
        photo->CreatedTime = EncodeDateTime(2024, 3, 1, 10, 20, 30, 0);
        // The result's record starts as a copy of this one, so this identifier and these notes
        // would show up in it if they were not cleared or replaced.
        photo->ImageGuid = "0123456789ABCDEF";
        photo->Notes = "taken at the front desk";
    }
    const TPatientData& Patient() const override { return patient; }
    const TPhotoData& Photo() const override { return *photo; }
    std::optional<std::string> LoadJpeg() override { return jpeg; }
    bool StoreResultImage(std::unique_ptr<TPhotoData>& Record, const std::string& Jpeg) override
    {
        // Moving the record out leaves the caller's pointer empty, as the interface demands for a
        // stored image. This host never refuses one.
        stored.push_back({std::move(Record), Jpeg});
        return true;
    }

    TPatientData patient;
    std::unique_ptr<TPhotoData> photo;
    std::optional<std::string> jpeg;
    std::vector<std::pair<std::unique_ptr<TPhotoData>, std::string>> stored;
};

// Gives the bytes of a real JPEG that the forms can decode. Different sizes and colours keep the
// analysed picture and the result picture apart when their bytes are compared.
std::string JpegOf(int Width, int Height, Qt::GlobalColor Color)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPG"));
    return bytes.toStdString();
}

// There is no text for the year of birth, so that label shows just ":". The submit text contains
// an & that the button has to show as a character.
const char* const SwedishTexts = R"({"availableLanguages": ["en-US", "sv-SE"], "sessionLanguage": "sv-SE",
  "languageSpecificTexts": {
    "opAnalysis.NEW.title": "Ny analys", "opAnalysis.data.patientReference": "Patientreferens",
    "opAnalysis.data.gender": "Kön", "opAnalysis.data.gender.FEMALE": "Kvinna",
    "opAnalysis.data.gender.MALE": "Man", "opAnalysis.USER_ROI.submit": "Skicka & analysera",
    "opAnalysis.form.riskAnswers.YES": "Ja", "opAnalysis.form.riskAnswers.NO": "Nej",
    "opAnalysis.form.riskAnswers.UNKNOWN": "Vet ej", "opAnalysis.data.riskAnswer1": "Tidigare fraktur?",
    "opAnalysis.data.riskAnswer2": "Kortison?", "opAnalysis.data.riskAnswer3": "Rökare?",
    "opAnalysis.data.status": "Status", "opAnalysis.statusLabels.EVAL_AUTO": "Utvärderas",
    "opAnalysis.statusLabels.DONE": "Klar", "opAnalysis.statusLabels.REJECTED": "Avvisad",
    "opAnalysis.data.riskLevel.HIGH": "Hög risk",
    "opAnalysis.DONE.explanation.chart.legend.yourValue": "Ditt värde"}})";

// Extra goes right before the closing brace, so it has to begin with a comma. Without it the reply
// has an identifier, a status and a risk level but no image and no score.
std::string AnalysisReply(const std::string& Status, const std::string& Extra = {})
{
    return R"({"id": 7, "status": ")" + Status + R"(", "riskLevel": "HIGH")" + Extra + "}";
}

// A click that opens a modal dialog does not return until the dialog has closed. Tests therefore
// queue with WhenShown what is to happen in the dialog, and the watcher timer, which keeps firing
// in the dialog's own event loop, carries it out. Message boxes do not open; their texts collect
// in boxes.
class RovuduzeDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
        // Answers a message box at once with mrOk and keeps its text; a real box would block the
        // test until someone closed it.
        previousDialogs = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return mrOk;
        });
        // The global pointer refers to a member of this fixture, so TearDown has to clear it
        // before that member is destroyed.
        ObSettingsMgr = &settingsMgr;
        host.jpeg = JpegOf(64, 48, Qt::darkGray);
        resultJpeg = JpegOf(30, 20, Qt::red);
        WriteSettings([](TCustomIniFile&) {});
        service.Script("PATCH", "/settings", Reply(200, "", "application/json"));
        // These bytes are no picture: they are compared as stored data, and the result form shows
        // an empty image for them.
        service.Script("GET", "/files/7", Reply(200, "plain picture", "image/jpeg"));
        service.Script("GET", "/files/7-roi", Reply(200, resultJpeg, "image/jpeg"));
        watcher.setInterval(10);
        QObject::connect(&watcher, &QTimer::timeout, [this] { RunModalActions(); });
        watcher.start();
    }
    void TearDown() override
    {
        watcher.stop();
        ObSettingsMgr = nullptr;
        SetMessageDialogProvider(previousDialogs);
    }

    // The link's settings section with the service's address, the test CA and a sealed password,
    // then what Change sets.
    void WriteSettings(const std::function<void(TCustomIniFile&)>& Change)
    {
        const std::unique_ptr<TCustomIniFile> ini = settingsMgr.OpenDbIni("ext", GROUP_OBINI_DEFCOMPUTER);
        // Removes what an earlier call in the same test wrote, so a key that is set neither below
        // nor by Change is absent again.
        ini->EraseSection(RovuduzeSettingsSection);
        ini->WriteString(RovuduzeSettingsSection, "Server", "127.0.0.1");
        ini->WriteInteger(RovuduzeSettingsSection, "Port", service.Port());
        ini->WriteString(RovuduzeSettingsSection, "CaFile", certificates.CaFile());
        ini->WriteString(RovuduzeSettingsSection, "User", "practice");
        // The password is sealed for the same server, port and CA file as written above; keep the
        // two in step.
        ini->WriteString(RovuduzeSettingsSection, "PasswordEnc",
                         EncipherSecretFor(TSettingKeyKind::Rovuduze, "secret",
                                           ServiceSecretDestination("127.0.0.1", service.Port(), certificates.CaFile())));
        // Runs last, so Change can replace the values above as well as add keys.
        Change(*ini);
        ini->UpdateFile();
    }

    // Body runs on the next modal dialog of type T once it shows.
    template <class T>
    void WhenShown(std::function<void(T&)> Body)
    {
        // For a dialog of another type the action returns false and stays at the head of the
        // queue.
        modalActions.push_back([Body](QWidget* Widget) {
            auto* form = dynamic_cast<T*>(Widget);
            if (form == nullptr) return false;
            Body(*form);
            return true;
        });
    }
    // Runs at most one action per tick, the oldest one. Queue actions in the order in which the
    // dialogs appear: one whose dialog never shows holds up those behind it.
    void RunModalActions()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || modalActions.empty()) return;
        // Copied, because an action that queues another could make the vector move its elements
        // while it is running.
        const auto action = modalActions.front();
        // Removed while the dialog's event loop is still running, so the queue is up to date when
        // the click that opened the dialog returns.
        if (action(modal)) modalActions.erase(modalActions.begin());
    }

    // The service's texts, from the next settings request on (replies queue in order).
    void ScriptTexts()
    {
        service.Script("GET", "/settings", Reply(200, SwedishTexts, "application/json"));
        textsScripted = true;
    }
    // A link form shown with its data loaded (or its load failed).
    std::unique_ptr<TRovuduzeLinkForm> ShowLoadedForm(const THvxLangIntf* Lang)
    {
        // Scripted once per test, as the last reply keeps serving the forms opened later.
        if (!textsScripted) ScriptTexts();
        auto form = std::make_unique<TRovuduzeLinkForm>(nullptr, host);
        form->SetLanguage(Lang);
        // show returns at once, while ShowForImage would run the form modally and hold the test
        // here.
        form->show();
        const size_t before = boxes.size();
        // Loading ends in one of two ways: the panel disappears, or it stays and an error box is
        // added. Comparing with the earlier count keeps boxes from before this form out of the
        // decision.
        EXPECT_TRUE(testing::ProcessEventsUntil([&] { return !form->LoadingPanel->isVisible() || boxes.size() > before; },
                                                std::chrono::seconds(30)));
        return form;
    }
    std::string TemporaryFile() const { return GetTempDir() + "/v12.jpg"; }
    std::string Label(QWidget& Form, const char* Name) const
    {
        return Form.findChild<QLabel*>(Name)->text().toStdString();
    }

    // Members are constructed in this order, and it follows their needs: the cache folder and the
    // settings live inside temp, and the service is built from the certificates.
    testing_support::TTempFolder temp{"rovuduze-dialogs"};
    testing_support::TScopedEnv cache{"XDG_CACHE_HOME", temp.PathOf("cache")};
    TSettingsMgrTestDouble settingsMgr{temp.Path().string()};
    TTestCertificates certificates;
    TScriptedHttpsService service{certificates};
    TTestHost host;
    TTestLanguage swedish{MakeLangId(0x1D, 1)};
    std::string resultJpeg;
    std::vector<std::string> boxes;
    TMessageDialogProvider previousDialogs;
    QTimer watcher;
    std::vector<std::function<bool(QWidget*)>> modalActions;
    bool textsScripted = false;
};

// The full run: created as EVAL_AUTO, polled once with the same status and once as DONE. With a
// second before each poll, the click on the link button takes at least two seconds.
TEST_F(RovuduzeDialogsTest, AFinishedAnalysisIsShownAndItsPictureStored)
{
    service.Script("POST", AnalysesPath, Reply(201, AnalysisReply("EVAL_AUTO")));
    service.Script("GET", PollPath, Reply(200, AnalysisReply("EVAL_AUTO")));
    // The two scores differ so that the choice is visible: "CAL" picks tScore, and -2.54 is shown
    // as "-2.5".
    service.Script("GET", PollPath,
                   Reply(200, AnalysisReply("DONE", R"(, "tScore": -2.54, "tScoreNoCal": 1.0, "tScoreType": "CAL",
                       "image": {"id": 3, "url": ")" + service.BaseUrl() + R"(/files/7", "urlWithRoi": ")" +
                                                          service.BaseUrl() + R"(/files/7-roi"})")));
    const auto form = ShowLoadedForm(&swedish);
    ASSERT_TRUE(boxes.empty()) << boxes.front();

    // Swedish as the program's language: the session language is set before the texts are read.
    const auto requests = service.Requests();
    // Showing the form makes these two calls and no other.
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("PATCH", requests[0].Method);
    EXPECT_EQ("{\"sessionLanguage\":\"sv-SE\"}\n", Jq(".", requests[0].Body));
    EXPECT_EQ("GET", requests[1].Method);
    EXPECT_EQ("Rovuduze - Ny analys", form->windowTitle().toStdString());
    EXPECT_EQ("Patientreferens:", Label(*form, "PatRefLabel"));
    EXPECT_EQ("1:4711 - Anna Berg", Label(*form, "PatRefValueLabel"));
    EXPECT_EQ("1957", Label(*form, "YearOfBirthValueLabel"));
    // A gender code "V" counts as female; a text the service does not deliver is empty.
    EXPECT_EQ("Kvinna", Label(*form, "GenderValueLabel"));
    EXPECT_EQ(":", Label(*form, "YearOfBirthLabel"));
    // The & is doubled, since Qt would otherwise take it as a shortcut mark and not show it.
    EXPECT_EQ("Skicka && analysera", form->LinkBtn->text().toStdString());
    EXPECT_FALSE(form->Image->pixmap().isNull());
    ASSERT_EQ(3u, form->QuestionFrames().size());
    EXPECT_EQ("Kortison?", form->findChild<TRovuduzeLinkQuestionFrame*>("QFrame2")->QuestionLabel->text().toStdString());
    for (const TRovuduzeLinkQuestionFrame* frame : form->QuestionFrames()) {
        EXPECT_TRUE(frame->RadioButtonDontKnow->isChecked());
        EXPECT_EQ("Nej", frame->RadioButtonNo->text().toStdString());
    }
    form->findChild<TRovuduzeLinkQuestionFrame*>("QFrame1")->RadioButtonYes->click();
    form->findChild<TRovuduzeLinkQuestionFrame*>("QFrame2")->RadioButtonNo->click();

    // While the service evaluates: the JPEG file, dated as the image, and the waiting form.
    bool waited = false;
    // The watcher fires every 10 ms and the first poll comes after a second, so this normally sees
    // the status from the POST reply. The body closes nothing: the polls end the waiting form.
    WhenShown<TRovuduzeWaitForResultForm>([&](TRovuduzeWaitForResultForm& Wait) {
        waited = true;
        EXPECT_EQ("Cancel", Wait.CancelBtn->text().toStdString());
        EXPECT_EQ("Utvärderas", Wait.StatusLabel->text().toStdString());
        int64_t size = 0;
        TDateTime date = 0;
        HGLOBAL file = LoadFileToGlobalMem(TemporaryFile(), size, date);
        // A failed ASSERT here leaves the lambda, not the test; the checks after the click still
        // run.
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(host.jpeg->size(), static_cast<size_t>(size));
        GlobalFree(file);
        // Dates count in days, so 1.5 / 86400 allows a difference of 1.5 seconds, for file times
        // kept in coarser steps than the record's.
        EXPECT_NEAR(host.photo->CreatedTime, date, 1.5 / 86400);
    });
    bool resultShown = false;
    WhenShown<TRovuduzeResultForm>([&](TRovuduzeResultForm& Result) {
        resultShown = true;
        EXPECT_EQ("Rovuduze result", Result.windowTitle().toStdString());
        EXPECT_EQ("Status: Klar", Result.StatusLabel->text().toStdString());
        EXPECT_EQ("Hög risk", Result.RiskLevelLabel->text().toStdString());
        EXPECT_EQ("Ditt värde", Result.YourValueLabel->text().toStdString());
        EXPECT_EQ("-2.5", Result.YourValueValueLabel->text().toStdString());
        EXPECT_FALSE(Result.Image->pixmap().isNull());
        // The program's text may carry a shortcut mark, which is taken out before comparing.
        EXPECT_EQ("Close", Result.CloseBtn->text().remove('&').toStdString());
        Result.CloseBtn->click();
    });
    // Returns after the waiting form and the result form have closed, so both flags are settled
    // below.
    form->LinkBtn->click();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(resultShown);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(QDialog::Accepted, form->result());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(std::filesystem::exists(TemporaryFile()));
    // Polled until finished.
    EXPECT_EQ(2u, service.Requests("GET", PollPath).size());

    const std::string body = service.Requests("POST", AnalysesPath).front().Body;
    EXPECT_EQ(R"(["1:4711 - Anna Berg",1957,"FEMALE","YES","NO","UNKNOWN","v12.jpg"])" "\n",
              Jq("[.patientReference,.yearOfBirth,.gender,.riskAnswer1,.riskAnswer2,.riskAnswer3,.image.filename]", body));

    // The picture with the region marked, stored under a copy of the image's record.
    ASSERT_EQ(1u, host.stored.size());
    // Empty identifiers make this a new image rather than the analysed one again. The time is kept
    // from the original and the notes are replaced by those of the analysis.
    const TPhotoData& record = *host.stored[0].first;
    EXPECT_EQ(resultJpeg, host.stored[0].second);
    EXPECT_EQ("", record.ImageId);
    EXPECT_EQ("", record.ImageGuid);
    EXPECT_EQ(host.photo->CreatedTime, record.CreatedTime);
    EXPECT_EQ("Rovuduze analysis\r\n\r\nID: 7\r\nStatus: Klar\r\nHög risk\r\nDitt värde: -2.5\r\n", record.Notes);
}

// A 500 at the first poll ends the wait with one box and nothing stored. The link form closes all
// the same, whereas a refused POST leaves it open.
TEST_F(RovuduzeDialogsTest, AnAnswer500EndsTheWaitAndStoresNothing)
{
    service.Script("POST", AnalysesPath, Reply(201, AnalysisReply("EVAL_AUTO")));
    service.Script("GET", PollPath, Reply(500, "{}"));
    const auto form = ShowLoadedForm(nullptr);
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    // Without a language interface no session language is set.
    EXPECT_TRUE(service.Requests("PATCH", "/settings").empty());
    // Not expected to run. Should a result form show, it is closed, so that the test fails instead
    // of hanging.
    WhenShown<TRovuduzeResultForm>([](TRovuduzeResultForm& Result) {
        ADD_FAILURE() << "a result showed";
        Result.CloseBtn->click();
    });
    form->LinkBtn->click();
    EXPECT_EQ((std::vector<std::string>{"Could not retrieve analysis"}), boxes);
    EXPECT_EQ(1u, service.Requests("GET", PollPath).size());
    EXPECT_TRUE(host.stored.empty());
    EXPECT_FALSE(std::filesystem::exists(TemporaryFile()));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(RovuduzeDialogsTest, OnlyADoneAnalysisIsStored)
{
    const std::string image = R"(, "image": {"url": ")" + service.BaseUrl() + R"(/files/7"})";
    // Stored is the number of pictures expected, 0 or 1. Value is the text expected in the result
    // form, or null when no result form is to appear.
    struct Case {
        std::string Created;
        size_t Stored;
        const char* Value;
    };
    // Created finished: no waiting form and no poll; a status other than "DONE" stores nothing, and
    // a score type other than CAL and NO_CAL shows no value.
    const Case cases[] = {Case{AnalysisReply("REJECTED", image + R"(, "tScore": 1, "tScoreType": "CAL")"), 0, "1.0"},
                          Case{AnalysisReply("DONE", image + R"(, "tScoreNoCal": -1.04, "tScoreType": "NO_CAL")"), 1, "-1.0"},
                          Case{AnalysisReply("DONE", image + R"(, "tScore": 1, "tScoreType": "T")"), 1, ""},
                          Case{AnalysisReply("DONE", R"(, "image": null)"), 0, nullptr}};
    // The service answers the posts in this order.
    for (const Case& c : cases) service.Script("POST", AnalysesPath, Reply(201, c.Created));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Created);
        host.stored.clear();
        const auto form = ShowLoadedForm(&swedish);
        bool resultShown = false;
        WhenShown<TRovuduzeResultForm>([&](TRovuduzeResultForm& Result) {
            resultShown = true;
            EXPECT_EQ(c.Value, Result.YourValueValueLabel->text().toStdString());
            Result.CloseBtn->click();
        });
        form->LinkBtn->click();
        // The case without an image opens no result form and leaves its action in the queue, where
        // it would wait for some later dialog.
        modalActions.clear();
        EXPECT_EQ(c.Value != nullptr, resultShown);
        EXPECT_EQ(c.Stored, host.stored.size());
        if (c.Stored == 1) {
            // The image has no address for the marked picture, so the plain one is stored, byte
            // for byte, although it does not decode.
            EXPECT_EQ("plain picture", host.stored[0].second);
        }
        EXPECT_TRUE(service.Requests("GET", PollPath).empty());
        EXPECT_FALSE(std::filesystem::exists(TemporaryFile()));
        EXPECT_EQ(QDialog::Accepted, form->result());
    }
    // The value's line of the notes then ends after ": ".
    TRovuduzeSettings texts;
    texts.Texts.Add("opAnalysis.DONE.explanation.chart.legend.yourValue=Your value");
    TRovuduzeOpAnalysis analysis;
    analysis.id.SetValue(9);
    analysis.tScoreType.SetValue("T");
    const std::string notes = RovuduzeResultNotes("ID", texts, analysis);
    // The 16 characters are a CR LF, the 12 of "Your value: " and the closing CR LF.
    EXPECT_EQ("\r\nYour value: \r\n", notes.substr(notes.size() - 16));
    EXPECT_EQ(boxes.size(), 0u) << boxes.front();
}

// Opens three forms with three, two and no questions, and compares their heights, the answers they
// give and the answers that are sent.
TEST_F(RovuduzeDialogsTest, TheQuestionSlotsComeFromTheSettings)
{
    // One reply serves both clicks below. REJECTED without an image ends the form with no further
    // dialog that would need an action.
    service.Script("POST", AnalysesPath, Reply(201, AnalysisReply("REJECTED")));
    auto full = ShowLoadedForm(&swedish);
    // The height with all three questions is the base for the two comparisons below.
    const int fullHeight = full->height();
    const int frameHeight = full->QuestionFrames().front()->height();
    full.reset();

    // Slot 2 empty, slot 3 a question the service has no field for: shown and answered, not sent.
    WriteSettings([](TCustomIniFile& Ini) {
        Ini.WriteString(RovuduzeSettingsSection, "QuestionID_2", "");
        Ini.WriteString(RovuduzeSettingsSection, "QuestionID_3", "smoker");
    });
    auto form = ShowLoadedForm(&swedish);
    std::vector<std::string> names;
    // The names keep the slot's number: with slot 2 empty, the second frame is still "QFrame3".
    for (const TRovuduzeLinkQuestionFrame* frame : form->QuestionFrames()) names.push_back(frame->objectName().toStdString());
    EXPECT_EQ((std::vector<std::string>{"QFrame1", "QFrame3"}), names);
    // A missing question gives back its frame's 64 pixels and a gap of 5, so the form is 69 lower
    // and no hole is left.
    EXPECT_EQ(fullHeight - 5 - frameHeight, form->height());
    for (const TRovuduzeLinkQuestionFrame* frame : form->QuestionFrames()) frame->RadioButtonYes->click();
    // The identifier is found in any case of letters; riskAnswer2 has no frame and so counts as
    // unknown.
    EXPECT_EQ(RovuduzeAnswerYes, form->GetRiskAnswer("RISKANSWER1"));
    EXPECT_EQ(RovuduzeAnswerYes, form->GetRiskAnswer("smoker"));
    EXPECT_EQ(RovuduzeAnswerUnknown, form->GetRiskAnswer("riskAnswer2"));
    form->LinkBtn->click();
    // riskAnswer3 is sent as unknown although the frame in slot 3 is set to yes: its question is
    // "smoker", and the request goes by the question's identifier, not by the slot.
    EXPECT_EQ(R"(["YES","UNKNOWN","UNKNOWN"])" "\n",
              Jq("[.riskAnswer1,.riskAnswer2,.riskAnswer3]", service.Requests("POST", AnalysesPath).back().Body));

    // No slots at all: the answers are sent as unknown.
    WriteSettings([](TCustomIniFile& Ini) { Ini.WriteInteger(RovuduzeSettingsSection, "QuestionCount", 0); });
    form = ShowLoadedForm(&swedish);
    EXPECT_TRUE(form->QuestionFrames().empty());
    // Three questions less make 3 * (5 + 64), so 207 pixels.
    EXPECT_EQ(fullHeight - 3 * (5 + frameHeight), form->height());
    form->LinkBtn->click();
    EXPECT_EQ(R"(["UNKNOWN","UNKNOWN","UNKNOWN"])" "\n",
              Jq("[.riskAnswer1,.riskAnswer2,.riskAnswer3]", service.Requests("POST", AnalysesPath).back().Body));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Goes through a failure while loading, one from the service at the POST and one found before
// anything is sent. In each the user sees one box, and the form stays open.
TEST_F(RovuduzeDialogsTest, ErrorsAreShownAndLeaveTheFormOpen)
{
    // The service's texts cannot be read: the loading panel stays.
    service.Script("GET", "/settings", Reply(503, "{}"));
    // Called here so that ShowLoadedForm finds the texts scripted and the order of the two replies
    // stays fixed.
    ScriptTexts();
    auto form = ShowLoadedForm(&swedish);
    EXPECT_EQ((std::vector<std::string>{"HTTP/1.1 503 Service Unavailable"}), boxes);
    EXPECT_TRUE(form->LoadingPanel->isVisible());
    EXPECT_EQ("Loading data...", form->LoadingPanel->text().toStdString());
    form.reset();

    // A refused analysis: the error, the form still open, the file gone, the panel hidden.
    boxes.clear();
    service.Script("POST", AnalysesPath, Reply(400, "{}"));
    form = ShowLoadedForm(&swedish);
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    form->LinkBtn->click();
    EXPECT_EQ((std::vector<std::string>{"HTTP/1.1 400 Bad Request"}), boxes);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->LoadingPanel->isVisible());
    EXPECT_FALSE(std::filesystem::exists(TemporaryFile()));

    // A patient without birth date: nothing is sent.
    boxes.clear();
    // Changed after the form has loaded: the click reads the birth date from the host's patient
    // again and does not rely on what the form shows.
    host.patient.BirthDate = 0;
    // The refused POST from above is already recorded, so the count before the click is what shows
    // that none was added.
    const size_t posts = service.Requests("POST", AnalysesPath).size();
    form->LinkBtn->click();
    EXPECT_EQ((std::vector<std::string>{"Birth date is not set: cannot start Osteoporis analysis"}), boxes);
    EXPECT_EQ(posts, service.Requests("POST", AnalysesPath).size());
    EXPECT_FALSE(std::filesystem::exists(TemporaryFile()));
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
}  // namespace orbenta
