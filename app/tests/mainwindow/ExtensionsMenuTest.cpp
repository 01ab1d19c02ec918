// The outside-program links through the real main window: the user's programs and the switched-on
// links stored in the link settings become items of the Tools menu and of the thumbnails' Tools
// submenu at start-up; with a patient open, a click starts the program with the open patient's
// macros as its arguments (a stand-in program records what it received). The stored rows only
// choose among the programs of the administrator's list (the test's own stand-in for /etc/orbenta)
// and of the user's own settings: a row alone starts nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <iterator>
#include <string>
#include <vector>

#include "app/tests/mainwindow/ExtSettingsDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "cloud/dentaldesktop/ThreeShapeDentalDesktopLink.h"
#include "cloud/dentaldesktop/ThreeShapeLinkForm.h"
#include "settings_ui/external/WebServiceCfgForms.h"
#include "cloud/tests/support/ScriptedHttpsService.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/system/SessionData.h"
#include "foundation/util/Base64.h"
#include "links/programs/DezuzOvorLink.h"
#include "foundation/settings/O3DbGlb.h"
#include "links/programs/Extensions.h"
#include "links/programs/FacadLink.h"
#include "links/programs/PhaseLinks.h"
#include "links/tests/programs/DezuzOvorPeer.h"
#include "links/tests/programs/ProgramRecord.h"
#include "platform/rtl/DateTime.h"

