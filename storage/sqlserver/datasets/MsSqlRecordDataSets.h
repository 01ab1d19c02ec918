// The patient and image rows of the SQL Server backend. Every column is optional: a result that
// lacks one reads its default, so the list statements and the full ones share the readers.
#pragma once

#include <cstdint>
#include <string>

#include "storage/sqlserver/datasets/SqlServerDacDbDataSet.h"

namespace orbenta {

class TDbImage2D;
class TDbPatient;

// TDbPatient rows; ListMode reads the list columns only (IDs, names, birth date, times, status).
// The extension record ("ExtData") and the storage blob ("ExtraFields") of a full row are read
// into the record; damaged ones are logged and leave their parts empty.
class TOb3MsSqlDacPatientsDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacPatientsDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, bool ListMode,
                                odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    bool listMode_;
    int clinicId_, patientId_, srcPatientId_, ssn_, firstName_, lastName_, street_, zip_, city_, country_,
        telephone_, fax_, email_, birthDate_, gender_, notes_, ext_, changedTime_, createdTime_, nameSortField_,
        orderNumber_, statusIndex_, statusMask_, diagnose_, extraFields_;
};

// TDbImage2D rows of ImageInfo with the thumbnails and the image joined as the read mask asks
// (rm... bits): the mask's fields are cleared first; "ThumbGuid" (the small thumbnail's row)
// gives the GUID, and its absence clears the GUID of a full read; a blob that is null or absent
// frees the record's block of that kind, an empty one leaves it as it was.
class TOb3MsSqlDacImagesDataSet : public TSqlServerDacDbDataSet {
public:
    TOb3MsSqlDacImagesDataSet(TSqlServerDacDb& Connection, bool OwnsTransaction, uint8_t ReadMask,
                              odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    void ReadBlock(TDbImage2D& Image, uint8_t Kind, int Field, int FormatField) const;

    uint8_t mask_;
    int clinicId_, patientId_, imageId_, toothCodes_, notes_, diagnose_, flags_, ext_, createdTime_, changedTime_,
        savedTime_, pocketIndex_, statusIndex_, doctor_, imageGuid_, thumbGuid_, smallThumb_, largeThumb_,
        largeThumbType_, mainImage_, mainImageType_;
};

}  // namespace orbenta
