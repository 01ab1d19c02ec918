// Image rows of the Firebird backend with external images: the rows as TO3DbFbImages reads them,
// then the large thumbnail and the image data, when the read mask asks for them and the row names
// their format, from the image's files. A missing file (or one whose name the row cannot make)
// leaves the block empty.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "storage/common/ExternalImageNames.h"
#include "storage/firebird/datasets/O3DbFbImages.h"

namespace orbenta {

class TOb3FirebirdExternalImagesConnection;

class TO3DbFbExternalImages : public TO3DbFbImages {
public:
    TO3DbFbExternalImages(TOb3FirebirdExternalImagesConnection& Connection, uint8_t ReadMask,
                          std::unique_ptr<fb::TFbQuery> Query);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    // The file of Kind as the image's block of kind BlockKind, with the format of FormatField.
    void LoadFile(TDbImage2D& Image, TExternalImageKind Kind, uint8_t BlockKind, int FormatField);

    TOb3FirebirdExternalImagesConnection& files_;
    uint8_t mask_;
    int clinicId_, patientId_, vNumber_, imageGuid_, largeThumbFmt_, imageFmt_;
    std::map<int64_t, std::optional<std::string>> links_;  // by patient, as read
};

}  // namespace orbenta
