// The second-opinion replies read into their objects, the cleaning of a query reply before it is
// cached, the vocabularies, and the token request body judged by jq.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/documents/DocumentErrors.h"
#include "cloud/documents/SecondOpinionJsonConvertor.h"
#include "cloud/documents/SoVocabularies.h"
#include "platform/rtl/StringList.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using testing_support::RunToolCapture;

// A null pointer gives a null value and "" gives a present, empty one. The vocabularies tell the
// two apart: null text is category 0, empty text category 1.
TStringValue SoTestText(const char* Text)
{
    TStringValue value;
    if (Text)
        value.SetValue(Text);
    else
        value.Clear();
    return value;
}

// One finding of a query reply, as the service writes it.
std::string SoTestFinding(const std::string& Category, const std::string& Condition, const std::string& Extra = "")
{
    // Extra is pasted in unchanged before the closing brace, so it must start with a comma.
    // Category and Condition are not escaped either, so neither may hold a quote or a backslash.
    return R"({"category": ")" + Category + R"(", "condition": ")" + Condition + R"(")" + Extra + "}";
}

// ToothParts must itself be the text of a JSON value. The default gives an empty list, so tests of
// findings need not mention tooth parts.
std::string SoTestQueryReply(const std::vector<std::string>& Findings, const std::string& ToothParts = "[]")
{
    std::string list;
    // The separator is chosen while the list is still without the new finding, so the first gets
    // none: A and B give "A, B", and no findings give an empty array.
    for (const auto& f : Findings) list += (list.empty() ? "" : ", ") + f;
    return R"({"result": {"request_id": "r-1", "is_completed": true, "width": 1200, "height": 900, )"
           R"("annotations": [)" + list + R"(], "toothparts": )" + ToothParts + "}}";
}

TEST(SecondOpinionJsonConvertor, TokenRequestBodyIsValidJsonWithQuotesInTheSecret)
{
    // After C++ unescaping the secret holds quotes, a backslash, a line feed, a tab and a piece
    // that looks like a further member "x". Pasted in without escaping, it would end the string
    // early and change the object.
    const std::string secret = "se\"cr\\et\" , \"x\": \"y\n\tz";
    const std::string body = TSecondOpinionJsonConvertor().TokenRequestToJson({"client-7", secret});
    // Four lines separated by single line feeds, no carriage return, nothing after the brace.
    EXPECT_EQ(body, "{\n\"client_id\": \"client-7\",\n\"client_secret\": \"se\\\"cr\\\\et\\\" , \\\"x\\\": \\\"y\\n\\tz\"\n}");

    // jq parses the body independently of the convertor. Exactly two keys, in the written order,
    // show that the "x" inside the secret did not become a member.
    const auto keys = RunToolCapture({OB_JQ, "-c", "keys_unsorted"}, body);
    EXPECT_EQ(keys.ExitCode, 0) << keys.Output;
    EXPECT_EQ(keys.Output, "[\"client_id\",\"client_secret\"]\n");
    // The -j option prints the raw string with no line feed after it, so the output can be
    // compared with the secret byte for byte.
    const auto value = RunToolCapture({OB_JQ, "-j", ".client_secret"}, body);
    EXPECT_EQ(value.ExitCode, 0) << value.Output;
    EXPECT_EQ(value.Output, secret);
}

TEST(SecondOpinionJsonConvertor, TokenAndErrorReplies)
{
    const TSecondOpinionJsonConvertor convertor;
    TSoTokenResponseData token;
    // The reply spells the member "Access_Token" while the field is access_token: member names are
    // matched without regard to case.
    convertor.ParseTokenResponse(R"({"Access_Token": "abc", "expires_in": 3600, "token_type": null})", token);
    EXPECT_EQ(token.access_token.Value, "abc");
    EXPECT_FALSE(token.access_token.IsNull);
    // The reply has no scope at all, which reads as null. That differs from token_type below,
    // which is there with the value null.
    EXPECT_TRUE(token.scope.IsNull);
    EXPECT_EQ(token.expires_in.Value, 3600);
    // A null text reads as present and empty.
    EXPECT_FALSE(token.token_type.IsNull);
    EXPECT_EQ(token.token_type.Value, "");

    TSoErrorData error;
    convertor.ParseError(R"({"statusCode": 401, "error": "Unauthorized", "message": "bad \"id\""})", error);
    EXPECT_EQ(error.statusCode.Value, 401.0);
    EXPECT_EQ(error.error.Value, "Unauthorized");
    EXPECT_EQ(error.message.Value, "bad \"id\"");

    // A text that is no JSON object leaves every field null.
    convertor.ParseError("<html>Bad gateway</html>", error);
    // The object still held the 401 reply, so these checks also show that old values are cleared.
    // ParseError does this without raising, whereas ParseImageResponse raises on a text it cannot
    // read.
    EXPECT_TRUE(error.statusCode.IsNull);
    EXPECT_TRUE(error.error.IsNull);
    EXPECT_TRUE(error.message.IsNull);
}

