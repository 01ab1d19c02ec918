// The storage API of the installation's services: X-ray device settings, printer profiles,
// workstations, statistics, replication, the address book and maintenance. The conventions of
// DbRecordConnections.h hold. The settings source (IO3DbSettingsConnection) and the database user
// log (IO3DbLogConnection) belong to the same API; the foundation declares them because its
// settings manager and user log use them.
#pragma once

#include <cstdint>
#include <string>

#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

class TDbDeviceConnection;
class TDbDeviceCombination;
class TDbButtonSet;
class TDbButtonSets;
class TDbAssignment;
class TDbPrinterProfile;
class TDbWorkstation;
struct TDbWorkstationPatient;
class TReplicationV1PatientInfoSmallList;  // the replication client's version-1 patient list
class TReplicationV1PatientInfo;
class TEmailEntry;                         // the mail address book's entry

// Parts of a device connection or combination that a load or update touches.
inline constexpr uint8_t dpAll = 0;
inline constexpr uint8_t dpAllButSettings = 1;
inline constexpr uint8_t dpSettingsOnly = 2;

// The configuration of the X-ray devices. Inserts write the new ID back into the record.
struct IO3DbMxSettingsConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{0DBFC65D-A23F-471D-95E0-066CC1899A58}");
    virtual void GetDeviceConnections(IntfPtr<IObDbDataSet>& Connections) = 0;
    virtual bool LoadDeviceConnection(int32_t ConnectionID, TDbDeviceConnection& Connection, uint8_t Parts) = 0;
    virtual void InsertDeviceConnection(TDbDeviceConnection& Connection) = 0;
    virtual void DeleteDeviceConnection(int32_t ConnectionID) = 0;
    virtual void UpdateDeviceConnection(TDbDeviceConnection& Connection, uint8_t Parts) = 0;
    virtual void GetDeviceCombinations(IntfPtr<IObDbDataSet>& Combinations) = 0;
    virtual bool LoadDeviceCombination(int32_t CombinationID, TDbDeviceCombination& Combination, uint8_t Parts) = 0;
    virtual void InsertDeviceCombination(TDbDeviceCombination& Combination) = 0;
    virtual void DeleteDeviceCombination(int32_t CombinationID) = 0;
    virtual void UpdateDeviceCombination(TDbDeviceCombination& Combination, uint8_t Parts) = 0;
    // Appends every stored button set with its four buttons to ButtonSets, each made by the
    // list's CreateItem (the list is not cleared); answers the number of sets the list then holds.
    virtual int32_t GetButtonSets(TDbButtonSets& ButtonSets) = 0;
    virtual bool LoadButtonSet(int32_t ButtonSetID, TDbButtonSet& ButtonSet) = 0;
    virtual void InsertButtonSet(TDbButtonSet& ButtonSet) = 0;
    virtual void UpdateButtonSet(TDbButtonSet& ButtonSet) = 0;
    virtual void DeleteButtonSet(int32_t ButtonSetID) = 0;
    virtual void GetAssignments(IntfPtr<IObDbDataSet>& Assignments) = 0;
    // The assignments that fit the place, the most specific first: a part matches when it equals
    // the given one or is empty; an empty given text matches only empty parts.
    virtual void LoadAssignments(const std::string& LocationID, const std::string& ComputerID,
                                 const std::string& ClientID, const std::string& UserID,
                                 IntfPtr<IObDbDataSet>& Assignments) = 0;
    virtual void InsertAssignment(TDbAssignment& Assignment) = 0;
    virtual void UpdateAssignment(TDbAssignment& Assignment) = 0;
    virtual void DeleteAssignment(int32_t AssignmentID) = 0;
};

struct IO3DbPrinterProfilesConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{DB12B9C5-016C-4988-B495-555D526F8F05}");
    // All profiles without their items.
    virtual void SelectPrinterProfiles(IntfPtr<IObDbDataSet>& Profiles) = 0;
    // An unknown ID fails with "Print profile with ID %d does not exist".
    virtual void LoadPrinterProfile(int32_t ProfileID, bool WithItems, TDbPrinterProfile& Profile) = 0;
    virtual void InsertPrinterProfile(TDbPrinterProfile& Profile) = 0;
    virtual void UpdatePrinterProfile(TDbPrinterProfile& Profile, bool WithItems) = 0;
    virtual void DeletePrinterProfile(int32_t ProfileID) = 0;
};

