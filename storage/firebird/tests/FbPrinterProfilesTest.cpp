// Printer profiles and their slot items through the Firebird backend, on a real database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbServiceConnections.h"
#include "platform/rtl/Exceptions.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

// Profiles go in and out through the interface, while SlotRows reads the slot table directly. A
// test can thus tell a change in the database from one made only in the object it holds.
class FbPrinterProfilesTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        fb = &Open();
        profiles = connection->GetInterface<IO3DbPrinterProfilesConnection>();
        ASSERT_TRUE(profiles);
    }
    void TearDown() override
    {
        // Released before the base class cleans up, because the interface is implemented by the
        // connection.
        profiles = nullptr;
        FbBackendTest::TearDown();
    }

    static std::unique_ptr<TDbPrinterProfileItem> Item(int32_t SlotIndex, const std::string& Caption, double Left)
    {
        // The item belongs to the caller until AddItem takes it over. With the Left values 0.0 and
        // 0.25 all four edges are exact binary fractions, which lets the load test compare them
        // for equality without a tolerance.
        auto item = std::make_unique<TDbPrinterProfileItem>();
        item->SlotType = 2;
        item->Flags = 0x11;
        item->SlotIndex = SlotIndex;
        item->Caption = Caption;
        item->Parameter1 = "p1-" + Caption;
        item->Parameter2 = "";
        item->RectLeft = Left;
        item->RectTop = 0.125;
        item->RectRight = Left + 0.5;
        item->RectBottom = 0.75;
        return item;
    }
    // A profile with two slots whose captions hold text beyond ASCII.
    static TDbPrinterProfile TwoSlots()
    {
        TDbPrinterProfile profile;
        // The escapes spell out UTF-8 bytes, so the name holds both a two-byte and a three-byte
        // character.
        profile.ProfileName = "Röntgen A4 \xe2\x98\xba";
        profile.PrinterDescription = "Laser";
        profile.Orientation = 1;
        profile.AddItem(Item(0, "Oben", 0.0));
        profile.AddItem(Item(1, "Unten \xc3\x9f", 0.25));
        return profile;
    }
    // Each row becomes one string such as "12|0|Oben", holding slot ID, index and caption. Sorting
    // by SLOTINDEX makes the position in the result match the item's position in the profile.
    std::vector<std::string> SlotRows(int32_t ProfileID)
    {
        return Sql("SELECT SLOTID, SLOTINDEX, CAPTION FROM PRINTPROFDATA WHERE PROFILEID = " +
                   std::to_string(ProfileID) + " ORDER BY SLOTINDEX;");
    }

    TOb3FirebirdBaseConnection* fb = nullptr;
    IntfPtr<IO3DbPrinterProfilesConnection> profiles;
};

TEST_F(FbPrinterProfilesTest, InsertedProfileLoadsBackWithItsSlotsInOrder)
{
    TDbPrinterProfile profile = TwoSlots();
    // Inserting also writes to its argument: the profile and each of its items receive their new
    // IDs. The rest of the test depends on them, so a missing profile ID stops it here.
    profiles->InsertPrinterProfile(profile);
    ASSERT_GT(profile.ProfileID, 0);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_GT(profile.GetItem(i).ItemID, 0) << "each slot receives its ID";
        EXPECT_EQ(profile.ProfileID, profile.GetItem(i).ProfileID);
    }
    EXPECT_EQ(SlotRows(profile.ProfileID),
              (std::vector<std::string>{std::to_string(profile.GetItem(0).ItemID) + "|0|Oben",
                                        std::to_string(profile.GetItem(1).ItemID) + "|1|Unten \xc3\x9f"}));

    TDbPrinterProfile loaded;
    profiles->LoadPrinterProfile(profile.ProfileID, true, loaded);
    EXPECT_EQ(profile.ProfileName, loaded.ProfileName);
    EXPECT_EQ("Laser", loaded.PrinterDescription);
    EXPECT_EQ(1, loaded.Orientation);
    ASSERT_EQ(2, loaded.GetItemCount());
    for (int32_t i = 0; i < 2; ++i) {
        // Items are paired by position, so this also fails if the slots load in another order than
        // their index.
        const TDbPrinterProfileItem &want = profile.GetItem(i), &got = loaded.GetItem(i);
        EXPECT_EQ(want.ItemID, got.ItemID);
        EXPECT_EQ(want.Caption, got.Caption);
        EXPECT_EQ(want.Parameter1, got.Parameter1);
        EXPECT_EQ(want.SlotType, got.SlotType);
        EXPECT_EQ(want.Flags, got.Flags);
        EXPECT_EQ(want.RectLeft, got.RectLeft);
        EXPECT_EQ(want.RectRight, got.RectRight);
        EXPECT_EQ(want.RectTop, got.RectTop);
        EXPECT_EQ(want.RectBottom, got.RectBottom);
    }

    // With the flag false only the profile's own fields are read and the item list stays empty,
    // although slots exist.
    TDbPrinterProfile headerOnly;
    profiles->LoadPrinterProfile(profile.ProfileID, false, headerOnly);
    EXPECT_EQ(0, headerOnly.GetItemCount());
    EXPECT_EQ(0, fb->TransactionDepth()) << "every operation ends its level";
}

