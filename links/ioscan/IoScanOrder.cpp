#include "links/ioscan/IoScanOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <pugixml.hpp>

#include <sstream>

#include "links/ioscan/HvxProperty.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta {

TIoScanTooth::TIoScanTooth()
    : Number(NewIntegerProperty("Number")),
      ReconstructionType(NewIntegerProperty("ReconstructionType")),
      MesialConnector(NewBooleanProperty("MesialConnector")),
      MaterialName(NewUtf8StringProperty("MaterialName")),
      ImplantType(NewIntegerProperty("ImplantType")),
      SituScan(NewBooleanProperty("SituScan"))
{
}

TIoScanDentalOrder::TIoScanDentalOrder()
    : CustomName(NewUtf8StringProperty("CustomName")),
      DoctorCode(NewIntegerProperty("DoctorCode")),
      DoctorName(NewUtf8StringProperty("DoctorName")),
      PatientCode(NewIntegerProperty("PatientCode")),
      PatientName(NewUtf8StringProperty("PatientName")),
      PatBirthDate(NewDateTimeProperty("PatBirthDate")),
      PatientSex(NewIoScanGenderProperty("PatientSex")),
      ContactInfo(NewUtf8StringProperty("ContactInfo")),
      Pregnant(NewBooleanProperty("Pregnant"))
{
}

namespace {

// The property's text as characters: bytes that are no UTF-8 become U+FFFD, so the file stays
// well-formed whatever a caller stored.
std::string IoScanXmlText(const std::string& Utf8) { return Utf16ToUtf8(Utf8ToUtf16(Utf8)); }

void AddIoScanElement(pugi::xml_node Parent, const char* Name, const std::string& Text)
{
    Parent.append_child(Name).text().set(IoScanXmlText(Text).c_str());
}

// Empty for a value outside the names.
template <size_t N>
std::string IoScanEnumName(const char* const (&Names)[N], int32_t Value)
{
    return Value >= 0 && static_cast<size_t>(Value) < N ? Names[Value] : "";
}

const char* const ReconstructionTypeNames[] = {"AnatomicCrown", "AnatomicPontic", "AnatomicInlay", "Veneer",
                                               "Antagonist"};
const char* const ImplantTypeNames[] = {"None", "CustomAbutment", "CustomAbutmentManual", "WithoutAbutment",
                                        "WithoutAbutmentManual"};
const char* const DentistryExNames[] = {"Restoration", "Ortho"};

std::string BirthDateText(TDateTime Date)
{
    if (Date == 0) return {};
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(Date, year, month, day);
    return Format("%.4d/%.2d/%.2d", year, month, day);
}

void AddIoScanTooth(pugi::xml_node Teeth, const TIoScanTooth& Tooth)
{
    pugi::xml_node node = Teeth.append_child("Tooth");
    AddIoScanElement(node, "Number", std::to_string(Tooth.Number->GetValue()));
    AddIoScanElement(node, "ReconstructionType",
                     IoScanEnumName(ReconstructionTypeNames, Tooth.ReconstructionType->GetValue()));
    if (!Tooth.MesialConnector->IsNull())
        AddIoScanElement(node, "MesialConnector", BoolToJsonText(Tooth.MesialConnector->GetValue()));
    if (!Tooth.MaterialName->IsNull()) AddIoScanElement(node, "MaterialName", Tooth.MaterialName->GetValue());
    if (!Tooth.ImplantType->IsNull())
        AddIoScanElement(node, "ImplantType", IoScanEnumName(ImplantTypeNames, Tooth.ImplantType->GetValue()));
    if (!Tooth.SituScan->IsNull()) AddIoScanElement(node, "SituScan", Tooth.SituScan->GetValue() ? "yes" : "no");
}

}  // namespace

