// The image record the GIP SDK hands over for every grabbed image, read field by field from its
// fixed byte layout (never more than its GipImageRecordSize bytes), the names of the SDK's
// enumeration values and the person-name form of the SDK's patient fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orbenta::ObDrvAcqKodak {

inline constexpr size_t GipImageRecordSize = 17308;
inline constexpr size_t GipImageTypeOffset = 6444;
inline constexpr size_t GipPixelWidthOffset = 16872;
inline constexpr size_t GipPixelHeightOffset = 16880;

// Image types of the record's type field.
enum TGipImageType : int32_t {
    gipImageNone = 0,
    gipImageRvg = 1,
    gipImagePano = 3,
    gipImageCeph = 6,
    gipImageCtw = 12,
};

std::string GipImageTypeName(int32_t Value);
std::string GipBufferTypeName(int32_t Value);
std::string GipCompressionModeName(int32_t Value);
std::string GipRegionName(int32_t Value);
std::string GipOrientationName(int32_t Value);
std::string GipIoEoName(int32_t Value);
std::string GipLateralityName(int32_t Value);
// "Size 1", "Size 2" or "Undefined".
std::string SensorSizeName(uint8_t Value);

// Whether records of this image type carry X-ray information.
bool IsXrayImageType(int32_t Type);

// The type field of a record of GipImageRecordSize bytes.
int32_t GipImageType(const void* Record);

struct TGipPixelSize {
    double Width = 0;   // mm, the column (horizontal) spacing
    double Height = 0;  // mm, the row (vertical) spacing
};
// The X-ray information's pixel size of a record of GipImageRecordSize bytes.
TGipPixelSize GipPixelSize(const void* Record);

// Writes the record of GipImageRecordSize bytes to the device log, one line a field, nested
// records indented.
void DumpGipImage(const void* Record);

struct TPersonNameStyle {
    int32_t Style = 1;  // 0, 1 or above
    bool WithPrefix = false;
    bool WithNames = true;
};
std::string FormatPersonName(const std::string& Prefix, const std::string& FirstName, const std::string& LastName,
                             TPersonNameStyle Style);

}  // namespace orbenta::ObDrvAcqKodak
