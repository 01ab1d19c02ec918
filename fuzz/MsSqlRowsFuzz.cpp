// Feeds arbitrary bytes to the SQL Server backend's readers of what a server hands back, as a
// damaged, foreign or hostile server would: the result rows of every dataset (values of any
// length, nulls, numbers, dates and bit columns that are none), and the schema version text of
// the version check. Every input must end in read records or an Exception, never in a crash, a
// leak or a hang.
//
// The input is split at 0x1F into values; a value of the single byte 0x1E is null. The first byte
// chooses the dataset; the values fill the rows of its columns, one row after another. Image rows
// are also read by the variant with external images (its files named by the rows, below an empty
// images folder), and device rows also as a combination's category rows over a settings text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/log/UserDbLog.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/records/DbImage2D.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbConnection.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "storage/common/XrayDeviceRows.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/Ob3MsSqlDacExternalImagesConnection.h"
#include "storage/sqlserver/datasets/MsSqlDataSets.h"
#include "storage/sqlserver/datasets/MsSqlExternalImagesDataSet.h"
#include "storage/sqlserver/datasets/MsSqlRecordDataSets.h"

using namespace orbenta;

namespace {

// Built once and kept for the whole fuzzing process, so each input meets the same two connections.
// The constructor's body uses members declared below it, which works because they are all
// initialised before the body starts; core is declared ahead of the factories and connections, so
// it also outlives them.
struct TRun {
    TRun()
    {
        testing_support::ActivateEnglishGlobTexts();
        InstallSqlServerBackend();
        // One list serves both backends. Each backend is installed and registered before its
        // factory is looked up by name, so the order of these steps matters.
        factories = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories, dbbSqlServer);
        std::unique_ptr<TObjectSettingsObject> object = factories->FindByName("Ob3DbSqlServer")->CreateObject();
        // Ownership passes from the settings object to the connection, held from here on under its
        // concrete type, which the dataset constructors are given.
        connection.reset(dynamic_cast<TOb3MsSqlDacBaseConnection*>(object.release()));
        InstallSqlServerExternalImagesBackend();
        RegisterDbConnectionFactories(*factories, dbbSqlServerExtImgs);
        object = factories->FindByName("Ob3DbSqlServerExtImgs")->CreateObject();
        external.reset(dynamic_cast<TOb3MsSqlDacExternalImagesConnection*>(object.release()));
        // mkdtemp replaces the X's inside the string itself, so images then holds the real path,
        // for the destructor as well.
        if (::mkdtemp(images.data()) != nullptr) external->SetImagesRoot(images);
    }
    // rmdir removes only an empty folder, which is enough as long as nothing is written below it.
    ~TRun() { ::rmdir(images.c_str()); }
    // An images folder that stays empty: every file the rows name is missing.
    std::string images = "/tmp/ob-fuzz-mssql-images-XXXXXX";
    TCoreTestDouble core;
    std::unique_ptr<TObDbConnectionFactoryList> factories;
    std::unique_ptr<TOb3MsSqlDacBaseConnection> connection;
    std::unique_ptr<TOb3MsSqlDacExternalImagesConnection> external;
};

// Cuts the flat list of values into rows as wide as Columns and fills the last row up with nulls:
// 14 values over 12 columns give two rows, the second with 2 values and 10 nulls. No values give
// no rows. Columns must not be empty, or the step of the loop would be 0 and it would never end.
odbc::TOdbcRows RowsOf(std::vector<std::string> Columns, const std::vector<odbc::TOdbcValue>& Values)
{
    // Columns is moved from here, so the width is taken from rows.Columns afterwards.
    odbc::TOdbcRows rows{std::move(Columns), {}};
    for (size_t at = 0; at < Values.size(); at += rows.Columns.size()) {
        std::vector<odbc::TOdbcValue> row;
        for (size_t c = 0; c < rows.Columns.size(); ++c)
            row.push_back(at + c < Values.size() ? Values[at + c] : std::nullopt);
        rows.Rows.push_back(std::move(row));
    }
    return rows;
}

