// The cloud-analysis link against a scripted HTTPS service in the test process: a whole run, where
// each analysis state takes up again, the conflict and not-processed replies, stopping while the
// upload runs, the token shared through the Config folder, and the upload files judged by
// ImageMagick's identify.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "cloud/secondopinion/SoResponseCache.h"
#include "cloud/secondopinion/SoTokenFile.h"
#include "cloud/secondopinion/tests/SoLinkTestSupport.h"
#include "foundation/settings/SettingCrypt.h"
#include "foundation/util/IsoDates.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/ui/DibDrawing.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using so_test::PostPath;
using so_test::QueryPath;
using so_test::Reply;
using so_test::TokenPath;
using so_test::UploadPath;
using D = TSecondOpinionDataState;
using L = TSecondOpinionLinkState;

// Every test gets a fresh link, and the two callbacks turn what the link reports into lists the
// tests can compare as a whole. The tests start the link through RunUntilRest, or with Start where
// they have to look at it while it is busy.
class SecondOpinionLinkTest : public so_test::SoLinkTest {
protected:
    SecondOpinionLinkTest()
    {
        // A fixed name, so that the WorkStation written into the analysis does not depend on the
        // computer the test runs on.
        link.WorkstationName = [] { return "WS-A"; };
        link.OnStateChange = [this](TSecondOpinionLink&, L Old, L New) { changes.push_back({Old, New}); };
        link.OnError = [this](TSecondOpinionLink&, const std::string& Text) { errors.push_back(Text); };
    }
    // The service's record grows through the whole test. A test that runs several images therefore
    // takes the count before each run and checks the difference.
    size_t Count(const std::string& Method, const std::string& Path) const { return service.Requests(Method, Path).size(); }
    // Drops the old state of each change, so that a run can be compared with one plain list of
    // states.
    std::vector<L> NewStates() const
    {
        std::vector<L> states;
        for (const auto& change : changes) states.push_back(change.second);
        return states;
    }
    // Allows one space or none after the colon. A body without the field gives an empty string,
    // which the callers' comparisons with a 32-digit or differing identifier have to cope with.
    std::string RequestIdOf(const cloud_test::TRecordedRequest& Post) const
    {
        std::smatch m;
        return std::regex_search(Post.Body, m, std::regex(R"re("request_id": ?"([^"]*)")re")) ? m[1].str() : "";
    }

    TSecondOpinionLink link;
    std::vector<std::pair<L, L>> changes;
    std::vector<std::string> errors;
};

// Follows one image from the first post to the decoded cache, then looks at the same run from the
// other side: what the service received, and what was left in the token file and the settings.
TEST_F(SecondOpinionLinkTest, AJpegImageIsPostedUploadedAsStoredAskedForAndCached)
{
    ScriptWholeRun();
    const std::vector<uint8_t> jpeg = so_test::GrayJpeg();
    auto image = Image(jpeg);
    // An identifier left from before. It does not have the form of 32 digits checked below, so a
    // run that kept it would fail there.
    image->PhotoData().SecondOpinion->RequestID = "stale";
    ASSERT_TRUE(RunUntilRest(link, *image));
    const TSecondOpinionData& analysis = *image->PhotoData().SecondOpinion;

    EXPECT_EQ(L::solstResponseCacheCreated, link.State());
    EXPECT_EQ(D::sodastImageAnalysisCached, analysis.State) << analysis.ErrorMessage;
    EXPECT_EQ(TSecondOpinionCommand::soCmdCreateCache, analysis.LastCommand);
    EXPECT_EQ("WS-A", analysis.WorkStation);
    EXPECT_EQ("ing-7", analysis.IngestionID);
    EXPECT_EQ(204, analysis.PostAmResponseCode);
    ASSERT_NE(nullptr, GetSoResponse(analysis)) << "the cache decodes";
    EXPECT_EQ(64, GetSoResponse(analysis)->result->width.Value);
    // The comparison is exact: a state that is left out, repeated or in another order fails.
    // Number 4 begins the step after the answered post, 9 the one after the upload, 12 the query
    // and 21 the handling of its answer; the next test enters the run at these numbers.
    const std::vector<L> expected{L(1), L(2), L(3), L(4), L(5), L(6), L(7), L(8), L(9), L(10),
                                  L(12), L(13), L(14), L(15), L(16), L(21), L(22), L(23), L(24)};
    EXPECT_EQ(expected, NewStates());
    EXPECT_TRUE(errors.empty());

    // The post: a new request identifier of 32 lower-case digits, the clinic as office, the link id.
    ASSERT_EQ(1u, Count("POST", PostPath));
    // Held by value, so the request stays usable whatever becomes of the list it was taken from.
    const cloud_test::TRecordedRequest post = service.Requests("POST", PostPath)[0];
    // regex_match has to cover the whole identifier, so 31 or 33 digits or a capital letter fail.
    EXPECT_TRUE(std::regex_match(RequestIdOf(post), std::regex("[0-9a-f]{32}"))) << post.Body;
    EXPECT_EQ(analysis.RequestID, RequestIdOf(post));
    EXPECT_NE(std::string::npos, post.Body.find(R"("office_id": "3")")) << post.Body;
    EXPECT_NE(std::string::npos, post.Body.find(R"("patient_id": "K-7")")) << post.Body;
    EXPECT_NE(std::string::npos, post.Body.find(R"("extension": "jpg")")) << post.Body;
    EXPECT_EQ("Bearer t1", post.Header("Authorization"));

    // The upload: a file named by four digits and ".jpg", without the folder it was written to,
    // its bytes as stored.
    ASSERT_EQ(1u, Count("POST", UploadPath));
    const std::string body = service.Requests("POST", UploadPath)[0].Body;
    // Digits must follow the opening quote directly, so a path in front of the name fails. Only
    // the first 400 characters are printed on failure, because the body goes on with binary image
    // data.
    EXPECT_TRUE(std::regex_search(body, std::regex(R"(name="file"; filename="[0-9]{4}\.jpg")"))) << body.substr(0, 400);
    // Building the string from a range keeps zero bytes, so the search covers the complete JPEG
    // and not just the part before its first zero.
    EXPECT_NE(std::string::npos, body.find(std::string(jpeg.begin(), jpeg.end())));
    EXPECT_EQ(1u, Count("GET", QueryPath));

    // The token went into the shared file and its time into the settings.
    EXPECT_EQ(so_test::TokenReply("t1"), testing_support::ReadWholeFile(TokenFile()));
    struct stat info {};
    ASSERT_EQ(0, ::stat(TokenFile().c_str(), &info));
    // The mask removes the file type from st_mode: 0100660 becomes 0660. Owner and group may read
    // and write, others nothing.
    EXPECT_EQ(0660u, info.st_mode & 0777u);
    // The time may reach the settings only after the link has come to rest, so events are
    // processed until it is there.
    EXPECT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return !GetSetting("timeoftoken").empty(); }));
    // Times are counted in days, so 1.0 / 24 allows a difference of one hour.
    EXPECT_LT(std::abs(IsoStrToDateTime(GetSetting("timeoftoken"), false) - Now()), 1.0 / 24);
    EXPECT_TRUE(log->Has("SO token retrieved"));
}

