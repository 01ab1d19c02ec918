// The client selection form, driven as a user would with QTest (offscreen), against a scripted
// HTTPS service and the link settings in a settings manager of the test's own: the computer's own
// client preselected, nothing sent without a choice, the entry's parameter choosing the request,
// and settings that cannot be used stopping everything before a request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/dentaldesktop/ThreeShapeDentalDesktopLink.h"
#include "cloud/dentaldesktop/ThreeShapeLinkForm.h"
#include "cloud/dentaldesktop/tests/ThreeShapeTestReplies.h"
#include "cloud/tests/support/ScriptedHttpsService.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/system/SessionData.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using cloud_test::TScriptedHttpsService;
using cloud_test::TTestCertificates;
using dental_desktop_test::StatusXml;
using dental_desktop_test::XmlReply;
using testing_support::MessageOf;

// Runs the whole entry point, RunThreeShapeLinkEntry, which loads the settings, fetches the client
// list, shows the form and sends the chosen request before it returns. Because the call does not
// return while the form is open, a test first hands its clicks to WhenFormShows, whose timer
// carries them out from inside the form's event loop. The posts recorded by the service then show
// what was sent. The link belongs to the program and is shared by the tests, so the fixture's
// destructor ends a request that is still running.
constexpr const char* FormListPath = "/DentalDesktop/WebService/GetAvailableClientList";
constexpr const char* FormPostPath = "/DentalDesktop/WebService/RequestProcessPatient";
constexpr const char* FormStatusPath = "/DentalDesktop/WebService/GetRequestStatusById";

// A client's ID is its position in Hosts, so the second host is client-1. Host names go into the
// XML as they are, and a name with special characters must be passed already escaped.
std::string ClientsXml(const std::vector<std::string>& Hosts)
{
    std::string xml = "<ArrayOfClientInfo>";
    for (size_t i = 0; i < Hosts.size(); ++i)
        xml += "<ClientInfo><ClientId>client-" + std::to_string(i) + "</ClientId><Hostname>" + Hosts[i] +
               "</Hostname><IsBusy>false</IsBusy><Modules/><OperatorName/></ClientInfo>";
    return xml + "</ArrayOfClientInfo>";
}

// Runs Step on the selection form once it is shown with Rows entries.
void WhenFormShows(size_t Rows, std::function<void(TThreeShapeLinkForm&)> Step)
{
    // The timer has to outlive this function, which returns before the form exists, so it is
    // created on the heap with the application as its parent.
    auto* timer = new QTimer(QApplication::instance());
    timer->setInterval(20);
    // Captures by value for the same reason. What Step itself refers to must live until the form
    // has been handled, which holds for locals of a test that then calls RunThreeShapeLinkEntry.
    QObject::connect(timer, &QTimer::timeout, [timer, Rows, Step] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<TThreeShapeLinkForm*>(widget);
            // Waiting for the expected number of rows as well as for visibility keeps Step from
            // running on a list that is not filled yet.
            if (form == nullptr || !form->isVisible() || static_cast<size_t>(form->AvailableClientsListbox->count()) != Rows)
                continue;
            // Stopped before Step runs, since its clicks may process events and a second timeout
            // would start Step again. The timer is deleted later because its own signal is being
            // handled here.
            timer->stop();
            timer->deleteLater();
            Step(*form);
            // Step may have closed the form, so the list of widgets must not be walked any
            // further.
            return;
        }
    });
    timer->start();
}

class ThreeShapeLinkFormTest : public ::testing::Test {
protected:
    ThreeShapeLinkFormTest()
    {
        testing::TestApp();
        // The entry point finds its settings through this global, which points to a member of the
        // fixture; the destructor clears it before that member goes.
        ObSettingsMgr = &settingsMgr;
        TMemIniFile ini(SettingsFile());
        ini.WriteString("Threeshape", "Server", "127.0.0.1");
        ini.WriteInteger("Threeshape", "Port", service.Port());
        ini.WriteString("Threeshape", "CaFile", certificates.CaFile());
        // The values are held in memory until this call writes them to the file, which is where
        // the settings manager's readers look.
        ini.UpdateFile();
        service.Script("POST", FormPostPath, XmlReply(200, ""));
        // Status 0 finishes a request, so the single poll in the destructor is enough to end one.
        service.Script("GET", FormStatusPath,
                       XmlReply(200, StatusXml(0)));
    }
    ~ThreeShapeLinkFormTest() override
    {
        // The program's link outlives the forms: end what a test started.
        TThreeShapeDentalDesktopLink& link = GetThreeShapeDentalDesktopLink("Orbenta", "");
        // A request left running would make the next test's request be refused. The service is a
        // member and still answers here, as members are destroyed after the destructor body.
        if (link.State() == TThreeShapeLinkState::Running) link.PollTimerTimer();
        ObSettingsMgr = nullptr;
    }

    std::string SettingsFile() const { return folder.PathOf(std::to_string(GROUP_OBINI_DEFCOMPUTER) + "_ext.ini"); }
    std::vector<cloud_test::TRecordedRequest> Posts() const { return service.Requests("POST", FormPostPath); }

    // The folder comes first because the settings manager is built on its path and the settings
    // file lies in it; the certificates likewise precede the service.
    testing_support::TTempFolder folder{"dd-form"};
    TSettingsMgrTestDouble settingsMgr{folder.Path().string()};
    TTestCertificates certificates;
    TScriptedHttpsService service{certificates};
    const TThreeShapeLinkPatient patient{"815", "Vera", "Vogel", "12-3", 0};
};

