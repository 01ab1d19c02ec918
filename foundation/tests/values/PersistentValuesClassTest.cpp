// Facades over persistent-value lists: attaching, copying and moving lists, and the data-version
// stamp that stored lists carry and that is checked when they are attached.
#include "foundation/values/PersistentValuesClass.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/values/PersistentValues.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

constexpr int32_t kV1_100 = 0x10064;  // 65636
constexpr int32_t kV1_101 = 0x10065;  // 65637
constexpr int32_t kV1_102 = 0x10066;
constexpr int32_t kV2_101 = 0x20065;  // 131173

// Counts the hooks and records the minor version the upgrade saw.
class TRecord : public TPersistentValuesClass {
public:
    explicit TRecord(bool versioned) : TPersistentValuesClass(versioned) {}
    int Changes = 0;
    int Upgrades = 0;
    uint16_t MinorSeenByUpgrade = 0;

protected:
    // Runs on attach, release and reset, and on the target of a move or assign, so tests compare
    // this count to prove the hook ran exactly once per operation.
    void ValuesChanged() override { ++Changes; }
    void UpgradeData() override
    {
        ++Upgrades;
        // Reads the stamp while the hook is still running, which is what shows whether the upgrade
        // comes before or after the stamp is raised.
        MinorSeenByUpgrade = GetMinorVersion();
    }
};

class TSortedRecord : public TSortedPersistentValuesClass {
public:
    explicit TSortedRecord(bool versioned) : TSortedPersistentValuesClass(versioned) {}
};

// A record with a sub-object on its nested list "Part", attached as the base's hook prescribes.
class TPart : public TPersistentValuesClass {
public:
    explicit TPart(bool versioned) : TPersistentValuesClass(versioned) {}
    int32_t Size() { return Values()->GetInteger("Size", 0); }
    void SetSize(int32_t size) { Values()->SetInteger("Size", size); }
};

class TWhole : public TPersistentValuesClass {
public:
    // The part is built unversioned: it lives inside the whole's list, whose own stamp covers it,
    // so its nested list never gets a "Version" member.
    explicit TWhole(bool versioned) : TPersistentValuesClass(versioned), Part(false) {}
    TPart Part;

protected:
    // Keeps the part in step with the whole. GetValues adds the nested list when it is missing, so
    // a fresh whole has a usable part at once. The release branch matters just as much: without it
    // the part would go on reading and writing the list that the whole has let go.
    void ValuesChanged() override
    {
        if (Values())
            Part.SetValues(Values()->GetValues("Part", false).get(), false);
        else
            Part.ReleaseValues();
    }
};

class PersistentValuesClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program version is global state, so it is saved here and put back in TearDown.
        // Pinning it to 1.101 fixes the "instead of 1" and "instead of 101" parts of the expected
        // messages.
        saved_ = ProgramDataVersion();
        SetProgramDataVersion(1, 101);
    }
    void TearDown() override { SetProgramDataVersion(saved_.Major, saved_.Minor); }

    // Builds a list as if loaded from storage. With no version given it has no "Version" member at
    // all, which the check treats differently from a stamp of 0. The "Data" member lets a test see
    // that checking leaves other content alone.
    static IntfPtr<IPersistentValues> ListWithVersion(std::optional<int32_t> version)
    {
        IntfPtr<IPersistentValues> list = PvFactory().CreateValues("Stored");
        list->AddString("Data", "kept");
        if (version) list->SetInteger("Version", *version);
        return list;
    }

    TMessageBoxRecorder boxes_;

private:
    TDataVersion saved_;
};

