// The inference upload queue against a scripted HTTPS service: which images are queued, the
// MaxThreads scheduling (the next upload starts only after the previous one reported), closing
// the patient while an upload runs, an image that cannot be exported, failed requests, the
// activation checks, and the settings as stored.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cloud/inference/RovuduzeInferenceUploadManager.h"
#include "cloud/tests/support/ScriptedHttpsService.h"
#include "foundation/base/HvxApp.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/settings/SettingCrypt.h"
#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/PhotoData.h"
#include "model/records/RovuduzeInferenceData.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using cloud_test::TScriptedHttpsService;
using cloud_test::TScriptedReply;
using cloud_test::TTestCertificates;
using orbenta::testing::ProcessEventsUntil;
using testing_support::MessageOf;

// The fixture's BaseUrl ends in "/inference" and the manager adds "/caries" to it, so scripted
// replies and request lookups meet at this path. Changing either part alone would leave the
// requests without their scripted reply.
constexpr const char* CariesPath = "/inference/caries";
// One finding whose four coordinates must come back unchanged and in this order as TRect{10, 20,
// 110, 70}.
constexpr const char* FindingReply =
    R"({"ok": true, "value": {"tensors": [{"id": 1, "coordinates": [10, 20, 110, 70], "confidence": 0.5,)"
    R"( "classification": "DENTINE"}]}})";

// The links log's lines while it lives.
class TLinkLog final : public THvxInterfacedObject, public IApplicationLog {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IApplicationLog>(this, iid, obj); }
    void LogMessage(const std::string& Text, int32_t Category, int32_t, bool) override
    {
        // Lines of other categories are dropped, so a line that Has finds was also logged under
        // lcLink.
        if (Category == lcLink) Lines.push_back(Text);
    }
    void Notify(const std::string&, int32_t, int32_t, bool) override {}
    void NotifyConfigLink() override {}
    void NotifySettingsChanged() override {}
    // Compares whole lines, not parts of them: an expectation has to spell out the complete
    // message, including the "(1:K12:v1)" part.
    bool Has(const std::string& Text) const { return std::find(Lines.begin(), Lines.end(), Text) != Lines.end(); }
    std::vector<std::string> Lines;
};

// The open patient (clinic 1, "P1", link "K12") with its image entries, and the JPEG "export":
// the image's identifier in bytes, so that each request tells which image it carries.
class TFakeHost : public IRovuduzeInferenceHost {
public:
    bool OpenPatient(int32_t& ClinicId, std::string& PatientId, std::string& PatientLinkId) override
    {
        // On a closed patient the output arguments stay as the caller set them; only the false
        // result counts.
        if (!Open) return false;
        ClinicId = 1;
        PatientId = "P1";
        PatientLinkId = "K12";
        return true;
    }
    TPhotoData* FindOpenPhoto(const std::string& ImageId) override
    {
        // Closing the patient hides the images from the manager but keeps them in Photos, where a
        // test can still look at them. The map keeps ownership of the returned record.
        const auto found = Photos.find(ImageId);
        return Open && found != Photos.end() ? found->second.get() : nullptr;
    }
    std::string LoadExportJpeg(int32_t, const std::string&, const std::string&, const std::string& ImageId,
                               bool Filtered) override
    {
        // Noted before the possible throw, so a refused export is counted too. The test of the
        // dropped image relies on this to show that the export was not tried a second time.
        Exported.push_back(ImageId);
        LastFiltered = Filtered;
        if (Unexportable.count(ImageId) != 0) throw Exception("Unexpected: Error loading image " + ImageId);
        return "jpeg-" + ImageId;
    }

    // A grey (8 bits) or colour (24 bits) image of the patient.
    TPhotoData& Add(const std::string& ImageId, int32_t VNumber, int32_t Bits = 8, const std::string& PatientId = "P1")
    {
        // Adding an identifier again destroys the earlier record and invalidates references to it.
        // Do this only when the queue no longer holds that image; the tests that reuse "i1" empty
        // the queue first.
        auto photo = TPhotoData::CreateFor(PatientId, ImageId, VNumber, nullptr);
        photo->ClinicId = 1;
        photo->PocketIndex = 11;
        size_t size = 0;
        HGLOBAL thumbnail = Bits == 8 ? DibCreateGrayHandle(4, 4, 8, size) : DibCreateHandle(4, 4, Bits, 0, size);
        photo->SetThumbnail(thumbnail, static_cast<int32_t>(size));
        // Taken before the move, which leaves the local pointer empty. The record itself stays
        // where it is, so the reference remains valid inside the map.
        TPhotoData& added = *photo;
        Photos[ImageId] = std::move(photo);
        return added;
    }