TEST(SecondOpinionJsonConvertor, ImagePostReply)
{
    const TSecondOpinionJsonConvertor convertor;
    TSoImageResponseData reply;
    convertor.ParseImageResponse(R"({"id": "img-1", "created_at": "2023-05-01T10:20:30.5Z", "updated_at": "soon",
        "presigned_url": {"url": "https://upload.example/b", "fields": [
            {"header": "key", "value": "a/b.png"}, {"header": "policy", "value": "x=y"}]}})",
                                 reply);
    EXPECT_EQ(reply.id.Value, "img-1");
    EXPECT_TRUE(reply.request_id.IsNull);
    // The date-time is reached through a pointer-like Value, so the test must stop here if it is
    // null instead of following it.
    ASSERT_FALSE(reply.created_at.IsNull);
    EXPECT_EQ(reply.created_at.Value->Millisecond, 5);
    EXPECT_TRUE(reply.created_at.Value->IsUtc);
    // A date-time that does not parse reads as null.
    EXPECT_TRUE(reply.updated_at.IsNull);
    EXPECT_EQ(reply.presigned_url.url.Value, "https://upload.example/b");
    TStringList lines;
    // Each field becomes one "header=value" line in the order of the reply. The second value,
    // "x=y", contains an equals sign of its own, so only the first one in a line separates name
    // from value.
    reply.presigned_url.fields.ToStrings(lines);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines[0], "key=a/b.png");
    EXPECT_EQ(lines[1], "policy=x=y");

    // A pre-signed address without fields counts as absent.
    convertor.ParseImageResponse(R"({"presigned_url": {"url": "https://upload.example/b"}})", reply);
    // The object is reused from the full reply above, so the address and both fields read there
    // must be gone, and the new address must not be kept either.
    EXPECT_TRUE(reply.presigned_url.url.IsNull);
    EXPECT_EQ(reply.presigned_url.fields.Count(), 0u);

    // The text "null" is valid JSON but no object, and it gets the same message as an empty text
    // and as one that is not JSON.
    for (const char* text : {"", "not json", "null"}) {
        SCOPED_TRACE(text);
        // EXPECT_THROW cannot compare the message, hence the try block. ADD_FAILURE marks the case
        // where nothing was raised and lets the loop go on to the next text.
        try {
            convertor.ParseImageResponse(text, reply);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "Could not parse image response");
        }
    }
}

