// The Dental Desktop web service's client against a scripted HTTPS service in the test process:
// the addresses, headers and bytes of each call, the replies it reads, the errors of failed
// replies with the service's fault text, the credential rules and a certificate it must refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/dentaldesktop/ThreeShapeWebService.h"
#include "cloud/dentaldesktop/ThreeShapeXmlConvertor.h"
#include "cloud/dentaldesktop/tests/ThreeShapeTestReplies.h"
#include "cloud/tests/support/ScriptedHttpsService.h"
#include "foundation/util/Base64.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using cloud_test::TRecordedRequest;
using cloud_test::TScriptedHttpsService;
using cloud_test::TServerCertificate;
using cloud_test::TTestCertificates;
using dental_desktop_test::StatusXml;
using dental_desktop_test::XmlReply;
using testing_support::MessageOf;

// Calls the web service client directly, without the link or its timer, and compares both sides of
// each exchange: what the service recorded and what the caller got back. A good reply is read into
// an object the caller owns. A refused status or connection raises EHttpRequestError, and a reply
// of status 200 whose XML does not fit raises EThreeShapeXmlError. The fixture points the client
// at the scripted service and makes it trust the test's CA; the credentials are left unset unless
// a test sets them.
constexpr const char* Prefix = "/DentalDesktop/WebService";

class ThreeShapeWebServiceTest : public ::testing::Test {
protected:
    ThreeShapeWebServiceTest()
    {
        web.Host = "127.0.0.1";
        web.Port = service.Port();
        web.SetCaFile(certificates.CaFile());
    }

    std::string Path(const std::string& Call) const { return std::string(Prefix) + Call; }

    // The order of declaration matters: the service is built from the certificates, and the
    // constructor body reads its port.
    TTestCertificates certificates;
    TScriptedHttpsService service{certificates};
    TThreeShapeWebService web{"Orbenta", "2025.1"};
};

TEST_F(ThreeShapeWebServiceTest, ClientListIsFetchedWithTheProgramAndTheDefaultUser)
{
    service.Script("GET", Path("/GetAvailableClientList"),
                   XmlReply(200, "<ArrayOfClientInfo><ClientInfo><ClientId>c1</ClientId><Hostname>ws1</Hostname><IsBusy>false"
                                 "</IsBusy><Modules/><OperatorName/></ClientInfo></ArrayOfClientInfo>"));
    const std::unique_ptr<TClientInfoList> list = web.GetAvailableClientList();
    ASSERT_EQ(1u, list->GetCount());
    EXPECT_EQ("c1", list->GetItem(0).ClientId);
    const std::vector<TRecordedRequest> requests = service.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("GET", requests[0].Method);
    EXPECT_EQ("/DentalDesktop/WebService/GetAvailableClientList", requests[0].Target);
    EXPECT_EQ("Orbenta/2025.1", requests[0].Header("User-Agent"));
    // With no credentials set, the client sends a default user name with nothing after the colon.
    // This differs from credentials that were explicitly cleared, which are not sent at all.
    EXPECT_EQ("Basic " + EncodeBase64("Default user:"), requests[0].Header("Authorization"));
}

TEST_F(ThreeShapeWebServiceTest, RequestIsPostedAsItsXmlBytesWithTheConfiguredCredentials)
{
    // Replaces the default prefix, so the call goes to /dd/RequestProcessPatient.
    web.PathPrefix = "/dd";
    web.SetUserName("scanner");
    // Holds a character of two UTF-8 bytes, to show below that the header encodes these bytes
    // unchanged.
    web.SetPassword("p\xC3\xA4ssword-long");
    // For this call the status 200 is the whole answer; a client that tried to read the body as
    // XML would fail here.
    service.Script("POST", "/dd/RequestProcessPatient", XmlReply(200, "ignored, not XML"));
    TProcessPatientRequest request;
    request.ClientId = "c1";
    request.Patient.PatientId = "815";
    request.Patient.FirstName = "\xC3\x89mile";
    request.RequestId = "{A}";
    request.RequestType = TThreeShapeRequestType::CreateCase;
    web.RequestProcessPatient(request);

    const std::vector<TRecordedRequest> posts = service.Requests("POST", "/dd/RequestProcessPatient");
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ(TThreeShapeXmlConvertor().ProcessPatientRequestXml(request), posts[0].Body);
    // The comparison above would also pass if the convertor itself wrote the name wrongly, so the
    // UTF-8 bytes are checked on their own.
    EXPECT_NE(std::string::npos, posts[0].Body.find("<FirstName>\xC3\x89mile</FirstName>"));
    EXPECT_EQ("application/xml", posts[0].Header("Content-Type"));
    EXPECT_EQ("application/xml", posts[0].Header("Accept"));
    EXPECT_EQ("Basic " + EncodeBase64("scanner:p\xC3\xA4ssword-long"), posts[0].Header("Authorization"));
}

