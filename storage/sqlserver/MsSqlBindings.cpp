#include "storage/sqlserver/MsSqlBindings.h"

#include "foundation/util/RecordKeys.h"
#include "model/fields/FldObjects.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbExceptions.h"
#include "model/storage_api/RecordContexts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "storage/sqlserver/datasets/SqlServerDacDbDataSet.h"

namespace orbenta {

namespace {

template <class W>
std::string WrittenBlob(TSqlServerDacDb& Connection, W&& Write)
{
    TMemoryStream stream;
    {
        TObFldObjects fields(stream, &Connection.Lang(), false);
        Write(fields);
    }
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

}  // namespace

std::string MsSqlPatientKey(const std::string& PatientID)
{
    return PadIdKey30(UnpadIdKey(PatientID));
}

std::string MsSqlImageKey(const std::string& ImageID)
{
    return PadIdKey20(UnpadIdKey(ImageID));
}

odbc::TOdbcParam MsSqlDateTimeOrNull(TDateTime Value)
{
    return odbc::TOdbcParam(Value == 0 ? odbc::TOdbcValue() : odbc::TOdbcValue(MsSqlDateTimeText(Value)),
                            odbc::TOdbcParamType::DateTime);
}

odbc::TOdbcParam MsSqlStoredDateTime(const odbc::TOdbcValue& Value)
{
    return odbc::TOdbcParam(Value, odbc::TOdbcParamType::DateTime);
}

odbc::TOdbcParam MsSqlFloat(double Value)
{
    // 17 significant digits give the same double back; the text has "." whatever the locale.
    return odbc::TOdbcParam(Format("%.17g", Value));
}

odbc::TOdbcParam MsSqlUnicodeOrNull(const std::string& Text)
{
    return Text.empty() ? odbc::TOdbcParam() : MsSqlUnicode(Text);
}

int32_t MsSqlInsertReturningID(TSqlServerDacDb& Connection, const std::string& Insert, const std::string& Table,
                               const std::string& IDColumn, const TMsSqlParams& Params)
{
    // Without the insert's row count the identity's row is the batch's first result.
    const odbc::TOdbcValue id =
        Connection
            .Query("SET NOCOUNT ON; " + Insert + "; SELECT " + IDColumn + " AS LastID FROM " + Table + " WHERE " +
                       IDColumn + " = SCOPE_IDENTITY(); SET NOCOUNT OFF",
                   Params)
            .FirstValue("LastID");
    int32_t value = 0;
    if (!id || !TryStrToInt(*id, value))
        throw EObDbException(Format("The server gave the new row of %s no %s", Table, IDColumn));
    return value;
}

odbc::TOdbcParam MsSqlBinary(std::string Bytes)
{
    return odbc::TOdbcParam(std::move(Bytes), odbc::TOdbcParamType::Binary);
}

std::string MsSqlPatientExtData(TSqlServerDacDb& Connection, TDbPatient& Patient)
{
    return WrittenBlob(Connection, [&](TObFldObjects& Fields) {
        Fields.WritePatientExt(MakeIntf<TPatientLinkContext>(Patient.Data().DentistID, Patient.Data().PatientSrcID),
                               Patient);
    });
}

std::string MsSqlPatientStorageBlob(TSqlServerDacDb& Connection, TDbPatient& Patient)
{
    return WrittenBlob(Connection, [&](TObFldObjects& Fields) { Fields.WritePatientStorageBlob(Patient); });
}

void ReadMsSqlPatientStorage(TSqlServerDacDb& Connection, const std::string& Blob, TDbPatient& Patient)
{
    if (Blob.empty()) return;
    TMemoryStream stream;
    stream.WriteBuffer(Blob.data(), static_cast<int64_t>(Blob.size()));
    stream.SetPosition(0);
    TObFldObjects(stream, &Connection.Lang(), false).ReadPatientStorage(Patient);
}

std::string MsSqlImageExtData(TSqlServerDacDb& Connection, TDbImage2D& Image)
{
    return WrittenBlob(Connection, [&](TObFldObjects& Fields) {
        Fields.WriteImageForContext(MakeIntf<TImagePatientLinkContext>(Image.GetClinicId(), Image.GetVNumber(),
                                                                       UnpadIdKey(Image.GetPatientId())),
                                    Image);
    });
}

}  // namespace orbenta