TEST(SecondOpinionJsonConvertor, QueryReplyFindingsAndToothParts)
{
    // The first finding carries nearly all optional members and the second none, so one reply
    // covers both the filled and the missing sub-objects. The tooth parts are paired in the same
    // way.
    const std::string reply = SoTestQueryReply(
        {SoTestFinding("caries", "conditions.pathologies.ca.eo",
                       R"(, "contour_box": {"x": 10, "y": 20, "width": 0, "height": 5}, "level": "H", "confidence": 0.87,
                          "polygon": [{"x": 0.1, "y": 0.2}, {"x": 0.3, "y": 0.4}],
                          "relationships": [{"id": 3, "prop_value": "conditions.anatomy.enamel", "metric_value": 0.3}],
                          "line_segment": {"x1": 1, "x2": 2, "y1": 3, "y2": 4, "size": 1.25},
                          "label_colors": {"fill_color": "#ff0000"}, "is_accepted": false, "stroke_width": 2)"),
         SoTestFinding("filling", "conditions.restoration_e.fm")},
        R"([{"id": "t1", "polygon": [{"x": 0.5, "y": 0.5}], "color": {"legend_color": "#00ff00"}}, {"id": "t2"}])");
    const TSecondOpinionJsonConvertor convertor;
    TSoImageResponseGetEndpoints data;
    convertor.ParseGetImageResponse(reply, data, true);
    ASSERT_TRUE(data.result);
    const auto& result = *data.result;
    EXPECT_EQ(result.request_id.Value, "r-1");
    EXPECT_TRUE(result.is_completed.Value);
    EXPECT_TRUE(result.is_rejected.IsNull);
    EXPECT_EQ(result.width.Value, 1200);
    ASSERT_EQ(result.annotations.Count(), 2u);

    const auto& caries = result.annotations.Items(0);
    ASSERT_TRUE(caries.contour_box);
    // Empty and valid are separate questions. This box has its members set, so it is not empty,
    // yet its width of 0 makes it invalid.
    EXPECT_FALSE(caries.contour_box->IsEmpty());
    EXPECT_FALSE(caries.contour_box->IsValid());  // width 0
    EXPECT_EQ(GetSoLevel(caries), TSoLevel::solHigh);
    EXPECT_DOUBLE_EQ(caries.confidence.Value, 0.87);
    ASSERT_TRUE(caries.polygon);
    EXPECT_TRUE(caries.polygon->IsDrawable());
    EXPECT_DOUBLE_EQ(caries.polygon->Items(1).y.Value, 0.4);
    ASSERT_EQ(caries.relationships.Count(), 1u);
    EXPECT_EQ(caries.relationships.Items(0).id.Value, 3);
    EXPECT_TRUE(caries.relationships.Items(0).relation.IsNull);
    ASSERT_TRUE(caries.line_segment);
    EXPECT_DOUBLE_EQ(caries.line_segment->size.Value, 1.25);
    // A newly made finding owns an empty text object, as NewItemsHaveEmptySubObjects shows. After
    // reading a reply without that member the pointer must be null, so code that uses findings has
    // to test it first.
    EXPECT_FALSE(caries.text);
    ASSERT_TRUE(caries.label_colors);
    // A sub-object exists as soon as its member does, even if only partly filled: fill_color was
    // sent, text_color was not and stays null.
    EXPECT_TRUE(caries.label_colors->text_color.IsNull);
    // These flags have three states. An explicit false is a value and not null, while is_deleted,
    // which was not sent, is null; testing Value alone would mix the two up.
    EXPECT_FALSE(caries.is_accepted.Value);
    EXPECT_FALSE(caries.is_accepted.IsNull);
    EXPECT_TRUE(caries.is_deleted.IsNull);

    // Without the members, no sub-objects.
    const auto& filling = result.annotations.Items(1);
    EXPECT_FALSE(filling.contour_box);
    EXPECT_FALSE(filling.polygon);
    EXPECT_FALSE(filling.line_segment);
    EXPECT_FALSE(filling.label_colors);
    EXPECT_EQ(filling.relationships.Count(), 0u);
    // The condition text ends in "fm", and its display suffix is "metal". This goes from the raw
    // text through GetSoCondition to the suffix.
    EXPECT_EQ(SoConditionSuffix(GetSoCondition(filling)), "metal");

    ASSERT_EQ(result.toothparts.Count(), 2u);
    ASSERT_TRUE(result.toothparts.Items(0).color);
    EXPECT_EQ(result.toothparts.Items(0).color->legend_color.Value, "#00ff00");
    EXPECT_FALSE(result.toothparts.Items(1).polygon);
    EXPECT_FALSE(result.toothparts.Items(1).contour);

    // Without the flag that asks for them, findings and tooth parts stay empty.
    convertor.ParseGetImageResponse(reply, data, false);
    // The same object is read again, so the two findings and two tooth parts of the first pass
    // must disappear. The result itself and its plain values, such as the height, are still read.
    ASSERT_TRUE(data.result);
    EXPECT_EQ(data.result->annotations.Count(), 0u);
    EXPECT_EQ(data.result->toothparts.Count(), 0u);
    EXPECT_EQ(data.result->height.Value, 900);
}

TEST(SecondOpinionJsonConvertor, QueryReplyErrors)
{
    const TSecondOpinionJsonConvertor convertor;
    // Message is the full expected text, including the path to the bad value. List positions in
    // the path count from zero: a bad relationships member in the second finding is reported under
    // annotations[1].
    struct Case {
        const char* Reply;
        const char* Message;
    } cases[] = {
        {R"({"status": "pending"})", "Result not present in image response"},
        {R"({"result": null})", "Result not present in image response"},
        {"", "Could not parse image response"},
        {R"({"result": {"annotations": [{}, {"relationships": 5}]}})",
         "/result/annotations[1]/relationships: Value is not an array"},
        {R"({"result": {"annotations": [{}, {}, {"relationships": [{}, {"id": {"a": 1}}]}]}})",
         "/result/annotations[2]/relationships[1]/id: A JSON object is not an integer value"},
        {R"({"result": {"toothparts": [{"color": {"stroke_width": [1]}}]}})",
         "/result/toothparts[0]/color/stroke_width: A JSON array is not an integer value"},
        {R"({"result": {"annotations": "many"}})", "/result/annotations: Value is not an array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reply);
        TSoImageResponseGetEndpoints data;
        // A good reply is read first, so each bad one meets an object that already holds a result,
        // as it would when a caller asks repeatedly.
        convertor.ParseGetImageResponse(SoTestQueryReply({}), data, true);
        try {
            convertor.ParseGetImageResponse(c.Reply, data, true);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.Message);
        }
    }
    // An object where a list belongs leaves the list empty.
    TSoImageResponseGetEndpoints data;
    // Compare the case above where annotations is the text "many" and raises an error: an object
    // in the same place is accepted without one.
    convertor.ParseGetImageResponse(R"({"result": {"annotations": {"0": {}}}})", data, true);
    ASSERT_TRUE(data.result);
    EXPECT_EQ(data.result->annotations.Count(), 0u);
}

TEST(SecondOpinionJsonConvertor, FailedQueryReplyLeavesNoStaleResult)
{
    const TSecondOpinionJsonConvertor convertor;
    TSoImageResponseGetEndpoints data;
    convertor.ParseGetImageResponse(SoTestQueryReply({SoTestFinding("caries", "x")}), data, true);
    ASSERT_TRUE(data.result);
    // This reply is valid JSON without a result, so the call raises. The earlier result must be
    // dropped by then, so that a caller who catches the error finds none instead of the previous
    // findings.
    EXPECT_THROW(convertor.ParseGetImageResponse(R"({"other": 1})", data, true), Exception);
    EXPECT_FALSE(data.result);
}

TEST(SecondOpinionResponseData, RemoveInvalidKeepsWhatIsDrawn)
{
    // The reply mixes entries to keep with entries to drop at all three levels: five findings,
    // four relationships within the first finding, and three tooth parts.
    const std::string reply = SoTestQueryReply(
        {SoTestFinding("caries", "conditions.pathologies.ca.eo",
                       R"(, "relationships": [{"prop_value": "conditions.anatomy.enamel", "metric_value": 0.3},
                                              {"prop_value": "conditions.anatomy.dentin", "metric_value": 0},
                                              {"prop_value": "conditions.anatomy.pulp", "metric_value": 0.2},
                                              {"prop_value": "conditions.anatomy.dentin"}])"),
         SoTestFinding("anatomy", "conditions.anatomy.biowidth", R"(, "line_segment": {"x1": 1, "x2": 2, "y1": 3, "y2": 4})"),
         SoTestFinding("anatomy", "conditions.anatomy.tooth"), SoTestFinding("stain", "x"),
         R"({"condition": "conditions.pathologies.ca.eo"})"},
        R"([{"id": "keep", "polygon": [{"x": 0.5, "y": 0.5}]}, {"id": "drop"}, {"id": "keep-empty", "polygon": []}])");
    TSoImageResponseGetEndpoints data;
    TSecondOpinionJsonConvertor().ParseGetImageResponse(reply, data, true);
    // anatomy/tooth (other anatomy), "stain" (unknown), no category (null); dentin 0, pulp, dentin
    // without a metric; the tooth part without a polygon.
    EXPECT_EQ(data.RemoveInvalid(), 7);
    const auto& findings = data.result->annotations;
    ASSERT_EQ(findings.Count(), 2u);
    EXPECT_EQ(findings.Items(0).category.Value, "caries");
    // Enamel with 0.3 stays. Pulp goes although its metric of 0.2 is above zero, so a positive
    // metric alone does not save a relationship.
    ASSERT_EQ(findings.Items(0).relationships.Count(), 1u);
    EXPECT_EQ(findings.Items(0).relationships.Items(0).prop_value.Value, "conditions.anatomy.enamel");
    // The biological width finding has the category anatomy, like the dropped tooth finding. Its
    // condition puts it in the measurement group, and that keeps it.
    EXPECT_EQ(GetSoGroup(GetSoCategory(findings.Items(1)), GetSoCondition(findings.Items(1))), TSoGroup::sogMeasurement);
    ASSERT_EQ(data.result->toothparts.Count(), 2u);
    EXPECT_EQ(data.result->toothparts.Items(0).id.Value, "keep");
    // An empty polygon list still creates a polygon object, so this part stays; only the part
    // without the member was dropped.
    EXPECT_EQ(data.result->toothparts.Items(1).id.Value, "keep-empty");
    // A second pass finds nothing more to remove, so repeating the call does no harm to an object
    // already reduced.
    EXPECT_EQ(data.RemoveInvalid(), 0);

    TSoImageResponseGetEndpoints empty;
    // An object into which nothing was read has no result, and the call must return 0 without
    // following the null pointer.
    EXPECT_EQ(empty.RemoveInvalid(), 0);
}

