// The statement values shared by the record operations of the SQL Server backend: texts as
// Unicode parameters (no character of a name or note is lost), times as the driver's text or
// null for 0, and the field-object blobs of patients and images in their database forms.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"
#include "storage/sqlserver/SqlServerDacDb.h"

namespace orbenta {

class TDbImage2D;
class TDbPatient;

// The stored forms of a patient ID (PadIdKey30) and an image ID (the 20-character key of its
// number), from the padded or the plain form.
std::string MsSqlPatientKey(const std::string& PatientID);
std::string MsSqlImageKey(const std::string& ImageID);

// A date and time as a typed parameter (0: null).
odbc::TOdbcParam MsSqlDateTimeOrNull(TDateTime Value);
// A date and time as the server gave it back (its own text), typed again, so that a comparison
// with the stored value is exact and no date format reads it.
odbc::TOdbcParam MsSqlStoredDateTime(const odbc::TOdbcValue& Value);
// A floating-point value as the decimal text that keeps it.
odbc::TOdbcParam MsSqlFloat(double Value);
// A text as a Unicode parameter, an empty one as null.
odbc::TOdbcParam MsSqlUnicodeOrNull(const std::string& Text);

// Runs Insert (an insert of one row into Table) and answers the identity the server gave the row,
// read in the same batch by SCOPE_IDENTITY(): the insert's own value, never one that a trigger or
// another statement made. No value raises EObDbException.
int32_t MsSqlInsertReturningID(TSqlServerDacDb& Connection, const std::string& Insert, const std::string& Table,
                               const std::string& IDColumn, const TMsSqlParams& Params);
odbc::TOdbcParam MsSqlBinary(std::string Bytes);

// The patient's extension record ("ExtData") and storage blob ("ExtraFields").
std::string MsSqlPatientExtData(TSqlServerDacDb& Connection, TDbPatient& Patient);
std::string MsSqlPatientStorageBlob(TSqlServerDacDb& Connection, TDbPatient& Patient);
// Reads a stored storage blob into Patient (nothing for an empty one).
void ReadMsSqlPatientStorage(TSqlServerDacDb& Connection, const std::string& Blob, TDbPatient& Patient);
// The image record with its annotations ("ExtData" of ImageInfo).
std::string MsSqlImageExtData(TSqlServerDacDb& Connection, TDbImage2D& Image);

}  // namespace orbenta
