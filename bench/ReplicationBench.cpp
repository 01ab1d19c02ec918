// The background replication of one patient: the workstation's embedded Firebird database here,
// the server's served by the test replication server program over TLS, the two joined by a
// proxy that counts the bytes. A patient with 100, 500, 1,000 or 10,000 images that are the same on
// both sides (the run compares only; the counter s/image shows how it grows), and a patient whose
// 50 images exist only on the server (the run copies them).
// Counters: the bytes on the wire of one run beside the images' own size.
//
// 2026-12-29, shared 15-processor machine (load average 15-27), `taskset -c 12-14`, one run of
// BM_ReplicateUnchangedImages: 20.1 / 51.1 / 85.4 / 557 ms at 100 / 500 / 1,000 / 10,000 images,
// 201 / 102 / 85 / 56 us an image (x6.5 from 1,000 to 10,000 images): linear or better.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientValues.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"
#include "platform/win/GlobalMemory.h"
#include "remoting/replication/ImageMaps.h"
#include "remoting/replication/LocalReplicationStore.h"
#include "remoting/replication/ReplicationMgr.h"
#include "remoting/tests/SiteCertificates.h"
#include "storage/firebird/FbSchema.h"
#include "storage/firebird/Ob3FirebirdConnection.h"
#include "storage/firebird/client/FbDatabase.h"
#include "storage/firebird/client/FbQuery.h"