namespace orbenta::window_flow_test {
namespace {

class ExtensionsMenuTest : public WindowOnDatabaseTest {
protected:
    // The administrator's list of the test's programs.
    std::optional<testing_support::TScopedProgramList> programs;
    void AllowPrograms(const std::vector<std::pair<std::string, std::string>>& Programs)
    {
        programs.reset();
        programs.emplace(temp.PathOf("etc"), Programs);
    }
    std::string RefusedText(const std::string& Program) const
    {
        return "The program \"" + Program + "\" is not started: it is neither on the administrator's list of programs (" +
               temp.PathOf("etc") + "/programs.allow)";
    }
    // The link settings as the user's settings left them, read by the next start.
    void StoreLinkSettings()
    {
        const std::unique_ptr<TCustomIniFile> ext = OpenExtensionSettings();
        ext->WriteInteger("Extensions", "NumberOf", 3);
        ext->WriteString("Extensions", "Name1", "Record patient");
        // By the name of the listed entry; the third entry by its path.
        ext->WriteString("Extensions", "CmdLine1", "Recorder");
        ext->WriteString("Extensions", "Parameters1", "-p %PATID% -n %PATLNAME% -d %PATBDATE_dd.mm.yyyy%");
        ext->WriteInteger("Extensions", "Placement1", epAllMenus);
        // Number 2 is a gap left by a built-in entry.
        ext->WriteString("Extensions", "Name3", "Record on the thumbnails");
        ext->WriteString("Extensions", "CmdLine3", OB_ARGV_RECORDER);
        ext->WriteString("Extensions", "Parameters3", "%PATFNAME%");
        ext->WriteInteger("Extensions", "Placement3", epContextMenu);
        ext->WriteBool("Options", "EnableOTPLink", true);
        std::filesystem::create_directories(temp.PathOf("otp/patients"));
        std::filesystem::copy_file(OB_ARGV_RECORDER, temp.PathOf("otp/otp"));
        std::ofstream(temp.PathOf("otp/patients/815 Berg.pat")).put('\n');
        ext->WriteString("OTPLink", "ExeFilePath", temp.PathOf("otp/otp"));
        ext->WriteString("OTPLink", "PatientsPath", temp.PathOf("otp/patients"));
        ext->UpdateFile();
    }
    // The Tools menu's items behind the extensions' separator.
    std::vector<QAction*> ExtensionItems() const
    {
        const QList<QAction*> items = window->findChild<QMenu*>("ToolsMenu")->actions();
        std::vector<QAction*> result;
        bool behind = false;
        for (QAction* item : items) {
            if (behind) result.push_back(item);
            if (item->objectName() == "ExtensionsSep") behind = true;
        }
        return result;
    }
    QAction* ExtensionItem(const std::string& Caption) const
    {
        for (QAction* item : ExtensionItems())
            if (item->text().toStdString() == Caption) return item;
        ADD_FAILURE() << "no item " << Caption;
        return nullptr;
    }
    std::vector<std::string> Captions(const std::vector<QAction*>& Items) const
    {
        std::vector<std::string> captions;
        for (const QAction* item : Items) captions.push_back(item->text().toStdString());
        return captions;
    }
};

// With the programs on the administrator's list the rows start them. A row that another client of
// the database changed afterwards (isql-fb) to a program of its own choice starts nothing, under
// the caption the user knows, and says why; without the list, no row starts anything.
TEST_F(ExtensionsMenuTest, TheToolsMenuStartsTheUsersProgramWithTheOpenPatientsMacros)
{
    AllowPrograms({{"Recorder", OB_ARGV_RECORDER}, {"Otp", "\"" + temp.PathOf("otp/otp") + "\""}});
    StartWindow();
    StoreLinkSettings();
    RestartProgram();

    const std::vector<QAction*> tools = ExtensionItems();
    EXPECT_EQ((std::vector<std::string>{"Record patient", "OTP open patient"}), Captions(tools));
    auto* context = window->findChild<QMenu*>("FlbToolsMenu");
    ASSERT_NE(nullptr, context);
    const QList<QAction*> contextActions = context->actions();
    const std::vector<QAction*> contextItems(contextActions.begin(), contextActions.end());
    EXPECT_EQ((std::vector<std::string>{"Record patient", "Record on the thumbnails"}), Captions(contextItems));
    // Without a patient the items cannot be chosen.
    for (const QAction* item : tools) EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();

    TPatientData data;
    data.PatientSrcID = "815";
    data.FirstName = "Anna Lena";
    data.LastName = "van \"Berg\"; echo";
    data.BirthDate = EncodeDate(1990, 3, 2);
    ASSERT_TRUE(window->AddPatient(data, true, false, false, 0)) << (boxes.empty() ? "" : boxes.back());
    for (const QAction* item : tools) EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();

    const std::string record = temp.PathOf("record");
    testing_support::TScopedEnv recordEnv("OB_ARGV_RECORD", record);
    tools[0]->trigger();
    auto got = testing_support::WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ((std::vector<std::string>{"-p", "815", "-n", "van \"Berg\"; echo", "-d", "02.03.1990"}), got->Arguments);

    // The entry shown in both menus runs the same from the thumbnails' menu.
    std::filesystem::remove(record);
    contextItems[0]->trigger();
    got = testing_support::WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ("815", got->Arguments.at(1));

    // The thumbnails' second item is the third stored entry.
    std::filesystem::remove(record);
    contextItems[1]->trigger();
    got = testing_support::WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ((std::vector<std::string>{"Anna Lena"}), got->Arguments);

    // The OTP entry opens the patient's file of OTP's patients folder in OTP, in OTP's own folder.
    std::filesystem::remove(record);
    tools[1]->trigger();
    got = testing_support::WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ(temp.PathOf("otp"), got->Folder);
    EXPECT_EQ((std::vector<std::string>{"-f815 Berg.pat"}), got->Arguments);
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    const std::string patient = window->CurrentPatient().PatientID;
    EndProgram();
    EXPECT_EQ("", fbtest::IsqlExecute(DatabaseFile(), "update SETTING set SETTINGSVALUE = replace(SETTINGSVALUE, "
                                                      "'CmdLine1=Recorder', 'CmdLine1=/bin/sh') where SETTINGSNAME = 'ext';"));
    StartCore();
    StartWindow();
    ASSERT_TRUE(window->OpenPatient(patient, false, true, true, true, true, true));
    std::filesystem::remove(record);
    ExtensionItem("Record patient")->trigger();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("Record patient")) << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find(RefusedText("/bin/sh"))) << boxes[0];

