// A printer profile stored in and read back from a real embedded database, the rows judged by
// isql-fb, and the list of profile names the main window's menu shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "exchange/print/PrinterProfile.h"
#include "model/storage_api/ConfigRecords.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta {
namespace {

// Each test writes printer profiles to the database in one way and reads them back in another, so
// that a fault shared by saving and loading can't hide. A TPrinterProfile is turned into a
// TDbPrinterProfile record, the backend stores or loads that record, and a second TPrinterProfile
// is filled from it for comparison. Raw SQL supplies the independent view, as a check in the first
// test and as the source of rows in the second. The list behind PrinterProfileNames outlives a
// single test, so the test that fills it also empties it.
class PrinterProfileStoreTest : public fbtest::FbBackendTest {};

// Returns the new slot by reference so that a caller can go on to set what is not passed here,
// such as ImageId.
TPrintProfSlot& AddStoredSlot(TPrinterProfile& Profile, uint8_t Type, int32_t Flags, int32_t Index,
                              const std::string& Caption, const std::string& P1, const std::string& P2, double L,
                              double T, double R, double B)
{
    TPrintProfSlot& slot = Profile.AddSlot();
    slot.SlotType = Type;
    slot.Flags = Flags;
    slot.SlotIndex = Index;
    slot.Caption = Caption;
    slot.Parameter1 = P1;
    slot.Parameter2 = P2;
    slot.RectLeft = L;
    slot.RectTop = T;
    slot.RectRight = R;
    slot.RectBottom = B;
    return slot;
}

// Every stored field comes back in slot order; the image assignment stays in memory.
TEST_F(PrinterProfileStoreTest, AProfileSavedIsReadBackAsItWas)
{
    TOb3FirebirdBaseConnection& backend = Open();
    TPrinterProfile profile(true);
    profile.ProfileName = "Bitewings A4";
    profile.PrinterDescription = "OrbentaTestPdf";
    profile.Orientation = true;
    AddStoredSlot(profile, pstImage, 0x10 | 0x20, 0, "Left", "Drop the left bitewing", "bwl", 10.25, 20.5, 100, 90)
        .ImageId = "IMG-1";
    // The flags use a high bit together with the lowest one, 1073741824 + 1 = 1073741825, which
    // shows that the column keeps the full positive 32-bit range.
    AddStoredSlot(profile, pstLabel, 0x40000000 | 1, 18, "Bitewings", "Liberation Sans", "", 0, 0, 297, 15);
    AddStoredSlot(profile, pstMemo, 2, 12, std::string(200, 'a'), "", "tail", 5, 150, 200, 200);
    TDbPrinterProfile stored;
    profile.SaveToDb(stored);
    EXPECT_EQ(1, stored.Orientation);
    ASSERT_EQ(3, stored.GetItemCount());
    backend.InsertPrinterProfile(stored);
    // The insert writes the new key into the record, and the load below depends on it.
    ASSERT_GT(stored.ProfileID, 0);

    TDbPrinterProfile loaded;
    backend.LoadPrinterProfile(stored.ProfileID, true, loaded);
    TPrinterProfile back(false);
    back.LoadFromDb(loaded);
    EXPECT_EQ(stored.ProfileID, back.ProfileID);
    EXPECT_EQ("Bitewings A4", back.ProfileName);
    EXPECT_EQ("OrbentaTestPdf", back.PrinterDescription);
    EXPECT_TRUE(back.Orientation);
    ASSERT_EQ(3, back.Count());
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TPrintProfSlot& a = profile.Slot(i);
        const TPrintProfSlot& b = back.Slot(i);
        EXPECT_EQ(a.SlotType, b.SlotType);
        EXPECT_EQ(a.Flags, b.Flags);
        EXPECT_EQ(a.SlotIndex, b.SlotIndex);
        EXPECT_EQ(a.Caption, b.Caption);
        EXPECT_EQ(a.Parameter1, b.Parameter1);
        EXPECT_EQ(a.Parameter2, b.Parameter2);
        EXPECT_DOUBLE_EQ(a.RectLeft, b.RectLeft);
        EXPECT_DOUBLE_EQ(a.RectTop, b.RectTop);
        EXPECT_DOUBLE_EQ(a.RectRight, b.RectRight);
        EXPECT_DOUBLE_EQ(a.RectBottom, b.RectBottom);
        EXPECT_EQ(stored.ProfileID, b.ProfileID);
        EXPECT_GT(b.SlotID, 0);
        // The first slot of the saved profile does have "IMG-1", so a value here could only have
        // come through the database.
        EXPECT_TRUE(b.ImageId.empty()) << "never stored";
    }

