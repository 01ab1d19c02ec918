// The inference client against a scripted HTTPS service in the test process: the request's
// headers and its multipart body judged by python-multipart, the reply table from the service's
// JSON to each image entry's outcome, the failures, a refused certificate and a stopped request.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "cloud/documents/DocumentErrors.h"
#include "cloud/inference/RovuduzeInferenceApi.h"
#include "cloud/tests/support/ScriptedHttpsService.h"
#include "model/records/RovuduzeInferenceData.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using cloud_test::TScriptedHttpsService;
using cloud_test::TScriptedReply;
using cloud_test::TServerCertificate;
using cloud_test::TTestCertificates;
using testing_support::MessageOf;

// Bytes of every value, the multipart delimiter's dashes and line ends among them.
const std::string ImageBytes = std::string("\xFF\xD8\xFF\xE0\r\n--------\0\x01", 14) + "JFIF\xFF\xD9";

// Two lower-case digits a byte, in the byte order of the input: "demo" becomes "64656d6f". The
// cast matters where char is signed: 0xFF would be -1 there, and -1 >> 4 would index before the
// digits. The result is compared with the judge's own hex, so case and width must stay the same on
// both sides.
std::string Hex(const std::string& Bytes)
{
    static const char* const digits = "0123456789abcdef";
    std::string hex;
    for (const char c : Bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 0x0F];
    }
    return hex;
}

// A fresh reply whose other settings, such as the delay, keep their defaults; a test that needs
// one changed sets it on the returned copy before scripting.
TScriptedReply Reply(int Status, std::string Body)
{
    TScriptedReply reply;
    reply.Status = Status;
    reply.Body = std::move(Body);
    return reply;
}

// One client and one HTTPS service for a test. Until Answer moves it, the client's address is the
// service's "/inference/", so tests that script the service themselves use the path
// "/inference/caries". A raise in Outcome is not caught there and fails the test.
class InferenceApiTest : public ::testing::Test {
protected:
    InferenceApiTest()
    {
        api.SetBaseUrl(service.BaseUrl() + "/inference/");
        api.ApiKey = "key-7";
        // The client checks the service's certificate against this file. It must be set before the
        // first request, which would otherwise be judged without the test authority.
        api.Http().CaFile = certificates.CaFile();
        // Lines are kept in the order they were logged, so the tests can look at the first and the
        // last one of a request.
        api.OnLog = [this](const std::string& Text) { log.push_back(Text); };
    }
    // The service answers the next request with the reply: each one gets an address of its own,
    // as a path's last reply repeats for every further request.
    void Answer(int Status, const std::string& Body)
    {
        // The counter rises before it is used: the first reply is scripted at "/reply1/caries".
        // The client's address ends before "/caries", which AnalyzeCaries adds itself, so both
        // lines below must use the same path.
        const std::string path = "/reply" + std::to_string(++replies);
        api.SetBaseUrl(service.BaseUrl() + path);
        service.Script("POST", path + "/caries", Reply(Status, Body));
    }
    // The outcome of an image entry for the reply.
    TObRovuduzeInferenceData Outcome(const std::string& Json)
    {
        Answer(200, Json);
        const auto result = api.AnalyzeCaries(ImageBytes.data(), ImageBytes.size());
        // A new entry for each reply, so findings or an error text of an earlier table row cannot
        // make a later one pass.
        TObRovuduzeInferenceData data;
        SetFromResult(data, *result);
        return data;
    }

    // The service is built from the certificates, so they have to be declared first; they are then
    // also destroyed after it.
    TTestCertificates certificates;
    TScriptedHttpsService service{certificates};
    TRovuduzeInferenceApi api;
    std::vector<std::string> log;
    int replies = 0;
};

