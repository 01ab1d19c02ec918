#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlAttributesLoaderNci.h"

#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlValues.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

void RequireNci(pugi::xml_node node, const char* what)
{
    if (!node) throw Exception(Format("Missing %s node in Nci xml", what));
}

void SetText(TPdxAttribute<std::string>& attribute, pugi::xml_node node, const char* name)
{
    const pugi::xml_attribute value = node.attribute(name);
    if (value)
        attribute.Set(value.value());
    else
        attribute.Clear();
}

void SetDecimal(TPdxAttribute<double>& attribute, pugi::xml_node node, const char* name)
{
    const pugi::xml_attribute value = node.attribute(name);
    if (value)
        ReadPdxDecimal(attribute, value.value());
    else
        attribute.Clear();
}

// The 16-bit attributes of the pixel data: the value, or the default when absent.
void SetWord(TPdxAttribute<uint16_t>& attribute, pugi::xml_node node, const char* name, uint16_t fallback)
{
    const pugi::xml_attribute value = node.attribute(name);
    attribute.Set(value ? ReadPdxWord(name, value.value()) : fallback);
}

// The volume size: its low 16 bits.
void SetSize(TPdxAttribute<uint16_t>& attribute, pugi::xml_node node, const char* name)
{
    const pugi::xml_attribute value = node.attribute(name);
    if (value)
        attribute.Set(static_cast<uint16_t>(ReadPdxInteger(name, value.value()) & 0xFFFF));
    else
        attribute.Clear();
}

uint16_t BitsAllocated(pugi::xml_node pixelData)
{
    const pugi::xml_attribute type = pixelData.attribute("type");
    if (!type) return 16;
    if (SameText(type.value(), "uint16")) return 16;
    if (SameText(type.value(), "uint8")) return 8;
    throw Exception(Format("Unknown pixeldata type \"%s\"", type.value()));
}

}  // namespace

void TPdxTiffXmlAttributesLoaderNci::FillAttributes(TPdxTiffXmlAttributes& attributes) const
{
    RequireNci(root_, "image");
    const std::string type = root_.attribute("type").value();
    const pugi::xml_node volume = SameText(type, "volume") ? root_.child(type.c_str()) : pugi::xml_node();
    RequireNci(volume, "volume");
    const pugi::xml_node volumeSize = volume.child("volume_size");
    RequireNci(volumeSize, "volumesize");
    const pugi::xml_node voxelSize = volume.child("voxel_size_mm");
    RequireNci(voxelSize, "volumesizemm");
    const pugi::xml_node xray = volume.child("xray");
    RequireNci(xray, "volume xray");
    RequireNci(root_.child("program"), "program");
    const pugi::xml_node device = root_.child("device");
    RequireNci(device, "device");
    const pugi::xml_node patient = root_.child("patient");
    RequireNci(patient, "patient");
    const pugi::xml_node pixelData = root_.child("pixeldata");
    RequireNci(pixelData, "PixelData");
    const pugi::xml_attribute index = root_.attribute("index");
    if (!index) throw Exception("Missing \"index\" value in Nci xml");

    attributes.InstanceNumber.Set(ReadPdxInteger("index", index.value()) + 1);
    SetText(attributes.ModelName, device, "name");
    SetText(attributes.DeviceSerialNumber, device, "SN");
    SetText(attributes.Manufacturer, device, "manufacturer");
    attributes.Modality.Set("CT");
    const pugi::xml_node acquisition = volume.child("acquisition");
    if (acquisition && acquisition.attribute("date") && acquisition.attribute("time"))
        attributes.StudyDateTime.Set(ReadPdxDate(acquisition.attribute("date").value()) +
                                     ReadPdxTime(acquisition.attribute("time").value()));
    else
        attributes.StudyDateTime.Clear();
    SetText(attributes.PatientName, patient, "name");
    SetText(attributes.PatientId, patient, "id");
    SetSize(attributes.Columns, volumeSize, "x");
    SetSize(attributes.Rows, volumeSize, "y");
    SetSize(attributes.Depth, volumeSize, "z");
    SetDecimal(attributes.PixelSpacingX, voxelSize, "x");
    SetDecimal(attributes.PixelSpacingY, voxelSize, "y");
    SetDecimal(attributes.SliceThickness, voxelSize, "z");
    SetDecimal(attributes.Kvp, xray, "kv");
    SetDecimal(attributes.TubeCurrent, xray, "ma");
    if (xray.attribute("msec"))
        ReadPdxRoundedInteger(attributes.ExposureTime, xray.attribute("msec").value(), 1);
    else
        attributes.ExposureTime.Clear();
    if (pixelData.attribute("rescale_intercept"))
        ReadPdxDecimal(attributes.RescaleIntercept, pixelData.attribute("rescale_intercept").value());
    else
        attributes.RescaleIntercept.Set(-1000);
    if (pixelData.attribute("rescale_slope"))
        ReadPdxDecimal(attributes.RescaleSlope, pixelData.attribute("rescale_slope").value());
    else
        attributes.RescaleSlope.Set(1);
    SetWord(attributes.HighBit, pixelData, "high_bit", 11);
    attributes.BitsAllocated.Set(BitsAllocated(pixelData));
    SetWord(attributes.BitsStored, pixelData, "bits_stored", 12);
    SetWord(attributes.SmallestPixelValue, pixelData, "min_value", 0);
    SetWord(attributes.LargestPixelValue, pixelData, "max_value", 4095);
}

}  // namespace orbenta
