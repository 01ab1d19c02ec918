// A clinic (a practice; "dentist" in names means the clinic, and DentistID is the clinic id) in
// memory: TDentistData holds its fields; TDbClinic is the object the storage API takes and
// returns for clinics, holding one TDentistData of its own or a borrowed one. The fields are
// reached as the members of TDbClinic::Data().
#pragma once

#include <cstdint>
#include <string>

#include "foundation/base/HvxClasses.h"
#include "model/records/DataTag.h"

namespace orbenta {

// The fields IDentistData offers with a getter and a setter, in the order of its getters, by
// kind: X-macro over TEXT and INT.
#define OB_DENTIST_DATA_FIELDS(TEXT, INT)                                                                     \
    TEXT(City) INT(ClinicLocID) TEXT(ClinicLocList) TEXT(Country) TEXT(ExtraText) INT(ClinicID) TEXT(Description) \
    TEXT(Email) TEXT(Fax) TEXT(LocalDbPath) TEXT(LocalFDbPath) TEXT(ClinicName) TEXT(Street) TEXT(Telephone)     \
    TEXT(TransportLog) TEXT(Zip)

// Every field of a clinic record. Text getters return the record's own text, valid until the
// field changes; setters copy (null sets an empty text).
struct IDentistData : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{130A8451-E2DC-4E6C-ACC4-E70DC5F06FAB}");

    virtual IntfPtr<IDataTag> GetDataTag() = 0;
    virtual void SetDataTag(IntfPtr<IDataTag> Value) = 0;
#define OB_DENTIST_TEXT(Name)                  \
    virtual const char* Get##Name() = 0;       \
    virtual void Set##Name(const char* Value) = 0;
#define OB_DENTIST_INT(Name)               \
    virtual int32_t Get##Name() = 0;       \
    virtual void Set##Name(int32_t Value) = 0;
    OB_DENTIST_DATA_FIELDS(OB_DENTIST_TEXT, OB_DENTIST_INT)
#undef OB_DENTIST_TEXT
#undef OB_DENTIST_INT
};

class TDentistData : public TUnknownObject, public IDentistData {
public:
    // ClinicID -1, everything else empty or 0.
    TDentistData() = default;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IDentistData>(this, iid, obj);
    }

    // ClinicID 0, every text empty, ClinicLocID 0, DataTag released.
    void Clear();

    IntfPtr<IDataTag> GetDataTag() override { return DataTag; }
    void SetDataTag(IntfPtr<IDataTag> Value) override { DataTag = std::move(Value); }
#define OB_DENTIST_TEXT(Name)                                  \
    const char* Get##Name() override { return Name.c_str(); } \
    void Set##Name(const char* Value) override { Name = Value ? Value : ""; }
#define OB_DENTIST_INT(Name)                            \
    int32_t Get##Name() override { return Name; }       \
    void Set##Name(int32_t Value) override { Name = Value; }
    OB_DENTIST_DATA_FIELDS(OB_DENTIST_TEXT, OB_DENTIST_INT)
#undef OB_DENTIST_TEXT
#undef OB_DENTIST_INT

    // ---- fields, in declaration order; texts in the platform's ANSI code page ----
    std::string ExtraText;  // kept and passed through the interface only
    IntfPtr<IDataTag> DataTag;
    std::string LocalDbPath;
    std::string LocalFDbPath;
    int32_t ClinicID = -1;
    std::string ClinicName;
    std::string Description;
    std::string Street;
    std::string Zip;
    std::string City;
    std::string Country;
    std::string Telephone;
    std::string Fax;
    std::string Email;  // several addresses separated by ";"
    std::string TransportLog;
    int32_t ClinicLocID = 0;
    std::string ClinicLocList;
};

class TDbClinic {
public:
    // Owns a new, cleared record (ClinicID 0).
    TDbClinic();
    ~TDbClinic();
    TDbClinic(const TDbClinic&) = delete;
    TDbClinic& operator=(const TDbClinic&) = delete;

    // Never null.
    TDentistData* Data() const { return data_; }
    bool OwnsData() const { return ownsData_; }
    // Frees the held record when owned, then holds Record with the given ownership.
    void SetData(TDentistData* Record, bool Owns);
    // Forgets the record without freeing it; the object holds a new cleared record of its own
    // from then on, so it stays usable.
    void DetachData();
    void Clear() { data_->Clear(); }

    // The counter column the backends write with a new clinic.
    int32_t GetPatientCounter() const { return patientCounter_; }
    void SetPatientCounter(int32_t Value) { patientCounter_ = Value; }

    // Raises "Dentist ID cannot be 0" when RequireClinicID and ClinicID is 0; then the patient
    // counter becomes 1.
    void PrepareForInsert(bool RequireClinicID);
    // Raises "Dentist ID cannot be 0" when ClinicID is 0.
    void PrepareForUpdate();

private:
    TDentistData* data_;
    bool ownsData_ = true;
    int32_t patientCounter_ = 0;
};

}  // namespace orbenta
