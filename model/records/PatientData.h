// A patient in memory: TPatientData holds the identifiers, names, address, dates, status values,
// veterinary fields, the last image view with the saved views, two time-range lists, the image
// records and the deleted image ids. TDbPatient is the object the storage API takes and returns
// for patients: it holds one TPatientData, its own or a borrowed one, and runs the checks before
// a patient is written. The fields are reached as the members of TDbPatient::Data().
//
// Records are used on one thread; their interfaces do no reference counting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/base/HvxClasses.h"
#include "model/records/DataTag.h"
#include "model/records/DbPhotoItems.h"
#include "model/records/DeletedPhotoList.h"
#include "model/records/SavedImgViews.h"
#include "model/records/TimeRangeList.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

// The fields IPatientData offers with a getter and a setter, in the order of its getters, by
// kind: X-macro over DATE, TEXT, INT and BOOL.
#define OB_PATIENT_DATA_FIELDS(DATE, TEXT, INT, BOOL)                                                            \
    DATE(BirthDate) DATE(ChangedDate) TEXT(City) TEXT(Country) DATE(CreatedDate) INT(DentistID) TEXT(Diagnose) \
    TEXT(Email) TEXT(Fax) TEXT(FirstName) TEXT(LastName) TEXT(NameSortField) TEXT(Gender) INT(LastViewIx)      \
    TEXT(Notes) TEXT(OrderNumber) TEXT(PatientID) INT(PhotoDb) BOOL(ShowChildStatus) TEXT(Ssn) BOOL(SsnFlag)   \
    TEXT(SrcPatientID) TEXT(Species) TEXT(ImgStatusMask) INT(StatusIndex) TEXT(Street) TEXT(Telephone)         \
    TEXT(VetNhsbNumber) TEXT(VetChipNumber) TEXT(VetHdNumber) TEXT(VetDoctor) TEXT(VetGgwNumber) TEXT(Zip)

// Every field of a patient record. Texts cross it as null-terminated texts: a getter returns the
// record's own text, valid until that field changes; a setter copies (null sets an empty text).
struct IPatientData : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{25F1A9DF-6B87-4757-A2DD-2A1C2AA8713C}");

    // The first operation of the interface; it has no effect in this record.
    virtual void Reserved() = 0;
    virtual IDbPhotoItems* GetPhotos() = 0;
    virtual IDeletedPhotoList* GetDeletedPhotos() = 0;
    virtual ISavedImgViews* GetSavedViews() = 0;
    virtual ITimeRangeList* GetXrTimeRanges() = 0;
    virtual ITimeRangeList* GetIoTimeRanges() = 0;
    virtual IntfPtr<IDataTag> GetDataTag() = 0;
    virtual void SetDataTag(IntfPtr<IDataTag> Value) = 0;
    // The patient's own last view record.
    virtual TImgViewRecord* GetLastViewData() = 0;
    virtual void SetLastViewData(const TImgViewRecord& Value) = 0;

#define OB_PATIENT_VALUE_ACCESS(Type, Name) \
    virtual Type Get##Name() = 0;           \
    virtual void Set##Name(Type Value) = 0;
#define OB_PATIENT_DATE(Name) OB_PATIENT_VALUE_ACCESS(TDateTime, Name)
#define OB_PATIENT_TEXT(Name) OB_PATIENT_VALUE_ACCESS(const char*, Name)
#define OB_PATIENT_INT(Name) OB_PATIENT_VALUE_ACCESS(int32_t, Name)
#define OB_PATIENT_BOOL(Name) OB_PATIENT_VALUE_ACCESS(bool, Name)
    OB_PATIENT_DATA_FIELDS(OB_PATIENT_DATE, OB_PATIENT_TEXT, OB_PATIENT_INT, OB_PATIENT_BOOL)
#undef OB_PATIENT_DATE
#undef OB_PATIENT_TEXT
#undef OB_PATIENT_INT
#undef OB_PATIENT_BOOL
#undef OB_PATIENT_VALUE_ACCESS
};

