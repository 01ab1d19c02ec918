// The analysis cache: the turning table on a result, the block's layout as the BSON codec of the
// MongoDB Python driver reads it, reading it back, a cache that follows the program's own image
// turns, and the record's states with the installed builder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cloud/documents/SecondOpinionJsonConvertor.h"
#include "cloud/secondopinion/SoResponseCache.h"
#include "cloud/secondopinion/SoResponseOrientation.h"
#include "cloud/secondopinion/tests/SoTestSupport.h"
#include "imaging/core/OrientationCodes.h"
#include "imaging/dib/DibGeometry.h"
#include "model/records/SecondOpinionData.h"
#include "platform/tests/ToolRunner.h"
#include "viewer/tests/window/WindowTestSupport.h"

namespace orbenta {
namespace {

using so_test::QueryReply;
using S = TSecondOpinionDataState;

// A 1000 x 600 image: one finding with every geometry (the text "AB" is 14 x 14 pixels with the
// fixed measurer) and one tooth part.
const std::string TurnFinding =
    R"({"category": "calculus", "condition": "conditions.pathologies.calculus.low", "level": "h",)"
    R"( "contour_box": {"x": 100, "y": 50, "width": 20, "height": 10},)"
    R"( "polygon": [{"x": 0.2, "y": 0.3}, {"x": 0.25, "y": 0.35}],)"
    R"( "line_segment": {"x1": 10, "y1": 20, "x2": 30, "y2": 40},)"
    R"( "text": {"text": "AB", "x": 100, "y": 200}})";
// The contour is in pixels, the polygon in fractions of the image. A left-right flip therefore
// mirrors the contour against 1000, giving x = 1000 - 300 - 40 = 660, and the polygon against 1,
// giving 1 - 0.5 = 0.5.
const std::string TurnToothPart =
    R"([{"id": "t1", "contour": {"x": 300, "y": 100, "width": 40, "height": 30},)"
    R"( "polygon": [{"x": 0.5, "y": 0.1}, {"x": 0.6, "y": 0.2}]}])";

TSoImageResponseGetEndpoints Parsed(const std::string& Json) {
    TSoImageResponseGetEndpoints Response;
    TSecondOpinionJsonConvertor().ParseGetImageResponse(Json, Response, true);
    return Response;
}

// Box, first polygon point, segment, text anchor, tooth-part box and point, result size.
std::string Geometry(const TSoImageResponseGetEndpoints& Response) {
    // Nothing is checked before it is dereferenced. The response needs a result whose first
    // finding has a box, polygon, segment and text, and whose first tooth part has a contour and
    // polygon. Later findings do not show in the text.
    const TSoImageResponseGetEndpointsResult& R = *Response.result;
    const TSoAnnotationsItem& F = R.annotations.Items(0);
    const TSoToothPartsItem& T = R.toothparts.Items(0);
    // Rounds to three decimals so that floating-point noise from a turn, such as
    // 0.30000000000000004, prints as 0.3. std::to_string writes six decimals with a point, so
    // stripping zeros stops there: 100.000000 becomes "100." and then "100".
    auto N = [](double V) {
        const double Rounded = std::round(V * 1000) / 1000;
        std::string Text = std::to_string(Rounded);
        Text.erase(Text.find_last_not_of('0') + 1);
        if (Text.back() == '.') Text.pop_back();
        return Text;
    };
    auto Box = [&](const TSoContour& C) {
        return N(double(C.x.Value)) + "," + N(double(C.y.Value)) + " " + N(double(C.width.Value)) + "x" +
               N(double(C.height.Value));
    };
    const TSoLineSegment& L = *F.line_segment;
    return "box " + Box(*F.contour_box) + "; point " + N(F.polygon->Items(0).x.Value) + "," +
           N(F.polygon->Items(0).y.Value) + "; segment " + N(L.x1.Value) + "," + N(L.y1.Value) + "-" +
           N(L.x2.Value) + "," + N(L.y2.Value) + "; text " + N(F.text->x.Value) + "," + N(F.text->y.Value) +
           "; part " + Box(*T.contour) + " " + N(T.polygon->Items(0).x.Value) + "," +
           N(T.polygon->Items(0).y.Value) + "; size " + N(double(R.width.Value)) + "x" + N(double(R.height.Value));
}

// Gives each test the fixed text measurer. Text anchors move by the text's extent when mirrored,
// so the expected coordinates hold only for "AB" being 14 x 14 pixels, not for a font of the
// machine.
class SoResponseCache : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::TestApp(); }
    // A member of the fixture, not of the suite: it is installed before each test body and hands
    // the earlier measurer back afterwards.
    so_test::TFixedMeasurerScope Measurer;
};