// Runs one image per table row through the same link. The link's first state shows where it took
// up the work, and the requests counted at the service show that finished steps were not repeated.
TEST_F(SecondOpinionLinkTest, EachAnalysisStateTakesUpWhereItStood)
{
    struct Case {
        D State;
        TSecondOpinionCommand LastCommand;
        // Age of the last command; it decides only in the two rows for sodastImageAnalyzeError.
        double MinutesAgo;
        L First;          // the link's first state; solstNone: it stays idle
        bool NewRequest;  // the image is posted with a new request identifier
        size_t Posts, Uploads, Queries;
    };
    using C = TSecondOpinionCommand;
    // For sodastImageUploading the last command decides: after the post the upload follows, after
    // the upload the query, and with any other command shown here the image starts anew. An
    // analysis error 10 minutes old only asks again, one 40 minutes old posts the image again, so
    // the limit lies between. A cache error is not taken up at all.
    const Case cases[] = {
        {D::sodastNone, C::soCmdNone, 0, L(1), true, 1, 1, 1},
        {D::sodastImageUploadError, C::soCmdImagePostToAmazon, 0, L(1), true, 1, 1, 1},
        {D::sodastQueued, C::soCmdNone, 0, L(1), true, 1, 1, 1},
        {D::sodastProcessing, C::soCmdNone, 0, L(1), true, 1, 1, 1},
        {D::sodastImageUploading, C::soCmdImagePostToSecondOpinion, 0, L(4), false, 0, 1, 1},
        {D::sodastImageUploading, C::soCmdImagePostToAmazon, 0, L(9), false, 0, 0, 1},
        {D::sodastImageUploading, C::soCmdGetImage, 0, L(1), true, 1, 1, 1},
        {D::sodastImageUploaded, C::soCmdImagePostToAmazon, 0, L(12), false, 0, 0, 1},
        {D::sodastImageAnalysisCached, C::soCmdCreateCache, 0, L(12), false, 0, 0, 1},
        {D::sodastImageUploadedAndNotProcessed, C::soCmdGetImage, 0, L(12), false, 0, 0, 1},
        {D::sodastImageAnalysisNotReady, C::soCmdGetImage, 0, L(12), false, 0, 0, 1},
        {D::sodastImageAnalyzed, C::soCmdGetImage, 0, L(21), false, 0, 0, 0},
        {D::sodastImageAnalyzeError, C::soCmdGetImage, 10, L(12), false, 0, 0, 1},
        {D::sodastImageAnalyzeError, C::soCmdGetImage, 40, L(1), true, 1, 1, 1},
        {D::sodastImageAnalysisCacheError, C::soCmdCreateCache, 0, L(0), false, 0, 0, 0},
    };
    // Scripted once for all rows: the last reply of a path is given again and again, so every row
    // meets the same answers.
    ScriptWholeRun();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << int(c.State) << " command " << int(c.LastCommand) << " "
                                        << c.MinutesAgo << " min");
        const size_t posts = Count("POST", PostPath), uploads = Count("POST", UploadPath),
                     queries = Count("GET", QueryPath);
        auto image = Image(so_test::GrayJpeg(), 1, c.State);
        TSecondOpinionData& analysis = *image->PhotoData().SecondOpinion;
        analysis.LastCommand = c.LastCommand;
        // Minutes become a fraction of a day: 10 / (24 * 60) is about 0.0069.
        analysis.LastCmdTm = Now() - c.MinutesAgo / (24 * 60);
        // From here on the fields are filled for every row, whether its state needs them or not.
        // The choice of the first step must come from the state, the last command and its age, not
        // from a field that happens to be empty.
        analysis.RequestID = "r-old";
        analysis.IngestionID = "ing-7";
        analysis.PostResponseCode = 200;
        // The row that starts at state 4 makes no post of its own, so it has to find the upload
        // address in this stored answer. It leads back to the scripted service.
        analysis.PostResponse = R"({"image_ingestion_id": "ing-7", "presigned_url": {"url": ")" + service.BaseUrl() +
                                UploadPath + R"(", "fields": []}})";
        analysis.PostAmResponseCode = 204;
        analysis.GetImgResponseCode = 200;
        // Needed by the row that starts at state 21: it makes no request and builds the cache from
        // this stored answer alone.
        analysis.GetImgResponse = so_test::QueryReply(64, 48, {});
        link.SetState(L::solstNone);
        // Cleared after the state was put back, so that this change cannot be taken for the first
        // one of the run.
        changes.clear();
        ASSERT_TRUE(RunUntilRest(link, *image));
        if (c.First == L::solstNone) {
            EXPECT_TRUE(changes.empty());
            EXPECT_EQ(D::sodastImageAnalysisCacheError, analysis.State);
        } else {
            ASSERT_FALSE(changes.empty());
            EXPECT_EQ(c.First, changes.front().second);
            EXPECT_EQ(L::solstResponseCacheCreated, link.State()) << analysis.ErrorMessage;
        }
        EXPECT_EQ(c.Posts, Count("POST", PostPath) - posts);
        EXPECT_EQ(c.Uploads, Count("POST", UploadPath) - uploads);
        EXPECT_EQ(c.Queries, Count("GET", QueryPath) - queries);
        if (c.NewRequest) {
            // The newest recorded post is the one of this row, because the count above has shown
            // that the row made exactly one.
            EXPECT_NE("r-old", RequestIdOf(service.Requests("POST", PostPath).back()));
        } else {
            EXPECT_EQ("r-old", analysis.RequestID);
        }
    }
    // Busy: a second start is refused; an image below state 2 needs its data.
    auto running = Image(so_test::GrayJpeg());
    cloud_test::TScriptedReply slow = Reply(202);
    slow.Delay = std::chrono::milliseconds(300);
    service.Script("GET", QueryPath, slow);
    // An uploaded image with its ingestion identifier goes straight to the query, without a post
    // or an upload.
    running->PhotoData().SecondOpinion->State = D::sodastImageUploaded;
    running->PhotoData().SecondOpinion->IngestionID = "ing-7";
    link.Start(patient, *running);
    // Looked at before any event is processed: Start has already brought the link to the query
    // when it returns.
    EXPECT_EQ(L::solstGetImageThreadExecuting, link.State());
    EXPECT_EQ("Zezora Vidiviv link busy", testing_support::MessageOf([&] { link.Start(patient, *running); }));
    // The link has to be idle again before the next start, or the busy message would come instead
    // of the one about the missing image.
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return !link.IsBusy(); }));
    auto empty = std::make_unique<TDbImage2D>(GlobalLangManager.get());
    EXPECT_EQ("Zezora Vidiviv image upload: image is not allocated",
              testing_support::MessageOf([&] { link.Start(patient, *empty); }));
}

