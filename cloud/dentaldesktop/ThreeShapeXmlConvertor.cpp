/*
 * Converts between the web service's XML and the request and reply records, keeping no state
 * between calls. Both public Load methods parse the text, check the document element's name and
 * pull the fields out with the Read helpers, which throw on a missing or malformed element; the
 * path handed along serves only the error texts. Writing goes through WriteText, so an empty value
 * shows as an absent element. ThreeShapeFaultDetail is the lenient reader: it gives back a body it
 * cannot parse.
 */
#include "cloud/dentaldesktop/ThreeShapeXmlConvertor.h"

#include <pugixml.hpp>

#include <cstdio>

#include "cloud/dentaldesktop/ThreeShapeWebService.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The service's replies are small: a larger body is refused before it is parsed.
constexpr size_t MaxXmlBytes = size_t(16) << 20;

// Parses Xml into Document; EThreeShapeXmlError for text that is not a well-formed document
// with an element.
void ParseThreeShapeXml(pugi::xml_document& Document, const std::string& Xml)
{
    // The limit is 16 * 1048576 = 16777216 bytes, and a text of exactly that size still passes.
    if (Xml.size() > MaxXmlBytes) throw EThreeShapeXmlError("XML document too large (" + std::to_string(Xml.size()) + " bytes)");
    // load_buffer parses a copy, so Document does not depend on Xml afterwards. The default
    // options drop comments and text made only of white space, so an element holding just blanks
    // reads as empty.
    const pugi::xml_parse_result result = Document.load_buffer(Xml.data(), Xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result)
        throw EThreeShapeXmlError(std::string("XML parse error: ") + result.description() + " at offset " +
                                  std::to_string(result.offset));
    if (!Document.document_element()) throw EThreeShapeXmlError("XML document has no element");
}

const char* RequestTypeText(TThreeShapeRequestType Type)
{
    switch (Type) {
    case TThreeShapeRequestType::CreateCase: return "CreateCase";
    case TThreeShapeRequestType::OpenCase: return "OpenCase";
    case TThreeShapeRequestType::CreatePatient: return "CreatePatient";
    case TThreeShapeRequestType::UpdatePatient: return "UpdatePatient";
    case TThreeShapeRequestType::ActivatePatient: return "ActivatePatient";
    }
    // Reached for a byte outside the enumeration; SaveProcessPatientRequest turns the null into an
    // error.
    return nullptr;
}

std::string TwoDigits(uint16_t Value)
{
    char text[8];
    // The precision pads with zeros: 7 gives "07", 12 stays "12".
    std::snprintf(text, sizeof text, "%.2d", static_cast<int>(Value));
    return text;
}

// pugixml's output into a string.
struct TStringXmlWriter : pugi::xml_writer {
    std::string Text;
    // pugixml may deliver one document in several pieces, so each is appended.
    void write(const void* Data, size_t Size) override { Text.append(static_cast<const char*>(Data), Size); }
};

}  // namespace

void TObjectXmlConvertor::CheckNodeName(const pugi::xml_node& Node, const std::string& Path, const char* Expected)
{
    // Compares the whole name by content and letter case, a namespace prefix included:
    // "a:ClientInfo" does not match "ClientInfo".
    if (std::string_view(Node.name()) != Expected)
        throw EThreeShapeXmlError("Xml node '" + std::string(Node.name()) + "' (" + Path + ") has wrong name (expected: '" +
                                  Expected + "')");
}

pugi::xml_node TObjectXmlConvertor::RequiredChild(const pugi::xml_node& Parent, const std::string& Path, const char* Name)
{
    // With several children of this name the first one counts.
    const pugi::xml_node child = Parent.child(Name);
    if (!child) throw EThreeShapeXmlError("Missing node " + Path + Name);
    return child;
}

std::string TObjectXmlConvertor::ReadText(const pugi::xml_node& Parent, const std::string& Path, const char* Name)
{
    // Only a missing element is an error; one that is present without text gives an empty string.
    return RequiredChild(Parent, Path, Name).text().get();
}