template <class R>
std::unique_ptr<R> NewRecord()
{
    return std::make_unique<R>();
}

// This record's constructor is given a pointer, null here, so the general form does not serve. The
// specialisation has to stand before the first use of NewRecord for this type.
template <>
std::unique_ptr<TDbImage2D> NewRecord<TDbImage2D>()
{
    return std::make_unique<TDbImage2D>(nullptr);
}

// Builds dataset D over prepared rows instead of a query's result and reads each row into a record
// of type R. Args go to the dataset's constructor between the flag and the rows.
template <class R, class D, class C, class... A>
void ReadAllOf(C& Connection, const std::vector<std::string>& Columns, const std::vector<odbc::TOdbcValue>& Values,
               A... Args)
{
    IntfPtr<IObDbDataSet> rows = MakeIntf<D>(Connection, false, Args..., RowsOf(Columns, Values));
    for (; !rows->Eof(); rows->Next()) {
        // A new record for each row, so that no field carries over from the row before.
        std::unique_ptr<R> record = NewRecord<R>();
        // A refused row must not keep the rows after it from being read, so the catch sits inside
        // the loop. An Exception from building the dataset or from moving on goes to the entry
        // point's catch.
        try {
            rows->ReadCurrent(*record);
        } catch (const Exception&) {
        }
    }
}

