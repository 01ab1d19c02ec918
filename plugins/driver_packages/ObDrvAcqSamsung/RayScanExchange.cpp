#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanExchange.h"

#include <pugixml.hpp>

#include <sstream>

#include "foundation/util/IsoDates.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqSamsung {
namespace {

bool IsUnreserved(unsigned char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '.' ||
           C == '_' || C == '~';
}

// The first child whose name matches, letter case ignored.
pugi::xml_node ChildNoCase(const pugi::xml_node& Parent, std::string_view Name)
{
    for (pugi::xml_node child : Parent.children())
        if (child.type() == pugi::node_element && SameText(child.name(), Name)) return child;
    return {};
}

std::string ValueOf(const pugi::xml_node& Node) { return Node.attribute("value").as_string(""); }

int32_t CountOf(const std::string& Text)
{
    int32_t count = 0;
    return TryStrToInt(Text, count) ? count : 0;
}

// Digits at Text[From, From + Length); 0 when they are not a number.
int32_t NumberAt(std::string_view Text, size_t From, size_t Length)
{
    int32_t value = 0;
    for (size_t i = From; i < From + Length; ++i) {
        if (Text[i] < '0' || Text[i] > '9') return 0;
        value = value * 10 + (Text[i] - '0');
    }
    return value;
}

}  // namespace

std::string RayScanPatientName(const std::string& FirstName, const std::string& LastName)
{
    if (!FirstName.empty() && !LastName.empty()) return FirstName + " " + LastName;
    if (!LastName.empty()) return LastName;
    if (!FirstName.empty()) return FirstName;
    return "_";
}

std::string RayScanSex(const std::string& Gender)
{
    if (SameText(Gender, "m")) return "M";
    if (SameText(Gender, "f") || SameText(Gender, "v")) return "F";
    return "O";
}

std::string RayScanModality(const std::string& HostModality)
{
    if (SameText(HostModality, "Ceph")) return "CEPH";
    if (SameText(HostModality, "Tomo")) return "CT";
    return "PANO";
}

std::string RayScanPercentEncode(std::string_view Text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : Text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte)) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

std::string RayScanPatientQuery(const TRayScanAlphaPlusSdkParameters& Parameters)
{
    const std::pair<const char*, std::string> values[] = {{"id", Parameters.ID},
                                                          {"name", Parameters.Name},
                                                          {"birthday", DateToIsoStr(Parameters.Birthday)},
                                                          {"sex", Parameters.Sex}};
    std::string query;
    for (const auto& [name, value] : values) query += (query.empty() ? "?" : "&") + std::string(name) + "=" + RayScanPercentEncode(value);
    return query;
}

std::string RayScanPatientPath(const std::string& Host, int32_t Port, bool Insert)
{
    return Format("http://%s:%d/WebAdapter.asmx/%s", Host, Port, Insert ? "InsertPatient" : "EditPatient");
}

bool ReadRayScanReply(std::string_view Body, int32_t& Code)
{
    Code = -1;
    pugi::xml_document document;
    if (!document.load_buffer(Body.data(), Body.size())) return false;
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "int" || std::string_view(root.attribute("xmlns").as_string("")) != "RAYSCAN")
        return false;
    Code = StrToInt(Trim(root.child_value()));
    return true;
}

std::string RayScanErrorText(int32_t Code)
{
    switch (Code) {
    case 0: return "No error";
    case 1: return "Patient ID is empty";
    case 2: return "Patient name is empty";
    case 3: return "Patient birthday is empty";
    case 4: return "Patient gender is empty";
    case 5: return "Patient already exists";
    case 6: return "Patient does not exist";
    case 7: return "Patient birthday error";
    case 8: return "Patient gender error";
    case -1: return "Unknown error";
    default: return Format("Unknown error code %d", Code);
    }
}