// The image is uploaded when the result query fails (the connection is cut): the analysis is in
// error, not the upload, and the retry only asks again; the finished analysis keeps no message.
TEST_F(SecondOpinionLinkTest, AFailedResultQueryIsAnAnalysisErrorAndTheRetryOnlyAsksAgain)
{
    cloud_test::TScriptedReply cut;
    cut.CutConnection = true;
    ScriptWholeRun(cut);
    auto image = Image(so_test::GrayJpeg());
    // Refers to the image's own data, so it shows the new values after each retry below.
    const TSecondOpinionData& analysis = *image->PhotoData().SecondOpinion;
    ASSERT_TRUE(RunUntilRest(link, *image));
    EXPECT_EQ(D::sodastImageAnalyzeError, analysis.State);
    EXPECT_EQ(L::solstAnalyzeError, link.State());
    ASSERT_EQ(1u, errors.size());
    EXPECT_FALSE(analysis.ErrorMessage.empty());
    EXPECT_EQ(1u, Count("POST", PostPath));
    EXPECT_EQ(1u, Count("POST", UploadPath));
    const size_t queries = Count("GET", QueryPath);
    // The exact number of queries is left open here; only the later rise above this count matters.
    EXPECT_LE(1u, queries);

    // The cut stays scripted for one more query; the retries ask until the answer comes.
    service.Script("GET", QueryPath, Reply(200, so_test::QueryReply(64, 48, {})));
    // The first retry still meets the cut and the second gets the answer, so three rounds are
    // enough. The loop ends as soon as the analysis is cached.
    for (int retry = 0; retry < 3 && analysis.State != D::sodastImageAnalysisCached; ++retry) {
        ASSERT_TRUE(RunUntilRest(link, *image));
        EXPECT_EQ(1u, Count("POST", PostPath));
    }
    EXPECT_EQ(D::sodastImageAnalysisCached, analysis.State) << analysis.ErrorMessage;
    EXPECT_EQ("", analysis.ErrorMessage) << "the badge shows no earlier failure";
    EXPECT_EQ(1u, Count("POST", PostPath)) << "the uploaded image is not posted again";
    EXPECT_EQ(1u, Count("POST", UploadPath));
    EXPECT_LT(queries, Count("GET", QueryPath));
}

