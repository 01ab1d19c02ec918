// The client of the osteoporosis-analysis service against a scripted HTTPS service in the test
// process: addresses, the accepted status of each call, the request bodies (judged by jq) and
// headers, the download of an analysis image, the checks of a new analysis before anything is
// sent, and certificates that must be refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cloud/rovuduze/RovuduzeApi.h"
#include "cloud/rovuduze/RovuduzeApiData.h"
#include "cloud/rovuduze/RovuduzeApiLink.h"
#include "cloud/rovuduze/tests/RovuduzeTestSupport.h"
#include "cloud/tests/support/ScriptedHttpsService.h"
#include "foundation/util/Base64.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using cloud_test::TRecordedRequest;
using cloud_test::TScriptedHttpsService;
using cloud_test::TScriptedReply;
using cloud_test::TServerCertificate;
using cloud_test::TTestCertificates;
using testing_support::MessageOf;
using testing_support::RunToolCapture;
using rovuduze_test::Bytes;
using rovuduze_test::Jq;
using rovuduze_test::Reply;

using rovuduze_test::AnalysesPath;




// Gives each test its own certificates, scripted service and a link configured for them. The order
// of the members matters: the service is built from the certificates, the constructor's body needs
// the service's port, and the link is destroyed before the service it talks to.
class RovuduzeApiTest : public ::testing::Test {
protected:
    RovuduzeApiTest()
    {
        Configure(link);
    }
    void Configure(TRovuduzeApiLink& Link)
    {
        TRovuduzeLinkSettings settings;
        settings.Server = "127.0.0.1";
        settings.Port = service.Port();
        settings.User = "practice";
        // The colon, the space and the non-ASCII letter check that the password arrives unchanged.
        // Basic authorization splits at the first colon, so a password may contain one while a
        // user name may not.
        settings.Password = "pa:ss wörd";
        settings.CaFile = certificates.CaFile();
        Link.Configure(settings);
    }
    TRovuduzeApi& Api() { return link.Api(); }
    std::string BasicAuthorization() const { return "Basic " + EncodeBase64("practice:pa:ss wörd"); }

    TTestCertificates certificates;
    TScriptedHttpsService service{certificates};
    TRovuduzeApiLink link;
    testing_support::TTempFolder temp{"rovuduze-api"};
};

// Port 443 stays in the address although https implies it; 80 is left out. With port 8443 and the
// prefix "/api" the path "/settings" becomes ":8443/api/settings" after the host, so the prefix
// stands between port and path.
TEST_F(RovuduzeApiTest, AddressesLeaveOutPort80Only)
{
    struct Case {
        int32_t Port;
        const char* Prefix;
        const char* Address;
    };
    for (const Case c : {Case{80, "", "https://svc.example/settings"}, Case{443, "", "https://svc.example:443/settings"},
                         Case{8443, "/api", "https://svc.example:8443/api/settings"}}) {
        SCOPED_TRACE(c.Port);
        TRovuduzeApi api;
        api.SetHost("svc.example");
        api.SetPort(c.Port);
        api.SetPathPrefix(c.Prefix);
        EXPECT_EQ(c.Address, api.AddressOf("/settings"));
    }
    // A client that was given nothing uses the default host, with neither a port nor a prefix in
    // the address.
    TRovuduzeApi defaults;
    EXPECT_EQ(std::string("https://") + RovuduzeDefaultHost + "/settings", defaults.AddressOf("/settings"));
}

// Replies for one method and path are handed out in the order scripted, so the first PATCH and GET
// succeed and the second ones, at the end, are refused. A PATCH is accepted with 200; even 204 is
// an error.
TEST_F(RovuduzeApiTest, SettingsAndTheSessionLanguage)
{
    service.Script("GET", "/settings",
                   Reply(200, R"({"availableLanguages": ["sv-SE"], "sessionLanguage": "sv-SE",
                                  "languageSpecificTexts": {"opAnalysis.NEW.title": "Ny analys"}})",
                         "application/json"));
    service.Script("GET", "/settings", Reply(403, "{}"));
    service.Script("PATCH", "/settings", Reply(200, "", "application/json"));
    service.Script("PATCH", "/settings", Reply(204));
    link.SetSessionLanguage("sv-SE");
    const auto settings = Api().GetSettings();
    EXPECT_EQ("Ny analys", settings->Text("opAnalysis.NEW.title"));
    EXPECT_EQ("sv-SE", settings->SessionLanguage);

    // Taken before the two refused calls, so it holds one PATCH and one GET, in the order in which
    // they were made.
    const std::vector<TRecordedRequest> requests = service.Requests();
    ASSERT_EQ(2u, requests.size());
    const TRecordedRequest& patch = requests[0];
    EXPECT_EQ("PATCH", patch.Method);
    // Compared byte for byte, line breaks and spaces included, unlike the bodies judged by jq.
    EXPECT_EQ("{\n\"sessionLanguage\": \"sv-SE\"\n  }\n", patch.Body);
    EXPECT_EQ("application/json", patch.Header("Content-Type"));
    EXPECT_EQ("application/json", patch.Header("Accept"));
    for (const TRecordedRequest& request : requests) EXPECT_EQ(BasicAuthorization(), request.Header("Authorization"));

    // Any other status is refused with the reply's status line.
    EXPECT_EQ("HTTP/1.1 403 Forbidden", MessageOf<ERovuduzeError>([&] { Api().GetSettings(); }));
    EXPECT_EQ("HTTP/1.1 204 No Content", MessageOf<ERovuduzeError>([&] { Api().UpdateSessionLanguage("en-US"); }));
}

