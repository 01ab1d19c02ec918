/*
 * Turns the rows of SQL Server results into the program's record objects, one dataset class for
 * each kind of result. A constructor hands the fetched rows to the base class and then looks up
 * its columns by name. ReadRow uses those stored columns to copy the current row into the record
 * passed as Target. The scope datasets share one reading method, and the two device datasets take
 * a mode that decides which columns are looked up and read. That mode must fit the columns
 * selected by the statement behind the rows.
 */
#include "storage/sqlserver/datasets/MsSqlDataSets.h"

#include "foundation/log/UserDbLog.h"
#include "foundation/settings/O3DbGlb.h"
#include "model/records/DentistData.h"
#include "model/storage_api/ConfigRecords.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Narrows the 64-bit numbers of the dataset to the 32-bit record fields. There is no range check,
// so values have to fit: 2147483647 is the largest that arrives unchanged.
int32_t Int32(int64_t Value)
{
    return static_cast<int32_t>(Value);
}

}  // namespace

// ---- clinics ----

TObDentMsSqlDacFields::TObDentMsSqlDacFields(const TSqlServerDacDbDataSet& DataSet)
    : TObDentTableFields(DataSet.Connection()), dataSet_(DataSet)
{
    // The columns are looked up once per result, so reading a row needs no search by name. Each
    // name must match a column of the statement that produced the rows.
    ClinicID = DataSet.Required("ClinicID");
    ClinicName = DataSet.Required("ClinicName");
    Description = DataSet.Required("Description");
    Street = DataSet.Required("Street");
    City = DataSet.Required("City");
    // The column is spelled "ZIP" although the member is Zip.
    Zip = DataSet.Required("ZIP");
    Country = DataSet.Required("Country");
    Telephone = DataSet.Required("Telephone");
    Fax = DataSet.Required("Fax");
    Email = DataSet.Required("Email");
    TransportLog = DataSet.Required("TransportLog");
    LocalDbPath = DataSet.Required("LocalDbPath");
    LocalFDbPath = DataSet.Required("LocalFDbPath");
    ClinicLocID = DataSet.Required("ClinicLocID");
    ClinicLocList = DataSet.Required("ClinicLocList");
}

// The base class is built first and takes over the rows, so the columns can already be looked up
// when fields_ is constructed from this object. Rows is moved from and must not be used
// afterwards.
TOb3MsSqlDacClinicsDataSet::TOb3MsSqlDacClinicsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction,
                                                       odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)), fields_(*this)
{
}

void TOb3MsSqlDacClinicsDataSet::ReadRow(const TDbRecordRef& Target)
{
    // The copying is left to fields_, which holds the clinic columns, so a new clinic column has
    // to be added there and not here.
    fields_.ReadClinic(Target.As<TDbClinic>());
}

// ---- log messages ----

TOb3MsSqlLogMessagesDataSet::TOb3MsSqlLogMessagesDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction,
                                                         odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)),
      logId_(Required("LogID")),
      functionId_(Required("FunctionID")),
      clinicId_(Required("ClinicID")),
      patientId_(Required("PatientID")),
      imageId_(Required("ImageID")),
      computerName_(Required("ComputerName")),
      userName_(Required("UserName")),
      clientName_(Required("ClientName")),
      linkUser_(Required("LinkUser")),
      locationName_(Required("LocationName")),
      version_(Required("Version")),
      message_(Required("Message")),
      parameters_(Required("Parameters")),
      logSource_(Required("LogSource")),
      procId_(Required("ProcID")),
      errorText_(Optional("ErrorText")),
      timeOfMessage_(Required("TimeOfMessage")),
      logResult_(Required("LogResult"))
{
}

// Several columns land in fields of another name: LinkUser in LoginName, LocationName in Reserved,
// Parameters in Extra and FunctionID in Kind. Check this mapping before renaming either side.
void TOb3MsSqlLogMessagesDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbLogMessage& m = Target.As<TDbLogMessage>();
    // A null LogID gives an empty RecordId, which keeps a message without a number apart from one
    // numbered 0.
    m.RecordId = IsNull(logId_) ? std::string() : IntToStr(Integer(logId_));
    m.Kind = Int32(Integer(functionId_));
    m.ClinicId = Int32(Integer(clinicId_));
    m.PatientKey = Text(patientId_);
    m.ImageKey = Text(imageId_);
    m.Text = Text(message_);
    m.Extra = Text(parameters_);
    // Packs a nullable yes/no column into three states: null gives 0, false gives 1 and true gives
    // 2. The null test has to come first, or a missing result could not be told from a false one.
    m.State = IsNull(logResult_) ? 0 : Boolean(logResult_) ? 2 : 1;
    // ErrorText is the one column of this dataset looked up with Optional, so statements that do
    // not select it are expected too.
    m.ErrorText = Text(errorText_);
    m.VersionText = Text(version_);
    m.Source = Int32(Integer(logSource_));
    m.EffectiveUserName = Text(userName_);
    m.EffectiveComputerName = Text(computerName_);
    m.ClientName = Text(clientName_);
    m.Time = DateTime(timeOfMessage_);
    m.LoginName = Text(linkUser_);
    m.Reserved = Text(locationName_);
    // Converted straight to unsigned, not through Int32: a process number that a signed column
    // holds as -1 comes out as 4294967295, the same 32 bits.
    m.ProcessId = static_cast<uint32_t>(Integer(procId_));
}

