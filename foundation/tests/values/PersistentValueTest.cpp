/*
 * Tests the named, typed values that can be stored: the factory creates one from its kind code,
 * Assign converts between kinds, and save and load move it through a stream as a name followed by
 * a payload. The tests hold values by their common interface and ask for the typed one to set or
 * read content. Tables pair kinds, texts or raw bytes with expected results, and Sample supplies a
 * filled value of a given kind. The factory and the ANSI code page are shared by the process, so
 * tests that change them restore them before comparing results.
 */
#include "foundation/values/PersistentValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/values/HvxMemory.h"
#include "foundation/values/HvxPersistentValuesFactory.h"
#include "foundation/values/PersistentValues.h"
#include "foundation/tests/PersistentStreamTestUtil.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_values::AddressSpaceLimit;
using testing_values::Bytes;
using testing_values::ConnectionStream;
using testing_values::LoadBytes;
using testing_values::StreamBytes;

// The sixteen bytes all differ, so a swapped byte order in the text or stream form cannot go
// unnoticed.
constexpr TGUID kGuid = TGUID::Literal("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");

// Creates an empty value through the factory. The last argument makes an unknown code raise an
// exception instead of giving a null pointer, so callers can use the result without a check.
IntfPtr<IPersistentValue> NewValue(uint16_t code, const std::string& name = "")
{
    return PvFactory().CreateValue(code, name, true);
}

// Puts the bytes into a new movable global block and returns it unlocked. The caller owns the
// block until it passes it on, for example to SetHandle, which takes it over. An empty vector
// skips the lock and the copy.
HGLOBAL GlobalWith(const std::vector<uint8_t>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

// Copies the content of a global block. The vector is filled before the unlock, because the
// address from GlobalLock is good only while the block is locked. The block stays with its owner.
std::vector<uint8_t> GlobalBytes(HGLOBAL block)
{
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> bytes(p, p + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// One value of each kind, as the conversion tests use it.
IntfPtr<IPersistentValue> Sample(uint16_t code, const std::string& text = "17")
{
    // The name "source" is relied on later: the tests on names and on stream bytes look for it.
    // The text argument matters for the string kind alone.
    IntfPtr<IPersistentValue> v = NewValue(code, "source");
    switch (code) {
    case VALTYPE_INTEGER: Supports<IPersistentInteger>(v)->SetValue(-7); break;
    case VALTYPE_STRING: Supports<IPersistentString>(v)->SetValue(text); break;
    case VALTYPE_BOOLEAN: Supports<IPersistentBoolean>(v)->SetValue(true); break;
    case VALTYPE_DATETIME: Supports<IPersistentDateTime>(v)->SetValue(EncodeDateTime(2024, 3, 5, 13, 45, 10, 0)); break;
    case VALTYPE_DOUBLE: Supports<IPersistentDouble>(v)->SetValue(0.1); break;
    // The ten bytes of 0x5A reappear as "{10 bytes}" in the text form and as ten fill bytes in the
    // stream form, so a change here has to be carried into those tables.
    case VALTYPE_MEMORY: {
        IntfPtr<IHvxMemoryRtl> block = THvxMemoryRtl::Create();
        block->Allocate(10);
        std::memset(block->GetData(), 0x5A, 10);
        Supports<IPersistentMemory>(v)->SetMemory(block.get());
        break;
    }
    case VALTYPE_GUID: Supports<IPersistentGuid>(v)->SetValue(kGuid); break;
    // 3000000000 lies above 2147483647, so a cardinal treated as signed anywhere on its way would
    // turn negative.
    case VALTYPE_CARDINAL: Supports<IPersistentCardinal>(v)->SetValue(3000000000u); break;
    case VALTYPE_EXTENDED: Supports<IPersistentExtended>(v)->SetValue(2.5); break;
    // 2^40 needs more than 32 bits: its low half is 0 and its high half is 256, so a cut to 32
    // bits would leave nothing.
    case VALTYPE_INT64: Supports<IPersistentInt64>(v)->SetValue(int64_t(1) << 40); break;
    case VALTYPE_VALUES: Supports<IPersistentValues>(v)->AddInteger("X", 1); break;
    // The block and its size are set in two calls, since the value does not take the size from the
    // block. From SetHandle on the value owns the block.
    case VALTYPE_HANDLE: {
        IntfPtr<IPersistentHandle> h = Supports<IPersistentHandle>(v);
        h->SetHandle(GlobalWith({1, 2, 3, 4}));
        h->SetSize(4);
        break;
    }
    case VALTYPE_POINT: Supports<IPersistentPoint>(v)->SetValue(TPoint{3, -4}); break;
    case VALTYPE_DPOINT: Supports<IPersistentDPoint>(v)->SetValue(TDPoint{1.5, -2}); break;
    case VALTYPE_RECT: Supports<IPersistentRect>(v)->SetValue(TRect{1, 2, 3, 4}); break;
    }
    return v;
}

// --- Kinds, names and the factory -------------------------------------------------------------

TEST(PersistentValue, EveryKindHasItsCodeNameAndInterfaces)
{
    struct Row {
        uint16_t code;
        const char* typeName;
        const char* constant;
        TGUID iid;
    };
    // The codes stand here as plain numbers and not as constants. They are written into streams,
    // so a renumbered constant has to fail here instead of silently making stored data unreadable.
    const Row rows[] = {
        {1, "integer", "VALTYPE_INTEGER", IPersistentInteger::IID},
        {2, "string", "VALTYPE_STRING", IPersistentString::IID},
        {3, "boolean", "VALTYPE_BOOLEAN", IPersistentBoolean::IID},
        {4, "datetime", "VALTYPE_DATETIME", IPersistentDateTime::IID},
        {5, "double", "VALTYPE_DOUBLE", IPersistentDouble::IID},
        {6, "memory", "VALTYPE_MEMORY", IPersistentMemory::IID},
        {7, "guid", "VALTYPE_GUID", IPersistentGuid::IID},
        {8, "cardinal", "VALTYPE_CARDINAL", IPersistentCardinal::IID},
        {9, "extended", "VALTYPE_EXTENDED", IPersistentExtended::IID},
        {10, "int64", "VALTYPE_INT64", IPersistentInt64::IID},
        {11, "values", "VALTYPE_VALUES", IPersistentValues::IID},
        {12, "handle", "VALTYPE_HANDLE", IPersistentHandle::IID},
        {13, "point", "VALTYPE_POINT", IPersistentPoint::IID},
        {14, "dpoint", "VALTYPE_DPOINT", IPersistentDPoint::IID},
        {15, "rect", "VALTYPE_RECT", IPersistentRect::IID},
    };
    // Collects the interface identifiers. Two kinds sharing one would make the set smaller than
    // the table, which the check after the loop reports.
    std::set<TGUID> typedIids;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typeName);
        const TPersistentValueClass* kind = ClassForType(r.code);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->ValueType, r.code);
        EXPECT_STREQ(kind->TypeName, r.typeName);
        EXPECT_EQ(ValTypeName(r.code), r.constant);

        IntfPtr<IPersistentValue> v = NewValue(r.code, "N");
        EXPECT_EQ(v->GetValueType(), r.code);
        EXPECT_EQ(v->TypeName(), r.typeName);
        EXPECT_EQ(v->GetName(), "N");
        EXPECT_FALSE(v->GetModified());
        void* typed = nullptr;
        EXPECT_EQ(v->QueryInterface(r.iid, &typed), S_OK);
        // A successful QueryInterface adds a reference that the caller has to give back. The test
        // for null is needed because a failed EXPECT does not stop the test.
        if (typed) v->_Release();
        typedIids.insert(r.iid);
        // A value answers its own typed interface and no other kind's.
        for (const Row& other : rows) {
            if (other.code == r.code) continue;
            void* p = nullptr;
            EXPECT_EQ(v->QueryInterface(other.iid, &p), E_NOINTERFACE) << other.typeName;
        }
    }
    EXPECT_EQ(typedIids.size(), std::size(rows));
    EXPECT_EQ(ValTypeName(0), "VALTYPE_NONE");
    EXPECT_EQ(ValTypeName(16), "Unknown valtype '16'");
}

