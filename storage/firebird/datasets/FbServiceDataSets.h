// Datasets of the installation's service tables: printer profiles and their items,
// workstations and the patients open on them, settings scopes, names and groups, X-ray device
// connections and combinations, button sets and their assignments. Each maps the current row
// into the record of Part of the storage API named with it.
#pragma once

#include <cstdint>
#include <memory>

#include "storage/firebird/datasets/FirebirdDbDataset.h"

namespace orbenta {

struct TDbPrinterProfileItem;

// TDbPrinterProfile rows; with LoadItems each profile's items are read too (an item that cannot
// be read is skipped).
class TOb3DbFbPrintProfiles : public TFirebirdDbDataset {
public:
    TOb3DbFbPrintProfiles(TFirebirdDbConnection& Connection, bool LoadItems, std::unique_ptr<fb::TFbQuery> Query);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    bool loadItems_;
    int profileId_, profileName_, printerDescription_, orientation_;
};

// TDbPrinterProfileItem rows (every column required).
class TOb3DbFbPrintProfileItems : public TFirebirdDbDataset {
public:
    TOb3DbFbPrintProfileItems(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query);
    void ReadItem(TDbPrinterProfileItem& Item) const;

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int profileId_, slotId_, flags_, slotIndex_, caption_, parameter1_, parameter2_, rectLeft_, rectTop_, rectRight_,
        rectBottom_, slotType_;
};

// TDbWorkstation rows (required columns).
class TOb3DbFbWorkstations : public TFirebirdDbDataset {
public:
    TOb3DbFbWorkstations(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int workstationId_, workstationName_, description_;
};

// TDbWorkstationPatient rows (required columns).
class TOb3DbFbWorkstationPatients : public TFirebirdDbDataset {
public:
    TOb3DbFbWorkstationPatients(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int workstationId_, timeStamp_, clinicId_, curPatientId_, curPatientDesc_;
};

// TDbSettingsScope rows, or TDbSettingsScopeValue rows with WithValue (required columns; the
// value is kept as the stored UTF-8).
class TOb3DbFbSettingsScopes : public TFirebirdDbDataset {
public:
    TOb3DbFbSettingsScopes(TFirebirdDbConnection& Connection, bool WithValue, std::unique_ptr<fb::TFbQuery> Query);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int scopeId_, computerName_, userName_, locationId_, clientName_, value_;
};

// TDbSettingsNameGroup rows (required columns).
class TOb3DbFbSettingsNameGroups : public TFirebirdDbDataset {
public:
    TOb3DbFbSettingsNameGroups(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int name_, groupId_;
};

// TDbSettingsGroup rows (optional columns).
class TOb3DbFbSettingGroups : public TFirebirdDbDataset {
public:
    TOb3DbFbSettingGroups(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int groupId_, defaultScope_;
};

// What the device datasets read: everything, the header columns only, or the settings only.
enum class TFbDeviceReadMode : int32_t { All = 0, Header = 1, Settings = 2 };

// TDbDeviceConnection rows (optional columns).
class TOb3FbDeviceConnectionsDataSet : public TFirebirdDbDataset {
public:
    TOb3FbDeviceConnectionsDataSet(TFirebirdDbConnection& Connection, TFbDeviceReadMode Mode,
                                   std::unique_ptr<fb::TFbQuery> Query);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    TFbDeviceReadMode mode_;
    int connectionId_, moduleName_, deviceId_, description_, locationId_, settings_;
};

// TDbDeviceCombination rows (optional columns).
class TOb3FbDeviceCombinationsDataSet : public TFirebirdDbDataset {
public:
    TOb3FbDeviceCombinationsDataSet(TFirebirdDbConnection& Connection, TFbDeviceReadMode Mode,
                                    std::unique_ptr<fb::TFbQuery> Query);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    TFbDeviceReadMode mode_;
    int combinationId_, moduleName_, settings_;
};

// TDbButtonSet rows (required columns).
class TOb3FbButtonSetsDataSet : public TFirebirdDbDataset {
public:
    TOb3FbButtonSetsDataSet(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int buttonSetId_, description_;
};

// TDbAssignment rows (required columns; IDs and names as stored, without conversion).
class TOb3FbAssignmentsDataSet : public TFirebirdDbDataset {
public:
    TOb3FbAssignmentsDataSet(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int assignmentId_, buttonSetId_, locationId_, locationName_, computerId_, computerName_, clientId_, clientName_,
        userId_, userName_, groupId_, groupName_;
};

}  // namespace orbenta
