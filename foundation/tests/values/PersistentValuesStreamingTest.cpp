// The binary and file forms of persistent-value lists: bytes written, what a reader accepts and
// refuses with which message, and files written so that a failure never damages the old one.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "foundation/values/HvxMemory.h"
#include "foundation/values/PersistentValues.h"
#include "foundation/tests/PersistentStreamTestUtil.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_values::Bytes;
using testing_values::ConnectionStream;
using testing_values::LoadBytes;
using testing_values::StreamBytes;

// The file header: identifier and version.
Bytes Header(uint32_t version = 100)
{
    // The version is copied as it lies in memory, so the tests expect a little-endian host: 100
    // becomes 64 00 00 00, as in kWorkedExample. Rows that need another version pass it here; rows
    // that need another identifier build the eight bytes themselves.
    Bytes b;
    b.Raw("NAME", 4);
    b.Raw(&version, 4);
    return b;
}

IntfPtr<IPersistentValues> NewList(const std::string& name = "") { return PvFactory().CreateValues(name); }

std::vector<uint8_t> FileForm(IPersistentValues& list)
{
    TMemoryStream stream;
    list.SaveToFileStream(stream);
    return StreamBytes(stream);
}

// Loads into a fresh unnamed list, so nothing in the result can come from earlier content. An
// exception from the reader passes through to the caller, which lets tests wrap this call or let
// it fail the test.
IntfPtr<IPersistentValues> LoadFileForm(const std::vector<uint8_t>& bytes)
{
    TMemoryStream stream;
    LoadBytes(stream, bytes);
    IntfPtr<IPersistentValues> list = NewList();
    list->LoadFromFileStream(stream);
    return list;
}

// Each item is dereferenced without a null check, so the list passed in must have no empty slots.
std::vector<std::string> NamesOf(IPersistentValues& list)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.GetCount(); ++i) names.push_back(list.GetItem(i)->GetName());
    return names;
}

