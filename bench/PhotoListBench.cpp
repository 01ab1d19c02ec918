// The thumbnail strip of one patient with 100, 200, 1,000 and 10,000 images (the argument) in an
// embedded database, beside the same thumbnails read and drawn directly, both ending in the same
// picture of the strip's visible part; the counter s/image shows how each side grows:
// - the strip: the patient's image records read through the backend with their small thumbnails,
//   added to the list, and the list painted (only the items in view are drawn);
// - the peer: the same columns read through our client layer in one select (the record's fields
//   as the backend selects them, with the thumbnail block), and the thumbnails in view converted
//   and scaled with Qt into an image of the list's size.
// Both scale with nearest neighbour (the list's resampling switched off).
//
// 2026-12-29, shared 15-processor machine (load average 15-27), `taskset -c 12-14`, one run:
// BM_PhotoStrip_InTurns 2.30 / 2.73 / 2.65 / 2.98 at 100 / 200 / 1,000 / 10,000 images; per image
// the strip 87 / 78 / 75 / 89 us (x12.0 from 1,000 to 10,000 images), the direct read 29 / 22 /
// 25 / 28 us (x11.4): both close to linear.
// 2026-12-31, commit bce72a19, shared 13-processor machine (load average 7-8), `taskset -c 12`,
// three runs: BM_PhotoStrip_InTurns median 0.99 / 1.03 / 1.09 at 10,000 images (1.25-1.35 at
// 1,000; 0.95-1.10 at 100 and 200); before 2.22. Per image at 10,000 (3 s runs) the strip 27 us,
// the direct read 25 us. The record no longer builds a decoded image object it never uses.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/InTurns.h"
#include "bench/ScratchFbDatabase.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/testing/EnglishTexts.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/ui/DibDrawing.h"
#include "model/records/DbImage2D.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "storage/firebird/Ob3FirebirdConnection.h"
#include "storage/firebird/client/FbQuery.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta {
namespace {

constexpr int kListWidth = 140, kListHeight = 800;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_photo_list";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A scratch database with Images images of patient 1, each with a 160 x 120 gray thumbnail, made
// once for each count.
const bench::TScratchDatabase& Database(int Images)
{
    static std::map<int, std::unique_ptr<bench::TScratchDatabase>> databases;
    std::unique_ptr<bench::TScratchDatabase>& made = databases[Images];
    if (made) return *made;
    made = std::make_unique<bench::TScratchDatabase>();
    fb::TFbDatabase db;
    db.Params.Database = made->Path();
    db.Params.User = "SYSDBA";
    db.Connect();
    db.StartTransaction();
    fb::TFbQuery q(db);
    q.SetSQL("INSERT INTO IMAGE (PATIENTID, CREATEDTIME, FLAGS, IMAGEDELETED, THUMB) VALUES (1, :Created, 8, FALSE, :Thumb)");
    for (int i = 0; i < Images; ++i) {
        size_t size = 0;
        HGLOBAL dib = DibCreateGrayHandle(160, 120, 8, size);
        auto* bytes = static_cast<uint8_t*>(GlobalLock(dib));
        const size_t header = sizeof(TBitmapInfoHeader) + 256 * 4;
        for (size_t b = header; b < size; ++b) bytes[b] = uint8_t((b * 7 + i) & 0xFF);
        q.SetDateTime("Created", 45000 + i);
        q.SetBlob("Thumb", std::string_view(reinterpret_cast<const char*>(bytes), size));
        GlobalUnlock(dib);
        GlobalFree(dib);
        q.Execute();
    }
    db.Commit();
    return *made;
}

class TBackend {
public:
    explicit TBackend(int Images)
    {
        testing_support::ActivateEnglishGlobTexts();
        InstallFirebirdBackend();
        factories_ = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories_, dbbFirebird);
        TMemStorage configuration;
        configuration.WriteString("FirebirdDb", "DbFilename", Database(Images).Path());
        configuration.WriteString("FirebirdDb", "User", "SYSDBA");
        connection_ = CreateDbConnection(*factories_, "Ob3Firebird", configuration);
        connection_->SetConnected(true);
    }
    ~TBackend()
    {
        connection_.reset();
        factories_.reset();
        SetDbBackendClasses(dbbFirebird, {});
    }
    IntfPtr<IObDbDataSet> Images()
    {
        return connection_->GetInterface<IO3DbReadConnection>()->SelectPatientImages2D(1, "1", rmFullRecord | rmSmallThumbnail);
    }

private:
    std::unique_ptr<TObDbConnectionFactoryList> factories_;
    std::unique_ptr<TDbConnection> connection_;
};

// The number of items a strip of the list's size shows, counted once on a filled list.
int VisibleItems(TO3PhotoListBox& List)
{
    int visible = 0;
    for (int i = 0; i < List.Count(); ++i)
        if (List.visualRect(List.model()->index(i, 0)).intersects(List.viewport()->rect())) ++visible;
    return visible;
}