    bool Open = true;
    std::map<std::string, std::unique_ptr<TPhotoData>> Photos;
    std::set<std::string> Unexportable;
    std::vector<std::string> Exported;
    bool LastFiltered = false;
};

class InferenceQueueTest : public ::testing::Test {
protected:
    // Initialisation follows the order of declaration, not of this list: certificates come before
    // the service built from them, and the previous global core is saved before the body replaces
    // it.
    InferenceQueueTest() : log(MakeIntf<TLinkLog>()), previousCore(ApplicationBaseCore)
    {
        orbenta::testing::TestApp();
        core.ApplicationLog = log;
        ApplicationBaseCore = &core;
        manager.SetHost(&host);
        manager.Cfg().cafile = certificates.CaFile();
        manager.Cfg().BaseUrl = service.BaseUrl() + "/inference";
        manager.Cfg().ApiKey = "key-7";
        // Stores with each outcome how many requests the service had received by then. A pair such
        // as {"i1", 2} thus proves that no third upload had reached the service when i1 reported.
        manager.OnResult = [this](TRovuduzeInferenceUploadManager&, TPhotoData& Record) {
            results.emplace_back(Record.ImageId, service.Requests("POST", CariesPath).size());
        };
    }
    ~InferenceQueueTest() override
    {
        // Uploads have to end here, while the host, the service, the log and the results the
        // callback writes to still exist; members are destroyed only after this body. The global
        // core is put back last because the fixture's own core disappears with it.
        manager.SetActive(false);
        ApplicationBaseCore = previousCore;
    }
    // One call is enough for a whole test, since the last reply of a path is repeated for further
    // requests. A long Delay keeps an upload running for as long as the test needs it.
    void Script(int Status, const std::string& Body, std::chrono::milliseconds Delay = {})
    {
        TScriptedReply reply;
        reply.Status = Status;
        reply.Body = Body;
        reply.Delay = Delay;
        service.Script("POST", CariesPath, reply);
    }
    // The image each request carried, in the order they arrived.
    std::vector<std::string> SentImages() const
    {
        std::vector<std::string> sent;
        for (const auto& request : service.Requests("POST", CariesPath)) {
            const size_t at = request.Body.find("jpeg-");
            // Skips the five characters of "jpeg-" and takes two more, so "jpeg-i3" gives "i3".
            // Image identifiers in these tests must therefore be two characters long; "?" stands
            // for a request that carried no image.
            sent.push_back(at == std::string::npos ? "?" : request.Body.substr(at + 5, 2));
        }
        return sent;
    }
    // QueuedCount includes the running uploads as well as the waiting ones, so zero means nothing
    // is outstanding. After 30 seconds the result is false, and the test fails instead of hanging.
    bool AllReported() { return ProcessEventsUntil([&] { return manager.QueuedCount() == 0; }, std::chrono::seconds(30)); }

    IntfPtr<TLinkLog> log;
    TApplicationBaseCore core;
    TApplicationBaseCore* previousCore;
    TTestCertificates certificates;
    TScriptedHttpsService service{certificates};
    TFakeHost host;
    TRovuduzeInferenceUploadManager manager;
    std::vector<std::pair<std::string, size_t>> results;
};