TEST(PersistentValue, FactoryRefusesUnknownCodesAndMemoryClasses)
{
    // Valid codes run from 1 to 15, so 0 and 16 are the neighbours on both sides. With false as
    // the last argument the factory answers them with a null pointer, with true it raises.
    EXPECT_EQ(ClassForType(0), nullptr);
    EXPECT_EQ(ClassForType(16), nullptr);
    EXPECT_FALSE(PvFactory().CreateValue(0, "x", false));
    EXPECT_FALSE(PvFactory().CreateValue(16, "x", false));
    EXPECT_EQ(MessageOf([] { PvFactory().CreateValue(0, "x", true); }), "Could not create persistent value of type 0");

    // Class 0 means that there is no block and gives a null pointer without an error, which is how
    // a memory value without content is stored. A class beyond the known ones, such as 3, raises.
    EXPECT_FALSE(PvFactory().CreateMemory(0));
    EXPECT_TRUE(Supports<IHvxMemoryRtl>(PvFactory().CreateMemory(1)));
    EXPECT_TRUE(Supports<IHvxMemoryIpp>(PvFactory().CreateMemory(2)));
    EXPECT_EQ(MessageOf([] { PvFactory().CreateMemory(3); }), "Could not create persistent memory of type '3'");

    IntfPtr<IPersistentValues> list = PvFactory().CreateValues("L");
    EXPECT_EQ(list->GetName(), "L");
    // A list from the factory starts unsorted; the sorting interface is asked for separately.
    EXPECT_FALSE(Supports<ISortablePersistentValues>(list)->GetSorted());
    EXPECT_EQ(PvFactory().CreateString("s")->GetValue(), "");
    EXPECT_EQ(PvFactory().CreateInteger("i")->GetValue(), 0);
    EXPECT_FALSE(PvFactory().CreateBoolean("b")->GetValue());
}

TEST(PersistentValue, MissingFactoryIsReported)
{
    // This reference keeps the factory alive while it is not installed. Without it,
    // SetPvFactory(nullptr) could drop the last one and there would be nothing to put back.
    IntfPtr<IPersistentValueFactory> saved(&PvFactory());
    SetPvFactory(nullptr);
    const std::string message = MessageOf([] { PvFactory(); });
    // The factory is restored before the checks, and the message was caught as a text above, so
    // neither a failing check nor the exception leaves the following tests without a factory.
    SetPvFactory(saved.get());
    EXPECT_EQ(message, "HvxPersistentValuesIntf.PvFactory not set (use HvxPersistentValuesFactory in project)");
    EXPECT_EQ(&PvFactory(), saved.get());
}

// --- Assign -----------------------------------------------------------------------------------

TEST(PersistentValue, AssignAcceptsExactlyThePairingsOfTheConversionTable)
{
    // Per target: the source kinds it takes. A string source carries a text the target can read.
    const std::map<uint16_t, std::set<uint16_t>> accepted = {
        {VALTYPE_INTEGER, {VALTYPE_INTEGER, VALTYPE_STRING}},   {VALTYPE_CARDINAL, {VALTYPE_CARDINAL, VALTYPE_STRING}},
        {VALTYPE_BOOLEAN, {VALTYPE_BOOLEAN, VALTYPE_STRING}},   {VALTYPE_DATETIME, {VALTYPE_DATETIME, VALTYPE_STRING}},
        {VALTYPE_DOUBLE, {VALTYPE_DOUBLE, VALTYPE_STRING}},     {VALTYPE_EXTENDED, {VALTYPE_EXTENDED, VALTYPE_STRING}},
        {VALTYPE_GUID, {VALTYPE_GUID, VALTYPE_STRING}},         {VALTYPE_INT64, {VALTYPE_INT64}},
        {VALTYPE_POINT, {VALTYPE_POINT}},                       {VALTYPE_DPOINT, {VALTYPE_DPOINT}},
        {VALTYPE_RECT, {VALTYPE_RECT}},                         {VALTYPE_MEMORY, {VALTYPE_MEMORY}},
        {VALTYPE_HANDLE, {VALTYPE_HANDLE}},                     {VALTYPE_VALUES, {VALTYPE_VALUES}},
    };
    // A string source must carry a text that the target can read, or the pairing would fail for
    // its content and not for its kind. Targets not listed here get "17".
    const std::map<uint16_t, std::string> readableText = {
        {VALTYPE_DATETIME, "2024-03-05 13:45:10"}, {VALTYPE_GUID, kGuid.ToString()}, {VALTYPE_DOUBLE, "2.5"},
        {VALTYPE_EXTENDED, "2.5"}};
    // All 15 * 15 pairings are tried, so a conversion added or lost on either side shows up, the
    // refused ones included.
    for (uint16_t target = 1; target <= 15; ++target) {
        for (uint16_t source = 1; source <= 15; ++source) {
            SCOPED_TRACE(ValTypeName(source) + " -> " + ValTypeName(target));
            const auto text = readableText.find(target);
            IntfPtr<IPersistentValue> from = Sample(source, text != readableText.end() ? text->second : "17");
            IntfPtr<IPersistentValue> to = NewValue(target, "target");
            // A string takes each kind and therefore has no entry in the map. The test for it has
            // to come first, because at() would throw for a missing key.
            const bool takes = target == VALTYPE_STRING || accepted.at(target).count(source) > 0;
            if (takes) {
                EXPECT_NO_THROW(to->Assign(from.get(), false));
                EXPECT_EQ(to->GetName(), "target");
                // Between equal kinds nothing may be lost, so text and data size must match.
                // Across kinds only the absence of an error is checked here; the results are the
                // matter of the next test.
                if (source == target) {
                    EXPECT_EQ(to->GetAsString(), from->GetAsString());
                    EXPECT_EQ(to->GetDataSize(), from->GetDataSize());
                }
            } else {
                EXPECT_EQ(MessageOf([&] { to->Assign(from.get(), false); }),
                          "Unable to assign a '" + from->TypeName() + "' to a '" + to->TypeName() + "' value");
            }
        }
    }
}