// Pairs a box's kind with its text; the defaulted comparison lets whole vectors of them be
// compared with EXPECT_EQ, so order and number of boxes are checked too.
struct Shown {
    TMsgDlgType type;
    std::string text;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> ShownBoxes(const TMessageBoxRecorder& boxes)
{
    std::vector<Shown> shown;
    for (const TMessageDlgRequest& box : boxes.Boxes()) shown.push_back({box.DlgType, box.Text});
    return shown;
}

// --- The version check ------------------------------------------------------------------------

TEST_F(PersistentValuesClassTest, VersionCheckTable)
{
    // Major version 0 is what an unstamped list reports when the check is not forced, hence the 0
    // in a message about a list that holds no number.
    const std::string wrong0 = "Data of object of type 'TRecord' has wrong version (Major version 0 instead of 1)";
    const std::string wrong2 = "Data of object of type 'TRecord' has wrong version (Major version 2 instead of 1)";
    const std::string higher = "Data of object of type 'TRecord' has higher minor version (102 instead of 101)";
    const std::string kindWarning =
        "Checking data of object 'TRecord': Persistent value with name 'Version' and required type 'integer' "
        "already exists as type 'string'";
    using T = TMsgDlgType;
    // One case of the check: how the list is prepared, the three switches, and everything
    // observable afterwards. A row with a non-empty raised text has its result ignored, since the
    // call never returns.
    struct Row {
        const char* what;
        std::function<void(IPersistentValues&)> stored;
        bool versioned, force, raise;
        bool result;              // when nothing is raised
        std::string raised;       // empty: no exception
        std::vector<Shown> shown;
        std::optional<int32_t> versionAfter;  // none: no "Version" member
        int upgrades;
    };
    // Returns a function that writes the given stamp, so each row can carry its preparation as a
    // value; the number is captured by copy because the outer call has ended when the row runs.
    auto stamp = [](int32_t v) { return [v](IPersistentValues& l) { l.SetInteger("Version", v); }; };
    auto none = [](IPersistentValues&) {};
    auto asText = [](IPersistentValues& l) { l.SetString("Version", "1.101"); };
    // Example: stamp 0x10064 splits into major 1 and minor 100; the major matches and 100 is below
    // 101, so the upgrade hook runs once and the list ends at 0x10065. With -1 the upper half is
    // 0xFFFF, reported as 65535 and not as a negative number. A "Version" of the wrong kind is
    // removed even when the check then fails, which is why that row expects no member afterwards.
    const Row rows[] = {
        {"current version", stamp(kV1_101), true, true, true, true, "", {}, kV1_101, 1},
        {"older minor is raised", stamp(kV1_100), true, false, true, true, "", {}, kV1_101, 1},
        {"minor 0 is raised", stamp(0x10000), true, true, true, true, "", {}, kV1_101, 1},
        {"unstamped with force counts as 1.100", none, true, true, true, true, "", {}, kV1_101, 1},
        {"unstamped without force raises", none, true, false, true, false, wrong0, {}, std::nullopt, 0},
        {"unstamped without force shows the error", none, true, false, false, false, "", {{T::mtError, wrong0}},
         std::nullopt, 0},
        {"other major raises", stamp(kV2_101), true, true, true, false, wrong2, {}, kV2_101, 0},
        {"other major shows the error", stamp(kV2_101), true, true, false, false, "", {{T::mtError, wrong2}}, kV2_101,
         0},
        {"all bits set is major 65535", stamp(-1), true, true, true, false,
         "Data of object of type 'TRecord' has wrong version (Major version 65535 instead of 1)", {}, -1, 0},
        // A newer build's stamp is kept, never lowered to this build's.
        {"higher minor warns and keeps its stamp", stamp(kV1_102), true, true, true, true, "",
         {{T::mtWarning, higher}}, kV1_102, 1},
        {"version of another kind is dropped", asText, true, true, true, true, "", {{T::mtWarning, kindWarning}},
         kV1_101, 1},
        {"version of another kind, then no force", asText, true, false, false, false, "",
         {{T::mtWarning, kindWarning}, {T::mtError, wrong0}}, std::nullopt, 0},
        // A sub-object: unstamped always counts as 1.100, and nothing is upgraded or stamped.
        {"sub-object unstamped", none, false, false, true, true, "", {}, std::nullopt, 0},
        {"sub-object higher minor", stamp(kV1_102), false, false, true, true, "", {{T::mtWarning, higher}}, kV1_102, 0},
        {"sub-object older minor", stamp(kV1_100), false, true, true, true, "", {}, kV1_100, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A recorder per row keeps boxes of one case from being counted in the next.
        TMessageBoxRecorder boxes;
        IntfPtr<IPersistentValues> list = ListWithVersion(std::nullopt);
        r.stored(*list);
        TRecord record(r.versioned);
        // Attached without a check, so the explicit CheckVersion call below is the first and sole
        // one and its switches are really the ones under test.
        record.SetValues(list.get(), false);
        if (r.raised.empty()) {
            EXPECT_EQ(record.CheckVersion(r.force, r.raise), r.result);
        } else {
            EXPECT_EQ(MessageOf([&] { record.CheckVersion(r.force, r.raise); }), r.raised);
        }
        EXPECT_EQ(ShownBoxes(boxes), r.shown);
        IntfPtr<IPersistentValue> version;
        // FindValue is used because GetInteger with a default could not tell a missing stamp from
        // one that equals the default.
        list->FindValue("Version", version);
        if (r.versionAfter) {
            ASSERT_TRUE(version);
            EXPECT_EQ(version->GetValueType(), VALTYPE_INTEGER);
            EXPECT_EQ(list->GetInteger("Version", 0), *r.versionAfter);
        } else {
            EXPECT_FALSE(version);
        }
        EXPECT_EQ(record.Upgrades, r.upgrades);
        // Holds for failing rows as well: a rejected list keeps its data.
        EXPECT_EQ(list->GetString("Data", ""), "kept");
    }
}

TEST_F(PersistentValuesClassTest, UpgradeSeesTheStoredMinorVersionBeforeItIsRaised)
{
    IntfPtr<IPersistentValues> list = ListWithVersion(std::nullopt);
    // The arguments ask for a check and for a versioned object; the check is forced, so the
    // unstamped list is accepted as 1.100 instead of being refused.
    auto record = TPersistentValuesClass::CreateFrom<TRecord>(list.get(), true, true);
    EXPECT_EQ(record->Upgrades, 1);
    EXPECT_EQ(record->MinorSeenByUpgrade, 100);
    EXPECT_EQ(record->GetMinorVersion(), 101);
    // A second check finds nothing older left: the stamp stays, the hook runs again harmlessly.
    record->CheckVersion(true, true);
    // The hook is not limited to older data: it runs again on a current list and now sees 101, so
    // an override must cope with being called on data it has already upgraded.
    EXPECT_EQ(record->MinorSeenByUpgrade, 101);
    EXPECT_EQ(list->GetInteger("Version", 0), kV1_101);
}

TEST_F(PersistentValuesClassTest, WithoutAListTheCheckFailsAsAWrongMajorVersion)
{
    TRecord record(true);
    // Force helps an unstamped list but not a missing one: with nothing to read, the major version
    // stays 0 and the check fails.
    EXPECT_EQ(MessageOf([&] { record.CheckVersion(true, true); }),
              "Data of object of type 'TRecord' has wrong version (Major version 0 instead of 1)");
    EXPECT_FALSE(record.CheckVersion(true, false));
    // One box for two failures: the raising call reports through its exception alone, the other
    // through the box alone.
    EXPECT_EQ(boxes_.Count(), 1u);
}

TEST_F(PersistentValuesClassTest, CheckDataVersionOnItsOwn)
{
    EXPECT_TRUE(CheckDataVersion("TThing", 1, 101, true));
    // An older minor version passes silently here; this function compares numbers and leaves
    // upgrading to the object.
    EXPECT_TRUE(CheckDataVersion("TThing", 1, 0, true));
    EXPECT_EQ(boxes_.Count(), 0u);
    // A higher minor version is a warning, so the result is still true. The box it shows is the
    // single one counted at the end, as the wrong major below raises without showing any.
    EXPECT_TRUE(CheckDataVersion("TThing", 1, 65535, true));
    EXPECT_EQ(MessageOf([] { CheckDataVersion("TThing", 3, 101, true); }),
              "Data of object of type 'TThing' has wrong version (Major version 3 instead of 1)");
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].Text, "Data of object of type 'TThing' has higher minor version (65535 instead of 101)");
}

