// The image records of a patient, keyed by image id, sorted, one record per id. The list owns
// the records; its interface does no reference counting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/base/HvxClasses.h"
#include "model/records/PhotoData.h"

namespace orbenta {

class TPatientData;

struct IDbPhotoItems : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{EE6A4789-5EEB-4552-8906-2FD8C802219D}");
    // Frees all records.
    virtual void Clear() = 0;
    // A new record for the patient (not added to the list; the caller owns it) with the new-record
    // flag set.
    virtual std::unique_ptr<TPhotoData> NewPhoto() = 0;
    // Takes over Photo under its image id. A second record with the same id raises EListError
    // "String list does not allow duplicates"; the list is unchanged and Photo stays the caller's.
    virtual void AddPhoto(std::unique_ptr<TPhotoData>& Photo) = 0;
    virtual int32_t Count() const = 0;
    // Raises EListError for an index outside 0..Count-1.
    virtual TPhotoData* GetPhoto(int32_t Index) = 0;
};

class TDbPhotoItems : public TObjStringList, public TUncounted<IDbPhotoItems> {
public:
    // Sorted, duplicate image ids refused; Owner gives NewPhoto the patient's id, birth date and
    // names.
    explicit TDbPhotoItems(const TPatientData& Owner);

    void Clear() override;
    // Frees the record at Index after telling Going.
    void Delete(int Index) override;
    std::unique_ptr<TPhotoData> NewPhoto() override;
    void AddPhoto(std::unique_ptr<TPhotoData>& Photo) override;
    int32_t Count() const override { return TObjStringList::Count(); }
    TPhotoData* GetPhoto(int32_t Index) override { return GetPhotoData(Index); }

    // Raises EListError for an index outside 0..Count-1.
    TPhotoData* GetPhotoData(int32_t Index) const;
    // The first record in list order whose source id equals SourceId exactly; null when none.
    TPhotoData* FindBySourceId(const std::string& SourceId) const;
    // A new list that does not own its objects, sorted, duplicates accepted, holding every record
    // under its created time as "yyyy-mm-dd hh:nn:ss". The caller frees the list, not the records.
    std::unique_ptr<TObjStringList> GetSortedList() const;

    // Told of each record just before Delete or Clear frees it, so that whoever still lists it
    // lets it go.
    std::function<void(const TPhotoData& Photo)> Going;

private:
    const TPatientData& owner_;
};

}  // namespace orbenta
