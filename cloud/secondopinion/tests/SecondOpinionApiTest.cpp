// The second-opinion REST client against a scripted HTTPS service in the test process: the token
// life cycle, the image post's body, the upload judged by python-multipart, the judging tables,
// certificates that must be refused and a real proxy (tinyproxy) with basic authentication.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/secondopinion/SecondOpinionApi.h"
#include "cloud/secondopinion/SoPostImageParameters.h"
#include "cloud/tests/support/ScriptedHttpsService.h"
#include "foundation/net/HttpProxy.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/tests/Tinyproxy.h"
#include "platform/rtl/StringList.h"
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

// The organisation and the ingestion identifier in the query path are the values the tests give
// the client: OrganizationId "org-1" from the fixture and "ing-7" as RequestImageResult's
// argument. Change one and the scripted address no longer matches the request.
constexpr const char* SoTestTokenPath = "/api/v1/auth/token";
constexpr const char* SoTestQueryPath = "/api/v1/image/org-1/byImageIngestionId/ing-7";

// Extra is put in front of the closing brace as it stands, so it has to bring its own leading
// comma; an empty one gives a reply without a lifetime. Token is not escaped and must hold no
// quotes or backslashes.
std::string SoTokenReply(const std::string& Token, const std::string& Extra = R"(, "expires_in": 3600)")
{
    return R"({"access_token": ")" + Token + R"(", "token_type": "bearer", "scope": "images")" + Extra + "}";
}

TScriptedReply SoReply(int Status, std::string Body = {})
{
    TScriptedReply reply;
    reply.Status = Status;
    reply.Body = std::move(Body);
    return reply;
}

// A set that passes validation once the client adds its organisation, which is left empty here.
// The date is noon of 1 March 2024, so the half day has to vanish in the posted "2024-03-01", and
// ".JPG" has to become "jpg".
TSoPostImageParameters SoTestParameters()
{
    TSoPostImageParameters p;
    p.RequestId = "req-1";
    p.OfficeId = "office-2";
    p.PatientId = "pat-3";
    p.StudyDate = EncodeDate(2024, 3, 1) + 0.5;
    p.SetExtension(".JPG");
    return p;
}

class SecondOpinionApiTest : public ::testing::Test {
protected:
    SecondOpinionApiTest()
    {
        // The added slash has to be dropped again: the first test compares the client's address
        // with the service's own, which has none.
        api.SetBaseUrl(service.BaseUrl() + "/");
        api.SetClientId("client-1");
        // The quotes are there so that the token request's body shows whether the secret is
        // escaped.
        api.SetClientSecret("secret \"2\"");
        api.OrganizationId = "org-1";
        api.SetCaFile(certificates.CaFile());
        // Both handlers only note that they were called, so the order of the stored-token question
        // and the service's answer can be checked. This one brings no token, which is why the
        // client goes on to ask the service.
        api.OnTokenNeeded = [this](TSecondOpinionApi&) { events.push_back("needed"); };
        api.OnTokenReceived = [this](TSecondOpinionApi&, const std::string& Reply) { events.push_back("received " + Reply); };
    }

    // Tokens the service hands out, one per request: t1, t2, ...
    void ScriptTokens(int Count)
    {
        for (int i = 1; i <= Count; ++i) service.Script("POST", SoTestTokenPath, SoReply(200, SoTokenReply("t" + std::to_string(i))));
    }
    // Counts from the start of the service, not from the last step; a test with several passes
    // takes the count before a pass and judges the difference.
    size_t TokenRequests() const { return service.Requests("POST", SoTestTokenPath).size(); }

    // The order of these members matters: the service is built from the certificates, and
    // destruction runs the other way, so the client is gone before the service and the service
    // before the certificates.
    TTestCertificates certificates;
    TScriptedHttpsService service{certificates};
    TSecondOpinionApi api;
    std::vector<std::string> events;
};

