// The datasets of the SQL Server backend, one per kind of row, each binding its columns by name
// when it is made: a required column that the result lacks raises then ("Field '<name>' not
// found"), an optional one is left unbound and its value read as empty.
#pragma once

#include <cstdint>

#include "model/storage_api/ConfigRecords.h"

#include "storage/fields/ObTableFields.h"
#include "storage/sqlserver/datasets/SqlServerDacDbDataSet.h"

namespace orbenta {

// The clinic columns of SQL Server on the shared clinic reader; the patient counter stays
// unbound (0).
class TObDentMsSqlDacFields : public TObDentTableFields {
public:
    explicit TObDentMsSqlDacFields(const TSqlServerDacDbDataSet& DataSet);

protected:
    std::string ColumnText(int Field) const override { return dataSet_.Text(Field); }
    int64_t ColumnInteger(int Field) const override { return dataSet_.Integer(Field); }
    std::string ColumnBlobText(int Field) const override { return dataSet_.Text(Field); }

private:
    const TSqlServerDacDbDataSet& dataSet_;
};

// TDbClinic rows.
class TOb3MsSqlDacClinicsDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacClinicsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    TObDentMsSqlDacFields fields_;
};

// TDbLogMessage rows: "LogResult" null is no result (0), true success (2), false failure (1); a
// missing "ErrorText" reads as empty.
class TOb3MsSqlLogMessagesDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlLogMessagesDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int logId_, functionId_, clinicId_, patientId_, imageId_, computerName_, userName_, clientName_, linkUser_,
        locationName_, version_, message_, parameters_, logSource_, procId_, errorText_, timeOfMessage_, logResult_;
};

// TDbPrinterProfile rows; the profile's slot items are cleared first (they are read apart).
class TOb3MsSqlDacPrintProfilesDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacPrintProfilesDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int profileId_, profileName_, printerDescription_, orientation_;
};

// TDbPrinterProfileItem rows.
class TOb3MsSqlDacPrintProfileItemsDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacPrintProfileItemsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int profileId_, slotId_, slotType_, flags_, slotIndex_, caption_, parameter1_, parameter2_, rectLeft_, rectTop_,
        rectRight_, rectBottom_;
};

// TDbWorkstation rows.
class TOb3MsSqlDacWorkstationsDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacWorkstationsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int workstationId_, workstationName_, description_;
};

// TDbWorkstationPatient rows.
class TOb3MsSqlDacWorkstationPatientsDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacWorkstationPatientsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int workstationId_, timeStamp_, curDentistId_, curPatientId_, curPatientDesc_;
};

// TDbSettingsScope rows.
class TOb3MsSqlDacSettingsScopesDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacSettingsScopesDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;
    void ReadScope(TDbSettingsScope& Scope) const;

private:
    int scopeId_, computerName_, userName_, locationId_, clientName_;
};

// TDbSettingsScopeValue rows: the scope, then "Value" as Unicode text. A value without a scope
// (a row of every scope) has empty scope parts.
class TOb3MsSqlDacSettingsScopeValueDataSet : public TOb3MsSqlDacSettingsScopesDataSet {
public:
    TOb3MsSqlDacSettingsScopeValueDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int value_;
};

// TDbSettingsNameGroup rows: "Name" required, "SettingsGroupID" optional.
class TOb3MsSqlDacSettingsNameGroupsDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacSettingsNameGroupsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int name_, groupId_;
};

// TDbSettingsGroup rows (both columns optional).
class TOb3MsSqlDacSettingGroupsDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacSettingGroupsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int groupId_, defaultScope_;
};

// TDbButtonSet rows.
class TOb3MsSqlDacButtonSetsDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacButtonSetsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int buttonSetId_, description_;
};

// TDbAssignment rows (twelve columns).
class TOb3MsSqlDacAssigmentsDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacAssigmentsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int assignmentId_, buttonSetId_, locationId_, computerId_, clientId_, userId_, groupId_, locationName_,
        computerName_, clientName_, userName_, groupName_;
};

// What the device datasets read: 0 every column, 1 the header columns only, 2 the settings only.
enum class TMsSqlDeviceReadMode : int32_t { All = 0, Header = 1, Settings = 2 };

// TDbDeviceCombination rows of the mode's columns.
class TOb3MsSqlDacDeviceCombinationsDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacDeviceCombinationsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, TMsSqlDeviceReadMode Mode,
                                          odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    TMsSqlDeviceReadMode mode_;
    int combinationId_ = -1, moduleName_ = -1, settings_ = -1;
};

// TDbDeviceConnection rows of the mode's columns.
class TOb3MsSqlDacDeviceConnectionsDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacDeviceConnectionsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, TMsSqlDeviceReadMode Mode,
                                         odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    TMsSqlDeviceReadMode mode_;
    int connectionId_ = -1, moduleName_ = -1, deviceId_ = -1, description_ = -1, locationId_ = -1, settings_ = -1;
};

}  // namespace orbenta