TEST_F(FbPrinterProfilesTest, UpdateReplacesSlotsOnlyWithTheItemsFlag)
{
    TDbPrinterProfile profile = TwoSlots();
    profiles->InsertPrinterProfile(profile);
    const std::vector<std::string> before = SlotRows(profile.ProfileID);

    profile.ProfileName = "Renamed";
    // The caption is changed only in the object. The update without the flag must store the new
    // name and still leave this slot row alone.
    profile.GetItem(0).Caption = "changed in memory only";
    profiles->UpdatePrinterProfile(profile, false);
    EXPECT_EQ(before, SlotRows(profile.ProfileID)) << "without the flag the slot rows stay";
    TDbPrinterProfile loaded;
    profiles->LoadPrinterProfile(profile.ProfileID, false, loaded);
    EXPECT_EQ("Renamed", loaded.ProfileName);

    // Both IDs are noted before ClearItems drops the items that hold them.
    const int32_t oldFirst = profile.GetItem(0).ItemID, oldSecond = profile.GetItem(1).ItemID;
    profile.ClearItems();
    profile.AddItem(Item(0, "A", 0.1));
    profile.AddItem(Item(1, "B", 0.2));
    profile.AddItem(Item(2, "C", 0.3));
    profiles->UpdatePrinterProfile(profile, true);
    const std::vector<std::string> after = SlotRows(profile.ProfileID);
    ASSERT_EQ(3u, after.size());
    for (int32_t i = 0; i < 3; ++i) {
        // Updating with the flag replaces the slot rows instead of editing them: even slots 0 and
        // 1, whose indexes existed before, come back under new IDs, and those IDs are written into
        // the items. An ID read before such an update no longer names a slot.
        const int32_t id = profile.GetItem(i).ItemID;
        EXPECT_NE(oldFirst, id);
        EXPECT_NE(oldSecond, id);
        EXPECT_EQ(std::to_string(id) + "|" + std::to_string(i) + "|" + profile.GetItem(i).Caption, after[i]);
    }
}

TEST_F(FbPrinterProfilesTest, DeleteTakesTheSlotsAlongAndOtherProfilesStay)
{
    // The two profiles have the same content and differ only in the IDs given on insert, so a
    // delete that matched on anything else would hit both.
    TDbPrinterProfile doomed = TwoSlots(), kept = TwoSlots();
    profiles->InsertPrinterProfile(doomed);
    profiles->InsertPrinterProfile(kept);
    profiles->DeletePrinterProfile(doomed.ProfileID);
    EXPECT_TRUE(SlotRows(doomed.ProfileID).empty());
    EXPECT_EQ(2u, SlotRows(kept.ProfileID).size());

    IntfPtr<IObDbDataSet> rows;
    profiles->SelectPrinterProfiles(rows);
    std::vector<int32_t> ids;
    for (; !rows->Eof(); rows->Next()) {
        // A fresh profile for each row keeps data of the previous one from showing through.
        TDbPrinterProfile listed;
        rows->ReadCurrent(listed);
        EXPECT_EQ(0, listed.GetItemCount()) << "the list reads no slots";
        ids.push_back(listed.ProfileID);
    }
    EXPECT_EQ(std::vector<int32_t>{kept.ProfileID}, ids);
    // The open dataset holds a transaction level of its own, so it has to be let go before the
    // depth can be zero.
    rows = nullptr;
    EXPECT_EQ(0, fb->TransactionDepth()) << "the dataset ends the level it took over";
}

TEST_F(FbPrinterProfilesTest, AMissingProfileIsReportedAndGetsNoSlots)
{
    TDbPrinterProfile profile = TwoSlots();
    // A try block instead of EXPECT_THROW, because the message text is compared too. ADD_FAILURE
    // reports the case in which nothing is thrown.
    try {
        profiles->LoadPrinterProfile(77, true, profile);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ("Print profile with ID 77 does not exist", e.what());
    }
    // The profile still needs an ID of its own, as TwoSlots sets none. It carries slots and the
    // flag is set, so the empty slot table below proves that the missing profile is noticed before
    // any slot row stays behind.
    profile.ProfileID = 77;
    try {
        profiles->UpdatePrinterProfile(profile, true);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ("Print profile with ID 77 does not exist", e.what());
    }
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM PRINTPROFDATA;"), std::vector<std::string>{"0"});
    EXPECT_EQ(0, fb->TransactionDepth());
}

}  // namespace
}  // namespace orbenta::fbtest