    // What another client sees of the rows.
    EXPECT_EQ((std::vector<std::string>{"Bitewings A4|OrbentaTestPdf|1"}),
              Sql("SELECT PROFILENAME, PRINTERDESCRIPTION, ORIENTATION FROM PRINTPROFLIST;"));
    // Flags 0x10 | 0x20 appear as 48. The cast gives every coordinate two decimals, so 0 reads as
    // 0.00, and ordering by SLOTID also shows that keys rise in slot order.
    EXPECT_EQ((std::vector<std::string>{"5|48|Left|bwl|10.25", "0|1073741825|Bitewings||0.00", "6|2|" +
                                            std::string(200, 'a') + "|tail|5.00"}),
              Sql("SELECT SLOTTYPE, FLAGS, CAPTION, PARAMETER2, CAST(RECTLEFT AS NUMERIC(9,2)) FROM PRINTPROFDATA ORDER BY SLOTID;"));

    // Saving again replaces the slots.
    back.ClearSlots();
    // One slot takes the place of three under the same profile key. Had the old rows survived the
    // update, the reread profile would count four.
    AddStoredSlot(back, pstPrintDate, 1, 0, "Date", "", "", 1, 2, 3, 4);
    back.Orientation = false;
    TDbPrinterProfile again;
    back.SaveToDb(again);
    backend.UpdatePrinterProfile(again, true);
    TDbPrinterProfile reread;
    backend.LoadPrinterProfile(stored.ProfileID, true, reread);
    TPrinterProfile third(false);
    third.LoadFromDb(reread);
    EXPECT_FALSE(third.Orientation);
    ASSERT_EQ(1, third.Count());
    EXPECT_EQ("Date", third.Slot(0).Caption);
}

// The names list follows the stored profiles; any orientation but 0 reads as landscape.
TEST_F(PrinterProfileStoreTest, TheNamesListFollowsTheStoredProfiles)
{
    Exec("insert into PRINTPROFLIST (PROFILENAME, PRINTERDESCRIPTION, ORIENTATION) values ('Panoramic', '', 2)");
    Exec("insert into PRINTPROFLIST (PROFILENAME, PRINTERDESCRIPTION, ORIENTATION) values ('Two bitewings', '', 0)");
    TOb3FirebirdBaseConnection& backend = Open();
    // A stale entry is planted first, so the reload must replace the list and not append to it:
    // appending would give three names.
    PrinterProfileNames().emplace_back(99, "left over");
    ReloadPrinterProfileNames(backend);
    // This is a copy, because auto drops a reference, so clearing the shared list at the end
    // doesn't affect it.
    const auto names = PrinterProfileNames();
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ("Panoramic", names[0].second);
    EXPECT_EQ("Two bitewings", names[1].second);
    TDbPrinterProfile stored;
    backend.LoadPrinterProfile(names[0].first, true, stored);
    TPrinterProfile profile(false);
    profile.LoadFromDb(stored);
    EXPECT_TRUE(profile.Orientation);
    // No slot rows were inserted for this profile, and loading it must still succeed with an empty
    // slot list.
    EXPECT_EQ(0, profile.Count());
    PrinterProfileNames().clear();
}

}  // namespace
}  // namespace orbenta
