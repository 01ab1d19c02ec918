// Printer profiles of the SQL Server backend: a PrintProfList row and one PrintProfData row per
// slot item.
#include <memory>
#include <string>

#include "foundation/util/LogCategories.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "storage/sqlserver/MsSqlBindings.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/datasets/MsSqlDataSets.h"

namespace orbenta {

namespace {

// Stores printer profiles as one header row plus any number of slot item rows, tied together by
// ProfileID. The helpers turn records into named parameters and write the items, and the public
// methods run their statements inside a transaction level so that header and items change
// together. On insert the header goes first, because the items need the ID the server gives it. An
// update with items does not compare old and new ones: it deletes the stored rows and writes the
// list anew, so the items get new slot IDs.
TMsSqlParams ProfileParams(const TDbPrinterProfile& Profile)
{
    // ProfileID has to stay the first entry, because UpdatePrinterProfile passes params[0] alone
    // to its delete. The insert gets the same list although its statement does not name the ID.
    return {{"ProfileID", MsSqlInteger(Profile.ProfileID)},
            {"ProfileName", Profile.ProfileName},
            {"PrinterDescription", Profile.PrinterDescription},
            {"Orientation", MsSqlInteger(Profile.Orientation)}};
}

TMsSqlParams ItemParams(const TDbPrinterProfileItem& Item)
{
    return {{"ProfileID", MsSqlInteger(Item.ProfileID)},     {"SlotType", MsSqlInteger(Item.SlotType)},
            {"Flags", MsSqlInteger(Item.Flags)},             {"SlotIndex", MsSqlInteger(Item.SlotIndex)},
            {"Caption", Item.Caption},                       {"Parameter1", Item.Parameter1},
            {"Parameter2", Item.Parameter2},                 {"RectLeft", MsSqlFloat(Item.RectLeft)},
            {"RectTop", MsSqlFloat(Item.RectTop)},           {"RectRight", MsSqlFloat(Item.RectRight)},
            {"RectBottom", MsSqlFloat(Item.RectBottom)}};
}

// Inside the caller's level: every item in list order, each taking the profile's ID and the slot
// ID the server gives it.
void InsertPrinterProfileItems(TSqlServerDacDb& Connection, TDbPrinterProfile& Profile)
{
    for (int32_t i = 0; i < Profile.GetItemCount(); ++i) {
        // A reference, so the IDs assigned below end up in the caller's profile.
        TDbPrinterProfileItem& item = Profile.GetItem(i);
        // Must come before ItemParams reads the item; otherwise the row would be written under
        // whatever profile the item belonged to before.
        item.ProfileID = Profile.ProfileID;
        item.ItemID = MsSqlInsertReturningID(
            Connection,             "insert into PrintProfData (ProfileID,SlotType,Flags,SlotIndex,Caption,Parameter1,Parameter2, "
            "RectLeft,RectTop,RectRight,RectBottom) values (:ProfileID,:SlotType,:Flags,:SlotIndex,:Caption,"
            ":Parameter1, :Parameter2,:RectLeft,:RectTop,:RectRight,:RectBottom)",
            "PrintProfData", "SlotID", ItemParams(item));
    }
}

}  // namespace

void TOb3MsSqlDacBaseConnection::SelectPrinterProfiles(IntfPtr<IObDbDataSet>& Profiles)
{
    // Cleared first, so that a failing query leaves the caller with null and not with an earlier
    // data set.
    Profiles = nullptr;
    TDbTransactionLevel level(*this, "SelectPrinterProfiles");
    Profiles = HandOverDataSet<TOb3MsSqlDacPrintProfilesDataSet>(level, Query("select * from PrintProfList"));
}

void TOb3MsSqlDacBaseConnection::LoadPrinterProfile(int32_t ProfileID, bool WithItems, TDbPrinterProfile& Profile)
{
    InLevel("LoadPrinterProfile", [&] {
        const TMsSqlParams id{{"ProfileID", MsSqlInteger(ProfileID)}};
        IntfPtr<IObDbDataSet> rows = MakeIntf<TOb3MsSqlDacPrintProfilesDataSet>(
            *this, false, Query("select * from PrintProfList where ProfileID=:ProfileID", id));
        // A missing profile is an error here, not a false result, and Profile is still untouched
        // when it is thrown.
        if (rows->Eof()) throw EObDbException(Format("Print profile with ID %d does not exist", ProfileID));
        rows->ReadCurrent(Profile);
        if (!WithItems) return;
        IntfPtr<IObDbDataSet> items = MakeIntf<TOb3MsSqlDacPrintProfileItemsDataSet>(
            *this, false, Query("select * from PrintProfData where ProfileID=:ProfileID", id));
        for (; !items->Eof(); items->Next()) {
            auto item = std::make_unique<TDbPrinterProfileItem>();
            // One bad row must not cost the user the whole profile: it is logged and left out. The
            // continue still runs the loop's Next, so reading goes on with the following row.
            try {
                items->ReadCurrent(*item);
            } catch (const std::exception& e) {
                LogDatabase(std::string("Skipping an unreadable printer profile item: ") + e.what(), llInfo);
                continue;
            }
            Profile.AddItem(std::move(item));
        }
    });
}

void TOb3MsSqlDacBaseConnection::InsertPrinterProfile(TDbPrinterProfile& Profile)
{
    InLevel("", [&] {
        Profile.ProfileID = MsSqlInsertReturningID(
            *this,             "insert into PrintProfList (ProfileName,PrinterDescription,Orientation) values (:ProfileName,"
            ":PrinterDescription,:Orientation)",
            "PrintProfList", "ProfileID", ProfileParams(Profile));
        // Only after the ID is set: if the server gave 7, each item is written with ProfileID 7.
        InsertPrinterProfileItems(*this, Profile);
    });
}

void TOb3MsSqlDacBaseConnection::UpdatePrinterProfile(TDbPrinterProfile& Profile, bool WithItems)
{
    InLevel("UpdatePrinterProfile", [&] {
        const TMsSqlParams params = ProfileParams(Profile);
        Execute("update PrintProfList set ProfileName=:ProfileName, PrinterDescription=:PrinterDescription, "
                "Orientation=:Orientation where ProfileID=:ProfileID",
                params);
        // Without items the stored rows stay as they are, whatever item list Profile holds.
        if (!WithItems) return;
        // The old rows have to go before the insert, or the profile would hold both lists.
        Execute("delete from PrintProfData where ProfileID=:ProfileID", {params[0]});
        InsertPrinterProfileItems(*this, Profile);
    });
}

void TOb3MsSqlDacBaseConnection::DeletePrinterProfile(int32_t ProfileID)
{
    InLevel("DeletePrinterProfile", [&] {
        const TMsSqlParams id{{"ProfileID", MsSqlInteger(ProfileID)}};
        Execute("Delete from PrintProfList where ProfileID=:ProfileID", id);
        // The items are removed by their own statement in the same level, so that none stays
        // behind without its profile.
        Execute("Delete from PrintProfData where ProfileID=:ProfileID", id);
    });
}

}  // namespace orbenta