TEST(SecondOpinionResponseData, AssignCopiesDeeplyAndDropsWhatTheSourceLacks)
{
    TSoImageResponseGetEndpoints source, target;
    const TSecondOpinionJsonConvertor convertor;
    convertor.ParseGetImageResponse(
        SoTestQueryReply({SoTestFinding("caries", "c", R"(, "polygon": [{"x": 0.1, "y": 0.2}, {"x": 0.3, "y": 0.4}])")}),
        source, true);
    // The target starts with a different finding that has a box and no polygon, the reverse of the
    // source, so anything left over from it would show after Assign.
    convertor.ParseGetImageResponse(
        SoTestQueryReply({SoTestFinding("crown", "c", R"(, "contour_box": {"x": 1, "y": 1, "width": 2, "height": 2})")}),
        target, true);
    target.Assign(source);
    // The source is changed after the copy. If the two shared the polygon, the target would now
    // read 0.9 instead of 0.1.
    source.result->annotations.Items(0).polygon->Items(0).x.SetValue(0.9);
    source.result->request_id.SetValue("changed");
    ASSERT_EQ(target.result->annotations.Count(), 1u);
    const auto& copy = target.result->annotations.Items(0);
    EXPECT_EQ(copy.category.Value, "caries");
    ASSERT_TRUE(copy.polygon);
    EXPECT_DOUBLE_EQ(copy.polygon->Items(0).x.Value, 0.1);
    EXPECT_FALSE(copy.contour_box);
    EXPECT_EQ(target.result->request_id.Value, "r-1");

    TSoImageResponseGetEndpoints none;
    // Assigning from an object without a result removes the target's result too, instead of
    // leaving the old one.
    target.Assign(none);
    EXPECT_FALSE(target.result);
}