// A list holding every kind once, with a nested list, so a round trip covers every payload.
IntfPtr<IPersistentValues> EveryKind()
{
    IntfPtr<IPersistentValues> list = NewList("Record");
    list->AddInteger("int", -7);
    list->AddString("text", "Zähne");
    list->AddBoolean("flag", true);
    list->AddDateTime("when", 45000.25);
    list->AddDouble("ratio", 0.1);
    IntfPtr<IHvxMemoryRtl> rtl = THvxMemoryRtl::Create();
    rtl->Allocate(3);
    std::memcpy(rtl->GetData(), "abc", 3);
    list->AddMemory("rtl", rtl.get());
    // The temporary pointer lives until the end of this statement, long enough for the raw pointer
    // to be passed. After that the memory exists through the reference the list holds.
    list->AddMemory("image", THvxMemoryIpp::CreateAllocatedWH(1, 3, 2).get());
    // A memory member without any memory is a case of its own: the form must record that nothing
    // is there, and the reader must accept it.
    list->AddMemoryItem(nullptr);
    list->AddGuid("id", TGUID::Literal("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so a signed reading
    // anywhere on the way would come back negative.
    list->AddCardinal("card", 4000000000u);
    list->AddExtended("ext", 1.0 / 3.0);
    // -(2^40) does not fit in 32 bits, so a payload cut to four bytes would not survive the round
    // trip.
    list->AddInt64("big", -(int64_t(1) << 40));
    // A moveable block has to be locked to get an address to copy to, and is unlocked again before
    // it is handed over. No call here frees it: the list takes the block together with its size of
    // 5.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 5);
    std::memcpy(GlobalLock(block), "hello", 5);
    GlobalUnlock(block);
    list->AddHandle("blob", block, 5);
    // A null handle is a valid member as long as its recorded size is 0. With a size above 0 it
    // cannot be saved, which FailedSaveLeavesTheOldFileAndNoTemporaryFile uses to make a save
    // fail.
    list->AddHandleItem(nullptr, 0);
    list->AddPoint("pt", TPoint{3, -4});
    list->AddDPoint("dpt", TDPoint{1.5, -2.25});
    list->AddRect("box", TRect{1, 2, 3, 4});
    // Two levels of nesting with different member counts: a reader that lost its place on
    // returning from an inner list would misread the members that follow.
    IntfPtr<IPersistentValues> nested = list->AddValues("nested");
    nested->AddIntegerItem(1);
    nested->AddValues("deeper")->AddString("leaf", "");
    // Being last, unnamed and empty, this list ends the form with its count of 0.
    // ModifiedFlagsAfterLoadAndSave also needs it as the nested list that gains no members while
    // loading.
    list->AddValuesItem();
    return list;
}

// --- The worked example -----------------------------------------------------------------------

// A root list with an empty name holding the integer A = 5.
const std::vector<uint8_t> kWorkedExample = {
    0x4E, 0x41, 0x4D, 0x45,  // "NAME"
    0x64, 0x00, 0x00, 0x00,  // version 100
    0x00, 0x00, 0x00, 0x00,  // root name length 0
    0x01, 0x00, 0x00, 0x00,  // count 1
    0x01, 0x00,              // type code 1 (integer)
    0x01, 0x00, 0x00, 0x00, 0x41,  // name "A"
    0x05, 0x00, 0x00, 0x00,  // 5
};

TEST(PersistentValuesStreaming, WorkedExampleInBothDirections)
{
    IntfPtr<IPersistentValues> list = NewList();
    list->AddInteger("A", 5);
    // The 27 bytes are 8 of header, 4 for the empty root name, 4 for the count, 2 for the type
    // code, 5 for the name "A" and 4 for the value.
    EXPECT_EQ(FileForm(*list), kWorkedExample);

    IntfPtr<IPersistentValues> read = LoadFileForm(kWorkedExample);
    EXPECT_EQ(read->GetName(), "");
    ASSERT_EQ(read->GetCount(), 1);
    EXPECT_EQ(read->GetItem(0)->GetValueType(), VALTYPE_INTEGER);
    EXPECT_EQ(read->GetItem(0)->GetName(), "A");
    EXPECT_EQ(read->GetInteger("A", 0), 5);
    // Writing the loaded list again must give the same 27 bytes, so neither direction may add or
    // lose anything.
    EXPECT_EQ(FileForm(*read), kWorkedExample);

    // The same bytes from a connection that cannot tell its size (and throws if asked its position).
    ConnectionStream connection(kWorkedExample);
    IntfPtr<IPersistentValues> viaConnection = NewList();
    viaConnection->LoadFromFileStream(connection);
    // All 27 bytes are taken from the connection, although the reader cannot learn from the stream
    // how many there are.
    EXPECT_EQ(connection.consumed(), int64_t(kWorkedExample.size()));
    EXPECT_EQ(viaConnection->GetInteger("A", 0), 5);
}

TEST(PersistentValuesStreaming, ListValueFormIsNameCountAndTypedMembers)
{
    IntfPtr<IPersistentValues> list = NewList("Root");
    list->AddString("s", "hi");
    IntfPtr<IPersistentValues> inner = list->AddValues("in");
    inner->AddBooleanItem(true);
    TMemoryStream stream;
    // SaveToStream writes the bare list value, without the identifier and version that
    // SaveToFileStream puts in front. The expected bytes therefore begin with the root name.
    list->SaveToStream(stream);
    // A nested list repeats the root's layout of name, count and members behind its type code.
    // Here "in" follows code VALTYPE_VALUES once and its own count of 1 comes next; the root's
    // count of 2 covers "s" and "in" but not the boolean inside "in".
    const std::vector<uint8_t> expected = Bytes()
                                              .Text("Root").I32(2)
                                              .U16(VALTYPE_STRING).Text("s").Text("hi")
                                              .U16(VALTYPE_VALUES).Text("in").I32(1)
                                              .U16(VALTYPE_BOOLEAN).Text("").U8(1)
                                              .data();
    EXPECT_EQ(StreamBytes(stream), expected);
}

TEST(PersistentValuesStreaming, EveryKindRoundTripsThroughSizedAndUnsizedStreams)
{
    IntfPtr<IPersistentValues> list = EveryKind();
    const std::vector<uint8_t> bytes = FileForm(*list);

    IntfPtr<IPersistentValues> read = LoadFileForm(bytes);
    EXPECT_EQ(read->GetName(), "Record");
    EXPECT_EQ(NamesOf(*read), NamesOf(*list));
    // Comparing the rewritten bytes covers payloads, types and order in one step, including
    // members without a name that cannot be fetched by name.
    EXPECT_EQ(FileForm(*read), bytes);
    // Typed reads back up the byte comparison, which alone would miss a fault that writer and
    // reader have in common.
    EXPECT_EQ(read->GetString("text", ""), "Zähne");
    EXPECT_EQ(read->GetCardinal("card", 0), 4000000000u);
    // The default "x" differs from the stored empty text, so a missing leaf cannot pass for an
    // empty one.
    EXPECT_EQ(read->GetValues("nested", false)->GetValues("deeper", false)->GetString("leaf", "x"), "");

    ConnectionStream connection(bytes, 3);
    IntfPtr<IPersistentValues> viaConnection = NewList();
    viaConnection->LoadFromFileStream(connection);
    EXPECT_EQ(connection.consumed(), int64_t(bytes.size()));
    EXPECT_EQ(FileForm(*viaConnection), bytes);
}

// --- What a reader refuses --------------------------------------------------------------------

TEST(PersistentValuesStreaming, MalformedFileFormsRaiseTheirMessages)
{
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    // A list holding one member of the kind, whose payload follows.
    auto member = [](uint16_t code) { return Header().Text("").I32(1).U16(code).Text("m"); };
    // The message is compared whole, so a change of wording or of the numbers inside it breaks the
    // row.
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    // The rows follow the form from front to back. Lengths are checked against the bytes left
    // after the length field: in the 100-byte row, header 8, root name 4, count 4, type code 2 and
    // name length 4 make 22, so 78 are reported as available. Negative lengths fail the same
    // check. A missing count has a message of its own, while other short reads give "Stream read
    // error". A huge count is not refused up front; reading fails at the first absent member.
    const Row rows[] = {
        {"nothing at all", {}, "Stream contains no data"},
        {"seven bytes", std::vector<uint8_t>(kWorkedExample.begin(), kWorkedExample.begin() + 7),
         "Stream contains no data"},
        {"another identifier", Bytes().Raw("NAMX", 4).I32(100).Text("").I32(0).data(), "Invalid fileheader in stream"},
        {"identifier in lower case", Bytes().Raw("name", 4).I32(100).Text("").I32(0).data(),
         "Invalid fileheader in stream"},
        {"version 101", Header(101).Text("").I32(0).data(), "PersistentValues version 101 is too new (max=100)"},
        {"the largest version", Header(0xFFFFFFFFu).Text("").I32(0).data(),
         "PersistentValues version 4294967295 is too new (max=100)"},
        {"root name length cut short", Header().U16(0).data(), "Stream read error"},
        {"root name longer than the stream", Header().I32(kMax).Fill(10, 0).data(),
         "Error reading string from stream, size is too large for stream (needed:2147483647, available:10)"},
        {"count missing", Header().Text("root").data(),
         "Error reading persistent values count from stream, count not present"},
        {"count cut short", Header().Text("").Fill(3, 0).data(),
         "Error reading persistent values count from stream, count not present"},
        {"no member after a count of 1", Header().Text("").I32(1).data(), "Stream read error"},
        {"type code cut after one byte", Header().Text("").I32(1).U8(1).data(), "Stream read error"},
        {"type code 0", Header().Text("").I32(1).U16(0).Text("").data(),
         "Error loading persistent value: type of value is undefined"},
        {"type code 16", Header().Text("").I32(1).U16(16).Text("").data(),
         "Error loading persistent value: type of value is undefined"},
        {"type code 65535", Header().Text("").I32(1).U16(0xFFFF).Text("").data(),
         "Error loading persistent value: type of value is undefined"},
        {"member name length 2000000000 in 100 bytes",
         Header().Text("").I32(1).U16(VALTYPE_INTEGER).I32(2000000000).Fill(100 - 22, 0).data(),
         "Error reading string from stream, size is too large for stream (needed:2000000000, available:78)"},
        {"negative member name length", Header().Text("").I32(1).U16(VALTYPE_INTEGER).I32(-1).Fill(8, 0).data(),
         "Error reading string from stream, size is too large for stream (needed:-1, available:8)"},
        {"member name length cut short", Header().Text("").I32(1).U16(VALTYPE_INTEGER).U16(1).data(),
         "Stream read error"},
        {"integer cut after two payload bytes", member(VALTYPE_INTEGER).U8(5).U8(0).data(), "Stream read error"},
        {"string payload longer than the stream", member(VALTYPE_STRING).I32(6).Raw("abc", 3).data(),
         "Error reading string from stream, size is too large for stream (needed:6, available:3)"},
        {"huge count, one member", Header().Text("").I32(kMax).U16(VALTYPE_BOOLEAN).Text("").U8(1).data(),
         "Stream read error"},
        {"handle larger than the stream", member(VALTYPE_HANDLE).I32(9).Fill(8, 1).data(),
         "Error reading handle bytes from stream, size is too large for stream"},
        {"negative handle size", member(VALTYPE_HANDLE).I32(-9).Fill(16, 1).data(),
         "Error reading handle bytes from stream, size is too large for stream"},
        {"unknown memory kind", member(VALTYPE_MEMORY).I32(3).data(), "Could not create persistent memory of type '3'"},
        {"memory block larger than the stream", member(VALTYPE_MEMORY).I32(1).I32(kMax).Fill(4, 0).data(),
         "Error reading memory from stream, size is too large for stream"},
        {"nested list cut inside its member",
         Header().Text("").I32(1).U16(VALTYPE_VALUES).Text("in").I32(1).U16(VALTYPE_DOUBLE).Text("d").Fill(7, 0).data(),
         "Stream read error"},
        {"nested list without its count", Header().Text("").I32(1).U16(VALTYPE_VALUES).Text("in").data(),
         "Error reading persistent values count from stream, count not present"},
    };
    for (const Row& r : rows) {
        // The row's label is added to any failure below, since the line number is the same for all
        // rows.
        SCOPED_TRACE(r.what);
        TMemoryStream stream;
        LoadBytes(stream, r.bytes);
        IntfPtr<IPersistentValues> list = NewList();
        EXPECT_EQ(MessageOf([&] { list->LoadFromFileStream(stream); }), r.message);
    }
}

TEST(PersistentValuesStreaming, EveryFixedPayloadCutShortIsAReadError)
{
    // These are the kinds whose payload size follows from the type code. String, memory, handle
    // and nested list are left out because their length depends on what the stream says.
    const struct {
        uint16_t code;
        size_t size;
    } kinds[] = {{VALTYPE_INTEGER, 4}, {VALTYPE_BOOLEAN, 1},  {VALTYPE_DATETIME, 8}, {VALTYPE_DOUBLE, 8},
                 {VALTYPE_GUID, 16},   {VALTYPE_CARDINAL, 4}, {VALTYPE_EXTENDED, 10}, {VALTYPE_INT64, 8},
                 {VALTYPE_POINT, 8},   {VALTYPE_DPOINT, 16},  {VALTYPE_RECT, 16}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(ValTypeName(kind.code));
        const Bytes whole = Header().Text("").I32(1).U16(kind.code).Text("v").Fill(kind.size, 0x11);
        // This load and the cut below pin the size in the table from both sides. Too small a size
        // would make the whole form fail here; too large a one would leave a spare trailing byte,
        // and the form cut by one byte would still load.
        EXPECT_EQ(LoadFileForm(whole.data())->GetCount(), 1);
        std::vector<uint8_t> cut = whole.data();
        cut.pop_back();
        TMemoryStream stream;
        LoadBytes(stream, cut);
        EXPECT_EQ(MessageOf<EReadError>([&] { NewList()->LoadFromFileStream(stream); }), "Stream read error");
        // A connection cannot tell its size, so here the error has to come from the short read
        // itself and not from a comparison with the bytes left.
        ConnectionStream connection(cut);
        EXPECT_EQ(MessageOf<EReadError>([&] { NewList()->LoadFromFileStream(connection); }), "Stream read error");
    }
}

TEST(PersistentValuesStreaming, NoTruncationOfAFileFormLoads)
{
    const std::vector<uint8_t> bytes = FileForm(*EveryKind());
    // Runs from length 0 up to one byte short of the whole. Each prefix must fail because the root
    // count stands near the front and promises members that the cut removes. Even the last cut is
    // noticed: it takes one byte of the final empty list's count.
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        TMemoryStream stream;
        LoadBytes(stream, cut);
        // Only the base exception type is asked for, as the kind and message depend on which field
        // the cut falls in.
        EXPECT_THROW(NewList()->LoadFromFileStream(stream), Exception);
        ConnectionStream connection(cut);
        EXPECT_THROW(NewList()->LoadFromFileStream(connection), Exception);
    }
}

TEST(PersistentValuesStreaming, ListsNestedBeyondTheLimitAreRefused)
{
    // Each pass writes a count of 1 and one unnamed nested list, 10 bytes in all; the last count
    // of 0 closes the innermost list. With the root, a depth of 255 gives 256 levels, the most
    // that is accepted.
    auto nestedForm = [](int depth) {
        Bytes b = Header().Text("");
        for (int i = 0; i < depth; ++i) b.I32(1).U16(VALTYPE_VALUES).Text("");
        return b.I32(0).data();
    };
    // The root list is the first level.
    IntfPtr<IPersistentValues> deep = LoadFileForm(nestedForm(255));
    int levels = 1;
    // The count is tested before stepping down, because the innermost list has no member 0 to ask
    // for. Counting starts at 1 for the root.
    for (IntfPtr<IPersistentValues> at = deep; at->GetCount() > 0; at = at->GetValuesAt(0, false)) ++levels;
    EXPECT_EQ(levels, 256);

    TMemoryStream stream;
    // About a megabyte of input asks for 100001 levels. The reader has to stop at the limit and
    // not follow the input all the way down.
    LoadBytes(stream, nestedForm(100000));
    EXPECT_EQ(MessageOf([&] { NewList()->LoadFromFileStream(stream); }),
              "Error loading persistent values: lists nested deeper than 256 levels");
    // The guard is left in order by the failure: a normal form still loads afterwards.
    EXPECT_EQ(LoadFileForm(kWorkedExample)->GetInteger("A", 0), 5);
}

TEST(PersistentValuesStreaming, ListsNestedBeyondTheLimitAreNotWritten)
{
    testing_support::TTempFolder dir("pvdeep");
    const std::string fileName = dir.PathOf("deep.pv");
    IntfPtr<IPersistentValues> root = NewList();
    IntfPtr<IPersistentValues> at = root;
    // AddValues returns the new inner list, so "at" moves down one level per pass. The root is
    // level 1, hence 255 passes leave "at" on level 256.
    for (int level = 2; level <= 256; ++level) at = at->AddValues("");
    root->SaveToFile(fileName);
    IntfPtr<IPersistentValues> back = NewList();
    // Exactly 256 levels must pass both writer and reader, so the two limits agree.
    back->LoadFromFile(fileName);

    at->AddValues("");  // level 257: what a reader refuses is not written either
    EXPECT_EQ(MessageOf<EWriteError>([&] { root->SaveToFile(fileName); }),
              "Error saving persistent values: lists nested deeper than 256 levels");
    back->LoadFromFile(fileName);  // the old file is still there, whole
    TMemoryStream stream;
    // The limit belongs to writing the list value, so it also holds for a plain stream with no
    // file involved.
    EXPECT_THROW(root->SaveToStream(stream), EWriteError);
    // Taking the member out of the innermost list brings the tree back to 256 levels, so the next
    // save must succeed.
    at->Delete(0);
    root->SaveToStream(stream);  // the guard is left in order by the failure
}

TEST(PersistentValuesStreaming, FilesAreReadThroughABuffer)
{
    testing_support::TTempFolder dir("pvmany");
    const std::string fileName = dir.PathOf("many.pv");
    IntfPtr<IPersistentValues> list = NewList();
    for (int i = 0; i < 20000; ++i) list->AddInteger("value" + std::to_string(i), i);
    list->SaveToFile(fileName);

    // The kernel counts the process's read calls; one per field would be some 60,000.
    auto readCalls = [] {
        // Linux lists the process's I/O counters here as "name: value" lines. Extraction splits at
        // white space, so the key keeps its colon and has to be compared with "syscr:".
        std::ifstream io("/proc/self/io");
        std::string key;
        int64_t value = 0;
        while (io >> key >> value)
            if (key == "syscr:") return value;
        // A missing or unreadable file gives -1, which the caller turns into a skipped test
        // instead of a failed one.
        return int64_t(-1);
    };
    const int64_t before = readCalls();
    if (before < 0) GTEST_SKIP() << "/proc/self/io is not readable";
    IntfPtr<IPersistentValues> back = NewList();
    back->LoadFromFile(fileName);
    // The file holds 388906 bytes, so a 4096-byte buffer needs about 95 reads. The limit of 200
    // leaves room for the reads spent on the counter file itself and for others in the process,
    // yet stays far below one read per field.
    EXPECT_LT(readCalls() - before, 200);
    EXPECT_EQ(back->GetCount(), 20000);
    EXPECT_EQ(back->GetInteger("value19999", 0), 19999);
}

// --- What a reader accepts --------------------------------------------------------------------

TEST(PersistentValuesStreaming, AcceptedVersionsCountsAndTrailingBytes)
{
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t members;
    };
    // Older versions are read with the same layout as 100; there is no lower limit. A count of 0
    // or below gives an empty list rather than an error, down to the smallest 32-bit value.
    const Row rows[] = {
        {"version 0", Header(0).Text("").I32(1).U16(VALTYPE_INTEGER).Text("A").I32(5).data(), 1},
        {"version 1", Header(1).Text("").I32(1).U16(VALTYPE_INTEGER).Text("A").I32(5).data(), 1},
        {"version 100", Header(100).Text("").I32(1).U16(VALTYPE_INTEGER).Text("A").I32(5).data(), 1},
        {"count 0", Header().Text("").I32(0).data(), 0},
        {"count -1", Header().Text("").I32(-1).data(), 0},
        {"the smallest count", Header().Text("").I32(std::numeric_limits<int32_t>::min()).data(), 0},
        {"bytes after the root list", Header().Text("").I32(0).Raw("junk", 4).data(), 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(LoadFileForm(r.bytes)->GetCount(), r.members);
    }
    // Nothing past the root list is read.
    TMemoryStream stream;
    LoadBytes(stream, Header().Text("").I32(0).Raw("junk", 4).data());
    NewList()->LoadFromFileStream(stream);
    // Header 8, root name length 4 and count 4 make 16. Whatever follows the list stays in the
    // stream for the caller, so a reader must not leave the position further ahead.
    EXPECT_EQ(stream.Position(), 16);
}

TEST(PersistentValuesStreaming, LoadReplacesNameAndMembersAndKeepsSorted)
{
    // The names are chosen so that three orders differ: stream order is b, a, C, name order a, b,
    // C, and byte order would be C, a, b.
    const std::vector<uint8_t> form = Header()
                                          .Text("fresh").I32(3)
                                          .U16(VALTYPE_INTEGER).Text("b").I32(1)
                                          .U16(VALTYPE_INTEGER).Text("a").I32(2)
                                          .U16(VALTYPE_INTEGER).Text("C").I32(3)
                                          .data();
    // Unsorted: stream order; sorted: name order, as AddValue puts them.
    IntfPtr<IPersistentValues> unsorted = NewList("old");
    // This member and the name "old" must both be gone after the load, which replaces and does not
    // merge.
    unsorted->AddString("gone", "x");
    TMemoryStream stream;
    LoadBytes(stream, form);
    unsorted->LoadFromFileStream(stream);
    EXPECT_EQ(unsorted->GetName(), "fresh");
    EXPECT_EQ(NamesOf(*unsorted), (std::vector<std::string>{"b", "a", "C"}));

    IntfPtr<IPersistentValues> sorted = NewList();
    Supports<ISortablePersistentValues>(sorted)->SetSorted(true);
    stream.SetPosition(0);
    sorted->LoadFromFileStream(stream);
    // The form has no field for the sort mode, so the mode set before loading stays in force.
    EXPECT_TRUE(Supports<ISortablePersistentValues>(sorted)->GetSorted());
    EXPECT_EQ(NamesOf(*sorted), (std::vector<std::string>{"a", "b", "C"}));

    // Saving writes list order.
    TMemoryStream out;
    sorted->SaveToStream(out);
    // The numbers travel with their names, so "a" with 2 now comes before "b" with 1. SaveToStream
    // adds no header, hence none is expected.
    EXPECT_EQ(StreamBytes(out), Bytes()
                                    .Text("fresh").I32(3)
                                    .U16(VALTYPE_INTEGER).Text("a").I32(2)
                                    .U16(VALTYPE_INTEGER).Text("b").I32(1)
                                    .U16(VALTYPE_INTEGER).Text("C").I32(3)
                                    .data());
}

TEST(PersistentValuesStreaming, ModifiedFlagsAfterLoadAndSave)
{
    IntfPtr<IPersistentValues> read = LoadFileForm(FileForm(*EveryKind()));
    // Loading marks every list it added members to, but no single value it read.
    EXPECT_TRUE(read->GetModified());
    for (int32_t i = 0; i < read->GetCount(); ++i) {
        IntfPtr<IPersistentValue> member = read->GetItem(i);
        // Of the two nested lists in EveryKind, "nested" has members and must be marked, while the
        // unnamed one is empty and must not be.
        const bool filledList = member->GetValueType() == VALTYPE_VALUES &&
                                Supports<IPersistentValues>(member)->GetCount() > 0;
        EXPECT_EQ(member->GetModified(), filledList) << member->GetName();
    }
    read->SetModified(false);
    EXPECT_FALSE(read->GetModified());

    IntfPtr<IPersistentValues> list = EveryKind();
    IntfPtr<IPersistentValues> nested = list->GetValues("nested", false);
    // The change is made two steps away from the root's own flag: the root reports it because it
    // asks its members.
    nested->SetInteger("changed", 1);
    ASSERT_TRUE(list->GetModified());
    TMemoryStream stream;
    list->SaveToStream(stream);
    // A successful save clears the flags of the whole tree, not just of the list that was saved.
    EXPECT_FALSE(list->GetModified());
    EXPECT_FALSE(nested->GetModified());
}

TEST(PersistentValuesStreaming, FailedLoadKeepsWhatWasReadBefore)
{
    // The count promises two members, but "second" has one payload byte instead of four.
    const std::vector<uint8_t> form = Header()
                                          .Text("partial").I32(2)
                                          .U16(VALTYPE_INTEGER).Text("first").I32(1)
                                          .U16(VALTYPE_INTEGER).Text("second").U8(2)
                                          .data();
    TMemoryStream stream;
    LoadBytes(stream, form);
    IntfPtr<IPersistentValues> list = NewList("before");
    list->AddString("old", "x");
    EXPECT_THROW(list->LoadFromFileStream(stream), EReadError);
    // A failed load is not rolled back. The new name is already set and the old members are gone;
    // "first" stays because members are added as they are read, and "second" is missing because
    // its payload never completed. A caller that needs its old content must load into another
    // list.
    EXPECT_EQ(list->GetName(), "partial");
    EXPECT_EQ(NamesOf(*list), std::vector<std::string>{"first"});
}

TEST(PersistentValuesStreaming, EmptySlotsAreLeftOutOfTheForm)
{
    IntfPtr<IPersistentValues> list = NewList();
    list->AddInteger("A", 5);
    list->InsertValue(0, nullptr);
    // With the slot already put at 0 and "A" now at 1, index 2 is the end of the list, so the
    // value stands between two empty slots.
    list->InsertValue(2, nullptr);
    ASSERT_EQ(list->GetCount(), 3);
    // The count in the form is 1, not the 3 that GetCount reports. Writing 3 would make a reader
    // look for two members that are not there.
    EXPECT_EQ(FileForm(*list), kWorkedExample);
}

// --- Files ------------------------------------------------------------------------------------

class PersistentValuesFile : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return folder_.PathOf(name); }
    // Lists the whole folder, so a temporary file left behind by a save shows up next to the
    // expected one. The names are sorted because the directory iterator gives no fixed order.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes bytes directly, without the code under test. The file is closed when the stream goes
    // out of scope at the end of the call.
    static void WriteRaw(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The test framework builds a new fixture for each test, so each one starts with its own
    // folder and may reuse names such as values.dat.
    testing_support::TTempFolder folder_{"pvfile"};
};