int32_t TObjectXmlConvertor::ReadInteger(const pugi::xml_node& Parent, const std::string& Path, const char* Name)
{
    return StrToInt(ReadText(Parent, Path, Name));
}

bool TObjectXmlConvertor::ReadBoolean(const pugi::xml_node& Parent, const std::string& Path, const char* Name)
{
    // The text is not trimmed, and "1" and "0" are refused too.
    const std::string text = ReadText(Parent, Path, Name);
    if (SameText(text, "true")) return true;
    if (SameText(text, "false")) return false;
    throw EThreeShapeXmlError("Wrong boolean value '" + text + "' for node " + Path + Name);
}

void TObjectXmlConvertor::WriteText(pugi::xml_node& Parent, const char* Name, const std::string& Value)
{
    pugi::xml_node child = Parent.child(Name);
    if (Value.empty()) {
        // Matters when Parent was filled before: the old value must not survive an empty one.
        if (child) Parent.remove_child(child);
        return;
    }
    if (!child) child = Parent.append_child(Name);
    child.text().set(Value.c_str());
}

void TObjectXmlConvertor::WriteDateTime(pugi::xml_node& Parent, const char* Name, const TThreeShapeWebServiceDateTime& Value)
{
    std::string text;
    // IsUtc alone does not count as a value, so a lone "Z" is never written. 7 March 2024,
    // 14:05:09 with IsUtc gives "2024-03-07T14:05:09Z"; without a date the text starts at the
    // hour, with no "T".
    if (!Value.IsEmpty()) {
        if (!Value.IsDateEmpty())
            text = std::to_string(Value.Year) + "-" + TwoDigits(Value.Month) + "-" + TwoDigits(Value.Day);
        // Midnight is indistinguishable from no time: 17 May 1980 at 00:00:00 is written as
        // "1980-05-17".
        if (!Value.IsTimeEmpty()) {
            if (!text.empty()) text += "T";
            text += TwoDigits(Value.Hour) + ":" + TwoDigits(Value.Minute) + ":" + TwoDigits(Value.Second);
        }
        if (Value.IsUtc) text += "Z";
    }
    WriteText(Parent, Name, text);
}

void TThreeShapeXmlConvertor::LoadClientInfoList(const std::string& Xml, TClientInfoList& List) const
{
    List.Clear();
    try {
        pugi::xml_document document;
        ParseThreeShapeXml(document, Xml);
        const pugi::xml_node root = document.document_element();
        CheckNodeName(root, "/", "ArrayOfClientInfo");
        const std::string path = "/ArrayOfClientInfo/";
        for (const pugi::xml_node entry : root.children()) {
            // Stray text between the entries is passed over instead of failing the name check.
            if (entry.type() != pugi::node_element) continue;
            CheckNodeName(entry, path, "ClientInfo");
            // The entry joins the list before it is read, so a failure leaves a partly filled one
            // behind until the handler below clears the list.
            LoadClientInfo(entry, path, List.Add(std::make_unique<TClientInfo>()));
        }
    } catch (...) {
        // If the third entry lacks its Hostname, the two good ones go as well: the caller gets the
        // complete list or none.
        List.Clear();
        throw;
    }
}

void TThreeShapeXmlConvertor::LoadClientInfo(const pugi::xml_node& Node, const std::string& Path, TClientInfo& Client)
{
    // Path is the list's, so an error reads "Missing node /ArrayOfClientInfo/ClientId" and does
    // not tell which entry it was.
    Client.ClientId = ReadText(Node, Path, "ClientId");
    Client.Hostname = ReadText(Node, Path, "Hostname");
    Client.IsBusy = ReadBoolean(Node, Path, "IsBusy");
    // The Modules element is required but may have no entries.
    LoadModuleInfoList(RequiredChild(Node, Path, "Modules"), Path + "Modules/", Client.Modules);
    Client.OperatorName = ReadText(Node, Path, "OperatorName");
}