TEST(SecondOpinionResponseData, NewItemsHaveEmptySubObjects)
{
    const TSoAnnotationsItem finding;
    ASSERT_TRUE(finding.contour_box && finding.line_segment && finding.text && finding.label_colors);
    EXPECT_TRUE(finding.contour_box->IsEmpty());
    EXPECT_FALSE(finding.contour_box->IsValid());
    EXPECT_TRUE(finding.line_segment->IsEmpty());
    EXPECT_TRUE(finding.text->IsEmpty());
    EXPECT_TRUE(finding.label_colors->IsEmpty());
    // The polygon is the exception among the sub-objects: a new finding or tooth part has none
    // until one is read or assigned.
    EXPECT_FALSE(finding.polygon);
    const TSoToothPartsItem part;
    ASSERT_TRUE(part.contour && part.color);
    EXPECT_TRUE(part.contour->IsEmpty());
    EXPECT_TRUE(part.color->IsEmpty());
    EXPECT_FALSE(part.polygon);
}

TEST(SoVocabularies, TextsMatchWholeWithoutRegardToCase)
{
    // The numbers are the enum values themselves. For category and tooth part, 0 means null text
    // and 1 unknown text; for level, null and empty text give 4 and unknown text 0.
    struct Case {
        const char* Text;
        int Category;
        int ToothPart;
        int Level;
    } cases[] = {
        {nullptr, 0, 0, 4},
        {"", 1, 1, 4},
        {"caries", 4, 1, 0},
        {"CARIES", 4, 1, 0},
        {"caries ", 1, 1, 0},
        {"Root.Canal", 11, 1, 0},
        {"margin.discrepancy", 5, 1, 0},
        {"conditions.anatomy.DENTIN", 1, 5, 0},
        {"conditions.anatomy.enamel", 1, 6, 0},
        {"background", 1, 2, 0},
        {"h", 1, 1, 3},
        {"M", 1, 1, 2},
        {"l", 1, 1, 1},
        {"low", 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text ? c.Text : "(null)");
        const TStringValue text = SoTestText(c.Text);
        // Comparing as integers pins the numbering, so inserting or reordering an enum member
        // fails here even if the names still match. "caries " with its trailing blank gives 1
        // because texts are not trimmed.
        EXPECT_EQ(static_cast<int>(SoCategoryOfText(text)), c.Category);
        EXPECT_EQ(static_cast<int>(SoToothPartOfText(text)), c.ToothPart);
        EXPECT_EQ(static_cast<int>(SoLevelOfText(text)), c.Level);
    }
    EXPECT_EQ(SoConditionOfText(SoTestText("Conditions.Anatomy.Biowidth")), TSoCondition::sconAnatomyBiowidth);
    EXPECT_EQ(SoConditionOfText(SoTestText("conditions.anatomy.overlap")), TSoCondition::sconAnatomyOverlap);
    // The bare prefix shared by the known conditions matches none of them, so it is unknown, while
    // null text in the next check gives sconNone.
    EXPECT_EQ(SoConditionOfText(SoTestText("conditions")), TSoCondition::sconUnknown);
    EXPECT_EQ(SoConditionOfText(SoTestText(nullptr)), TSoCondition::sconNone);
}

