/*
 * Runs clinic and patient reads and writes as parameterised SQL on the base connection's
 * component. Work that is finished when a method returns is wrapped in InLevel; row sets come from
 * OpenPatients or ClinicsLoad, which hand the query and its transaction level to a data set that
 * is read afterwards. TouchPatient and FindUnconfirmedPatient open no level and rely on their
 * caller's. InsertPatient records its rows in unconfirmedPatients_ until the commit is answered,
 * so that a second try can find the row instead of storing it twice.
 */
#include "storage/firebird/Ob3FirebirdBaseConnection.h"

#include <cstdlib>
#include <vector>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/system/SessionData.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/fields/FldObjects.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbExceptions.h"
#include "model/storage_api/RecordContexts.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/Ob3FirebirdUtils.h"
#include "storage/firebird/datasets/O3DbFbPatients.h"
#include "storage/firebird/datasets/Ob3DbFbClinics.h"

namespace orbenta {

namespace {

// The version's two numbers, separated by "." or blanks; raises for another form.
std::pair<int32_t, int32_t> SplitDbVersion(const std::string& Version, const std::string& Shown)
{
    std::vector<std::string> parts;
    std::string part;
    // The appended "." flushes the last part, so no extra step is needed after the loop. Empty
    // parts are skipped: "3.14", "3 14" and "3..14" all give 3 and 14, while "3" and "3.14.1" fail
    // the count below.
    for (char c : Version + ".") {
        if (c == '.' || c == ' ') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (parts.size() != 2) throw EObDbException("Unknown Db version format: " + Shown);
    int32_t major = 0, minor = 0;
    if (!TryStrToInt(parts[0], major) || !TryStrToInt(parts[1], minor))
        throw EObDbException("Invalid Db version: " + Shown);
    return {major, minor};
}

// A clinic ID of -1 matches no row.
void SetClinicOrNull(fb::TFbQuery& Query, int32_t ClinicID)
{
    // In SQL a comparison with null is never true, so the null parameter turns the clinic
    // condition into one that finds nothing, without a second form of the statement.
    if (ClinicID == -1)
        Query.SetNull("ClinicID");
    else
        Query.SetInteger("ClinicID", ClinicID);
}

// Serves both the insert and the update, so each parameter named here has to occur in both
// statements. ClinicID is bound from the record; InsertClinic binds it again when it has worked
// out another ID.
void BindClinic(fb::TFbQuery& Query, const TDbClinic& Clinic)
{
    const TDentistData& data = *Clinic.Data();
    Query.SetInteger("ClinicID", data.ClinicID);
    SetText(Query, "ClinicName", data.ClinicName);
    SetText(Query, "Description", data.Description);
    SetText(Query, "Street", data.Street);
    SetText(Query, "City", data.City);
    SetText(Query, "Zip", data.Zip);
    SetText(Query, "Country", data.Country);
    SetText(Query, "Telephone", data.Telephone);
    SetText(Query, "Fax", data.Fax);
    SetText(Query, "Email", data.Email);
    SetText(Query, "ClinicLocList", data.ClinicLocList);
    SetText(Query, "LocalDbPath", data.LocalDbPath);
    SetText(Query, "LocalFDbPath", data.LocalFDbPath);
    Query.SetInteger("ClinicLocID", data.ClinicLocID);
    SetTextBlob(Query, "TransportLog", data.TransportLog);
}

// The statement of the patients' list columns; the condition on the clinic ends it.
constexpr const char* PatientListSql =
    "select \"CLINICID\",\"PATIENTID\",\"PATIENTLINK\",\"SRCPATIENTID\", \"FIRST_NAME\", \"LAST_NAME\","
    "\"DATEOFBIRTH\",\"CREATEDTIME\", \"CHANGEDTIME\", \"STATUSINDEX\" from \"PATIENT\" where \"CLINICID\"=:ClinicID";

// The column SortBy names in the order clause; empty for a value that names none.
const char* PatientSortColumn(int32_t SortBy)
{
    // The result is pasted into the SQL text, since a column name cannot be a bound parameter. A
    // new sort value also needs its matching cases in SortKeyParam and in the binding of
    // SelectPatientListFrom.
    switch (SortBy) {
    case psPatientID: return "\"PATIENTID\"";
    case psFirstName: return "\"FIRST_NAME\"";
    case psLastName: return "\"LAST_NAME\"";
    case psBirthDate: return "\"DATEOFBIRTH\"";
    case psChangedTime: return "\"CHANGEDTIME\"";
    case psSrcPatientID: return "\"SRCPATIENTID\"";
    case psStatusIndex: return "\"STATUSINDEX\"";
    // The link as text padded to a common width, so that "v10" follows "v9" as in a text list.
    case psPatientLink: return "rpad (\"PATIENTLINK\",30)";
    default: return "";
    }
}

}  // namespace

void CheckFbDbVersionText(const std::string& Version)
{
    // The major number has to be equal and the minor at least as high. If 5.3 were required, 6.0
    // would be refused as too new, 4.9 and 5.2 would ask for an upgrade, and 5.3 and 5.4 would
    // pass.
    const auto [needMajor, needMinor] = SplitDbVersion(FbRequiredDbVersion, FbRequiredDbVersion);
    const auto [major, minor] = SplitDbVersion(Version, Version);
    if (major > needMajor)
        throw EObDbException(Format("The database version %s is to new for this version of Orbenta", Version));
    // A higher major has already raised above, so the minor numbers decide only when the majors
    // are equal.
    if (major < needMajor || minor < needMinor)
        throw EObDbException(Format("Please upgrade the database (%s ==>%s)", Version, FbRequiredDbVersion));
}

TOb3FirebirdBaseConnection::TOb3FirebirdBaseConnection(TSettingsObjectDependencies* Dependencies)
    : TFirebirdDbConnection(Dependencies)
{
    scope_.UserName = SystemUserName();
    scope_.ComputerName = SystemComputerName();
    // Windows sets this variable in remote desktop sessions; elsewhere it is usually absent and
    // getenv returns null, from which a std::string must not be built. The name is cut to 100
    // bytes.
    const char* client = std::getenv("CLIENTNAME");
    scope_.ClientName = client ? std::string(client).substr(0, 100) : std::string();
}

HRESULT TOb3FirebirdBaseConnection::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IObDbProperties, IO3DbReadConnection, IO3DbReadAdvancedConnection,
                            IO3DbSelectPatientListConnection, IO3DbFindImages, IO3DbInsertConnection,
                            IO3DbUpdateConnection, IO3DbAdvancedUpdateConnection, IO3DbDeleteConnection,
                            IO3DbUpdateExternalPatientIDConnection, IO3DbPatientLinkConnection,
                            IO3DbMoveImageConnection, IO3DbDeletedImages, IO3DbSavedDateConnection,
                            IO3DbImageDataCheck,
                            IO3DbStatisticsConnection, IO3DbSettingsConnection, IO3DbLogConnection,
                            IO3DbPrinterProfilesConnection, IO3DbWorkstationsConnection, IO3DbReplicationConnection,
                            IO3DbReplicationV1Connection, IO3DbMxSettingsConnection>(this, iid, obj);
}

void TOb3FirebirdBaseConnection::SettingsChanged()
{
    // The base has to go first: it overwrites User with the configured value, so a default filled
    // in earlier would be lost. The default applies only when the settings name no user.
    TFirebirdDbConnection::SettingsChanged();
    fb::TFbConnectParams& params = Component().Params;
    if (params.User.empty()) params.User = FbDefaultDbUser;
}

void TOb3FirebirdBaseConnection::CheckDbVersion(std::string& Version)
{
    // Version is filled before it is judged, so a caller that catches the refusal of an unsuitable
    // version can still show which one was found. An empty text after reading means that the
    // database reported none, which is refused with its own message.
    Version.clear();
    InLevel("CheckDbVersion", [&] {
        TOb3FirebirdUtils(Component()).ReadVersion(false, Version);
        if (Version.empty()) throw EObDbException("Please update the database");
        CheckFbDbVersionText(Version);
    }, TDbAccess::ReadOnly);
}

int64_t TOb3FirebirdBaseConnection::PatientKey(const std::string& PatientID)
{
    // Patient IDs travel as text, possibly padded, but are integers in the table. The statements
    // here bind this number, so padded and plain forms of an ID reach the same row.
    return StrToInt64(UnpadIdKey(PatientID));
}

// ---- properties ----

std::string TOb3FirebirdBaseConnection::GetDataVersion()
{
    std::string version;
    GetGlobalSetting("ObDataVersion", version);
    return version;
}

void TOb3FirebirdBaseConnection::SetDataVersion(const std::string& Version)
{
    SetGlobalSetting("ObDataVersion", Version);
}

// ---- reading clinics and patients ----

std::string TOb3FirebirdBaseConnection::GetDbVersion()
{
    return InLevel("GetDbVersion", [&] {
        std::string version;
        TOb3FirebirdUtils(Component()).ReadVersion(false, version);
        return version;
    }, TDbAccess::ReadOnly);
}

IntfPtr<IObDbDataSet> TOb3FirebirdBaseConnection::ClinicsLoad()
{
    // The rows are read after this method has returned, so InLevel would end too early. The query
    // is moved into the data set and the level is handed over along with it.
    TDbTransactionLevel level(*this, "ClinicsLoad");
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL("select * from \"CLINIC\"");
    return OpenBlobDataSet<TOb3DbFbClinics>(level, std::move(query));
}

namespace {

// The first row of an open clinic query into Clinic; false (Clinic untouched) without one.
bool ReadFirstClinic(TFirebirdDbConnection& Connection, fb::TFbQuery& Query, TDbClinic& Clinic)
{
    if (Query.Eof()) return false;
    TOb3DbFbClinicFields(Connection, Query).ReadClinic(Clinic);
    return true;
}

}  // namespace

void TOb3FirebirdBaseConnection::ClinicLoad(int32_t ClinicID, TDbClinic& Clinic)
{
    InLevel("ClinicLoad", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select * from \"CLINIC\" where \"CLINICID\"=:ClinicID");
        query->SetInteger("ClinicID", ClinicID);
        query->Open();
        // An unknown clinic reads as an empty one.
        if (!ReadFirstClinic(*this, *query, Clinic)) Clinic.Clear();
    }, TDbAccess::ReadOnly);
}

