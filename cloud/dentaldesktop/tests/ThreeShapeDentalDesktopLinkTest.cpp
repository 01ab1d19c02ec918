// The Dental Desktop link against a scripted HTTPS service: one request at a time, the status
// codes it acts on (106 sends an update again once as a new patient), every failure ending the
// request so that the next can start, the poll timer showing its errors, and the settings it
// takes (the password sealed at rest).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cloud/dentaldesktop/ThreeShapeDentalDesktopLink.h"
#include "cloud/dentaldesktop/tests/ThreeShapeTestReplies.h"
#include "cloud/tests/support/ScriptedHttpsService.h"
#include "foundation/settings/SettingCrypt.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/Base64.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using cloud_test::TRecordedRequest;
using cloud_test::TScriptedHttpsService;
using cloud_test::TScriptedReply;
using cloud_test::TTestCertificates;
using dental_desktop_test::StatusXml;
using dental_desktop_test::XmlReply;
using testing_support::MessageOf;

// Drives the link by hand. A test scripts the service's replies, starts a request with
// UpdatePatient or CreateCase, which posts at once, and then calls PollTimerTimer itself instead
// of waiting for the timer. Such a call fetches the status once and leaves the request running,
// sends it again or ends it. The outcome is read from the link's state, its timer and the requests
// the service recorded. Replies of one path are used in the order they were scripted and the last
// one repeats, so a single POST reply serves several sends.
constexpr const char* PostPath = "/DentalDesktop/WebService/RequestProcessPatient";
constexpr const char* StatusPath = "/DentalDesktop/WebService/GetRequestStatusById";
constexpr const char* StillRunning = "3Shape Dental Desktop link: previous request is still running";

// The HTTP status is 200 whatever Code is, because the outcome of a request travels inside the
// XML. A Code of 106 thus reaches the link as a readable reply and not as a failed call.
TScriptedReply StatusReply(int Code, const std::string& Description = "")
{
    return XmlReply(200, StatusXml(Code, Description));
}

// The value of an XML element of a posted body.
std::string ElementOf(const std::string& Body, const std::string& Name)
{
    // A plain text search for the first exact opening tag, so an element with attributes is not
    // found. With Name RequestId and a body that starts with that element holding {A}, start is 0
    // and end is 14; the text begins at 0 + 9 + 2 = 11 and is 14 - 0 - 9 - 2 = 3 characters long.
    const size_t start = Body.find("<" + Name + ">");
    const size_t end = Body.find("</" + Name + ">");
    // A visible marker instead of an empty string lets a test tell an element that was left out
    // from one that is there but empty.
    if (start == std::string::npos || end == std::string::npos) return "<none>";
    return Body.substr(start + Name.size() + 2, end - start - Name.size() - 2);
}

// Members are built in the order they are declared: the service needs the certificates, and the
// constructor body needs the service's port. The link comes last and is therefore destroyed first,
// while the service it points to still exists.
class ThreeShapeDentalDesktopLinkTest : public ::testing::Test {
protected:
    ThreeShapeDentalDesktopLinkTest()
    {
        testing::TestApp();
        link.Service().Host = "127.0.0.1";
        link.Service().Port = service.Port();
        // The scripted service's certificate comes from the test's own CA, so without this file
        // the connection would be refused.
        link.Service().SetCaFile(certificates.CaFile());
        service.Script("POST", PostPath, XmlReply(200));
    }

    // The birth date is set here and is 0 in CreateCase, so the two helpers also cover a request
    // with and one without the DateOfBirth element.
    void UpdatePatient() { link.UpdatePatient("client-1", "815", "Vera", "Vogel", "", EncodeDate(1975, 1, 2)); }
    void CreateCase() { link.CreateCase("client-1", "815", "Vera", "Vogel", "", 0); }
    // Returns a fresh copy of what has been recorded so far, so it has to be called again after a
    // further send.
    std::vector<TRecordedRequest> Posts() const { return service.Requests("POST", PostPath); }
    std::vector<TRecordedRequest> StatusQueries() const { return service.Requests("GET", StatusPath); }
    bool Running() const { return link.State() == TThreeShapeLinkState::Running; }

