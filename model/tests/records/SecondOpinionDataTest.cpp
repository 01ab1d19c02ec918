#include "model/records/SecondOpinionData.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orbenta {
namespace {

using S = TSecondOpinionDataState;

// Installs a cache builder for the test's lifetime.
class TBuilderScope {
public:
    explicit TBuilderScope(TSoResponseCacheBuilder builder) : previous_(SetSoResponseCacheBuilder(std::move(builder))) {}
    ~TBuilderScope() { SetSoResponseCacheBuilder(previous_); }

private:
    TSoResponseCacheBuilder previous_;
};

TSecondOpinionData Analysed(int32_t orientation)
{
    TSecondOpinionData data;
    data.State = S::sodastImageAnalysisCached;
    data.GetImgResponse = "{json}";
    data.ImgResponseBson = {1, 2, 3};
    data.NewOrientation = orientation;
    data.WorkStation = "ws";
    return data;
}

TEST(SecondOpinionDataTest, EmptinessIgnoresTheAcquiredOrientations)
{
    TSecondOpinionData data;
    EXPECT_TRUE(data.IsEmpty());
    data.NewOrientation = 1;
    EXPECT_TRUE(data.IsEmpty());
    data.NewOrientation = 2;
    EXPECT_FALSE(data.IsEmpty());
    data.Clear();
    data.ValidUntilTm = 1;
    EXPECT_FALSE(data.IsEmpty());
    data.Clear();
    data.ImgResponseBson = {0};
    EXPECT_FALSE(data.IsEmpty());
}

TEST(SecondOpinionDataTest, SetStateStampsOnlyAChange)
{
    TSecondOpinionData data;
    data.SetState(S::sodastNone);
    EXPECT_EQ(0, data.LastCmdTm);
    data.SetState(S::sodastQueued);
    EXPECT_GT(data.LastCmdTm, 40000);
}

TEST(SecondOpinionDataTest, AssignRebuildsACacheMadeForAnotherOrientation)
{
    TBuilderScope builder([](const std::string& json, int32_t orientation) {
        return std::vector<uint8_t>{uint8_t(json.size()), uint8_t(orientation)};
    });
    const TSecondOpinionData source = Analysed(1);

    TSecondOpinionData rotated;
    rotated.NewOrientation = 3;
    rotated.Assign(source, false);
    EXPECT_EQ(S::sodastImageAnalysisCached, rotated.State);
    EXPECT_EQ(3, rotated.NewOrientation);
    EXPECT_EQ((std::vector<uint8_t>{6, 3}), rotated.ImgResponseBson);

    TSecondOpinionData same;
    same.Assign(source, true);
    EXPECT_EQ(1, same.NewOrientation);
    EXPECT_EQ(source.ImgResponseBson, same.ImgResponseBson);
    EXPECT_EQ("ws", same.WorkStation);
}

TEST(SecondOpinionDataTest, RebuildOnlyInItsStatesAndFailuresBecomeState7)
{
    TBuilderScope builder([](const std::string&, int32_t) -> std::vector<uint8_t> {
        throw std::runtime_error("broken reply");
    });
    TSecondOpinionData uploaded = Analysed(1);
    uploaded.State = S::sodastImageUploaded;
    EXPECT_FALSE(uploaded.RebuildResponseCache());
    EXPECT_EQ(S::sodastImageUploaded, uploaded.State);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), uploaded.ImgResponseBson);

    TSecondOpinionData analysed = Analysed(1);
    EXPECT_FALSE(analysed.RebuildResponseCache());
    EXPECT_EQ(S::sodastImageAnalysisCacheError, analysed.State);
    EXPECT_EQ("broken reply", analysed.ErrorMessage);
    EXPECT_TRUE(analysed.ImgResponseBson.empty());
}

TEST(SecondOpinionDataTest, StateTextsAndBadges)
{
    const struct {
        S state;
        const char* text;
        const char* badge;
        bool error;
    } cases[] = {
        {S::sodastNone, "Image not uploaded", "", false},
        {S::sodastImageUploading, "Image upload not finished", "-->AI", false},
        {S::sodastImageUploadError, "Image upload error", "AI", true},
        {S::sodastImageAnalysisCached, "Analysis ready", "AI", false},
        {S::sodastImageAnalysisCacheError, "Analysis processing error", "AI", true},
        {S::sodastQueued, "Queued", "..AI", false},
        {S::sodastImageAnalysisNotReady, "Analysis not ready", "-->AI", false},
        {S(12), "", "", false},
    };
    for (const auto& c : cases) {
        TSecondOpinionData data;
        data.State = c.state;
        std::string badge;
        bool error = true;
        data.GetFindingLabel(badge, error);
        EXPECT_EQ(c.text, SoStateText(c.state));
        EXPECT_EQ(c.badge, badge);
        EXPECT_EQ(c.error, error);
    }
}

}  // namespace
}  // namespace orbenta
