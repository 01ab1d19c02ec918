// The documents of the osteoporosis-analysis service: the request bodies (judged by jq), the
// analysis and settings replies read into their records, the service's own date rule, the image
// file checks and the patient reference and session language of the link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/documents/DocumentErrors.h"
#include "cloud/rovuduze/RovuduzeApiData.h"
#include "cloud/rovuduze/RovuduzeApiJsonHalConvertor.h"
#include "cloud/rovuduze/RovuduzeApiLink.h"
#include "cloud/rovuduze/tests/RovuduzeTestSupport.h"
#include "foundation/lang/HvxLangIntf.h"
#include "foundation/util/Base64.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::RunToolCapture;
using rovuduze_test::Jq;


TEST(RovuduzeDocuments, TheCreateDocumentIsJsonWithTheServicesLayout)
{
    TRovuduzeOpAnalysisCreate request;
    // A reference with quotes, a backslash, a control character and letters beyond ASCII.
    request.patientReference.SetValue("1:4711 - Åsa \"Q\" Back\\slash\tTab");
    request.yearOfBirth.SetValue(1957);
    request.gender.SetValue("FEMALE");
    request.riskAnswer1.SetValue("YES");
    request.riskAnswer2.SetValue("NO");
    request.riskAnswer3.SetValue("UNKNOWN");
    request.image.encodedContent.SetValue(EncodeBase64("\xFF\xD8 bytes"));
    request.image.filename.SetValue("v3.jpg");
    request.image.contentType.SetValue("image/jpeg");
    const std::string body = TRovuduzeApiJsonHalConvertor().OpAnalysisCreateDocument(request);

    EXPECT_EQ(std::string::npos, body.find('\r'));
    EXPECT_EQ(R"(["patientReference","yearOfBirth","gender","riskAnswer1","riskAnswer2","riskAnswer3","image"])" "\n",
              Jq("keys_unsorted", body));
    EXPECT_EQ("\"1:4711 - Åsa \\\"Q\\\" Back\\\\slash\\tTab\"\n", Jq(".patientReference", body));
    EXPECT_EQ("1957\n", Jq(".yearOfBirth", body));
    EXPECT_EQ(R"(["FEMALE","YES","NO","UNKNOWN"])" "\n", Jq("[.gender,.riskAnswer1,.riskAnswer2,.riskAnswer3]", body));
    EXPECT_EQ(R"({"encodedContent":"/9ggYnl0ZXM=","filename":"v3.jpg","contentType":"image/jpeg"})" "\n",
              Jq(".image", body));
    // Line by line as the service reads it: members unindented, the image's indented by two.
    const size_t image = body.find("\"image\": {\n  \"encodedContent\": ");
    ASSERT_NE(std::string::npos, image) << body;
    EXPECT_EQ("\"contentType\": \"image/jpeg\"\n  }\n}\n", body.substr(body.find("\"contentType\"")));
    EXPECT_EQ(0u, body.find("{\n\"patientReference\": "));
    EXPECT_NE(std::string::npos, body.find("\n\"yearOfBirth\": 1957,\n"));

    // Null holders are written as null.
    TRovuduzeOpAnalysisCreate empty;
    empty.yearOfBirth.Clear();
    empty.gender.Clear();
    EXPECT_EQ(R"([null,null])" "\n", Jq("[.yearOfBirth,.gender]", TRovuduzeApiJsonHalConvertor().OpAnalysisCreateDocument(empty)));
}

TEST(RovuduzeDocuments, TheSessionLanguageDocument)
{
    const std::string body = TRovuduzeApiJsonHalConvertor().SessionLanguageDocument("nb-NO");
    EXPECT_EQ("{\n\"sessionLanguage\": \"nb-NO\"\n  }\n", body);
    EXPECT_EQ("{\"sessionLanguage\":\"nb-NO\"}\n", Jq(".", body));
}

