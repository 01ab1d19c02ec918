// The attributes read from TIFF stack descriptions in both dialects, and their validation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "plugins/ct_drivers/common/tests/TiffStackFiles.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffLoader.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlAttributes.h"

namespace orbenta::tiffstack_attributes_test {
namespace {

using namespace tiffstack_files;
using ::testing::HasSubstr;

// Uses EXPECT because a function that returns a value cannot use ASSERT. Validation is left to the
// caller, so incomplete descriptions can be loaded as well.
TPdxTiffXmlAttributes Load(const std::string& xml, uint16_t bits = 16)
{
    TPdxTiffXmlAttributes attributes;
    EXPECT_TRUE(LoadPdxXmlAttributes(xml, bits, attributes));
    return attributes;
}

// Gives the message of the first exception from loading or validating, or an empty text when
// neither throws. The result of the load is not looked at, so what it left unset shows up in
// Validate.
std::string LoadError(const std::string& xml)
{
    try {
        TPdxTiffXmlAttributes attributes;
        LoadPdxXmlAttributes(xml, 16, attributes);
        attributes.Validate();
    } catch (const Exception& e) {
        return e.Message;
    }
    return {};
}

// Builds a description in the second dialect with a fixed size of 37 x 23 x 5. An empty
// calibration means the default spacings 0.2, 0.2 and 0.25; an empty device still gives a
// device_data node, only without content.
std::string CliniView(const std::string& general, const std::string& device, const std::string& calibration = "")
{
    return "<image><temp_data><capture_id/></temp_data><general>" + general +
           "<volume_size><width>37</width><height>23</height><depth>5</depth></volume_size></general>"
           "<calibration>" +
           (calibration.empty() ? R"(<Attribute name="pixel_width">0.2</Attribute><Attribute name="pixel_height">0.2</Attribute><Attribute name="pixel_depth">0.25</Attribute>)"
                                : calibration) +
           "</calibration><device_data>" + device + "</device_data></image>";
}

TEST(TiffStackAttributes, NciDescriptionFillsEveryAttribute)
{
    const std::string xml = NciDescription(TNciVolume{});
    const TPdxTiffXmlAttributes a = Load(xml);
    EXPECT_NO_THROW(a.Validate());
    EXPECT_EQ(a.InstanceNumber.Get(), 1);  // index 0
    EXPECT_EQ(a.Manufacturer.Get(), "Palodex");
    EXPECT_EQ(a.ModelName.Get(), "OP300");
    EXPECT_EQ(a.DeviceSerialNumber.Get(), "SN-42");
    EXPECT_EQ(a.Modality.Get(), "CT");
    EXPECT_EQ(a.PatientName.Get(), "Doe^Jane");
    EXPECT_EQ(a.PatientId.Get(), "P-17");
    EXPECT_DOUBLE_EQ(a.StudyDateTime.Get(), EncodeDateTime(2019, 3, 7, 14, 5, 0, 0));
    EXPECT_EQ(a.Columns.Get(), 37);
    EXPECT_EQ(a.Rows.Get(), 23);
    EXPECT_EQ(a.Depth.Get(), 5);
    EXPECT_DOUBLE_EQ(a.PixelSpacingX.Get(), 0.2);
    EXPECT_DOUBLE_EQ(a.Kvp.Get(), 90);
    EXPECT_DOUBLE_EQ(a.TubeCurrent.Get(), 8);
    EXPECT_EQ(a.ExposureTime.Get(), 2500);  // 2500.5 rounds to the even neighbour
    EXPECT_DOUBLE_EQ(a.RescaleIntercept.Get(), -1024);
    EXPECT_EQ(a.BitsAllocated.Get(), 16);
    // 12 stored bits lead to the next two values: the high bit is 12 - 1 = 11 and the largest
    // value 2^12 - 1 = 4095, though 16 bits are allocated.
    EXPECT_EQ(a.BitsStored.Get(), 12);
    EXPECT_EQ(a.HighBit.Get(), 11);
    EXPECT_EQ(a.LargestPixelValue.Get(), 4095);
    EXPECT_FALSE(a.PatientPosition.IsSet());
    // The description is kept word for word, not written anew from the parsed values.
    EXPECT_EQ(a.XmlText, xml);
}

TEST(TiffStackAttributes, NciPixelTypesAndDates)
{
    TNciVolume v;
    v.PixelType = "UINT8";
    // Load passes 16 bits, but in this dialect the pixel type in the text decides, so the result
    // is 8.
    EXPECT_EQ(Load(NciDescription(v)).BitsAllocated.Get(), 8);
    v.PixelType = "int16";
    // The signed type is refused while loading, and the message quotes it as written.
    EXPECT_EQ(LoadError(NciDescription(v)), "Unknown pixeldata type \"int16\"");

    v = TNciVolume{};
    v.Acquisition = "";
    // Without an acquisition node the date is not set, unlike the next case, where it is set to 0.
    EXPECT_FALSE(Load(NciDescription(v)).StudyDateTime.IsSet());
    v.Acquisition = R"(<acquisition date="2019-03" time="14:05"/>)";
    // "2019-03" has only two parts, so no date can be made of it: the attribute counts as set but
    // holds 0.
    const TPdxTiffXmlAttributes twoParts = Load(NciDescription(v));
    EXPECT_TRUE(twoParts.StudyDateTime.IsSet());
    EXPECT_EQ(twoParts.StudyDateTime.Get(), 0);
    // Three proper parts but no such day, so here the date encoding fails and the load throws.
    v.Acquisition = R"(<acquisition date="2019-02-30" time="14:05:00"/>)";
    EXPECT_THAT(LoadError(NciDescription(v)), HasSubstr("date encode"));
}

TEST(TiffStackAttributes, NciRequiredPartsInTheirOrder)
{
    struct TCase {
        std::string from, to, message;
    } cases[] = {
        {"volume>", "other>", "Missing volume node in Nci xml"},
        {"<xray ", "<ray ", "Missing volume xray node in Nci xml"},
        {"<program/>", "", "Missing program node in Nci xml"},
        {"<pixeldata ", "<pixels ", "Missing PixelData node in Nci xml"},
        {" index=\"0\"", "", "Missing \"index\" value in Nci xml"},
        {" index=\"0\"", " index=\"first\"",
         "Error reading integer attribute 'index' with value 'first': 'first' is not a valid integer value"},
    };
    // Each case spoils one part of an otherwise complete description, so the message names exactly
    // that part. The last two tell a missing index from one that is no number.
    for (const TCase& c : cases) {
        std::string xml = NciDescription(TNciVolume{});
        // Replaces every occurrence and goes on behind the inserted text. "volume>" has no bracket
        // in front, so it also matches the closing tag, and the XML stays well formed.
        for (size_t at = xml.find(c.from); at != std::string::npos; at = xml.find(c.from, at + c.to.size()))
            xml.replace(at, c.from.size(), c.to);
        EXPECT_EQ(LoadError(xml), c.message) << c.from;
    }
}

TEST(TiffStackAttributes, UnreadableAndZeroSpacingsFailValidationWithTheirName)
{
    TNciVolume v;
    // An unreadable number does not stop the load; it is kept with its text and reported by
    // Validate, together with the attribute's name and tag.
    v.Voxel = "abc";
    EXPECT_EQ(LoadError(NciDescription(v)),
              "Error validating CT attributes:\r\nSlice Thickness/Volume size Z (mm) (0018:0050): Not a number "
              "(\"abc\")\r\n");
    v.Voxel = "0";
    // The zero is readable but too small. The text after the bracket is left open, so the test
    // does not depend on how the limit is written.
    EXPECT_THAT(LoadError(NciDescription(v)),
                HasSubstr("\r\nSlice Thickness/Volume size Z (mm) (0018:0050): Value too small ("));
    // Only the width is zero here, so the complaint must name the x spacing.
    const std::string zeroX = CliniView(R"(<Attribute name="index_in_series">0</Attribute>)", "",
                                        R"(<Attribute name="pixel_width">0</Attribute><Attribute name="pixel_height">0.2</Attribute><Attribute name="pixel_depth">0.2</Attribute>)");
    const std::string message = LoadError(zeroX);
    EXPECT_THAT(message, HasSubstr("\r\nPixel Spacing, x (0028:0030): Value too small (0"));
    EXPECT_EQ(message.substr(message.size() - 3), ")\r\n");
}

TEST(TiffStackAttributes, CliniViewValues)
{
    // device_name comes twice, in different case and under differently written elements. The first
    // is expected to win, so neither spelling may matter.
    const std::string device =
        R"(<attribute name="device_name">first</attribute><Attribute name="DEVICE_NAME">second</Attribute>)"
        R"(<Attribute name="exposure_time">0.25</Attribute><Attribute name="date_of_exposure">2019-03-07</Attribute>)"
        R"(<Attribute name="time_of_exposure">14:05:00</Attribute><Attribute name="CBCT_patient_name">Müller^Jörg</Attribute>)"
        R"(<Attribute name="X_ray_tube_kV">85</Attribute><Attribute name="hounsfield_rescale_intercept">-1000</Attribute>)";
    // Of the three UIDs the first has no slice_index and is passed over; the next matches index 2
    // and is taken, and the later one with the same index is ignored.
    const std::string general =
        R"(<Attribute name="index_in_series">2</Attribute><Attribute name="modality">cbct_VOLUME</Attribute>)"
        R"(<Attribute name="slice_order">head_to_foot</Attribute><slice_dicom_instance_uids>)"
        R"(<dicom_instance_uid>9.9</dicom_instance_uid><dicom_instance_uid slice_index="2">1.2.3.2</dicom_instance_uid>)"
        R"(<dicom_instance_uid slice_index="2">1.2.3.99</dicom_instance_uid></slice_dicom_instance_uids>)";
    const TPdxTiffXmlAttributes a = Load(CliniView(general, device));
    EXPECT_NO_THROW(a.Validate());
    // The index counts from 0 and the instance number from 1, so 2 becomes 3.
    EXPECT_EQ(a.InstanceNumber.Get(), 3);
    EXPECT_EQ(a.SopInstanceUid.Get(), "1.2.3.2");
    EXPECT_EQ(a.ModelName.Get(), "first");
    // 0.25 in the description becomes 250, a factor of 1000.
    EXPECT_EQ(a.ExposureTime.Get(), 250);
    // "cbct_VOLUME" is mapped to the DICOM modality, and below head_to_foot to the position "HFS".
    EXPECT_EQ(a.Modality.Get(), "CT");
    EXPECT_EQ(a.PatientPosition.Get(), "HFS");
    EXPECT_EQ(a.PatientName.Get(), "Müller^Jörg");
    EXPECT_DOUBLE_EQ(a.StudyDateTime.Get(), EncodeDateTime(2019, 3, 7, 14, 5, 0, 0));
    EXPECT_DOUBLE_EQ(a.Kvp.Get(), 85);
    // Taken from pixel_depth in the helper's default calibration.
    EXPECT_DOUBLE_EQ(a.SliceThickness.Get(), 0.25);
    EXPECT_EQ(a.Columns.Get(), 37);
    EXPECT_EQ(a.BitsAllocated.Get(), 16);
    EXPECT_EQ(a.LargestPixelValue.Get(), 4095);

    // In this dialect the allocated bits come from the argument, as the text gives no pixel type.
    // The stored bits and the high bit stay as they were, while the largest value is set only in
    // the 16-bit case.
    const TPdxTiffXmlAttributes eightBit = Load(CliniView(general, device), 8);
    EXPECT_EQ(eightBit.BitsAllocated.Get(), 8);
    EXPECT_EQ(eightBit.BitsStored.Get(), 12);
    EXPECT_EQ(eightBit.HighBit.Get(), 11);
    EXPECT_FALSE(eightBit.LargestPixelValue.IsSet());
}

TEST(TiffStackAttributes, CliniViewWithoutIndexIsNotSet)
{
    // The exact text shows that the instance number is the only attribute complained about, even
    // with no general or device values at all.
    EXPECT_EQ(LoadError(CliniView("", "")),
              "Error validating CT attributes:\r\nInstance Number (0020:0013): Not set\r\n");
    // A missing node already fails the load, so the message lacks the validation heading.
    EXPECT_EQ(LoadError("<image><general/></image>"), "Missing device_data node in CliniView xml");
}

TEST(TiffStackAttributes, TextsThatAreNoDescription)
{
    TPdxTiffXmlAttributes attributes;
    // An empty text or a foreign root is answered with false and leaves the attributes' text
    // empty; only broken XML, as in the last check, throws.
    EXPECT_FALSE(LoadPdxXmlAttributes("", 16, attributes));
    EXPECT_FALSE(LoadPdxXmlAttributes("<other/>", 16, attributes));
    EXPECT_TRUE(attributes.XmlText.empty());
    EXPECT_THAT(LoadError("<nci_image index="), HasSubstr("Invalid XML description"));
}

}  // namespace
}  // namespace orbenta::tiffstack_attributes_test