TEST_F(SecondOpinionApiTest, ATokenIsUsedUntilFifteenMinutesBeforeItsExpiry)
{
    EXPECT_EQ(service.BaseUrl(), api.BaseUrl());
    struct Case {
        double MinutesLeft;
        bool Valid;
    };
    // One minute to either side of the limit. For 14 the token was issued 46 minutes ago, 46/1440
    // of a day before now; its 3600 s leave 14 minutes, less than the margin of 15, so a new one
    // is fetched. For 16 it was issued 44 minutes ago and is still used.
    for (const Case c : {Case{14, false}, Case{16, true}}) {
        SCOPED_TRACE(c.MinutesLeft);
        ScriptTokens(1);
        service.Script("GET", SoTestQueryPath, SoReply(200, R"({"result": {"is_completed": false}})"));
        events.clear();
        const size_t before = TokenRequests();
        // A stored token issued so long ago that MinutesLeft of its hour remain.
        api.ParseToken(SoTokenReply("stored"), Now() - (60 - c.MinutesLeft) / (24 * 60));
        EXPECT_EQ(c.Valid, api.HasValidToken());
        std::string reply;
        EXPECT_EQ(200, api.RequestImageResult("ing-7", reply));
        EXPECT_EQ(c.Valid ? 0u : 1u, TokenRequests() - before);
        // The service keeps the queries of both passes under the same path, so the last one is
        // this pass's.
        const TRecordedRequest query = service.Requests("GET", SoTestQueryPath).back();
        EXPECT_EQ(c.Valid ? "Bearer stored" : "Bearer t1", query.Header("Authorization"));
        if (!c.Valid) {
            // The stored token is asked for first, then the service.
            ASSERT_EQ(2u, events.size());
            EXPECT_EQ("needed", events[0]);
            EXPECT_EQ("received " + SoTokenReply("t1"), events[1]);
        }
    }
    // The token request: JSON with the escaped secret, no authorisation.
    const TRecordedRequest token = service.Requests("POST", SoTestTokenPath).front();
    EXPECT_EQ("{\n\"client_id\": \"client-1\",\n\"client_secret\": \"secret \\\"2\\\"\"\n}", token.Body);
    EXPECT_EQ("application/json", token.Header("Content-Type"));
    EXPECT_FALSE(token.HasHeader("Authorization"));

    // A token that the stored-token handler brings is used without asking the service.
    api.ClearToken();
    // The cleared token was still valid from the 16-minute pass and would have kept this handler
    // from being called. An issue time of 0 counts as the present: taken literally, the hour would
    // be long over and the service would be asked.
    api.OnTokenNeeded = [](TSecondOpinionApi& Api) { Api.ParseToken(SoTokenReply("shared"), 0); };
    const size_t before = TokenRequests();
    std::string reply;
    api.RequestImageResult("ing-7", reply);
    EXPECT_EQ(before, TokenRequests());
    EXPECT_EQ("Bearer shared", service.Requests("GET", SoTestQueryPath).back().Header("Authorization"));
}

TEST_F(SecondOpinionApiTest, ATokenWithoutExpiryIsNeverValidAndTheSameAddressKeepsTheToken)
{
    // Without "expires_in" the token and its scope are still taken over, but the expiry stays 0,
    // and that counts as not valid rather than as valid without end.
    api.ParseToken(SoTokenReply("t0", ""), 0);
    EXPECT_EQ("t0", api.AccessToken());
    EXPECT_EQ("images", api.Scope());
    EXPECT_EQ(0, api.TokenExpiry());
    EXPECT_FALSE(api.HasValidToken());

    api.ParseToken(SoTokenReply("t0"), 0);
    // The fixture set this address with a trailing slash. The comparison works on the trimmed
    // form, so this is no change and the token stays; the next address does differ, and the token
    // is not carried over to it.
    api.SetBaseUrl(service.BaseUrl());
    EXPECT_TRUE(api.HasValidToken());
    api.SetBaseUrl(service.BaseUrl() + "/other/");
    EXPECT_EQ(service.BaseUrl() + "/other", api.BaseUrl());
    EXPECT_FALSE(api.HasValidToken());
}

