#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyImageInfo.h"

#include <charconv>
#include <filesystem>
#include <functional>

#include "foundation/base/HvxApp.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

constexpr int32_t NoTimePart = 255;

std::string Value(const pugi::xml_node& Node) { return Node.attribute("value").as_string(); }

int32_t IntAttribute(const pugi::xml_node& Node, const char* Name, int32_t Default)
{
    return StrToIntDef(Node.attribute(Name).as_string(), Default);
}

// Calls Take with each child's key in lower case.
void ForEachKeyed(const pugi::xml_node& Node, const std::function<void(const std::string&, const pugi::xml_node&)>& Take)
{
    for (const pugi::xml_node& child : Node.children()) {
        if (child.type() != pugi::node_element) continue;
        Take(LowerCase(child.attribute("key").as_string()), child);
    }
}

// The vendor writes '.' as the decimal separator; a text that is not a number is warned about.
double SpacingPart(const std::string& Text)
{
    double value = 0;
    const char* end = Text.data() + Text.size();
    const auto [next, error] = std::from_chars(Text.data(), end, value);
    if (error == std::errc() && next == end) return value;
    ShowWarningMsg("Invalid number:\r\n" + Text);
    return 0;
}

void ReadPixelSpacing(const std::string& Text, TImageInstance& Info)
{
    const size_t split = Text.find('\\');
    if (split == std::string::npos) return;
    const std::string first = Text.substr(0, split);
    const std::string second = Text.substr(split + 1);
    if (!first.empty()) Info.FirstPixelSpacing = SpacingPart(first);
    if (!second.empty()) Info.SecondPixelSpacing = SpacingPart(second);
}

bool FileExists(const std::filesystem::path& Path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(Path, error);
}

}  // namespace

void TImageInfo::LoadFromInformation(const pugi::xml_node& Information)
{
    if (const pugi::xml_node node = Information.child("patient")) ReadPatientInfo(node, Patient);
    if (const pugi::xml_node node = Information.child("study")) ReadStudyInfo(node, Study);
    if (const pugi::xml_node node = Information.child("series")) ReadSeriesInfo(node, Series);
    if (const pugi::xml_node node = Information.child("equipment")) ReadEquipmentInfo(node, Equipment);
    if (const pugi::xml_node node = Information.child("instance")) ReadInformationInstance(node, Instance);
}

void ReadPatientName(const pugi::xml_node& Node, TPatientName& Name)
{
    Name.Given = Node.attribute("given").as_string();
    Name.Family = Node.attribute("family").as_string();
    Name.Middle = Node.attribute("middle").as_string();
    Name.Suffix = Node.attribute("suffix").as_string();
    Name.Prefix = Node.attribute("prefix").as_string();
}

void ReadPatientInfo(const pugi::xml_node& Node, TPatientInfo& Info)
{
    ForEachKeyed(Node, [&Info](const std::string& key, const pugi::xml_node& child) {
        if (key == "name") ReadPatientName(child, Info.Name);
        else if (key == "birthdate") Info.BirthDate = ReadXmlDate(child);
        else if (key == "id") Info.Id = Value(child);
        else if (key == "sex") Info.Sex = Value(child);
    });
}

void ReadStudyInfo(const pugi::xml_node& Node, TStudyInfo& Info)
{
    ForEachKeyed(Node, [&Info](const std::string& key, const pugi::xml_node& child) {
        if (key == "uid") Info.Uid = Value(child);
        else if (key == "date") Info.Date = ReadXmlDateTime(child);
        else if (key == "id") Info.Id = Value(child);
        else if (key == "accessionnumber") Info.AccessionNumber = Value(child);
        else if (key == "description") Info.Description = Value(child);
    });
}

void ReadSeriesInfo(const pugi::xml_node& Node, TSeriesInfo& Info)
{
    ForEachKeyed(Node, [&Info](const std::string& key, const pugi::xml_node& child) {
        if (key == "modality") {
            Info.ModalityValue = Value(child);
            Info.ModalityMeaning = child.attribute("meaning").as_string();
        } else if (key == "uid") {
            Info.Uid = Value(child);
        } else if (key == "number") {
            Info.Number = Value(child);
        } else if (key == "date") {
            Info.Date = ReadXmlDateTime(child);
        }
    });
}