void TThreeShapeXmlConvertor::LoadModuleInfoList(const pugi::xml_node& Node, const std::string& Path, TModuleInfoList& List)
{
    List.Clear();
    for (const pugi::xml_node entry : Node.children()) {
        if (entry.type() != pugi::node_element) continue;
        CheckNodeName(entry, Path, "ModuleInfo");
        TModuleInfo& module = List.Add(std::make_unique<TModuleInfo>());
        module.Id = ReadText(entry, Path, "Id");
        module.Title = ReadText(entry, Path, "Title");
    }
}

void TThreeShapeXmlConvertor::LoadRequestStatus(const std::string& Xml, TRequestStatus& Status) const
{
    pugi::xml_document document;
    ParseThreeShapeXml(document, Xml);
    const pugi::xml_node root = document.document_element();
    CheckNodeName(root, "/", "RequestStatus");
    // The fields are set one after another, so an error can leave Status partly filled;
    // GetRequestStatusById drops its object in that case.
    Status.RequestId = ReadText(root, "/", "RequestId");
    Status.StatusCode = ReadInteger(root, "/", "StatusCode");
    Status.StatusDescription = ReadText(root, "/", "StatusDescription");
}

void TThreeShapeXmlConvertor::SaveProcessPatientRequest(pugi::xml_node& Element, const TProcessPatientRequest& Request) const
{
    // Looked up before the first write, so an unhandled type leaves Element unchanged.
    const char* type = RequestTypeText(Request.RequestType);
    if (type == nullptr)
        throw Exception("TThreeShapeXmlConvertor.SaveProcessPatientRequest: RequestType '" +
                        std::to_string(static_cast<int>(Request.RequestType)) + "' not handled");
    WriteText(Element, "CaseId", Request.CaseId);
    WriteText(Element, "ClientId", Request.ClientId);
    pugi::xml_node patient = Element.child("Patient");
    // Unlike the single values, Patient is written even when all its fields are empty.
    if (!patient) patient = Element.append_child("Patient");
    WriteDateTime(patient, "DateOfBirth", Request.Patient.DateOfBirth);
    WriteText(patient, "FirstName", Request.Patient.FirstName);
    WriteText(patient, "LastName", Request.Patient.LastName);
    WriteText(patient, "PatientId", Request.Patient.PatientId);
    WriteText(patient, "SSN", Request.Patient.SSN);
    WriteText(Element, "RequestId", Request.RequestId);
    WriteText(Element, "RequestType", type);
}

std::string TThreeShapeXmlConvertor::ProcessPatientRequestXml(const TProcessPatientRequest& Request) const
{
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("ProcessPatientRequest");
    SaveProcessPatientRequest(element, Request);
    // Unindented, with one LF after the declaration and at the end: the same bytes whatever the
    // platform's line end (line ends inside values are written as character references).
    TStringXmlWriter writer;
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // The declaration is put in front by hand so that it names the encoding; format_no_declaration
    // above keeps pugixml from adding a second one.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + writer.Text + "\n";
}

std::string ThreeShapeFaultDetail(const std::string& Body)
{
    pugi::xml_document document;
    try {
        ParseThreeShapeXml(document, Body);
    } catch (const EThreeShapeXmlError&) {
        // An error page in plain text or broken markup thus still reaches the user as the detail.
        return Body;
    }
    const pugi::xml_node root = document.document_element();
    if (SameText(root.name(), "Fault")) {
        // A missing Reason yields a null node whose child is null as well, so the chain needs no
        // check between. These two names are matched with exact letter case, unlike "Fault". A
        // Text without content returns an empty detail.
        if (const pugi::xml_node text = root.child("Reason").child("Text")) return text.text().get();
    }
    TStringXmlWriter writer;
    document.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.Text;
}

}  // namespace orbenta