    programs.reset();
    for (const char* caption : {"Record patient", "OTP open patient"}) {
        boxes.clear();
        ExtensionItem(caption)->trigger();
        ASSERT_EQ(1u, boxes.size()) << caption;
        EXPECT_NE(std::string::npos, boxes[0].find("is not started: it is neither on the administrator's list")) << boxes[0];
    }
    QAction* thumbnails = window->findChild<QMenu*>("FlbToolsMenu")->actions().at(1);
    thumbnails->trigger();
    EXPECT_NE(std::string::npos, boxes.back().find("The program \"" OB_ARGV_RECORDER "\" is not started")) << boxes.back();
    EXPECT_FALSE(fs::exists(record));

    // The user's own settings list a program for her alone.
    TIniFile(ObSettingsMgr->GetUserIniFileName()).WriteString("Programs", "Mine", OB_ARGV_RECORDER);
    boxes.clear();
    thumbnails->trigger();
    got = testing_support::WaitForProgramRecord(record);
    ASSERT_TRUE(got);
    EXPECT_EQ((std::vector<std::string>{"Anna Lena"}), got->Arguments);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// With the VDDS variant chosen in the link settings, the Dental Desktop entry hands the open patient
// to the imaging program registered under the configured section (the VDDS test peer records the
// parameter file it was given).
TEST_F(ExtensionsMenuTest, TheDentalDesktopEntryHandsTheOpenPatientToItsVddsProgram)
{
    StartWindow();
    {
        const std::unique_ptr<TCustomIniFile> ext = OpenExtensionSettings();
        ext->WriteBool("Options", "EnableThreeshapeLink", true);
        ext->WriteInteger("Threeshape", "LinkType", 1);
        ext->WriteString("Threeshape", "VddsId", "PEER");
        ext->UpdateFile();
    }
    const char* common = std::getenv("ORBENTA_COMMON_DATA");
    ASSERT_NE(nullptr, common);
    std::filesystem::create_directories(common);
    std::ofstream(std::string(common) + "/VDDS_MMI.INI")
        << "[BVS]\r\n1=PEER\r\n[PVS]\r\nOb=Orbenta_PVS\r\n[PEER]\r\nNAME=Peer\r\nPATDATIMPORT=" OB_VDDS_PEER "\r\n";
    const std::string record = temp.PathOf("peer.json");
    testing_support::TScopedEnv cache("XDG_CACHE_HOME", temp.PathOf("cache"));
    testing_support::TScopedEnv recordEnv("VDDS_PEER_RECORD", record);
    testing_support::TScopedEnv mode("VDDS_PEER_MODE", "ok");
    RestartProgram();

    TPatientData data;
    data.PatientSrcID = "815";
    data.FirstName = "Vera";
    data.LastName = "Vogel";
    data.Gender = "v";
    data.BirthDate = EncodeDate(1975, 1, 2);
    ASSERT_TRUE(window->AddPatient(data, true, false, false, 0)) << (boxes.empty() ? "" : boxes.back());
    QAction* entry = nullptr;
    for (QAction* item : ExtensionItems())
        if (item->text() == "3Shape open patient") entry = item;
    ASSERT_NE(nullptr, entry);
    entry->trigger();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    std::ifstream in(record);
    const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& expected : std::vector<std::string>{"\"BVS\": \"PEER\"", "\"PATID\": \"815\"", "\"LASTNAME\": \"Vogel\"",
                                       "\"FIRSTNAME\": \"Vera\"", "\"SEX\": \"W\"", "\"BIRTHDAY\": \"19750102\"",
                                       "\"PRXNR\": \"" + std::to_string(window->CurrentClinic().ClinicID) + "\""})
        EXPECT_NE(std::string::npos, read.find(expected)) << expected << " in " << read;
}