std::string TIoScanDentalOrder::ToXml() const
{
    if (PatientName->IsNull()) throw Exception(Format("%s field is required", "PatientName"));
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("SnDentalOrder");
    if (!CustomName->IsNull()) AddIoScanElement(root, "CustomName", CustomName->GetValue());
    if (!DoctorCode->IsNull() || !DoctorName->IsNull()) {
        pugi::xml_node doctor = root.append_child("Doctor");
        if (!DoctorCode->IsNull()) AddIoScanElement(doctor, "DoctorCode", Format("%.3d", DoctorCode->GetValue()));
        if (!DoctorName->IsNull()) AddIoScanElement(doctor, "DoctorName", DoctorName->GetValue());
    }
    pugi::xml_node patient = root.append_child("Patient");
    if (!PatientCode->IsNull()) AddIoScanElement(patient, "PatientCode", Format("%.3d", PatientCode->GetValue()));
    AddIoScanElement(patient, "PatientName", PatientName->GetValue());
    if (!PatBirthDate->IsNull()) AddIoScanElement(patient, "PatientAge", BirthDateText(PatBirthDate->GetValue()));
    if (!PatientSex->IsNull())
        AddIoScanElement(patient, "PatientSex", PatientSex->GetValue() == TIoScanGender::sgFemale ? "female" : "male");
    if (!ContactInfo->IsNull()) AddIoScanElement(patient, "ContactInfo", ContactInfo->GetValue());
    if (!Pregnant->IsNull()) AddIoScanElement(patient, "Pregnant", BoolToJsonText(Pregnant->GetValue()));
    if (!Teeth.empty()) {
        pugi::xml_node teeth = root.append_child("Teeth");
        for (const std::unique_ptr<TIoScanTooth>& tooth : Teeth) AddIoScanTooth(teeth, *tooth);
    }
    AddIoScanElement(root, "DentistryEx", IoScanEnumName(DentistryExNames, static_cast<int32_t>(DentistryEx)));
    std::ostringstream out;
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

void TIoScanDentalOrder::SaveToFile(const std::string& FileName) const { WriteFileSafely(FileName, ToXml()); }

const char* BoolToJsonText(bool Value) { return Value ? "true" : "false"; }

void TIoScanOrderConfigScanOnly::SetDefaults()
{
    Visibility = TIoScanVisibility::svFullScreen;
    TrySkippingEditing = false;
}

void TIoScanOrderConfigScanOnly::SaveToFile(const std::string& FileName) const { WriteFileSafely(FileName, ToJson()); }

std::string TIoScanOrderConfigScanOnly::GetVisibilityText() const
{
    switch (Visibility) {
    case TIoScanVisibility::svFullScreen:
        return "FullScreen";
    case TIoScanVisibility::svWindowed:
        return "Windowed";
    }
    throw Exception(Format("Visibility '%d' is not implemented in %s", static_cast<int>(Visibility), ClassName()));
}

std::string TIoScanOrderConfigScanOnly::ToJson() const
{
    return Format("{\r\n  \"%s\": {\r\n    \"%s\": \"%s\",\r\n    \"%s\": %s\r\n   }\r\n}", "UI", "visibility",
                  GetVisibilityText(), "trySkippingEditing", BoolToJsonText(TrySkippingEditing));
}

void TIoScanOrderConfigCommon::SetDefaults()
{
    TIoScanOrderConfigScanOnly::SetDefaults();
    UseCloud = true;
    UseOrderSystem = true;
    HideAfterFinishing = false;
    AttachFilters.clear();
}

std::string TIoScanOrderConfigCommon::ToJson() const
{
    // The JSON library writes each name as a string with the escapes JSON requires.
    QJsonArray filters;
    for (const std::string& filter : AttachFilters) filters.append(QString::fromStdString(filter));
    const std::string array = QJsonDocument(filters).toJson(QJsonDocument::Compact).toStdString();
    const std::string list = array.size() >= 2 ? array.substr(1, array.size() - 2) : std::string();
    return Format(
        "{\r\n  \"%s\": {\r\n    \"%s\": \"%s\",\r\n    \"%s\": %s,\r\n    \"%s\": %s,\r\n    \"%s\": %s,\r\n    "
        "\"%s\": %s,\r\n    \"%s\": [%s]\r\n   }\r\n}",
        "UI", "visibility", GetVisibilityText(), "useCloud", BoolToJsonText(UseCloud), "useOrderSystem",
        BoolToJsonText(UseOrderSystem), "trySkippingEditing", BoolToJsonText(TrySkippingEditing),
        "hideAfterFinishing", BoolToJsonText(HideAfterFinishing), "attachFilters", list);
}

}  // namespace orbenta
