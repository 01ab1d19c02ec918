// Image rows with 2 MB blobs written and read back through our Firebird client layer, beside the
// same work written directly on the engine's interface in the same process and on the same
// database: the layer's cost is the difference.
#include <benchmark/benchmark.h>

#include <firebird/Interface.h>
#include <ibase.h>

#include <cstring>
#include <string>

#include "bench/ScratchFbDatabase.h"
#include "storage/firebird/client/FbMaster.h"
#include "storage/firebird/client/FbQuery.h"

namespace orbenta {
namespace {

constexpr size_t kBlobBytes = 2 * 1024 * 1024;
// Blobs go to the engine in segments, whose length must stay below 64 KB; a blob of 2 MB makes 64
// segments of 32768 bytes.
constexpr size_t kSegment = 32768;

// Built on the first call and shared by both benchmarks, so they store identical bytes. Each byte
// is bits 24 to 31 of its index times 2654435761 (0x9E3779B1): index 0 gives 0x00, index 1 gives
// 0x9E, and index 2 gives 0x3C from the product 0x13C6EF362.
const std::string& Blob() {
    static const std::string blob = [] {
        std::string b(kBlobBytes, '\0');
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 2654435761u >> 24);
        return b;
    }();
    return blob;
}

// Needs a connected database with no transaction open, since it starts and commits its own. Both
// benchmarks call it with the timer paused, so that the next iteration's SELECT doesn't count old
// rows.
void EmptyImages(fb::TFbDatabase& db) {
    db.StartTransaction();
    fb::TFbQuery q(db);
    q.SetSQL("DELETE FROM IMAGE");
    q.Execute();
    db.Commit();
}

void BM_ImageRowsOurLayer(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    // Each side works on a database of its own, so that neither meets what the other left behind
    // (deleted versions waiting for garbage collection).
    const bench::TScratchDatabase scratch;
    // Declared after the scratch database, so it is destroyed before it.
    fb::TFbDatabase db;
    db.Params.Database = scratch.Path();
    db.Params.User = "SYSDBA";
    db.Connect();
    for (auto _ : state) {
        db.StartTransaction();
        fb::TFbQuery insert(db);
        // Set once per iteration; the loop below only binds new values and executes the same
        // statement again.
        insert.SetSQL("INSERT INTO IMAGE (PATIENTID, IMAGEDATA) VALUES (:P, :D)");
        for (int i = 0; i < rows; ++i) {
            insert.SetInteger("P", 1);
            insert.SetBlob("D", Blob());
            insert.Execute();
        }
        db.Commit();
        db.StartTransaction();
        fb::TFbQuery select(db);
        select.SetSQL("SELECT IMAGEDATA FROM IMAGE WHERE PATIENTID = :P");
        select.SetInteger("P", 1);
        size_t bytes = 0;
        // AsBlob fetches the content, so the blobs' bytes are really read and not just their ids.
        for (select.Open(); !select.Eof(); select.Next()) bytes += select.AsBlob(0).size();
        select.Close();
        db.Commit();
        // Compares total length only, not content: 1000 rows must give 2097152000 bytes.
        if (bytes != rows * kBlobBytes) state.SkipWithError("rows lost");
        state.PauseTiming();
        EmptyImages(db);
        state.ResumeTiming();
    }
    db.Disconnect();
    // Doubled because each blob is written once and read once.
    state.SetBytesProcessed(state.iterations() * rows * static_cast<int64_t>(kBlobBytes) * 2);
}

// The same statements on the engine's interface, with the messages laid out by hand.
void BM_ImageRowsDirect(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const bench::TScratchDatabase scratch;
    const std::string& path = scratch.Path();
    Firebird::IMaster* master = fb::Master();
    // This wrapper throws when an engine call reports an error, which is why no call below tests
    // the status.
    Firebird::ThrowStatusWrapper status(master->getStatus());
    Firebird::IProvider* provider = master->getDispatcher();
    Firebird::IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    Firebird::IAttachment* att = provider->attachDatabase(&status, path.c_str(),
                                                          dpb->getBufferLength(&status), dpb->getBuffer(&status));
    // EmptyImages takes the layer's database object, so the cleanup needs an attachment beside the
    // direct one.
    fb::TFbDatabase cleaner;
    cleaner.Params.Database = path;
    cleaner.Params.User = "SYSDBA";
    // The same transaction kind as the layer's: read committed, waiting on locks.
    Firebird::IXpbBuilder* tpb = master->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::TPB, nullptr, 0);
    // With rec_version a reader gets the last committed version of a row even if a newer
    // uncommitted one exists. The lock timeout added below, in seconds, only has meaning together
    // with wait.
    for (unsigned char tag : {isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_write, isc_tpb_wait})
        tpb->insertTag(&status, tag);
    tpb->insertInt(&status, isc_tpb_lock_timeout, 10);
    auto begin = [&] { return att->startTransaction(&status, tpb->getBufferLength(&status), tpb->getBuffer(&status)); };
    for (auto _ : state) {
        Firebird::ITransaction* tra = begin();
        // The engine knows only positional markers, hence the question marks; 3 is the SQL
        // dialect.
        Firebird::IStatement* insert = att->prepare(&status, tra, 0, "INSERT INTO IMAGE (PATIENTID, IMAGEDATA) VALUES (?, ?)",
                                                    3, 0);
        // The statement's own message layout: an INTEGER and a blob id.
        Firebird::IMessageMetadata* inMeta = insert->getInputMetadata(&status);
        // The zero fill also clears the null indicators, and zero means not null, so only the two
        // values need writing.
        std::string in(inMeta->getMessageLength(&status), '\0');
        for (int i = 0; i < rows; ++i) {
            const ISC_LONG patient = 1;
            std::memcpy(in.data() + inMeta->getOffset(&status, 0), &patient, sizeof patient);
            ISC_QUAD id;
            // The engine fills in the id, which is what the row's message carries in place of the
            // content.
            Firebird::IBlob* blob = att->createBlob(&status, tra, &id, 0, nullptr);
            for (size_t off = 0; off < Blob().size(); off += kSegment)
                blob->putSegment(&status, static_cast<unsigned>(std::min(kSegment, Blob().size() - off)), Blob().data() + off);
            blob->close(&status);
            std::memcpy(in.data() + inMeta->getOffset(&status, 1), &id, sizeof id);
            insert->execute(&status, tra, inMeta, in.data(), nullptr, nullptr);
        }
        inMeta->release();
        insert->free(&status);
        // A successful commit also releases the transaction interface, so the pointer can take the
        // next transaction without a release.
        tra->commit(&status);
        tra = begin();
        Firebird::IStatement* select = att->prepare(&status, tra, 0, "SELECT IMAGEDATA FROM IMAGE WHERE PATIENTID = 1", 3, 0);
        Firebird::IMessageMetadata* outMeta = select->getOutputMetadata(&status);
        std::string out(outMeta->getMessageLength(&status), '\0');
        Firebird::IResultSet* cursor = select->openCursor(&status, tra, nullptr, nullptr, outMeta, 0);
        size_t bytes = 0;
        std::string buffer(kSegment, '\0');
        // Each fetch overwrites the same message buffer, so the blob id is copied out before the
        // next one.
        while (cursor->fetchNext(&status, out.data()) == Firebird::IStatus::RESULT_OK) {
            ISC_QUAD id;
            std::memcpy(&id, out.data() + outMeta->getOffset(&status, 0), sizeof id);
            Firebird::IBlob* blob = att->openBlob(&status, tra, &id, 0, nullptr);
            // Sized from the blob's length first, as the layer does.
            const unsigned char item = isc_info_blob_total_length;
            unsigned char info[16] = {};
            blob->getInfo(&status, 1, &item, sizeof info, info);
            // The reply is the item byte, a two-byte little-endian length and then the value. For
            // 2 MB in four bytes it reads 04 00 and 00 00 20 00 after the item, so 2097152 bytes
            // are reserved.
            const short lengthBytes = static_cast<short>(isc_vax_integer(reinterpret_cast<const char*>(info + 1), 2));
            std::string content;
            content.reserve(static_cast<size_t>(isc_vax_integer(reinterpret_cast<const char*>(info + 3), lengthBytes)));
            unsigned got = 0;
            // Ends only on no data: a segment longer than the buffer would arrive in parts, and
            // each part is appended by its actual length.
            while (blob->getSegment(&status, kSegment, buffer.data(), &got) != Firebird::IStatus::RESULT_NO_DATA)
                content.append(buffer.data(), got);
            blob->close(&status);
            bytes += content.size();
        }
        cursor->close(&status);
        outMeta->release();
        select->free(&status);
        tra->commit(&status);
        if (bytes != rows * kBlobBytes) state.SkipWithError("rows lost");
        state.PauseTiming();
        // Attached only while the timer is paused, so neither the connection nor the deletion
        // counts.
        cleaner.Connect();
        EmptyImages(cleaner);
        cleaner.Disconnect();
        state.ResumeTiming();
    }
    att->detach(&status);
    dpb->dispose();
    tpb->dispose();
    provider->release();
    status.dispose();
    state.SetBytesProcessed(state.iterations() * rows * static_cast<int64_t>(kBlobBytes) * 2);
}

// One iteration already moves about 2 GB each way. Real time is reported so that waiting for the
// disk counts as well as processor time.
BENCHMARK(BM_ImageRowsOurLayer)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageRowsDirect)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