// A finding whose number is none ("confidence": "n/a"): the reply is refused as a whole, with one
// message for the click, given on the main thread; no analysis is stored as ready.
TEST_F(SecondOpinionLinkTest, AReplyWithANumberThatIsNoneIsRefusedWithOneMessage)
{
    // Two findings are wrong, 'n/a' and 'none', yet one message is expected, and it names the
    // first.
    ScriptWholeRun(Reply(200, so_test::QueryReply(64, 48,
                                                  {R"({"category": "caries", "confidence": "n/a", "level": "m"})",
                                                   R"({"category": "caries", "confidence": "none"})"})));
    auto image = Image(so_test::GrayJpeg());
    const TSecondOpinionData& analysis = *image->PhotoData().SecondOpinion;
    ASSERT_TRUE(RunUntilRest(link, *image));
    // The condition is never true, so events simply run for 200 ms. A second message that arrives
    // late would be caught by the counts below.
    orbenta::testing::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    // The link does not take up this state again by itself, as the state table above shows, so a
    // refused reply is not asked for again and again.
    EXPECT_EQ(D::sodastImageAnalysisCacheError, analysis.State);
    EXPECT_EQ(nullptr, GetSoResponse(analysis));
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("'n/a' is not a number")) << errors[0];
    for (const auto& [text, onMain] : log->Boxes) EXPECT_TRUE(onMain) << text;
    EXPECT_EQ(0u, log->Boxes.size()) << "the link's own report is the one message";
}

// A post cut after the service took it (on the connection the token came over) is not sent again
// behind the link's back: the service sees it once, the link reports the failure.
TEST_F(SecondOpinionLinkTest, ACutPostIsSentOnce)
{
    cloud_test::TScriptedReply cut;
    cut.CutConnection = true;
    service.Script("POST", TokenPath, Reply(200, so_test::TokenReply("t1")));
    service.Script("POST", PostPath, cut);
    // A second post would be answered with this reply instead of another cut, and it would show in
    // the count below.
    service.Script("POST", PostPath, Reply(500));
    auto image = Image(so_test::GrayJpeg());
    ASSERT_TRUE(RunUntilRest(link, *image));
    // The lost post counts as an upload error. From that state a later start posts the image again
    // under a new request identifier.
    EXPECT_EQ(D::sodastImageUploadError, image->PhotoData().SecondOpinion->State);
    EXPECT_EQ(1u, Count("POST", PostPath));
    EXPECT_EQ(0u, Count("POST", UploadPath));
    EXPECT_EQ(1u, errors.size());
}