TEST(PersistentValue, AssignConvertsAsTheTableSays)
{
    // The rows below capture this helper by reference, so it has to outlive the table, as it does
    // inside this test.
    auto text = [](const std::string& s) { return Sample(VALTYPE_STRING, s); };
    struct Row {
        const char* what;
        std::function<IntfPtr<IPersistentValue>()> source;
        uint16_t target;
        std::string expected;  // the target's text, or the message raised
    };
    // Unreadable text is treated in two ways: integer, cardinal and boolean targets quietly become
    // 0 or false, while floating-point, date and GUID targets raise. Cardinal text is read as a
    // signed 32-bit number. So "-1" keeps its bits and becomes 4294967295, but "3000000000"
    // exceeds 2147483647 and gives 0, although a cardinal writes that very text.
    const Row rows[] = {
        {"boolean to string", [] { return Sample(VALTYPE_BOOLEAN); }, VALTYPE_STRING, "true"},
        {"the text true is not true", [&] { return text("true"); }, VALTYPE_BOOLEAN, "false"},
        {"only 1 is true", [&] { return text("1"); }, VALTYPE_BOOLEAN, "true"},
        {"a text that is no number gives 0", [&] { return text("abc"); }, VALTYPE_INTEGER, "0"},
        {"integer text", [&] { return text("-123"); }, VALTYPE_INTEGER, "-123"},
        {"integer text out of range gives 0", [&] { return text("2147483648"); }, VALTYPE_INTEGER, "0"},
        {"the lowest integer", [&] { return text("-2147483648"); }, VALTYPE_INTEGER, "-2147483648"},
        {"a leading blank and a plus sign", [&] { return text(" +12"); }, VALTYPE_INTEGER, "12"},
        {"a sign alone is no number", [&] { return text("-"); }, VALTYPE_INTEGER, "0"},
        {"an empty text is no number", [&] { return text(""); }, VALTYPE_INTEGER, "0"},
        {"trailing characters make no number", [&] { return text("12 "); }, VALTYPE_INTEGER, "0"},
        // Only decimal: the hexadecimal forms of the runtime's integer reading are no numbers here.
        {"dollar hexadecimal is no number", [&] { return text("$10"); }, VALTYPE_INTEGER, "0"},
        {"0x hexadecimal is no number", [&] { return text("0x10"); }, VALTYPE_INTEGER, "0"},
        {"signed hexadecimal is no number", [&] { return text("-$10"); }, VALTYPE_INTEGER, "0"},
        {"nor for a cardinal", [&] { return text("$FFFFFFFF"); }, VALTYPE_CARDINAL, "0"},
        {"a cardinal's decimal text", [&] { return text("2147483647"); }, VALTYPE_CARDINAL, "2147483647"},
        {"cardinal above 2^31 has its unsigned text", [] { return Sample(VALTYPE_CARDINAL); }, VALTYPE_STRING,
         "3000000000"},
        {"but that text does not fit a signed number", [&] { return text("3000000000"); }, VALTYPE_CARDINAL, "0"},
        {"a negative text keeps its 32 bits", [&] { return text("-1"); }, VALTYPE_CARDINAL, "4294967295"},
        {"int64 to integer", [] { return Sample(VALTYPE_INT64); }, VALTYPE_INTEGER,
         "Unable to assign a 'int64' to a 'integer' value"},
        {"integer to cardinal", [] { return Sample(VALTYPE_INTEGER); }, VALTYPE_CARDINAL,
         "Unable to assign a 'integer' to a 'cardinal' value"},
        {"string to point", [&] { return text("(1,2)"); }, VALTYPE_POINT,
         "Unable to assign a 'string' to a 'point' value"},
        {"bad floating-point text", [&] { return text("abc"); }, VALTYPE_DOUBLE,
         "'abc' is not a valid floating point value"},
        {"bad extended text", [&] { return text("1,5"); }, VALTYPE_EXTENDED, "'1,5' is not a valid floating point value"},
        {"floating-point text", [&] { return text("2.5e3"); }, VALTYPE_DOUBLE, "2500"},
        {"bad date text", [&] { return text("not a date"); }, VALTYPE_DATETIME,
         "'not a date' is not a valid date and time"},
        {"date text", [&] { return text("2024-03-05 13:45:10"); }, VALTYPE_DATETIME, "2024-03-05 13:45:10"},
        {"bad GUID text", [&] { return text("{bad}"); }, VALTYPE_GUID, "'{bad}' is not a valid GUID value"},
        {"GUID text in lower case", [&] { return text("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"); }, VALTYPE_GUID,
         "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"},
        {"double to string", [] { return Sample(VALTYPE_DOUBLE); }, VALTYPE_STRING, "0.1"},
        {"extended to string", [] { return Sample(VALTYPE_EXTENDED); }, VALTYPE_STRING, "2.5"},
        {"datetime to string", [] { return Sample(VALTYPE_DATETIME); }, VALTYPE_STRING, "2024-03-05 13:45:10"},
        {"int64 to string", [] { return Sample(VALTYPE_INT64); }, VALTYPE_STRING, "1099511627776"},
        {"point to string", [] { return Sample(VALTYPE_POINT); }, VALTYPE_STRING, "(3,-4)"},
        {"dpoint to string", [] { return Sample(VALTYPE_DPOINT); }, VALTYPE_STRING, "(1.50,-2.00)"},
        {"rect to string", [] { return Sample(VALTYPE_RECT); }, VALTYPE_STRING, "(1,2,3,4)"},
        {"memory to string", [] { return Sample(VALTYPE_MEMORY); }, VALTYPE_STRING, "{10 bytes}"},
        {"handle to string", [] { return Sample(VALTYPE_HANDLE); }, VALTYPE_STRING, ""},
        {"values to string", [] { return Sample(VALTYPE_VALUES); }, VALTYPE_STRING, ""},
        {"guid to string", [] { return Sample(VALTYPE_GUID); }, VALTYPE_STRING, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        IntfPtr<IPersistentValue> source = r.source();
        IntfPtr<IPersistentValue> target = NewValue(r.target, "target");
        // Text and error message go into the same variable, so one column of the table can
        // describe success and failure. A conversion that wrongly succeeds shows its text where
        // the message was expected.
        std::string got;
        try {
            target->Assign(source.get(), false);
            got = target->GetAsString();
        } catch (const Exception& e) {
            got = e.Message;
        }
        EXPECT_EQ(got, r.expected);
    }
}

TEST(PersistentValue, AssignTakesTheNameFirstWhenAsked)
{
    IntfPtr<IPersistentValue> target = NewValue(VALTYPE_INTEGER, "target");
    IntfPtr<IPersistentValue> source = Sample(VALTYPE_STRING, "5");
    // With true the target takes over the source's name along with the content.
    target->Assign(source.get(), true);
    EXPECT_EQ(target->GetName(), "source");
    EXPECT_EQ(target->GetAsString(), "5");

    IntfPtr<IPersistentValue> other = NewValue(VALTYPE_INTEGER, "other");
    EXPECT_THROW(other->Assign(Sample(VALTYPE_INT64).get(), true), Exception);
    EXPECT_EQ(other->GetName(), "source");  // taken before the conversion failed
    // A null source is refused with an exception, and the message names it 'nil' in place of a
    // kind.
    EXPECT_EQ(MessageOf([&] { other->Assign(nullptr, false); }), "Unable to assign a 'nil' to a 'integer' value");
}

TEST(PersistentValue, MemoryAndHandleCopiesAreSeparate)
{
    IntfPtr<IPersistentValue> memory = Sample(VALTYPE_MEMORY);
    // Clone makes a second value with the same name and a block of its own. The checks compare
    // addresses first and then change a byte in the copy.
    IntfPtr<IPersistentValue> clone = memory->Clone();
    EXPECT_EQ(clone->GetName(), "source");
    IntfPtr<IHvxMemory> original = Supports<IPersistentMemory>(memory)->GetMemory();
    IntfPtr<IHvxMemory> copied = Supports<IPersistentMemory>(clone)->GetMemory();
    ASSERT_TRUE(copied);
    EXPECT_NE(copied.get(), original.get());
    static_cast<uint8_t*>(copied->GetData())[0] = 0;
    EXPECT_EQ(static_cast<uint8_t*>(original->GetData())[0], 0x5A);
    // Assigning itself neither copies nor drops the block.
    memory->Assign(memory.get(), false);
    // The comparison is between block addresses: the same block is still held. An Assign that
    // released the old block before copying would destroy its own source here.
    EXPECT_EQ(Supports<IPersistentMemory>(memory)->GetMemory(), original);
    EXPECT_FALSE(clone->GetModified());  // memory and handle assignment leave Modified alone

    IntfPtr<IPersistentValue> handle = Sample(VALTYPE_HANDLE);
    // The clone's handle must be a different block with equal bytes. With a shared handle both
    // values would free the same block at the end.
    IntfPtr<IPersistentHandle> handleClone = Supports<IPersistentHandle>(handle->Clone());
    ASSERT_NE(handleClone->GetHandle(), nullptr);
    EXPECT_NE(handleClone->GetHandle(), Supports<IPersistentHandle>(handle)->GetHandle());
    EXPECT_EQ(GlobalBytes(handleClone->GetHandle()), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(handleClone->GetDataSize(), 4);

    // A size with no block behind it copies into no block and no size.
    IntfPtr<IPersistentHandle> hollow = TPersistentHandle::Create("h");
    hollow->SetSize(8);
    handleClone->Assign(hollow.get(), false);
    // The four bytes held from the clone are gone as well: the target does not keep an old block
    // next to a size of 0.
    EXPECT_EQ(handleClone->GetHandle(), nullptr);
    EXPECT_EQ(handleClone->GetDataSize(), 0);
}

// --- Modified ---------------------------------------------------------------------------------

TEST(PersistentValue, SetValueMarksOnlyRealChanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        std::function<IntfPtr<IPersistentValue>()> make;  // a fresh value, not modified
        std::function<void(IPersistentValue*)> set;
        bool modified;
        std::string text;  // the text afterwards
    };
    // Builds a maker for a double holding the given number. Setting the number marks the value as
    // modified, so the flag is cleared before the tested change; otherwise each row would report a
    // change.
    auto dbl = [](double held) {
        return [held] {
            IntfPtr<IPersistentValue> v = NewValue(VALTYPE_DOUBLE);
            Supports<IPersistentDouble>(v)->SetValue(held);
            v->SetModified(false);
            return v;
        };
    };
    auto setDbl = [](double value) {
        return [value](IPersistentValue* v) { Supports<IPersistentDouble>(v)->SetValue(value); };
    };
    // A setter stores and marks only when the new content differs. The two dpoint rows sit on
    // either side of the tolerance, 1e-13 below it and 1e-11 above it. Their text shows two
    // decimals and is the same for both, so the flag alone tells them apart. The datetime row sets
    // -0.0, which equals the 0 already held and reads as day zero, 1899-12-30.
    const Row rows[] = {
        {"equal double", dbl(1.5), setDbl(1.5), false, "1.5"},
        {"different double", dbl(1.5), setDbl(2), true, "2"},
        {"-0.0 equals 0.0 and is not stored", dbl(0), setDbl(-0.0), false, "0"},
        {"a NaN is neither stored nor marked", dbl(1.5), setDbl(nan), false, "1.5"},
        {"empty string on a new value", [] { return NewValue(VALTYPE_STRING); },
         [](IPersistentValue* v) { Supports<IPersistentString>(v)->SetValue(""); }, false, ""},
        {"strings compare byte-wise",
         [] { IntfPtr<IPersistentValue> v = Sample(VALTYPE_STRING, "abc"); v->SetModified(false); return v; },
         [](IPersistentValue* v) { Supports<IPersistentString>(v)->SetValue("ABC"); }, true, "ABC"},
        {"equal GUID", [] { IntfPtr<IPersistentValue> v = Sample(VALTYPE_GUID); v->SetModified(false); return v; },
         [](IPersistentValue* v) { Supports<IPersistentGuid>(v)->SetValue(kGuid); }, false, kGuid.ToString()},
        {"zero GUID on a new value", [] { return NewValue(VALTYPE_GUID); },
         [](IPersistentValue* v) { Supports<IPersistentGuid>(v)->SetValue(TGUID{}); }, false,
         "{00000000-0000-0000-0000-000000000000}"},
        {"other GUID", [] { return NewValue(VALTYPE_GUID); },
         [](IPersistentValue* v) { Supports<IPersistentGuid>(v)->SetValue(kGuid); }, true, kGuid.ToString()},
        {"equal integer", [] { return NewValue(VALTYPE_INTEGER); },
         [](IPersistentValue* v) { Supports<IPersistentInteger>(v)->SetValue(0); }, false, "0"},
        {"false on a new boolean", [] { return NewValue(VALTYPE_BOOLEAN); },
         [](IPersistentValue* v) { Supports<IPersistentBoolean>(v)->SetValue(false); }, false, "false"},
        {"dpoint within the default tolerance", [] { return NewValue(VALTYPE_DPOINT); },
         [](IPersistentValue* v) { Supports<IPersistentDPoint>(v)->SetValue(TDPoint{1e-13, 0}); }, false,
         "(0.00,0.00)"},
        {"dpoint beyond it", [] { return NewValue(VALTYPE_DPOINT); },
         [](IPersistentValue* v) { Supports<IPersistentDPoint>(v)->SetValue(TDPoint{1e-11, 0}); }, true,
         "(0.00,0.00)"},
        {"equal rect", [] { return NewValue(VALTYPE_RECT); },
         [](IPersistentValue* v) { Supports<IPersistentRect>(v)->SetValue(TRect{}); }, false, "(0,0,0,0)"},
        {"equal datetime", [] { return NewValue(VALTYPE_DATETIME); },
         [](IPersistentValue* v) { Supports<IPersistentDateTime>(v)->SetValue(-0.0); }, false, "1899-12-30"},
        {"NaN extended", [] { return NewValue(VALTYPE_EXTENDED); },
         [nan](IPersistentValue* v) { Supports<IPersistentExtended>(v)->SetValue(nan); }, false, "0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        IntfPtr<IPersistentValue> v = r.make();
        // The rows only mean something if the flag is clear before the setter runs.
        ASSERT_FALSE(v->GetModified());
        r.set(v.get());
        EXPECT_EQ(v->GetModified(), r.modified);
        EXPECT_EQ(v->GetAsString(), r.text);
        TMemoryStream stream;
        v->SaveToStream(stream);
        // Saving clears the flag whether or not it was set, since the stream then holds the
        // current content.
        EXPECT_FALSE(v->GetModified());
    }
    // -0.0 was not stored: the payload is still +0.0.
    IntfPtr<IPersistentDouble> zero = TPersistentDouble::Create("z");
    zero->SetValue(-0.0);
    // The two zeros compare equal, so a comparison could not tell which one is held; the sign bit
    // can.
    EXPECT_FALSE(std::signbit(zero->GetValue()));
}

TEST(PersistentValue, AHeldNaNIsReplacedByANumber)
{
    // A NaN can only come in through a stream; it must not make the value unchangeable.
    TMemoryStream stream;
    // The stream form is an empty name, that is a length of 0, followed by the eight bytes of the
    // double.
    LoadBytes(stream, Bytes().I32(0).F64(std::numeric_limits<double>::quiet_NaN()).data());
    IntfPtr<IPersistentDouble> v = TPersistentDouble::Create("");
    v->LoadFromStream(stream);
    ASSERT_TRUE(std::isnan(v->GetValue()));
    EXPECT_FALSE(v->GetModified());  // a load does not mark
    // A NaN is neither less nor greater than a number. A setter that looked for a change with
    // those two comparisons would ignore each new number as long as the NaN is held.
    v->SetValue(2.0);
    EXPECT_EQ(v->GetValue(), 2.0);
    EXPECT_TRUE(v->GetModified());
}

// --- Stream forms -----------------------------------------------------------------------------

TEST(PersistentValue, PayloadsRoundTripByteForByte)
{
    struct Row {
        uint16_t code;
        std::vector<uint8_t> payload;  // after the name "source"
    };
    // The payloads are little-endian. 3000000000 is 0xB2D05E00 and is stored as 00 5E D0 B2. 2.5
    // is 1.25 * 2^1, so its extended form has the mantissa 0xA0 followed by zeros and the exponent
    // 16383 + 1 = 0x4000. 2^40 is a low half of 0 and a high half of 256. Raw gets explicit
    // lengths because these literals contain zero bytes.
    const Row rows[] = {
        {VALTYPE_INTEGER, Bytes().I32(-7).data()},
        {VALTYPE_STRING, Bytes().Text("17").data()},
        {VALTYPE_BOOLEAN, Bytes().U8(1).data()},
        {VALTYPE_DATETIME, Bytes().F64(EncodeDateTime(2024, 3, 5, 13, 45, 10, 0)).data()},
        {VALTYPE_DOUBLE, Bytes().F64(0.1).data()},
        {VALTYPE_MEMORY, Bytes().I32(1).I32(10).Fill(10, 0x5A).data()},
        {VALTYPE_GUID, Bytes().Raw(kGuid.ToBytes().data(), 16).data()},
        {VALTYPE_CARDINAL, Bytes().Raw("\x00\x5e\xd0\xb2", 4).data()},
        {VALTYPE_EXTENDED, Bytes().Raw("\x00\x00\x00\x00\x00\x00\x00\xa0\x00\x40", 10).data()},
        {VALTYPE_INT64, Bytes().I32(0).I32(256).data()},
        {VALTYPE_HANDLE, Bytes().I32(4).U8(1).U8(2).U8(3).U8(4).data()},
        {VALTYPE_POINT, Bytes().I32(3).I32(-4).data()},
        {VALTYPE_DPOINT, Bytes().F64(1.5).F64(-2).data()},
        {VALTYPE_RECT, Bytes().I32(1).I32(2).I32(3).I32(4).data()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(ValTypeName(r.code));
        IntfPtr<IPersistentValue> v = Sample(r.code);
        // Each value starts with its name as a 4-byte length and the bytes of the text, and the
        // payload follows without a gap or a kind code.
        const std::vector<uint8_t> expected = Bytes().Text("source").Raw(r.payload.data(), r.payload.size()).data();
        TMemoryStream stream;
        v->SaveToStream(stream);
        EXPECT_EQ(StreamBytes(stream), expected);
        // Payload bytes, except that a string counts its text and a handle its block, without the
        // size field ahead of them.
        const int32_t lengthField = r.code == VALTYPE_STRING || r.code == VALTYPE_HANDLE ? 4 : 0;
        // The string "17" has a payload of 6 bytes and a data size of 2. The memory value counts
        // its class code and count as well: 4 + 4 + 10 = 18.
        EXPECT_EQ(v->GetDataSize(), int32_t(r.payload.size()) - lengthField);

        // Back from a sized stream and from a connection that cannot tell its size.
        stream.SetPosition(0);
        IntfPtr<IPersistentValue> copy = NewValue(r.code);
        copy->LoadFromStream(stream);
        EXPECT_EQ(stream.Position(), stream.Size());
        EXPECT_EQ(copy->GetName(), "source");
        EXPECT_FALSE(copy->GetModified());
        // Saving the loaded copy again must give the same bytes, which also catches content that
        // the text form would not show.
        TMemoryStream again;
        copy->SaveToStream(again);
        EXPECT_EQ(StreamBytes(again), expected);

        ConnectionStream connection(expected);
        IntfPtr<IPersistentValue> viaConnection = NewValue(r.code);
        viaConnection->LoadFromStream(connection);
        // The reader must take exactly the bytes of this value. On a connection it cannot step
        // back, so reading ahead would swallow the start of the next value.
        EXPECT_EQ(connection.consumed(), int64_t(expected.size()));
        EXPECT_EQ(viaConnection->GetAsString(), v->GetAsString());
    }
}

TEST(PersistentValue, ExtendedTenByteFormOfKnownValues)
{
    struct Row {
        double value;
        std::vector<uint8_t> bytes;
    };
    // The form is an 8-byte mantissa with its leading 1 stored, then two bytes of exponent and
    // sign, low bytes first. 10 is 1.25 * 2^3, hence 0xA0 and 16383 + 3 = 0x4002. The 0.1 comes
    // from a double with 53 mantissa bits, so the lowest 11 of the 64 bits are zero and the first
    // bytes are 00 D0.
    const Row rows[] = {
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00}},
        {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xBF}},
        {2.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x40}},
        {0.5, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}},
        {10.0, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0x40}},
        {0.1, {0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
        {-std::numeric_limits<double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        IntfPtr<IPersistentExtended> v = TPersistentExtended::Create("");
        v->SetValue(r.value);
        TMemoryStream stream;
        v->SaveToStream(stream);
        EXPECT_EQ(StreamBytes(stream), Bytes().I32(0).Raw(r.bytes.data(), 10).data());
        stream.SetPosition(0);
        IntfPtr<IPersistentExtended> back = TPersistentExtended::Create("");
        back->LoadFromStream(stream);
        EXPECT_EQ(back->GetValue(), r.value);
    }
    // An extended 0.1 as another writer stores it (64 mantissa bits) keeps all of them.
    TMemoryStream stream;
    // Here the mantissa ends in CD where the double above gave 00 D0. Passing the value through a
    // double on loading would lose the last 11 bits.
    LoadBytes(stream, Bytes().I32(0).Raw("\xCD\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xFB\x3F", 10).data());
    IntfPtr<IPersistentExtended> tenth = TPersistentExtended::Create("");
    tenth->LoadFromStream(stream);
    // The L suffix matters: the double 0.1 is a different number from the extended one.
    EXPECT_EQ(tenth->GetValue(), 0.1L);
    EXPECT_EQ(tenth->GetAsString(), "0.1");
}

TEST(PersistentValue, ExtendedKeepsItsTenBytes)
{
    // Each row: the 10 bytes of a stored extended that no double can hold.
    const std::vector<std::vector<uint8_t>> rows = {
        {0x01, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F},           // 1 + 2^-63
        {0x55, 0x44, 0x33, 0x22, 0x11, 0, 0, 0xC0, 0xFF, 0x7F},  // quiet NaN, payload in the low bits
        {0x01, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF},           // signalling NaN, negative
        {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x60},              // 2^8193, far beyond double
        {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00},              // the smallest normal extended
        {0x01, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00},           // an extended denormal
        {0x34, 0x12, 0, 0, 0, 0, 0, 0x80, 0x00, 0x00},        // a pseudo-denormal
    };
    for (const std::vector<uint8_t>& bytes : rows) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        // An empty name and the ten bytes; after a load and a save the whole form has to come back
        // unchanged.
        const std::vector<uint8_t> form = Bytes().I32(0).Raw(bytes.data(), 10).data();
        TMemoryStream in;
        LoadBytes(in, form);
        IntfPtr<IPersistentExtended> v = TPersistentExtended::Create("");
        v->LoadFromStream(in);
        TMemoryStream out;
        v->SaveToStream(out);
        EXPECT_EQ(StreamBytes(out), form);

        // The value handed out and set again keeps the bytes too.
        IntfPtr<IPersistentExtended> copy = TPersistentExtended::Create("");
        // This second way goes through GetValue and SetValue instead of the stream, so the type
        // they exchange must also hold all 64 mantissa bits and the wide exponent.
        copy->SetValue(v->GetValue());
        TMemoryStream again;
        copy->SaveToStream(again);
        // A NaN is not equal to itself, so this skips the two NaN rows. SetValue ignores a NaN,
        // which leaves the copy at 0 with other bytes.
        if (v->GetValue() == v->GetValue()) {  // a NaN is not set
            EXPECT_EQ(StreamBytes(again), form);
        }
    }
    IntfPtr<IPersistentExtended> big = TPersistentExtended::Create("");
    // A double ends just below 2^1024 and would turn this number into infinity, so both checks
    // need a setter and a getter that keep the wide range.
    big->SetValue(std::ldexp(1.0L, 8193));
    EXPECT_TRUE(std::isfinite(big->GetValue()));
    EXPECT_EQ(big->GetValue(), std::ldexp(1.0L, 8193));
}

