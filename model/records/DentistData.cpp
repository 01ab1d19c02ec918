/*
 * Resets clinic records and controls which one a TDbClinic holds. The ownsData_ flag travels with
 * the pointer and decides whether replacing or destroying frees the record; the Prepare methods
 * check the id before a write.
 */
#include "model/records/DentistData.h"

#include <memory>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

void TDentistData::Clear()
{
    ExtraText.clear();
    DataTag.reset();
    LocalDbPath.clear();
    LocalFDbPath.clear();
    ClinicID = 0;
    ClinicName.clear();
    Description.clear();
    Street.clear();
    Zip.clear();
    City.clear();
    Country.clear();
    Telephone.clear();
    Fax.clear();
    Email.clear();
    TransportLog.clear();
    ClinicLocID = 0;
    ClinicLocList.clear();
}

TDbClinic::TDbClinic() : data_(new TDentistData())
{
    // A fresh record starts with ClinicID -1; clearing makes it 0, the value the Prepare methods
    // refuse.
    data_->Clear();
}

TDbClinic::~TDbClinic()
{
    if (ownsData_) delete data_;
}

void TDbClinic::SetData(TDentistData* Record, bool Owns)
{
    // Passing the held record again changes only its ownership.
    if (Record != data_ && ownsData_) delete data_;
    data_ = Record;
    ownsData_ = Owns;
}

void TDbClinic::DetachData()
{
    auto fresh = std::make_unique<TDentistData>();
    fresh->Clear();
    data_ = fresh.release();
    ownsData_ = true;
}

void TDbClinic::PrepareForInsert(bool RequireClinicID)
{
    if (RequireClinicID && data_->ClinicID == 0) throw Exception("Dentist ID cannot be 0");
    patientCounter_ = 1;
}

void TDbClinic::PrepareForUpdate()
{
    if (data_->ClinicID == 0) throw Exception("Dentist ID cannot be 0");
}

}  // namespace orbenta
