// The attributes of a CT volume delivered as a multi-page TIFF file: what the XML description on
// its first page says about the patient, the device, the exposure and the geometry, as the
// conversion to DICOM needs it.
//
// Every attribute has a name (the text validation messages show), a value and an unset state:
// reading an unset attribute gives 0 or the empty text. A number the description holds but that is
// no number keeps its text and fails Validate, so that it never reaches a file as some default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

template <class T>
class TPdxAttribute {
public:
    explicit TPdxAttribute(std::string name) : Name(std::move(name)) {}
    T Get() const { return value_.value_or(T{}); }
    bool IsSet() const { return value_.has_value(); }
    void Set(T value)
    {
        value_ = std::move(value);
        unreadable_.reset();
    }
    void Clear()
    {
        value_.reset();
        unreadable_.reset();
    }
    // The description held text that is no value of the attribute's type; the attribute is unset.
    void SetUnreadable(std::string text)
    {
        value_.reset();
        unreadable_ = std::move(text);
    }
    const std::optional<std::string>& Unreadable() const { return unreadable_; }

    std::string Name;

private:
    std::optional<T> value_;
    std::optional<std::string> unreadable_;
};

class TPdxTiffXmlAttributes {
public:
    TPdxTiffXmlAttributes();

    // Checks the attributes in their order and raises at the first that fails: "Error validating CT
    // attributes:" CR LF, the name, ": ", the rule's message, CR LF.
    void Validate() const;

    TPdxAttribute<int32_t> InstanceNumber{"Instance Number (0020:0013)"};
    TPdxAttribute<std::string> SopInstanceUid{"Implementation Class UID (0002:0012) / SOP Instance UID (0008:0018)"};
    TPdxAttribute<std::string> ModelName{"DeviceName/Manufacturer's Model Name (0008:1090)"};
    TPdxAttribute<std::string> DeviceSerialNumber{"Device Serial Number (0018:1000)"};
    TPdxAttribute<std::string> Manufacturer{"Manufacturer (0008:0070)"};
    TPdxAttribute<std::string> Modality{"Modality (0008:0060)"};
    TPdxAttribute<TDateTime> StudyDateTime{
        "Study Date(0008:0020)/ Study Time (0008:0030)/ Series Date(0008:0021)/ Series Time (0008:0031)/ "
        "Acquisition Date(0008:0022)/ Acquisition Time (0008:0032)/ Image Date(0008:0023)/ Image Time (0008:0033)"};
    TPdxAttribute<std::string> PatientName{"Patient name (0010:0010)"};
    TPdxAttribute<std::string> PatientId{"Patient ID (0010:0020)"};
    TPdxAttribute<double> SliceThickness{"Slice Thickness/Volume size Z (mm) (0018:0050)"};
    TPdxAttribute<double> Kvp{"KVP (0018:0060)"};
    TPdxAttribute<double> TubeCurrent{"X-Ray Tube Current/Ma (0018:1151)"};
    TPdxAttribute<int32_t> ExposureTime{"Exposure Time (0018:1150)"};
    TPdxAttribute<std::string> PatientPosition{"Patient Position (0018:5100)"};
    TPdxAttribute<uint16_t> Rows{"Rows (0028:0010"};
    TPdxAttribute<uint16_t> Depth{"Depth"};
    TPdxAttribute<uint16_t> Columns{"Columns (0028:0011)"};
    TPdxAttribute<double> PixelSpacingX{"Pixel Spacing, x (0028:0030)"};
    TPdxAttribute<double> PixelSpacingY{"Pixel Spacing, y (0028:0030)"};
    TPdxAttribute<uint16_t> BitsAllocated{"Bits Allocated (0028:0100)"};
    TPdxAttribute<uint16_t> BitsStored{"Bits Stored (0028:0101)"};
    TPdxAttribute<uint16_t> HighBit{"High Bit (0028:0102)"};
    TPdxAttribute<uint16_t> SmallestPixelValue{"Smallest Image Pixel Value (0028:0106:)"};
    TPdxAttribute<uint16_t> LargestPixelValue{"Largest Image Pixel Value (0028:0107)"};
    TPdxAttribute<double> RescaleSlope{"Rescale Slope (0028:1053)"};
    TPdxAttribute<double> RescaleIntercept{"Rescale Intercept (0028:1052)"};

    // The whole description text the attributes were read from.
    std::string XmlText;
};

}  // namespace orbenta