TEST(RovuduzeDocuments, AnAnalysisReplyFillsEveryFieldAndLeavesTheAbsentOnesNull)
{
    const std::string reply = R"({"id": 17.0, "Status": "DONE", "title": "Analysis 17", "patientReference": "1:4711",
        "yearOfBirth": 1957, "gender": "FEMALE", "riskAnswer1": "YES", "riskAnswer2": null,
        "image": {"id": 5, "url": "https://svc/img/5", "urlWithRoi": null, "contentType": "image/jpeg"},
        "createdDate": "2021-04-01T08:15:00Z", "lastChangedDate": "", "riskLevel": "HIGH",
        "readByCurrentUser": true, "organizationId": 3, "tScore": -2.54, "tScoreNoCal": -1.25, "tScoreType": "CAL",
        "_links": {"self": {"href": "/ikb$rest/opAnalyses/17"}}})";
    TRovuduzeOpAnalysis a;
    TRovuduzeApiJsonHalConvertor().ReadOpAnalysis(reply, a);
    EXPECT_EQ(17, a.IdAsInteger());
    // A member written with other letter case is still found.
    EXPECT_EQ("DONE", a.status.Value);
    EXPECT_TRUE(a.IsFinished());
    EXPECT_EQ(1957, a.yearOfBirth.Value);
    EXPECT_FALSE(a.riskAnswer1.IsNull);
    EXPECT_TRUE(a.riskAnswer2.IsNull);
    EXPECT_TRUE(a.riskAnswer3.IsNull);
    ASSERT_FALSE(a.image.IsNull);
    EXPECT_EQ(5, a.image.id.Value);
    EXPECT_EQ("https://svc/img/5", a.image.url.Value);
    EXPECT_TRUE(a.image.urlWithRoi.IsNull);
    EXPECT_TRUE(a.image.filename.IsNull);
    ASSERT_FALSE(a.createdDate.IsNull);
    const TIso8601DateTime& created = *a.createdDate.Value;
    EXPECT_EQ((std::vector<int>{2021, 4, 1, 8, 15, 0}),
              (std::vector<int>{created.Year, created.Month, created.Day, created.Hour, created.Minute, created.Second}));
    EXPECT_TRUE(created.IsUtc);
    EXPECT_TRUE(a.lastChangedDate.IsNull);
    EXPECT_TRUE(a.submittedDate.IsNull);
    EXPECT_TRUE(a.readByCurrentUser.Value);
    EXPECT_FALSE(a.readByCurrentUser.IsNull);
    EXPECT_TRUE(a.creatorId.IsNull);
    EXPECT_DOUBLE_EQ(-2.54, a.tScore.Value);
    ASSERT_TRUE(a._links.has_value());
    EXPECT_EQ(R"({"self":{"href":"/ikb$rest/opAnalyses/17"}})" "\n", Jq(".", *a._links));

    // An analysis without an image, and replies that are no object, leave the fields null.
    for (const std::string& text : {std::string(R"({"id": 2, "status": "EVAL_AUTO", "image": null})"), std::string("[1, 2]"),
                                    std::string("not json"), std::string()}) {
        SCOPED_TRACE(text);
        TRovuduzeOpAnalysis b;
        TRovuduzeApiJsonHalConvertor().ReadOpAnalysis(text, b);
        EXPECT_TRUE(b.image.IsNull);
        EXPECT_TRUE(b.tScore.IsNull);
        EXPECT_FALSE(b._links.has_value());
        EXPECT_EQ(text[0] == '{', !b.status.IsNull);
    }
}

