// Printer profiles of the Firebird backend: a profile row and its slot rows.
#include <memory>
#include <string>

#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/Format.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"
#include "storage/firebird/Ob3FirebirdUtils.h"
#include "storage/firebird/datasets/FbServiceDataSets.h"

namespace orbenta {

namespace {

// Hands the exception back instead of throwing it, so the throw stands at the place where the
// missing row is noticed. ID 7 gives "Print profile with ID 7 does not exist".
EObDbException MissingProfile(int32_t ProfileID)
{
    return EObDbException(Format("Print profile with ID %d does not exist", ProfileID));
}

// Sets the parameters that the insert and the update have in common, so both statements must keep
// these three names. The profile ID is left out: the insert gets it from the database, the update
// binds it itself.
void BindProfile(fb::TFbQuery& Query, const TDbPrinterProfile& Profile)
{
    SetText(Query, "ProfileName", Profile.ProfileName);
    SetText(Query, "PrinterDescription", Profile.PrinterDescription);
    Query.SetInteger("Orientation", Profile.Orientation);
}

// Inside the caller's level: every item of the profile, in list order, each taking the profile's
// ID and the slot ID the database gives it.
void InsertProfileItems(TFirebirdDbConnection& Connection, TDbPrinterProfile& Profile)
{
    if (Profile.GetItemCount() == 0) return;
    std::unique_ptr<fb::TFbQuery> query = Connection.NewQuery();
    query->SetSQL("insert into \"PRINTPROFDATA\" (\"PROFILEID\",\"SLOTTYPE\",\"FLAGS\",\"SLOTINDEX\",\"CAPTION\","
                  "\"PARAMETER1\",\"PARAMETER2\",\"RECTLEFT\",\"RECTTOP\",\"RECTRIGHT\",\"RECTBOTTOM\") values "
                  "(:ProfileID,:SlotType,:Flags,:SlotIndex,:Caption,:Parameter1,:Parameter2,:RectLeft,:RectTop,"
                  ":RectRight,:RectBottom) RETURNING \"SLOTID\"");
    // Prepared once for the whole list. Each pass sets every parameter again, so no value of the
    // previous item carries over into the next row.
    query->Prepare();
    for (int32_t i = 0; i < Profile.GetItemCount(); ++i) {
        TDbPrinterProfileItem& item = Profile.GetItem(i);
        // The item is changed in place: an item that came from another profile is stored under
        // this one.
        item.ProfileID = Profile.ProfileID;
        query->SetInteger("ProfileID", item.ProfileID);
        query->SetInteger("SlotType", item.SlotType);
        query->SetInteger("Flags", item.Flags);
        query->SetInteger("SlotIndex", item.SlotIndex);
        SetText(*query, "Caption", item.Caption);
        SetText(*query, "Parameter1", item.Parameter1);
        SetText(*query, "Parameter2", item.Parameter2);
        query->SetDouble("RectLeft", item.RectLeft);
        query->SetDouble("RectTop", item.RectTop);
        query->SetDouble("RectRight", item.RectRight);
        query->SetDouble("RectBottom", item.RectBottom);
        query->Execute();
        // Comes from the RETURNING clause and replaces whatever ID the item carried before, which
        // the insert never looks at.
        item.ItemID = static_cast<int32_t>(query->AsInteger(query->FieldByName("SLOTID")));
    }
}

}  // namespace

void TOb3FirebirdBaseConnection::SelectPrinterProfiles(IntfPtr<IObDbDataSet>& Profiles)
{
    // Cleared first, so the caller is not left with an earlier data set if a step below throws.
    Profiles = nullptr;
    TDbTransactionLevel level(*this, "SelectPrinterProfiles");
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    // Without an ORDER BY the rows come in no guaranteed order.
    query->SetSQL("select * from \"PRINTPROFLIST\"");
    Profiles = OpenDataSet<TOb3DbFbPrintProfiles>(level, std::move(query), false);
}

void TOb3FirebirdBaseConnection::LoadPrinterProfile(int32_t ProfileID, bool WithItems, TDbPrinterProfile& Profile)
{
    InLevel("LoadPrinterProfile", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select * from \"PRINTPROFLIST\" where \"PROFILEID\"=:ProfileID");
        query->SetInteger("ProfileID", ProfileID);
        query->Open();
        // Must come before the read below, which takes the row the query stands on after Open.
        if (query->Eof()) throw MissingProfile(ProfileID);
        // The data set takes over the query and serves only to turn this one row into the record,
        // so the query variable must not be used after this line.
        IntfPtr<IObDbDataSet> rows = MakeIntf<TOb3DbFbPrintProfiles>(*this, WithItems, std::move(query));
        rows->ReadCurrent(Profile);
    });
}

void TOb3FirebirdBaseConnection::InsertPrinterProfile(TDbPrinterProfile& Profile)
{
    InLevel("InsertPrinterProfile", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("insert into \"PRINTPROFLIST\" (\"PROFILENAME\",\"PRINTERDESCRIPTION\",\"ORIENTATION\") values "
                      "(:ProfileName,:PrinterDescription,:Orientation) RETURNING \"PROFILEID\"");
        BindProfile(*query, Profile);
        query->Execute();
        // Has to be set before the items are written, because each of them copies it as its own
        // profile ID.
        Profile.ProfileID = static_cast<int32_t>(query->AsInteger(query->FieldByName("PROFILEID")));
        InsertProfileItems(*this, Profile);
    });
}

void TOb3FirebirdBaseConnection::UpdatePrinterProfile(TDbPrinterProfile& Profile, bool WithItems)
{
    InLevel("UpdatePrinterProfile", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("update \"PRINTPROFLIST\" set \"PROFILENAME\"=:ProfileName, "
                      "\"PRINTERDESCRIPTION\"=:PrinterDescription, \"ORIENTATION\"=:Orientation where "
                      "\"PROFILEID\"=:ProfileID");
        BindProfile(*query, Profile);
        query->SetInteger("ProfileID", Profile.ProfileID);
        query->Execute();
        // Items of a profile that is not there would be stored for nobody.
        if (query->RowsAffected() == 0) throw MissingProfile(Profile.ProfileID);
        // Leaves only the lambda, so the level still ends normally, with the profile row updated
        // and its slot rows untouched.
        if (!WithItems) return;
        // The slots are replaced, not compared: with three stored slots and two items in the list,
        // three rows go and two are inserted under newly returned IDs. The query object is reused
        // with a new statement, so the profile ID is bound again.
        query->SetSQL("delete from \"PRINTPROFDATA\" where \"PROFILEID\"=:ProfileID");
        query->SetInteger("ProfileID", Profile.ProfileID);
        query->Execute();
        InsertProfileItems(*this, Profile);
    });
}

void TOb3FirebirdBaseConnection::DeletePrinterProfile(int32_t ProfileID)
{
    // The wrapper lies outside the level, so it also covers failures in starting or ending the
    // level. Unlike the update, the delete does not check the number of rows, and an unknown ID
    // raises no missing-profile exception here.
    WrapFailure("Exception in THvxDbO3Connection.DeletePrinterProfile: \r\n\r\n", [&] {
        InLevel("DeletePrinterProfile", [&] {
            std::unique_ptr<fb::TFbQuery> query = NewQuery();
            query->SetSQL("Delete from \"PRINTPROFLIST\" where \"PROFILEID\"=:ProfileID");
            query->SetInteger("ProfileID", ProfileID);
            query->Execute();
        });
    });
}

}  // namespace orbenta