TEST_F(InferenceQueueTest, WithOneThreadEachUploadStartsAfterThePreviousReported)
{
    Script(200, FindingReply);
    manager.SetActive(true);
    // The first starts at once; the ones waiting go in key order.
    for (const char* id : {"i3", "i1", "i2"}) manager.AddImage(host.Add(id, 1));
    EXPECT_EQ(manager.ThreadCount(), 1u);
    EXPECT_EQ(manager.QueuedCount(), 3u);
    ASSERT_TRUE(AllReported());
    // Each outcome landed while its own request was the last one the service had seen.
    const std::vector<std::pair<std::string, size_t>> expected{{"i3", 1}, {"i1", 2}, {"i2", 3}};
    // Had i1 been sent before i3 reported, i3 could have been recorded with 2 requests instead of
    // 1. The counts 1, 2, 3 show the strict alternation that the order of the images alone would
    // not.
    EXPECT_EQ(results, expected);
    EXPECT_EQ(SentImages(), (std::vector<std::string>{"i3", "i1", "i2"}));
    const TObRovuduzeInferenceData& outcome = *host.Photos["i2"]->Inference;
    EXPECT_EQ(outcome.State, TObRovuduzeInferenceData::StateResult);
    ASSERT_EQ(outcome.Count(), 1);
    EXPECT_EQ(outcome.Tensor(0).Rect, (TRect{10, 20, 110, 70}));
    // The bracketed part is the clinic, the patient's link and the image's VNumber: 1, "K12" and 1
    // here.
    EXPECT_TRUE(log->Has("Rovuduze Inference upload thread finished (1:K12:v1)"));
    EXPECT_TRUE(host.LastFiltered) << "sent with the display filters by default";
}

TEST_F(InferenceQueueTest, MaxThreadsBoundsTheUploadsRunningAtOnce)
{
    // With a reply held back for five minutes no upload finishes during the test, so ThreadCount
    // shows what was started and does not depend on timing.
    Script(200, FindingReply, std::chrono::minutes(5));
    // Three images are offered in each case, so the expected number is the smaller of MaxThreads
    // and 3: a limit of 5 still gives 3 threads, and 0 starts none.
    const std::pair<int32_t, size_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 3}};
    for (const auto& [maxThreads, running] : cases) {
        SCOPED_TRACE(maxThreads);
        manager.Cfg().MaxThreads = maxThreads;
        manager.SetActive(true);
        for (const char* id : {"i1", "i2", "i3"}) manager.AddImage(host.Add(id, 1));
        EXPECT_EQ(manager.ThreadCount(), running);
        // Besides stopping the threads this has to empty the queue, because the next pass replaces
        // the three records under the same identifiers.
        manager.SetActive(false);
        EXPECT_EQ(manager.ThreadCount(), 0u);
        EXPECT_EQ(manager.QueuedCount(), 0u);
    }
    EXPECT_TRUE(results.empty()) << "stopped uploads report nothing";
}

TEST_F(InferenceQueueTest, OnlyGreyImagesOfTheOpenPatientOncePerStayInTheQueue)
{
    Script(200, FindingReply);
    manager.SetActive(true);
    // The colour image and the image of patient "P2" are both refused at once. That leaves g1,
    // offered twice, as the single entry counted below.
    manager.AddImage(host.Add("c1", 1, 24));
    manager.AddImage(host.Add("o1", 1, 8, "P2"));
    TPhotoData& grey = host.Add("g1", 7);
    manager.AddImage(grey);
    manager.AddImage(grey);
    EXPECT_EQ(manager.QueuedCount(), 1u);
    ASSERT_TRUE(AllReported());
    EXPECT_EQ(SentImages(), std::vector<std::string>{"g1"});
    // Shown again after its outcome arrived: sent again.
    manager.AddImage(grey);
    ASSERT_TRUE(AllReported());
    EXPECT_EQ(SentImages(), (std::vector<std::string>{"g1", "g1"}));
    host.Open = false;
    manager.AddImage(grey);
    EXPECT_EQ(manager.QueuedCount(), 0u) << "no patient open";
}

TEST_F(InferenceQueueTest, ClosingThePatientStopsItsUploadAndNoOutcomeLands)
{
    Script(200, FindingReply, std::chrono::minutes(5));
    manager.SetActive(true);
    manager.AddImage(host.Add("i1", 3));
    manager.AddImage(host.Add("i2", 4));
    // Waits until the first request has reached the service, so that the patient is closed in the
    // middle of an upload and not before it was sent. With one thread i2 is still waiting at that
    // moment.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !service.Requests().empty(); }, std::chrono::seconds(30)));
    manager.RemovePatient(1, "P1");
    EXPECT_EQ(manager.ThreadCount(), 0u);
    EXPECT_EQ(manager.QueuedCount(), 0u);
    // Whatever the stopped thread might have posted is delivered now.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(host.Photos["i1"]->Inference->State, TObRovuduzeInferenceData::StateNone);
    EXPECT_TRUE(log->Has("Stopping Rovuduze Inference upload thread (1:K12:v3)"));
    EXPECT_EQ(service.Requests().size(), 1u) << "the second image was dropped unsent";
}