TEST_F(ThreeShapeLinkFormTest, OwnComputerIsPreselectedAndLinkSendsTheUpdate)
{
    const std::string own = UpperCase(SystemComputerName());
    // The own computer stands in the middle, so row 1 can result only from matching the name and
    // not from selecting the first or last row. The third name is escaped here and must appear in
    // the list as plain text with its angle brackets.
    service.Script("GET", FormListPath, XmlReply(200, ClientsXml({"elsewhere", own, "&lt;b&gt;third&lt;/b&gt;"})));
    std::vector<std::string> shown;
    WhenFormShows(3, [&](TThreeShapeLinkForm& form) {
        EXPECT_EQ("Select Threeshape client", form.windowTitle().toStdString());
        for (int i = 0; i < form.AvailableClientsListbox->count(); ++i)
            shown.push_back(form.AvailableClientsListbox->item(i)->text().toStdString());
        EXPECT_EQ(1, form.AvailableClientsListbox->currentRow());
        QTest::mouseClick(form.LinkBtn, Qt::LeftButton);
    });
    RunThreeShapeLinkEntry(nullptr, "patient", patient);
    EXPECT_EQ((std::vector<std::string>{"elsewhere", own, "<b>third</b>"}), shown);
    ASSERT_EQ(1u, Posts().size());
    EXPECT_NE(std::string::npos, Posts()[0].Body.find("<ClientId>client-1</ClientId>"));
    EXPECT_NE(std::string::npos, Posts()[0].Body.find("<RequestType>UpdatePatient</RequestType>"));
    EXPECT_NE(std::string::npos, Posts()[0].Body.find("<SSN>12-3</SSN>"));
    // The fixture's patient has the birth date 0, for which no element is sent.
    EXPECT_EQ(std::string::npos, Posts()[0].Body.find("DateOfBirth"));
}

TEST_F(ThreeShapeLinkFormTest, CaseEntryCreatesACaseForTheClientTheUserPicks)
{
    service.Script("GET", FormListPath, XmlReply(200, ClientsXml({"elsewhere", "scanner-room"})));
    WhenFormShows(2, [&](TThreeShapeLinkForm& form) {
        // Neither host is this computer, so nothing is preselected.
        EXPECT_EQ(-1, form.AvailableClientsListbox->currentRow());
        // Link without a choice does nothing; a click on an entry chooses it.
        QTest::mouseClick(form.LinkBtn, Qt::LeftButton);
        // The form has to stay open, or the user could not make the choice that was missing.
        EXPECT_TRUE(form.isVisible());
        QListWidgetItem* item = form.AvailableClientsListbox->item(1);
        // The click goes to the viewport because visualItemRect gives the entry's position in
        // viewport coordinates.
        QTest::mouseClick(form.AvailableClientsListbox->viewport(), Qt::LeftButton, {},
                          form.AvailableClientsListbox->visualItemRect(item).center());
        QTest::mouseClick(form.LinkBtn, Qt::LeftButton);
    });
    // The mixed case shows that the parameter is compared without regard to upper and lower case.
    RunThreeShapeLinkEntry(nullptr, "CaSe", patient);
    ASSERT_EQ(1u, Posts().size());
    EXPECT_NE(std::string::npos, Posts()[0].Body.find("<ClientId>client-1</ClientId>"));
    EXPECT_NE(std::string::npos, Posts()[0].Body.find("<RequestType>CreateCase</RequestType>"));
}

TEST_F(ThreeShapeLinkFormTest, ClosingTheFormWithoutAChoiceSendsNothing)
{
    // The own computer is preselected here, so a client is chosen when Escape is pressed; closing
    // the form must still not send to it.
    service.Script("GET", FormListPath, XmlReply(200, ClientsXml({UpperCase(SystemComputerName())})));
    WhenFormShows(1, [](TThreeShapeLinkForm& form) { QTest::keyClick(&form, Qt::Key_Escape); });
    RunThreeShapeLinkEntry(nullptr, "case", patient);
    EXPECT_TRUE(Posts().empty());
    EXPECT_EQ(TThreeShapeLinkState::Idle, GetThreeShapeDentalDesktopLink("Orbenta", "").State());
}

// Settings the service cannot be used with stop the form before any request, the error reaching
// the caller; the client list's own failure does the same.
TEST_F(ThreeShapeLinkFormTest, UnusableSettingsOrListFailuresReachTheCaller)
{
    {
        TMemIniFile ini(SettingsFile());
        // Sealed for the right destination, so it can be read back and fails on its length alone:
        // 11 characters, one short of the limit.
        ini.WriteString("Threeshape", "PasswordEnc",
                        EncipherSecretFor(TSettingKeyKind::ThreeShape, "elevenchars",
                                          ServiceSecretDestination("127.0.0.1", service.Port(), certificates.CaFile())));
        ini.UpdateFile();
    }
    EXPECT_EQ("Three shape password must be at lease 12 characters long",
              MessageOf([&] { RunThreeShapeLinkEntry(nullptr, "patient", patient); }));
    // Not even the client list was asked for, so the settings are checked before the first contact
    // with the service.
    EXPECT_TRUE(service.Requests().empty());
    {
        TMemIniFile ini(SettingsFile());
        ini.WriteString("Threeshape", "PasswordEnc", "");
        ini.UpdateFile();
    }
    service.Script("GET", FormListPath, XmlReply(503));
    // No step is prepared for a form here, as the error must arrive before one waits for the user.
    EXPECT_EQ("HTTP/1.1 503 Service Unavailable", MessageOf([&] { RunThreeShapeLinkEntry(nullptr, "patient", patient); }));
    EXPECT_TRUE(Posts().empty());
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(nullptr, dynamic_cast<TThreeShapeLinkForm*>(widget)) << "the form is gone";
}

}  // namespace
}  // namespace orbenta
