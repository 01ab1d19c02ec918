// Acquired images stored in the Firebird backend and read back, beside the same bytes written and
// read as plain blob rows through our client layer on the same kind of database.
//
// Each image is what a sensor delivers: 1500 x 1000 pixels of 16 bits (12 significant). Storing it
// takes its small thumbnail, compresses it as the X-ray default does (JPEG, quality 90, 12 bits)
// and inserts it. Both sides of the first pair do that same preparation per image, so their
// ratio is the cost of the whole store-and-read path against the least it could cost; the second
// pair stores prepared images, so its ratio is the backend's own share (binding, record blobs,
// numbering trigger, datasets). Reading back loads every row with its thumbnail and image data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/ScratchFbDatabase.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/win/GlobalMemory.h"
#include "storage/firebird/Ob3FirebirdConnection.h"
#include "storage/firebird/client/FbQuery.h"
#include "model/records/DbImage2D.h"

namespace orbenta {
namespace {

constexpr int kWidth = 1500, kHeight = 1000;

// The sensor's rows: noise over a gradient, 12 significant bits, made once.
const std::vector<uint16_t>& SensorRows()
{
    static const std::vector<uint16_t> rows = [] {
        std::vector<uint16_t> r(static_cast<size_t>(kWidth) * kHeight);
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0, 20);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double v = 900 + 2.2 * y + x / 2.0 + noise(random);
                r[static_cast<size_t>(y) * kWidth + x] = static_cast<uint16_t>(std::clamp(v, 0.0, 4095.0));
            }
        return r;
    }();
    return rows;
}

// A movable block with a copy of Bytes.
HGLOBAL Block(const void* Bytes, size_t Count)
{
    HGLOBAL block = GlobalAlloc(GHND, Count);
    std::memcpy(GlobalLock(block), Bytes, Count);
    GlobalUnlock(block);
    return block;
}

// An acquired image of patient 1 prepared for storing: small thumbnail and JPEG image data.
std::unique_ptr<TDbImage2D> AcquiredImage()
{
    auto image = std::make_unique<TDbImage2D>(GlobalLangManager.get());
    image->SetClinicId(1);
    image->SetPatientId("1");
    TObImageData& data = image->GetImageData();
    data.LoadRawFromBuffer(SensorRows().data(), IppFormat16uC1, kWidth, kHeight, kWidth * 2, 11, false);
    data.GetCore().SetPrecision(12);
    image->PrepareInsert(true, true, true, true);
    std::unique_ptr<TImageDataCore> jpeg = TImageDataCore::Create();
    data.GetCore().CompressTo(*jpeg, ImgFormatJpeg, 12, 90);
    IntfPtr<IHvxMemoryRtl> bytes = jpeg->GetByteBuffer();
    image->SetImageBitmap({0, DbBlobImage, Block(bytes->GetData(), static_cast<size_t>(bytes->GetSize())),
                           bytes->GetSize(), StoredFormatJpeg});
    return image;
}

// The Firebird backend on a scratch database, created and opened as the program does.
class TBackend {
public:
    TBackend()
    {
        testing_support::ActivateEnglishGlobTexts();
        InstallFirebirdBackend();
        factories_ = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories_, dbbFirebird);
        TMemStorage configuration;
        configuration.WriteString("FirebirdDb", "DbFilename", database_.Path());
        configuration.WriteString("FirebirdDb", "User", "SYSDBA");
        connection_ = CreateDbConnection(*factories_, "Ob3Firebird", configuration);
        connection_->SetConnected(true);
        fb_ = &dynamic_cast<TOb3FirebirdBaseConnection&>(*connection_);
    }
    ~TBackend()
    {
        connection_.reset();
        factories_.reset();
        SetDbBackendClasses(dbbFirebird, {});
    }
    TOb3FirebirdBaseConnection& Fb() { return *fb_; }
    const std::string& Path() const { return database_.Path(); }

private:
    bench::TScratchDatabase database_;
    std::unique_ptr<TObDbConnectionFactoryList> factories_;
    std::unique_ptr<TDbConnection> connection_;
    TOb3FirebirdBaseConnection* fb_ = nullptr;
};

int64_t BlockBytes(const TDbImageBlob& Blob) { return Blob.Handle ? Blob.Size : 0; }

// Stores the images through the backend and reads every one back with its blocks; the bytes read.
int64_t BackendStoreAndRead(TOb3FirebirdBaseConnection& Fb, const std::vector<std::unique_ptr<TDbImage2D>>& Images)
{
    for (const auto& image : Images) {
        std::string id, guid;
        int32_t number = 0;
        Fb.InsertImage2D(*image, false, 0, id, guid, number);
    }
    int64_t bytes = 0;
    IntfPtr<IObDbDataSet> rows = Fb.SelectPatientImages2D(1, "1", rmFullRecord | rmSmallThumbnail | rmImageData);
    TDbImage2D read(GlobalLangManager.get());
    for (; !rows->Eof(); rows->Next()) {
        rows->ReadCurrent(read);
        bytes += BlockBytes(read.GetThumbnail()) + BlockBytes(read.GetImageBitmap());
    }
    return bytes;
}