// The second reply also carries a valid analysis, but its status 200 makes the call throw: the
// status decides, not the body.
TEST_F(RovuduzeApiTest, ACreatedAnalysisIsAcceptedWithStatus201Only)
{
    const std::string file = temp.WriteFile("v1.jpg", std::string("\xFF\xD8\xFF\xE0 picture", 12));
    service.Script("POST", AnalysesPath, Reply(201, R"({"id": 41, "status": "EVAL_AUTO", "image": null})"));
    service.Script("POST", AnalysesPath, Reply(200, R"({"id": 42, "status": "EVAL_AUTO"})"));
    // The patient's reference is put together from the arguments: 1 and "4711" give "1:4711", and
    // the names add " - Anna Berg". Of the birth date the year, 1957, is what the request is
    // checked for.
    const auto created = link.StartAnalysis(1, "4711", file, RovuduzeAnswerYes, RovuduzeAnswerNo, RovuduzeAnswerUnknown,
                                            true, EncodeDate(1957, 6, 30), "Anna", "Berg");
    EXPECT_EQ(41, created->IdAsInteger());
    EXPECT_FALSE(created->IsFinished());
    EXPECT_TRUE(created->image.IsNull);
    // Answer code 0 is sent as "YES", not as unknown. With both names empty the reference ends
    // after "1:4711", without a dash.
    EXPECT_EQ("HTTP/1.1 200 OK", MessageOf<ERovuduzeError>([&] {
                  link.StartAnalysis(1, "4711", file, 0, 0, 0, false, EncodeDate(1957, 6, 30), "", "");
              }));

    const std::vector<TRecordedRequest> posts = service.Requests("POST", AnalysesPath);
    ASSERT_EQ(2u, posts.size());
    EXPECT_EQ("application/hal+json", posts[0].Header("Content-Type"));
    EXPECT_EQ("application/hal+json", posts[0].Header("Accept"));
    EXPECT_EQ(BasicAuthorization(), posts[0].Header("Authorization"));
    EXPECT_EQ(R"(["1:4711 - Anna Berg",1957,"FEMALE","YES","NO","UNKNOWN"])" "\n",
              Jq("[.patientReference,.yearOfBirth,.gender,.riskAnswer1,.riskAnswer2,.riskAnswer3]", posts[0].Body));
    EXPECT_EQ(R"(["v1.jpg","image/jpeg"])" "\n", Jq("[.image.filename,.image.contentType]", posts[0].Body));
    // The file's bytes, as jq reads them back out of the document.
    std::string sent;
    // With -j jq prints the string without quotes and without a line end, so the output is the
    // base64 text alone and decodes directly.
    EXPECT_TRUE(TryDecodeBase64(RunToolCapture({OB_JQ, "-j", ".image.encodedContent"}, posts[0].Body).Output, sent));
    EXPECT_EQ(std::string("\xFF\xD8\xFF\xE0 picture", 12), sent);
    EXPECT_EQ(R"(["1:4711","MALE","YES","YES","YES"])" "\n",
              Jq("[.patientReference,.gender,.riskAnswer1,.riskAnswer2,.riskAnswer3]", posts[1].Body));
}

// Each case breaks one condition and keeps the rest in order: a birth date of 0, which counts as
// not set, an empty file name, a file that does not exist and a PNG. The empty request list at the
// end covers all four, so the checks come before any sending.
TEST_F(RovuduzeApiTest, NothingIsSentForAnAnalysisThatCannotStart)
{
    const std::string jpeg = temp.WriteFile("v2.JPG", "\xFF\xD8");
    const std::string png = temp.WriteFile("v2.png", "\x89PNG");
    const TDateTime born = EncodeDate(1960, 1, 1);
    struct Case {
        std::string File;
        TDateTime BirthDate;
        const char* Message;
    };
    for (const Case& c : {Case{jpeg, 0, "Birth date is not set: cannot start Osteoporis analysis"},
                          Case{"", born, "No image: cannot start Osteoporis analysis"},
                          Case{temp.PathOf("gone.jpg"), born, "Image not found: cannot start Osteoporis analysis"},
                          Case{png, born, "Image is not a jpeg image: cannot start Osteoporis analysis"}}) {
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(c.Message, MessageOf<ERovuduzeError>([&] {
                      link.StartAnalysis(1, "4711", c.File, 0, 0, 0, true, c.BirthDate, "Anna", "Berg");
                  }));
    }
    EXPECT_TRUE(service.Requests().empty());
}

