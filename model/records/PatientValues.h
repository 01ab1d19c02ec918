// The value records of clinics, patients, saved image views and time ranges: the form in which
// these records cross the remote-object protocol and reach plug-ins. Converting them from and to
// the object records (model/records/PatientData.h and friends) is the replication client's work.
//
// They live in orbenta::pv because the object layer already has a TTimeRangeList and a
// TTimeRangeItem of its own (model/records/TimeRangeList.h); the names are the system's, so both
// keep them and the namespace tells them apart.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/records/ObPersistentValuesClass.h"

namespace orbenta::pv {

// Where the replication client keeps a patient's two time-range lists (each a TTimeRangeList)
// inside the patient's values.
inline constexpr const char* PAT_XRTIMERANGES = "PAT_XRTIMERANGES";
inline constexpr const char* PAT_IOTIMERANGES = "PAT_IOTIMERANGES";

// The clinic (sorted, versioned).
class TDentist : public TObSortedPersistentValuesClass {
public:
    explicit TDentist(bool versioned = true) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TDentist> Create() { return CreateNew<TDentist>(true); }

    // The clinic id as decimal text.
    std::string GetDentistID() const { return GetStr("DENTISTID"); }
    void SetDentistID(const std::string& v) { SetStr("DENTISTID", v); }
    std::string GetName() const { return GetStr("DENT_NAME"); }
    void SetName(const std::string& v) { SetStr("DENT_NAME", v); }
    std::string GetDescription() const { return GetStr("DENT_DESCRIPTION"); }
    void SetDescription(const std::string& v) { SetStr("DENT_DESCRIPTION", v); }
    void SetDentistLink(const std::string& v) { SetStr("DENT_DENTISTLINK", v); }
};

// The patient (sorted, versioned).
class TPatient : public TObSortedPersistentValuesClass {
public:
    explicit TPatient(bool versioned = true) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TPatient> Create() { return CreateNew<TPatient>(true); }

    // The clinic id as decimal text.
    std::string GetDentistLink() const { return GetStr("PAT_DENTISTLINK"); }
    void SetDentistLink(const std::string& v) { SetStr("PAT_DENTISTLINK", v); }
    std::string GetPatientID() const { return GetStr("PAT_PATIENTID"); }
    void SetPatientID(const std::string& v) { SetStr("PAT_PATIENTID", v); }
    std::string GetPatientLink() const { return GetStr("PAT_PATIENTLINK"); }
    void SetPatientLink(const std::string& v) { SetStr("PAT_PATIENTLINK", v); }
    std::string GetSrcPatientID() const { return GetStr("PAT_SRCPATIENTID"); }
    void SetSrcPatientID(const std::string& v) { SetStr("PAT_SRCPATIENTID", v); }
    std::string GetFirstName() const { return GetStr("PAT_FIRSTNAME"); }
    void SetFirstName(const std::string& v) { SetStr("PAT_FIRSTNAME", v); }
    std::string GetLastName() const { return GetStr("PAT_LASTNAME"); }
    void SetLastName(const std::string& v) { SetStr("PAT_LASTNAME", v); }
    TDateTime GetDateOfBirth() const { return GetDate("PAT_DATEOFBIRTH"); }
    void SetDateOfBirth(TDateTime v) { SetDate("PAT_DATEOFBIRTH", v); }
    TDateTime GetCreatedDate() const { return GetDate("PAT_CREATEDDATE"); }
    void SetCreatedDate(TDateTime v) { SetDate("PAT_CREATEDDATE", v); }
    TDateTime GetChangedDate() const { return GetDate("PAT_CHANGEDDATE"); }
    void SetChangedDate(TDateTime v) { SetDate("PAT_CHANGEDDATE", v); }
    int32_t GetStatusIndex() const { return GetInt("PAT_STATUSINDEX"); }
    void SetStatusIndex(int32_t v) { SetInt("PAT_STATUSINDEX", v); }
    std::string GetSSNumber() const { return GetStr("PAT_SSNUMBER"); }
    void SetSSNumber(const std::string& v) { SetStr("PAT_SSNUMBER", v); }
    bool GetSSNReadOnly() const { return GetBool("PAT_SSNREADONLY"); }
    void SetSSNReadOnly(bool v) { SetBool("PAT_SSNREADONLY", v); }
    std::string GetStreet() const { return GetStr("PAT_STREET"); }
    void SetStreet(const std::string& v) { SetStr("PAT_STREET", v); }
    std::string GetCountry() const { return GetStr("PAT_COUNTRY"); }
    void SetCountry(const std::string& v) { SetStr("PAT_COUNTRY", v); }
    std::string GetCity() const { return GetStr("PAT_CITY"); }
    void SetCity(const std::string& v) { SetStr("PAT_CITY", v); }
    std::string GetZip() const { return GetStr("PAT_ZIP"); }
    void SetZip(const std::string& v) { SetStr("PAT_ZIP", v); }
    std::string GetTelephone() const { return GetStr("PAT_TELEPHONE"); }
    void SetTelephone(const std::string& v) { SetStr("PAT_TELEPHONE", v); }
    std::string GetFax() const { return GetStr("PAT_FAX"); }
    void SetFax(const std::string& v) { SetStr("PAT_FAX", v); }
    std::string GetEmail() const { return GetStr("PAT_EMAIL"); }
    void SetEmail(const std::string& v) { SetStr("PAT_EMAIL", v); }
    std::string GetGender() const { return GetStr("PAT_GENDER"); }
    void SetGender(const std::string& v) { SetStr("PAT_GENDER", v); }
    std::string GetNotes() const { return GetStr("PAT_NOTES"); }
    void SetNotes(const std::string& v) { SetStr("PAT_NOTES", v); }
    std::string GetDiagnose() const { return GetStr("PAT_DIAGNOSE"); }
    void SetDiagnose(const std::string& v) { SetStr("PAT_DIAGNOSE", v); }
    std::string GetOrderNumber() const { return GetStr("PAT_ORDERNUMBER"); }
    void SetOrderNumber(const std::string& v) { SetStr("PAT_ORDERNUMBER", v); }
    bool GetShowChildStat() const { return GetBool("PAT_SHOWCHILDSTAT"); }
    void SetShowChildStat(bool v) { SetBool("PAT_SHOWCHILDSTAT", v); }
    void SetLastViewIndex(int32_t v) { SetInt("PAT_LASTVIEWINDEX", v); }
    std::string GetVetSpecies() const { return GetStr("PAT_VETSPECIES"); }
    void SetVetSpecies(const std::string& v) { SetStr("PAT_VETSPECIES", v); }
    std::string GetVetNhsbNumber() const { return GetStr("PAT_VETNHSBNUMBER"); }
    void SetVetNhsbNumber(const std::string& v) { SetStr("PAT_VETNHSBNUMBER", v); }
    std::string GetVetHdNumber() const { return GetStr("PAT_VETHDNUMBER"); }
    void SetVetHdNumber(const std::string& v) { SetStr("PAT_VETHDNUMBER", v); }
    std::string GetVetChipNumber() const { return GetStr("PAT_VETCHIPNUMBER"); }
    void SetVetChipNumber(const std::string& v) { SetStr("PAT_VETCHIPNUMBER", v); }
    std::string GetVetGgwNumber() const { return GetStr("PAT_VETGGWNUMBER"); }
    void SetVetGgwNumber(const std::string& v) { SetStr("PAT_VETGGWNUMBER", v); }
    std::string GetVetDoctor() const { return GetStr("PAT_VETDOCTOR"); }
    void SetVetDoctor(const std::string& v) { SetStr("PAT_VETDOCTOR", v); }
    // The deleted image ids.
    IntfPtr<IPersistentValues> GetDeletedImages() const { return GetList("PAT_DELETEDIMAGES"); }
    // One nested list per saved view, each a TSavedView.
    IntfPtr<IPersistentValues> GetSavedImageViews() const { return GetList("PAT_SAVEDIMAGEVIEWS"); }
};

// One saved image view (sorted, not versioned).
class TSavedView : public TObSortedPersistentValuesClass {
public:
    explicit TSavedView(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TSavedView> Create() { return CreateNew<TSavedView>(false); }

    std::string GetName() const { return GetStr("IMGV_NAME"); }
    void SetName(const std::string& v) { SetStr("IMGV_NAME", v); }
    int32_t GetSplitType() const { return GetInt("IMGV_SPLITTYPE"); }
    void SetSplitType(uint8_t v) { SetInt("IMGV_SPLITTYPE", v); }
    int32_t GetSelectedViewIndex() const { return GetInt("IMGV_SELECTEDVIEWINDEX"); }
    void SetSelectedViewIndex(int32_t v) { SetInt("IMGV_SELECTEDVIEWINDEX", v); }
    // The image ids of the panes.
    IntfPtr<IPersistentValues> GetImageIDs() const { return GetList("IMGV_IMAGEIDS"); }
};

// A patient's saved views (unsorted, not versioned): one nested list per view.
class TSavedViews : public TObPersistentValuesClass {
public:
    explicit TSavedViews(bool versioned = false);
    ~TSavedViews() override;
    static std::unique_ptr<TSavedViews> Create() { return CreateNew<TSavedViews>(false); }

