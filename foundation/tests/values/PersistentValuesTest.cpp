/*
 * Exercises persistent-value lists in memory: typed access by name and index, change flags, sorted
 * order, copies, member operations and use from several threads. NewList gets a list from the
 * factory and sets its sort mode through ISortablePersistentValues; the tests then drive it
 * through IPersistentValues. Rules that must hold in either mode run twice through BothOrders,
 * while other tests pick the mode they need. Members are reached by shared reference, so a change
 * made through one pointer shows through the list as well. Change-flag checks clear the flags
 * between steps, because earlier steps leave them set.
 */
#include "foundation/values/PersistentValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/values/HvxMemory.h"
#include "foundation/values/HvxPersistentValuesFactory.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

// The mode is set while the list is still empty, so in a sorted list it governs the members from
// the first one on.
IntfPtr<IPersistentValues> NewList(bool sorted, const std::string& name = "list")
{
    IntfPtr<IPersistentValues> list = PvFactory().CreateValues(name);
    Supports<ISortablePersistentValues>(list)->SetSorted(sorted);
    return list;
}

// Reads the names in list order, which makes the result a direct check of sorting. Items are
// dereferenced unchecked, so empty slots are not allowed.
std::vector<std::string> Names(IPersistentValues* list)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < list->GetCount(); ++i) names.push_back(list->GetItem(i)->GetName());
    return names;
}

bool IsSorted(IPersistentValues* list) { return Supports<ISortablePersistentValues>(static_cast<IInterface*>(list))->GetSorted(); }

