// Image rows of the SQL Server backend with external images: the rows as
// TOb3MsSqlDacImagesDataSet reads them, then the large thumbnail and the main image, when the read
// mask asks for them and the row names their type, from the image's files. Each load is logged
// ("Loading image from file: " and the path); a missing file, also logged ("Image file does not
// exist: "), or one whose name the row cannot make leaves the block empty.
#pragma once

#include <cstdint>

#include "storage/common/ExternalImageNames.h"
#include "storage/sqlserver/datasets/MsSqlRecordDataSets.h"

namespace orbenta {

class TOb3MsSqlDacExternalImagesConnection;

class TOb3MsSqlDacExternalImagesDataSet : public TOb3MsSqlDacImagesDataSet {
public:
    TOb3MsSqlDacExternalImagesDataSet(TOb3MsSqlDacExternalImagesConnection& Connection, bool OwnsTransaction,
                                      uint8_t ReadMask, odbc::TOdbcRows Rows);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    // The file of Kind as the image's block of kind BlockKind, with the type of TypeField as its
    // format.
    void LoadFile(TDbImage2D& Image, TExternalImageKind Kind, uint8_t BlockKind, int TypeField) const;

    TOb3MsSqlDacExternalImagesConnection& files_;
    uint8_t mask_;
    int clinicId_, patientId_, imageId_, imageGuid_, thumbGuid_, largeThumbType_, mainImageType_;
};

}  // namespace orbenta