// Checks each turn against coordinates worked out by hand for a 1000 x 600 image. Turning by 90
// sends the box at 100,50 with 20x10 to x = 50, y = 1000 - 100 - 20 = 880, and swaps its sides and
// the image's. Turning by 270 gives x = 600 - 50 - 10 = 540, y = 100. Segment ends are points, so
// no width is taken off: 10 flips to 990. The text flips to 1000 - 100 - 14 = 886. An angle of 45
// leaves everything as it was.
TEST_F(SoResponseCache, TurningTable) {
    const struct {
        const char* Turn;
        const char* Expected;
    } Cases[] = {
        {"none", "box 100,50 20x10; point 0.2,0.3; segment 10,20-30,40; text 100,200; part 300,100 40x30 0.5,0.1; "
                 "size 1000x600"},
        {"flip h", "box 880,50 20x10; point 0.8,0.3; segment 990,20-970,40; text 886,200; part 660,100 40x30 0.5,0.1; "
                   "size 1000x600"},
        {"flip v", "box 100,540 20x10; point 0.2,0.7; segment 10,580-30,560; text 100,386; part 300,470 40x30 0.5,0.9; "
                   "size 1000x600"},
        {"90", "box 50,880 10x20; point 0.3,0.8; segment 20,990-40,970; text 200,900; part 100,660 30x40 0.1,0.5; "
               "size 600x1000"},
        {"180", "box 880,540 20x10; point 0.8,0.7; segment 990,580-970,560; text 900,386; part 660,470 40x30 0.5,0.9; "
                "size 1000x600"},
        {"270", "box 540,100 10x20; point 0.7,0.2; segment 580,10-560,30; text 386,100; part 470,300 30x40 0.9,0.5; "
                "size 600x1000"},
        {"45", "box 100,50 20x10; point 0.2,0.3; segment 10,20-30,40; text 100,200; part 300,100 40x30 0.5,0.1; "
               "size 1000x600"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Turn);
        // Parsed anew for each case, because the flips and Rotate change the response in place and
        // would otherwise add up.
        TSoImageResponseGetEndpoints Response = Parsed(QueryReply(1000, 600, {TurnFinding}, TurnToothPart));
        const TSoTextExtentMeasure Measure = SoOverlayTextMeasure();
        const std::string Turn = C.Turn;
        if (Turn == "flip h") FlipHorizontal(Response, Measure);
        if (Turn == "flip v") FlipVertical(Response, Measure);
        // The rfind call with position 0 tests whether the label starts with "flip". Such labels
        // and "none" must not reach std::stoi, which throws on a text without a leading number.
        if (Turn != "none" && Turn.rfind("flip", 0) != 0) Rotate(Response, std::stoi(Turn), Measure);
        EXPECT_EQ(Geometry(Response), C.Expected);
    }
}

TEST_F(SoResponseCache, TurnsNeedTheResultsSize) {
    TSoImageResponseGetEndpoints Response = Parsed(
        R"({"result": {"width": 1000, "annotations": [{"category": "crown", "contour_box": {"x": 100, "y": 50,)"
        R"( "width": 20, "height": 10}}, {"category": "crown", "contour_box": {"x": 5, "y": 5, "width": 0,)"
        R"( "height": 10}}]}})");
    Rotate(Response, 90, SoOverlayTextMeasure());
    // A reference into the response, so the check after the flip sees the changed box without
    // fetching it again.
    const TSoContour& Box = *Response.result->annotations.Items(0).contour_box;
    EXPECT_EQ(Box.x.Value, 100) << "no height: no turn";
    FlipVertical(Response, SoOverlayTextMeasure());
    // The flip computes height - y - box height, here 0 - 50 - 10 = -60. Rotate, in contrast, left
    // the box alone for the same missing height.
    EXPECT_EQ(Box.y.Value, -60) << "a missing height counts as 0 in a flip";
    const TSoContour& Invalid = *Response.result->annotations.Items(1).contour_box;
    EXPECT_EQ(Invalid.y.Value, 5) << "a box without area stays where it was";
}

