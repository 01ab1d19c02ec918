// The clinic-wide image list over 1,000,000 images of one clinic in an embedded database:
// - loading one year's range (about 105,000 rows): the list's whole load (rows read, records
//   made, filtered, shown), beside the same select through our client layer reading the same
//   columns;
// - scrolling a page at a time through the newest rows, until each page's thumbnails are shown:
//   the counters tell how many thumbnails were read against how many rows came into view.
// The database is made once and kept in the user's cache folder (about 230 MB; delete
// "orbenta-bench" there to make it again).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/storage_api/DbConnection.h"
#include "platform/rtl/Streams.h"
#include "storage/firebird/FbSchema.h"
#include "storage/firebird/Ob3FirebirdConnection.h"
#include "storage/firebird/client/FbDatabase.h"
#include "storage/firebird/client/FbQuery.h"
#include "viewer/lists/ClinicImagesListView.h"

namespace orbenta {
namespace {

// The image insert joins three counters of 100 rows, so it can make ids 1 to 1,000,000 and no
// more. A larger count needs a further join.
constexpr int kImages = 1000000;
// Image i goes to patient mod(i, 2000) + 1, so each patient owns 500 images. The patient insert
// can number up to 10,000.
constexpr int kPatients = 2000;
// Ids rise as the created time falls, so ids 1 to 5000 reach back 25,000 minutes, about 17 days.
// That covers the ten days BM_ListScrollPages loads.
constexpr int kThumbnailRows = 5000;  // the newest rows have a small thumbnail
// Image i was created i times 5 minutes before 2026-01-01, so 2024 holds about 105,000 images.
const TDateTime kYearFrom = EncodeDate(2024, 1, 1);
// The end is exclusive in kYearSql. 2024 has 366 days of 288 images each, which makes 105,408
// rows.
const TDateTime kYearTo = EncodeDate(2025, 1, 1);
// BM_ClientSelectYear reads these columns by position, so a change to their order or number must
// be made there too.
const char* const kYearSql =
    "Select I.\"IMAGEID\",I.\"PATIENTID\",I.\"VNUMBER\",I.\"CREATEDTIME\",I.\"CHANGEDTIME\",I.\"INSERTEDTIME\","
    "I.\"NOTES\",I.\"TOOTHCODES\",I.\"POCKETINDEX\",P.\"CLINICID\" from IMAGE as I  join \"PATIENT\" as P on "
    "P.\"PATIENTID\"=I.\"PATIENTID\" where P.\"CLINICID\"=:ClinicID and not I.\"IMAGEDELETED\" and "
    "I.\"CREATEDTIME\">=:FromDt and I.\"CREATEDTIME\"<:ToDt order by I.\"CREATEDTIME\" DESC";

// Runs one statement in a transaction of its own, so that the next step finds its rows committed.
void Execute(fb::TFbDatabase& Db, const std::string& Sql)
{
    Db.StartTransaction();
    fb::TFbQuery q(Db);
    q.SetSQL(Sql);
    q.Execute();
    Db.Commit();
}

// The cached database, made on first use.
const std::string& DatabasePath()
{
    static const std::string path = [] {
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const char* home = std::getenv("HOME");
        // An empty XDG_CACHE_HOME counts as unset. The folder then falls under .cache in HOME, or
        // in /tmp when HOME is unset too.
        const std::filesystem::path folder = std::filesystem::path(cache && *cache ? cache : std::string(home ? home : "/tmp") + "/.cache") / "orbenta-bench";
        const std::filesystem::path file = folder / "clinic-images-1m-v1.fdb";
        // An existing file is taken as it is: changed counts or inserts take effect only once it
        // is deleted or the name here changes.
        if (std::filesystem::exists(file)) return file.string();
        std::filesystem::create_directories(folder);
        // The database is filled under this name and renamed as the last step. A run that stops
        // halfway leaves only the part file, which the next run removes, so the final name stands
        // for a finished fill.
        const std::filesystem::path part = folder / "clinic-images-1m-v1.part.fdb";
        std::filesystem::remove(part);
        fb::TFbDatabase db;
        db.Params.Database = part.string();
        db.Params.User = "SYSDBA";
        fb::CreateFbDatabaseWithSchema(db, false);
        Execute(db, "insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Bench')");
        // h counts 0 to 99 by recursion and r pairs it with itself into 1 to 10,000, which keeps
        // the recursion shallow. The where clause then cuts to kPatients.
        Execute(db, "insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK, FIRST_NAME, LAST_NAME, DATEOFBIRTH)"
                    " with recursive h (n) as (select 0 from RDB$DATABASE union all select n + 1 from h where n < 99),"
                    " r (i) as (select a.n * 100 + b.n + 1 from h a cross join h b)"
                    " select i, 1, 'L' || i, 'First' || i, 'Last' || i, dateadd(mod(i, 20000) day to date "
                        "'1950-01-01') from r where i <= " +
                        std::to_string(kPatients));
        // A 16 x 12 24-bit packed DIB, grey.
        std::string dib(40, '\0');
        // Writes the low byte first, as a DIB header holds its numbers: put(0, 40, 4) stores 40,
        // 0, 0, 0.
        auto put = [&](size_t At, uint32_t Value, int Bytes) {
            for (int b = 0; b < Bytes; ++b) dib[At + static_cast<size_t>(b)] = static_cast<char>((Value >> (8 * b)) & 0xFF);
        };
        put(0, 40, 4);
        put(4, 16, 4);
        put(8, 12, 4);
        put(12, 1, 2);
        put(14, 24, 2);
        // A row takes 16 * 3 = 48 bytes, already a multiple of 4, so no row padding is needed. The
        // whole DIB is 40 + 576 = 616 bytes.
        dib += std::string(16 * 12 * 3, '\x80');
        // Image 1 belongs to patient 2 and dates from 2025-12-31 23:55; image 2000 belongs to
        // patient 1. No image is marked deleted, so that condition of kYearSql drops no row.
        Execute(db, "insert into IMAGE (IMAGEID, PATIENTID, VNUMBER, NOTES, TOOTHCODES, CREATEDTIME, POCKETINDEX,"
                    " FLAGS, IMAGEDELETED)"
                    " with recursive h (n) as (select 0 from RDB$DATABASE union all select n + 1 from h where n < 99),"
                    " r (i) as (select a.n * 10000 + b.n * 100 + c.n + 1 from h a cross join h b cross join h c)"
                    " select i, mod(i, " +
                        std::to_string(kPatients) +
                        ") + 1, i, 'Note ' || i, '11', dateadd(-5 * i minute to timestamp '2026-01-01 00:00:00'),"
                        " decode(mod(i, 4), 0, 150, 1, 21000, 2, 10000, 11), 0, false from r where i <= " +
                        std::to_string(kImages));
        // Execute takes no parameters, so this update with its blob runs in a transaction written
        // out here.
        db.StartTransaction();
        fb::TFbQuery thumbs(db);
        thumbs.SetSQL("update IMAGE set THUMB = :Thumb where IMAGEID <= " + std::to_string(kThumbnailRows));
        TMemoryStream stream;
        stream.WriteBuffer(dib.data(), dib.size());
        stream.SetPosition(0);
        thumbs.SetBlobStream("Thumb", stream);
        thumbs.Execute();
        db.Commit();
        // The connection is closed before the rename, so the file is not moved while this process
        // has it open.
        db.Disconnect();
        std::filesystem::rename(part, file);
        return file.string();
    }();
    return path;
}

// Holds the Firebird backend and one open connection for the length of a benchmark. It is built
// before the timed loop, so making the database on first use and connecting are not measured.
class TBackend {
public:
    TBackend()
    {
        testing_support::ActivateEnglishGlobTexts();
        InstallFirebirdBackend();
        factories_ = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories_, dbbFirebird);
        TMemStorage configuration;
        configuration.WriteString("FirebirdDb", "DbFilename", DatabasePath());
        configuration.WriteString("FirebirdDb", "User", "SYSDBA");
        connection_ = CreateDbConnection(*factories_, "Ob3Firebird", configuration);
        connection_->SetConnected(true);
    }
    ~TBackend()
    {
        // The connection goes before the factories that made it, and the backend's classes are
        // cleared last, when neither is left.
        connection_.reset();
        factories_.reset();
        SetDbBackendClasses(dbbFirebird, {});
    }
    TDbConnection& Connection() { return *connection_; }

private:
    std::unique_ptr<TObDbConnectionFactoryList> factories_;
    std::unique_ptr<TDbConnection> connection_;
};

// One frame serves all five loads, so building the widget stays out of the time.
void BM_ListLoadYear(benchmark::State& State)
{
    TBackend backend;
    TClinicImagesListViewFrame frame;
    for (auto _ : State) {
        frame.LoadImages(backend.Connection(), 1, {}, kYearFrom, kYearTo);
        State.counters["rows"] = frame.ShownCount();
    }
}

// Only connecting is left out of the time: the transaction, the preparation of the query, the
// fetching and the commit are all measured.
void BM_ClientSelectYear(benchmark::State& State)
{
    fb::TFbDatabase db;
    db.Params.Database = DatabasePath();
    db.Params.User = "SYSDBA";
    db.Connect();
    for (auto _ : State) {
        db.StartTransaction();
        fb::TFbQuery q(db);
        q.SetSQL(kYearSql);
        q.SetInteger("ClinicID", 1);
        q.SetDateTime("FromDt", kYearFrom);
        q.SetDateTime("ToDt", kYearTo);
        q.Open();
        int rows = 0;
        for (; !q.Eof(); q.Next(), ++rows) {
            // Each column is really fetched and converted; without DoNotOptimize the compiler
            // could drop reads whose results go unused.
            benchmark::DoNotOptimize(q.AsInteger(0));
            benchmark::DoNotOptimize(q.AsInteger(1));
            benchmark::DoNotOptimize(q.AsInteger(2));
            // The image insert sets only the created time of these three, so the others are tested
            // for null before they are read.
            for (int time = 3; time < 6; ++time) benchmark::DoNotOptimize(q.IsNull(time) ? 0 : q.AsDateTime(time));
            benchmark::DoNotOptimize(q.AsString(6));
            benchmark::DoNotOptimize(q.AsString(7));
            benchmark::DoNotOptimize(q.AsInteger(8));
            benchmark::DoNotOptimize(q.AsInteger(9));
        }
        q.Close();
        db.Commit();
        State.counters["rows"] = rows;
    }
}

void BM_ListScrollPages(benchmark::State& State)
{
    TBackend backend;
    TClinicImagesListViewFrame frame;
    frame.resize(800, 600);
    frame.show();
    const TDateTime newest = EncodeDate(2026, 1, 1);
    // A TDateTime counts days, so this range holds about 10 * 288 = 2,880 images.
    frame.LoadImages(backend.Connection(), 1, {}, newest - 10, newest);
    QScrollBar* bar = frame.Tree()->verticalScrollBar();
    const int page = frame.Tree()->viewport()->height();
    int pages = 0;
    // Tells whether all rows in view have their thumbnails. The queue's lock is held while the
    // states are read and let go on return, before events run again.
    auto pageLoaded = [&] {
        const QModelIndex top = frame.Tree()->indexAt(QPoint(0, 0));
        const QModelIndex bottom = frame.Tree()->indexAt(QPoint(0, page - 1));
        // No row lies at the bottom edge when the list ends above it; the last shown row is then
        // the limit.
        const int last = bottom.isValid() ? bottom.row() : frame.ShownCount() - 1;
        TLoadQueueLock lock(frame.Queue());
        for (int row = top.row(); row <= last; ++row)
            if (frame.ShownItem(row)->State != lsLoaded) return false;
        return true;
    };
    for (auto _ : State) {
        // The scroll bar stops at its maximum, so a step past the end leaves the view where it is,
        // though pages still counts it.
        bar->setValue(bar->value() + page);
        ++pages;
        // Events run at least once before the first test, so the scroll is handled first. Each
        // pass handles events for up to 5 ms.
        do QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (!pageLoaded());
    }
    int loaded = 0;
    {
        TLoadQueueLock lock(frame.Queue());
        // Released items count as well as those still loaded, so the sum covers thumbnails no
        // longer held.
        for (const auto& item : frame.Items()) loaded += item->State == lsLoaded || item->State == lsReleased;
    }
    // Adds one page for the view before the first scroll and one row for a partly visible one:
    // with 50-pixel rows, a 560-pixel page would count 12. It is an estimate that also counts
    // steps made at the end of the list.
    State.counters["rows_in_view"] = (pages + 1) * (page / TClinicImagesListViewFrame::RowHeight + 1);
    State.counters["thumbnails_read"] = loaded;
}

BENCHMARK(BM_ListLoadYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ClientSelectYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// The fixed count makes a run of 100 page steps, so both counters refer to the same distance
// scrolled.
BENCHMARK(BM_ListScrollPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

}  // namespace
}  // namespace orbenta

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which picks its platform plugin then;
    // offscreen lets the widgets work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken its own flags out of argv, so whatever is left is unknown and ends the
    // program.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
