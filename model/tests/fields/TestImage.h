// An image record for the field record tests: every property a plain member.
#pragma once

#include "model/annotations/AnnotItem.h"
#include "model/fields/ImageFields.h"
#include "model/records/SecondOpinionData.h"

namespace orbenta::testing_support {

// Stands in for a real image record. Tests may set the public members directly or go through the
// interface; both reach the same storage.
class TTestImage : public IObImageFields {
public:
// Makes getter, setter and member for one field. The braces give the member an empty or zero start
// value.
#define OB_TEST_FIELD(Type, Name)                            \
    Type Get##Name() const override { return Name; }         \
    void Set##Name(Type Value) override { Name = Value; }    \
    Type Name{};
#define OB_TEST_TEXT(Name) OB_TEST_FIELD(std::string, Name)
#define OB_TEST_DATE(Name) OB_TEST_FIELD(TDateTime, Name)
#define OB_TEST_INT(Name) OB_TEST_FIELD(int32_t, Name)
#define OB_TEST_DOUBLE(Name) OB_TEST_FIELD(double, Name)
    // Expands the interface's own field list, so a field added there appears here without further
    // work.
    OB_IMAGE_FIELDS(OB_TEST_TEXT, OB_TEST_DATE, OB_TEST_INT, OB_TEST_DOUBLE)
#undef OB_TEST_TEXT
#undef OB_TEST_DATE
#undef OB_TEST_INT
#undef OB_TEST_DOUBLE
#undef OB_TEST_FIELD

    void SetShadowHighlight(double S, double H) override
    {
        Shadow = S;
        Highlight = H;
    }
    bool GetStFilter() const override { return StFilter; }
    // Returned by reference, so a caller's changes land in the member.
    TAnnotations& GetAnnotations() override { return Annotations; }
    TSecondOpinionData& GetSecondOpinionData() override { return SecondOpinion; }

    bool StFilter = false;
    TAnnotations Annotations;
    TSecondOpinionData SecondOpinion;
};

}  // namespace orbenta::testing_support