TEST_F(InferenceQueueTest, AnImageThatCannotBeExportedIsDroppedAndTheQueueGoesOn)
{
    Script(200, FindingReply);
    // The failing image is the first one, so nothing else is running when it is dropped. The queue
    // must move on to i2 by itself, or AllReported would run into its time limit.
    host.Unexportable = {"i1"};
    manager.SetActive(true);
    for (const char* id : {"i1", "i2", "i3"}) manager.AddImage(host.Add(id, 2));
    ASSERT_TRUE(AllReported());
    EXPECT_EQ(SentImages(), (std::vector<std::string>{"i2", "i3"}));
    EXPECT_EQ(host.Exported, (std::vector<std::string>{"i1", "i2", "i3"})) << "each image exported once";
    // An image that was never sent keeps StateNone, whereas a request that failed leads to
    // StateFailed.
    EXPECT_EQ(host.Photos["i1"]->Inference->State, TObRovuduzeInferenceData::StateNone);
    EXPECT_TRUE(log->Has("Rovuduze Inference: image dropped from the queue (1:K12:v2): Unexpected: Error loading image i1"));
}

TEST_F(InferenceQueueTest, AFailedRequestMarksTheImageFailedAndStillReports)
{
    struct Case {
        int Status;
        const char* Body;
        const char* Error;
    };
    // Three different ways to fail: a refused HTTP status, a refusal inside a 200 reply, and a 200
    // reply that cannot be parsed. Each must leave its own text in ErrorText.
    const Case cases[] = {
        {500, "{}", "HTTP/1.1 500 Internal Server Error"},
        {200, R"({"ok": false, "error": "no teeth found"})", "no teeth found"},
        {200, "not json", "/: The reply is not JSON"},
    };
    manager.SetActive(true);
    int path = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Status);
        results.clear();
        // An address of its own per reply: a path's last reply repeats for every further request.
        const std::string base = "/failure" + std::to_string(++path);
        manager.Cfg().BaseUrl = service.BaseUrl() + base;
        TScriptedReply reply;
        reply.Status = c.Status;
        reply.Body = c.Body;
        service.Script("POST", base + "/caries", reply);
        // A new record on each pass, so that StateFailed cannot be left over from the case before.
        TPhotoData& photo = host.Add("i1", 1);
        manager.AddImage(photo);
        ASSERT_TRUE(AllReported());
        EXPECT_EQ(results.size(), 1u);
        EXPECT_EQ(photo.Inference->State, TObRovuduzeInferenceData::StateFailed);
        EXPECT_EQ(photo.Inference->ErrorText, c.Error);
        EXPECT_EQ(photo.Inference->Count(), 0);
    }
    EXPECT_TRUE(log->Has("Upload thread exception: HTTP/1.1 500 Internal Server Error"));
}

TEST_F(InferenceQueueTest, AutomaticAnalysisBySortPosition)
{
    struct Case {
        int32_t Position;
        bool Io;
        bool Pan;
        bool Auto;
    };
    // Positions 0 and 9999 follow autoanalyze_io, but 10000 is not analysed even with both
    // switches on, and neither is 2. Position 21000 follows autoanalyze_pan, while 22000 is
    // outside; 21500 appears with each switch alone to show that only autoanalyze_pan matters
    // there.
    const Case cases[] = {
        {0, true, true, true},      {2, true, true, false},      {9999, true, false, true},
        {10000, true, true, false}, {21500, false, true, true},  {21500, true, false, false},
        {21000, false, true, true}, {22000, true, true, false},  {-1, true, true, false},
    };
    manager.SetActive(true);
    TPhotoData& photo = host.Add("i1", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Position);
        photo.PocketIndex = c.Position;
        manager.Cfg().autoanalyze_io = c.Io;
        manager.Cfg().autoanalyze_pan = c.Pan;
        EXPECT_EQ(manager.IsAutoAnalyzed(&photo), c.Auto);
    }
    // Position 0 was automatic in the first case and the last case left both switches on, so only
    // autoanalyze can turn the answer to false here.
    photo.PocketIndex = 0;
    manager.Cfg().autoanalyze = false;
    EXPECT_FALSE(manager.IsAutoAnalyzed(&photo));
    EXPECT_FALSE(manager.IsAutoAnalyzed(&host.Add("c1", 1, 24))) << "a colour image";
}