TEST_F(ThreeShapeWebServiceTest, StatusIsAskedForWithTheRequestIdEncoded)
{
    service.Script("GET", Path("/GetRequestStatusById"), XmlReply(200, StatusXml(-1, "running")));
    // The ID contains characters with a meaning in an address: an unencoded & would start another
    // parameter. The scripted reply names the request r and is accepted all the same, so the ID in
    // a reply is not compared with the one asked for.
    const std::unique_ptr<TRequestStatus> status = web.GetRequestStatusById("{6F96-19FF} &=?/\xC3\xA9");
    EXPECT_EQ(-1, status->StatusCode);
    EXPECT_EQ("running", status->StatusDescription);
    const std::vector<TRecordedRequest> gets = service.Requests("GET", Path("/GetRequestStatusById"));
    ASSERT_EQ(1u, gets.size());
    // A space becomes %20 and not a plus sign, the two bytes of the last character are encoded one
    // by one, and the hyphen stays as it is.
    EXPECT_EQ(Path("/GetRequestStatusById?id=%7B6F96-19FF%7D%20%26%3D%3F%2F%C3%A9"), gets[0].Target);
}

// A failed status or request carries the service's account: the Reason/Text of a fault, else the
// body as indented XML, else the body as it came; the client list keeps the status line alone.
TEST_F(ThreeShapeWebServiceTest, FailedRepliesCarryTheStatusLineAndTheServicesFaultText)
{
    // The elements are in a default namespace, as the fault's Reason and Text must be found there
    // too.
    const std::string fault =
        "<Fault xmlns=\"http://schemas.microsoft.com/ws/2005/05/envelope/none\"><Code><Value>Sender</Value></Code>"
        "<Reason><Text xml:lang=\"en-US\">Unknown client 'c9'</Text></Reason></Fault>";
    // Each path answers its replies in this order.
    service.Script("POST", Path("/RequestProcessPatient"), XmlReply(400, fault));
    service.Script("POST", Path("/RequestProcessPatient"), XmlReply(404, ""));
    // XML without a Reason, so the error shows the whole document, indented by two spaces.
    service.Script("GET", Path("/GetRequestStatusById"), XmlReply(500, "<Error><Code>7</Code></Error>"));
    service.Script("GET", Path("/GetRequestStatusById"), XmlReply(503, "busy, try later"));
    service.Script("GET", Path("/GetAvailableClientList"), XmlReply(401, fault));
    service.Script("GET", Path("/GetAvailableClientList"), XmlReply(204, ""));

    // Left with its default values, since the replies alone decide the outcome of these calls.
    TProcessPatientRequest request;
    EXPECT_EQ("HTTP/1.1 400 Bad Request\r\n\r\nUnknown client 'c9'",
              MessageOf<EHttpRequestError>([&] { web.RequestProcessPatient(request); }));
    EXPECT_EQ("HTTP/1.1 500 Internal Server Error\r\n\r\n<Error>\n  <Code>7</Code>\n</Error>\n",
              MessageOf<EHttpRequestError>([&] { web.GetRequestStatusById("r"); }));
    // The body is the same fault as in the 400 reply above, yet its text is not part of this
    // message.
    EXPECT_EQ("HTTP/1.1 401 Unauthorized", MessageOf<EHttpRequestError>([&] { web.GetAvailableClientList(); }));

    // A body that is not XML keeps the status line in front of it; an empty one leaves it alone.
    EXPECT_EQ("HTTP/1.1 503 Service Unavailable\r\n\r\nbusy, try later",
              MessageOf<EHttpRequestError>([&] { web.GetRequestStatusById("r"); }));
    EXPECT_EQ("HTTP/1.1 404 Not Found", MessageOf<EHttpRequestError>([&] { web.RequestProcessPatient(request); }));

    // Another success status than 200 is not accepted either.
    EXPECT_EQ("HTTP/1.1 204 No Content", MessageOf<EHttpRequestError>([&] { web.GetAvailableClientList(); }));
}