// The second argument of BuildResponseCache chooses between working on a copy (false) and on the
// reply itself (true). Orientation 3 is a half turn and the bare anatomy finding is one that
// cleaning drops, so both effects would be visible on the reply.
TEST_F(SoResponseCache, BuildingWorksOnACopyUnlessAskedToUseTheReply) {
    const std::string Json = QueryReply(1000, 600, {TurnFinding, R"({"category": "anatomy"})"}, TurnToothPart);
    TSoImageResponseGetEndpoints Reply = Parsed(Json);
    const std::string Before = Geometry(Reply);
    const std::vector<uint8_t> Block = BuildResponseCache(Reply, false, 3);
    EXPECT_EQ(Geometry(Reply), Before);
    EXPECT_EQ(Reply.result->annotations.Count(), 2u) << "not cleaned";
    // This call has to come last, since it turns and cleans Reply itself. The equal block also
    // shows that the first call left its input fit to build from again.
    EXPECT_EQ(BuildResponseCache(Reply, true, 3), Block);
    EXPECT_EQ(Reply.result->annotations.Count(), 1u) << "cleaned";
    EXPECT_NE(Geometry(Reply), Before) << "turned";
}

// The codec's JSON of a block.
std::string DecodedByCodec(const std::vector<uint8_t>& Block) {
    // The block goes to the script as hex text, two digits per byte with the high half first, so
    // that its zero bytes cannot cut the text short. A byte of 18 becomes "12".
    std::string Hex;
    for (uint8_t B : Block) {
        static const char Digits[] = "0123456789abcdef";
        Hex += Digits[B >> 4];
        Hex += Digits[B & 15];
    }
    const auto Result = testing_support::RunToolCapture({OB_PYTHON3, OB_BSON_TOOL_SCRIPT, "decode"}, Hex);
    // An EXPECT, because the ASSERT macros can be used only in functions returning void. After a
    // failure the tool's output is still returned, and the caller's comparison fails as well.
    EXPECT_EQ(Result.ExitCode, 0) << Result.Output;
    std::string Out = Result.Output;
    while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r')) Out.pop_back();
    return Out;
}

// The comparison is on literal text, so it also fixes the order of members, which follows the
// writer and not the input: confidence comes before relationships here although the colors stood
// between them. Whole numbers are written as 64-bit integers and fractions as doubles, members
// missing from the reply are left out, and "toothparts" in the reply becomes "toothParts" in the
// block.
TEST_F(SoResponseCache, BlockLayoutAsTheBsonCodecReadsIt) {
    const std::string Json = QueryReply(
        1200, 900,
        {R"({"category": "caries", "condition": "conditions.pathologies.ca.eo", "level": "m", "confidence": 0.5,)"
         R"( "stroke_color": "#ff0000", "stroke_width": 2, "is_deleted": false,)"
         R"( "relationships": [{"prop_value": "conditions.anatomy.enamel", "metric_value": 0.3}],)"
         R"( "label_colors": {"fill_color": "#00ff00"}})",
         R"({"category": "anatomy", "condition": "conditions.anatomy.tooth"})"},
        R"([{"id": "t1", "polygon": [{"x": 0.5, "y": 0.25}], "color": {"stroke_width": 3}}])");
    // Orientation 1 leaves coordinates as received, so the decoded numbers can be compared with
    // the input directly.
    const std::string Decoded = DecodedByCodec(BuildResponseCacheFromJson(Json, 1));
    EXPECT_EQ(Decoded,
              R"({"result": {"request_id": "r-1", "is_completed": true, "width": {"$int64": "1200"}, )"
              R"("height": {"$int64": "900"}, "annotations": [{"category": "caries", )"
              R"("condition": "conditions.pathologies.ca.eo", "level": "m", "confidence": {"$double": "0.5"}, )"
              R"("relationships": [{"prop_value": "conditions.anatomy.enamel", "metric_value": {"$double": "0.3"}}], )"
              R"("is_deleted": false, "stroke_color": "#ff0000", "stroke_width": {"$int64": "2"}, )"
              R"("label_colors": {"fill_color": "#00ff00"}}], "toothParts": [{"id": "t1", )"
              R"("polygon": [{"x": {"$double": "0.5"}, "y": {"$double": "0.25"}}], )"
              R"("color": {"stroke_width": {"$int64": "3"}}}]}})")
        << "the tooth anatomy finding is cleaned away; the caries finding has no box";
}