TEST_F(SecondOpinionApiTest, AnAnswer401BringsANewTokenAndOneMoreAttempt)
{
    // Still valid by its expiry, so the first query goes out without a token request and only the
    // service's 401 shows that the token is no longer accepted.
    api.ParseToken(SoTokenReply("old"), 0);
    // Traced: the query with "old" gets 401, t1 is fetched, the query with t1 gets 401 again, t2
    // is fetched, and the caller receives that second 401. The number of attempts is limited to
    // two, so a service that keeps refusing cannot hold the client in a loop.
    ScriptTokens(2);
    service.Script("GET", SoTestQueryPath, SoReply(401, R"({"message": "expired"})"));
    std::string reply;
    EXPECT_EQ(401, api.RequestImageResult("ing-7", reply));
    EXPECT_EQ(R"({"message": "expired"})", reply);
    const auto queries = service.Requests("GET", SoTestQueryPath);
    ASSERT_EQ(2u, queries.size());
    EXPECT_EQ("Bearer old", queries[0].Header("Authorization"));
    EXPECT_EQ("Bearer t1", queries[1].Header("Authorization"));
    EXPECT_EQ(2u, TokenRequests());

    // A 401 followed by success: one new token, the reply of the second attempt.
    service.Script("GET", "/api/v1/image/org-1/byImageIngestionId/ing-8", SoReply(401));
    service.Script("GET", "/api/v1/image/org-1/byImageIngestionId/ing-8", SoReply(202));
    // The first query for ing-8 still carries the t2 left from above, so only its 401 costs a
    // token request, the third in all.
    ScriptTokens(1);
    EXPECT_EQ(202, api.RequestImageResult("ing-8", reply));
    EXPECT_EQ("HTTP/1.1 202 Accepted", reply);  // an empty body: the status line
    EXPECT_EQ(3u, TokenRequests());
}

TEST_F(SecondOpinionApiTest, TokenFailuresRaiseAndAskOnce)
{
    struct Case {
        TScriptedReply Reply;
        std::string Message;
    };
    const Case cases[] = {
        {SoReply(400, R"({"statusCode": 400, "error": "Bad Request", "message": "invalid client"})"),
         "Bad Request: invalid client"},
        // The token request itself is answered 401: that is its answer, it is not asked again.
        {SoReply(401, R"({"error": "Unauthorized", "message": "wrong secret"})"), "Unauthorized: wrong secret"},
        {SoReply(200, R"({"access_token": "m", "token_type": "mac", "expires_in": 60})"),
         "Expected token type 'Bearer', but present 'mac'"},
    };
    // The messages show the form "error: message" taken from the reply. The last case is a success
    // by its status and fails on the token type alone; the "bearer" in lower case that the other
    // tests send is accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        // A service of its own for each case starts with no recorded requests, so the counts below
        // are absolute. Its new address also leaves the client without a valid token, which forces
        // the token request.
        TScriptedHttpsService own(certificates);
        own.Script("POST", SoTestTokenPath, c.Reply);
        api.SetBaseUrl(own.BaseUrl());
        std::string reply;
        EXPECT_EQ(c.Message, MessageOf([&] { api.RequestImageResult("ing-7", reply); }));
        EXPECT_EQ(1u, own.Requests("POST", SoTestTokenPath).size());
        EXPECT_TRUE(own.Requests("GET", SoTestQueryPath).empty());
        EXPECT_FALSE(api.HasValidToken());
    }
}

