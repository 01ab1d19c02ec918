#include "storage/sqlserver/MsSqlBindings.h"

#include "foundation/util/RecordKeys.h"
#include "model/fields/FldObjects.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/storage_api/RecordContexts.h"
#include "platform/rtl/Streams.h"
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
    return Value == 0 ? odbc::TOdbcParam() : odbc::TOdbcParam(MsSqlDateTimeText(Value));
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