// Null stands for the answer 500 and lets a caller tell it from other failures, which throw, as
// 404 does here. Three calls leave three requests, so a failed read is not repeated within the
// call.
TEST_F(RovuduzeApiTest, ReadingAnAnalysisGivesNoneWhenTheServiceAnswers500)
{
    const std::string path = std::string(AnalysesPath) + "/17";
    service.Script("GET", path, Reply(200, R"({"id": 17, "status": "DONE", "riskLevel": "LOW"})"));
    service.Script("GET", path, Reply(500, R"({"error": "busy"})"));
    service.Script("GET", path, Reply(404, "{}"));
    const auto done = link.GetAnalysis(17);
    ASSERT_NE(nullptr, done);
    EXPECT_EQ("LOW", done->riskLevel.Value);
    EXPECT_EQ(nullptr, link.GetAnalysis(17));
    EXPECT_EQ("HTTP/1.1 404 Not Found", MessageOf<ERovuduzeError>([&] { link.GetAnalysis(17); }));
    EXPECT_EQ(3u, service.Requests("GET", path).size());
}

// The flag picks the address: false reads url, true reads urlWithRoi.
TEST_F(RovuduzeApiTest, AnImageIsDownloadedFromTheAddressTheServiceGave)
{
    service.Script("GET", "/files/5", Reply(200, "plain bytes", "image/jpeg"));
    // The length is given because the bytes contain a zero, at which a plain literal would end: 3
    // + 1 + 5 makes 9. The download has to carry the zero through.
    service.Script("GET", "/files/5-roi", Reply(200, std::string("roi\0bytes", 9), "image/jpeg"));
    service.Script("GET", "/files/missing", Reply(404, "no"));
    TRovuduzeImage image;
    image.url.SetValue(service.BaseUrl() + "/files/5");
    image.urlWithRoi.SetValue(service.BaseUrl() + "/files/5-roi");
    EXPECT_EQ("plain bytes", Bytes(*link.GetAnalysisImage(image, false)));
    EXPECT_EQ(std::string("roi\0bytes", 9), Bytes(*link.GetAnalysisImage(image, true)));
    EXPECT_EQ(BasicAuthorization(), service.Requests("GET", "/files/5").back().Header("Authorization"));

    // The password goes to the service's own origin only: "localhost" is the same server by
    // another name, as an address on another host would be.
    image.url.SetValue("https://localhost:" + std::to_string(service.Port()) + "/files/5");
    // The one reply scripted for this path serves this second request too. The download still
    // works; just the authorization header is held back.
    EXPECT_EQ("plain bytes", Bytes(*link.GetAnalysisImage(image, false)));
    EXPECT_FALSE(service.Requests("GET", "/files/5").back().HasHeader("Authorization"));

    image.url.SetValue(service.BaseUrl() + "/files/missing");
    EXPECT_EQ("HTTP/1.1 404 Not Found", MessageOf<ERovuduzeError>([&] { link.GetAnalysisImage(image, false); }));
    // url is still set here, so asking for the marked picture does not fall back to the plain one.
    image.urlWithRoi.Clear();
    EXPECT_EQ("The analysis has no image", MessageOf<ERovuduzeError>([&] { link.GetAnalysisImage(image, true); }));
    image.Clear();
    EXPECT_EQ("The analysis has no image", MessageOf<ERovuduzeError>([&] { link.GetAnalysisImage(image, false); }));
}

// The client is given the test CA in both rounds, so the refusal comes from the one thing that
// differs in the certificate: its issuer in the first round, its host name in the second.
TEST_F(RovuduzeApiTest, AServiceWhoseCertificateIsNotTrustedIsRefused)
{
    for (const TServerCertificate which : {TServerCertificate::UnknownCa, TServerCertificate::OtherHostName}) {
        TScriptedHttpsService untrusted(certificates, which);
        // A good reply is ready, so a client that accepted the certificate would get its settings
        // and the test would fail.
        untrusted.Script("GET", "/settings", Reply(200, "{}"));
        TRovuduzeApi api;
        api.SetHost("127.0.0.1");
        api.SetPort(untrusted.Port());
        api.Http().CaFile = certificates.CaFile();
        EXPECT_NE("<no exception>", MessageOf<EHttpRequestError>([&] { api.GetSettings(); }));
        // The refusal comes while connecting, before a request with its headers reaches the
        // service.
        EXPECT_TRUE(untrusted.Requests().empty());
    }
}

}  // namespace
}  // namespace orbenta