// A 409 leads to exactly one more post. If that one is refused as well, the image ends in an
// upload error with a single message.
TEST_F(SecondOpinionLinkTest, AConflictPostsOnceMoreWithANewRequestIdentifier)
{
    service.Script("POST", TokenPath, Reply(200, so_test::TokenReply("t1")));
    service.Script("POST", UploadPath, Reply(204));
    service.Script("GET", QueryPath, Reply(200, so_test::QueryReply(64, 48, {})));
    // The service answers each post with the next scripted reply, the last one again and again.
    struct Case {
        std::vector<int> Append;  // replies scripted before the image's run
        L Rest;
        std::string Message;
    };
    // In the first row the one 409 answers both posts. In the second nothing is added and the 409
    // goes on answering. In the third the 409 is still given to the first post and the 200 to the
    // second. Each row therefore makes two posts.
    const Case cases[] = {
        {{409}, L::solstUploadError, "Conflict while creating request"},
        // Each image has its own one more post, also after an image that used it up.
        {{}, L::solstUploadError, "Conflict while creating request"},
        {{200}, L::solstResponseCacheCreated, ""},
    };
    const std::string good = R"({"image_ingestion_id": "ing-7", "presigned_url": {"url": ")" + service.BaseUrl() +
                             UploadPath + R"(", "fields": []}})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        for (int status : c.Append) service.Script("POST", PostPath, Reply(status, status == 200 ? good : "{}"));
        // Also the index of this image's first post in the list read after the run.
        const size_t before = Count("POST", PostPath);
        auto image = Image(so_test::GrayJpeg());
        errors.clear();
        ASSERT_TRUE(RunUntilRest(link, *image));
        EXPECT_EQ(c.Rest, link.State());
        const auto posts = service.Requests("POST", PostPath);
        // An ASSERT, because the next line reads both entries and would reach past the end if one
        // were missing.
        ASSERT_EQ(before + 2, posts.size());
        EXPECT_NE(RequestIdOf(posts[before]), RequestIdOf(posts[before + 1]));
        if (c.Message.empty()) continue;
        EXPECT_EQ(D::sodastImageUploadError, image->PhotoData().SecondOpinion->State);
        EXPECT_EQ(c.Message, image->PhotoData().SecondOpinion->ErrorMessage);
        EXPECT_EQ(std::vector<std::string>{c.Message}, errors);
    }
}

// The service answers 202 throughout. Whether the link goes on waiting or gives up depends on the
// time since the last command and on the stored maximum.
TEST_F(SecondOpinionLinkTest, AnImageNotProcessedWithinTheMaximumWaitIsAnUploadError)
{
    // No replies for the post and the upload are needed, because the images start as already
    // uploaded.
    service.Script("POST", TokenPath, Reply(200, so_test::TokenReply("t1")));
    service.Script("GET", QueryPath, Reply(202));
    struct Case {
        std::string Setting;  // maxwaitfornotprocessed; empty: not stored
        double MinutesAgo;
        L Rest;
    };
    // Without a setting, and with "0", the maximum is 10 minutes: 5 and 9 minutes are still within
    // it, 11 are not. With "30" the same 11 minutes are within it again.
    const Case cases[] = {
        {"", 5, L::solstNotProcessed}, {"", 11, L::solstUploadError}, {"0", 11, L::solstUploadError},
        {"0", 9, L::solstNotProcessed}, {"30", 11, L::solstNotProcessed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Setting + " " + std::to_string(c.MinutesAgo));
        PutSetting("maxwaitfornotprocessed", c.Setting);
        // The same link serves all rows and keeps the settings it has read, so it must be told to
        // read the changed one.
        link.ReloadConfig();
        auto image = Image(so_test::GrayJpeg(), 1, D::sodastImageUploaded);
        TSecondOpinionData& analysis = *image->PhotoData().SecondOpinion;
        analysis.IngestionID = "ing-7";
        // The wait is measured from this time, so no row has to wait in reality.
        analysis.LastCmdTm = Now() - c.MinutesAgo / (24 * 60);
        errors.clear();
        ASSERT_TRUE(RunUntilRest(link, *image));
        EXPECT_EQ(c.Rest, link.State());
        if (c.Rest == L::solstNotProcessed) {
            EXPECT_EQ(D::sodastImageUploadedAndNotProcessed, analysis.State);
            EXPECT_TRUE(errors.empty());
        } else {
            EXPECT_EQ(D::sodastImageUploadError, analysis.State);
            EXPECT_EQ("Zezora Vidiviv data upload was not complete or corrupt", analysis.ErrorMessage);
            EXPECT_EQ(std::vector<std::string>{analysis.ErrorMessage}, errors);
        }
    }
}