// MakeUrl works on text alone, so these cases need no service and send nothing.
TEST(InferenceApiAddress, OneSlashBetweenTheAddressAndThePath)
{
    struct Case {
        const char* Base;
        const char* Path;
        const char* Url;
    };
    // A slash is dropped when both sides have one and added when neither has. In the last row the
    // base's two slashes and the path's one make three, and two remain: one slash is taken away at
    // the join, and the address is not tidied further.
    const Case cases[] = {
        {"https://h.example/inference/", "/caries", "https://h.example/inference/caries"},
        {"https://h.example/inference", "/caries", "https://h.example/inference/caries"},
        {"https://h.example/inference", "caries", "https://h.example/inference/caries"},
        {"https://h.example/inference//", "/caries", "https://h.example/inference//caries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Base);
        TRovuduzeInferenceApi api;
        api.SetBaseUrl(c.Base);
        EXPECT_EQ(api.MakeUrl(c.Path), c.Url);
    }
    // A client whose address was never set starts with the default one.
    EXPECT_EQ(TRovuduzeInferenceApi().BaseUrl(), RovuduzeInferenceDefaultUrl);
}

TEST_F(InferenceApiTest, TheImageIsPostedAsMultipartWithTheApiKey)
{
    // An accepted reply without findings, so that the call returns normally and the test is about
    // the request alone.
    service.Script("POST", "/inference/caries", Reply(200, R"({"ok": true, "value": {"tensors": []}})"));
    api.AnalyzeCaries(ImageBytes.data(), ImageBytes.size());
    const auto requests = service.Requests("POST", "/inference/caries");
    // Must stop the test when it fails: front() on an empty list is undefined. It also shows that
    // one call sends one request.
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests.front();
    EXPECT_EQ(request.Header("ApiKey"), "key-7");
    EXPECT_EQ(request.Header("Accept"), "application/json");
    const std::string type = request.Header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // asks whether the type begins with the prefix. It has to hold before the boundary is cut off
    // behind it.
    ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
    // Everything after the prefix counts as the boundary; a further parameter in the header would
    // become part of it and the judge would look for the wrong delimiter.
    const std::string boundary = type.substr(prefix.size());
    // The body is parsed by an independent multipart reader in a process of its own, so a mistake
    // in the client's writer cannot be hidden by the same mistake in a reader here.
    const auto judged = testing_support::RunToolCapture({OB_PYTHON3, OB_MULTIPART_JUDGE, boundary}, request.Body);
    ASSERT_EQ(0, judged.ExitCode) << judged.Output;
    // The order of parts and headers counts, as the whole output is compared as one text. The data
    // is in hex, so the image's line ends and zero byte cannot break the lines; a filename of "-"
    // is how the judge shows a part without one.
    EXPECT_EQ("header Content-Disposition: form-data; name=\"modelName\"\n"
              "header Content-Type: text/plain\n"
              "header Content-Transfer-Encoding: quoted-printable\n"
              "part name=modelName filename=- data=" + Hex("demo") + "\n"
              "header Content-Disposition: form-data; name=\"image\"; filename=\"image.jpg\"\n"
              "header Content-Type: image/pjpeg\n"
              "header Content-Transfer-Encoding: binary\n"
              "part name=image filename=image.jpg data=" + Hex(ImageBytes) + "\n",
              judged.Output);
    EXPECT_EQ(log.front(), "Response code: 200");
}

TEST_F(InferenceApiTest, RepliesBecomeTheImageEntrysOutcome)
{
    // What one tensor of the reply must become. Members missing from the JSON are expected as zero
    // values: confidence 0, class 0, an empty rectangle.
    struct Finding {
        TRect Rect;
        double Confidence;
        uint8_t ClassCode;
    };
    struct Case {
        const char* Title;
        const char* Json;
        uint8_t State;
        const char* Error;
        std::vector<Finding> Findings;
    };
    // State 1 stands for "ok": true and 2 for everything else, whatever the value holds. Class
    // names match by case: "ENAMEL" gives 2, "enamel" gives 0, and so does a missing name.
    // Coordinates past the fourth are ignored, so [5, 6, 7, 8, 9] gives {5, 6, 7, 8}, while three
    // give no rectangle at all. A finding with unusable coordinates is still kept.
    const Case cases[] = {
        {"ok with no findings", R"({"ok": true, "value": {"tensors": []}, "request_id": "r-1"})", 1, "", {}},
        {"a finding's coordinates are its rectangle",
         R"({"ok": true, "value": {"tensors": [{"id": 4, "coordinates": [10, 20, 110, 70], "confidence": 0.8765,)"
         R"( "classification": "ENAMEL"}]}})",
         1, "", {{{10, 20, 110, 70}, 0.8765, 2}}},
        {"classes by their exact names, in reply order",
         R"({"ok": true, "value": {"tensors": [)"
         R"({"coordinates": [1, 2, 3, 4], "classification": "SECONDARY_LESIONS"},)"
         R"({"coordinates": [5, 6, 7, 8, 9], "classification": "DENTINE"},)"
         R"({"coordinates": [0, 0, 5, 5], "classification": "enamel"},)"
         R"({"coordinates": [0, 0, 5, 5]}]}})",
         1, "", {{{1, 2, 3, 4}, 0, 1}, {{5, 6, 7, 8}, 0, 3}, {{0, 0, 5, 5}, 0, 0}, {{0, 0, 5, 5}, 0, 0}}},
        {"fewer than four coordinates, none, or not a list: an empty rectangle",
         R"({"ok": true, "value": {"tensors": [{"coordinates": [1, 2, 3], "classification": "ENAMEL"},)"
         R"( {"classification": "ENAMEL"}, {"coordinates": 7, "classification": "ENAMEL"}]}})",
         1, "", {{{}, 0, 2}, {{}, 0, 2}, {{}, 0, 2}}},
        {"no value: no findings, ok still decides", R"({"ok": true})", 1, "", {}},
        {"tensors that are no list add nothing", R"({"ok": true, "value": {"tensors": {"id": 1}}})", 1, "", {}},
        {"the service's refusal", R"({"ok": false, "error": "model not loaded"})", 2, "model not loaded", {}},
        {"ok missing counts as false", R"({"value": {"tensors": []}})", 2, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        const TObRovuduzeInferenceData data = Outcome(c.Json);
        EXPECT_EQ(data.State, c.State);
        EXPECT_EQ(data.ErrorText, c.Error);
        // Has to stop the test when the counts differ, since the loop below reads the entry's
        // tensors by the expected count.
        ASSERT_EQ(data.Count(), static_cast<int32_t>(c.Findings.size()));
        for (size_t i = 0; i < c.Findings.size(); ++i) {
            const TObRovuduzeInferenceTensor& tensor = data.Tensor(static_cast<int32_t>(i));
            EXPECT_EQ(tensor.Rect, c.Findings[i].Rect) << i;
            EXPECT_DOUBLE_EQ(tensor.Confidence, c.Findings[i].Confidence) << i;
            EXPECT_EQ(tensor.ClassCode, c.Findings[i].ClassCode) << i;
        }
    }
    // The request identifier is checked apart from the table, whose rows do not compare it.
    EXPECT_EQ(Outcome(R"({"ok": true, "request_id": "r-9"})").RequestId, "r-9");
}

// Where a member of the wrong shape is passed over in the table above, a wrong element inside a
// list or a number too large raises. The message starts with the member's path, counted from 0.
TEST_F(InferenceApiTest, UnreadableRepliesRaiseWithThePathOfTheMember)
{
    struct Case {
        const char* Json;
        const char* Message;
    };
    // 4294967296 is 2 to the 32nd, and -2147483649 is one below the smallest 32-bit integer, so
    // neither may be cut to fit. In the third row the empty first tensor is accepted, and the
    // fault is found in the second one, at index 1.
    const Case cases[] = {
        {"<html>busy</html>", "/: The reply is not JSON"},
        {R"({"ok": true, "value": {"tensors": [{"id": 4294967296}]}})",
         "/value/tensors[0]/id: Integer out of 32-bit range"},
        {R"({"ok": true, "value": {"tensors": [{}, {"coordinates": [1, "2", 3, 4]}]}})",
         "/value/tensors[1]/coordinates[1]: Value is not a number"},
        {R"({"ok": true, "value": {"tensors": [{"coordinates": [1, 2, 3, -2147483649]}]}})",
         "/value/tensors[0]/coordinates[3]: Integer out of 32-bit range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Json);
        // The status is 200 in every row, so what raises is the body and not the status.
        Answer(200, c.Json);
        EXPECT_EQ(MessageOf<EJsonParseException>([&] { api.AnalyzeCaries(ImageBytes.data(), ImageBytes.size()); }),
                  c.Message);
    }
}

TEST_F(InferenceApiTest, AStatusOtherThan200RaisesItsStatusText)
{
    service.Script("POST", "/inference/caries", Reply(401, R"({"message": "bad key"})"));
    // Declared outside the call so that it can be looked at after the raise: it stays null because
    // the assignment is not reached.
    std::unique_ptr<TRovuduzeInferenceCariesResult> result;
    EXPECT_EQ(MessageOf([&] { result = api.AnalyzeCaries(ImageBytes.data(), ImageBytes.size()); }),
              "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(log.front(), "Response code: 401");
    // The service's body goes to the log, while the raised message carries the status line alone.
    EXPECT_EQ(log.back(), "Response: {\"message\": \"bad key\"}");
    // An image of no bytes gets a message of its own instead of the 401 the service would still
    // answer with.
    EXPECT_EQ(MessageOf([&] { api.AnalyzeCaries(nullptr, 0); }),
              "Cannot send image to Ravar UZ, because image is not assigned");
}

// Built without the fixture, whose service has a certificate the client accepts. The client is
// given the test authority's file here as well, so the server's certificate is the one difference.
TEST(InferenceApiTls, AServerOfAnUnknownAuthorityIsRefused)
{
    TTestCertificates certificates;
    TScriptedHttpsService service(certificates, TServerCertificate::UnknownCa);
    service.Script("POST", "/caries", Reply(200, R"({"ok": true})"));
    TRovuduzeInferenceApi api;
    api.SetBaseUrl(service.BaseUrl());
    api.Http().CaFile = certificates.CaFile();
    api.OnLog = [](const std::string&) {};
    const std::string message = MessageOf([&] { api.AnalyzeCaries(ImageBytes.data(), ImageBytes.size()); });
    // One word of the message is looked for instead of its full wording.
    EXPECT_NE(message.find("certificate"), std::string::npos) << message;
    // The refusal comes before the request: neither the image nor the headers reach the service.
    EXPECT_TRUE(service.Requests().empty());
}

// The upload thread's Stop relies on this: another thread ends the request, and the waiting call
// returns by raising.
TEST_F(InferenceApiTest, StoppingEndsARunningRequest)
{
    TScriptedReply slow = Reply(200, R"({"ok": true})");
    // Far longer than the test should take, so a quick end can come from Stop and not from the
    // reply.
    slow.Delay = std::chrono::minutes(5);
    service.Script("POST", "/inference/caries", slow);
    std::string message;
    // The upload thread writes the message and the test reads it after join, so the two never
    // touch it at once. The loop below waits until the service has the request; stopping earlier
    // would test a request not yet sent.
    std::thread upload([&] { message = MessageOf([&] { api.AnalyzeCaries(ImageBytes.data(), ImageBytes.size()); }); });
    while (service.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    api.Stop();
    upload.join();
    EXPECT_EQ(message, "The request was stopped");
    // Stopping is final for a client: a later call raises the same message at once, and the count
    // below stays at 1.
    EXPECT_EQ(MessageOf([&] { api.AnalyzeCaries(ImageBytes.data(), ImageBytes.size()); }), "The request was stopped");
    EXPECT_EQ(service.Requests().size(), 1u) << "nothing is sent once stopped";
}

}  // namespace
}  // namespace orbenta