class TPatientData : public TUnknownObject, public IPatientData, public ISavedImgView {
public:
    // DentistID 0, a status mask of 50 "0", last view of split type 6 with no selected pane,
    // LastViewIx -1, the lists empty.
    TPatientData();
    ~TPatientData() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IPatientData, ISavedImgView>(this, iid, obj);
    }

    // Empties the record except PatientSrcID, NameSortField, VetChipNumber, PhotoDb, Species,
    // the saved views and both time-range lists; DentistID -1, LastViewIx 0, an empty status
    // mask; the image records and deleted ids are emptied, DataTag released.
    void Clear();
    // Copies every stored field of Source, both time-range lists item by item and ViewLoaded;
    // not DentistID, LastViewIx, SavedViews, Photos, DeletedPhotos or DataTag.
    void Assign(const TPatientData& Source);
    // The display text: id, social security number, name, order number and birth date, each when
    // asked for, allowed by the user's rights and not empty (see the .cpp).
    std::string GetDescription(bool ShowId, bool ShowSsn, bool ShowName, bool ShowOrderNumber,
                               bool ShowBirthDate) const;
    // The saved view at LastViewIx when that is a valid index, else LastView.
    const TImgViewRecord& GetLastView() const;
    // PatientSrcID, or "<" + GetPatientIDText() + ">" when it is empty.
    std::string GetDisplaySrcID() const;
    // PatientID without its key padding.
    std::string GetPatientIDText() const;
    // The number the practice knows the patient by, as prints and exported files name the
    // patient: PatientSrcID, the database key (GetPatientIDText) only when there is none.
    std::string GetPatientNumber() const;
    // True when the application's current patient record has a PatientID; looks only at the
    // current patient (SetCurrentPatientRecord), not at any other record.
    static bool IsPatientOpen();

    // ---- IPatientData ----
    void Reserved() override {}
    IDbPhotoItems* GetPhotos() override { return &Photos; }
    IDeletedPhotoList* GetDeletedPhotos() override { return &DeletedPhotos; }
    ISavedImgViews* GetSavedViews() override { return &SavedViews; }
    ITimeRangeList* GetXrTimeRanges() override { return &XrTimeRanges; }
    ITimeRangeList* GetIoTimeRanges() override { return &IoTimeRanges; }
    IntfPtr<IDataTag> GetDataTag() override { return DataTag; }
    void SetDataTag(IntfPtr<IDataTag> Value) override { DataTag = std::move(Value); }
    TImgViewRecord* GetLastViewData() override { return &LastView; }
    void SetLastViewData(const TImgViewRecord& Value) override { LastView = Value; }
#define OB_PATIENT_VALUE_ACCESS(Type, Name)             \
    Type Get##Name() override { return Name; }          \
    void Set##Name(Type Value) override { Name = Value; }
#define OB_PATIENT_TEXT_ACCESS(Name)                                   \
    const char* Get##Name() override { return Name.c_str(); }         \
    void Set##Name(const char* Value) override { Name = Value ? Value : ""; }
#define OB_PATIENT_DATE(Name) OB_PATIENT_VALUE_ACCESS(TDateTime, Name)
#define OB_PATIENT_INT(Name) OB_PATIENT_VALUE_ACCESS(int32_t, Name)
#define OB_PATIENT_BOOL(Name) OB_PATIENT_VALUE_ACCESS(bool, Name)
    OB_PATIENT_DATA_FIELDS(OB_PATIENT_DATE, OB_PATIENT_TEXT_ACCESS, OB_PATIENT_INT, OB_PATIENT_BOOL)