int32_t TOb3FirebirdBaseConnection::GetClinicCount()
{
    return InLevel("GetClinicCount", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select Count(\"CLINICID\") as \"CNT\" from \"CLINIC\"");
        query->Open();
        // A count without grouping gives exactly one row, even for an empty table, so the field is
        // read without testing Eof.
        return static_cast<int32_t>(query->AsInteger(query->FieldByName("CNT")));
    }, TDbAccess::ReadOnly);
}

// The common path of the patient row sets: it opens the level, prepares the statement, lets the
// caller bind its parameters and passes the query on to a data set. ListMode tells the data set
// which columns to expect and decides whether it is opened with blob support.
template <class B>
IntfPtr<IObDbDataSet> TOb3FirebirdBaseConnection::OpenPatients(const std::string& Name, const std::string& Sql,
                                                               bool ListMode, B&& Bind)
{
    TDbTransactionLevel level(*this, Name);
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL(Sql);
    // Binding has to follow SetSQL, because the parameters are addressed by their names in the
    // statement. Bind is called here and not kept, so the callers' lambdas may capture their
    // locals by reference.
    Bind(*query);
    // The list columns hold no blob; all fields do.
    if (ListMode) return OpenDataSet<TO3DbFbPatients>(level, std::move(query), ListMode);
    return OpenBlobDataSet<TO3DbFbPatients>(level, std::move(query), ListMode);
}