// The parameter is the sort mode: false runs the test on an unsorted list, true on a sorted one.
class BothOrders : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(PersistentValues, BothOrders, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sorted" : "Unsorted"; });

// --- Typed access -----------------------------------------------------------------------------

TEST_P(BothOrders, TypedGettersFallBackToDefaultsAndGuardTheKind)
{
    IntfPtr<IPersistentValues> list = NewList(GetParam());
    list->SetInteger("A", 1);
    list->SetInteger("minus", -1);
    // A default stands in for a missing name, not for a wrong kind: "A" exists as an integer, so
    // asking for a string raises an error instead of returning "".
    EXPECT_EQ(MessageOf([&] { list->GetString("A", ""); }),
              "Persistent value with name 'A' and required type 'string' already exists as type 'integer'");
    EXPECT_EQ(list->GetInteger("a", 7), 7);  // names are case-sensitive
    EXPECT_EQ(list->GetInteger("A", 7), 1);
    // Integer and cardinal are the exception to the kind check: an integer member can be read as a
    // cardinal with the same 32 bits, so -1 becomes 2^32 - 1 = 4294967295. A string member is
    // still refused, as shown below.
    EXPECT_EQ(list->GetCardinal("minus", 0), 4294967295u);
    EXPECT_EQ(MessageOf([&] { list->SetString("A", "x"); }),
              "Persistent value with name 'A' and type 'string' already exists as type 'integer'");
    // SetString words its error with "type", the other setters with "required type"; the messages
    // are compared whole, so the difference matters.
    EXPECT_EQ(MessageOf([&] { list->SetDouble("A", 1); }),
              "Persistent value with name 'A' and required type 'double' already exists as type 'integer'");
    list->SetString("S", "text");
    EXPECT_EQ(MessageOf([&] { list->GetCardinal("S", 0); }),
              "Persistent value with name 'S' and required type 'cardinal' already exists as type 'string'");

    // Defaults that are not arguments.
    EXPECT_FALSE(list->GetMemory("none"));
    EXPECT_EQ(list->GetGuid("none"), TGUID{});
    EXPECT_EQ(list->GetPoint("none"), TPoint{});
    EXPECT_EQ(list->GetDPoint("none"), TDPoint{});
    EXPECT_EQ(list->GetRect("none"), TRect{});
    // Handle and size start with values other than the defaults, so the checks prove that both are
    // written even when the name is missing.
    HGLOBAL handle = reinterpret_cast<HGLOBAL>(1);
    int32_t size = 9;
    list->GetHandle("none", handle, false, size);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(size, 0);
}

TEST_P(BothOrders, EveryKindSetsAndGetsByNameAndIndex)
{
    IntfPtr<IPersistentValues> list = NewList(GetParam());
    const TGUID guid = TGUID::Literal("{11111111-2222-3333-4444-555555555555}");
    IntfPtr<IHvxMemory> block = MakeIntf<THvxMemoryRtl>();
    list->SetBoolean("bool", true);
    list->SetMemory("memory", block.get());
    list->SetCardinal("cardinal", 4000000000u);
    list->SetDateTime("datetime", 45000.5);
    list->SetDouble("double", 0.25);
    list->SetExtended("extended", -3.5);
    list->SetGuid("guid", guid);
    list->SetInt64("int64", -(int64_t(1) << 50));
    list->SetPoint("point", TPoint{1, 2});
    list->SetDPoint("dpoint", TDPoint{0.5, 1.5});
    list->SetRect("rect", TRect{1, 2, 3, 4});
    list->SetInteger("integer", 42);
    list->SetString("string", "hello");
    // Setting an unknown name adds a member, so 13 different names give 13 members.
    ASSERT_EQ(list->GetCount(), 13);

    EXPECT_TRUE(list->GetBoolean("bool", false));
    // The same object comes back, not a copy of it: the list keeps a reference to the block.
    EXPECT_EQ(list->GetMemory("memory"), block);
    EXPECT_EQ(list->GetCardinal("cardinal", 0), 4000000000u);
    // 45000.5, like the other fractions used here, is exact in binary, so plain equality is
    // enough.
    EXPECT_EQ(list->GetDateTime("datetime", 0), 45000.5);
    EXPECT_EQ(list->GetDouble("double", 0), 0.25);
    EXPECT_EQ(list->GetExtended("extended", 0), -3.5);
    EXPECT_EQ(list->GetGuid("guid"), guid);
    EXPECT_EQ(list->GetInt64("int64", 0), -(int64_t(1) << 50));
    EXPECT_EQ(list->GetPoint("point"), (TPoint{1, 2}));
    EXPECT_EQ(list->GetDPoint("dpoint"), (TDPoint{0.5, 1.5}));
    EXPECT_EQ(list->GetRect("rect"), (TRect{1, 2, 3, 4}));
    EXPECT_EQ(list->GetInteger("integer", 0), 42);
    EXPECT_EQ(list->GetString("string", ""), "hello");

    // Setting again changes the member in place.
    list->SetInteger("integer", 43);
    // Null empties the memory member but does not remove it, which is why the count stays at 13.
    list->SetMemory("memory", nullptr);
    EXPECT_EQ(list->GetCount(), 13);
    EXPECT_EQ(list->GetInteger("integer", 0), 43);
    EXPECT_FALSE(list->GetMemory("memory"));

    // The position depends on the sort mode of this run, so it is looked up and not written as a
    // number.
    int32_t index = -1;
    ASSERT_TRUE(list->FindIndex("integer", index, false, nullptr, IPersistentInteger::IID, "integer"));
    EXPECT_EQ(list->GetIntegerAt(index, 0), 43);
    // Asking for the general interface with an empty type name accepts a member of any kind;
    // naming a specific interface also checks the kind.
    ASSERT_TRUE(list->FindIndex("string", index, false, nullptr, IPersistentValue::IID, ""));
    EXPECT_EQ(list->GetStringAt(index, ""), "hello");
    EXPECT_EQ(MessageOf([&] { list->GetIntegerAt(index, 0); }),
              "Value with index " + std::to_string(index) + " and expected type 'integer' already exists as type 'string'");
    // With 13 members the last index is 12, so 13 is the first one outside.
    EXPECT_EQ(MessageOf([&] { list->GetIntegerAt(13, 0); }), "Persistent value index out of bounds: 13");
    EXPECT_EQ(MessageOf([&] { list->GetBooleanAt(-1, false); }), "Persistent value index out of bounds: -1");
    // A wrong kind counts as not found while the third argument is false. With true the same call
    // raises the error checked next.
    EXPECT_FALSE(list->FindIndex("string", index, false, nullptr, IPersistentInteger::IID, "integer"));
    EXPECT_EQ(MessageOf([&] { list->FindIndex("string", index, true, nullptr, IPersistentInteger::IID, "integer"); }),
              "Persistent value with name 'string' and type 'integer' already exists as type 'string'");
}

TEST(PersistentValues, IndexAccessOnMemoryHandlesAndEmptySlots)
{
    IntfPtr<IPersistentValues> list = NewList(false);
    IntfPtr<IHvxMemoryIpp> image = THvxMemoryIpp::CreateAllocatedWH(1, 2, 2);
    list->AddMemoryItem(image.get());
    list->InsertValue(1, nullptr);  // an empty slot
    // Both sides are compared as IHvxMemory pointers, since the image is held through a different
    // interface type.
    EXPECT_EQ(list->GetMemoryAt(0).get(), static_cast<IHvxMemory*>(image.get()));
    EXPECT_EQ(MessageOf([&] { list->GetMemoryAt(2); }), "Persistent value index out of bounds: 2");
    // An empty slot is a valid index, so typed getters return the default there and keep the error
    // for indexes outside the list.
    EXPECT_EQ(list->GetIntegerAt(1, 5), 5);
    EXPECT_EQ(list->GetGuidAt(1), TGUID{});
    // An empty slot asked for a nested list gives a new unnamed one appended at the end.
    IntfPtr<IPersistentValues> nested = list->GetValuesAt(1, false);
    // The new list goes to the end and the slot at 1 stays empty, so asking for index 1 again
    // would not find the list just made.
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetItem(2).get(), static_cast<IPersistentValue*>(nested.get()));
    EXPECT_EQ(nested->GetName(), "");
    // GetItem raises the list's own error, with different wording from the typed getters'
    // "Persistent value index out of bounds".
    EXPECT_EQ(MessageOf([&] { list->GetItem(3); }), "List index out of bounds (3)");
}