TEST(PersistentValue, FixedPayloadsCutShortAreReadErrors)
{
    // A truncated payload must not load as a value with zeros in place of the missing bytes.
    TMemoryStream stream;
    // The name is complete, but only two of the four bytes of the integer follow. Filled up with
    // zeros they would load as 0x1234, that is 4660, and the damage would go unseen.
    LoadBytes(stream, Bytes().Text("A").U8(0x34).U8(0x12).data());
    IntfPtr<IPersistentInteger> v = TPersistentInteger::Create("");
    EXPECT_EQ(MessageOf<EReadError>([&] { v->LoadFromStream(stream); }), "Stream read error");

    // A boolean holds the byte it read: any non-zero byte is true, and is written back as it came.
    LoadBytes(stream, Bytes().I32(0).U8(2).data());
    IntfPtr<IPersistentBoolean> b = TPersistentBoolean::Create("");
    b->LoadFromStream(stream);
    EXPECT_TRUE(b->GetValue());
    EXPECT_EQ(b->GetAsString(), "true");
    TMemoryStream out;
    b->SaveToStream(out);
    // The byte 2 must come back as 2. Reducing it to true and writing 1 would change stored data
    // by a mere load and save.
    EXPECT_EQ(StreamBytes(out), Bytes().I32(0).U8(2).data());
}