struct IO3DbWorkstationsConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{D666DEEF-BB28-4A23-97BD-F045101D3917}");
    virtual void SelectWorkstations(IntfPtr<IObDbDataSet>& Workstations) = 0;
    // An unknown ID fails with "Workstation %d not found".
    virtual void SelectWorkstation(int32_t WorkstationID, TDbWorkstation& Workstation) = 0;
    virtual void InsertWorkstation(TDbWorkstation& Workstation, int32_t& WorkstationID) = 0;
    virtual void UpdateWorkstation(TDbWorkstation& Workstation) = 0;
    virtual void DeleteWorkstation(int32_t WorkstationID) = 0;
    // The entry of this workstation with exactly this time stamp.
    virtual bool SelectWorkstationPatient(int32_t WorkstationID, TDbWorkstationPatient& Entry,
                                          TDateTime TimeStamp) = 0;
    // Records that the patient was opened on the named workstation: an entry already listed gets
    // the time stamp now; otherwise a new entry while fewer than MaxEntries exist, else the oldest
    // is overwritten. Nothing happens for an empty WorkstationName.
    virtual void SetWorkstationPatient(const std::string& WorkstationName, int32_t ClinicID,
                                       const std::string& PatientID, const std::string& PatientDesc,
                                       int32_t MaxEntries) = 0;
    // Newest time stamp first.
    virtual void SelectWorkstationPatients(int32_t WorkstationID, IntfPtr<IObDbDataSet>& Entries) = 0;
};

struct IO3DbStatisticsConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{CE80846C-C9C5-45B3-879E-A803871BBBA2}");
    // Image records of the clinic, those marked deleted included.
    virtual int32_t ClinicImageCount(int32_t ClinicID) = 0;
    // Image records whose pocket index lies in FirstIndex..LastIndex, and their distinct patients.
    virtual void ClinicPocketIndexRangeCounts(int32_t ClinicID, int32_t FirstIndex, int32_t LastIndex,
                                              int32_t& PatientCount, int32_t& ImageCount) = 0;
};

// Replication of patients and images between sites. PatientKey is the link on backends with
// HasExtPatID, else the patient ID.
struct IO3DbReplicationConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{599AB32C-B379-4981-A5E2-3112B6A85918}");
    // Marks as deleted (now) every not-deleted image of the patient whose GUID is listed.
    virtual void Replication_DeleteImages(int32_t ClinicID, const std::string& PatientKey,
                                          const TStringList& ImageGuids) = 0;
};

struct IO3DbReplicationV1Connection : virtual IO3DbReplicationConnection {
    static constexpr TGUID IID = TGUID::Literal("{2FF0F9BF-F92A-4754-95EC-36EDCDF4E28A}");
    // Appends one entry (key, changed time) per patient of the clinic.
    virtual void Replication_GetPatientList(int32_t ClinicID, TReplicationV1PatientInfoSmallList& List) = 0;
    virtual void Replication_GetPatientInfo(int32_t ClinicID, const std::string& PatientKey,
                                            TReplicationV1PatientInfo& Info) = 0;
    // Updates the patient found by its source key, with Flag 0.
    virtual void Replication_UpdatePatient(TDbPatient& Patient, bool Touch) = 0;
};

struct IO3DbReplicationV2Connection : virtual IO3DbReplicationConnection {
    static constexpr TGUID IID = TGUID::Literal("{639D7AE1-420F-4CB8-9FCE-8C68A3D5EEB5}");
    // The clinic's patients with the list columns, as a table that also offers IObDbDataSetDynamic.
    virtual void Replication_GetPatients(int32_t ClinicID, IntfPtr<IObDbDataSet>& Patients) = 0;
    // The clinic's image records with the parts of rmFullRecord.
    virtual void Replication_GetImages(int32_t ClinicID, IntfPtr<IObDbDataSet>& Images) = 0;
    // Reserved: clear the out texts and do nothing else.
    virtual void Replication_Reserved1(int32_t Arg1, int32_t Arg2, uint8_t Flag, std::string& Text, int32_t Arg5) = 0;
    virtual void Replication_Reserved2(int32_t Arg1, int32_t Arg2, uint8_t Flag1, uint8_t Flag2, std::string& Text1,
                                       std::string& Text2) = 0;
};

// An address book of e-mail recipients in the database. No backend of this system implements it.
struct IO3DbAddressBookConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{A6AB173F-3E57-452C-9723-E17C53AA5028}");
    virtual void SelectAddressBook(IntfPtr<IObDbDataSet>& Entries) = 0;
    // Reserved: return zero, clear the out values and do nothing else.
    virtual void AddressBookReserved1(int32_t Arg1, int32_t Arg2) = 0;
    virtual int32_t AddressBookReserved2(int32_t Arg, int32_t& Value) = 0;
    virtual void InsertAddressBookEntry(TEmailEntry& Entry) = 0;
    virtual void UpdateAddressBookEntry(TEmailEntry& Entry) = 0;
    virtual void DeleteAddressBookEntry(TEmailEntry& Entry) = 0;
};

// Maintenance.
struct IO3DbDebugConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{76183FDE-5F71-49EA-9CB7-2CE6E81D7C74}");
    // Exchanges first and last name of every patient of the clinic; rows that cannot be written
    // are skipped.
    virtual void SwapPatientNames(int32_t ClinicID) = 0;
};

}  // namespace orbenta
