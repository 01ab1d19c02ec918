/*
 * Maps rows of the service tables into storage API records. Each dataset constructor hands its
 * query to TFirebirdDbDataset first and then resolves column names to indexes once, so the query
 * must already be open. ReadRow then runs for the current row, obtains the record through
 * Target.As and fills it by those indexes. Columns looked up with Required make construction fail
 * when missing, while those looked up with Optional become -1 and read as 0 or an empty text. Text
 * converts to the program's code page and RawText keeps the stored UTF-8.
 */
#include "storage/firebird/datasets/FbServiceDataSets.h"

#include "foundation/settings/O3DbGlb.h"
#include "model/storage_api/ConfigRecords.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/FirebirdDbConnection.h"

namespace orbenta {

namespace {

// Integer delivers 64 bits, while these records are filled with 32-bit values. There is no range
// check, so a column read through this must hold values that fit; a null or absent column arrives
// as 0.
int32_t Int32(int64_t Value)
{
    return static_cast<int32_t>(Value);
}

}  // namespace

// ---- printer profiles ----

TOb3DbFbPrintProfiles::TOb3DbFbPrintProfiles(TFirebirdDbConnection& Connection, bool LoadItems,
                                             std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      loadItems_(LoadItems),
      profileId_(Optional("PROFILEID")),
      profileName_(Optional("PROFILENAME")),
      printerDescription_(Optional("PRINTERDESCRIPTION")),
      orientation_(Optional("ORIENTATION"))
{
}

// With items, each profile row costs one more query, run on the same connection while the outer
// one still stands on this row.
void TOb3DbFbPrintProfiles::ReadRow(const TDbRecordRef& Target)
{
    TDbPrinterProfile& profile = Target.As<TDbPrinterProfile>();
    // A caller may pass the same record for one row after another, so the previous profile's items
    // have to go first. This happens without loadItems_ too, which leaves the list empty.
    profile.ClearItems();
    profile.ProfileID = Int32(Integer(profileId_));
    profile.ProfileName = Text(profileName_);
    profile.PrinterDescription = Text(printerDescription_);
    profile.Orientation = Int32(Integer(orientation_));
    if (!loadItems_) return;

    // Read in the level of the operation that opened this dataset.
    std::unique_ptr<fb::TFbQuery> query = Connection().NewQuery();
    // No order is requested, so the items are added in whatever order the database returns them.
    query->SetSQL("select * from \"PRINTPROFDATA\" where \"PROFILEID\"=:ProfileID");
    query->SetInteger("ProfileID", profile.ProfileID);
    query->Open();
    // The item columns are required, so a missing one raises here and fails the whole profile;
    // only errors while reading a single item are skipped below. This inner dataset never takes
    // over a transaction level, so destroying it frees the query and commits nothing.
    TOb3DbFbPrintProfileItems items(Connection(), std::move(query));
    for (; !items.Eof(); items.Next()) {
        auto item = std::make_unique<TDbPrinterProfileItem>();
        try {
            items.ReadItem(*item);
        } catch (const std::exception&) {
            // The loop still runs items.Next() after this, so it moves past the unreadable row;
            // the partly filled item is freed by its unique_ptr.
            continue;
        }
        profile.AddItem(std::move(item));
    }
}

TOb3DbFbPrintProfileItems::TOb3DbFbPrintProfileItems(TFirebirdDbConnection& Connection,
                                                     std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      profileId_(Required("PROFILEID")),
      slotId_(Required("SLOTID")),
      flags_(Required("FLAGS")),
      slotIndex_(Required("SLOTINDEX")),
      caption_(Required("CAPTION")),
      parameter1_(Required("PARAMETER1")),
      parameter2_(Required("PARAMETER2")),
      rectLeft_(Required("RECTLEFT")),
      rectTop_(Required("RECTTOP")),
      rectRight_(Required("RECTRIGHT")),
      rectBottom_(Required("RECTBOTTOM")),
      slotType_(Required("SLOTTYPE"))
{
}

// Takes the record type directly, which lets TOb3DbFbPrintProfiles fill items it creates itself
// without a TDbRecordRef. ReadRow goes through it as well, so both routes map the columns alike.
void TOb3DbFbPrintProfileItems::ReadItem(TDbPrinterProfileItem& Item) const
{
    Item.ProfileID = Int32(Integer(profileId_));
    Item.ItemID = Int32(Integer(slotId_));
    Item.SlotType = Int32(Integer(slotType_));
    Item.Flags = Int32(Integer(flags_));
    Item.SlotIndex = Int32(Integer(slotIndex_));
    Item.Caption = Text(caption_);
    Item.Parameter1 = Text(parameter1_);
    Item.Parameter2 = Text(parameter2_);
    Item.RectLeft = Float(rectLeft_);
    Item.RectTop = Float(rectTop_);
    Item.RectRight = Float(rectRight_);
    Item.RectBottom = Float(rectBottom_);
}

void TOb3DbFbPrintProfileItems::ReadRow(const TDbRecordRef& Target)
{
    ReadItem(Target.As<TDbPrinterProfileItem>());
}

// ---- workstations ----

TOb3DbFbWorkstations::TOb3DbFbWorkstations(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      workstationId_(Required("WORKSTATIONID")),
      workstationName_(Required("WORKSTATIONNAME")),
      description_(Required("DESCRIPTION"))
{
}

void TOb3DbFbWorkstations::ReadRow(const TDbRecordRef& Target)
{
    TDbWorkstation& workstation = Target.As<TDbWorkstation>();
    workstation.WorkstationID = Int32(Integer(workstationId_));
    workstation.WorkstationName = Text(workstationName_);
    workstation.Description = Text(description_);
}

TOb3DbFbWorkstationPatients::TOb3DbFbWorkstationPatients(TFirebirdDbConnection& Connection,
                                                         std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      workstationId_(Required("WORKSTATIONID")),
      timeStamp_(Required("WKTIMESTAMP")),
      clinicId_(Required("CLINICID")),
      curPatientId_(Required("CURPATIENTID")),
      curPatientDesc_(Required("CURPATIENTDESC"))
{
}

void TOb3DbFbWorkstationPatients::ReadRow(const TDbRecordRef& Target)
{
    TDbWorkstationPatient& entry = Target.As<TDbWorkstationPatient>();
    entry.WorkstationID = Int32(Integer(workstationId_));
    entry.TimeStamp = DateTime(timeStamp_);
    // CLINICID is the source of CurDentistID; the names differ between table and record.
    entry.CurDentistID = Int32(Integer(clinicId_));
    // Integer gives 0 for null, so null is tested first: it becomes an empty text, while a stored
    // 0 becomes "0" and 1234 becomes "1234".
    entry.CurPatientID = IsNull(curPatientId_) ? std::string() : IntToStr(Integer(curPatientId_));
    entry.CurPatientDesc = Text(curPatientDesc_);
}

// ---- settings ----

TOb3DbFbSettingsScopes::TOb3DbFbSettingsScopes(TFirebirdDbConnection& Connection, bool WithValue,
                                               std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      scopeId_(Required("ScopeID")),
      computerName_(Required("ComputerName")),
      userName_(Required("UserName")),
      locationId_(Required("LocationID")),
      clientName_(Required("ClientName")),
      value_(WithValue ? Required("SettingsValue") : -1)
{
}

// The index value_ doubles as the mode flag: the constructor looks up SettingsValue only when
// WithValue is set, otherwise it stays -1 and no value is read.
void TOb3DbFbSettingsScopes::ReadRow(const TDbRecordRef& Target)
{
    // Both branches give a reference to the caller's own record, so nothing is copied or sliced.
    // In value mode As demands a TDbSettingsScopeValue, which is what makes the static_cast at the
    // end valid.
    TDbSettingsScope& scope = value_ >= 0 ? Target.As<TDbSettingsScopeValue>() : Target.As<TDbSettingsScope>();
    scope.ScopeID = Int32(Integer(scopeId_));
    scope.ComputerName = Text(computerName_);
    scope.UserName = Text(userName_);
    scope.LocationID = Text(locationId_);
    scope.ClientName = Text(clientName_);
    if (value_ >= 0) static_cast<TDbSettingsScopeValue&>(scope).Value = RawText(value_);
}

TOb3DbFbSettingsNameGroups::TOb3DbFbSettingsNameGroups(TFirebirdDbConnection& Connection,
                                                       std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      name_(Required("SETTINGSNAME")),
      groupId_(Required("SETTINGSGROUPID"))
{
}

void TOb3DbFbSettingsNameGroups::ReadRow(const TDbRecordRef& Target)
{
    TDbSettingsNameGroup& entry = Target.As<TDbSettingsNameGroup>();
    entry.Name = RawText(name_);
    // A null group also reads as 0 in GroupID, so this flag is what tells it from a stored 0.
    entry.GroupIDIsNull = IsNull(groupId_);
    entry.GroupID = Int32(Integer(groupId_));
}

TOb3DbFbSettingGroups::TOb3DbFbSettingGroups(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      groupId_(Optional("SETTINGSGROUPID")),
      defaultScope_(Optional("DEFAULTSCOPE"))
{
}

// Both columns are optional: a result without DEFAULTSCOPE gives a ScopeMask of 0, the same as a
// null in it.
void TOb3DbFbSettingGroups::ReadRow(const TDbRecordRef& Target)
{
    TDbSettingsGroup& group = Target.As<TDbSettingsGroup>();
    group.GroupID = Int32(Integer(groupId_));
    group.ScopeMask = Int32(Integer(defaultScope_));
}

// ---- X-ray devices ----

TOb3FbDeviceConnectionsDataSet::TOb3FbDeviceConnectionsDataSet(TFirebirdDbConnection& Connection,
                                                               TFbDeviceReadMode Mode,
                                                               std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      mode_(Mode),
      connectionId_(Optional("CONNECTIONID")),
      moduleName_(Optional("MODULENAME")),
      deviceId_(Optional("DEVICEID")),
      description_(Optional("DESCRIPTION")),
      locationId_(Optional("LOCATIONID")),
      settings_(Optional("SETTINGS"))
{
}

// All passes both mode tests, Header skips SETTINGS, and Settings skips the other columns. Fields
// of a skipped part are not reset but keep what the record already held, so a Settings read can
// complete a record whose header was read before.
void TOb3FbDeviceConnectionsDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbDeviceConnection& device = Target.As<TDbDeviceConnection>();
    if (mode_ != TFbDeviceReadMode::Settings) {
        device.SetConnectionID(Int32(Integer(connectionId_)));
        device.ModuleName = Text(moduleName_);
        device.DeviceID = Text(deviceId_);
        device.Description = Text(description_);
        // The location is kept as stored UTF-8 while the texts around it are converted, so a
        // comparison with it needs the same form.
        device.SetLocationID(RawText(locationId_));
    }
    if (mode_ != TFbDeviceReadMode::Header) device.SetSettings(Text(settings_));
}

TOb3FbDeviceCombinationsDataSet::TOb3FbDeviceCombinationsDataSet(TFirebirdDbConnection& Connection,
                                                                 TFbDeviceReadMode Mode,
                                                                 std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      mode_(Mode),
      combinationId_(Optional("COMBINATIONID")),
      moduleName_(Optional("MODULENAME")),
      settings_(Optional("SETTINGS"))
{
}

// Splits by mode as the device connections do; in Settings mode CombinationID stays untouched, so
// the record does not show which combination the row belongs to.
void TOb3FbDeviceCombinationsDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbDeviceCombination& combination = Target.As<TDbDeviceCombination>();
    if (mode_ != TFbDeviceReadMode::Settings) {
        combination.CombinationID = Int32(Integer(combinationId_));
        combination.ModuleName = Text(moduleName_);
    }
    if (mode_ != TFbDeviceReadMode::Header) combination.Settings = Text(settings_);
}

TOb3FbButtonSetsDataSet::TOb3FbButtonSetsDataSet(TFirebirdDbConnection& Connection,
                                                 std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      buttonSetId_(Required("BUTTONSETID")),
      description_(Required("DESCRIPTION"))
{
}

void TOb3FbButtonSetsDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbButtonSet& set = Target.As<TDbButtonSet>();
    set.ButtonSetID = Int32(Integer(buttonSetId_));
    set.Description = Text(description_);
}

TOb3FbAssignmentsDataSet::TOb3FbAssignmentsDataSet(TFirebirdDbConnection& Connection,
                                                   std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      assignmentId_(Required("ASSIGNMENTID")),
      buttonSetId_(Required("BUTTONSETID")),
      locationId_(Required("LOCATIONID")),
      locationName_(Required("LOCATIONNAME")),
      computerId_(Required("COMPUTERID")),
      computerName_(Required("COMPUTERNAME")),
      clientId_(Required("CLIENTID")),
      clientName_(Required("CLIENTNAME")),
      userId_(Required("USERID")),
      userName_(Required("USERNAME")),
      groupId_(Required("GROUPID")),
      groupName_(Required("GROUPNAME"))
{
}

// Only the assignment and its button set have integer IDs here; the location, computer, client,
// user and group IDs are texts. A null in one of those reads as an empty text and cannot be told
// from an empty one afterwards.
void TOb3FbAssignmentsDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbAssignment& assignment = Target.As<TDbAssignment>();
    assignment.AssignmentID = Int32(Integer(assignmentId_));
    assignment.ButtonSetID = Int32(Integer(buttonSetId_));
    assignment.LocationID = RawText(locationId_);
    assignment.LocationName = RawText(locationName_);
    assignment.ComputerID = RawText(computerId_);
    assignment.ComputerName = RawText(computerName_);
    assignment.ClientID = RawText(clientId_);
    assignment.ClientName = RawText(clientName_);
    assignment.UserID = RawText(userId_);
    assignment.UserName = RawText(userName_);
    assignment.GroupID = RawText(groupId_);
    assignment.GroupName = RawText(groupName_);
}

}  // namespace orbenta
