// What the Trophy acquisition library tells about an image or video file it wrote, as the device
// classes read it, and the patient and study data of an acquisition request. Each reader takes an
// XML node whose children carry a "key" attribute (any letter case) and, mostly, a "value"; other
// keys are ignored and a later child with the same key wins. Missing or unreadable values stay 0
// or empty.
#pragma once

#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "platform/rtl/DateTime.h"

namespace orbenta::ObDrvAcqKodak {

struct TPatientName {
    std::string Given;
    std::string Family;
    std::string Middle;
    std::string Suffix;
    std::string Prefix;
};

struct TPatientInfo {
    TPatientName Name;
    std::string Id;
    TDateTime BirthDate = 0;
    std::string Sex;
};

struct TStudyInfo {
    TPatientName Name;  // no reader fills it
    std::string Id;
    std::string Uid;
    std::string Description;
    std::string AccessionNumber;
    TDateTime Date = 0;
};

struct TSeriesInfo {
    std::string Uid;
    std::string Number;
    std::string ModalityValue;
    std::string ModalityMeaning;
    TDateTime Date = 0;
};

struct TEquipmentInfo {
    std::string Manufacturer;
    std::string ModelName;
};

struct TImageInstance {
    std::string Comments;
    int32_t NumberOfFrames = 0;
    int32_t SamplesPerPixel = 0;
    std::string PhotometricInterpretation;
    int32_t Rows = 0;
    int32_t Columns = 0;
    int32_t BitsStored = 0;
    // The two values of the imager pixel spacing in mm, row spacing first; 0 = unknown.
    double FirstPixelSpacing = 0;
    double SecondPixelSpacing = 0;
};

struct TInformationInstance {
    TImageInstance Image;
    std::string Uid;
    std::string ClassValue;
    std::string ClassMeaning;
    std::string TransferSyntaxValue;
    std::string TransferSyntaxMeaning;
    TDateTime Date = 0;
    std::string Number;
};

struct TImageInfo {
    TPatientInfo Patient;
    TStudyInfo Study;
    TSeriesInfo Series;
    TEquipmentInfo Equipment;
    TInformationInstance Instance;

    // Runs the matching reader on the "patient", "study", "series", "equipment" and "instance"
    // children of an "information" node; a missing one is skipped.
    void LoadFromInformation(const pugi::xml_node& Information);
};

void ReadPatientName(const pugi::xml_node& Node, TPatientName& Name);
void ReadPatientInfo(const pugi::xml_node& Node, TPatientInfo& Info);
void ReadStudyInfo(const pugi::xml_node& Node, TStudyInfo& Info);
void ReadSeriesInfo(const pugi::xml_node& Node, TSeriesInfo& Info);
void ReadEquipmentInfo(const pugi::xml_node& Node, TEquipmentInfo& Info);
void ReadInformationInstance(const pugi::xml_node& Node, TInformationInstance& Info);
// "ImagerPixelSpacing" is "<first>\<second>"; without a backslash nothing is set, and a part that
// is not a number is warned about and leaves its spacing at 0.
void ReadImageInstance(const pugi::xml_node& Node, TImageInstance& Info);

// The date of the attributes "year", "month" and "day"; 0 unless all three are set and valid.
TDateTime ReadXmlDate(const pugi::xml_node& Node);
// ReadXmlDate plus "hour", "minute" and "second" when all three are given and valid.
TDateTime ReadXmlDateTime(const pugi::xml_node& Node);

// The processing-parameter file beside an image: "Processing_<name without its first two
// characters>.xml", else "<file name>.pres.xml", in the image's folder; empty when neither exists.
std::string FindProcessingXml(const std::string& ImageFile);

}  // namespace orbenta::ObDrvAcqKodak