std::string RayScanInputXml(const TRayScanAlphaPlusSdkParameters& Parameters, const std::string& OutputFile)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("RAYSCAN");
    const auto leaf = [](pugi::xml_node Parent, const char* Name, const std::string& Value) {
        Parent.append_child(Name).append_attribute("value") = Value.c_str();
    };
    pugi::xml_node patient = root.append_child("PatientInfo");
    leaf(patient, "ID", Parameters.ID);
    leaf(patient, "Name", Parameters.Name);
    leaf(patient, "Birthday", DateToIsoStr(Parameters.Birthday));
    leaf(patient, "Sex", Parameters.Sex);
    pugi::xml_node acquisition = root.append_child("AcquisitionInfo");
    leaf(acquisition, "Modality", Parameters.Modality);
    leaf(acquisition, "OutPath", OutputFile);
    leaf(acquisition, "VisiblePatientInfo", "True");
    leaf(acquisition, "EnableRejectRetake", "True");
    leaf(acquisition, "Shutdown", "False");
    // The declaration node above is written as it stands, with its encoding.
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

TDateTime RayScanDateTime(std::string_view Text, bool& TooShort)
{
    TooShort = false;
    if (Text.empty()) return 0;
    if (Text.size() < 19) {
        TooShort = true;
        return 0;
    }
    TDateTime value = 0;
    if (!TryEncodeDateTime(static_cast<uint16_t>(NumberAt(Text, 0, 4)), static_cast<uint16_t>(NumberAt(Text, 5, 2)),
                           static_cast<uint16_t>(NumberAt(Text, 8, 2)), static_cast<uint16_t>(NumberAt(Text, 11, 2)),
                           static_cast<uint16_t>(NumberAt(Text, 14, 2)), static_cast<uint16_t>(NumberAt(Text, 17, 2)), 0,
                           value))
        return 0;
    return value;
}

TRayScanOutput ReadRayScanOutput(std::string_view Xml)
{
    TRayScanOutput output;
    pugi::xml_document document;
    document.load_buffer(Xml.data(), Xml.size());
    const pugi::xml_node root = document.document_element();
    const auto missing = [&output](const char* Problem) {
        output.Problem = Problem;
        return output;
    };
    if (!root) return missing("XML node 'RAYSCAN' not found");
    const pugi::xml_node acquisition = root.child("AcquisitionInfo");
    if (!acquisition) return missing("XML node 'AcquisitionInfo' not found");
    const pugi::xml_node info = root.child("ImageInfo");
    if (!info) return missing("XML node 'ImageInfo' not found");
    output.ImageCount = CountOf(Trim(ValueOf(ChildNoCase(info, "ImageCount"))));
    if (output.ImageCount <= 0) {
        output.Complete = true;
        return output;
    }
    const pugi::xml_node list = info.child("ImageList");
    if (!list) return missing("XML node 'ImageList' not found");
    const pugi::xml_node first = list.child("ImagePath");
    if (!first || ValueOf(first).empty()) return missing("No XML node 'ImagePath' not found");
    output.ImageFiles.push_back(ValueOf(first));
    for (pugi::xml_node next = first.next_sibling(); next; next = next.next_sibling())
        if (next.type() == pugi::node_element && SameText(next.name(), "ImagePath") && !ValueOf(next).empty())
            output.ImageFiles.push_back(ValueOf(next));
    output.Modality = ValueOf(ChildNoCase(acquisition, "Modality"));
    output.PixelSpacingX = ValueOf(ChildNoCase(acquisition, "PixelSpacingX"));
    output.PixelSpacingY = ValueOf(ChildNoCase(acquisition, "PixelSpacingY"));
    for (const char* name : {"AcquisitionTime", "AcquisitonTime"}) {
        const std::string text = ValueOf(ChildNoCase(acquisition, name));
        bool tooShort = false;
        output.AcquisitionTime = RayScanDateTime(text, tooShort);
        if (tooShort) output.ShortTimes.push_back(text);
        if (output.AcquisitionTime != 0) break;
    }
    output.Complete = true;
    return output;
}

}  // namespace orbenta::ObDrvAcqSamsung