namespace orbenta {
namespace {

using remoting_test::TSiteCertificates;
using testing_support::TChildProcess;

int PortOf(TChildProcess& program)
{
    const std::optional<std::string> line = program.ReadLine(std::chrono::seconds(60));
    return line && line->rfind("PORT ", 0) == 0 ? std::stoi(line->substr(5)) : 0;
}

// An 8-bit grey image of width x height whose pixels follow seed; answers its bytes.
std::unique_ptr<TObImageData> Image(const std::string& link, const std::string& guid, int seed, int width, int height,
                                    TDateTime changed, int64_t& bytes)
{
    TDbImage2D image(GlobalLangManager.get());
    image.SetClinicId(1);
    image.SetPatientId(PadIdKey30(link));
    image.SetImageGuid(guid);
    image.SetChangedTime(changed);
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(width, height, 8, size);
    void* header = GlobalLock(dib);
    auto* bits = static_cast<uint8_t*>(DibGetBits(header));
    for (int64_t i = 0; i < DibRowBytes(header) * height; ++i) bits[i] = static_cast<uint8_t>(i * 7 + seed + i / 4096);
    GlobalUnlock(dib);
    image.SetBitmap(DbBlobImage, {0, DbBlobImage, dib, static_cast<int32_t>(size), BlobFormatDib});
    bytes = static_cast<int64_t>(size);
    return TDbImage2DMapPv::ImageDataFromDbImage(image);
}

std::unique_ptr<pv::TPatient> Patient(const std::string& link)
{
    std::unique_ptr<pv::TPatient> patient = pv::TPatient::Create();
    patient->SetDentistLink("1");
    patient->SetPatientID(PadIdKey30(link));
    patient->SetPatientLink(link);
    patient->SetLastName("Bench");
    patient->SetChangedDate(EncodeDate(2024, 1, 1));
    return patient;
}

// A new database of the schema with clinic 1 and no patients, in the folder.
std::string NewDatabase(const std::string& folder, const std::string& name)
{
    fb::TFbDatabase db;
    db.Params.Database = folder + "/" + name;
    db.Params.User = "SYSDBA";
    fb::CreateFbDatabaseWithSchema(db, false);
    db.StartTransaction();
    fb::TFbQuery query(db);
    query.SetSQL("INSERT INTO CLINIC (CLINICID, CLINICNAME) VALUES (1, 'Bench')");
    query.Execute();
    db.Commit();
    db.Disconnect();
    return db.Params.Database;
}

class TBenchSites {
public:
    TBenchSites()
    {
        testing_support::ActivateEnglishGlobTexts();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        InstallFirebirdBackend();
        factories_ = std::make_unique<TObDbConnectionFactoryList>("Orbenta DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories_, dbbFirebird);
        const std::string serverIni = WriteIni("server");
        server_ = std::make_unique<TChildProcess>(
            OB_TEST_REPLICATION_SERVER,
            std::vector<std::string>{"--storage", serverIni, "--cert", site_.Path("server.pem"), "--key",
                                     site_.Path("server.key"), "--secret-file", site_.Path("secret")},
            true);
        serverPort_ = PortOf(*server_);
        // The program logs every call: its output is taken away so that it never blocks.
        drain_ = std::thread([this] {
            while (!stopping_)
                server_->ReadLine(std::chrono::milliseconds(200));
        });
        proxy_ = std::make_unique<TChildProcess>(OB_CHAOS_PROXY,
                                                 std::vector<std::string>{std::to_string(serverPort_), "count"}, true);
        proxyPort_ = PortOf(*proxy_);
        // Opened once the programs run: they must not inherit the engine's open files.
        std::unique_ptr<TIniFileStorage> storage = MakeOwned<TIniFileStorage>(WriteIni("local"), false, false);
        local_ = CreateDbConnection(*factories_, "Ob3Firebird", *storage);
        local_->SetConnected(true);
    }
    ~TBenchSites()
    {
        local_->SetConnected(false);
        local_.reset();
        stopping_ = true;
        drain_.join();
        server_->Kill();
        proxy_->Kill();
    }

    // A replication client straight to the server (its bytes are not counted).
    std::unique_ptr<TReplicationTcpClient> ServerClient() const
    {
        auto api = Api();
        api->SetHost("127.0.0.1");
        api->SetPort(serverPort_);
        return api;
    }
    TDbConnection& Local() { return *local_; }

    // One run for the patient through the proxy; answers the bytes the run's connection carried.
    int64_t Replicate(const std::string& link, const std::string& patientId)
    {
        TReplicationMgr manager(local_.get(), [this] { return Api(); });
        manager.Start(1, patientId, link, "", "Bench", "127.0.0.1", proxyPort_);
        while (manager.IsRunning()) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        while (const std::optional<std::string> line = proxy_->ReadLine(std::chrono::seconds(30))) {
            if (line->rfind("BYTES ", 0) != 0) continue;
            long up = 0, down = 0;
            std::sscanf(line->c_str(), "BYTES %ld %ld", &up, &down);
            return up + down;
        }
        return -1;
    }

private:
    std::unique_ptr<TReplicationTcpClient> Api() const
    {
        auto api = std::make_unique<TReplicationTcpClient>("Quick Replication", 300000, 60000, 60000, 5, 30000);
        TTlsSettings tls;
        tls.CaFile = site_.Path("ca.pem");
        tls.SiteSecret = TSiteCertificates::Secret;
        api->TcpClient().Tls = tls;
        api->TcpClient().UseMessageLoop = false;
        return api;
    }
    std::string WriteIni(const std::string& name) const
    {
        const std::string path = site_.Path(name + ".ini");
        std::ofstream(path) << "[Dbase]\nDentistDbType=Ob3Firebird\n[FirebirdDb]\nDbFilename="
                            << NewDatabase(site_.Path(""), name + ".fdb") << "\nUser=SYSDBA\n";
        return path;
    }

    TSiteCertificates site_;
    std::unique_ptr<TObDbConnectionFactoryList> factories_;
    std::unique_ptr<TChildProcess> server_, proxy_;
    std::atomic<bool> stopping_{false};
    std::thread drain_;
    int serverPort_ = 0, proxyPort_ = 0;
    std::unique_ptr<TDbConnection> local_;
};

TBenchSites& Sites()
{
    static TBenchSites sites;
    return sites;
}

void BM_ReplicateUnchangedImages(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string link = "SAME" + std::to_string(count);
    TBenchSites& sites = Sites();
    std::unique_ptr<TReplicationTcpClient> server = sites.ServerClient();
    std::unique_ptr<pv::TPatient> patient = Patient(link);
    server->InsertPatientForReplication(*patient);
    TLocalReplicationStore local(sites.Local());
    const std::string patientId = local.InsertPatient(*patient->Values());
    int64_t imageBytes = 0;
    for (int i = 0; i < count; ++i) {
        int64_t bytes = 0;
        const std::string guid = "{" + link + "-" + std::to_string(i) + "}";
        std::unique_ptr<TObImageData> image = Image(link, guid, i, 64, 64, EncodeDate(2024, 1, 2), bytes);
        uint32_t number = 0;
        server->InsertImageForReplication(*image, number);
        local.InsertImage(*image, patientId);
        imageBytes += bytes;
    }
    server->Disconnect();
    int64_t wire = 0;
    for (auto _ : state) wire = sites.Replicate(link, patientId);
    state.counters["wire_bytes"] = static_cast<double>(wire);
    state.counters["image_bytes"] = static_cast<double>(imageBytes);
    // Seconds per image of one run: flat where the compare grows linearly.
    state.counters["s/image"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReplicateUnchangedImages)->Arg(100)->Arg(500)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReplicateNewImages(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    TBenchSites& sites = Sites();
    int64_t wire = 0, imageBytes = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string link = "NEW" + std::to_string(++run);
        std::unique_ptr<TReplicationTcpClient> server = sites.ServerClient();
        server->InsertPatientForReplication(*Patient(link));
        imageBytes = 0;
        for (int i = 0; i < count; ++i) {
            int64_t bytes = 0;
            std::unique_ptr<TObImageData> image =
                Image(link, "{" + link + "-" + std::to_string(i) + "}", i, 1024, 768, EncodeDate(2024, 1, 2), bytes);
            uint32_t number = 0;
            server->InsertImageForReplication(*image, number);
            imageBytes += bytes;
        }
        server->Disconnect();
        state.ResumeTiming();
        wire = sites.Replicate(link, "");
    }
    state.counters["wire_bytes"] = static_cast<double>(wire);
    state.counters["image_bytes"] = static_cast<double>(imageBytes);
}
BENCHMARK(BM_ReplicateNewImages)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

// One image of 20 MB fetched whole from the replication server (GetImage over TLS on loopback,
// the server reading it from its database), beside the parts of that fetch measured here on a
// database of the same kind: the database's read of the record with its blob, the blob's decode
// into the record that travels, and the record's encoding to the wire's bytes and back (the
// values' own codec, without the socket). What the whole costs beyond the sum is the server's
// and the socket's.
struct TLargeImage {
    std::string Link = "LARGE20";
    std::string Guid = "{LARGE20-0}";
    std::string PatientId;
    std::string ImageId;
    int64_t Bytes = 0;
};

const TLargeImage& LargeImage()
{
    static const TLargeImage large = [] {
        TLargeImage image;
        TBenchSites& sites = Sites();
        std::unique_ptr<TReplicationTcpClient> server = sites.ServerClient();
        std::unique_ptr<pv::TPatient> patient = Patient(image.Link);
        server->InsertPatientForReplication(*patient);
        std::unique_ptr<TObImageData> data =
            Image(image.Link, image.Guid, 1, 4096, 5120, EncodeDate(2024, 1, 2), image.Bytes);
        uint32_t number = 0;
        server->InsertImageForReplication(*data, number);
        server->Disconnect();
        TLocalReplicationStore local(sites.Local());
        image.PatientId = local.InsertPatient(*patient->Values());
        local.InsertImage(*data, image.PatientId);
        image.ImageId = local.FindImage(1, image.PatientId, image.Guid);
        return image;
    }();
    return large;
}

void BM_FetchLargeImageWhole(benchmark::State& state)
{
    const TLargeImage& large = LargeImage();
    std::unique_ptr<TReplicationTcpClient> server = Sites().ServerClient();
    server->Connect();
    for (auto _ : state) benchmark::DoNotOptimize(server->GetImage("1", large.Link, large.Guid));
    state.counters["image_bytes"] = static_cast<double>(large.Bytes);
}
BENCHMARK(BM_FetchLargeImageWhole)->Unit(benchmark::kMillisecond)->Iterations(5);

// The parts: every GetImage reads these parts of the record.
constexpr uint8_t FullImageParts = rmFullRecord | rmSmallThumbnail | rmLargeThumbnail | rmImageData;

void ReadLargeImage(TDbImage2D& image)
{
    const TLargeImage& large = LargeImage();
    Sites().Local().GetInterface<IO3DbReadConnection>()->SelectImage2D(1, large.PatientId, large.ImageId, image,
                                                                       FullImageParts);
}

void BM_FetchLargeImagePartDatabaseRead(benchmark::State& state)
{
    const TLargeImage& large = LargeImage();
    for (auto _ : state) {
        TDbImage2D image(&Sites().Local().Lang());
        ReadLargeImage(image);
        benchmark::DoNotOptimize(image.GetImageBitmap().Handle);
    }
    state.counters["image_bytes"] = static_cast<double>(large.Bytes);
}
BENCHMARK(BM_FetchLargeImagePartDatabaseRead)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FetchLargeImagePartDecode(benchmark::State& state)
{
    const TLargeImage& large = LargeImage();
    TDbImage2D image(&Sites().Local().Lang());
    ReadLargeImage(image);
    for (auto _ : state) benchmark::DoNotOptimize(TDbImage2DMapPv::ImageDataFromDbImage(image));
    state.counters["image_bytes"] = static_cast<double>(large.Bytes);
}
BENCHMARK(BM_FetchLargeImagePartDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FetchLargeImagePartWireCodec(benchmark::State& state)
{
    TDbImage2D image(&Sites().Local().Lang());
    ReadLargeImage(image);
    IntfPtr<IPersistentValues> values = TDbImage2DMapPv::ImageDataFromDbImage(image)->Values();
    int64_t wire = 0;
    for (auto _ : state) {
        TMemoryStream bytes;
        values->SaveToStream(bytes);
        wire = bytes.Size();
        bytes.SetPosition(0);
        IntfPtr<IPersistentValues> back = PvFactory().CreateValues(std::string());
        back->LoadFromStream(bytes);
        benchmark::DoNotOptimize(back);
    }
    state.counters["wire_bytes"] = static_cast<double>(wire);
}
BENCHMARK(BM_FetchLargeImagePartWireCodec)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace orbenta

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    orbenta::TApplicationBaseCore core;
    orbenta::ApplicationBaseCore = &core;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    orbenta::ApplicationBaseCore = nullptr;
    return 0;
}