// Shorthand for datasets on the ordinary connection; the external images dataset needs the other
// one and calls ReadAllOf directly.
template <class R, class D, class... A>
void ReadAll(TRun& Run, const std::vector<std::string>& Columns, const std::vector<odbc::TOdbcValue>& Values,
             A... Args)
{
    ReadAllOf<R, D>(*Run.connection, Columns, Values, Args...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static TRun run;
    if (Size == 0) return 0;
    std::vector<odbc::TOdbcValue> values;
    std::string value;
    // A 0x1E among other bytes stays text, and nothing between two separators is an empty string,
    // not a null.
    const auto flush = [&] {
        values.push_back(value == "\x1E" ? odbc::TOdbcValue() : odbc::TOdbcValue(value));
        value.clear();
    };
    for (size_t i = 1; i < Size; ++i) {
        if (Data[i] == 0x1F) {
            flush();
        } else {
            value += static_cast<char>(Data[i]);
        }
    }
    // The last value has no separator behind it. This call also means values is never empty: an
    // input of one byte yields one empty value, so values[0] below is always there.
    flush();
    // Only Exception counts as a proper refusal; anything else thrown leaves the function and the
    // fuzzer reports it.
    try {
        // The remainder picks the dataset and, for some, the parity of the quotient picks a
        // variant: 7 reads device rows, while 18 (remainder 7, quotient 1) takes the category
        // path.
        switch (Data[0] % 11) {
        case 0:
            // Value i lands in column i % 15, so the sixteenth value starts a second row at
            // ClinicID.
            ReadAll<TDbClinic, TOb3MsSqlDacClinicsDataSet>(
                run, {"ClinicID", "ClinicName", "Description", "Street", "City", "ZIP", "Country", "Telephone", "Fax",
                      "Email", "TransportLog", "LocalDbPath", "LocalFDbPath", "ClinicLocID", "ClinicLocList"},
                values);
            break;
        case 1:
            ReadAll<TDbLogMessage, TOb3MsSqlLogMessagesDataSet>(
                run, {"LogID", "FunctionID", "ClinicID", "PatientID", "ImageID", "ComputerName", "UserName",
                      "ClientName", "LinkUser", "LocationName", "Version", "Message", "Parameters", "LogSource",
                      "ProcID", "ErrorText", "TimeOfMessage", "LogResult"},
                values);
            break;
        case 2:
            ReadAll<TDbPrinterProfileItem, TOb3MsSqlDacPrintProfileItemsDataSet>(
                run, {"ProfileID", "SlotID", "SlotType", "Flags", "SlotIndex", "Caption", "Parameter1", "Parameter2",
                      "RectLeft", "RectTop", "RectRight", "RectBottom"},
                values);
            break;
        case 3:
            ReadAll<TDbWorkstationPatient, TOb3MsSqlDacWorkstationPatientsDataSet>(
                run, {"WorkstationID", "TimeStamp", "CurDentistID", "CurPatientID", "CurPatientDesc"}, values);
            break;
        case 4:
            ReadAll<TDbSettingsScopeValue, TOb3MsSqlDacSettingsScopeValueDataSet>(
                run, {"Value", "ScopeID", "ComputerName", "UserName", "LocationID", "ClientName"}, values);
            break;
        case 5:
            ReadAll<TDbSettingsNameGroup, TOb3MsSqlDacSettingsNameGroupsDataSet>(run, {"SettingsGroupID", "Name"},
                                                                                 values);
            break;
        case 6:
            ReadAll<TDbAssignment, TOb3MsSqlDacAssigmentsDataSet>(
                run, {"AssignmentID", "ButtonSetID", "LocationID", "ComputerID", "ClientID", "UserID", "GroupID",
                      "LocationName", "ComputerName", "ClientName", "UserName", "GroupName"},
                values);
            break;
        case 7:
            if ((Data[0] / 11) % 2 == 1) {
                // The first value as a combination's settings, then (modality, connection) rows.
                std::vector<std::pair<std::string, int32_t>> connections;
                // Pairs start at the second value, and a last one without a partner is dropped: of
                // four values, the fourth goes unused. A connection that is no number becomes 0.
                for (size_t i = 1; i + 1 < values.size(); i += 2)
                    connections.emplace_back(values[i].value_or(""), StrToIntDef(values[i + 1].value_or(""), 0));
                // The settings text just written is read straight back, so the reader also meets
                // what the writer makes of odd names.
                CategoryConnections(SettingsWithCategoryConnections(values[0].value_or(""), connections));
                break;
            }
            ReadAll<TDbDeviceConnection, TOb3MsSqlDacDeviceConnectionsDataSet>(
                run, {"ConnectionID", "ModuleName", "DeviceID", "Description", "LocationID", "Settings"}, values,
                TMsSqlDeviceReadMode::All);
            break;
        case 9:
            // First byte 9 passes false as the dataset's extra argument, 20 passes true.
            ReadAll<TDbPatient, TOb3MsSqlDacPatientsDataSet>(
                run, {"ClinicID", "PatientID", "SrcPatientID", "SsnNumber", "FirstName", "LastName", "DateOfBirth",
                      "Notes", "ExtData", "ChangedTime", "StatusIndex", "StatusMask", "ExtraFields"},
                values, (Data[0] / 11) % 2 == 1);
            break;
        case 10: {
            // Both image datasets get the same columns; 10 chooses the ordinary one, 21 the one
            // with external files.
            const std::vector<std::string> columns{"ClinicID",   "PatientID",  "ImageID",        "ToothCodes",
                                                   "Flags",      "ExtData",    "CreatedTime",    "ImageGuid",
                                                   "ThumbGuid",  "SmallThumb", "LargeThumb",     "LargeThumbType",
                                                   "MainImage",  "MainImageType"};
            if ((Data[0] / 11) % 2 == 1)
                ReadAllOf<TDbImage2D, TOb3MsSqlDacExternalImagesDataSet>(*run.external, columns, values,
                                                                        static_cast<uint8_t>(0x1F));
            else
                ReadAll<TDbImage2D, TOb3MsSqlDacImagesDataSet>(run, columns, values, static_cast<uint8_t>(0x1F));
            break;
        }
        // Reached by remainder 8, which has no case of its own. A refused version text is caught
        // inside the loop so that the next value is still tried, whereas an Exception from the
        // date reader would end the loop.
        default:
            for (const odbc::TOdbcValue& text : values) {
                MsSqlDateTimeOf(text.value_or(""));
                try {
                    CheckMsSqlDbVersionText(text.value_or(""));
                } catch (const Exception&) {
                }
            }
            break;
        }
    } catch (const Exception&) {
    }
    return 0;
}