#undef OB_PATIENT_DATE
#undef OB_PATIENT_INT
#undef OB_PATIENT_BOOL
#undef OB_PATIENT_TEXT_ACCESS
#undef OB_PATIENT_VALUE_ACCESS

    // ---- ISavedImgView: the patient's own last view, without a name ----
    TImgViewRecord* GetViewData() override { return &LastView; }
    const char* GetName() override { return nullptr; }
    void SetViewData(const TImgViewRecord& View) override { LastView = View; }
    void SetName(const char*) override {}

    // ---- fields, in declaration order; texts in the platform's ANSI code page ----
    int32_t DentistID = 0;      // the clinic the patient belongs to
    std::string PatientID;      // this database's id, stored padded (key padding)
    std::string PatientSrcID;   // the patient's link id in an outside program
    std::string SrcPatientID;   // the id in the source it was imported or merged from
    std::string Ssn;
    bool SsnFlag = false;       // the social security number is read-only (from an outside program)
    std::string FirstName;
    std::string LastName;       // surname, comma, prefix when there is a prefix ("Berg, van der")
    std::string NameSortField;  // MakeNameSortKey of the names
    std::string OrderNumber;
    std::string Street;
    std::string Zip;
    std::string City;
    std::string Country;
    std::string Telephone;
    std::string Fax;
    std::string Email;
    TDateTime BirthDate = 0;
    std::string Gender;
    std::string Notes;
    std::string Diagnose;
    int32_t StatusIndex = 0;
    std::string ImgStatusMask;  // 50 digits: images per position and class (ToothUtils)
    std::string VetNhsbNumber;
    std::string VetChipNumber;
    std::string VetHdNumber;
    std::string VetDoctor;
    std::string VetGgwNumber;
    TImgViewRecord LastView;
    int32_t LastViewIx = -1;    // the saved view shown last; outside the list: LastView
    TSavedImgViews SavedViews;
    TTimeRangeList XrTimeRanges{0};
    TTimeRangeList IoTimeRanges{1};
    TDbPhotoItems Photos{*this};
    TDateTime ChangedDate = 0;
    TDateTime CreatedDate = 0;
    IntfPtr<IDataTag> DataTag;
    int32_t PhotoDb = 0;        // the image database holding the images (Paradox storage)
    std::string Species;
    TDeletedPhotoList DeletedPhotos;
    bool ViewLoaded = false;    // run-time only: the main window has laid out the last view
    bool ShowChildStatus = false;

private:
    void ResetLastView();
};

// The application's current patient record, which IsPatientOpen looks at; the application core
// installs it (null removes it). The record must outlive the installation.
void SetCurrentPatientRecord(const TPatientData* Record);

// The sort key of a patient's names (see the .cpp): "van der Berg" and "Jan" give
// "BERGVANDERJAN". Upper-casing is ICU's, the same whatever the locale.
std::string MakeNameSortKey(std::string_view FirstName, std::string_view LastName);

class TDbPatient {
public:
    // Owns a new, cleared record.
    TDbPatient();
    ~TDbPatient();
    TDbPatient(const TDbPatient&) = delete;
    TDbPatient& operator=(const TDbPatient&) = delete;

    TPatientData& Data() const { return *data_; }
    bool OwnsData() const { return ownsData_; }
    // Frees the held record when owned, then holds Record (not null) with the given ownership.
    void SetData(TPatientData* Record, bool Owns);

    // The counter column written with a new patient (SQL Server); 0 before every insert.
    int32_t ImageCounter = 0;

    // The deleted ids, one per line, each followed by CR LF.
    std::string GetDeletedImagesText() const;
    // Replaces the deleted ids by those of Text (lines, or ids separated by ";" or ","; see
    // TDeletedPhotoList::SetIdsText).
    void SetDeletedImagesText(std::string_view Text);

    void Clear() { data_->Clear(); }
    void ClearSavedViews() { data_->SavedViews.Clear(); }
    ISavedImgView* AddSavedView() { return data_->SavedViews.Add(); }
    int32_t GetSavedViewCount() const { return data_->SavedViews.Count(); }
    ISavedImgView* GetSavedView(int32_t Index) const { return data_->SavedViews.GetView(Index); }
    // The record's own last view.
    ISavedImgView* GetLastImageView() const { return data_; }
    ITimeRangeList* GetXrTimeRanges() const { return &data_->XrTimeRanges; }
    ITimeRangeList* GetIoTimeRanges() const { return &data_->IoTimeRanges; }

    // Before a patient is inserted: raises "Dentist ID cannot be 0" or, with RequirePatientID,
    // "Patient ID cannot be empty" before changing anything; then the name sort key, the created
    // date (when not set), the changed date (TouchChanged), ImageCounter 0, and a last view that
    // was never set gets split type 6, selected pane 0 and LastViewIx 0.
    void PrepareForInsert(bool TouchChanged, bool RequirePatientID);
    // Before a patient is updated: both checks, the name sort key and (TouchChanged) the changed
    // date.
    void PrepareForUpdate(bool TouchChanged);

private:
    TPatientData* data_;
    bool ownsData_ = true;
};

}  // namespace orbenta