    TTestCertificates certificates;
    TScriptedHttpsService service{certificates};
    TThreeShapeDentalDesktopLink link{"Orbenta", "2025.1"};
};

TEST_F(ThreeShapeDentalDesktopLinkTest, UnknownPatientIsCreatedOnceWithANewRequestId)
{
    // One reply for each of the three polls below. The order matters: still running, then unknown
    // patient, then finished.
    service.Script("GET", StatusPath, StatusReply(-1));
    service.Script("GET", StatusPath, StatusReply(106, "Patient not found"));
    service.Script("GET", StatusPath, StatusReply(0));
    UpdatePatient();
    EXPECT_TRUE(Running());
    EXPECT_TRUE(link.IsPollTimerActive());
    ASSERT_EQ(1u, Posts().size());
    const std::string first = ElementOf(Posts()[0].Body, "RequestId");
    EXPECT_TRUE(TGUID::TryParse(first).has_value()) << first;
    EXPECT_EQ("UpdatePatient", ElementOf(Posts()[0].Body, "RequestType"));
    EXPECT_EQ("1975-01-02", ElementOf(Posts()[0].Body, "DateOfBirth"));

    // A poll that finds the request in progress changes nothing: no second send, and the timer
    // stays on for the next poll.
    link.PollTimerTimer();  // -1: still in progress
    EXPECT_TRUE(Running());
    EXPECT_TRUE(link.IsPollTimerActive());
    EXPECT_EQ(1u, Posts().size());

    // The status query and the new send happen within this one call, so the second post is already
    // recorded when it returns.
    link.PollTimerTimer();  // 106: sent again as a new patient
    ASSERT_EQ(2u, Posts().size());
    const std::string second = ElementOf(Posts()[1].Body, "RequestId");
    EXPECT_EQ("CreatePatient", ElementOf(Posts()[1].Body, "RequestType"));
    EXPECT_TRUE(TGUID::TryParse(second).has_value()) << second;
    // The new send needs an ID of its own, as the following polls would otherwise ask for the
    // request that has already failed with 106.
    EXPECT_NE(first, second);
    // The whole Patient element is compared, so the new patient is created from the same data the
    // update carried.
    EXPECT_EQ(ElementOf(Posts()[0].Body, "Patient"), ElementOf(Posts()[1].Body, "Patient"));
    EXPECT_TRUE(link.IsPollTimerActive());

    link.PollTimerTimer();  // 0: finished
    EXPECT_FALSE(Running());
    EXPECT_FALSE(link.IsPollTimerActive());
    const std::vector<TRecordedRequest> queries = StatusQueries();
    ASSERT_EQ(3u, queries.size());
    const std::string query = std::string(StatusPath) + "?id=";
    // The ID is a GUID in braces, 38 characters long. The braces are percent-encoded in the
    // address, so substr(1, 36) takes what lies between them. Query 1 still asks for the first ID
    // and query 2 for the second.
    EXPECT_EQ(query + "%7B" + first.substr(1, 36) + "%7D", queries[1].Target);
    EXPECT_EQ(query + "%7B" + second.substr(1, 36) + "%7D", queries[2].Target);
}