TEST_F(InferenceQueueTest, ActivationNeedsTheAddressAndTheKey)
{
    // With the address still set, the missing key is reported. Once both are empty the message
    // names the address, which shows that the address is checked first.
    manager.Cfg().ApiKey.clear();
    EXPECT_EQ(MessageOf([&] { manager.SetActive(true); }), "Cannot activate Ravar UZ link: API key is not configured");
    EXPECT_FALSE(manager.IsActive());
    manager.Cfg().BaseUrl.clear();
    EXPECT_EQ(MessageOf([&] { manager.SetActive(true); }), "Cannot activate Ravar UZ link: Base URL is not configured");
    EXPECT_FALSE(manager.IsActive());
    // A grey image of the open patient would otherwise be accepted, so being inactive is the only
    // reason for the empty queue.
    manager.AddImage(host.Add("i1", 1));
    EXPECT_EQ(manager.QueuedCount(), 0u) << "nothing is queued while inactive";
}

TEST(InferenceSettings, StoredWithTheKeySealedAndReadBack)
{
    testing_support::TTempFolder folder("inference-cfg");
    const std::string file = folder.PathOf("commoncfg.ini");
    TRovuduzeInferenceCfg written;
    written.BaseUrl = "https://ai.example/inference";
    written.ApiKey = "secret-key-1";
    written.EnamelColor = 65535;
    written.UploadFiltered = false;
    written.MaxThreads = 3;
    written.EnforceShowAnnotations = 0;
    written.cafile = "/etc/ssl/practice-ca.pem";
    {
        TMemIniFile ini(file);
        written.Save(ini);
        // TMemIniFile collects changes in memory; without this call the file read below would not
        // contain the settings.
        ini.UpdateFile();
    }
    const std::string text = testing_support::ReadWholeFile(file);
    EXPECT_EQ(text.find("secret-key-1"), std::string::npos) << text;
    TMemIniFile ini(file);
    TRovuduzeInferenceCfg read;
    read.Load(ini);
    EXPECT_EQ(read.BaseUrl, written.BaseUrl);
    EXPECT_EQ(read.ApiKey, "secret-key-1");
    EXPECT_EQ(read.EnamelColor, 65535);
    // Never set on the written settings, so this checks that a default survives the round trip, as
    // does autoanalyze_pan below.
    EXPECT_EQ(read.SecLesColor, 255);
    EXPECT_FALSE(read.UploadFiltered);
    EXPECT_EQ(read.MaxThreads, 3);
    EXPECT_EQ(read.EnforceShowAnnotations, 0);
    EXPECT_NE(text.find("cafile=/etc/ssl/practice-ca.pem"), std::string::npos) << text;
    EXPECT_EQ(read.cafile, "/etc/ssl/practice-ca.pem");
    EXPECT_TRUE(read.autoanalyze_pan);

    // A key stored by earlier versions (Triple-DES under the section's key) still reads; a changed
    // sealed one reads as empty.
    ini.WriteString("RovuduzeInference", "ApiKeyEnc",
                    EncryptSettingString("{C8E25B1F-6A09-4D73-B2E4-9F1D7C3A8056}", "old-key"));
    // Reads from the same TMemIniFile that was just changed, so no UpdateFile is needed in
    // between.
    read.Load(ini);
    EXPECT_EQ(read.ApiKey, "old-key");
    // Keeps only the first 8 characters of the sealed text, so it can no longer be opened. Load
    // must not raise, and must replace the "old-key" that the previous step left in the record.
    ini.WriteString("RovuduzeInference", "ApiKeyEnc", "!" + SealSettingString("{C8E25B1F-6A09-4D73-B2E4-9F1D7C3A8056}", "k").substr(0, 8));
    read.Load(ini);
    EXPECT_EQ(read.ApiKey, "");
}

}  // namespace
}  // namespace orbenta