TEST_F(SoResponseCache, BlockReadsBackWhatWasWritten) {
    TSecondOpinionData Data;
    // The state has to be set by hand, because GetSoResponse returns nothing for a record that is
    // not in the cached state, even if its block is good.
    Data.State = S::sodastImageAnalysisCached;
    Data.ImgResponseBson = BuildResponseCacheFromJson(
        QueryReply(1000, 600,
                   {TurnFinding,
                    R"({"category": "caries", "level": "l", "relationships": [{"id": 4, "relation": "in",)"
                    R"( "prop_value": "conditions.anatomy.dentin", "metric_value": 0.1, "annotation_id": "a"}],)"
                    R"( "is_accepted": true, "hover_stroke_color": "#123456"})"},
                   TurnToothPart),
        1);
    const std::unique_ptr<TSoImageResponseGetEndpoints> Read = GetSoResponse(Data);
    ASSERT_TRUE(Read && Read->result);
    // Geometry reads just the first finding, so the expected side can do without the second one.
    EXPECT_EQ(Geometry(*Read), Geometry(Parsed(QueryReply(1000, 600, {TurnFinding}, TurnToothPart))));
    const TSoImageResponseGetEndpointsResult& R = *Read->result;
    EXPECT_EQ(R.request_id.Value, "r-1");
    // The reply has no phash, and the member is still null after the round trip instead of turning
    // into an empty text.
    EXPECT_TRUE(R.phash.IsNull);
    ASSERT_EQ(R.annotations.Count(), 2u);
    const TSoAnnotationsItem& Caries = R.annotations.Items(1);
    // A finding without a box reads back with an empty box object, while its missing polygon stays
    // null. Code that walks the findings has to ask the box whether it is valid; testing the
    // pointer is not enough.
    ASSERT_TRUE(Caries.contour_box);
    EXPECT_TRUE(Caries.contour_box->IsEmpty());
    EXPECT_FALSE(Caries.contour_box->IsValid());
    EXPECT_FALSE(Caries.polygon);
    EXPECT_TRUE(Caries.is_accepted.Value);
    // Null, not false: a flag missing from the reply can be told apart from one the service set to
    // false.
    EXPECT_TRUE(Caries.is_deleted.IsNull);
    EXPECT_EQ(Caries.hover_stroke_color.Value, "#123456");
    ASSERT_EQ(Caries.relationships.Count(), 1u);
    const TSoRelationShipsItem& Rel = Caries.relationships.Items(0);
    EXPECT_EQ(Rel.id.Value, 4);
    EXPECT_EQ(Rel.relation.Value, "in");
    EXPECT_EQ(Rel.metric_value.Value, 0.1);
    EXPECT_EQ(Rel.annotation_id.Value, "a");
    EXPECT_EQ(R.annotations.Items(0).text->text.Value, "AB");
}

// The program's own image operations (the image codes 1 mirror left-right, 2 mirror top-bottom,
// 3 to 5 turn by 90, 180 and 270 degrees) and the orientation each leaves: the cache built for
// the orientation that a chain of them leaves keeps the finding's box on the pixels it marked.
int32_t SoOrientationAfter(int32_t Orientation, int32_t Operation) {
    switch (Operation) {
    case 1: return OrientationMirrorColumns(Orientation);
    case 2: return OrientationMirrorRows(Orientation);
    case 3: return RotateOrientation(Orientation, 90);
    case 4: return RotateOrientation(Orientation, 180);
    // Every code other than 1 to 4 lands here, so a chain may hold only the codes 1 to 5; a 6
    // would be counted as a turn by 270 degrees.
    default: return RotateOrientation(Orientation, 270);
    }
}

// Turns a picture of the marked pixels and the cached box along separate routes and checks that
// they still meet. The picture goes through the program's image operations one by one; the box
// goes through a single build for the orientation they leave. Chains such as {1, 3} and {3, 1}
// hold the same steps in both orders, because mirroring and quarter turns do not commute.
TEST_F(SoResponseCache, CacheFollowsTheProgramsImageTurns) {
    const std::vector<std::vector<int32_t>> Chains = {{1}, {2}, {3}, {4}, {5}, {1, 3}, {3, 1}, {2, 3}, {3, 2},
                                                      {1, 5}, {5, 1}, {1, 2}, {3, 3, 1}, {2, 5, 1}};
    const int W = 60, H = 40;
    // The finding marks the pixels 10..14 x 5..7.
    const std::string Finding = R"({"category": "crown", "contour_box": {"x": 10, "y": 5, "width": 5, "height": 3}})";
    for (const auto& Chain : Chains) {
        std::string Name;
        for (int32_t Op : Chain) Name += std::to_string(Op) + " ";
        SCOPED_TRACE("operations " + Name);
        // The 5 x 3 marked pixels are 255 and the rest 0, so after any turn the marked ones can be
        // found by value alone.
        HGLOBAL Image =
            testing::GrayImage(W, H, [](int X, int Y) { return uint8_t(X >= 10 && X < 15 && Y >= 5 && Y < 8 ? 255 : 0); });
        int32_t Orientation = 1;
        for (int32_t Op : Chain) {
            Image = RotateMirrorDib(Image, Op, true);
            ASSERT_NE(Image, nullptr);
            // Has to follow the image step by step with the same operation, since the next
            // orientation depends on the one before.
            Orientation = SoOrientationAfter(Orientation, Op);
        }
        TSecondOpinionData Data;
        Data.State = S::sodastImageAnalysisCached;
        Data.ImgResponseBson = BuildResponseCacheFromJson(QueryReply(W, H, {Finding}), Orientation);
        const auto Read = GetSoResponse(Data);
        ASSERT_TRUE(Read && Read->result);
        const TSoContour& Box = *Read->result->annotations.Items(0).contour_box;
        // The size is taken from the cached result, not from W and H: after one quarter turn the
        // loops below must cover 40 x 60 pixels.
        const int TW = int(Read->result->width.Value), TH = int(Read->result->height.Value);
        int Inside = 0, Outside = 0;
        for (int Y = 0; Y < TH; ++Y)
            for (int X = 0; X < TW; ++X) {
                if (testing::GrayAt(Image, X, Y) != 255) continue;
                // The far edges are excluded, so a box at x = 10 of width 5 covers the columns 10
                // to 14.
                const bool In = X >= Box.x.Value && X < Box.x.Value + Box.width.Value && Y >= Box.y.Value &&
                                Y < Box.y.Value + Box.height.Value;
                ++(In ? Inside : Outside);
            }
        // All 15 marked pixels must lie in the box. If the unturned box were one column off, 12
        // would be inside and 3 outside.
        EXPECT_EQ(Inside, 15) << "orientation " << Orientation;
        EXPECT_EQ(Outside, 0);
        GlobalFree(Image);
    }
}

// Records rebuild their cache through a builder installed program-wide. This fixture puts the real
// builder in place for each test and restores the earlier one afterwards, so tests without it are
// not affected.
class SoRecordCache : public SoResponseCache {
protected:
    // Setting an empty builder returns the one in place, which is saved before the real one is
    // installed. In the other order the saved builder would be the installed one, and TearDown
    // would leave it behind.
    void SetUp() override { previous_ = SetSoResponseCacheBuilder({}), InstallSoResponseCacheBuilder(); }
    void TearDown() override { SetSoResponseCacheBuilder(previous_); }
    TSoResponseCacheBuilder previous_;
};

// Makes a record the way a finished analysis leaves it: the reply's JSON stays in GetImgResponse
// as the source, and ImgResponseBson is built from it for the orientation. The state is set before
// the rebuild because a record in the uploaded state refuses one.
TSecondOpinionData AnalysedRecord(int32_t Orientation) {
    TSecondOpinionData Data;
    Data.State = S::sodastImageAnalysisCached;
    Data.GetImgResponse = QueryReply(1000, 600, {TurnFinding}, TurnToothPart);
    Data.NewOrientation = Orientation;
    EXPECT_TRUE(Data.RebuildResponseCache());
    return Data;
}

TEST_F(SoRecordCache, AssignRebuildsForTheTargetsOrientation) {
    const TSecondOpinionData Source = AnalysedRecord(1);
    TSecondOpinionData Target;
    Target.NewOrientation = 3;
    // With false the target keeps its own orientation and its block is built again from the
    // source's JSON. The box at 100,50 becomes 1000 - 100 - 20 = 880 and 600 - 50 - 10 = 540.
    Target.Assign(Source, false);
    EXPECT_EQ(Target.State, S::sodastImageAnalysisCached);
    EXPECT_EQ(Target.NewOrientation, 3);
    const auto Read = GetSoResponse(Target);
    ASSERT_TRUE(Read);
    EXPECT_EQ(Geometry(*Read), "box 880,540 20x10; point 0.8,0.7; segment 990,580-970,560; text 900,386; "
                               "part 660,470 40x30 0.5,0.9; size 1000x600")
        << "orientation 3 is the half turn";

    TSecondOpinionData Same;
    // With true the orientation comes along too, so the source's block fits unchanged.
    Same.Assign(Source, true);
    EXPECT_EQ(Same.ImgResponseBson, Source.ImgResponseBson);
    EXPECT_EQ(Same.NewOrientation, 1);
}

TEST_F(SoRecordCache, RebuildStatesAndFailures) {
    TSecondOpinionData Uploaded = AnalysedRecord(1);
    Uploaded.State = S::sodastImageUploaded;
    const std::vector<uint8_t> Block = Uploaded.ImgResponseBson;
    // A refused rebuild leaves the record as it was, including the block built earlier.
    EXPECT_FALSE(Uploaded.RebuildResponseCache());
    EXPECT_EQ(Uploaded.State, S::sodastImageUploaded);
    EXPECT_EQ(Uploaded.ImgResponseBson, Block);

    TSecondOpinionData Broken = AnalysedRecord(1);
    // The JSON ends before the value of width. The failed parse also empties the block, so
    // coordinates from the earlier build cannot be mistaken for the current reply.
    Broken.GetImgResponse = R"({"result": {"width": )";
    EXPECT_FALSE(Broken.RebuildResponseCache());
    EXPECT_EQ(Broken.State, S::sodastImageAnalysisCacheError);
    EXPECT_EQ(Broken.ErrorMessage, "Could not parse image response");
    EXPECT_TRUE(Broken.ImgResponseBson.empty());

    // Orientations 0 and 1 keep the coordinates as received.
    for (int32_t Orientation : {0, 1}) {
        const auto Read = GetSoResponse(AnalysedRecord(Orientation));
        ASSERT_TRUE(Read);
        EXPECT_EQ(Geometry(*Read), Geometry(Parsed(QueryReply(1000, 600, {TurnFinding}, TurnToothPart))));
    }
}

TEST_F(SoRecordCache, DecodingOnlyInState6AndDamageIsLogged) {
    so_test::TImageLogScope Log;
    TSecondOpinionData Data = AnalysedRecord(1);
    Data.State = S::sodastImageAnalyzed;
    // The block is intact here; the state alone makes the read return nothing.
    EXPECT_FALSE(GetSoResponse(Data));
    Data.State = S::sodastImageAnalysisCached;
    const std::vector<uint8_t> Block = Data.ImgResponseBson;
    Data.ImgResponseBson.clear();
    // An empty block counts as nothing to read, not as damage, so no log line is written.
    EXPECT_FALSE(GetSoResponse(Data));
    EXPECT_TRUE(Log.Lines().empty());

    // The document claims more bytes than the block has.
    Data.ImgResponseBson.assign(Block.begin(), Block.begin() + long(Block.size() / 2));
    EXPECT_FALSE(GetSoResponse(Data));
    ASSERT_EQ(Log.Lines().size(), 1u);
    // The leading 1 is the log level, which TImageLog puts before each text. Just the start of the
    // line is compared, since the rest is the decoder's own message.
    EXPECT_EQ(Log.Lines()[0].rfind("1 Exception loading second opinion data: ", 0), 0u) << Log.Lines()[0];
    EXPECT_EQ(Data.State, S::sodastImageAnalysisCached) << "the record is not changed";

    // A member of the wrong type.
    Data.ImgResponseBson = {18, 0, 0, 0, 3, 'r', 'e', 's', 'u', 'l', 't', 0, 5, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetSoResponse(Data)) << "an empty result";
    Data.ImgResponseBson = {19, 0, 0, 0, 2, 'r', 'e', 's', 'u', 'l', 't', 0, 2, 0, 0, 0, 'x', 0, 0};
    EXPECT_FALSE(GetSoResponse(Data));
    // One line from the halved block and one from this one; the empty result before it was
    // accepted and logged nothing.
    EXPECT_EQ(Log.Lines().size(), 2u);
}

}  // namespace
}  // namespace orbenta