TEST(SoVocabularies, GroupsAndDisplayNames)
{
    using C = TSoCategory;
    using G = TSoGroup;
    // The condition decides the group for anatomy, where biowidth is a measurement and tooth is
    // not. A root canal with the same biowidth condition stays a restoration. The value 12 has no
    // name and is shown as its digits.
    struct Case {
        C Category;
        TSoCondition Condition;
        G Group;
        const char* Name;
    } cases[] = {
        {C::socNone, TSoCondition::sconNone, G::sogNone, ""},
        {C::socUnknown, TSoCondition::sconNone, G::sogUnknown, "Unknown"},
        {C::socAnatomy, TSoCondition::sconAnatomyBiowidth, G::sogMeasurement, "Anatomy"},
        {C::socAnatomy, TSoCondition::sconAnatomyTooth, G::sogOtherAnatomy, "Anatomy"},
        {C::socCalculus, TSoCondition::sconNone, G::sogPathology, "Calculus"},
        {C::socMarginDiscrepancy, TSoCondition::sconNone, G::sogPathology, "Notable margin"},
        {C::socPeriapicalRadiolucency, TSoCondition::sconNone, G::sogPathology, "Periapical radiolucency"},
        {C::socBridge, TSoCondition::sconNone, G::sogRestoration, "Bridge"},
        {C::socRootCanal, TSoCondition::sconAnatomyBiowidth, G::sogRestoration, "Root canal"},
        {static_cast<C>(12), TSoCondition::sconNone, G::sogUnknown, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GetSoGroup(c.Category, c.Condition), c.Group);
        EXPECT_EQ(SoCategoryName(c.Category), c.Name);
    }
    EXPECT_EQ(SoToothPartName(TSoToothPart::sotpRestorationE), "Restoration_e");
    EXPECT_EQ(SoToothPartName(TSoToothPart::sotpNone), "");
    EXPECT_EQ(SoToothPartName(static_cast<TSoToothPart>(9)), "9");
    EXPECT_EQ(SoConditionSuffix(TSoCondition::sconRestorationEFnm), "non-metal");
    // A condition without a suffix gives an empty text, not an error or a number.
    EXPECT_EQ(SoConditionSuffix(TSoCondition::sconRestorationECm), "");
}

}  // namespace
}  // namespace orbenta