IntfPtr<IObDbDataSet> TOb3FirebirdBaseConnection::SelectPatientList(int32_t ClinicID)
{
    // A clinic ID of -1 gives an empty list here, not an error, because it is bound as null.
    return OpenPatients("SelectPatientList", PatientListSql, true,
                        [&](fb::TFbQuery& Query) { SetClinicOrNull(Query, ClinicID); });
}

namespace {

constexpr const char* PatientByIdSql =
    "select * from \"PATIENT\" as p  where \"CLINICID\"=:ClinicID and p.\"PATIENTID\"=:PatientID";
constexpr const char* PatientByLinkSql =
    "select * from \"PATIENT\" as p  where \"CLINICID\"=:ClinicID and \"PATIENTLINK\"=:PatientLink";

}  // namespace

bool TOb3FirebirdBaseConnection::SelectPatient(int32_t ClinicID, const std::string& PatientID, TDbPatient& Patient,
                                               bool)
{
    IntfPtr<IObDbDataSet> rows = OpenPatients("SelectPatient", PatientByIdSql, false, [&](fb::TFbQuery& Query) {
        SetClinicOrNull(Query, ClinicID);
        Query.SetInteger("PatientID", PatientKey(PatientID));
    });
    // Without a row Patient is left exactly as the caller passed it, so its content says nothing
    // unless the result is true.
    if (rows->Eof()) return false;
    rows->ReadCurrent(Patient);
    return true;
}

bool TOb3FirebirdBaseConnection::PatientExists(int32_t ClinicID, const std::string& PatientID)
{
    return InLevel("PatientExists", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select \"PATIENTID\" from \"PATIENT\" where \"CLINICID\"=:ClinicID and \"PATIENTID\"=:PatientID");
        query->SetInteger("ClinicID", ClinicID);
        query->SetInteger("PatientID", PatientKey(PatientID));
        query->Open();
        return !query->Eof();
    });
}

bool TOb3FirebirdBaseConnection::ClinicExists(int32_t ClinicID)
{
    return InLevel("ClinicExists", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select \"CLINICID\" from \"CLINIC\" where \"CLINICID\"=:ClinicID");
        query->SetInteger("ClinicID", ClinicID);
        query->Open();
        return !query->Eof();
    });
}

int32_t TOb3FirebirdBaseConnection::ClinicPatientCount(int32_t ClinicID)
{
    return InLevel("ClinicPatientCount", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // CLINICID stands without quotes in the condition; Firebird folds unquoted names to upper
        // case, so it still names the same column as the quoted form.
        query->SetSQL("select Count(\"PATIENTID\") as \"PATIENTCOUNT\"  from \"PATIENT\" where  CLINICID=:ClinicID");
        query->SetInteger("ClinicID", ClinicID);
        query->Open();
        return query->Eof() ? 0 : static_cast<int32_t>(query->AsInteger(query->FieldByName("PATIENTCOUNT")));
    });
}

bool TOb3FirebirdBaseConnection::LocateClinic(const std::string& ClinicName, const std::string& Description,
                                              TDbClinic& Clinic)
{
    return InLevel("LocateClinic", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // Both texts have to match exactly. A row whose description is null matches no text at
        // all, and when several rows match, the first one the engine delivers is taken, as no
        // order is asked for.
        query->SetSQL("select * from \"CLINIC\"  where \"CLINICNAME\"=:ClinicName and \"DESCRIPTION\"=:Description");
        SetText(*query, "ClinicName", ClinicName);
        SetText(*query, "Description", Description);
        query->Open();
        return ReadFirstClinic(*this, *query, Clinic);
    });
}

bool TOb3FirebirdBaseConnection::LocateClinicByLocID(int32_t ClinicLocID, TDbClinic& Clinic)
{
    return InLevel("LocateClinicByLocID", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select * from \"CLINIC\"  where \"CLINICLOCID\"=:ClinicLocID");
        query->SetInteger("ClinicLocID", ClinicLocID);
        query->Open();
        // Clinic is filled only when a row is found. The statement sets no order, so with a shared
        // location ID it is not determined which clinic is returned.
        return ReadFirstClinic(*this, *query, Clinic);
    });
}

IntfPtr<IObDbDataSet> TOb3FirebirdBaseConnection::SelectPatientListEx(int32_t ClinicID, int32_t SortBy,
                                                                      bool Ascending)
{
    std::string sql = PatientListSql;
    // A sort value that names no column leaves the list in the engine's own order instead of
    // failing. SelectPatientListFrom treats the same case differently and returns no data set.
    if (const std::string column = PatientSortColumn(SortBy); !column.empty())
        sql += " ORDER BY " + column + (Ascending ? " ASC" : " DESC");
    return OpenPatients("SelectPatientListEx", sql, true,
                        [&](fb::TFbQuery& Query) { Query.SetInteger("ClinicID", ClinicID); });
}