TEST_F(PersistentValuesFile, SaveThenLoadGivesTheFileForm)
{
    IntfPtr<IPersistentValues> list = EveryKind();
    const std::string path = PathOf("values.dat");
    list->SaveToFile(path);
    EXPECT_EQ(ReadFileBytes(path), FileForm(*list));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"values.dat"});

    IntfPtr<IPersistentValues> read = NewList();
    read->LoadFromFile(path);
    EXPECT_EQ(FileForm(*read), FileForm(*list));
}

TEST_F(PersistentValuesFile, SaveReplacesAnExistingFileAndKeepsItsPermissions)
{
    const std::string path = PathOf("values.dat");
    // The old file is much longer than the 27 bytes that replace it, so any old bytes left at the
    // end would show in the comparison.
    WriteRaw(path, std::vector<uint8_t>(4096, 0xEE));
    // 0640 is neither the 0644 a new file usually gets nor the 0600 usual for temporary files, so
    // the mode after saving must have been carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    IntfPtr<IPersistentValues> list = NewList();
    list->AddInteger("A", 5);
    list->SaveToFile(path);
    EXPECT_EQ(ReadFileBytes(path), kWorkedExample);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permission bits with set-id and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"values.dat"});
}

TEST_F(PersistentValuesFile, FailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    const std::string path = PathOf("values.dat");
    IntfPtr<IPersistentValues> good = NewList();
    good->AddInteger("A", 5);
    good->SaveToFile(path);

    // A handle value that records bytes it does not hold fails half-way through writing.
    IntfPtr<IPersistentValues> bad = NewList();
    // More than 100000 bytes come before the broken member, so the save fails after real output
    // and not at the start.
    bad->AddString("first", std::string(100000, 'x'));
    bad->AddHandle("broken", nullptr, 16);
    // Errors while saving keep their plain message; unlike those of LoadFromFile they do not get
    // the path appended.
    EXPECT_EQ(MessageOf([&] { bad->SaveToFile(path); }),
              "Could not write persistent handle to stream: handle should be valid");
    EXPECT_EQ(ReadFileBytes(path), kWorkedExample);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"values.dat"});
}

