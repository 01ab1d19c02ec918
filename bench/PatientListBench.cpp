// The patient list's model over 100,000 patients of one clinic in an embedded database, beside
// the same rows read through our client layer directly on the same database:
// - the first page: the list opened sorted by last name and its first window of 200 rows read,
//   beside the one select of those 200 rows;
// - a type-to-find step on the last name sorted by the server (the list reopened at the key), beside
//   the one indexed select of the window from the nearest row on; and the same step on the list
//   sorted here, for comparison;
// - scrolling to the end: every window read once, beside reading every row with one select.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/ScratchFbDatabase.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "storage/firebird/Ob3FirebirdConnection.h"
#include "storage/firebird/client/FbQuery.h"
#include "viewer/lists/PatientListModel.h"

namespace orbenta {
namespace {

// Besides sizing the insert, this count is the row index passed to FetchUntil and, plus one, the
// row limit of the full client read. The number source in the insert ends at 1,000,001, so values
// above 1,000,000 would no longer give that many patients.
constexpr int kPatients = 100000;
// The ten columns must stay in step with ReadRows, which reads fields 0 to 9 of each row. The text
// ends inside the where clause, so a caller can append another "and" condition or go straight on
// to "order by".
const char* const kListSql =
    "select \"CLINICID\",\"PATIENTID\",\"PATIENTLINK\",\"SRCPATIENTID\", \"FIRST_NAME\", \"LAST_NAME\","
    "\"DATEOFBIRTH\",\"CREATEDTIME\", \"CHANGEDTIME\", \"STATUSINDEX\" from \"PATIENT\" where \"CLINICID\"=:ClinicID";

// The scratch database with 100,000 more patients, made once.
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
        // h counts 0 to 99, and three copies crossed give i from 2 to 1,000,001, of which the
        // filter keeps 2 to 100,001. As 100,003 is prime, i * 37 modulo it differs for each
        // inserted patient and scatters the last names against the ids: i = 2 gives Last000074,
        // while i = 2703 gives 100,011 and so Last000008.
        q.SetSQL("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK, SRCPATIENTID, FIRST_NAME, LAST_NAME,"
                 " DATEOFBIRTH, CHANGEDTIME, STATUSINDEX)"
                 " with recursive h (n) as (select 0 from RDB$DATABASE union all select n + 1 from h where n < 99),"
                 " r (i) as (select a.n * 10000 + b.n * 100 + c.n + 2 from h a cross join h b cross join h c)"
                 " select i, 1, 'v' || i, 's' || i, 'First' || lpad(mod(i * 53, 100003), 6, '0'),"
                 "  'Last' || lpad(mod(i * 37, 100003), 6, '0'), dateadd(mod(i * 11, 20000) day to date '1950-01-01'),"
                 "  dateadd(mod(i, 2000) day to timestamp '2020-01-01 10:00:00'), 300 from r where i <= " +
                 std::to_string(kPatients + 1));
        q.Execute();
        // Other attachments cannot see uncommitted rows, and the benchmarks read through
        // attachments of their own.
        db.Commit();
        return made;
    }();
    return *database;
}

class TBackend {
public:
    // Benchmarks build this before their timed loop, so connecting, and on first use filling the
    // scratch database, stays out of the figures.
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
        // Members are destroyed only after the destructor body, which would be after the backend
        // classes are cleared. Both are therefore released by hand first, the connection before
        // the factory list it was created from.
        connection_.reset();
        factories_.reset();
        SetDbBackendClasses(dbbFirebird, {});
    }
    IntfPtr<IObDbDataSet> ByLastName()
    {
        return connection_->GetInterface<IO3DbSelectPatientListConnection>()->SelectPatientListEx(1, psLastName, true);
    }
    TPatientListModel::TKeyedSelect ByLastNameFrom()
    {
        // The lambda captures the select interface, not this object. BM_ListFindStep declares the
        // backend before the model, so the model and its keyed select go away while the connection
        // still exists.
        return [select = connection_->GetInterface<IO3DbSelectPatientListConnection>()](const TPatientListKey& Key,
                                                                                       bool Below) {
            return select->SelectPatientListFrom(1, psLastName, Key, Below);
        };
    }
    IntfPtr<IObDbDataSet> Unsorted() { return connection_->GetInterface<IO3DbReadConnection>()->SelectPatientList(1); }