TEST_F(ThreeShapeDentalDesktopLinkTest, StatusCodesEndOrFailTheRequest)
{
    struct TCase {
        bool Update;
        int Code;
        std::string Message;  // empty: finished without an error
    };
    // The description is sent with the good codes 0 and 4 too, so it is the code that decides
    // about an error. The row with 106 belongs to a case, which is not sent again, and -2 shows
    // that of the negative codes not all mean in progress.
    const std::vector<TCase> cases{
        {true, 0, ""},
        {false, 4, ""},
        {false, 7, "3Shape Dental Desktop link: Error 7 executing request.\r\n\r\nScanner offline"},
        {false, 106, "3Shape Dental Desktop link: Error 106 executing request.\r\n\r\nScanner offline"},
        {true, -2, "3Shape Dental Desktop link: Error -2 executing request.\r\n\r\nScanner offline"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        // A new service for each row starts with an empty record, so the count of posts below is
        // that of this row alone. The link is the same throughout: a row that left it running
        // would make the next one fail.
        TScriptedHttpsService peer{certificates};
        peer.Script("POST", PostPath, XmlReply(200));
        peer.Script("GET", StatusPath, StatusReply(c.Code, "Scanner offline"));
        // Only the port changes; host and CA file stay valid because all the services share the
        // fixture's certificates.
        link.Service().Port = peer.Port();
        c.Update ? UpdatePatient() : CreateCase();
        const std::string message = c.Message.empty() ? "<no exception>" : c.Message;
        EXPECT_EQ(message, MessageOf([&] { link.PollTimerTimer(); }));
        EXPECT_FALSE(Running());
        EXPECT_FALSE(link.IsPollTimerActive());
        EXPECT_EQ(1u, peer.Requests("POST", PostPath).size()) << "only an update is sent again";
    }
}

TEST_F(ThreeShapeDentalDesktopLinkTest, SecondUnknownPatientEndsTheRequestWithTheError)
{
    // This one reply answers both polls. The first 106 turns the update into a new patient; the
    // second meets a request that is no longer an update and becomes the error.
    service.Script("GET", StatusPath, StatusReply(106, "unknown"));
    UpdatePatient();
    link.PollTimerTimer();
    EXPECT_EQ(2u, Posts().size());
    EXPECT_EQ("3Shape Dental Desktop link: Error 106 executing request.\r\n\r\nunknown",
              MessageOf([&] { link.PollTimerTimer(); }));
    EXPECT_FALSE(Running());
    EXPECT_FALSE(link.IsPollTimerActive());
    // Still two posts: the second 106 did not lead to a third send.
    EXPECT_EQ(2u, Posts().size());
    // Idle again: the next request goes out.
    CreateCase();
    EXPECT_EQ(3u, Posts().size());
}

// Whatever fails while polling (the status cannot be fetched or read, the new patient cannot be
// sent) ends the request with the error, so the next request is not refused as still running.
TEST_F(ThreeShapeDentalDesktopLinkTest, FailedPollEndsTheRequest)
{
    struct TCase {
        const char* Name;
        TScriptedReply Status;
        TScriptedReply Resend;
        std::string Message;
    };
    // Kept out of the table because the text of a broken connection is the transport's own; the
    // test below checks the exception type instead.
    TScriptedReply cut;
    cut.CutConnection = true;
    // Resend matters in the last row alone, where the status is 106 and the poll sends again. The
    // other rows fail at the status and never get that far.
    const std::vector<TCase> cases{
        {"server error", XmlReply(500, "<Fault><Reason><Text>database down</Text></Reason></Fault>"), XmlReply(200),
         "HTTP/1.1 500 Internal Server Error\r\n\r\ndatabase down"},
        {"unreadable", XmlReply(200, "<RequestStatus/>"), XmlReply(200), "Missing node /RequestId"},
        {"re-send refused", StatusReply(106), XmlReply(403, "no"), "HTTP/1.1 403 Forbidden\r\n\r\nno"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedHttpsService peer{certificates};
        peer.Script("POST", PostPath, XmlReply(200));
        // Must be scripted after the 200: the first reply accepts the update, the second answers
        // the new send made during the poll.
        peer.Script("POST", PostPath, c.Resend);
        peer.Script("GET", StatusPath, c.Status);
        link.Service().Port = peer.Port();
        UpdatePatient();
        EXPECT_EQ(c.Message, MessageOf([&] { link.PollTimerTimer(); }));
        EXPECT_FALSE(Running());
        EXPECT_FALSE(link.IsPollTimerActive());
    }
    // A cut connection raises the transport's error and ends the request too.
    TScriptedHttpsService peer{certificates};
    peer.Script("POST", PostPath, XmlReply(200));
    peer.Script("GET", StatusPath, cut);
    // The last service of the loop is gone by now, so the link has to be pointed at this one
    // before it sends.
    link.Service().Port = peer.Port();
    UpdatePatient();
    EXPECT_THROW(link.PollTimerTimer(), EHttpRequestError);
    EXPECT_FALSE(Running());
    // The same call again proves the link is idle: had the cut connection left the request
    // running, this would throw.
    UpdatePatient();
    EXPECT_TRUE(Running());
}

TEST_F(ThreeShapeDentalDesktopLinkTest, OneRequestAtATimeAndBadArgumentsSendNothing)
{
    EXPECT_EQ("3Shape Dental Desktop link: client ID must be set",
              MessageOf([&] { link.CreateCase("", "815", "", "", "", 0); }));
    EXPECT_EQ("3Shape Dental Desktop link: patient ID must be set",
              MessageOf([&] { link.UpdatePatient("c", "", "", "", "", 0); }));
    EXPECT_TRUE(Posts().empty());
    EXPECT_FALSE(Running());

    service.Script("GET", StatusPath, StatusReply(-1));
    CreateCase();
    // A copy taken before the refused calls, to show below that none of them replaced the ID the
    // polls ask for.
    const std::string id = link.Request().RequestId;
    EXPECT_EQ(StillRunning, MessageOf([&] { CreateCase(); }));
    EXPECT_EQ(StillRunning, MessageOf([&] { UpdatePatient(); }));
    // An update while running is refused before its arguments are looked at.
    EXPECT_EQ(StillRunning, MessageOf([&] { link.UpdatePatient("", "", "", "", "", 0); }));
    // CreateCase checks its arguments before the running request, the reverse of UpdatePatient
    // above, so the client ID is what it complains about.
    EXPECT_EQ("3Shape Dental Desktop link: client ID must be set",
              MessageOf([&] { link.CreateCase("", "815", "", "", "", 0); }));
    // The running request goes on untouched.
    EXPECT_EQ(1u, Posts().size());
    EXPECT_EQ(id, link.Request().RequestId);
    EXPECT_EQ("CreateCase", ElementOf(Posts()[0].Body, "RequestType"));
    // A birth date of 0 means none is known, and the element is left out instead of carrying a
    // made-up date.
    EXPECT_EQ("<none>", ElementOf(Posts()[0].Body, "DateOfBirth"));
    EXPECT_EQ("<none>", ElementOf(Posts()[0].Body, "CaseId"));
    EXPECT_TRUE(Running());
    EXPECT_TRUE(link.IsPollTimerActive());
}

TEST_F(ThreeShapeDentalDesktopLinkTest, FailedSendLeavesTheLinkIdle)
{
    TScriptedHttpsService peer{certificates};
    // The first send fails and the second succeeds, so the same UpdatePatient call can show both
    // the error and the recovery.
    peer.Script("POST", PostPath, XmlReply(500, "<Fault><Reason><Text>later</Text></Reason></Fault>"));
    peer.Script("POST", PostPath, XmlReply(200));
    link.Service().Port = peer.Port();
    EXPECT_EQ("HTTP/1.1 500 Internal Server Error\r\n\r\nlater", MessageOf([&] { UpdatePatient(); }));
    EXPECT_FALSE(Running());
    // A send that failed must not leave the timer on, as there is no accepted request to ask
    // about.
    EXPECT_FALSE(link.IsPollTimerActive());
    UpdatePatient();
    EXPECT_TRUE(Running());
}

// The timer itself polls every 2 s and shows an error it meets as the program shows errors.
TEST_F(ThreeShapeDentalDesktopLinkTest, PollTimerFetchesTheStatusAndShowsItsError)
{
    // Records what the program logs. Called directly, PollTimerTimer throws to its caller; run by
    // the timer, the same error arrives here.
    TCoreTestDouble core;
    service.Script("GET", StatusPath, StatusReply(-1));
    service.Script("GET", StatusPath, StatusReply(13, "Scan aborted"));
    CreateCase();
    // Two polls at 2 s each take about 4 s; the 60 s are an upper limit for a slow machine. The
    // events must be processed here, or the timer would not fire at all.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !Running(); }, std::chrono::seconds(60)));
    EXPECT_EQ(2u, StatusQueries().size());
    // Comparing the whole list also shows that the error was reported once and not again by a
    // later poll.
    EXPECT_EQ(std::vector<std::string>{"3Shape Dental Desktop link: Error 13 executing request.\r\n\r\nScan aborted"},
              core.LogsAt(3));
    EXPECT_FALSE(link.IsPollTimerActive());
}

TEST(ThreeShapeLinkSettingsTest, SettingsConfigureTheServiceAndTheirLengthRulesApply)
{
    testing::TestApp();
    TTestCertificates certificates;
    TScriptedHttpsService service{certificates};
    // Scripted below /dd, so the call further down succeeds only if BaseUrl was taken over from
    // the settings.
    service.Script("GET", "/dd/GetAvailableClientList", XmlReply(200, "<ArrayOfClientInfo/>"));
    testing_support::TTempFolder folder("dd-settings");
    TMemIniFile ini(folder.PathOf("ext.ini"));
    ini.WriteString("Threeshape", "Server", "127.0.0.1");
    ini.WriteInteger("Threeshape", "Port", service.Port());
    ini.WriteString("Threeshape", "BaseUrl", "/dd");
    ini.WriteString("Threeshape", "CaFile", certificates.CaFile());
    ini.WriteString("Threeshape", "User", "practice");
    // Built from the same server, port and CA file as the settings above. The password is sealed
    // for this destination and can be read back only while the settings still name it.
    const std::string destination = ServiceSecretDestination("127.0.0.1", service.Port(), certificates.CaFile());
    ini.WriteString("Threeshape", "PasswordEnc", EncipherSecretFor(TSettingKeyKind::ThreeShape, "a sealed password", destination));
    TThreeShapeDentalDesktopLink link{"Orbenta", "1"};
    link.ApplySettings(ini);
    link.GetAvailableClients();
    EXPECT_EQ("Basic " + EncodeBase64("practice:a sealed password"), service.Requests().back().Header("Authorization"));
    EXPECT_EQ(std::string::npos, ini.ReadString("Threeshape", "PasswordEnc", "").find("sealed"));

    // Sealed for the service it goes to: another server, or a password an earlier version stored
    // without its server, is not sent but typed again.
    const size_t sent = service.Requests().size();
    // The same machine under another name is still another destination, so the stored password is
    // refused.
    ini.WriteString("Threeshape", "Server", "localhost");
    EXPECT_EQ("The stored secret cannot be read: it was changed or enciphered with another key.",
              MessageOf([&] { link.ApplySettings(ini); }));
    // The right server again, so that the next error can come only from how the password is
    // stored.
    ini.WriteString("Threeshape", "Server", "127.0.0.1");
    ini.WriteString("Threeshape", "PasswordEnc",
                    EncryptSettingString("{72D9B0E5-1F6C-4A3B-9D84-E6C1A5F0B328}", "an older password"));
    EXPECT_EQ("The stored secret was stored without the server it is for and must be entered again.",
              MessageOf([&] { link.ApplySettings(ini); }));
    EXPECT_EQ(sent, service.Requests().size());

    // Sealed correctly, so it is read back and then fails the length rule: 5 characters where 12
    // are needed.
    ini.WriteString("Threeshape", "PasswordEnc", EncipherSecretFor(TSettingKeyKind::ThreeShape, "short", destination));
    EXPECT_EQ("Three shape password must be at lease 12 characters long", MessageOf([&] { link.ApplySettings(ini); }));
    // The stored password is still too short, yet the user name's error appears: the name, 5
    // characters where 6 are needed, is checked first.
    ini.WriteString("Threeshape", "User", "five5");
    EXPECT_EQ("Three shape username must be at lease 6 characters long", MessageOf([&] { link.ApplySettings(ini); }));
}

}  // namespace
}  // namespace orbenta