    // Appends an empty view with split type 6 and no selected pane (-1); none without a list.
    IntfPtr<IPersistentValues> AddView();
    int32_t GetCount() const;
    // The nested list at index; raises "List index out of bounds (<index>)" outside the list.
    IntfPtr<IPersistentValues> GetView(int32_t index) const;

private:
    // Attached in turn to the entry being worked on.
    std::unique_ptr<TSavedView> view_;
};

// One named time range (sorted, not versioned).
class TTimeRangeItem : public TObSortedPersistentValuesClass {
public:
    explicit TTimeRangeItem(bool versioned = false) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TTimeRangeItem> Create() { return CreateNew<TTimeRangeItem>(false); }

    std::string GetRangeName() const { return GetStr("RangeName"); }
    void SetRangeName(const std::string& v) { SetStr("RangeName", v); }
    TDateTime GetRangeBegin() const { return GetDate("RangeBegin"); }
    void SetRangeBegin(TDateTime v) { SetDate("RangeBegin", v); }
    TDateTime GetRangeEnd() const { return GetDate("RangeEnd"); }
    void SetRangeEnd(TDateTime v) { SetDate("RangeEnd", v); }
};

// A list of time ranges (unsorted, not versioned): the selected index and one nested list per
// range under "TimeRanges", each a TTimeRangeItem.
class TTimeRangeList : public TObPersistentValuesClass {
public:
    explicit TTimeRangeList(bool versioned = false) : TObPersistentValuesClass(versioned) {}
    static std::unique_ptr<TTimeRangeList> Create() { return CreateNew<TTimeRangeList>(false); }

    // -1 when none is selected.
    int32_t GetCurRangeIx() const { return GetInt("CurRangeIx", -1); }
    void SetCurRangeIx(int32_t v) { SetInt("CurRangeIx", v); }
    // A new empty range appended to "TimeRanges"; none without a list.
    IntfPtr<IPersistentValues> AddTimeRange();
    void ClearTimeRanges();
    IntfPtr<IPersistentValues> GetTimeRangesValues() const { return GetList("TimeRanges"); }
};

}  // namespace orbenta::pv