namespace {

// The key's parameter as the sort column compares with it. Text keys are cast to a width above
// every text column's, so a long typed text compares instead of failing as too long.
std::string SortKeyParam(int32_t SortBy)
{
    // Each cast has to agree with the value that SelectPatientListFrom binds for the same SortBy:
    // a date for the birth date, a date with time for the changed time, an integer for ID and
    // status, and text for the rest.
    switch (SortBy) {
    case psBirthDate: return "cast(:SortKey as date)";
    case psChangedTime: return "cast(:SortKey as timestamp)";
    case psPatientID:
    case psStatusIndex: return "cast(:SortKey as integer)";
    default: return "cast(:SortKey as varchar(100))";
    }
}

// The first characters of a text key: longer keys order like these against the stored values.
std::string CutKeyText(const std::string& Text)
{
    // Counts UTF-8 characters, not bytes: continuation bytes have the bit pattern 10xxxxxx and are
    // passed over. The cut falls before the lead byte of character 101, so no character is split.
    // With 101 two-byte characters, the lead byte at index 200 raises the count to 101 and the
    // first 200 bytes are returned. The limit of 100 equals the varchar width in SortKeyParam.
    size_t characters = 0;
    for (size_t i = 0; i < Text.size(); ++i)
        if ((static_cast<unsigned char>(Text[i]) & 0xC0) != 0x80 && ++characters > 100) return Text.substr(0, i);
    return Text;
}

}  // namespace

IntfPtr<IObDbDataSet> TOb3FirebirdBaseConnection::SelectPatientListFrom(int32_t ClinicID, int32_t SortBy,
                                                                        const TPatientListKey& Key, bool Below)
{
    const std::string column = PatientSortColumn(SortBy);
    // Without a sort column there is no position to start from, so the caller gets null and has to
    // test for it.
    if (column.empty()) return nullptr;
    // Nulls come first in the ascending list, so they lie below every key.
    const std::string sql = std::string(PatientListSql) +
                            (Below ? " and (" + column + " < " + SortKeyParam(SortBy) + " or " + column +
                                         " is null) ORDER BY " + column + " DESC"
                                   : " and " + column + " >= " + SortKeyParam(SortBy) + " ORDER BY " + column + " ASC");
    // The two directions split the clinic's list at the key without overlap. For the values null,
    // 10, 20 and 30 and the key 20, Below delivers 10 and then null, walking away from the key,
    // and the other direction delivers 20 and 30. The key itself belongs to the upper part, so
    // joining both parts repeats no row.
    return OpenPatients("SelectPatientListFrom", sql, true, [&](fb::TFbQuery& Query) {
        Query.SetInteger("ClinicID", ClinicID);
        // The default branch covers the names, the source ID and the link, which compare as text.
        // The text is shortened first so that it fits the cast in the statement.
        switch (SortBy) {
        case psBirthDate: Query.SetDate("SortKey", Key.Date); break;
        case psChangedTime: Query.SetDateTime("SortKey", Key.Date); break;
        case psPatientID:
        case psStatusIndex: Query.SetInteger("SortKey", Key.Number); break;
        default: SetText(Query, "SortKey", CutKeyText(Key.Text));
        }
    });
}

void TOb3FirebirdBaseConnection::FindPatients(int32_t ClinicID, std::unique_ptr<TPatientsSelectFilter> Filter,
                                              IntfPtr<IObDbDataSet>& Patients)
{
    Patients = nullptr;
    // No filter and an empty filter mean the same: no condition on the ID is added and the whole
    // patient list of the clinic is returned.
    const int32_t count = Filter ? Filter->GetCount() : 0;
    // A single ID is looked up with all fields, blobs included, whereas several IDs or none give
    // only the list columns. Code that reads the result has to allow for both forms.
    if (count == 1) {
        // The ID is copied out because the filter is released before the statement is bound.
        const std::string id = Filter->GetPatientID(0);
        Filter.reset();
        Patients = OpenPatients("FindPatients",
                                "select * from \"PATIENT\" where \"CLINICID\"=:ClinicID and \"PATIENTID\"=:PatientID",
                                false, [&](fb::TFbQuery& Query) {
                                    Query.SetInteger("ClinicID", ClinicID);
                                    Query.SetInteger("PatientID", PatientKey(id));
                                });
        return;
    }
    std::string sql = PatientListSql;
    if (count > 1) {
        // The engine takes at most kInListLimit values in one "in" list: longer lists are split
        // into several, joined by "or".
        constexpr int32_t kInListLimit = 1500;
        sql += " and (";
        // Builds the numbered parameters :Id0, :Id1 and so on. Three IDs give: and ("PATIENTID" in
        // (:Id0,:Id1,:Id2)). At i = 1500 the remainder is 0 again, so the first list is closed and
        // ") or "PATIENTID" in (:Id1500" follows. The outer parentheses keep the "or" inside the
        // clinic condition; without them the later lists would match patients of other clinics.
        for (int32_t i = 0; i < count; ++i) {
            if (i % kInListLimit == 0) sql += i ? ") or \"PATIENTID\" in (" : "\"PATIENTID\" in (";
            sql += (i % kInListLimit ? ",:Id" : ":Id") + IntToStr(i);
        }
        sql += "))";
    }
    Patients = OpenPatients("FindPatients", sql, true, [&](fb::TFbQuery& Query) {
        Query.SetInteger("ClinicID", ClinicID);
        // The numbering has to repeat that of the loop above. Filter is still alive here, since it
        // is released early only in the single-ID branch.
        for (int32_t i = 0; i < count; ++i) Query.SetInteger("Id" + IntToStr(i), PatientKey(Filter->GetPatientID(i)));
    });
}

// ---- writing clinics ----