// --- Creation ---------------------------------------------------------------------------------

TEST_F(PersistentValuesClassTest, CreateNewNamesTheListAfterTheClassAndStamps)
{
    auto record = TPersistentValuesClass::CreateNew<TRecord>(true);
    ASSERT_TRUE(record->Values());
    EXPECT_EQ(record->Values()->GetName(), "TRecord");
    EXPECT_EQ(record->Values()->GetInteger("Version", 0), kV1_101);
    EXPECT_EQ(record->Changes, 1);
    // A new list is stamped with the current version directly, so there is no old data and the
    // upgrade hook is not run.
    EXPECT_EQ(record->Upgrades, 0);

    auto sub = TPersistentValuesClass::CreateNew<TRecord>(false);
    EXPECT_FALSE(sub->Values()->HasValue("Version"));
    EXPECT_EQ(sub->GetMajorVersion(), 0);
    EXPECT_EQ(sub->GetMinorVersion(), 0);
}

TEST_F(PersistentValuesClassTest, CreateFromSharesTheListAndChecksOnRequest)
{
    // A stamp of 2.101 differs in the major version, which no force can bridge.
    IntfPtr<IPersistentValues> newer = ListWithVersion(kV2_101);
    EXPECT_EQ(MessageOf([&] { TPersistentValuesClass::CreateFrom<TRecord>(newer.get(), true, true); }),
              "Data of object of type 'TRecord' has wrong version (Major version 2 instead of 1)");

    // Without the check the list is taken as it is.
    auto unchecked = TPersistentValuesClass::CreateFrom<TRecord>(newer.get(), false, true);
    // Comparing pointers shows that the object works on the caller's list itself, so changes
    // through either are seen by both.
    EXPECT_EQ(unchecked->Values().get(), newer.get());
    EXPECT_EQ(unchecked->GetMajorVersion(), 2);
    EXPECT_EQ(unchecked->Changes, 1);

    // With no list the requested check is skipped rather than failing as a direct CheckVersion
    // would, yet the hook still runs once.
    auto none = TPersistentValuesClass::CreateFrom<TRecord>(nullptr, true, true);
    EXPECT_FALSE(none->Values());
    EXPECT_EQ(none->Changes, 1);
    EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(PersistentValuesClassTest, SetValuesChecksWithForceAndRaise)
{
    TRecord record(true);
    IntfPtr<IPersistentValues> unstamped = ListWithVersion(std::nullopt);
    record.SetValues(unstamped.get(), true);
    EXPECT_EQ(unstamped->GetInteger("Version", 0), kV1_101);
    IntfPtr<IPersistentValues> newer = ListWithVersion(kV2_101);
    // The second argument asks for a check that forces and raises: the unstamped list above was
    // stamped, and this one throws.
    EXPECT_THROW(record.SetValues(newer.get(), true), Exception);
    // The list is attached before it is checked.
    EXPECT_EQ(record.Values().get(), newer.get());
    // Both attachments ran the hook, including the one whose check threw, so a caller that catches
    // the exception still holds an object bound to the rejected list.
    EXPECT_EQ(record.Changes, 2);
}

// --- Version access ---------------------------------------------------------------------------

TEST_F(PersistentValuesClassTest, VersionAccessOnVersionedAndSubObjects)
{
    IntfPtr<IPersistentValues> list = ListWithVersion(kV1_102);
    TRecord record(true);
    record.SetValues(list.get(), false);
    uint16_t major = 0, minor = 0;
    record.GetVersion(major, minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 102);
    // Replaces the lower half and keeps the major version: 0x10066 becomes 0x10007.
    record.SetMinorVersion(7);
    EXPECT_EQ(list->GetInteger("Version", 0), 0x10007);
    // The largest minor version fills the lower half without spilling into the major: 3 * 65536 +
    // 65535 = 0x3FFFF.
    record.SetVersion(3, 65535);
    EXPECT_EQ(list->GetInteger("Version", 0), int32_t(0x3FFFF));
    // Without a stamp, the getters of a versioned object answer 1.100, the same version that a
    // forced check assumes.
    list->Remove("Version");
    EXPECT_EQ(record.GetMajorVersion(), 1);
    EXPECT_EQ(record.GetMinorVersion(), 100);

    // A sub-object answers 0.0 whatever its list holds and writes nothing.
    IntfPtr<IPersistentValues> subList = ListWithVersion(kV1_102);
    TRecord sub(false);
    sub.SetValues(subList.get(), false);
    sub.GetVersion(major, minor);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
    // Neither call may touch the list; the stamp of 1.102 is expected unchanged below.
    sub.SetVersion(5, 5);
    sub.StoreVersion();
    EXPECT_EQ(subList->GetInteger("Version", 0), kV1_102);

    TRecord detached(true);
    detached.GetVersion(major, minor);
    EXPECT_EQ(major, 0);
    detached.SetVersion(1, 1);  // no list: nothing happens
}

// --- Attaching, copying, moving ---------------------------------------------------------------

TEST_F(PersistentValuesClassTest, ReleaseAndResetRunTheHook)
{
    auto record = TPersistentValuesClass::CreateNew<TRecord>(true);
    record->Values()->SetString("Name", "x");
    // Lowering the stamp first proves that Reset writes the current version and does not carry the
    // old one over.
    record->Values()->SetInteger("Version", kV1_100);
    record->Reset();
    // The one member left is the new stamp; "Name" is gone.
    EXPECT_EQ(record->Values()->GetCount(), 1);
    EXPECT_EQ(record->Values()->GetInteger("Version", 0), kV1_101);
    EXPECT_EQ(record->Changes, 2);
    record->ReleaseValues();
    EXPECT_FALSE(record->Values());
    EXPECT_EQ(record->Changes, 3);
    record->Reset();  // without a list: only the hook
    EXPECT_EQ(record->Changes, 4);
}

TEST_F(PersistentValuesClassTest, SortedVariantSortsTheListItIsGiven)
{
    // The names are added out of order and in mixed case: a plain byte comparison would put "C"
    // before "a", so the expected a, b, C shows that sorting ignores case.
    IntfPtr<IPersistentValues> list = PvFactory().CreateValues("");
    for (const char* name : {"b", "a", "C"}) list->AddInteger(name, 1);
    // Neither checked nor versioned, so no "Version" member joins the three and shifts the
    // positions tested below.
    auto sorted = TPersistentValuesClass::CreateFrom<TSortedRecord>(list.get(), false, false);
    EXPECT_TRUE(Supports<ISortablePersistentValues>(list)->GetSorted());
    EXPECT_EQ(list->GetItem(0)->GetName(), "a");
    EXPECT_EQ(list->GetItem(1)->GetName(), "b");
    EXPECT_EQ(list->GetItem(2)->GetName(), "C");

    auto fresh = TPersistentValuesClass::CreateNew<TSortedRecord>(true);
    EXPECT_TRUE(Supports<ISortablePersistentValues>(fresh->Values())->GetSorted());
    EXPECT_EQ(fresh->Values()->GetName(), "TSortedRecord");
}

TEST_F(PersistentValuesClassTest, MoveValuesHandsOverTheVeryMembers)
{
    auto source = TPersistentValuesClass::CreateNew<TSortedRecord>(true);
    // The references are kept so that the members can be recognised by identity after the move;
    // equal copies would not be found by IndexOfValue.
    IntfPtr<IPersistentString> text = source->Values()->AddString("Text", "moved");
    IntfPtr<IPersistentValues> nested = source->Values()->AddValues("Nested");
    auto dest = TPersistentValuesClass::CreateNew<TRecord>(true);
    dest->Values()->SetString("Old", "gone");
    // Taken after the setup, since CreateNew has already run the hook once.
    const int destChanges = dest->Changes;

    source->MoveValuesTo(*dest);
    IPersistentValues& got = *dest->Values();
    EXPECT_FALSE(got.HasValue("Old"));
    EXPECT_GE(got.IndexOfValue(text.get()), 0);
    EXPECT_GE(got.IndexOfValue(nested.get()), 0);
    // The destination was created unsorted; the sorted setting travels with the members.
    EXPECT_TRUE(Supports<ISortablePersistentValues>(dest->Values())->GetSorted());
    EXPECT_EQ(dest->Changes, destChanges + 1);
    // The source is emptied and stamped again.
    ASSERT_EQ(source->Values()->GetCount(), 1);
    EXPECT_EQ(source->Values()->GetInteger("Version", 0), kV1_101);

    // A source without a list is an error, not an empty move that would clear the destination.
    TRecord listless(true);
    EXPECT_EQ(MessageOf([&] { listless.MoveValuesTo(*dest); }), "Object of type 'TRecord' has no persistent values");
}

TEST_F(PersistentValuesClassTest, AssignValuesCopiesDeeply)
{
    auto source = TPersistentValuesClass::CreateNew<TRecord>(true);
    source->Values()->AddValues("Nested")->SetInteger("N", 1);
    auto dest = TPersistentValuesClass::CreateNew<TRecord>(true);
    const int destChanges = dest->Changes;
    source->AssignTo(*dest);
    EXPECT_EQ(dest->Changes, destChanges + 1);
    EXPECT_EQ(dest->Values()->GetName(), "TRecord");
    IntfPtr<IPersistentValues> copied = dest->Values()->GetValues("Nested", false);
    EXPECT_EQ(copied->GetInteger("N", 0), 1);
    // Changing the copy and finding 1 still in the source proves that nested lists are duplicated
    // and not shared.
    copied->SetInteger("N", 2);
    EXPECT_EQ(source->Values()->GetValues("Nested", false)->GetInteger("N", 0), 1);

    // Here it is the target that lacks a list: assigning does not create one.
    TRecord listless(true);
    EXPECT_EQ(MessageOf([&] { listless.AssignValues(source->Values().get()); }),
              "Object of type 'TRecord' has no persistent values");
}

TEST_F(PersistentValuesClassTest, SubObjectsWorkOnTheParentsNestedList)
{
    auto whole = TPersistentValuesClass::CreateNew<TWhole>(true);
    // The part is already attached here, because CreateNew runs the whole's hook.
    whole->Part.SetSize(42);
    EXPECT_EQ(whole->Values()->GetValues("Part", false)->GetInteger("Size", 0), 42);
    EXPECT_FALSE(whole->Part.Values()->HasValue("Version"));

    // Attaching another list re-attaches the part to that list's nested list.
    IntfPtr<IPersistentValues> other = ListWithVersion(kV1_101);
    // This list had no "Part" yet; asking for it adds one, and the whole later attaches its part
    // to that same nested list.
    other->GetValues("Part", false)->SetInteger("Size", 7);
    whole->SetValues(other.get(), true);
    EXPECT_EQ(whole->Part.Size(), 7);
    whole->ReleaseValues();
    EXPECT_FALSE(whole->Part.Values());
}

}  // namespace
}  // namespace orbenta