TEST_P(BothOrders, DetachedHandlesBelongToTheCaller)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    {
        // The inner scope destroys the list before the block is examined, which is what shows who
        // owns it.
        IntfPtr<IPersistentValues> list = NewList(GetParam());
        list->SetHandle("h", block, 16);
        // Setting a handle the member already holds must not release it, or the block would be
        // gone while still in use.
        list->SetHandle("h", block, 12);  // the same block: kept, size updated
        HGLOBAL got = nullptr;
        int32_t size = 0;
        list->GetHandle("h", got, false, size);
        EXPECT_EQ(got, block);
        EXPECT_EQ(size, 12);
        // The third argument detaches: this call still returns the block, and afterwards the
        // member holds null with size 0.
        list->GetHandle("h", got, true, size);
        EXPECT_EQ(got, block);
        list->GetHandle("h", got, false, size);
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(size, 0);
    }
    // 16 is the size of the allocation itself; the 12 recorded in the list described the contents
    // and never changed the block.
    EXPECT_EQ(GlobalSize(block), 16u);  // the list is gone, the block is not
    // GlobalFree returns null on success. Freeing here is the caller's duty once the handle has
    // been detached.
    EXPECT_EQ(GlobalFree(block), nullptr);
}

// --- Change tracking --------------------------------------------------------------------------

TEST_P(BothOrders, ModifiedFollowsTheListAndItsMembers)
{
    IntfPtr<IPersistentValues> list = NewList(GetParam());
    EXPECT_FALSE(list->GetModified());
    list->SetString("empty", "");
    EXPECT_FALSE(list->GetModified());  // a new string member with no text, and no mark on the list
    // The member gets its own mark because its text changed from empty to "x". GetModified reports
    // true if either the list or a member is marked.
    list->SetString("text", "x");
    EXPECT_TRUE(list->GetModified());  // through the member
    list->SetModified(false);
    list->SetBoolean("flag", false);
    EXPECT_TRUE(list->GetModified());  // a new member is added with AddValue, which marks the list

    list->SetModified(false);
    list->SetGuid("guid", TGUID{});
    list->SetModified(false);
    list->SetGuid("guid", TGUID{});  // equal, yet the list is marked
    EXPECT_TRUE(list->GetModified());

    // Clearing reaches changed members of nested lists.
    IntfPtr<IPersistentValues> nested = list->GetValues("nested", false);
    // GetValues creates "deeper" on the way, so the change lies two levels below the list whose
    // flag is cleared.
    nested->GetValues("deeper", false)->SetInteger("n", 1);
    EXPECT_TRUE(nested->GetModified());
    list->SetModified(false);
    EXPECT_FALSE(list->GetModified());
    EXPECT_FALSE(nested->GetModified());

    // These change the members without marking the list.
    list->Exchange(0, 1);
    // In the sorted run the swap puts "flag" first and this call drops it. That leaves empty,
    // guid, nested, text, again in name order for the lookup in Remove. Code that needs such a
    // change to be seen has to mark the list itself.
    list->Delete(0);
    list->Remove("guid");
    list->InsertValue(0, PvFactory().CreateInteger("i").get());
    EXPECT_FALSE(list->GetModified());
    list->SetModified(true);
    EXPECT_TRUE(list->GetModified());
    EXPECT_FALSE(nested->GetModified());  // true marks only the list itself
}

