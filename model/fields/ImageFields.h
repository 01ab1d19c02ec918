// What the image field records read and set of an image record. The image viewer's database
// image implements it; the field records know the image only through it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"

namespace orbenta {

class TAnnotations;
class TSecondOpinionData;

// The properties by kind: X-macro over TEXT, DATE, INT and DOUBLE.
#define OB_IMAGE_FIELDS(TEXT, DATE, INT, DOUBLE)                                                          \
    TEXT(ImageId) DATE(CreatedTime) DATE(ChangedTime) TEXT(ToothCodes) TEXT(Doctor) TEXT(ImageGuid)     \
    TEXT(Notes) TEXT(Diagnose) INT(Flags) INT(StatusIndex) DOUBLE(PixelSizeX) DOUBLE(PixelSizeY)        \
    DOUBLE(ZoomFactor) INT(EnhanceType) DOUBLE(Shadow) DOUBLE(Highlight) DOUBLE(ParmC) DOUBLE(Gamma)     \
    INT(StFilterThreshold) INT(StFilterArea) INT(StFilterEffect) INT(PocketIndex) INT(PocketSeq)        \
    TEXT(SourceId)

class IObImageFields {
public:
    virtual ~IObImageFields() = default;

#define OB_IMAGE_FIELD_ACCESS(Type, Name) \
    virtual Type Get##Name() const = 0;   \
    virtual void Set##Name(Type Value) = 0;
#define OB_IMAGE_TEXT(Name) OB_IMAGE_FIELD_ACCESS(std::string, Name)
#define OB_IMAGE_DATE(Name) OB_IMAGE_FIELD_ACCESS(TDateTime, Name)
#define OB_IMAGE_INT(Name) OB_IMAGE_FIELD_ACCESS(int32_t, Name)
#define OB_IMAGE_DOUBLE(Name) OB_IMAGE_FIELD_ACCESS(double, Name)
    OB_IMAGE_FIELDS(OB_IMAGE_TEXT, OB_IMAGE_DATE, OB_IMAGE_INT, OB_IMAGE_DOUBLE)
#undef OB_IMAGE_TEXT
#undef OB_IMAGE_DATE
#undef OB_IMAGE_INT
#undef OB_IMAGE_DOUBLE
#undef OB_IMAGE_FIELD_ACCESS

    // The shadow-highlight pair in one call (the display applies them together).
    virtual void SetShadowHighlight(double Shadow, double Highlight) = 0;
    // Whether the soft-tissue filter is on (its three values are stored only then).
    virtual bool GetStFilter() const = 0;
    virtual TAnnotations& GetAnnotations() = 0;
    virtual TSecondOpinionData& GetSecondOpinionData() = 0;
};

}  // namespace orbenta