TEST(PersistentValue, LengthFieldsAreCheckedBeforeAllocating)
{
    struct Row {
        const char* what;
        uint16_t code;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    // The available count starts behind the length field: the first row has 96 bytes after its
    // 4-byte length. The string and handle rows miss by a single byte, which catches a check that
    // is off by one. Negative lengths must not turn into huge unsigned ones. With only two bytes
    // of a length there is nothing to check yet, so that row ends in the plain read error.
    const Row rows[] = {
        {"a name longer than the stream", VALTYPE_INTEGER, Bytes().I32(2000000000).Fill(96, 0).data(),
         "Error reading string from stream, size is too large for stream (needed:2000000000, available:96)"},
        {"a negative name length", VALTYPE_INTEGER, Bytes().I32(-1).Fill(4, 0).data(),
         "Error reading string from stream, size is too large for stream (needed:-1, available:4)"},
        {"a string payload longer than the stream", VALTYPE_STRING, Bytes().I32(0).I32(10).Fill(9, 0x41).data(),
         "Error reading string from stream, size is too large for stream (needed:10, available:9)"},
        {"a handle larger than the stream", VALTYPE_HANDLE, Bytes().I32(0).I32(5).Fill(4, 1).data(),
         "Error reading handle bytes from stream, size is too large for stream"},
        {"a negative handle size", VALTYPE_HANDLE, Bytes().I32(0).I32(-5).Fill(64, 1).data(),
         "Error reading handle bytes from stream, size is too large for stream"},
        {"an unknown memory class", VALTYPE_MEMORY, Bytes().I32(0).I32(7).data(),
         "Could not create persistent memory of type '7'"},
        {"a name length cut short", VALTYPE_INTEGER, Bytes().U8(1).U8(0).data(), "Stream read error"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TMemoryStream stream;
        LoadBytes(stream, r.bytes);
        IntfPtr<IPersistentValue> v = NewValue(r.code);
        EXPECT_EQ(MessageOf([&] { v->LoadFromStream(stream); }), r.message);
    }
    // Without a known size a length beyond the ceiling is refused, and the position is never asked.
    ConnectionStream connection(Bytes().I32(0x7FFFFFF0).data());
    // 0x7FFFFFF0 is 2147483632. With no size to ask for, the ceiling of 2^30 = 1073741824 bytes
    // takes the place of the available count in the message.
    EXPECT_EQ(MessageOf([&] { ReadStreamString(connection); }),
              "Error reading string from stream, size is too large for stream (needed:2147483632, available:1073741824)");
    ConnectionStream handleConnection(Bytes().I32(0).I32(-1).data());
    EXPECT_EQ(MessageOf([&] { TPersistentHandle::Create("")->LoadFromStream(handleConnection); }),
              "Error reading handle bytes from stream, size is too large for stream");
}

TEST(PersistentValue, EmptyMemoryAndHandleValues)
{
    IntfPtr<IPersistentMemory> memory = TPersistentMemory::Create("m");
    EXPECT_EQ(memory->GetAsString(), "nil");
    // The four bytes are the class code, which is written even when there is no block; its value
    // is then 0.
    EXPECT_EQ(memory->GetDataSize(), 4);
    TMemoryStream stream;
    memory->SaveToStream(stream);
    EXPECT_EQ(StreamBytes(stream), Bytes().Text("m").I32(0).data());
    IntfPtr<IPersistentMemory> loaded = TPersistentMemory::Create("");
    // The value holds an image before the load, so the check below can tell a dropped block from
    // one that was never there.
    loaded->SetMemory(THvxMemoryIpp::CreateAllocatedWH(1, 2, 2).get());
    stream.SetPosition(0);
    loaded->LoadFromStream(stream);
    EXPECT_FALSE(loaded->GetMemory());  // the block held before is dropped

    IntfPtr<IPersistentHandle> handle = TPersistentHandle::Create("h");
    TMemoryStream handleStream;
    handle->SaveToStream(handleStream);
    EXPECT_EQ(StreamBytes(handleStream), Bytes().Text("h").I32(0).data());
    handleStream.SetPosition(0);
    IntfPtr<IPersistentHandle> back = TPersistentHandle::Create("");
    // The two bytes set here must disappear when the stored size of 0 is loaded.
    back->SetHandle(GlobalWith({9, 9}));
    back->SetSize(2);
    back->LoadFromStream(handleStream);
    EXPECT_EQ(back->GetHandle(), nullptr);
    EXPECT_EQ(back->GetDataSize(), 0);

    // A size without a block, or beyond the block, cannot be written.
    handle->SetSize(3);
    TMemoryStream refused;
    EXPECT_EQ(MessageOf([&] { handle->SaveToStream(refused); }),
              "Could not write persistent handle to stream: handle should be valid");
    // The size is still 3 while the new block has two bytes. Writing would read past its end, so
    // the save is refused as it was without a block.
    handle->SetHandle(GlobalWith({1, 2}));
    EXPECT_EQ(MessageOf([&] { handle->SaveToStream(refused); }),
              "Could not write persistent handle to stream: handle should be valid");
}

TEST(PersistentValue, ImageMemoryValueRoundTrip)
{
    IntfPtr<IHvxMemoryIpp> image = THvxMemoryIpp::CreateAllocatedWH(IppFormat16uC1, 7, 3);
    auto* pixels = static_cast<uint16_t*>(image->GetData());
    // The loop runs over GetSize / 2 and so fills the padding as well as the pixels. That lets the
    // comparison at the end cover the whole buffer instead of going row by row.
    for (int i = 0; i < image->GetSize() / 2; ++i) pixels[i] = static_cast<uint16_t>(i * 257);
    IntfPtr<IPersistentMemory> value = TPersistentMemory::Create("pixels");
    value->SetMemory(image.get());
    // Setting a block does not mark the value, unlike setting a number or a text, so code that
    // relies on the flag has to set it itself.
    EXPECT_FALSE(value->GetModified());
    // The parts are the 4-byte class code, the image's own 16-byte header and its rows with
    // padding.
    EXPECT_EQ(value->GetDataSize(), 4 + 16 + image->GetSize());
    EXPECT_EQ(value->GetAsString(), "{" + std::to_string(image->GetSize()) + " bytes}");

    TMemoryStream stream;
    value->SaveToStream(stream);
    stream.SetPosition(0);
    IntfPtr<IPersistentMemory> back = TPersistentMemory::Create("");
    back->LoadFromStream(stream);
    IntfPtr<IHvxMemoryIpp> backImage = Supports<IHvxMemoryIpp>(back->GetMemory());
    ASSERT_TRUE(backImage);
    EXPECT_EQ(backImage->GetPixelFormat(), IppFormat16uC1);
    EXPECT_EQ(backImage->GetDimensions(), (TPoint{7, 3}));
    // The sizes are asserted first, because the comparison below reads that many bytes from both
    // buffers.
    ASSERT_EQ(backImage->GetSize(), image->GetSize());
    EXPECT_EQ(std::memcmp(backImage->GetData(), image->GetData(), size_t(image->GetSize())), 0);
}

TEST(PersistentValue, HandleOwnershipRules)
{
    IntfPtr<IPersistentHandle> value = TPersistentHandle::Create("h");
    // The test keeps its own copy of the handle in order to ask the system about the block after
    // the value has let go of it.
    HGLOBAL block = GlobalWith({1, 2, 3});
    value->SetHandle(block);
    value->SetSize(3);
    value->SetHandle(block);  // the same block is kept alive
    // A setter that freed the held block before storing the new one would leave a dead handle
    // here, as both are the same block.
    EXPECT_EQ(GlobalSize(block), 3u);
    EXPECT_FALSE(value->GetModified());

    value->Detach();
    EXPECT_EQ(value->GetHandle(), nullptr);
    EXPECT_EQ(value->GetDataSize(), 0);
    // Dropping the reference destroys the value. Without the Detach above, the block would have
    // gone with it.
    value.reset();
    EXPECT_EQ(GlobalSize(block), 3u);  // detached: the caller owns it
    // GlobalFree returns null on success, so this also proves that the block was still a valid
    // one.
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(PersistentValue, NamesTravelInTheAnsiCodePage)
{
    // The code page belongs to the process, so the old one is kept and set again before the first
    // comparison.
    const int saved = AnsiCodePage();
    ASSERT_TRUE(SetAnsiCodePage(CodePageWindows1252));
    IntfPtr<IPersistentString> v = TPersistentString::Create("Größe");
    v->SetValue("Ä");
    TMemoryStream stream;
    v->SaveToStream(stream);
    // The data size is taken while the code page is still 1252, because it counts the encoded
    // bytes: one for this letter, where UTF-8 needs two.
    const int32_t dataSize = v->GetDataSize();
    stream.SetPosition(0);
    IntfPtr<IPersistentString> back = TPersistentString::Create("");
    back->LoadFromStream(stream);
    SetAnsiCodePage(saved);
    // The literal is split before the e because e is a hexadecimal digit and would otherwise be
    // read as part of the escape \xDF.
    EXPECT_EQ(StreamBytes(stream), Bytes().Text("Gr\xF6\xDF" "e").Text("\xC4").data());
    EXPECT_EQ(dataSize, 1);
    // In memory the name is UTF-8 again, whatever the stream held; the conversion takes place on
    // the way in and out.
    EXPECT_EQ(back->GetName(), "Größe");
    EXPECT_EQ(back->GetValue(), "Ä");
}

TEST(PersistentValue, StoredTextsAreBytes)
{
    // Ill-formed UTF-8 (old data written in another code page) passes load and save unchanged.
    const std::vector<uint8_t> form = Bytes().Text("n\xFF").Text("\xC3(\xE9t\xE9\x80").data();
    // The same bytes run under both code pages: in 1252 they are ordinary characters, in UTF-8
    // they form no valid text. Neither may replace or drop a byte.
    for (const int codePage : {CodePageUtf8, CodePageWindows1252}) {
        SCOPED_TRACE(codePage);
        const int saved = AnsiCodePage();
        ASSERT_TRUE(SetAnsiCodePage(codePage));
        TMemoryStream in;
        LoadBytes(in, form);
        IntfPtr<IPersistentString> v = TPersistentString::Create("");
        v->LoadFromStream(in);
        TMemoryStream out;
        v->SaveToStream(out);
        const int32_t dataSize = v->GetDataSize();
        SetAnsiCodePage(saved);
        EXPECT_EQ(StreamBytes(out), form);
        // The text is C3, an opening bracket, E9, t, E9 and 80, six bytes. The size counts stored
        // bytes and not characters or repaired text.
        EXPECT_EQ(dataSize, 6);
    }
}

TEST(PersistentValue, ReadersOnConnectionsGrowWithTheBytesThatArrive)
{
    // A few bytes announcing a gigabyte must end in a read error, not in a gigabyte committed.
    AddressSpaceLimit limit(int64_t(256) << 20);
    // Without the cap an allocation of a gigabyte might simply succeed, and the test would prove
    // nothing.
    if (!limit.Active()) GTEST_SKIP() << "no address-space cap under the sanitizer";
    struct Row {
        const char* what;
        uint16_t code;
        std::vector<uint8_t> bytes;
    };
    // 0x3FFFFFFF is one below the ceiling of 2^30, so the length check lets it pass and the reader
    // has to cope with missing bytes. The image stays below it too: 32767 rows of 32768 bytes are
    // 1073709056. With 256 MiB of address space, reserving such a size at once would fail.
    const Row rows[] = {
        {"a name", VALTYPE_INTEGER, Bytes().I32(0x3FFFFFFF).Fill(8, 0x41).data()},
        {"a string", VALTYPE_STRING, Bytes().I32(0).I32(0x3FFFFFFF).Fill(4, 0x41).data()},
        {"a handle", VALTYPE_HANDLE, Bytes().I32(0).I32(0x3FFFFFFF).Fill(4, 1).data()},
        {"a byte block", VALTYPE_MEMORY, Bytes().I32(0).I32(HvxMemoryClassRtl).I32(0x3FFFFFFF).Fill(4, 1).data()},
        {"image rows", VALTYPE_MEMORY,
         Bytes().I32(0).I32(HvxMemoryClassIpp).I32(IppFormat8uC1).I32(32768).I32(32767).I32(32768).Fill(6, 1).data()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ConnectionStream connection(r.bytes, 4096);
        IntfPtr<IPersistentValue> v = NewValue(r.code);
        // The exception type is part of the check: running out of memory must not surface as some
        // other error than the read error.
        EXPECT_EQ(MessageOf<EReadError>([&] { v->LoadFromStream(connection); }), "Stream read error");
    }
}

// A stream claiming more bytes than it holds: the reader believes the size, and the heap runs out.
class ClaimingStream : public TStream {
public:
    // The given bytes are held in a real memory stream, which serves the reads and seeks; only the
    // reported size is untrue.
    explicit ClaimingStream(const std::vector<uint8_t>& bytes) { LoadBytes(bytes_, bytes); }
    int64_t Read(void* buffer, int64_t count) override { return bytes_.Read(buffer, count); }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return bytes_.Seek(offset, origin); }
    // 2^40 is larger than what a 32-bit length can ask for, so a check against this size lets each
    // non-negative length pass.
    int64_t Size() override { return int64_t(1) << 40; }

private:
    TMemoryStream bytes_;
};

TEST(PersistentValue, AnExhaustedHeapIsAReadError)
{
    AddressSpaceLimit limit(int64_t(256) << 20);
    if (!limit.Active()) GTEST_SKIP() << "no address-space cap under the sanitizer";
    // An empty name comes first, then a string length of 1073741823 with eight bytes behind it.
    // The claimed size covers that length, so the reader goes on to allocate.
    ClaimingStream stream(Bytes().I32(0).I32(0x3FFFFFFF).Fill(8, 0x41).data());
    IntfPtr<IPersistentValue> v = NewValue(VALTYPE_STRING);
    // The failed allocation is turned into the same read error as a short stream, so a caller has
    // one exception to handle for bad input.
    EXPECT_EQ(MessageOf<EReadError>([&] { v->LoadFromStream(stream); }), "Stream read error");
}

TEST(PersistentValue, ImageMemoryLoadReusesAnUnsharedBlockOfTheSameShape)
{
    // Stored with step 3: each row is padded to the own step with zeros, whatever the block held.
    const std::vector<uint8_t> form =
        Bytes().I32(0).I32(HvxMemoryClassIpp).I32(IppFormat8uC1).I32(3).I32(2).I32(3).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).data();
    IntfPtr<IPersistentMemory> value = TPersistentMemory::Create("");
    {
        // The inner block ends the life of this pointer, which leaves the value as the sole holder
        // of the buffer. With held still alive, the buffer would count as shared and would not be
        // reused.
        IntfPtr<IHvxMemoryIpp> held = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC1, 3, 2);
        // The fill covers the padding too, so a load that wrote only the three pixels of each row
        // would leave 0xEE behind it.
        std::memset(held->GetData(), 0xEE, size_t(held->GetSize()));
        value->SetMemory(held.get());
    }
    // The address of the pixels is noted before the load; finding it again afterwards shows that
    // no new buffer was allocated.
    void* const before = value->GetMemory()->GetData();
    TMemoryStream stream;
    LoadBytes(stream, form);
    value->LoadFromStream(stream);
    IntfPtr<IHvxMemoryIpp> loaded = Supports<IHvxMemoryIpp>(value->GetMemory());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetData(), before);
    const auto* rows = static_cast<const uint8_t*>(loaded->GetData());
    const int32_t step = loaded->GetStep();
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 3), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::vector<uint8_t>(rows + step, rows + step + 3), (std::vector<uint8_t>{4, 5, 6}));
    // The six pixels 1 to 6 are not zero, so the remaining bytes of the buffer must all be zero
    // for this count to fit.
    EXPECT_EQ(std::count(rows, rows + loaded->GetSize(), 0), loaded->GetSize() - 6);

    // A block someone else holds keeps its pixels: the load takes a new one.
    IntfPtr<IHvxMemory> shared = value->GetMemory();
    std::memset(shared->GetData(), 0x77, size_t(shared->GetSize()));
    stream.SetPosition(0);
    value->LoadFromStream(stream);
    EXPECT_NE(value->GetMemory().get(), shared.get());
    EXPECT_EQ(static_cast<const uint8_t*>(shared->GetData())[0], 0x77);
    // The new buffer holds the loaded pixels, while the first byte of the shared one is still
    // 0x77.
    EXPECT_EQ(static_cast<const uint8_t*>(value->GetMemory()->GetData())[0], 1);
}