// Stops the link in two ways while the service still holds back its answer, and checks that the
// analysis stays as it was before the answer.
TEST_F(SecondOpinionLinkTest, StoppingWhileTheUploadRunsEvaluatesNothing)
{
    // Every upload waits at the service for its answer.
    cloud_test::TScriptedReply slow = Reply(204);
    // Far longer than the test needs to see the upload arrive and stop the link, so the answer is
    // still out at that moment.
    slow.Delay = std::chrono::milliseconds(1500);
    ScriptWholeRun(Reply(200, so_test::QueryReply(64, 48, {})), slow);
    for (const bool deactivate : {true, false}) {
        SCOPED_TRACE(deactivate ? "deactivated" : "stopped with waiting");
        const size_t uploads = Count("POST", UploadPath), queries = Count("GET", QueryPath);
        auto image = Image(so_test::GrayJpeg());
        // The deactivated link of the first round still stands in its upload state and must be put
        // back before it can start again. Start also makes it active again, as the last check of
        // the second round shows.
        link.SetState(L::solstNone);
        link.Start(patient, *image);
        // The upload has reached the service and waits there for its answer.
        ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return Count("POST", UploadPath) > uploads; }));
        ASSERT_EQ(L::solstPostImageToAmazonThreadExecuting, link.State());
        if (deactivate)
            link.SetActive(false);
        else
            link.Stop(true);
        orbenta::testing::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(200));
        // Deactivating leaves the state where it stood; Stop puts it back to none.
        EXPECT_EQ(deactivate ? L::solstPostImageToAmazonThreadExecuting : L::solstNone, link.State());
        const TSecondOpinionData& analysis = *image->PhotoData().SecondOpinion;
        EXPECT_EQ(0, analysis.PostAmResponseCode) << "the upload's answer was not looked at";
        // A state that a later start can take up, so stopping does not lose the image.
        EXPECT_EQ(D::sodastImageUploading, analysis.State);
        EXPECT_EQ(queries, Count("GET", QueryPath));
        EXPECT_EQ(deactivate, !link.IsActive());
    }
}

// Three links read the same Config folder one after the other. The token each of them sends tells
// whether it took the stored one or asked for its own.
TEST_F(SecondOpinionLinkTest, TwoLinksOnOneConfigFolderShareTheToken)
{
    ScriptWholeRun();
    // Waits behind "t1": a second request for a token would be given "t2", which makes it visible
    // in the Authorization header too.
    service.Script("POST", TokenPath, Reply(200, so_test::TokenReply("t2")));
    auto first = Image(so_test::GrayJpeg());
    ASSERT_TRUE(RunUntilRest(link, *first));
    // The next link takes the stored token only together with its time, so the time must be in the
    // settings before that link starts.
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return !GetSetting("timeoftoken").empty(); }));
    ASSERT_EQ(1u, Count("POST", TokenPath));

    // Another workstation's link takes the stored token without asking the service.
    TSecondOpinionLink other;
    auto second = Image(so_test::GrayJpeg());
    ASSERT_TRUE(RunUntilRest(other, *second));
    EXPECT_EQ(L::solstResponseCacheCreated, other.State());
    EXPECT_EQ(1u, Count("POST", TokenPath));
    EXPECT_EQ("Bearer t1", service.Requests("POST", PostPath).back().Header("Authorization"));

    // Without the token's time the stored token is not taken: a new one is asked for and stored.
    PutSetting("timeoftoken", "");
    TSecondOpinionLink third;
    auto image = Image(so_test::GrayJpeg());
    ASSERT_TRUE(RunUntilRest(third, *image));
    EXPECT_EQ(2u, Count("POST", TokenPath));
    EXPECT_EQ("Bearer t2", service.Requests("POST", PostPath).back().Header("Authorization"));
    EXPECT_EQ(so_test::TokenReply("t2"), testing_support::ReadWholeFile(TokenFile()));
}