private:
    std::unique_ptr<TObDbConnectionFactoryList> factories_;
    std::unique_ptr<TDbConnection> connection_;
};

// Rows of a select through the client layer, each row's columns read as the dataset reads them.
int ReadRows(fb::TFbDatabase& Db, const std::string& Sql, int Limit, const std::string& Key = {})
{
    Db.StartTransaction();
    fb::TFbQuery q(Db);
    q.SetSQL(Sql);
    q.SetInteger("ClinicID", 1);
    // An empty key means that the statement has no :Key parameter to set.
    if (!Key.empty()) q.SetString("Key", Key);
    q.Open();
    int rows = 0;
    // The limit is applied here, not in the SQL. With a limit of 200, Next also runs after the
    // 200th row, before the count ends the loop.
    for (; !q.Eof() && rows < Limit; q.Next(), ++rows)
        for (int field = 0; field < 10; ++field) benchmark::DoNotOptimize(q.AsString(field));
    q.Close();
    Db.Commit();
    return rows;
}

std::unique_ptr<fb::TFbDatabase> Attach()
{
    auto db = std::make_unique<fb::TFbDatabase>();
    db->Params.Database = Database().Path();
    db->Params.User = "SYSDBA";
    db->Connect();
    return db;
}

void BM_ListFirstPage(benchmark::State& State)
{
    TBackend backend;
    for (auto _ : State) {
        TPatientListModel model;
        model.Open(backend.ByLastName(), true, true, pcLastName);
        // Asking for row 0 is enough to bring in the first window. The model is new in each
        // iteration, so opening the select is timed too.
        model.FetchUntil(0);
        benchmark::DoNotOptimize(model.LoadedRows());
    }
}

void BM_ClientFirstPage(benchmark::State& State)
{
    auto db = Attach();
    for (auto _ : State)
        benchmark::DoNotOptimize(ReadRows(*db, std::string(kListSql) + " order by \"LAST_NAME\"", 200));
}

void BM_ListFindStep(benchmark::State& State)
{
    TBackend backend;
    TPatientListModel model;
    // The keyed select passed last lets Find reopen the list at a key instead of reading up to it.
    // Opening is done once, outside the timing.
    model.Open(backend.ByLastName(), true, true, pcLastName, backend.ByLastNameFrom());
    for (auto _ : State) benchmark::DoNotOptimize(model.Find("Last05"));
}

void BM_ClientFindStep(benchmark::State& State)
{
    auto db = Attach();
    for (auto _ : State)
        benchmark::DoNotOptimize(ReadRows(*db,
                                          std::string(kListSql) + " and \"LAST_NAME\">=cast(:Key as varchar(100))"
                                                                  " order by \"LAST_NAME\"",
                                          TPatientListModel::kWindowRows, "Last05"));
}

void BM_ListFindStepLocalSort(benchmark::State& State)
{
    TBackend backend;
    TPatientListModel model;
    model.Open(backend.Unsorted(), true, false, pcLastName);
    // The inserted rows take indexes 0 to 99,999, so this index lies past them and they are loaded
    // before the local sort. Only Find is timed.
    model.FetchUntil(kPatients);
    model.SortLocal(pcLastName);
    for (auto _ : State) benchmark::DoNotOptimize(model.Find("Last05"));
}

void BM_ListScrollToEnd(benchmark::State& State)
{
    TBackend backend;
    for (auto _ : State) {
        TPatientListModel model;
        model.Open(backend.ByLastName(), true, true, pcLastName);
        model.FetchUntil(kPatients);
        // The counter is overwritten in each iteration, so it shows the windows of one scroll, not
        // a sum. At 200 rows a window, the inserted patients alone fill 500.
        State.counters["windows"] = model.WindowsRead();
    }
}

void BM_ClientReadAll(benchmark::State& State)
{
    auto db = Attach();
    // The extra one leaves room for a row beyond the inserted patients.
    for (auto _ : State)
        benchmark::DoNotOptimize(ReadRows(*db, std::string(kListSql) + " order by \"LAST_NAME\"", kPatients + 1));
}

// Wall time also covers waits for the disk and work on other threads, which the CPU time of the
// benchmark thread would miss.
BENCHMARK(BM_ListFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListFindStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientFindStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListFindStepLocalSort)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed count keeps these full reads of the list short, as the library then does not repeat them
// to find an iteration count.
BENCHMARK(BM_ListScrollToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ClientReadAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