TEST_P(BothOrders, GetValuesAddsAMissingListAndMarks)
{
    IntfPtr<IPersistentValues> list = NewList(GetParam());
    IntfPtr<IPersistentValues> nested = list->GetValues("child", false);
    ASSERT_TRUE(nested);
    EXPECT_TRUE(list->GetModified());
    EXPECT_EQ(list->GetCount(), 1);
    // The child does not take over the sort mode of its parent, not even from a sorted one.
    EXPECT_FALSE(IsSorted(nested.get()));
    nested->SetInteger("x", 1);
    // An existing list is returned as the same object, so "x" is reachable through both pointers.
    EXPECT_EQ(list->GetValues("child", false), nested);
    // With true as second argument the existing list is emptied before it is returned, so "x" is
    // gone.
    EXPECT_EQ(list->GetValues("child", true)->GetCount(), 0);
    list->SetInteger("number", 1);
    EXPECT_EQ(MessageOf([&] { list->GetValues("number", false); }),
              "Persistent value with name 'number' and required type 'values' already exists as type 'integer'");
}

// --- Sorted lists -----------------------------------------------------------------------------

TEST(PersistentValues, SortedListsUseTheLinguisticOrder)
{
    IntfPtr<IPersistentValues> list = NewList(false);
    for (const char* name : {"b", "a", "C"}) list->AddInteger(name, 0);
    // Turning sorting on orders the members already present; they were added as b, a, C.
    Supports<ISortablePersistentValues>(list)->SetSorted(true);
    EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"a", "b", "C"}));  // byte order would put C first

    IntfPtr<IPersistentValues> sorted = NewList(true);
    for (const char* name : {"f", "E", "e", "é", "Z", "10", "9", "a-b", "ab", "ä"}) sorted->AddInteger(name, 0);
    // Digits compare as text, so "10" precedes "9". Accents, hyphens and case count only after the
    // letters: "ä" is first taken as "a" and so precedes "a-b" and "ab", and "e", "E", "é" stay
    // together ahead of "f".
    EXPECT_EQ(Names(sorted.get()),
              (std::vector<std::string>{"10", "9", "ä", "a-b", "ab", "e", "E", "é", "f", "Z"}));
    // Every name is found again, and only by its exact bytes.
    for (const std::string& name : Names(sorted.get())) EXPECT_TRUE(sorted->HasValue(name)) << name;
    EXPECT_FALSE(sorted->HasValue("A"));
    EXPECT_FALSE(sorted->HasValue("e\xCC\x81"));  // "é" decomposed is another name

    // SetSorted(false) keeps the order; an unsorted list finds names by their bytes.
    Supports<ISortablePersistentValues>(sorted)->SetSorted(false);
    EXPECT_EQ(sorted->GetItem(0)->GetName(), "10");
    int32_t index = 0;
    EXPECT_FALSE(sorted->FindIndex("zz", index, false, nullptr, IPersistentValue::IID, ""));
    // In an unsorted list an absent name has no place, so the index is -1. A sorted list reports
    // the position where the name would go.
    EXPECT_EQ(index, -1);
}