void TOb3FirebirdBaseConnection::InsertClinic(TDbClinic& Clinic, bool NewID, int32_t& ClinicID)
{
    // The result stays 0 until the insert has been executed, so a failure before that point leaves
    // no ID that looks valid.
    ClinicID = 0;
    WrapFailure("Exception in THvxDbO3Connection.InsertClinic: \r\n\r\n", [&] {
        InLevel("InsertClinic", [&] {
            int32_t id = Clinic.Data()->ClinicID;
            if (NewID) {
                std::unique_ptr<fb::TFbQuery> query = NewQuery();
                query->SetSQL("Select Max(\"CLINICID\") as \"MAXID\" from \"CLINIC\"");
                query->Open();
                // Max over an empty table still delivers one row, but with null in it, hence the
                // IsNull test; the first clinic then gets 1. With the IDs 3 and 7 present the next
                // one is 8, and gaps are not filled.
                id = query->Eof() || query->IsNull(0) ? 1 : static_cast<int32_t>(query->AsInteger(0)) + 1;
            }
            std::unique_ptr<fb::TFbQuery> query = NewQuery();
            query->SetSQL(
                "insert into \"CLINIC\" (\"CLINICID\",\"CLINICNAME\",\"DESCRIPTION\",\"STREET\",\"CITY\",\"ZIP\","
                "\"COUNTRY\",\"TELEPHONE\",\"FAX\",\"EMAIL\",\"TRANSPORTLOG\",\"LOCALDBPATH\",\"LOCALFDBPATH\","
                "\"CLINICLOCID\",\"CLINICLOCLIST\") values (:ClinicID,:ClinicName,:Description,:Street,:City,:Zip,"
                ":Country,:Telephone,:Fax,:Email,:TransportLog,:LocalDbPath,:LocalFDbPath,:ClinicLocID,"
                ":ClinicLocList)");
            BindClinic(*query, Clinic);
            // Has to come after BindClinic, which has bound the record's own ID to the same
            // parameter. The record itself keeps its old ID; the caller learns the one used
            // through ClinicID.
            query->SetInteger("ClinicID", id);
            query->Execute();
            ClinicID = id;
        });
    });
}

void TOb3FirebirdBaseConnection::UpdateClinic(TDbClinic& Clinic)
{
    InLevel("UpdateClinic", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL(
            "update \"CLINIC\" set \"CLINICNAME\"=:ClinicName,\"DESCRIPTION\"=:Description,\"STREET\"=:Street,"
            "\"CITY\"=:City,\"ZIP\"=:Zip,\"COUNTRY\"=:Country,\"TELEPHONE\"=:Telephone,\"FAX\"=:Fax,\"EMAIL\"=:Email,"
            "\"TRANSPORTLOG\"=:TransportLog,\"CLINICLOCID\"=:ClinicLocID,\"CLINICLOCLIST\"=:ClinicLocList,"
            "\"LOCALDBPATH\"=:LocalDbPath,\"LOCALFDBPATH\"=:LocalFDbPath where \"CLINICID\"=:ClinicID");
        // Also binds ClinicID, which here selects the row in the where clause and is not itself
        // changed. Changing the ID is left to UpdateClinicID.
        BindClinic(*query, Clinic);
        query->Execute();
    });
}

void TOb3FirebirdBaseConnection::UpdateClinicID(int32_t OrgClinicID, int32_t NewClinicID)
{
    InLevel("UpdateClinicID", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // The same column is set and compared, so the old and the new value need parameters of
        // different names.
        query->SetSQL("update \"CLINIC\" set \"CLINICID\"=:NewClinicID where \"CLINICID\"=:OrgClinicID");
        query->SetInteger("NewClinicID", NewClinicID);
        query->SetInteger("OrgClinicID", OrgClinicID);
        query->Execute();
    });
}

void TOb3FirebirdBaseConnection::DeleteClinic(int32_t ClinicID)
{
    WrapFailure("Exception in THvxDbO3Connection.DeleteClinic: \r\n\r\n", [&] {
        InLevel("DeleteClinic", [&] {
            std::unique_ptr<fb::TFbQuery> query = NewQuery();
            // The count runs in the same level as the delete, and raising on a clinic that still
            // has patients leaves the lambda before anything is deleted.
            query->SetSQL("select count(\"CLINICID\") as \"PATCNT\" from \"PATIENT\" where \"CLINICID\"=:ClinicID");
            query->SetInteger("ClinicID", ClinicID);
            query->Open();
            const int64_t patients = query->AsInteger(0);
            if (patients > 0) throw EObDbException(Format("Clinic %d has %d patients, can't delete", ClinicID, patients));
            // The query object is reused with a new statement, so the clinic ID has to be bound
            // again even though the parameter has the same name.
            query->SetSQL("Delete from \"CLINIC\" where \"CLINICID\"=:ClinicID");
            query->SetInteger("ClinicID", ClinicID);
            query->Execute();
        });
    });
}

// ---- writing patients ----

