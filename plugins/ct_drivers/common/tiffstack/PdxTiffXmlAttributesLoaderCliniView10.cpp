#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlAttributesLoaderCliniView10.h"

#include <sstream>

#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlValues.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

void RequireCliniView(pugi::xml_node node, const char* what)
{
    if (!node) throw Exception(Format("Missing %s node in CliniView xml", what));
}

// The text of an element that holds only text; empty for one with child elements.
std::string PlainText(pugi::xml_node element)
{
    std::string text;
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) return {};
        text += child.value();
    }
    return text;
}

// An integer of the volume size: 0 when absent or no integer.
uint16_t SizeValue(pugi::xml_node volumeSize, const char* name)
{
    int32_t value = 0;
    if (!TryStrToInt(PlainText(volumeSize.child(name)), value)) return 0;
    return static_cast<uint16_t>(value & 0xFFFF);
}

// The UID of the slice, or the empty text.
std::string SliceUid(pugi::xml_node uids, int32_t index)
{
    for (pugi::xml_node entry : uids.children("dicom_instance_uid")) {
        const pugi::xml_attribute slice = entry.attribute("slice_index");
        int32_t number = 0;
        if (slice && TryStrToInt(slice.value(), number) && number == index) return PlainText(entry);
    }
    return {};
}

// An integer of a named value; the empty text reads as 0.
int32_t IntegerOf(const std::string& name, const std::string& text)
{
    return text.empty() ? 0 : ReadPdxInteger(name, text);
}

void SetDecimalWhenPresent(TPdxAttribute<double>& attribute, const TCliniViewAttributesNode& list, const char* name)
{
    if (const auto text = list.Find(name)) ReadPdxDecimal(attribute, text->empty() ? "0" : *text);
}

}  // namespace

TCliniViewAttributesNode::TCliniViewAttributesNode(pugi::xml_node element)
{
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element || !SameText(child.name(), "Attribute")) continue;
        const pugi::xml_attribute name = child.attribute("name");
        if (!name) continue;
        values_.emplace(UpperCase(name.value()), PlainText(child));
    }
}

std::optional<std::string> TCliniViewAttributesNode::Find(const std::string& name) const
{
    const auto it = values_.find(UpperCase(name));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void TPdxTiffXmlAttributesLoaderCliniView10::FillAttributes(TPdxTiffXmlAttributes& attributes) const
{
    RequireCliniView(root_, "image");
    const pugi::xml_node generalElement = root_.child("general");
    RequireCliniView(generalElement, "general");
    const pugi::xml_node deviceElement = root_.child("device_data");
    RequireCliniView(deviceElement, "device_data");
    const pugi::xml_node calibrationElement = root_.child("calibration");
    RequireCliniView(calibrationElement, "calibration");
    const pugi::xml_node volumeSize = generalElement.child("volume_size");
    RequireCliniView(volumeSize, "volumesize");
    const TCliniViewAttributesNode general(generalElement);
    const TCliniViewAttributesNode device(deviceElement);
    const TCliniViewAttributesNode calibration(calibrationElement);

    if (const auto index = general.Find("index_in_series")) {
        const int32_t number = IntegerOf("index_in_series", *index);
        attributes.InstanceNumber.Set(number + 1);
        const pugi::xml_node uids = generalElement.child("slice_dicom_instance_uids");
        if (uids) attributes.SopInstanceUid.Set(SliceUid(uids, number));
    }
    attributes.ModelName.Set(device.Text("device_name"));
    attributes.DeviceSerialNumber.Set(device.Text("device_serial_number"));
    if (SameText(general.Text("modality"), "CBCT_volume")) attributes.Modality.Set("CT");
    if (general.Text("slice_order") == "head_to_foot") attributes.PatientPosition.Set("HFS");
    attributes.StudyDateTime.Clear();
    if (const auto date = device.Find("date_of_exposure")) attributes.StudyDateTime.Set(ReadPdxDate(*date));
    if (const auto time = device.Find("time_of_exposure"))
        attributes.StudyDateTime.Set(attributes.StudyDateTime.Get() + ReadPdxTime(*time));
    attributes.PatientName.Set(device.Text("CBCT_patient_name"));
    attributes.PatientId.Set(device.Text("CBCT_patient_id"));
    SetDecimalWhenPresent(attributes.TubeCurrent, device, "X_ray_tube_mA");
    SetDecimalWhenPresent(attributes.Kvp, device, "X_ray_tube_kV");
    if (const auto exposure = device.Find("exposure_time"))
        ReadPdxRoundedInteger(attributes.ExposureTime, exposure->empty() ? "0" : *exposure, 1000);
    SetDecimalWhenPresent(attributes.RescaleSlope, device, "hounsfield_rescale_slope");
    SetDecimalWhenPresent(attributes.RescaleIntercept, device, "hounsfield_rescale_intercept");
    attributes.Columns.Set(SizeValue(volumeSize, "width"));
    attributes.Rows.Set(SizeValue(volumeSize, "height"));
    attributes.Depth.Set(SizeValue(volumeSize, "depth"));
    SetDecimalWhenPresent(attributes.PixelSpacingX, calibration, "pixel_width");
    SetDecimalWhenPresent(attributes.PixelSpacingY, calibration, "pixel_height");
    SetDecimalWhenPresent(attributes.SliceThickness, calibration, "pixel_depth");
    std::ostringstream xml;
    root_.root().print(xml, "", pugi::format_raw);
    attributes.XmlText = xml.str();
}

}  // namespace orbenta