// With the web-service variant (the default link type), a Dental Desktop entry asks which client
// computer gets the open patient (the service's list, this computer preselected); the chosen one
// gets the request with the stored credentials, and the request's status is followed until the
// service reports it done. Settings the service cannot be used with are shown, and nothing is sent.
TEST_F(ExtensionsMenuTest, TheDentalDesktopEntryHandsTheOpenPatientToTheChosenClient)
{
    StartWindow();
    cloud_test::TTestCertificates certificates;
    cloud_test::TScriptedHttpsService service{certificates};
    const std::string prefix = "/DentalDesktop/WebService";
    cloud_test::TScriptedReply reply;
    reply.ContentType = "application/xml";
    reply.Body = "<ArrayOfClientInfo><ClientInfo><ClientId>scan-1</ClientId><Hostname>" + SystemComputerName() +
                 "</Hostname><IsBusy>false</IsBusy><Modules/><OperatorName/></ClientInfo></ArrayOfClientInfo>";
    service.Script("GET", prefix + "/GetAvailableClientList", reply);
    reply.Body.clear();
    service.Script("POST", prefix + "/RequestProcessPatient", reply);
    reply.Body = "<RequestStatus><RequestId/><StatusCode>0</StatusCode><StatusDescription/></RequestStatus>";
    service.Script("GET", prefix + "/GetRequestStatusById", reply);
    {
        // The authority the practice's machine trusts for the service, which no dialog shows.
        const std::unique_ptr<TCustomIniFile> ext = OpenExtensionSettings();
        ext->WriteString("Threeshape", "CaFile", certificates.CaFile());
        ext->UpdateFile();
    }
    // What the practice sets up in the external programs settings.
    const auto storeSettings = [&](const std::string& Password) {
        ASSERT_TRUE(WithExtSettings(*Item("CfgExtSettingsItem"), [&](TConfigExtForm& Form) {
            SetLinkSwitch(Form, "Ext3ShapeLinkCk", true);
            EXPECT_TRUE(WithLinkDialog<TThreeshapeCfgForm>(Form, "Ext3ShapeCfgBtn", [&](TThreeshapeCfgForm& Shape) {
                Shape.LinkTypeComboBox->setCurrentIndex(0);
                TypeInto(Shape.ServerEdit, "127.0.0.1");
                TypeInto(Shape.PortEdit, std::to_string(service.Port()));
                TypeInto(Shape.UserEdit, "practice");
                TypeInto(Shape.PasswordEdit, Password);
            }));
        }));
    };
    storeSettings("a long password");
    RestartProgram();
    TPatientData data;
    data.PatientSrcID = "815";
    data.FirstName = "Vera";
    data.LastName = "Vogel";
    data.BirthDate = EncodeDate(1975, 1, 2);
    ASSERT_TRUE(window->AddPatient(data, true, false, false, 0)) << (boxes.empty() ? "" : boxes.back());

    bool chosen = false;
    QTimer choose;
    QObject::connect(&choose, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<TThreeShapeLinkForm*>(widget);
            if (form == nullptr || !form->isVisible() || form->AvailableClientsListbox->count() != 1) continue;
            chosen = form->AvailableClientsListbox->currentRow() == 0;
            QTest::mouseClick(form->LinkBtn, Qt::LeftButton);
        }
    });
    choose.start(20);
    ExtensionItem("3Shape create case")->trigger();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(chosen) << "this computer's client is preselected";
    const std::vector<cloud_test::TRecordedRequest> posts = service.Requests("POST", prefix + "/RequestProcessPatient");
    ASSERT_EQ(1u, posts.size());
    for (const char* expected :
         {"<ClientId>scan-1</ClientId>", "<DateOfBirth>1975-01-02</DateOfBirth>", "<FirstName>Vera</FirstName>",
          "<LastName>Vogel</LastName>", "<PatientId>815</PatientId>", "<RequestType>CreateCase</RequestType>"})
        EXPECT_NE(std::string::npos, posts[0].Body.find(expected)) << expected << " in " << posts[0].Body;
    EXPECT_EQ("Basic " + EncodeBase64("practice:a long password"), posts[0].Header("Authorization"));
    // The status is asked for by the request's id until the service reports it done.
    EXPECT_TRUE(ProcessEventsUntil([&] { return !service.Requests("GET", prefix + "/GetRequestStatusById").empty(); },
                                   std::chrono::seconds(60)));
    EXPECT_TRUE(ProcessEventsUntil(
        [] { return GetThreeShapeDentalDesktopLink("", "").State() == TThreeShapeLinkState::Idle; }));

    storeSettings("too short");
    ExtensionItem("3Shape open patient")->trigger();
    EXPECT_EQ((std::vector<std::string>{"Three shape password must be at lease 12 characters long"}), boxes);
    EXPECT_EQ(1u, service.Requests("POST", prefix + "/RequestProcessPatient").size());
}