TEST(PersistentValues, CompareValueNamesIsATotalOrder)
{
    EXPECT_LT(CompareValueNames("a", "b"), 0);
    // Case decides only between names with the same letters: a, A, b is the order, with the lower
    // case first.
    EXPECT_LT(CompareValueNames("a", "A"), 0);
    EXPECT_LT(CompareValueNames("A", "b"), 0);
    EXPECT_GT(CompareValueNames("b", "A"), 0);
    EXPECT_EQ(CompareValueNames("x", "x"), 0);
    // Names that collate alike (ignorable characters, broken UTF-8) still differ.
    EXPECT_NE(CompareValueNames("ab", "a\x01" "b"), 0);
    EXPECT_NE(CompareValueNames("\xFF", "\xFE"), 0);
    // Swapping the arguments must swap the sign, or sorting and searching could disagree. The
    // literal is split because "\x01b" would be read as one hexadecimal escape that includes the
    // b.
    EXPECT_EQ(CompareValueNames("a\x01" "b", "ab"), -CompareValueNames("ab", "a\x01" "b"));
}

TEST(PersistentValues, DuplicateNamesInASortedList)
{
    IntfPtr<IPersistentValues> list = NewList(true);
    list->AddInteger("m", 0);
    IntfPtr<IPersistentInteger> first = list->AddInteger("x", 1);
    // The adders accept a name that already exists, where SetInteger would have changed the first
    // "x" in place.
    IntfPtr<IPersistentInteger> second = list->AddInteger("x", 2);
    list->AddInteger("a", 0);
    ASSERT_EQ(Names(list.get()), (std::vector<std::string>{"a", "m", "x", "x"}));
    EXPECT_EQ(list->IndexOfValue(second.get()) + 1, list->IndexOfValue(first.get()));  // the later before the earlier
    // Removes one member per call, not every member of that name, so two calls are needed to get
    // rid of "x".
    list->Remove("x");
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_TRUE(list->HasValue("x"));
    list->Remove("x");
    EXPECT_FALSE(list->HasValue("x"));
    list->Remove("x");  // absent: nothing
    EXPECT_EQ(list->GetCount(), 2);
}

TEST(PersistentValues, SortedLookupAgreesWithALinearSearchOnManyNames)
{
    // A fixed seed with a generator whose sequence the standard defines gives the same 2000 names
    // on each run.
    std::mt19937 random(7);
    const std::string alphabet = "aAbBcCzZ0-_ \xC3\xA4";
    IntfPtr<IPersistentValues> sorted = NewList(true);
    IntfPtr<IPersistentValues> unsorted = NewList(false);
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        std::string name;
        const int length = 1 + int(random() % 5);
        for (int k = 0; k < length; ++k) {
            // The last byte of the alphabet is left out of the draw, because it is the second half
            // of "ä". It is appended only after its first half, so the names remain valid UTF-8.
            const size_t c = random() % (alphabet.size() - 1);
            name += alphabet[c];
            if (alphabet[c] == '\xC3') name += '\xA4';
        }
        names.push_back(name);
        sorted->AddInteger(name, i);
        unsorted->AddInteger(name, i);
    }
    const std::vector<std::string> order = Names(sorted.get());
    // The comparison is strict, so equal neighbours pass. Duplicates are certain here: many of the
    // 2000 names have one character, drawn from 13 choices.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(),
                               [](const std::string& a, const std::string& b) { return CompareValueNames(a, b) < 0; }));
    Supports<ISortablePersistentValues>(unsorted)->SetSorted(true);
    // Names alone are compared, so the two lists may differ in the order of members that share a
    // name.
    EXPECT_EQ(Names(unsorted.get()), order);  // sorting and inserting agree
    for (const std::string& name : names) {
        IntfPtr<IPersistentValue> found;
        ASSERT_TRUE(sorted->FindValue(name, found)) << name;
        EXPECT_EQ(found->GetName(), name);
    }
    // A name that is absent reports where it belongs.
    int32_t index = -1;
    EXPECT_FALSE(sorted->FindIndex("zzzzzzz", index, false, nullptr, IPersistentValue::IID, ""));
    // Names have at most five characters, so seven times "z" comes after all of them and the place
    // reported is the end.
    EXPECT_EQ(index, sorted->GetCount());
}