// Seconds per image of one run: flat where a side grows linearly.
void PerImage(benchmark::State& State, int Images)
{
    State.counters["s/image"] =
        benchmark::Counter(Images, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Our side once: the list filled from the backend's rows and painted; answers the items in view
// when asked (counting them walks every item, which is no part of the strip's work).
int StripOnce(TBackend& Backend, bool CountVisible)
{
    TO3PhotoListBox list;
    list.OwnsPhotoData = true;
    list.resize(kListWidth, kListHeight);
    for (IntfPtr<IObDbDataSet> rows = Backend.Images(); !rows->Eof(); rows->Next()) {
        TDbImage2D image(GlobalLangManager.get());
        rows->ReadCurrent(image);
        list.AddItem(image.DetachPhotoData().release());
    }
    const QImage strip = list.viewport()->grab().toImage();
    benchmark::DoNotOptimize(strip.constBits());
    return CountVisible ? VisibleItems(list) : 0;
}

// The peer: one select with the thumbnails through the client layer, and the thumbnails in view
// drawn with Qt.
class TDirectThumbnails {
public:
    explicit TDirectThumbnails(int Images)
    {
        // As many thumbnails as the strip shows.
        TO3PhotoListBox list;
        list.resize(kListWidth, kListHeight);
        std::vector<std::unique_ptr<TPhotoData>> records;
        size_t size = 0;
        for (int i = 0; i < std::min(Images, 200); ++i) {
            records.push_back(TPhotoData::CreateFor("1", std::to_string(i), i, nullptr));
            records.back()->SetThumbnail(DibCreateGrayHandle(160, 120, 8, size), int32_t(size));
            list.AddItem(records.back().get());
        }
        list.viewport()->grab();
        visible_ = VisibleItems(list);
        db_.Params.Database = Database(Images).Path();
        db_.Params.User = "SYSDBA";
        db_.Connect();
    }
    int Visible() const { return visible_; }

    void Once()
    {
        db_.StartTransaction();
        fb::TFbQuery select(db_);
        select.SetSQL("SELECT IMAGEID, PATIENTID, VNUMBER, CREATEDTIME, CHANGEDTIME, INSERTEDTIME, NOTES, TOOTHCODES,"
                      " POCKETINDEX, DIAGNOSE, DOCTOR, POCKETSEQ, STATUSINDEX, FLAGS, IMAGEGUID, XMUPERD, YMUPERD,"
                      " SOURCEID, ANNOTATIONS, EXT, IMAGEFMT, THUMB FROM IMAGE WHERE PATIENTID = 1 AND NOT IMAGEDELETED"
                      " ORDER BY CREATEDTIME DESC");
        std::vector<std::string> blocks;
        for (select.Open(); !select.Eof(); select.Next()) {
            for (int field = 0; field < 21; ++field)
                benchmark::DoNotOptimize(field == 18 || field == 19 ? select.AsBlob(field) : select.AsString(field));
            blocks.push_back(select.AsBlob(21));
        }
        select.Close();
        db_.Commit();
        QImage strip(kListWidth, kListHeight, QImage::Format_RGB32);
        strip.fill(Qt::black);
        QPainter painter(&strip);
        for (int i = 0; i < visible_ && i < int(blocks.size()); ++i) {
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, blocks[size_t(i)].size());
            std::memcpy(GlobalLock(block), blocks[size_t(i)].data(), blocks[size_t(i)].size());
            GlobalUnlock(block);
            const QImage thumbnail = DibHandleToBitmap(block).scaled(96, 72, Qt::KeepAspectRatio, Qt::FastTransformation);
            painter.drawImage((kListWidth - thumbnail.width()) / 2, i * itemHeight_, thumbnail);
            GlobalFree(block);
        }
        painter.end();
        benchmark::DoNotOptimize(strip.constBits());
    }

private:
    int visible_ = 0;
    fb::TFbDatabase db_;
    const int itemHeight_ = 2 * QFontMetrics(QApplication::font()).height() + 72 + 4;
};

void BM_PhotoStrip(benchmark::State& State)
{
    App();
    PhotoListSettings().UseResampling = false;
    const auto images = static_cast<int>(State.range(0));
    TBackend backend(images);
    for (auto _ : State) StripOnce(backend, false);
    State.counters["visible"] = StripOnce(backend, true);
    PerImage(State, images);
}

void BM_DirectThumbnails(benchmark::State& State)
{
    App();
    const auto images = static_cast<int>(State.range(0));
    TDirectThumbnails direct(images);
    for (auto _ : State) direct.Once();
    State.counters["visible"] = direct.Visible();
    PerImage(State, images);
}

// The pair in turns (InTurns.h): the counter OursOverDirect.
void BM_PhotoStrip_InTurns(benchmark::State& State)
{
    App();
    PhotoListSettings().UseResampling = false;
    const auto images = static_cast<int>(State.range(0));
    TBackend backend(images);
    TDirectThumbnails direct(images);
    RunInTurns(
        State, "OursOverDirect", [&] { StripOnce(backend, false); }, [&] { direct.Once(); });
}

void ImageCounts(benchmark::internal::Benchmark* b)
{
    b->ArgName("images")->Arg(100)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_PhotoStrip)->Apply(ImageCounts);
BENCHMARK(BM_DirectThumbnails)->Apply(ImageCounts);
BENCHMARK(BM_PhotoStrip_InTurns)->Apply(ImageCounts)->Iterations(7);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