// The same blocks as plain blob rows, and read back, on the backend's attachment.
int64_t PlainStoreAndRead(fb::TFbDatabase& Db, const std::vector<std::unique_ptr<TDbImage2D>>& Images)
{
    auto setBlock = [](fb::TFbQuery& Query, const char* Name, const TDbImageBlob& Blob) {
        Query.SetBlob(Name, std::string_view(static_cast<const char*>(GlobalLock(Blob.Handle)),
                                             static_cast<size_t>(Blob.Size)));
        GlobalUnlock(Blob.Handle);
    };
    Db.StartTransaction();
    fb::TFbQuery insert(Db);
    insert.SetSQL("INSERT INTO IMAGE (PATIENTID, THUMB, IMAGEFMT, IMAGEDATA) VALUES (1, :T, :F, :D)");
    for (const auto& image : Images) {
        setBlock(insert, "T", image->GetThumbnail());
        insert.SetInteger("F", image->GetImageBitmap().Format);
        setBlock(insert, "D", image->GetImageBitmap());
        insert.Execute();
    }
    Db.Commit();
    Db.StartTransaction();
    fb::TFbQuery select(Db);
    select.SetSQL("SELECT THUMB, IMAGEFMT, IMAGEDATA FROM IMAGE WHERE PATIENTID = 1");
    int64_t bytes = 0;
    for (select.Open(); !select.Eof(); select.Next())
        bytes += static_cast<int64_t>(select.AsBlob(0).size() + select.AsBlob(2).size());
    select.Close();
    Db.Commit();
    return bytes;
}

// Removes the images of the last iteration, outside the timing.
void EmptyImages(fb::TFbDatabase& Db)
{
    Db.StartTransaction();
    fb::TFbQuery q(Db);
    q.SetSQL("DELETE FROM IMAGE");
    q.Execute();
    Db.Commit();
}

std::vector<std::unique_ptr<TDbImage2D>> AcquiredImages(int Count)
{
    std::vector<std::unique_ptr<TDbImage2D>> images;
    for (int i = 0; i < Count; ++i) images.push_back(AcquiredImage());
    return images;
}

int64_t ExpectedBytes(const std::vector<std::unique_ptr<TDbImage2D>>& Images)
{
    int64_t bytes = 0;
    for (const auto& image : Images) bytes += BlockBytes(image->GetThumbnail()) + BlockBytes(image->GetImageBitmap());
    return bytes;
}

// Prepared is false: the preparation of every image is timed too.
template <class Store>
void Run(benchmark::State& State, bool Prepared, Store&& StoreAndRead)
{
    const int count = static_cast<int>(State.range(0));
    TBackend backend;
    std::vector<std::unique_ptr<TDbImage2D>> images = Prepared ? AcquiredImages(count) : decltype(images)();
    int64_t bytes = 0;
    for (auto _ : State) {
        if (!Prepared) images = AcquiredImages(count);
        bytes = StoreAndRead(backend.Fb(), images);
        State.PauseTiming();
        if (bytes != ExpectedBytes(images)) {
            State.SkipWithError(("read " + std::to_string(bytes) + " of " + std::to_string(ExpectedBytes(images)) +
                                 " bytes")
                                    .c_str());
            break;
        }
        EmptyImages(backend.Fb().Component());
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * count);
    State.counters["stored_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_AcquiredImagesBackend(benchmark::State& State)
{
    Run(State, false, BackendStoreAndRead);
}
void BM_AcquiredImagesPlainBlobs(benchmark::State& State)
{
    Run(State, false, [](TOb3FirebirdBaseConnection& Fb, const auto& Images) {
        return PlainStoreAndRead(Fb.Component(), Images);
    });
}
void BM_PreparedImagesBackend(benchmark::State& State)
{
    Run(State, true, BackendStoreAndRead);
}
void BM_PreparedImagesPlainBlobs(benchmark::State& State)
{
    Run(State, true, [](TOb3FirebirdBaseConnection& Fb, const auto& Images) {
        return PlainStoreAndRead(Fb.Component(), Images);
    });
}

// Fewer prepared images, for a quick look (--benchmark_filter=/20/).
BENCHMARK(BM_PreparedImagesBackend)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreparedImagesPlainBlobs)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AcquiredImagesBackend)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AcquiredImagesPlainBlobs)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreparedImagesBackend)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreparedImagesPlainBlobs)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