TEST(PersistentValues, SetStringInsertsAtTheSortedPlaceWithoutMarkingTheList)
{
    IntfPtr<IPersistentValues> list = NewList(true);
    list->AddInteger("a", 0);
    list->AddInteger("c", 0);
    list->SetModified(false);
    // The new string is placed between "a" and "c" but leaves the list unmarked, unlike the other
    // setters, which add through AddValue.
    list->SetString("b", "");
    // A member set under an empty name ends up behind "c", hence index 3 in the Delete below.
    list->SetString("", "unnamed");
    EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"a", "b", "c", ""}));
    EXPECT_TRUE(list->GetModified());  // through the unnamed member's text, not the list's flag
    list->Delete(3);
    EXPECT_FALSE(list->GetModified());
}

// --- Copies -----------------------------------------------------------------------------------

TEST(PersistentValues, AssignCopiesDeeplyExportToShares)
{
    IntfPtr<IPersistentValues> source = NewList(true, "source");
    source->SetInteger("b", 2);
    source->SetInteger("a", 1);
    IntfPtr<IPersistentValues> nested = source->GetValues("nested", false);
    nested->SetString("s", "text");
    IntfPtr<IHvxMemoryRtl> block = THvxMemoryRtl::Create();
    block->Allocate(3);
    source->SetMemory("m", block.get());

    IntfPtr<IPersistentValues> deep = NewList(false, "deep");
    deep->AddInteger("old", 0);
    // The target's old member goes and its sort mode becomes that of the source, while with false
    // as second argument it keeps its own name.
    deep->Assign(source.get(), false);
    EXPECT_EQ(deep->GetName(), "deep");
    EXPECT_TRUE(IsSorted(deep.get()));
    EXPECT_EQ(Names(deep.get()), Names(source.get()));
    for (int32_t i = 0; i < deep->GetCount(); ++i) {
        // Different pointers show that members were copied; equal text for the same index shows
        // that content and order came along.
        EXPECT_NE(deep->GetItem(i).get(), source->GetItem(i).get());
        EXPECT_EQ(deep->GetItem(i)->GetAsString(), source->GetItem(i)->GetAsString());
    }
    IntfPtr<IPersistentValues> nestedCopy = deep->GetValues("nested", false);
    EXPECT_NE(nestedCopy, nested);
    EXPECT_EQ(nestedCopy->GetString("s", ""), "text");
    // Changing the copy and then reading the source proves that nested lists are copied too, not
    // shared.
    nestedCopy->SetString("s", "changed");
    EXPECT_EQ(nested->GetString("s", ""), "text");
    EXPECT_NE(deep->GetMemory("m").get(), static_cast<IHvxMemory*>(block.get()));
    EXPECT_EQ(deep->GetMemory("m")->GetSize(), 3);

    // Clone returns a general value, so the list interface has to be asked for. Unlike Assign with
    // false, it takes over the name.
    IntfPtr<IPersistentValues> cloned = Supports<IPersistentValues>(source->Clone());
    EXPECT_EQ(cloned->GetName(), "source");
    EXPECT_TRUE(IsSorted(cloned.get()));
    EXPECT_NE(cloned->GetValues("nested", false), nested);

    IntfPtr<IPersistentValues> shallow = NewList(false, "shallow");
    shallow->AddInteger("old", 0);
    source->ExportTo(shallow.get());
    EXPECT_TRUE(IsSorted(shallow.get()));
    ASSERT_EQ(shallow->GetCount(), source->GetCount());
    for (int32_t i = 0; i < shallow->GetCount(); ++i) EXPECT_EQ(shallow->GetItem(i).get(), source->GetItem(i).get());
    // Both lists hold the same member object, so setting "a" through one is seen through the
    // other.
    shallow->SetInteger("a", 100);
    EXPECT_EQ(source->GetInteger("a", 0), 100);

    // Exporting into itself keeps the members; assigning itself changes nothing.
    source->ExportTo(source.get());
    // Target and source are the same list here, so emptying the target before taking the members
    // would lose all four: a, b, nested and m.
    EXPECT_EQ(source->GetCount(), 4);
    source->Assign(source.get(), true);
    EXPECT_EQ(source->GetCount(), 4);
    // No source empties; another kind is refused.
    deep->Assign(nullptr, false);
    EXPECT_EQ(deep->GetCount(), 0);
    EXPECT_EQ(MessageOf([&] { deep->Assign(PvFactory().CreateInteger("i").get(), false); }),
              "Unable to assign a 'integer' to a 'values' value");
}