TEST_F(SecondOpinionApiTest, TheImagePostSendsItsOneLineBody)
{
    ScriptTokens(1);
    service.Script("POST", "/api/v1/image", SoReply(200, R"({"image_ingestion_id": "ing-7"})"));
    TSoPostImageParameters p = SoTestParameters();
    std::string reply;
    EXPECT_EQ(200, api.PostImage(p, reply));
    EXPECT_EQ(R"({"image_ingestion_id": "ing-7"})", reply);
    const TRecordedRequest post = service.Requests("POST", "/api/v1/image").at(0);
    // The text is compared character by character, the doubled blanks included, so a change of
    // spacing in the client's body fails here even if the JSON means the same.
    EXPECT_EQ(R"({ "request_id": "req-1",  "organization_id": "org-1", "office_id": "office-2",  )"
              R"("patient_id": "pat-3",  "study_date": "2024-03-01",  "extension": "jpg"})",
              post.Body);
    EXPECT_EQ("Bearer t1", post.Header("Authorization"));
    EXPECT_EQ("application/json", post.Header("Accept"));

    // The optional pairs; a name with quotes and a line break stays one JSON string, which an
    // independent JSON reader takes back unchanged.
    p.PatientName = "O\"Brien\r\nx";
    p.PatientBirthDate = EncodeDate(1980, 12, 24);
    p.AcquisitionDate = EncodeDate(2024, 3, 1) + 0.25;
    api.PostImage(p, reply);
    const std::string body = service.Requests("POST", "/api/v1/image").at(1).Body;
    // In the raw literal \" and \r\n are backslash sequences, the escaped form expected on the
    // wire. The text ends at the opening quote of acquisition_date, so the form of that value is
    // not fixed here.
    EXPECT_NE(std::string::npos, body.find(R"("extension": "jpg","patient_name": "O\"Brien\r\nx","patient_dob": "1980-12-24","acquisition_date": ")"))
        << body;
    const auto judged = testing_support::RunToolCapture(
        {OB_PYTHON3, "-c", "import json,sys; d=json.load(sys.stdin); print(d['patient_name'] == 'O\"Brien\\r\\nx', len(d))"},
        body);
    // Nine pairs: the six of the first post (request, organisation, office, patient, study date,
    // extension) and the three optional ones. A name that broke out of its string would make the
    // reader fail or change the count.
    EXPECT_EQ("True 9\n", judged.Output);

    // A body's CR LF pairs go as single line feeds.
    service.Script("POST", "/echo", SoReply(200, "ok"));
    EXPECT_EQ("ok", api.HttpPost("/echo", "{\r\n\"a\": 1\r\n}", false));
    EXPECT_EQ("{\n\"a\": 1\n}", service.Requests("POST", "/echo").at(0).Body);
}

