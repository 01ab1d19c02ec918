#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlAttributes.h"

#include <functional>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// The message of a failed rule, or empty when the attribute passes.
using TRule = std::function<std::string()>;

template <class T>
std::string Unreadable(const TPdxAttribute<T>& attribute)
{
    if (!attribute.Unreadable()) return {};
    return Format("Not a number (\"%s\")", *attribute.Unreadable());
}

template <class T>
TRule NoRule(const TPdxAttribute<T>& attribute)
{
    return [&attribute] { return Unreadable(attribute); };
}

TRule SetAndNotNegative(const TPdxAttribute<int32_t>& attribute)
{
    return [&attribute]() -> std::string {
        if (!Unreadable(attribute).empty()) return Unreadable(attribute);
        if (!attribute.IsSet()) return "Not set";
        if (attribute.Get() < 0) return "Not a positive value";
        return {};
    };
}

TRule SetAndPositive(const TPdxAttribute<double>& attribute)
{
    return [&attribute]() -> std::string {
        if (!Unreadable(attribute).empty()) return Unreadable(attribute);
        if (!attribute.IsSet()) return "Value not set";
        if (!(attribute.Get() > 0)) return Format("Value too small (%f)", attribute.Get());
        return {};
    };
}

TRule SetAndAtLeast(const TPdxAttribute<uint16_t>& attribute, uint16_t least)
{
    return [&attribute, least]() -> std::string {
        if (!Unreadable(attribute).empty()) return Unreadable(attribute);
        if (!attribute.IsSet()) return "Value not set";
        if (attribute.Get() < least) return Format("Value too small (%d)", attribute.Get());
        return {};
    };
}

}  // namespace

TPdxTiffXmlAttributes::TPdxTiffXmlAttributes()
{
    RescaleSlope.Set(1);
    RescaleIntercept.Set(-1000);
}

void TPdxTiffXmlAttributes::Validate() const
{
    const std::vector<std::pair<const std::string*, TRule>> rules = {
        {&InstanceNumber.Name, SetAndNotNegative(InstanceNumber)},
        {&SopInstanceUid.Name, NoRule(SopInstanceUid)},
        {&ModelName.Name, NoRule(ModelName)},
        {&DeviceSerialNumber.Name, NoRule(DeviceSerialNumber)},
        {&Manufacturer.Name, NoRule(Manufacturer)},
        {&Modality.Name, NoRule(Modality)},
        {&StudyDateTime.Name, NoRule(StudyDateTime)},
        {&PatientName.Name, NoRule(PatientName)},
        {&PatientId.Name, NoRule(PatientId)},
        {&SliceThickness.Name, SetAndPositive(SliceThickness)},
        {&Kvp.Name, NoRule(Kvp)},
        {&TubeCurrent.Name, NoRule(TubeCurrent)},
        {&ExposureTime.Name, NoRule(ExposureTime)},
        {&PatientPosition.Name, NoRule(PatientPosition)},
        {&Rows.Name, SetAndAtLeast(Rows, 1)},
        {&Depth.Name, SetAndAtLeast(Depth, 1)},
        {&Columns.Name, SetAndAtLeast(Columns, 1)},
        {&PixelSpacingX.Name, SetAndPositive(PixelSpacingX)},
        {&PixelSpacingY.Name, SetAndPositive(PixelSpacingY)},
        {&BitsAllocated.Name, NoRule(BitsAllocated)},
        {&BitsStored.Name, SetAndAtLeast(BitsStored, 8)},
        {&HighBit.Name, SetAndAtLeast(HighBit, 1)},
        {&SmallestPixelValue.Name, NoRule(SmallestPixelValue)},
        {&LargestPixelValue.Name, NoRule(LargestPixelValue)},
        {&RescaleSlope.Name, NoRule(RescaleSlope)},
        {&RescaleIntercept.Name, NoRule(RescaleIntercept)},
    };
    for (const auto& [name, rule] : rules) {
        const std::string failure = rule();
        if (!failure.empty()) throw Exception("Error validating CT attributes:\r\n" + *name + ": " + failure + "\r\n");
    }
}

}  // namespace orbenta