// --- Member operations ------------------------------------------------------------------------

TEST(PersistentValues, InsertReplaceExchangeAndBadIndexes)
{
    IntfPtr<IPersistentValues> list = NewList(true);
    list->AddInteger("b", 1);
    list->AddInteger("d", 2);
    // Wrapping the raw pointer takes a second reference before the temporary one ends with this
    // statement, so the value stays alive.
    IntfPtr<IPersistentValue> z = PvFactory().CreateInteger("").get();
    list->InsertNamedValue(0, "z", z.get());  // at the index, whatever the order
    EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"z", "b", "d"}));
    EXPECT_EQ(list->IndexOfValue(z.get()), 0);
    // The search is for the object, not the name: another integer called "b" is not in the list.
    EXPECT_EQ(list->IndexOfValue(PvFactory().CreateInteger("b").get()), -1);

    list->Exchange(0, 2);
    EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"d", "b", "z"}));

    IntfPtr<IPersistentValue> replacement = PvFactory().CreateString("").get();
    list->SetModified(false);
    // The new value takes over the name "b" and the place of the old member, even though its kind
    // changes from integer to string. The list is marked as changed.
    list->ReplaceValue("b", replacement.get());
    EXPECT_EQ(replacement->GetName(), "b");
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetString("b", "?"), "");
    EXPECT_TRUE(list->GetModified());

    // With three members index 3 is outside for reading and exchanging, but still valid for
    // inserting, where it means the end. Inserting therefore fails from 4 on.
    for (auto bad : std::vector<std::function<void()>>{
             [&] { list->GetItem(3); }, [&] { list->Delete(-1); }, [&] { list->Exchange(0, 3); },
             [&] { list->InsertValue(4, nullptr); }}) {
        EXPECT_THROW(bad(), EListError);
    }
    EXPECT_EQ(MessageOf([&] { list->Delete(7); }), "List index out of bounds (7)");
    // Failed calls must leave the members as they were.
    EXPECT_EQ(list->GetCount(), 3);
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);
}

TEST(PersistentValues, AddersMakeNamedAndUnnamedValues)
{
    IntfPtr<IPersistentValues> list = NewList(false);
    EXPECT_EQ(list->AddIntegerItem(5)->GetName(), "");
    EXPECT_EQ(list->AddString("s", "v")->GetValue(), "v");
    EXPECT_EQ(list->AddCardinalItem(7)->GetValue(), 7u);
    EXPECT_EQ(list->AddValues("v")->GetCount(), 0);
    IntfPtr<IPersistentHandle> handle = list->AddHandleItem(GlobalAlloc(GMEM_MOVEABLE, 4), 4);
    EXPECT_EQ(handle->GetDataSize(), 4);
    EXPECT_EQ(list->GetCount(), 5);
    // Integer 4, text "v" 1, cardinal 4, empty list 0 and handle 4 add up to 13. Names, type codes
    // and length fields are not counted.
    EXPECT_EQ(list->GetDataSize(), 4 + 1 + 4 + 0 + 4);
    EXPECT_EQ(list->GetAsString(), "");
    EXPECT_EQ(list->GetIntegerAt(0, 0), 5);
}

TEST(PersistentValues, SingleOperationsAreSerialised)
{
    IntfPtr<IPersistentValues> list = NewList(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&list, t] {
            for (int i = 0; i < 500; ++i) {
                // Adding to a sorted list means finding the place and inserting there; if another
                // thread got in between, members could be lost or out of order. Just single calls
                // are covered here, not sequences of them.
                list->AddInteger("n" + std::to_string(t) + "_" + std::to_string(i), i);
                (void)list->GetCount();
                (void)list->HasValue("n0_0");
            }
        });
    // All threads must end before the list is read, and before it goes out of scope, since they
    // hold it by reference.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(list->GetCount(), 2000);
    // Looks up each thread's last name; the default of -1 cannot be mistaken for a stored value.
    for (int t = 0; t < 4; ++t) EXPECT_EQ(list->GetInteger("n" + std::to_string(t) + "_499", -1), 499);
}

}  // namespace
}  // namespace orbenta