TEST_F(SecondOpinionApiTest, ConfigurationAndParametersAreCheckedBeforeAnythingIsSent)
{
    struct Case {
        const char* Title;
        void (*Change)(TSecondOpinionApi&, TSoPostImageParameters&);
        std::string Message;
    };
    const std::string config = "Error validating Zezora Vidiviv configuration: ";
    const std::string params = "Error validating Zezora Vidiviv upload parameters: ";
    // Some cases leave out two values to fix which one is reported: the address before the client
    // ID, the client ID before the secret, the office before the patient.
    const Case cases[] = {
        {"no address", [](TSecondOpinionApi& a, TSoPostImageParameters&) { a.SetBaseUrl(""); a.SetClientId(""); },
         config + "Base URL is not set"},
        {"no client", [](TSecondOpinionApi& a, TSoPostImageParameters&) { a.SetClientId(""); a.SetClientSecret(""); },
         config + "Client ID is not set"},
        {"no secret", [](TSecondOpinionApi& a, TSoPostImageParameters&) { a.SetClientSecret(""); },
         config + "Client secret key is not set"},
        {"no organisation", [](TSecondOpinionApi& a, TSoPostImageParameters&) { a.OrganizationId.clear(); },
         params + "Organization ID is not set"},
        {"no office", [](TSecondOpinionApi&, TSoPostImageParameters& p) { p.OfficeId.clear(); p.PatientId.clear(); },
         params + "Office ID is not set"},
        {"no patient", [](TSecondOpinionApi&, TSoPostImageParameters& p) { p.PatientId.clear(); },
         params + "Patient ID is not set"},
        {"no dates", [](TSecondOpinionApi&, TSoPostImageParameters& p) { p.StudyDate = 0; },
         params + "Study date is not set"},
        {"no extension", [](TSecondOpinionApi&, TSoPostImageParameters& p) { p.SetExtension(""); },
         params + "image file extension not set"},
        {"gif", [](TSecondOpinionApi&, TSoPostImageParameters& p) { p.SetExtension("gif"); },
         params + "image file extension 'gif' not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        // A new client for each case, because the changes stay in the object and would otherwise
        // add up from case to case.
        TSecondOpinionApi client;
        client.SetBaseUrl(service.BaseUrl());
        client.SetClientId("c");
        client.SetClientSecret("s");
        client.OrganizationId = "org-1";
        TSoPostImageParameters p = SoTestParameters();
        c.Change(client, p);
        std::string reply;
        EXPECT_EQ(c.Message, MessageOf([&] { client.PostImage(p, reply); }));
        // Configuration errors have to stop the query as well, with the same text. The parameter
        // errors concern the post alone, so they are not tried on the query.
        if (c.Message.rfind(config, 0) == 0) {
            EXPECT_EQ(c.Message, MessageOf([&] { client.RequestImageResult("ing-7", reply); }));
        }
    }
    EXPECT_TRUE(service.Requests().empty());

    // What Validate completes: a request identifier, the study date from the acquisition.
    TSoPostImageParameters p = SoTestParameters();
    // Validate is called directly here, without PostImage, so the organisation has to be set by
    // hand or the check would end there.
    p.OrganizationId = "org-1";
    p.RequestId.clear();
    p.StudyDate = 0;
    p.AcquisitionDate = EncodeDate(2023, 7, 9);
    p.Validate();
    EXPECT_EQ(32u, p.RequestId.size());
    EXPECT_EQ(std::string::npos, p.RequestId.find_first_not_of("0123456789abcdef"));
    // A study date of 0 is an error only when there is no acquisition date either, as in the "no
    // dates" case above; otherwise the acquisition date stands in for it.
    EXPECT_EQ(p.AcquisitionDate, p.StudyDate);
    EXPECT_EQ("jpg", p.Extension());
}

TEST(SecondOpinionEvaluation, TheImagePostReplyByStatus)
{
    TSecondOpinionApi api;
    struct Case {
        int Status;
        const char* Reply;
        bool Ok;
        const char* Message;
    };
    // A message in the reply goes before the text for the status, as with 500. An empty message,
    // an empty reply or one that is not JSON falls back to the status text, and a status without
    // one gives its number.
    const Case cases[] = {
        {401, "", false, "Authentication Error"},
        {403, "<html>denied</html>", false, "The current user does not have access to this resource"},
        {409, "{}", false, "Conflict while creating request"},
        {502, R"({"message": ""})", false, "Internal server error"},
        {404, "", false, "Error code 404"},
        {500, R"({"message": "database down"})", false, "database down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Status);
        TStringList fields;
        // Old content in the outputs shows that a failed evaluation empties them, so a caller
        // cannot upload with the fields or the address of an earlier image.
        fields.Add("stale=1");
        std::string url = "old", id = "old", message;
        EXPECT_EQ(c.Ok, api.EvaluateImageResponse(c.Status, c.Reply, fields, url, id, message));
        EXPECT_EQ(c.Message, message);
        EXPECT_EQ(0, fields.Count());
        EXPECT_EQ("", url + id);
    }
    TStringList fields;
    std::string url, id, message;
    ASSERT_TRUE(api.EvaluateImageResponse(
        200,
        R"({"image_ingestion_id": "ing-7", "presigned_url": {"url": "https://store/b", "fields": )"
        R"([{"header": "key", "value": "k/1"}, {"header": "policy", "value": "p=="}]}})",
        fields, url, id, message));
    EXPECT_EQ("https://store/b", url);
    EXPECT_EQ("ing-7", id);
    // Each header and value pair becomes one "header=value" line. The value may hold equal signs
    // itself: "p==" stays whole, so only the first one separates.
    EXPECT_EQ((std::vector<std::string>{"key=k/1", "policy=p=="}), testing_support::Items(fields));
    // A success status promises a body that can be read, so unreadable JSON raises here, while the
    // 403 with HTML above only falls back to its status text.
    EXPECT_ANY_THROW(api.EvaluateImageResponse(200, "not json", fields, url, id, message));

    // Every tested status from 200 to 299 counts as a success and clears the message of the call
    // before; 199 lies just below the range.
    for (const auto& [status, ok] : {std::pair{200, true}, {204, true}, {299, true}, {199, false}, {403, false}}) {
        EXPECT_EQ(ok, api.EvaluateUploadResponse(status, "", message)) << status;
        EXPECT_EQ(ok ? "" : "Error code " + std::to_string(status), message);
    }
}

TEST(SecondOpinionEvaluation, TheImageQueryReplyByStatus)
{
    TSecondOpinionApi api;
    struct Case {
        int Status;
        const char* Reply;
        TSoImageResultOutcome Outcome;
        const char* Message;
    };
    using O = TSoImageResultOutcome;
    // Among the 200 replies completion goes before rejection, and a missing is_completed counts as
    // not completed, which gives NotReady. The 409 keeps its fixed text although the reply has a
    // message, unlike the 500.
    const Case cases[] = {
        {200, R"({"result": {"is_completed": true, "is_rejected": true}})", O::Completed, ""},
        {200, R"({"result": {"is_completed": false, "is_rejected": true}})", O::Rejected, ""},
        {200, R"({"result": {"request_id": "r"}})", O::NotReady, ""},
        {202, "", O::NotProcessed, "Image not processed"},
        {409, R"({"message": "x"})", O::Duplicate, "Image duplicated"},
        {401, "", O::Error, "Authentication Error"},
        {403, "no json", O::Error, "The current user does not have access to this resource"},
        {404, "{}", O::Error, "Could not find request with image ingestion id"},
        {502, "", O::Error, "Internal server error"},
        {418, "", O::Error, "Error code 418"},
        {500, R"({"message": "busy"})", O::Error, "busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Status) + " " + c.Reply);
        std::unique_ptr<TSoImageResponseGetEndpoints> result;
        std::string message = "old";
        EXPECT_EQ(c.Outcome, api.EvaluateImageResult(c.Status, c.Reply, result, message));
        EXPECT_EQ(c.Message, message);
        // The parsed result comes with every 200, rejected and unfinished images included, and
        // stays null for the other statuses.
        EXPECT_EQ(c.Status == 200, result != nullptr);
    }
    std::unique_ptr<TSoImageResponseGetEndpoints> result;
    std::string message;
    EXPECT_ANY_THROW(api.EvaluateImageResult(200, "<html>", result, message));
}

TEST_F(SecondOpinionApiTest, TheUploadPostsTheIssuedFieldsAndTheFile)
{
    testing_support::TTempFolder folder("so-upload");
    // The length is given because the content holds a zero byte, at which the string would
    // otherwise end after 6 of its 9 bytes. The line break and the two dashes resemble the start
    // of a multipart boundary and have to arrive unchanged.
    const std::string image = folder.WriteFile("4711.jpg", std::string("\xFF\xD8\r\n--\0\xFF\xD9", 9));
    TStringList fields;
    fields.Add("key=uploads/4711.jpg");
    // The blanks around the value are not part of what is expected: the judged data below is
    // "AKIA/20240301" in hexadecimal. The path in the upload call is trimmed in the same way.
    fields.Add("x-amz-credential= AKIA/20240301 \t");
    service.Script("POST", "/bucket", SoReply(204));
    TMemoryStream copy;
    std::string status;
    EXPECT_EQ(204, api.UploadToPresignedUrl(" " + image + "\t", service.BaseUrl() + "/bucket?x=1", &copy, fields, status));
    EXPECT_EQ("HTTP/1.1 204 No Content", status);
    std::string message;
    EXPECT_TRUE(api.EvaluateUploadResponse(204, status, message));

    const TRecordedRequest upload = service.Requests("POST", "/bucket").at(0);
    EXPECT_EQ("/bucket?x=1", upload.Target);
    EXPECT_FALSE(upload.HasHeader("Accept"));
    EXPECT_FALSE(upload.HasHeader("User-Agent"));
    // The issued form fields are what authorises this upload, so the client's own access token is
    // not sent to the storage address.
    EXPECT_FALSE(upload.HasHeader("Authorization"));
    const std::string type = upload.Header("Content-Type");
    ASSERT_EQ(0u, type.rfind("multipart/form-data; boundary=", 0)) << type;
    EXPECT_EQ(std::to_string(upload.Body.size()), upload.Header("Content-Length"));
    // The stream receives the complete multipart body, boundaries and part headers included, not
    // just the image.
    EXPECT_EQ(upload.Body, std::string(static_cast<const char*>(copy.Memory()), static_cast<size_t>(copy.Size())));

    const std::string boundary = type.substr(type.find('=') + 1);
    const auto judged = testing_support::RunToolCapture({OB_PYTHON3, OB_MULTIPART_JUDGE, boundary}, upload.Body);
    ASSERT_EQ(0, judged.ExitCode) << judged.Output;
    EXPECT_EQ("header Content-Disposition: form-data; name=\"key\"\n"
              "part name=key filename=- data=75706c6f6164732f343731312e6a7067\n"
              "header Content-Disposition: form-data; name=\"x-amz-credential\"\n"
              "part name=x-amz-credential filename=- data=414b49412f3230323430333031\n"
              "header Content-Disposition: form-data; name=\"file\"; filename=\"4711.jpg\"\n"
              "header Content-Type: image/jpeg\n"
              "part name=file filename=4711.jpg data=ffd80d0a2d2d00ffd9\n",
              judged.Output);

    // A refusal is judged by its status; a cut connection gives no status and its reason.
    service.Script("POST", "/denied", SoReply(403, "<Error>AccessDenied</Error>"));
    EXPECT_EQ(403, api.UploadToPresignedUrl(image, service.BaseUrl() + "/denied", nullptr, fields, status));
    EXPECT_FALSE(api.EvaluateUploadResponse(403, status, message));
    EXPECT_EQ("Error code 403", message);
    TScriptedReply cut;
    cut.CutConnection = true;
    service.Script("POST", "/cut", cut);
    // The upload reports a broken connection by the result 0 and a reason in status, where HttpGet
    // and HttpPost raise EHttpRequestError. Callers have to check the result.
    EXPECT_EQ(0, api.UploadToPresignedUrl(image, service.BaseUrl() + "/cut", nullptr, fields, status));
    EXPECT_FALSE(status.empty());
}

TEST_F(SecondOpinionApiTest, ServersWhoseCertificateCannotBeVerifiedAreRefused)
{
    for (const TServerCertificate which : {TServerCertificate::UnknownCa, TServerCertificate::OtherHostName}) {
        SCOPED_TRACE(static_cast<int>(which));
        TScriptedHttpsService untrusted(certificates, which);
        untrusted.Script("POST", SoTestTokenPath, SoReply(200, SoTokenReply("t1")));
        api.SetBaseUrl(untrusted.BaseUrl());
        EXPECT_THROW(api.RequestToken(), EHttpRequestError);
        // The refusal comes in the TLS handshake, before any HTTP is sent, so the request with the
        // client's secret does not reach the server.
        EXPECT_TRUE(untrusted.Requests().empty());
    }
    // Plain HTTP is never spoken: the secret would cross the network in the clear.
    api.SetBaseUrl("http://127.0.0.1:" + std::to_string(service.Port()));
    EXPECT_NE(std::string::npos, MessageOf<EHttpRequestError>([&] { api.RequestToken(); }).find("not supported"));
    // Without the test CA the system's roots are used, and they do not know it either.
    api.SetCaFile("");
    TSecondOpinionApi plain;
    plain.SetBaseUrl(service.BaseUrl());
    EXPECT_THROW(plain.RequestToken(), EHttpRequestError);
    EXPECT_TRUE(service.Requests().empty());
}

TEST_F(SecondOpinionApiTest, AStalledOrCutExchangeRaises)
{
    api.Http().ReadTimeoutMs = 1000;
    TScriptedReply stalled = SoReply(200, SoTokenReply("late"));
    // Far longer than the read timeout of 1000 ms, so it is the client's limit that ends the call.
    stalled.Delay = std::chrono::minutes(5);  // ended early when the service stops
    service.Script("POST", SoTestTokenPath, stalled);
    EXPECT_EQ("Timeout was reached: nothing was received for 1000 ms",
              MessageOf<EHttpRequestError>([&] { api.RequestToken(); }));
    TScriptedReply cut;
    cut.CutConnection = true;
    service.Script("GET", "/cut", cut);
    // The reason's wording is left open; the check is that an EHttpRequestError was raised at all.
    EXPECT_NE("<no exception>", MessageOf<EHttpRequestError>([&] { api.HttpGet("/cut", false); }));
    // The connection after them works as before.
    service.Script("GET", "/after", SoReply(200, "fine"));
    EXPECT_EQ("fine", api.HttpGet("/after", false));
}

TEST_F(SecondOpinionApiTest, TheProgramsProxyWithBasicAuthenticationCarriesCallsAndUploads)
{
    if (testing_support::FindProgram("tinyproxy").empty()) GTEST_SKIP() << "tinyproxy is not installed";
    testing_support::TTempFolder folder("so-proxy");
    testing_support::TTinyproxy proxy(folder, true);
    ASSERT_TRUE(proxy.Running());
    const std::string image = folder.WriteFile("1.jpg", "jpeg bytes");
    TStringList fields;
    fields.Add("key=k");
    // The program's online settings: a proxy of its own with basic authentication.
    TGdCommonSettings settings;
    GdCommonSettings = &settings;
    // Declared after the settings and so destroyed before them: the global pointer is cleared
    // while its object still exists, also when the test is left early.
    struct TUninstall {
        ~TUninstall() { GdCommonSettings = nullptr; }
    } uninstall;
    struct Case {
        const char* Password;
        bool Passes;
    };
    // The right password comes first, so the second pass also shows that new proxy settings take
    // effect and that a connection the proxy has already accepted does not carry the later calls.
    for (const Case c : {Case{testing_support::TinyproxyPassword, true}, Case{"wrong", false}}) {
        SCOPED_TRACE(c.Password);
        settings.OnlineSettings = {2, "127.0.0.1", proxy.Port(), true, testing_support::TinyproxyUser, c.Password};
        // The parameters are worked out from the settings at this moment, so the settings have to
        // be filled in first, and the client needs SetProxy again after each change.
        THttpProxyParams params;
        THttpProxyUtils().InitHttpProxy(params, api.BaseUrl());
        api.SetProxy(params);
        service.Script("POST", "/via-proxy", SoReply(200, "carried"));
        service.Script("POST", "/bucket", SoReply(204));
        const size_t before = service.Requests().size();
        std::string status;
        if (c.Passes) {
            EXPECT_EQ("carried", api.HttpPost("/via-proxy", "{}", false));
            EXPECT_EQ(204, api.UploadToPresignedUrl(image, service.BaseUrl() + "/bucket", nullptr, fields, status));
            EXPECT_EQ(before + 2, service.Requests().size());
        } else {
            EXPECT_THROW(api.HttpPost("/via-proxy", "{}", false), EHttpRequestError);
            EXPECT_EQ(0, api.UploadToPresignedUrl(image, service.BaseUrl() + "/bucket", nullptr, fields, status));
            // Nothing may arrive when the proxy refuses: a count above the earlier one would mean
            // that the client had gone round the proxy with a direct connection.
            EXPECT_EQ(before, service.Requests().size());
        }
    }
}

}  // namespace
}  // namespace orbenta