TEST(PersistentValue, TextForms)
{
    IntfPtr<IPersistentDateTime> midnight = TPersistentDateTime::Create("");
    midnight->SetValue(EncodeDate(2024, 3, 5));
    // A date whose time is midnight is written without the time part.
    EXPECT_EQ(midnight->GetAsString(), "2024-03-05");
    IntfPtr<IPersistentDouble> big = TPersistentDouble::Create("");
    big->SetValue(1e20);
    // The exponent is written without a plus sign, and a fraction that does not end is cut to 15
    // significant digits, as the next value shows.
    EXPECT_EQ(big->GetAsString(), "1E20");
    big->SetValue(1.0 / 3);
    EXPECT_EQ(big->GetAsString(), "0.333333333333333");
    IntfPtr<IPersistentCardinal> max = TPersistentCardinal::Create("");
    // The highest cardinal has the same 32 bits as -1, so its text proves that it is formatted as
    // unsigned.
    max->SetValue(4294967295u);
    EXPECT_EQ(max->GetAsString(), "4294967295");
    IntfPtr<IPersistentInt64> min = TPersistentInt64::Create("");
    // The lowest int64 has no positive counterpart in its type, so a conversion that negates it
    // first would go wrong.
    min->SetValue(std::numeric_limits<int64_t>::min());
    EXPECT_EQ(min->GetAsString(), "-9223372036854775808");
    IntfPtr<IPersistentMemory> empty = TPersistentMemory::Create("");
    empty->SetMemory(THvxMemoryIpp::Create().get());
    EXPECT_EQ(empty->GetAsString(), "nil");  // a block without data
}

}  // namespace
}  // namespace orbenta