// Checks what the settings file holds, then changes single settings and loads them again into the
// same structure, so that a value left from the load before would show.
TEST_F(SecondOpinionLinkTest, TheSettingsKeepTheSecretSealedForTheServicesAddress)
{
    const std::string file = temp.PathOf("shared/Config/CommonSettings.ini");
    const std::string text = testing_support::ReadWholeFile(file);
    EXPECT_EQ(std::string::npos, text.find("secret-1")) << "never in the clear";
    EXPECT_EQ(std::string::npos, text.find("maxwaitfornotprocessed")) << "read, never written";
    TSecondOpinionCfg cfg;
    LoadSecondOpinionCfg(cfg);
    EXPECT_EQ("secret-1", cfg.clientsecret);
    EXPECT_EQ(service.BaseUrl(), cfg.baseurl);
    EXPECT_TRUE(cfg.autoanalyze && cfg.autoanalyze_io && !cfg.autoanalyze_pan);
    // The file does not hold this setting, as checked above, so 10 is the default, the same limit
    // the waiting test relies on.
    EXPECT_EQ(10, cfg.maxwaitfornotprocessed);
    EXPECT_EQ(2, cfg.EnforceShowAnnotations);

    // The secret is sealed with the service's address: for another address, or stored without it by
    // an earlier version, it is not read and must be typed again.
    PutSetting("baseurl", "https://127.0.0.1:1/elsewhere");
    LoadSecondOpinionCfg(cfg);
    // The structure still held "secret-1" from the load before, so loading has to empty the field
    // and not just leave it alone.
    EXPECT_EQ("", cfg.clientsecret);
    PutSetting("baseurl", service.BaseUrl());
    // The address is the right one again, so the secret stays empty only because of how it was
    // sealed.
    PutSetting("clientsecret", EncryptSettingString("{E0A4C7D2-93B1-4D8E-A6F5-2C0E8B9147D3}", "older secret"));
    // Neither 1 nor 0: it is read as off and comes back as "0" after the save below.
    PutSetting("uploadvariant", "7");
    LoadSecondOpinionCfg(cfg);
    EXPECT_EQ("", cfg.clientsecret);
    cfg.clientsecret = "typed again";
    SaveSecondOpinionCfg(cfg);
    LoadSecondOpinionCfg(cfg);
    EXPECT_EQ("typed again", cfg.clientsecret);
    EXPECT_EQ("0", GetSetting("uploadvariant")) << "written as 1 or 0";
    // With position 0, rfind looks at the start of the text alone, so this asks whether the stored
    // value begins with "!".
    EXPECT_EQ(0u, GetSetting("clientsecret").rfind("!", 0)) << "sealed again when saved";

    // A base address without settings is the first default one.
    PutSetting("baseurl", "");
    TStringList defaults;
    FillSoBaseUrls(defaults);
    ASSERT_EQ(2, defaults.Count());
    LoadSecondOpinionCfg(cfg);
    EXPECT_EQ(defaults[0], cfg.baseurl);
}

TEST(SoTokenFile, ALockedFileIsReadOnceItsHolderLetsGo)
{
    testing_support::TTempFolder temp("so-token");
    const std::string file = temp.WriteFile("SoAt.json", "{\"access_token\": \"t\"}");
    // flock belongs to the open file, not to the process. A second open by the reader therefore
    // meets this lock although both are in the same process.
    const int holder = ::open(file.c_str(), O_RDWR);
    ASSERT_EQ(0, ::flock(holder, LOCK_EX));
    std::string text;
    bool read = false;
    // The thread writes read and text, so they may be looked at only after join. No ASSERT may
    // stand between here and join: it would leave the test with the thread still joinable, and
    // that ends the program.
    std::thread reader([&] { read = ReadSoTokenFile(file, text); });
    // Let the reader meet the lock at least once, then let go.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::flock(holder, LOCK_UN);
    ::close(holder);
    reader.join();
    EXPECT_TRUE(read);
    EXPECT_EQ("{\"access_token\": \"t\"}", text);

    // A link in its place, a missing file and an oversized one are not read.
    std::filesystem::create_symlink(file, temp.PathOf("link.json"));
    EXPECT_FALSE(ReadSoTokenFile(temp.PathOf("link.json"), text));
    // Writing through the link would put "x" into the token file itself; the last check of this
    // test shows that it did not.
    EXPECT_FALSE(WriteSoTokenFile(temp.PathOf("link.json"), "x"));
    EXPECT_FALSE(ReadSoTokenFile(temp.PathOf("missing.json"), text));
    // 70000 bytes lie above the size the reader accepts.
    temp.WriteFile("big.json", std::string(70000, 'x'));
    EXPECT_FALSE(ReadSoTokenFile(temp.PathOf("big.json"), text));
    EXPECT_EQ("{\"access_token\": \"t\"}", testing_support::ReadWholeFile(file)) << "the link's target is untouched";
}