namespace {

// The patient binding: every column but the IDs.
void BindPatient(fb::TFbQuery& Query, TDbPatient& Patient, TFirebirdDbConnection& Connection)
{
    const TPatientData& data = Patient.Data();
    // Two similar names are easy to mix up here: the column PATIENTLINK takes the field
    // PatientSrcID, while SRCPATIENTID takes the field SrcPatientID. The link searches in this
    // class work on the former.
    SetText(Query, "PatientLink", data.PatientSrcID);
    SetText(Query, "SrcPatientID", data.SrcPatientID);
    // The flag has no column of its own in the statements, so it is stored within the number's
    // text.
    SetText(Query, "SsnNumber", AddNegation(data.Ssn, data.SsnFlag));
    SetText(Query, "FirstName", data.FirstName);
    SetText(Query, "LastName", data.LastName);
    SetText(Query, "Street", data.Street);
    SetText(Query, "City", data.City);
    SetText(Query, "Zip", data.Zip);
    SetText(Query, "Country", data.Country);
    SetText(Query, "Telephone", data.Telephone);
    SetText(Query, "Fax", data.Fax);
    SetText(Query, "Email", data.Email);
    SetText(Query, "Gender", data.Gender);
    SetTextBlob(Query, "Notes", data.Notes);
    SetTextBlob(Query, "Diagnose", data.Diagnose);
    SetText(Query, "OrderNumber", data.OrderNumber);
    SetDateTimeOrNull(Query, "DateOfBirth", data.BirthDate);
    SetDateTimeOrNull(Query, "CreatedTime", data.CreatedDate);
    SetDateTimeOrNull(Query, "ChangedTime", data.ChangedDate);
    Query.SetInteger("StatusIndex", data.StatusIndex);

    // The extended fields go into one blob, written to memory first. The inner block ends the
    // writer's life before the stream is used, and the rewind is needed because writing leaves the
    // position at the end of the data.
    TMemoryStream ext;
    {
        TObFldObjects fields(ext, &Connection.Lang(), !Connection.Silent);
        fields.WritePatientExt(MakeIntf<TPatientLinkContext>(data.DentistID, data.PatientSrcID),
                               Patient);
    }
    ext.SetPosition(0);
    Query.SetBlobStream("Ext", ext);
}

}  // namespace

// Tells a second try of an insert whether the first one was stored after all. Suppose the record
// asked for link A, the database answered B with the ID 5, and the commit then failed. The record
// now carries B, which is the key under which the run was noted. If the row with link B has the ID
// 5, the insert did succeed and the ID is returned; otherwise the record gets link A back, so that
// it can be inserted afresh.
bool TOb3FirebirdBaseConnection::FindUnconfirmedPatient(TDbPatient& Patient, std::string& PatientID)
{
    const auto unconfirmed = unconfirmedPatients_.find({Patient.Data().DentistID, Patient.Data().PatientSrcID});
    if (unconfirmed == unconfirmedPatients_.end()) return false;
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL("select \"PATIENTID\" from \"PATIENT\" where \"CLINICID\"=:ClinicID and \"PATIENTLINK\"=:PatientLink");
    query->SetInteger("ClinicID", Patient.Data().DentistID);
    SetText(*query, "PatientLink", Patient.Data().PatientSrcID);
    query->Open();
    // The link alone proves nothing, since another patient may hold it by now. Only a row whose ID
    // equals that of a noted run counts as stored by this connection.
    for (const TUnconfirmedPatient& run : unconfirmed->second) {
        if (!query->Eof() && query->AsInteger(0) == run.PatientID) {
            PatientID = IntToStr(run.PatientID);
            LogDatabase(Format("Patient %s (link %s) was stored by an insert whose answer was lost", PatientID,
                               Patient.Data().PatientSrcID),
                        llInfo);
            return true;
        }
    }
    // Not stored: the link the database gave that run is not the record's.
    Patient.Data().PatientSrcID = unconfirmed->second.front().AskedLink;
    return false;
}

void TOb3FirebirdBaseConnection::InsertPatient(TDbPatient& Patient, uint8_t, std::string& PatientID, int32_t& PhotoDb)
{
    PatientID.clear();
    PhotoDb = 0;
    // Taken before the level starts, because both FindUnconfirmedPatient and the insert may change
    // the record's link. On a second try it is the link left by the first one, and so the key of
    // the entry to be removed at the end.
    const std::pair<int32_t, std::string> asked{Patient.Data().DentistID, Patient.Data().PatientSrcID};
    std::pair<int32_t, std::string> received = asked;
    InLevel("InsertPatient", [&] {
        if (FindUnconfirmedPatient(Patient, PatientID)) {
            // The record may have changed since (the user edited it before the Retry): the row
            // takes what is asked for now.
            const std::string own = Patient.Data().PatientID;
            // UpdatePatient finds its row through the record's ID, so the stored ID is lent to the
            // record for that call and taken back on success and on failure alike. The caller
            // receives the ID through PatientID only.
            Patient.Data().PatientID = PatientID;
            try {
                UpdatePatient(Patient, 0, false);
            } catch (...) {
                Patient.Data().PatientID = own;
                throw;
            }
            Patient.Data().PatientID = own;
            // Leaves only the lambda: the level is still completed, and the clean-up of the noted
            // runs below is still reached.
            return;
        }
        // Read only now, after FindUnconfirmedPatient may have put the originally requested link
        // back. It can therefore differ from the link in "asked".
        const std::string askedLink = Patient.Data().PatientSrcID;
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL(
            "insert into \"PATIENT\" (\"CLINICID\",\"PATIENTLINK\",\"SRCPATIENTID\",\"SSNNUMBER\",\"FIRST_NAME\",  "
            "\"LAST_NAME\",\"STREET\",\"CITY\",\"ZIP\",\"COUNTRY\",\"TELEPHONE\",\"FAX\",  \"EMAIL\",\"DATEOFBIRTH\","
            "\"GENDER\",\"EXT\",\"NOTES\",\"DIAGNOSE\",  \"CREATEDTIME\",\"CHANGEDTIME\",\"ORDERNUMBER\",  "
            "\"STATUSINDEX\") values (:ClinicID,:PatientLink,:SrcPatientID,:SsnNumber,:FirstName,:LastName,  "
            ":Street,:City,:Zip,:Country,:Telephone,:Fax,:Email,  :DateOfBirth,:Gender,:Ext,:Notes,:Diagnose,  "
            ":CreatedTime,:ChangedTime,:OrderNumber,  :StatusIndex) RETURNING \"PATIENTID\",\"PATIENTLINK\"");
        query->SetInteger("ClinicID", Patient.Data().DentistID);
        BindPatient(*query, Patient, *this);
        query->Execute();
        const std::string id = IntToStr(query->AsInteger(query->FieldByName("PATIENTID")));
        // The link is read back because the database may store another one than was sent. Query
        // text is UTF-8, whereas the record holds the ANSI form, which also has to match the key
        // used on a later search.
        const std::string link = Utf8ToAnsi(query->AsString(query->FieldByName("PATIENTLINK")));
        query.reset();
        PatientID = id;
        Patient.Data().PatientSrcID = link;
        // Until the commit is answered the row may be stored or not.
        received.second = link;
        // Noted inside the level, before its commit. If the commit raises, the lines after InLevel
        // are skipped and the entry remains for the next try.
        unconfirmedPatients_[received].push_back({StrToInt64(id), askedLink});
    });
    // Answered: stored under PatientID (a level of a caller commits later and answers for itself).
    if (TransactionDepth() == 0) {
        // Both keys are cleared because they can differ. If a first try received link B and the
        // second one was stored with link C, "asked" holds B and "received" holds C. When they are
        // equal, the second erase finds nothing and does no harm.
        unconfirmedPatients_.erase(asked);
        unconfirmedPatients_.erase(received);
    }
}