void ReadEquipmentInfo(const pugi::xml_node& Node, TEquipmentInfo& Info)
{
    ForEachKeyed(Node, [&Info](const std::string& key, const pugi::xml_node& child) {
        if (key == "manufacturer") Info.Manufacturer = Value(child);
        else if (key == "modelname") Info.ModelName = Value(child);
    });
}

void ReadInformationInstance(const pugi::xml_node& Node, TInformationInstance& Info)
{
    ForEachKeyed(Node, [&Info](const std::string& key, const pugi::xml_node& child) {
        // The image block is known by its element name, whatever key it carries.
        if (std::string_view(child.name()) == "image") {
            ReadImageInstance(child, Info.Image);
        } else if (key == "uid") {
            Info.Uid = Value(child);
        } else if (key == "class") {
            Info.ClassValue = Value(child);
            Info.ClassMeaning = child.attribute("meaning").as_string();
        } else if (key == "transfersyntax") {
            Info.TransferSyntaxValue = Value(child);
            Info.TransferSyntaxMeaning = child.attribute("meaning").as_string();
        } else if (key == "date") {
            Info.Date = ReadXmlDateTime(child);
        } else if (key == "number") {
            Info.Number = Value(child);
        }
    });
}

void ReadImageInstance(const pugi::xml_node& Node, TImageInstance& Info)
{
    ForEachKeyed(Node, [&Info](const std::string& key, const pugi::xml_node& child) {
        if (key == "comments") Info.Comments = Value(child);
        else if (key == "numberofframes") Info.NumberOfFrames = StrToIntDef(Value(child), 0);
        else if (key == "samplesperpixel") Info.SamplesPerPixel = StrToIntDef(Value(child), 0);
        else if (key == "photometricinterpretation") Info.PhotometricInterpretation = Value(child);
        else if (key == "rows") Info.Rows = StrToIntDef(Value(child), 0);
        else if (key == "columns") Info.Columns = StrToIntDef(Value(child), 0);
        else if (key == "bitsstored") Info.BitsStored = StrToIntDef(Value(child), 0);
        else if (key == "imagerpixelspacing") ReadPixelSpacing(Value(child), Info);
    });
}

TDateTime ReadXmlDate(const pugi::xml_node& Node)
{
    const int32_t year = IntAttribute(Node, "year", 0);
    const int32_t month = IntAttribute(Node, "month", 0);
    const int32_t day = IntAttribute(Node, "day", 0);
    if (year <= 0 || year > 9999 || month <= 0 || month > 12 || day <= 0 || day > 31) return 0;
    TDateTime date = 0;
    return TryEncodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day), date)
               ? date
               : 0;
}

TDateTime ReadXmlDateTime(const pugi::xml_node& Node)
{
    const TDateTime date = ReadXmlDate(Node);
    if (date == 0) return 0;
    const int32_t hour = IntAttribute(Node, "hour", NoTimePart);
    const int32_t minute = IntAttribute(Node, "minute", NoTimePart);
    const int32_t second = IntAttribute(Node, "second", NoTimePart);
    if (hour == NoTimePart || minute == NoTimePart || second == NoTimePart) return date;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return date;
    TDateTime time = 0;
    if (!TryEncodeTime(static_cast<uint16_t>(hour), static_cast<uint16_t>(minute), static_cast<uint16_t>(second), 0, time))
        return date;
    return date + time;
}

std::string FindProcessingXml(const std::string& ImageFile)
{
    const std::filesystem::path file(ImageFile);
    const std::filesystem::path folder = file.parent_path();
    std::string name = file.filename().replace_extension(".xml").string();
    if (name.size() > 1) name.erase(0, 2);
    const std::filesystem::path processing = folder / ("Processing_" + name);
    if (FileExists(processing)) return processing.string();
    const std::filesystem::path presentation = folder / (file.filename().string() + ".pres.xml");
    if (FileExists(presentation)) return presentation.string();
    return {};
}

}  // namespace orbenta::ObDrvAcqKodak