// Puts the same picture into the stored kinds, lets SaveImageToFile write each one out and has an
// independent program read the result. Afterwards come an unknown kind and damaged data.
TEST(SoUploadFile, EachStoredKindBecomesItsUploadFile)
{
    orbenta::testing::TestApp();
    testing_support::TTempFolder temp("so-file");
    QImage gray(40, 30, QImage::Format_Grayscale8);
    // Each row has one gray value, from 0 at the top to 29 * 8 = 232 at the bottom. An image
    // written upside down would show 0 where 232 is expected.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) gray.scanLine(y)[x] = static_cast<uchar>(y * 8);
    size_t dibSize = 0;
    HGLOBAL dib = BitmapToDib(gray, dibSize);
    ASSERT_NE(nullptr, dib);
    // Copies the bytes out of the block, so the handles can be freed before the cases run. The
    // block must stay locked while it is copied.
    const auto bytesOf = [](HGLOBAL Block, size_t Size) {
        const auto* p = static_cast<const uint8_t*>(GlobalLock(Block));
        std::vector<uint8_t> bytes(p, p + Size);
        GlobalUnlock(Block);
        return bytes;
    };
    size_t zipSize = 0, j2kSize = 0;
    HGLOBAL zip = ZipDibHandle(dib, dibSize, zipSize, 1);
    HGLOBAL j2k = CompressDibToJpeg2000(dib, 100, j2kSize, 1);
    ASSERT_NE(nullptr, zip);
    ASSERT_NE(nullptr, j2k);
    const std::vector<uint8_t> jpeg = so_test::GrayJpeg();
    struct Case {
        int32_t Kind;
        std::vector<uint8_t> Bytes;
        std::string Extension, Identified;  // identify's format, size and the first column's bottom pixel
    };
    // Kind 1 keeps its format; the others, zipped and Jpeg 2000 data included, are unpacked into a
    // bitmap. Kinds 4 and 6 are given the same bytes and must give the same file.
    const Case cases[] = {
        {1, jpeg, "jpg", "JPEG 64 48 0"},
        {2, bytesOf(dib, dibSize), "bmp", "BMP3 40 30 232"},
        {3, bytesOf(zip, zipSize), "bmp", "BMP3 40 30 232"},
        {4, bytesOf(j2k, j2kSize), "bmp", "BMP3 40 30 232"},
        {6, bytesOf(j2k, j2kSize), "bmp", "BMP3 40 30 232"},
    };
    GlobalFree(dib);
    GlobalFree(zip);
    GlobalFree(j2k);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        EXPECT_EQ(c.Extension, TSecondOpinionLink::ImageFileExtension(c.Kind));
        // A file already there is replaced.
        const std::string file = temp.WriteFile("upload." + c.Extension, "old");
        // Stored as the program stores images: rows in their normal order.
        ASSERT_TRUE(TSecondOpinionLink::SaveImageToFile(file, c.Bytes, c.Kind, ImageFlagNormalRows));
        // p{0,h-1} is the first column in the bottom row. Its red part runs from 0 to 1;
        // multiplied by 255 and rounded by adding 0.5 before int, it gives back the whole gray
        // value, here 232.
        const auto info = testing_support::RunToolCapture({"identify", "-format", "%m %w %h %[fx:int(255*p{0,h-1}.r+0.5)]", file});
        EXPECT_EQ(0, info.ExitCode) << info.Output;
        EXPECT_EQ(c.Identified, info.Output);
        if (c.Kind == 1) {
            EXPECT_EQ(std::string(jpeg.begin(), jpeg.end()), testing_support::ReadWholeFile(file));
        }
    }
    // An unknown kind is told by an empty extension and a false result, while damaged data of a
    // known kind throws, as the cases below show.
    EXPECT_EQ("", TSecondOpinionLink::ImageFileExtension(5));
    EXPECT_FALSE(TSecondOpinionLink::SaveImageToFile(temp.PathOf("x"), jpeg, 5, 0));
    struct Bad {
        int32_t Kind;
        std::vector<uint8_t> Bytes;
        std::string Message;
    };
    // An empty image, four bytes that are no zipped data and the same four as Jpeg 2000: each
    // failure has its own message.
    const Bad bad[] = {
        {1, {}, "Image handle is not valid: "},
        {3, {1, 2, 3, 4}, "Could not decompress zipped image"},
        {4, {1, 2, 3, 4}, "Could not decompress Jpeg2000 image"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.Kind);
        const std::string message =
            testing_support::MessageOf([&] { TSecondOpinionLink::SaveImageToFile(temp.PathOf("bad.bmp"), b.Bytes, b.Kind, 0); });
        // Only the beginning is compared, since more text may follow it. An empty message, meaning
        // nothing was thrown, fails too.
        EXPECT_EQ(0u, message.rfind(b.Message, 0)) << message;
    }
}

}  // namespace
}  // namespace orbenta