// Hook for derived connections: whatever it returns is kept by UpdatePatient and shown to
// AfterUpdatePatient, which allows a comparison of the states before and after the update. Without
// an override nothing is carried over.
std::unique_ptr<TObject> TOb3FirebirdBaseConnection::BeforeUpdatePatient(TDbPatient&, uint8_t, bool)
{
    return nullptr;
}

void TOb3FirebirdBaseConnection::AfterUpdatePatient(TDbPatient&, uint8_t, bool, TObject*) {}

void TOb3FirebirdBaseConnection::UpdatePatient(TDbPatient& Patient, uint8_t Flag, bool Touch)
{
    InLevel("UpdatePatient", [&] {
        // Runs before the update in the same level, so an override can still read the old row.
        // Flag and Touch have no effect in this class and are merely passed to the two hooks.
        std::unique_ptr<TObject> info = BeforeUpdatePatient(Patient, Flag, Touch);
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL(
            "update \"PATIENT\" set \"SRCPATIENTID\"=:SrcPatientID,\"PATIENTLINK\"=:PatientLink,  "
            "\"SSNNUMBER\"=:SsnNumber,\"FIRST_NAME\"=:FirstName,\"LAST_NAME\"=:LastName,  "
            "\"STREET\"=:Street,\"CITY\"=:City,\"ZIP\"=:Zip,\"COUNTRY\"=:Country,  "
            "\"TELEPHONE\"=:Telephone,\"FAX\"=:Fax,\"EMAIL\"=:Email,  "
            "\"DATEOFBIRTH\"=:DateOfBirth,\"GENDER\"=:Gender,\"EXT\"=:Ext,  "
            "\"NOTES\"=:Notes,\"DIAGNOSE\"=:Diagnose,  "
            "\"CREATEDTIME\"=:CreatedTime,\"CHANGEDTIME\"=:ChangedTime,  "
            "\"ORDERNUMBER\"=:OrderNumber,\"STATUSINDEX\"=:StatusIndex  "
            "where \"PATIENTID\"=:PatientID and \"CLINICID\"=:ClinicID");
        BindPatient(*query, Patient, *this);
        query->SetInteger("PatientID", PatientKey(Patient.Data().PatientID));
        query->SetInteger("ClinicID", Patient.Data().DentistID);
        query->Execute();
        // No affected row means that the ID does not exist in this clinic. Raising here also keeps
        // AfterUpdatePatient from running for an update that did not take place.
        if (query->RowsAffected() == 0)
            throw EObDbException(Format("Patient %s not found in clinic %d", UnpadIdKey(Patient.Data().PatientID),
                                        Patient.Data().DentistID));
        // The object stays owned by this method and is destroyed when the lambda ends, so an
        // override must not keep the pointer.
        AfterUpdatePatient(Patient, Flag, Touch, info.get());
    });
}

// Sets the changed time from this computer's clock and reports a missing patient as false, which
// leaves it to the caller to decide whether that is an error. UpdatePatientChangedDate, for one,
// raises.
bool TOb3FirebirdBaseConnection::TouchPatient(int32_t ClinicID, int64_t PatientID)
{
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL("update \"PATIENT\" Set \"CHANGEDTIME\"=:ChangedTime  where \"PATIENTID\"=:PatientID and "
                  "\"CLINICID\"=:ClinicID");
    query->SetDateTime("ChangedTime", Now());
    query->SetInteger("PatientID", PatientID);
    query->SetInteger("ClinicID", ClinicID);
    query->Execute();
    return query->RowsAffected() > 0;
}

void TOb3FirebirdBaseConnection::UpdatePatientChangedDate(int32_t ClinicID, const std::string& PatientID)
{
    InLevel("UpdatePatientChangedDate", [&] {
        if (!TouchPatient(ClinicID, PatientKey(PatientID)))
            throw EObDbException(Format("Patient %s not found in clinic %d", UnpadIdKey(PatientID), ClinicID));
    });
}