// ---- printer profiles ----

TOb3MsSqlDacPrintProfilesDataSet::TOb3MsSqlDacPrintProfilesDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction,
                                                                   odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)),
      profileId_(Required("ProfileID")),
      profileName_(Required("ProfileName")),
      printerDescription_(Required("PrinterDescription")),
      orientation_(Required("Orientation"))
{
}

// Fills the profile's own fields only. The slots printed on it come from
// TOb3MsSqlDacPrintProfileItemsDataSet and are joined by ProfileID.
void TOb3MsSqlDacPrintProfilesDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbPrinterProfile& profile = Target.As<TDbPrinterProfile>();
    // The caller may pass a record that was filled before; without this, items of the earlier
    // profile would stay attached to the new one.
    profile.ClearItems();
    profile.ProfileID = Int32(Integer(profileId_));
    profile.ProfileName = Text(profileName_);
    profile.PrinterDescription = Text(printerDescription_);
    profile.Orientation = Int32(Integer(orientation_));
}

TOb3MsSqlDacPrintProfileItemsDataSet::TOb3MsSqlDacPrintProfileItemsDataSet(TSqlServerDacDb& Connection,
                                                                           bool OwnsTransaction, odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)),
      profileId_(Required("ProfileID")),
      slotId_(Required("SlotID")),
      slotType_(Required("SlotType")),
      flags_(Required("Flags")),
      slotIndex_(Required("SlotIndex")),
      caption_(Required("Caption")),
      parameter1_(Required("Parameter1")),
      parameter2_(Required("Parameter2")),
      rectLeft_(Required("RectLeft")),
      rectTop_(Required("RectTop")),
      rectRight_(Required("RectRight")),
      rectBottom_(Required("RectBottom"))
{
}

// One row is one slot of a profile. ProfileID tells which profile it belongs to, and the SlotID
// column becomes the record's ItemID.
void TOb3MsSqlDacPrintProfileItemsDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbPrinterProfileItem& item = Target.As<TDbPrinterProfileItem>();
    item.ProfileID = Int32(Integer(profileId_));
    item.ItemID = Int32(Integer(slotId_));
    item.SlotType = Int32(Integer(slotType_));
    item.Flags = Int32(Integer(flags_));
    item.SlotIndex = Int32(Integer(slotIndex_));
    item.Caption = Text(caption_);
    item.Parameter1 = Text(parameter1_);
    item.Parameter2 = Text(parameter2_);
    // The four edges are read as floating-point numbers, unlike the whole numbers above, so
    // fractions of a unit are kept.
    item.RectLeft = Float(rectLeft_);
    item.RectTop = Float(rectTop_);
    item.RectRight = Float(rectRight_);
    item.RectBottom = Float(rectBottom_);
}

// ---- workstations ----

TOb3MsSqlDacWorkstationsDataSet::TOb3MsSqlDacWorkstationsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction,
                                                                 odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)),
      workstationId_(Required("WorkstationID")),
      workstationName_(Required("WorkstationName")),
      description_(Required("Description"))
{
}

// Reads the workstation itself; the patient currently open on it comes from the next dataset, with
// WorkstationID as the link.
void TOb3MsSqlDacWorkstationsDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbWorkstation& workstation = Target.As<TDbWorkstation>();
    workstation.WorkstationID = Int32(Integer(workstationId_));
    workstation.WorkstationName = Text(workstationName_);
    workstation.Description = Text(description_);
}

TOb3MsSqlDacWorkstationPatientsDataSet::TOb3MsSqlDacWorkstationPatientsDataSet(TSqlServerDacDb& Connection,
                                                                               bool OwnsTransaction,
                                                                               odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)),
      workstationId_(Required("WorkstationID")),
      timeStamp_(Required("TimeStamp")),
      curDentistId_(Required("CurDentistID")),
      curPatientId_(Required("CurPatientID")),
      curPatientDesc_(Required("CurPatientDesc"))
{
}

