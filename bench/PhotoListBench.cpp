// The thumbnail strip of one patient with 200 images in an embedded database, beside the same
// thumbnails read and drawn directly, both ending in the same picture of the strip's visible part:
// - the strip: the patient's image records read through the backend with their small thumbnails,
//   added to the list, and the list painted (only the items in view are drawn);
// - the peer: the same columns read through our client layer in one select (the record's fields
//   as the backend selects them, with the thumbnail block), and the thumbnails in view converted
//   and scaled with Qt into an image of the list's size.
// Both scale with nearest neighbour (the list's resampling switched off).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

constexpr int kImages = 200;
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

// The scratch database with 200 images of patient 1, each with a 160 x 120 gray thumbnail.
const bench::TScratchDatabase& Database()
{
    static const std::unique_ptr<bench::TScratchDatabase> database = [] {
        auto made = std::make_unique<bench::TScratchDatabase>();
        fb::TFbDatabase db;
        db.Params.Database = made->Path();
        db.Params.User = "SYSDBA";
        db.Connect();
        db.StartTransaction();
        fb::TFbQuery q(db);
        q.SetSQL("INSERT INTO IMAGE (PATIENTID, CREATEDTIME, FLAGS, IMAGEDELETED, THUMB) VALUES (1, :Created, 8, FALSE, :Thumb)");
        for (int i = 0; i < kImages; ++i) {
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
        return made;
    }();
    return *database;
}

class TBackend {
public:
    TBackend()
    {
        testing_support::ActivateEnglishGlobTexts();
        InstallFirebirdBackend();
        factories_ = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories_, dbbFirebird);
        TMemStorage configuration;
        configuration.WriteString("FirebirdDb", "DbFilename", Database().Path());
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

void BM_PhotoStrip(benchmark::State& State)
{
    App();
    PhotoListSettings().UseResampling = false;
    TBackend backend;
    int visible = 0;
    for (auto _ : State) {
        TO3PhotoListBox list;
        list.OwnsPhotoData = true;
        list.resize(kListWidth, kListHeight);
        for (IntfPtr<IObDbDataSet> rows = backend.Images(); !rows->Eof(); rows->Next()) {
            TDbImage2D image(GlobalLangManager.get());
            rows->ReadCurrent(image);
            list.AddItem(image.DetachPhotoData().release());
        }
        const QImage strip = list.viewport()->grab().toImage();
        benchmark::DoNotOptimize(strip.constBits());
        visible = VisibleItems(list);
    }
    State.counters["visible"] = visible;
}

void BM_DirectThumbnails(benchmark::State& State)
{
    App();
    // As many thumbnails as the strip shows.
    int visible = 0;
    {
        TO3PhotoListBox list;
        list.resize(kListWidth, kListHeight);
        std::vector<std::unique_ptr<TPhotoData>> records;
        size_t size = 0;
        for (int i = 0; i < kImages; ++i) {
            records.push_back(TPhotoData::CreateFor("1", std::to_string(i), i, nullptr));
            records.back()->SetThumbnail(DibCreateGrayHandle(160, 120, 8, size), int32_t(size));
            list.AddItem(records.back().get());
        }
        list.viewport()->grab();
        visible = VisibleItems(list);
    }
    fb::TFbDatabase db;
    db.Params.Database = Database().Path();
    db.Params.User = "SYSDBA";
    db.Connect();
    const int itemHeight = 2 * QFontMetrics(QApplication::font()).height() + 72 + 4;
    for (auto _ : State) {
        db.StartTransaction();
        fb::TFbQuery select(db);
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
        db.Commit();
        QImage strip(kListWidth, kListHeight, QImage::Format_RGB32);
        strip.fill(Qt::black);
        QPainter painter(&strip);
        for (int i = 0; i < visible && i < int(blocks.size()); ++i) {
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, blocks[size_t(i)].size());
            std::memcpy(GlobalLock(block), blocks[size_t(i)].data(), blocks[size_t(i)].size());
            GlobalUnlock(block);
            const QImage thumbnail = DibHandleToBitmap(block).scaled(96, 72, Qt::KeepAspectRatio, Qt::FastTransformation);
            painter.drawImage((kListWidth - thumbnail.width()) / 2, i * itemHeight, thumbnail);
            GlobalFree(block);
        }
        painter.end();
        benchmark::DoNotOptimize(strip.constBits());
    }
    State.counters["visible"] = visible;
}

BENCHMARK(BM_PhotoStrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
