// The DICOM classification of exported images and the patient's sex code.
#include <gtest/gtest.h>

#include <string>

#include "app/export/DicomModalityInfo.h"

namespace orbenta {
namespace {

// The rows fix the order of precedence. Colour with no code gives a photograph, with or without
// ForProcessing. "pan" counts inside a word and beats teeth, so "xpanx 11" is panoramic and lists
// no tooth. Tooth codes come out in the order given: "31 38 41 28" starts with T-54440 and is not
// sorted.
TEST(DicomModalityInfoTest, ClassifiesByColourAndToothWords)
{
    // Positioner stands before Laterality here, but GetDicomModalityInfo takes laterality first.
    // All are strings, so a swap would compile and show up just as failing rows.
    struct TCase {
        const char* Codes;
        bool Colour, ForProcessing;
        const char *Sop, *Modality, *Positioner, *Laterality, *Anatomic;
    } cases[] = {
        {"", true, true, DicomSopVisibleLightPhoto, "XC", "NONE", "U", ""},
        {"  ", true, false, DicomSopVisibleLightPhoto, "XC", "NONE", "U", ""},
        // A colour intra-oral photograph with teeth is an intra-oral image, not a photograph.
        {"11 21", true, true, DicomSopDxForProcessing, "IO", "COLUMN", "U", "T-54280,T-54290"},
        {"pan", false, true, DicomSopDxForProcessing, "PX", "PANORAMIC", "U", ""},
        {"xpanx 11", false, false, DicomSopDxForPresentation, "PX", "PANORAMIC", "U", ""},
        {"Ceph", false, true, DicomSopDxForProcessing, "DX", "CEPHALOSTAT", "U", ""},
        {"bwl 36", false, true, DicomSopDxForProcessing, "IO", "COLUMN", "L", "R-40810"},
        {"BWR", false, false, DicomSopDxForPresentation, "IO", "COLUMN", "R", "R-40810"},
        {"11 21 48", false, true, DicomSopDxForProcessing, "IO", "COLUMN", "U", "T-54280,T-54290,T-54520"},
        {"18 a 7 123", false, true, DicomSopDxForProcessing, "IO", "COLUMN", "U", "T-54210"},
        {"31 38 41 28", false, true, DicomSopDxForProcessing, "IO", "COLUMN", "U", "T-54440,T-54370,T-54450,T-54360"},
        {"19 50 85 10", false, true, DicomSopDxForProcessing, "IO", "COLUMN", "U", ""},
        {"", false, true, DicomSopDxForProcessing, "IO", "COLUMN", "U", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.Codes + "\" colour " + std::to_string(c.Colour));
        std::string sop, modality, laterality, positioner, anatomic;
        GetDicomModalityInfo(c.Codes, c.Colour, c.ForProcessing, sop, modality, laterality, positioner, anatomic);
        EXPECT_EQ(c.Sop, sop);
        EXPECT_EQ(c.Modality, modality);
        EXPECT_EQ(c.Positioner, positioner);
        EXPECT_EQ(c.Laterality, laterality);
        EXPECT_EQ(c.Anatomic, anatomic);
    }
}

// "Female" contains an m and still gives F, so a male entry must not match in mid-word, while
// "weiblich" is found by the entry "w". "mf" starts with the female entry "m" too, and M shows
// that the male list wins. A gender in neither list, or an empty one, gives O.
TEST(DicomModalityInfoTest, SexFollowsTheGenderWordListsMaleFirst)
{
    struct TCase {
        const char *Gender, *Male, *Female, *Sex;
    } cases[] = {{"m", "m", "f;v;k", "M"},       {"Female", "m", "f;v;k", "F"}, {"V", "m", "f;v;k", "F"},
                 {"x", "m", "f;v;k", "O"},       {"", "m", "f;v;k", "O"},       {"mf", "mf", "m", "M"},
                 {"weiblich", "m", "w, female", "F"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Gender);
        EXPECT_EQ(c.Sex, DicomPatientSex(c.Gender, c.Male, c.Female));
    }
}

}  // namespace
}  // namespace orbenta