// The dentist is identified by a number but the patient by a text, so CurPatientID must not be
// passed through Integer.
void TOb3MsSqlDacWorkstationPatientsDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbWorkstationPatient& entry = Target.As<TDbWorkstationPatient>();
    entry.WorkstationID = Int32(Integer(workstationId_));
    entry.TimeStamp = DateTime(timeStamp_);
    entry.CurDentistID = Int32(Integer(curDentistId_));
    entry.CurPatientID = Text(curPatientId_);
    entry.CurPatientDesc = Text(curPatientDesc_);
}

// ---- settings ----

TOb3MsSqlDacSettingsScopesDataSet::TOb3MsSqlDacSettingsScopesDataSet(TSqlServerDacDb& Connection,
                                                                     bool OwnsTransaction, odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)),
      scopeId_(Required("ScopeID")),
      computerName_(Required("ComputerName")),
      userName_(Required("UserName")),
      locationId_(Required("LocationID")),
      clientName_(Required("ClientName"))
{
}

// Copies the scope columns into any record derived from TDbSettingsScope. Both scope datasets use
// it, so a column added here appears in plain scopes and in scopes with a value.
void TOb3MsSqlDacSettingsScopesDataSet::ReadScope(TDbSettingsScope& Scope) const
{
    Scope.ScopeID = Int32(Integer(scopeId_));
    Scope.LocationID = Text(locationId_);
    Scope.UserName = Text(userName_);
    Scope.ClientName = Text(clientName_);
    Scope.ComputerName = Text(computerName_);
}

void TOb3MsSqlDacSettingsScopesDataSet::ReadRow(const TDbRecordRef& Target)
{
    ReadScope(Target.As<TDbSettingsScope>());
}

// The base constructor has already looked up the scope columns, so the statement must deliver all
// of those and "Value" as well.
TOb3MsSqlDacSettingsScopeValueDataSet::TOb3MsSqlDacSettingsScopeValueDataSet(TSqlServerDacDb& Connection,
                                                                             bool OwnsTransaction,
                                                                             odbc::TOdbcRows Rows)
    : TOb3MsSqlDacSettingsScopesDataSet(Connection, OwnsTransaction, std::move(Rows)), value_(Required("Value"))
{
}

// Replaces the inherited ReadRow, as the target is the larger record here. It calls ReadScope for
// the common part and then adds the value, so a record of the plain scope type is not enough for
// this dataset.
void TOb3MsSqlDacSettingsScopeValueDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbSettingsScopeValue& value = Target.As<TDbSettingsScopeValue>();
    ReadScope(value);
    value.Value = Text(value_);
}

// The group column is looked up with Optional, so a result that lists names alone can use this
// dataset as well.
TOb3MsSqlDacSettingsNameGroupsDataSet::TOb3MsSqlDacSettingsNameGroupsDataSet(TSqlServerDacDb& Connection,
                                                                             bool OwnsTransaction,
                                                                             odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)),
      name_(Required("Name")),
      groupId_(Optional("SettingsGroupID"))
{
}

void TOb3MsSqlDacSettingsNameGroupsDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbSettingsNameGroup& entry = Target.As<TDbSettingsNameGroup>();
    entry.Name = Text(name_);
    entry.GroupID = Int32(Integer(groupId_));
    // Kept beside the number because an integer field cannot express null; callers have to look at
    // this flag before they use GroupID.
    entry.GroupIDIsNull = IsNull(groupId_);
}

// Both columns are looked up with Optional, so one dataset serves statements that select the
// group, its default scope or both.
TOb3MsSqlDacSettingGroupsDataSet::TOb3MsSqlDacSettingGroupsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction,
                                                                   odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)),
      groupId_(Optional("SettingsGroupID")),
      defaultScope_(Optional("DefaultScope"))
{
}

void TOb3MsSqlDacSettingGroupsDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbSettingsGroup& group = Target.As<TDbSettingsGroup>();
    group.GroupID = Int32(Integer(groupId_));
    // The DefaultScope column fills the field called ScopeMask.
    group.ScopeMask = Int32(Integer(defaultScope_));
}

// ---- X-ray devices ----

TOb3MsSqlDacButtonSetsDataSet::TOb3MsSqlDacButtonSetsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction,
                                                             odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)),
      buttonSetId_(Required("ButtonSetID")),
      description_(Required("Description"))
{
}

// Reads the set's number and description only; which places use the set is told by the assignment
// rows, which carry the same ButtonSetID.
void TOb3MsSqlDacButtonSetsDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbButtonSet& set = Target.As<TDbButtonSet>();
    set.ButtonSetID = Int32(Integer(buttonSetId_));
    set.Description = Text(description_);
}

TOb3MsSqlDacAssigmentsDataSet::TOb3MsSqlDacAssigmentsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction,
                                                             odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)),
      assignmentId_(Required("AssignmentID")),
      buttonSetId_(Required("ButtonSetID")),
      locationId_(Required("LocationID")),
      computerId_(Required("ComputerID")),
      clientId_(Required("ClientID")),
      userId_(Required("UserID")),
      groupId_(Required("GroupID")),
      locationName_(Required("LocationName")),
      computerName_(Required("ComputerName")),
      clientName_(Required("ClientName")),
      userName_(Required("UserName")),
      groupName_(Required("GroupName"))
{
}