void TOb3FirebirdBaseConnection::DeletePatient(int32_t ClinicID, const std::string& PatientID, const std::string&)
{
    WrapFailure("Exception in THvxDbO3Connection.DeletePatient: \r\n\r\n", [&] {
        InLevel("DeletePatient", [&] {
            const int64_t id = PatientKey(PatientID);
            std::unique_ptr<fb::TFbQuery> query = NewQuery();
            query->SetSQL("Delete from \"PATIENT\" where \"PATIENTID\"=:PatientID and \"CLINICID\"=:ClinicID");
            query->SetInteger("PatientID", id);
            query->SetInteger("ClinicID", ClinicID);
            query->Execute();
            // This check has to stand before the second delete, whose condition knows only the
            // patient ID. Without it, a call with the wrong clinic would remove no patient and yet
            // delete the additional row of a patient of another clinic.
            if (query->RowsAffected() == 0)
                throw EDbRecordDoesNotExistError(
                    Format("Patient %s not found in clinic %d", UnpadIdKey(PatientID), ClinicID));
            query->SetSQL("Delete from \"PATIENTVETINFO\" where \"PATIENTID\"=:PatientID");
            query->SetInteger("PatientID", id);
            query->Execute();
        });
    });
}

void TOb3FirebirdBaseConnection::UpdateExternalPatientID(int32_t ClinicID, const std::string& PatientID,
                                                         const std::string& PatientLink)
{
    InLevel("UpdateExternalPatientID", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("update \"PATIENT\" set \"PATIENTLINK\"=:PatientLink where \"PATIENTID\"=:PatientID and "
                      "\"CLINICID\"=:ClinicID");
        SetText(*query, "PatientLink", PatientLink);
        query->SetInteger("PatientID", PatientKey(PatientID));
        query->SetInteger("ClinicID", ClinicID);
        query->Execute();
        // Only the link is written, so the patient's changed time stays as it was. As in
        // UpdatePatient, a patient that is not in the given clinic raises.
        if (query->RowsAffected() == 0)
            throw EObDbException(Format("Patient %s not found in clinic %d", UnpadIdKey(PatientID), ClinicID));
    });
}

// ---- patient links ----

bool TOb3FirebirdBaseConnection::SelectPatientByLink(int32_t ClinicID, const std::string& PatientLink,
                                                     TDbPatient& Patient, bool)
{
    IntfPtr<IObDbDataSet> rows = OpenPatients("SelectPatientByLink", PatientByLinkSql, false, [&](fb::TFbQuery& Query) {
        SetClinicOrNull(Query, ClinicID);
        SetText(Query, "PatientLink", PatientLink);
    });
    // When several patients of the clinic share the link, the first row delivered is taken;
    // SelectPatientsByLink gives access to all of them.
    if (rows->Eof()) return false;
    rows->ReadCurrent(Patient);
    return true;
}

void TOb3FirebirdBaseConnection::SelectPatientsByLink(int32_t ClinicID, const std::string& PatientLink,
                                                      bool ListFieldsOnly, IntfPtr<IObDbDataSet>& Patients)
{
    // Releases a data set the caller still holds before the new one is opened, and leaves null
    // behind if opening raises.
    Patients = nullptr;
    Patients = OpenPatients("SelectPatientsByLink", PatientByLinkSql, ListFieldsOnly, [&](fb::TFbQuery& Query) {
        SetClinicOrNull(Query, ClinicID);
        SetText(Query, "PatientLink", PatientLink);
    });
}

bool TOb3FirebirdBaseConnection::GetPatientIDByLink(int32_t ClinicID, const std::string& PatientLink,
                                                    std::string& PatientID)
{
    // Cleared at the start, so a result of false comes with an empty ID. The ID delivered is the
    // plain number as text, without padding.
    PatientID.clear();
    return InLevel("GetPatientIDByLink", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select \"PATIENTID\" from \"PATIENT\" where \"CLINICID\"=:ClinicID and \"PATIENTLINK\"=:PatientLink");
        SetClinicOrNull(*query, ClinicID);
        SetText(*query, "PatientLink", PatientLink);
        query->Open();
        if (query->Eof()) return false;
        PatientID = IntToStr(query->AsInteger(0));
        return true;
    });
}

bool TOb3FirebirdBaseConnection::LocateImageByLink(int32_t ClinicID, const std::string& PatientLink, int32_t VNumber,
                                                   std::string& PatientID, std::string& ImageID)
{
    PatientID.clear();
    ImageID.clear();
    return InLevel("LocateImageByLink", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // An inner join: the engine finds the patient by its link, then the image by its patient.
        query->SetSQL("select P.\"PATIENTID\",I.\"IMAGEID\" from \"IMAGE\" as I join \"PATIENT\" as P on "
                      "P.\"PATIENTID\"=I.\"PATIENTID\" where P.\"CLINICID\"=:ClinicID and "
                      "P.\"PATIENTLINK\"=:PatientLink and I.\"VNUMBER\"=:VNumber");
        // The clinic is bound as it is here, not through SetClinicOrNull, so -1 is compared like
        // any other number.
        query->SetInteger("ClinicID", ClinicID);
        SetText(*query, "PatientLink", PatientLink);
        query->SetInteger("VNumber", VNumber);
        query->Open();
        if (query->Eof()) return false;
        // The indexes follow the select list: 0 is the patient, 1 the image. Both texts were
        // emptied at the start and are filled together, so the caller gets either both IDs or
        // none.
        PatientID = IntToStr(query->AsInteger(0));
        ImageID = IntToStr(query->AsInteger(1));
        return true;
    });
}

}  // namespace orbenta