TEST(RovuduzeDocuments, DatesCarryNoFractionOfASecond)
{
    struct Case {
        const char* Text;
        const char* Error;  // null: the date reads
        std::vector<int> Fields;
    };
    const Case cases[] = {
        {"2021-04-01T08:15:00Z", nullptr, {2021, 4, 1, 8, 15, 0}},
        {"2021-04-01T08:15:00", nullptr, {2021, 4, 1, 8, 15, 0}},
        {"2021-04-01", nullptr, {2021, 4, 1, 0, 0, 0}},
        {"2021- 04- 01T08:15:00Z", nullptr, {2021, 4, 1, 8, 15, 0}},
        {"2021-04-01T08:15:00.123Z", "'00.123' is not a valid integer value", {}},
        {"2021-04-01T08:15:00.123", "'00.123' is not a valid integer value", {}},
        {"2021-04-01T08:15:00+01:00", "Error parsing date time string", {}},
        {"2021-04T08:15:00Z", "Error parsing date time string", {}},
        {"2021-04-01T08:15Z", "Error parsing date time string", {}},
        {"2021-04-0x", "'0x' is not a valid integer value", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TIso8601DateTimeValue holder;
        if (c.Error != nullptr) {
            EXPECT_EQ(c.Error, MessageOf<EConvertError>([&] { ParseRovuduzeDate(c.Text, holder); }));
            continue;
        }
        ParseRovuduzeDate(c.Text, holder);
        ASSERT_FALSE(holder.IsNull);
        const TIso8601DateTime& d = *holder.Value;
        EXPECT_EQ(c.Fields, (std::vector<int>{d.Year, d.Month, d.Day, d.Hour, d.Minute, d.Second}));
    }
    TIso8601DateTimeValue holder;
    ParseRovuduzeDate("", holder);
    EXPECT_TRUE(holder.IsNull);

    // A date that does not parse fails the whole reply.
    TRovuduzeOpAnalysis a;
    EXPECT_EQ("'00.123' is not a valid integer value", MessageOf<EConvertError>([&] {
                  TRovuduzeApiJsonHalConvertor().ReadOpAnalysis(R"({"submittedDate": "2021-04-01T08:15:00.123Z"})", a);
              }));
}

TEST(RovuduzeDocuments, TheSettingsReplyKeepsItsTextsInOrder)
{
    TRovuduzeSettings settings;
    TRovuduzeApiJsonHalConvertor().ReadSettings(
        R"({"AvailableLanguages": ["en-US", "sv-SE"], "sessionLanguage": "sv-SE",
            "languageSpecificTexts": {"z.last": "Zeta", "a.first": "Alfa = A", "empty": "", "number": 3}})",
        settings);
    EXPECT_EQ((std::vector<std::string>{"en-US", "sv-SE"}), settings.AvailableLanguages);
    EXPECT_EQ("sv-SE", settings.SessionLanguage);
    std::vector<std::string> lines;
    for (int i = 0; i < settings.Texts.Count(); ++i) lines.push_back(settings.Texts[i]);
    // An empty text still gives its line.
    EXPECT_EQ((std::vector<std::string>{"z.last=Zeta", "a.first=Alfa = A", "empty=", "number=3"}), lines);
    EXPECT_EQ("Alfa = A", settings.Text("a.first"));
    EXPECT_EQ("", settings.Text("not.delivered"));

    struct Bad {
        const char* Reply;
        const char* Message;
    };
    for (const Bad& bad : {Bad{R"({"availableLanguages": "en-US"})", "/availableLanguages: not an array"},
                           Bad{R"({"languageSpecificTexts": ["a=b"]})", "/languageSpecificTexts: not an object"},
                           Bad{R"(["en-US"])", "/: the settings reply is not an object"}}) {
        SCOPED_TRACE(bad.Reply);
        EXPECT_EQ(bad.Message, MessageOf<EJsonParseException>([&] { TRovuduzeApiJsonHalConvertor().ReadSettings(bad.Reply, settings); }));
    }
    // A document nested beyond any reply is refused, not walked.
    const std::string deep = "{\"languageSpecificTexts\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_NE("<no exception>", MessageOf<EJsonParseException>([&] { TRovuduzeApiJsonHalConvertor().ReadSettings(deep, settings); }));
}

TEST(RovuduzeDocuments, AnImageFileMustBeAJpegFileThatExists)
{
    testing_support::TTempFolder temp("rovuduze-image");
    const std::string upper = temp.WriteFile("V12.JPG", std::string("\xFF\xD8\xFF\x00jpeg", 8));
    TRovuduzeImage image;
    image.Clear();
    image.LoadFromFile(upper);
    EXPECT_FALSE(image.IsNull);
    EXPECT_EQ("V12.JPG", image.filename.Value);
    EXPECT_EQ("image/jpeg", image.contentType.Value);
    EXPECT_EQ(EncodeBase64(std::string("\xFF\xD8\xFF\x00jpeg", 8)), image.encodedContent.Value);

    const std::string jpeg = temp.WriteFile("v12.jpeg", "x");
    EXPECT_EQ("Unsupported file type: " + jpeg, MessageOf<ERovuduzeError>([&] { image.LoadFromFile(jpeg); }));
    const std::string missing = temp.PathOf("gone.jpg");
    EXPECT_EQ("Image file does not exist: \r\n\r\n" + missing, MessageOf<ERovuduzeError>([&] { image.LoadFromFile(missing); }));
}

TEST(RovuduzeLink, PatientReferenceAndSessionLanguage)
{
    struct Case {
        const char* First;
        const char* Last;
        const char* Reference;
    };
    for (const Case c : {Case{"Anna", "Berg", "1:4711 - Anna Berg"}, Case{"", "", "1:4711"}, Case{"Anna", "", "1:4711 - Anna"},
                         Case{"", "Berg", "1:4711 - Berg"}}) {
        SCOPED_TRACE(c.Reference);
        EXPECT_EQ(c.Reference, FormatPatientReference(1, "4711", c.First, c.Last));
    }
    EXPECT_EQ("sv-SE", RovuduzeSessionLanguageOf(MakeLangId(0x1D, 1)));
    EXPECT_EQ("sv-SE", RovuduzeSessionLanguageOf(MakeLangId(0x1D, 2)));
    EXPECT_EQ("nb-NO", RovuduzeSessionLanguageOf(MakeLangId(0x14, 1)));
    EXPECT_EQ("nb-NO", RovuduzeSessionLanguageOf(MakeLangId(0x14, 2)));
    for (const LANGID other : {MakeLangId(9, 1), MakeLangId(7, 1), MakeLangId(6, 1), LANGID(0)})
        EXPECT_EQ("en-US", RovuduzeSessionLanguageOf(other)) << other;
}

}  // namespace
}  // namespace orbenta
