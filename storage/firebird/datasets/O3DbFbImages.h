// Image rows of the Firebird database (table IMAGE) as TDbImage2D records, with the parts the
// read mask asks for (rm... of the storage API): the record's columns, the annotation and
// extension blobs as field objects, and the thumbnails and image data as the record's blocks.
// Every column is optional; an absent one reads as empty. Image data and thumbnails whose checksum
// column (IMAGEDATACRC, THUMBCRC, LARGETHUMBCRC) is read and not null must match it, and a blob the
// engine cannot find is damaged too: otherwise the row raises EDbImageDataDamaged and the image
// keeps no such block, for it may be another image's. Rows without a checksum read as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/GlobalMemory.h"
#include "storage/firebird/datasets/FirebirdDbDataset.h"

namespace orbenta {

class TDbImage2D;

class TO3DbFbImages : public TFirebirdDbDataset {
public:
    TO3DbFbImages(TFirebirdDbConnection& Connection, uint8_t ReadMask, std::unique_ptr<fb::TFbQuery> Query);

    // The VNumber of the row read last (0 before the first).
    int32_t LastVNumber() const { return lastVNumber_; }

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    // Bytes in a new movable, zero-filled block of their size; null when there are none.
    static HGLOBAL BytesBlock(const std::string& Bytes);
    // "data", "thumbnail" or "large thumbnail" for a block of kind Kind, in messages.
    static const char* BlockName(uint8_t Kind);
    // Raises EDbImageDataDamaged when the row keeps a checksum of its block of kind Kind that
    // Bytes do not match.
    void CheckBlock(uint8_t Kind, const std::string& Bytes) const;
    // A block of kind Kind from the blob column, with the format column's value (the small
    // thumbnail has none); a null or absent blob or format frees the image's block of that kind.
    void ReadBlock(TDbImage2D& Image, uint8_t Kind, int Field, int FormatField) const;
    // The context naming the image's patient in field-stream messages.
    IntfPtr<IObFieldStreamContext> ImageContext(const TDbImage2D& Image);
    void ReadAnnotations(TDbImage2D& Image);
    void ReadExtension(TDbImage2D& Image);

    uint8_t mask_;
    int32_t lastVNumber_ = 0;
    int imageId_, clinicId_, patientId_, vNumber_, annotations_, toothCodes_, notes_, diagnose_, doctor_, ext_,
        createdTime_, changedTime_, insertedTime_, flags_, pocketIndex_, pocketSeq_, statusIndex_, imageGuid_,
        xMuPerD_, yMuPerD_, sourceId_, thumb_, largeThumb_, largeThumbFmt_, imageData_, imageFmt_, imageDataCrc_,
        thumbCrc_, largeThumbCrc_;
};

}  // namespace orbenta