// The entries that take the open image: DezuzOvor's new tracing finds the displayed picture and
// the patient record on the clipboard, Facad's plug-in is handed the picture, and a Compu-Ceph phase entry stores the stored picture as
// the phase's image (djpeg decodes it at the image's size) before it opens the patient.
TEST_F(ExtensionsMenuTest, TheImageEntriesHandTheOpenImageToTheirPrograms)
{
    AllowPrograms({{"DezuzOvor", OB_DEZUZOVOR_PEER},
                   {"Facad", "\"" + temp.PathOf("facad/Plugins/Patient/FacadPluginPatient.exe") + "\""},
                   {"CompuCeph", "\"" + temp.PathOf("cceph/cceph.exe") + "\""}});
    StartWindow();
    const std::string peerLog = temp.PathOf("dezuzovor.log");
    {
        const std::unique_ptr<TCustomIniFile> ext = OpenExtensionSettings();
        ext->WriteBool("Options", "EnableDezuzOvorLink", true);
        ext->WriteString("DezuzOvorLink", "ExeFilePath", OB_DEZUZOVOR_PEER);
        ext->WriteBool("Options", "EnableCompuCephLink", true);
        ext->WriteBool("Options", "EnableFacadLink", true);
        ext->WriteString("CompuCephLink", "ExeFilePath", temp.PathOf("cceph"));
        ext->UpdateFile();
    }
    std::filesystem::create_directories(temp.PathOf("facad/bin"));
    std::filesystem::create_directories(temp.PathOf("facad/worklist"));
    std::filesystem::create_directories(temp.PathOf("facad/Plugins/Patient"));
    std::ofstream(temp.PathOf("facad/bin/Facad.exe")).put('\n');
    std::filesystem::copy_file(OB_ARGV_RECORDER, temp.PathOf("facad/Plugins/Patient/FacadPluginPatient.exe"));
    {
        const std::unique_ptr<TCustomIniFile> facad = ObSettingsMgr->OpenDbIni("facad", GROUP_FACADLINK);
        FacadSetPathSettings(*facad, {temp.PathOf("facad/bin/Facad.exe"), temp.PathOf("facad/worklist")});
        facad->UpdateFile();
    }
    std::filesystem::create_directories(temp.PathOf("cceph"));
    std::filesystem::copy_file(OB_ARGV_RECORDER, temp.PathOf("cceph/cceph.exe"));
    std::filesystem::create_directories(temp.PathOf("ceph/index"));
    std::filesystem::create_directories(temp.PathOf("ceph/patients"));
    std::filesystem::create_directories(PhaseLinkIniFolder());
    std::ofstream(PhaseLinkIniFolder() + "fyi.ini") << "[DIRECTORIES]\r\nPatients=" << temp.PathOf("ceph/patients")
                                                  << "\r\nIndex=" << temp.PathOf("ceph/index") << "\r\n";
    testing_support::TScopedEnv socketEnv("DEZUZOVOR_SOCKET", DezuzOvorWindowPath());
    testing_support::TScopedEnv logEnv("DEZUZOVOR_LOG", peerLog);
    testing_support::TScopedEnv exists("DEZUZOVOR_EXISTS", "1");
    const std::string record = temp.PathOf("record");
    testing_support::TScopedEnv recordEnv("OB_ARGV_RECORD", record);
    RestartProgram();
    OpenNewPatient("815");
    window->resize(1000, 700);
    const std::string picture = temp.PathOf("face.jpg");
    ASSERT_EQ(0, testing_support::RunToolCapture({"convert", "-size", "48x32", "gradient:red-blue", picture}).ExitCode);
    ImportThroughDialog(picture);
    ASSERT_TRUE(window->OpenPhoto(0, true, false, false));

    answer = mrYes;
    ExtensionItem("DezuzOvor new image")->trigger();
    const auto logged = [&] {
        std::ifstream in(peerLog);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    ProcessEventsUntil([&] { return logged().size() >= 3; }, std::chrono::seconds(20));
    // The new-image entry starts DezuzOvor without the open entry's "-nosplash".
    EXPECT_EQ((std::vector<std::string>{"start ", "DezuzOvorImageNewTrace 2 0", "DezuzOvorImageNewTrace 0 0"}), logged());
    testing_support::StopDezuzOvorPeer(DezuzOvorWindowPath());
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(nullptr, clipboard);
    const QByteArray dib = clipboard->data("DezuzOvorImageDib");
    ASSERT_GE(dib.size(), 40);
    EXPECT_EQ(48, DibWidth(dib.constData()));
    EXPECT_EQ(32, DibHeight(dib.constData()));
    EXPECT_EQ(24, reinterpret_cast<const TBitmapInfoHeader*>(dib.constData())->biBitCount);
    const QByteArray patient = clipboard->data("DezuzOvorImagePatData");
    ASSERT_EQ(8789, patient.size());
    EXPECT_EQ("Berg", std::string(patient.constData()));
    EXPECT_EQ("Anna", std::string(patient.constData() + 31));

    // Facad's plug-in gets the displayed picture, a colour photograph, under the image's number.
    ExtensionItem("Facad new image")->trigger();
    auto plugin = testing_support::WaitForProgramRecord(record);
    ASSERT_TRUE(plugin);
    ASSERT_GE(plugin->Arguments.size(), 5u);
    EXPECT_EQ((std::vector<std::string>{"-photo", "-im"}),
              std::vector<std::string>(plugin->Arguments.begin(), plugin->Arguments.begin() + 2));
    EXPECT_EQ("-imno", plugin->Arguments[3]);
    EXPECT_EQ(window->GetActiveImageWindow()->PhotoData()->GetDisplayId(), plugin->Arguments[4]);
    std::filesystem::remove(record);

    ExtensionItem("Compu-Ceph Pre-treatment image")->trigger();
    EXPECT_TRUE(boxes.size() == 1 && boxes[0].find("does not exist, create?") != std::string::npos) << FirstBox();
    const std::string phaseImage = temp.PathOf("ceph/patients/815/xray0.jpg");
    ASSERT_TRUE(std::filesystem::exists(phaseImage));
    std::ifstream in(phaseImage, std::ios::binary);
    const orbenta::testing::TPnm decoded = Djpeg(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(48, decoded.Width);
    EXPECT_EQ(32, decoded.Height);
    EXPECT_TRUE(std::filesystem::exists(temp.PathOf("ceph/patients/815/phase0.dat")));
    // The patient is opened in Compu-Ceph afterwards.
    EXPECT_TRUE(testing_support::WaitForProgramRecord(record));
}

}  // namespace
}  // namespace orbenta::window_flow_test