TEST_F(ThreeShapeWebServiceTest, ReplyThatDoesNotReadFailsTheCall)
{
    // The HTTP call succeeds with 200 and the error comes from reading the body, hence the other
    // exception type. A client entry without its ID fails the whole list instead of being skipped.
    service.Script("GET", Path("/GetAvailableClientList"), XmlReply(200, "<ArrayOfClientInfo><ClientInfo/></ArrayOfClientInfo>"));
    EXPECT_EQ("Missing node /ArrayOfClientInfo/ClientId", MessageOf<EThreeShapeXmlError>([&] { web.GetAvailableClientList(); }));
    service.Script("GET", Path("/GetRequestStatusById"), XmlReply(200, "<html>ok</html>"));
    EXPECT_EQ("Xml node 'html' (/) has wrong name (expected: 'RequestStatus')",
              MessageOf<EThreeShapeXmlError>([&] { web.GetRequestStatusById("r"); }));
}

TEST_F(ThreeShapeWebServiceTest, CredentialsBelowTheirLengthsAreRefusedAndKeepTheOldValue)
{
    struct TCase {
        std::string Text;
        bool User;
        std::string Message;
    };
    // The values lie on both sides of each limit: 5 and 6 characters for the user name, 11 and 12
    // for the password. The rows share one client and their order counts, because the empty value
    // that ends each group is what the check after the loop relies on.
    const std::vector<TCase> cases{
        {"abcde", true, "Three shape username must be at lease 6 characters long"},
        {"a", true, "Three shape username must be at lease 6 characters long"},
        {"abcdef", true, "<no exception>"},
        {"", true, "<no exception>"},
        {"abcdefghijk", false, "Three shape password must be at lease 12 characters long"},
        {"x", false, "Three shape password must be at lease 12 characters long"},
        {"abcdefghijkl", false, "<no exception>"},
        {"", false, "<no exception>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Message, MessageOf([&] { c.User ? web.SetUserName(c.Text) : web.SetPassword(c.Text); }));
    }
    // The last accepted values were empty: no credentials at all go out.
    service.Script("GET", Path("/GetAvailableClientList"), XmlReply(200, "<ArrayOfClientInfo/>"));
    web.GetAvailableClientList();
    // The header is missing altogether, not sent with an empty name and password.
    EXPECT_FALSE(service.Requests().back().HasHeader("Authorization"));
    // A refused password leaves the accepted one in use.
    web.SetPassword("twelve-chars");
    EXPECT_ANY_THROW(web.SetPassword("short"));
    web.GetAvailableClientList();
    // A password alone is enough for the header to be sent; the cleared user name leaves nothing
    // in front of the colon.
    EXPECT_EQ("Basic " + EncodeBase64(":twelve-chars"), service.Requests().back().Header("Authorization"));
}

// The password goes only to a service whose certificate the CA file or the system vouches for.
TEST(ThreeShapeWebServiceTlsTest, UntrustedCertificatesAreRefusedBeforeAnythingIsSent)
{
    TTestCertificates certificates;
    // One certificate comes from a CA the client does not know, the other is made out to a
    // different host. The client must check both the issuer and the name, and either failure must
    // be enough.
    for (TServerCertificate which : {TServerCertificate::UnknownCa, TServerCertificate::OtherHostName}) {
        TScriptedHttpsService service{certificates, which};
        TThreeShapeWebService web{"Orbenta", "1"};
        web.Host = "127.0.0.1";
        web.Port = service.Port();
        web.SetCaFile(certificates.CaFile());
        // Gives the client something secret to send, so that the empty record below has a meaning.
        web.SetPassword("a-long-password");
        EXPECT_THROW(web.GetAvailableClientList(), EHttpRequestError);
        // The connection fails while it is being set up, so no request, and with it no
        // Authorization header, has reached the service.
        EXPECT_TRUE(service.Requests().empty());
    }
}

}  // namespace
}  // namespace orbenta