// The assignment and its button set have numeric keys, while location, computer, client, user and
// group are identified by texts. Each of these five comes as an ID and a name, and the two are
// copied separately without being compared.
void TOb3MsSqlDacAssigmentsDataSet::ReadRow(const TDbRecordRef& Target)
{
    // Every text is UTF-8 here: the Unicode columns and the one 8-bit column ("GroupName") alike.
    TDbAssignment& assignment = Target.As<TDbAssignment>();
    assignment.AssignmentID = Int32(Integer(assignmentId_));
    assignment.ButtonSetID = Int32(Integer(buttonSetId_));
    assignment.LocationID = Text(locationId_);
    assignment.ComputerID = Text(computerId_);
    assignment.ClientID = Text(clientId_);
    assignment.UserID = Text(userId_);
    assignment.GroupID = Text(groupId_);
    assignment.LocationName = Text(locationName_);
    assignment.ComputerName = Text(computerName_);
    assignment.ClientName = Text(clientName_);
    assignment.UserName = Text(userName_);
    assignment.GroupName = Text(groupName_);
}

TOb3MsSqlDacDeviceCombinationsDataSet::TOb3MsSqlDacDeviceCombinationsDataSet(TSqlServerDacDb& Connection,
                                                                             bool OwnsTransaction,
                                                                             TMsSqlDeviceReadMode Mode,
                                                                             odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)), mode_(Mode)
{
    // The mode picks the columns: Header takes the identifying ones, Settings only the settings
    // text, and any other mode both. Looking up just these lets a statement leave out the settings
    // text when a list does not need it.
    if (mode_ != TMsSqlDeviceReadMode::Settings) {
        combinationId_ = Required("CombinationID");
        moduleName_ = Required("ModuleName");
    }
    if (mode_ != TMsSqlDeviceReadMode::Header) settings_ = Required("Settings");
}

void TOb3MsSqlDacDeviceCombinationsDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbDeviceCombination& combination = Target.As<TDbDeviceCombination>();
    // Uses the same conditions as the constructor, and they must stay alike, since a column
    // skipped there was never looked up. In Settings mode the ID and module name of the target
    // stay as they were, so a record read earlier in Header mode can be completed.
    if (mode_ != TMsSqlDeviceReadMode::Settings) {
        combination.CombinationID = Int32(Integer(combinationId_));
        combination.ModuleName = Text(moduleName_);
    }
    if (mode_ != TMsSqlDeviceReadMode::Header) combination.Settings = Text(settings_);
}

TOb3MsSqlDacDeviceConnectionsDataSet::TOb3MsSqlDacDeviceConnectionsDataSet(TSqlServerDacDb& Connection,
                                                                           bool OwnsTransaction,
                                                                           TMsSqlDeviceReadMode Mode,
                                                                           odbc::TOdbcRows Rows)
    : TSqlServerDacDbDataSet(Connection, OwnsTransaction, std::move(Rows)), mode_(Mode)
{
    // Follows the same mode rule as the device combinations, with three more identifying columns:
    // the device, its description and its location.
    if (mode_ != TMsSqlDeviceReadMode::Settings) {
        connectionId_ = Required("ConnectionID");
        moduleName_ = Required("ModuleName");
        deviceId_ = Required("DeviceID");
        description_ = Required("Description");
        locationId_ = Required("LocationID");
    }
    if (mode_ != TMsSqlDeviceReadMode::Header) settings_ = Required("Settings");
}

void TOb3MsSqlDacDeviceConnectionsDataSet::ReadRow(const TDbRecordRef& Target)
{
    TDbDeviceConnection& device = Target.As<TDbDeviceConnection>();
    // Fields outside the chosen mode are not cleared. A caller that reuses one record for several
    // rows in Header mode therefore keeps the settings text of whatever was read into it before.
    if (mode_ != TMsSqlDeviceReadMode::Settings) {
        // Connection ID, location ID and settings go through setters while the other fields are
        // assigned directly; keep to the setters when changing this.
        device.SetConnectionID(Int32(Integer(connectionId_)));
        device.ModuleName = Text(moduleName_);
        device.DeviceID = Text(deviceId_);
        device.Description = Text(description_);
        device.SetLocationID(Text(locationId_));
    }
    // Runs after the identifying fields, so when both parts are read the record already has its
    // connection, module and device when the settings arrive.
    if (mode_ != TMsSqlDeviceReadMode::Header) device.SetSettings(Text(settings_));
}

}  // namespace orbenta