// A link in place of the name is replaced, never written through.
TEST_F(PersistentValuesFile, SaveReplacesASymbolicLinkNotItsTarget)
{
    const std::string target = PathOf("real.dat");
    const std::string link = PathOf("link.dat");
    WriteRaw(target, {1, 2, 3});
    std::filesystem::create_symlink(target, link);
    IntfPtr<IPersistentValues> list = NewList();
    list->AddInteger("A", 5);
    list->SaveToFile(link);
    // Has to be checked on the entry itself, since reading through the name would look the same
    // whether it is a link or a file.
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(link), kWorkedExample);
    EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(PersistentValuesFile, SaveIntoAMissingFolderRaisesTheCreateError)
{
    const std::string path = PathOf("missing/values.dat");
    try {
        NewList()->SaveToFile(path);
        FAIL() << "no exception";
    } catch (const EFCreateError& e) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The text after the path is not compared.
        EXPECT_EQ(e.Message.rfind("Cannot create file \"" + path + "\". ", 0), 0u) << e.Message;
    }
}

TEST_F(PersistentValuesFile, LoadErrorsNameTheFile)
{
    struct Row {
        const char* what;
        const char* file;
        std::vector<uint8_t> bytes;  // none: the file is not created
        std::string messageStart;
    };
    const Row rows[] = {
        {"a missing file", "missing.dat", {}, "Cannot open file \""},
        {"another identifier", "bad.dat", Bytes().Raw("NAMX", 4).I32(100).Text("").I32(0).data(),
         "Invalid fileheader in stream"},
        {"a cut file", "cut.dat", std::vector<uint8_t>(kWorkedExample.begin(), kWorkedExample.end() - 1),
         "Stream read error"},
        {"an empty file", "empty.dat", Bytes().data(), "Stream contains no data"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = PathOf(r.file);
        // The name decides, not the lack of bytes: the empty file has no bytes either, but it must
        // exist to reach the reader.
        if (std::string(r.file) != "missing.dat") WriteRaw(path, r.bytes);
        const std::string message = MessageOf([&] { NewList()->LoadFromFile(path); });
        EXPECT_EQ(message.rfind(r.messageStart, 0), 0u) << message;
        const std::string tail = "\r\n\r\n" + path;
        // Without this stop a short message would make the subtraction below wrap around, and
        // substr would throw instead of reporting the failure.
        ASSERT_GE(message.size(), tail.size());
        EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
    }
    // The caught message comes first, whole.
    EXPECT_EQ(MessageOf([&] { NewList()->LoadFromFile(PathOf("bad.dat")); }),
              "Invalid fileheader in stream\r\n\r\n" + PathOf("bad.dat"));
}

}  // namespace
}  // namespace orbenta
