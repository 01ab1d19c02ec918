// The XML forms of the Dental Desktop web service, on pugixml.
//
// Reading is strict: the document element's name is checked, each child is found by its exact
// name (in any order) and is required, and every entry of a list element must carry the entry
// name. Errors name where they happened: the path is "/" at the document element and grows by a
// list element's name and "/" for its entries ("/ArrayOfClientInfo/Modules/"). A text that is
// not XML raises EThreeShapeXmlError with the parser's description and offset; an integer that
// is not a number raises EConvertError.
#pragma once

#include <string>

#include "platform/rtl/Exceptions.h"

namespace pugi {
class xml_node;
}

namespace orbenta {

class TClientInfoList;
class TModuleInfoList;
struct TClientInfo;
struct TProcessPatientRequest;
struct TRequestStatus;
struct TThreeShapeWebServiceDateTime;

OB_DECLARE_EXCEPTION(EThreeShapeXmlError, Exception);

// The element reader and writer every convertor of the service's forms shares.
class TObjectXmlConvertor {
public:
    virtual ~TObjectXmlConvertor() = default;

protected:
    // "Xml node '<name>' (<path>) has wrong name (expected: '<expected>')" when Node is named
    // otherwise.
    static void CheckNodeName(const pugi::xml_node& Node, const std::string& Path, const char* Expected);
    // The child named Name; "Missing node <path><name>" without one.
    static pugi::xml_node RequiredChild(const pugi::xml_node& Parent, const std::string& Path, const char* Name);
    static std::string ReadText(const pugi::xml_node& Parent, const std::string& Path, const char* Name);
    static int32_t ReadInteger(const pugi::xml_node& Parent, const std::string& Path, const char* Name);
    // "true" or "false" in any letter case; otherwise "Wrong boolean value '<text>' for node
    // <path><name>".
    static bool ReadBoolean(const pugi::xml_node& Parent, const std::string& Path, const char* Name);

    // A non-empty value becomes the text of the child named Name (appended at the end when there
    // is none); an empty one removes such a child.
    static void WriteText(pugi::xml_node& Parent, const char* Name, const std::string& Value);
    // As WriteText with "yyyy-mm-dd", "Thh:nn:ss" and "Z" for the parts the value has.
    static void WriteDateTime(pugi::xml_node& Parent, const char* Name, const TThreeShapeWebServiceDateTime& Value);
};

class TThreeShapeXmlConvertor : public TObjectXmlConvertor {
public:
    // Clears List and fills it from an ArrayOfClientInfo document. On an error List is left
    // empty.
    void LoadClientInfoList(const std::string& Xml, TClientInfoList& List) const;
    // Fills Status from a RequestStatus document.
    void LoadRequestStatus(const std::string& Xml, TRequestStatus& Status) const;
    // Writes the request's fields into Element (CaseId, ClientId, Patient, RequestId, RequestType
    // in this order when the element is new; empty values have no child). A RequestType outside
    // the enumeration raises "TThreeShapeXmlConvertor.SaveProcessPatientRequest: RequestType '<n>'
    // not handled".
    void SaveProcessPatientRequest(pugi::xml_node& Element, const TProcessPatientRequest& Request) const;
    // The request body: a UTF-8 document with the declaration and the ProcessPatientRequest
    // element, its line ends LF.
    std::string ProcessPatientRequestXml(const TProcessPatientRequest& Request) const;

private:
    static void LoadClientInfo(const pugi::xml_node& Node, const std::string& Path, TClientInfo& Client);
    static void LoadModuleInfoList(const pugi::xml_node& Node, const std::string& Path, TModuleInfoList& List);
};

// The text of a service fault: when Body is an XML document whose element is named "Fault"
// (letter case ignored) with a child Reason that has a child Text, that Text's text. Otherwise
// Body indented as XML; a Body that is not XML comes back as it is.
std::string ThreeShapeFaultDetail(const std::string& Body);

}  // namespace orbenta
