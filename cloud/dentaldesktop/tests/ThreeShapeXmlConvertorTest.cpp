// The reader and writer of the Dental Desktop forms: what the replies read as, the reader's
// errors with the element paths they name, the request's exact bytes (read back by xmllint) and
// the text taken from a fault reply.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cloud/dentaldesktop/ThreeShapeWebService.h"
#include "cloud/dentaldesktop/ThreeShapeXmlConvertor.h"
#include "platform/rtl/DateTime.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

// Builds one entry in the order ClientId, Hostname, IsBusy, Modules, OperatorName. Busy goes in as
// raw text, so a case can pass "yes" or nothing at all. Operator is a whole element, so an empty
// argument removes the element instead of leaving it empty, while an empty Modules still leaves
// its element in place. Nothing is escaped: the arguments may hold markup.
std::string ClientXml(const std::string& Host, const std::string& Busy, const std::string& Modules = "",
                      const std::string& Operator = "<OperatorName>Op</OperatorName>")
{
    return "<ClientInfo><ClientId>id-" + Host + "</ClientId><Hostname>" + Host + "</Hostname><IsBusy>" + Busy +
           "</IsBusy><Modules>" + Modules + "</Modules>" + Operator + "</ClientInfo>";
}

std::string ArrayXml(const std::string& Clients) { return "<ArrayOfClientInfo>" + Clients + "</ArrayOfClientInfo>"; }

// Pins down what the reader tolerates: children in either order, blanks and comments between
// elements, and booleans in mixed case ("False", "TRUE"). Element names get no such tolerance, as
// the next test shows.
TEST(ThreeShapeXmlConvertorTest, ClientListReadsEveryClientWithItsModulesInAnyChildOrder)
{
    TThreeShapeXmlConvertor convertor;
    TClientInfoList list;
    // Children out of order, blanks between the elements, a comment and non-ASCII text.
    convertor.LoadClientInfoList(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ArrayOfClientInfo>\n"
        "  <ClientInfo>\n    <OperatorName>J\xC3\xBCrgen</OperatorName><IsBusy>False</IsBusy>\n"
        "    <Modules><ModuleInfo><Title>Scan</Title><Id>m1</Id></ModuleInfo><!-- x --><ModuleInfo><Id>m2</Id><Title></Title></ModuleInfo></Modules>\n"
        "    <Hostname>WS-1</Hostname><ClientId>c-1</ClientId>\n  </ClientInfo>\n" +
            ClientXml("ws2", "TRUE") + "</ArrayOfClientInfo>",
        list);
    // ASSERT rather than EXPECT, because the GetItem calls below need both entries to be there.
    ASSERT_EQ(2u, list.GetCount());
    const TClientInfo& first = list.GetItem(0);
    EXPECT_EQ("c-1", first.ClientId);
    EXPECT_EQ("WS-1", first.Hostname);
    EXPECT_FALSE(first.IsBusy);
    EXPECT_EQ("J\xC3\xBCrgen", first.OperatorName);
    ASSERT_EQ(2u, first.Modules.GetCount());
    EXPECT_EQ("m1", first.Modules.GetItem(0).Id);
    EXPECT_EQ("Scan", first.Modules.GetItem(0).Title);
    // An element that is present but empty reads as empty text; a missing Title is an error in the
    // next test.
    EXPECT_EQ("", first.Modules.GetItem(1).Title);
    EXPECT_TRUE(list.GetItem(1).IsBusy);
    // The same rule for lists: an empty Modules element gives no modules, and leaving it out
    // raises.
    EXPECT_EQ(0u, list.GetItem(1).Modules.GetCount());

    // A new load replaces what the list held; an empty array gives an empty list.
    convertor.LoadClientInfoList("<ArrayOfClientInfo/>", list);
    // The list still held two clients from the load above, so a reader that appended would give 2
    // here.
    EXPECT_EQ(0u, list.GetCount());
}

// The expected paths leave out the name of the list entry: a ClientInfo without its operator is
// reported as /ArrayOfClientInfo/OperatorName, with no ClientInfo step. A wrong name is reported
// with the path of its parent, ending in a slash, and a missing node with its own path.
TEST(ThreeShapeXmlConvertorTest, ReaderErrorsNameTheElementPath)
{
    struct TCase {
        const char* Name;
        std::string Xml;
        std::string Message;
    };
    // Two cases also fix the order of the lookups. The "missing modules" entry lacks OperatorName
    // too, yet Modules is the one named, and the entry holding just clientid lacks every field but
    // is reported for ClientId. The last two messages carry the parser's own wording and offset:
    // the unclosed tag has 19 characters, so offset 18 is its closing bracket.
    const std::vector<TCase> cases{
        {"lower-case document element", "<arrayofclientinfo/>",
         "Xml node 'arrayofclientinfo' (/) has wrong name (expected: 'ArrayOfClientInfo')"},
        {"another reply", "<RequestStatus/>", "Xml node 'RequestStatus' (/) has wrong name (expected: 'ArrayOfClientInfo')"},
        {"wrong entry", ArrayXml(ClientXml("a", "true") + "<Client/>"),
         "Xml node 'Client' (/ArrayOfClientInfo/) has wrong name (expected: 'ClientInfo')"},
        {"missing operator", ArrayXml(ClientXml("a", "true", "", "")), "Missing node /ArrayOfClientInfo/OperatorName"},
        {"missing modules", ArrayXml("<ClientInfo><ClientId/><Hostname/><IsBusy>true</IsBusy></ClientInfo>"),
         "Missing node /ArrayOfClientInfo/Modules"},
        {"name compared exactly", ArrayXml("<ClientInfo><clientid/></ClientInfo>"), "Missing node /ArrayOfClientInfo/ClientId"},
        {"boolean yes", ArrayXml(ClientXml("a", "yes")), "Wrong boolean value 'yes' for node /ArrayOfClientInfo/IsBusy"},
        {"boolean empty", ArrayXml(ClientXml("a", "")), "Wrong boolean value '' for node /ArrayOfClientInfo/IsBusy"},
        {"wrong module entry", ArrayXml(ClientXml("a", "true", "<Module/>")),
         "Xml node 'Module' (/ArrayOfClientInfo/Modules/) has wrong name (expected: 'ModuleInfo')"},
        {"module without title", ArrayXml(ClientXml("a", "true", "<ModuleInfo><Id>1</Id></ModuleInfo>")),
         "Missing node /ArrayOfClientInfo/Modules/Title"},
        {"not XML", "<ArrayOfClientInfo>", "XML parse error: Start-end tags mismatch at offset 18"},
        {"empty body", "", "XML parse error: No document element found at offset 0"},
    };
    TThreeShapeXmlConvertor convertor;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TClientInfoList list;
        // The list starts with one client, so the count of 0 below proves that a failure empties
        // it, even when the body does not parse at all. In "wrong entry" a good client comes
        // before the bad one and must be gone as well.
        list.Add(std::make_unique<TClientInfo>());
        EXPECT_EQ(c.Message, MessageOf<EThreeShapeXmlError>([&] { convertor.LoadClientInfoList(c.Xml, list); }));
        EXPECT_EQ(0u, list.GetCount()) << "a failed reply leaves no partly read clients";
    }
}

// Strict means that all three elements must be present and that the code must be a whole number.
// Their order is free: the first reply here has them reversed.
TEST(ThreeShapeXmlConvertorTest, RequestStatusReadsItsThreeFieldsStrictly)
{
    TThreeShapeXmlConvertor convertor;
    TRequestStatus status;
    convertor.LoadRequestStatus("<RequestStatus><StatusDescription>Patient not found</StatusDescription>"
                                "<StatusCode>106</StatusCode><RequestId>{R}</RequestId></RequestStatus>",
                                status);
    EXPECT_EQ("{R}", status.RequestId);
    EXPECT_EQ(106, status.StatusCode);
    EXPECT_EQ("Patient not found", status.StatusDescription);
    // Empty elements count as present, and a negative code is a valid one. The same status object
    // is filled again, so -1 must replace the 106 read before.
    convertor.LoadRequestStatus("<RequestStatus><RequestId/><StatusCode>-1</StatusCode><StatusDescription/></RequestStatus>",
                                status);
    EXPECT_EQ(-1, status.StatusCode);

    EXPECT_EQ("Missing node /StatusDescription",
              MessageOf<EThreeShapeXmlError>(
                  [&] { convertor.LoadRequestStatus("<RequestStatus><RequestId/><StatusCode>0</StatusCode></RequestStatus>", status); }));
    // Text that is no number surfaces as the conversion error, whose message holds the value but
    // no element path, unlike the reader's own errors.
    EXPECT_EQ("'done' is not a valid integer value",
              MessageOf<EConvertError>([&] {
                  convertor.LoadRequestStatus(
                      "<RequestStatus><RequestId/><StatusCode>done</StatusCode><StatusDescription/></RequestStatus>", status);
              }));
}

// A request with every field set, as the link fills it.
TProcessPatientRequest FullRequest()
{
    TProcessPatientRequest request;
    request.CaseId = "case-9";
    request.ClientId = "client-1";
    // False marks the date as not UTC, so it is written without a trailing Z.
    request.Patient.DateOfBirth.SetDateTime(EncodeDate(1961, 3, 7), false);
    // The literal is split because a hex escape takes every hex digit that follows it: with the
    // "e" joined on, \xA9e would be read as one escape too large for a char. In the last name the
    // "l" after \xBC is no hex digit, so that literal needs no split.
    request.Patient.FirstName = "Ren\xC3\xA9" "e";
    // The ampersand and the angle brackets make the writer escape the text.
    request.Patient.LastName = "M\xC3\xBCller & <Sohn>";
    request.Patient.PatientId = "815";
    request.Patient.SSN = "123-45";
    request.RequestId = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
    request.RequestType = TThreeShapeRequestType::UpdatePatient;
    return request;
}

// xmllint's reading of one XPath expression over the bytes.
std::string XmllintValue(const std::string& Xml, const std::string& XPath)
{
    testing_support::TTempFolder folder("dd-xml");
    const std::string file = folder.PathOf("request.xml");
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before xmllint opens it. Binary mode keeps line ends from being translated.
    std::ofstream(file, std::ios::binary) << Xml;
    // The --nonet option keeps xmllint from fetching anything over the network.
    const testing_support::TToolResult result = testing_support::RunToolCapture({OB_XMLLINT, "--nonet", "--xpath", XPath, file});
    EXPECT_EQ(0, result.ExitCode) << result.Output;
    std::string value = result.Output;
    // Drops the one line end that xmllint prints after the value, so an empty value compares equal
    // to "".
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

TEST(ThreeShapeXmlConvertorTest, RequestBodyIsExactUtf8XmlThatXmllintReadsBack)
{
    TThreeShapeXmlConvertor convertor;
    // The comparison covers the declaration, the line ends, the escapes and the element order,
    // which is alphabetical both in the request and inside Patient.
    const std::string xml = convertor.ProcessPatientRequestXml(FullRequest());
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProcessPatientRequest><CaseId>case-9</CaseId>"
              "<ClientId>client-1</ClientId><Patient><DateOfBirth>1961-03-07</DateOfBirth><FirstName>Ren\xC3\xA9" "e</FirstName>"
              "<LastName>M\xC3\xBCller &amp; &lt;Sohn&gt;</LastName><PatientId>815</PatientId><SSN>123-45</SSN></Patient>"
              "<RequestId>{6F9619FF-8B86-D011-B42D-00C04FC964FF}</RequestId><RequestType>UpdatePatient</RequestType>"
              "</ProcessPatientRequest>\n",
              xml);
    // The accented letters are two UTF-8 bytes each, and an independent parser reads the values.
    EXPECT_NE(std::string::npos, xml.find("Ren\xC3\xA9" "e"));
    // xmllint resolves the escapes, so the value must equal the text put into the request, not its
    // escaped form.
    EXPECT_EQ("M\xC3\xBCller & <Sohn>", XmllintValue(xml, "string(/ProcessPatientRequest/Patient/LastName)"));
    EXPECT_EQ("Ren\xC3\xA9" "e", XmllintValue(xml, "string(/ProcessPatientRequest/Patient/FirstName)"));
    EXPECT_EQ("UpdatePatient", XmllintValue(xml, "string(/ProcessPatientRequest/RequestType)"));
}

TEST(ThreeShapeXmlConvertorTest, EmptyValuesHaveNoElementAndEveryTypeHasItsName)
{
    TThreeShapeXmlConvertor convertor;
    TProcessPatientRequest request;
    request.ClientId = "c";
    request.Patient.PatientId = "p";
    const std::vector<std::pair<TThreeShapeRequestType, std::string>> types{
        {TThreeShapeRequestType::CreateCase, "CreateCase"},       {TThreeShapeRequestType::OpenCase, "OpenCase"},
        {TThreeShapeRequestType::CreatePatient, "CreatePatient"}, {TThreeShapeRequestType::UpdatePatient, "UpdatePatient"},
        {TThreeShapeRequestType::ActivatePatient, "ActivatePatient"}};
    // CaseId, RequestId and the other patient fields stay unset, so each expected body also proves
    // that their elements are left out rather than written empty.
    for (const auto& [type, name] : types) {
        request.RequestType = type;
        EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProcessPatientRequest><ClientId>c</ClientId><Patient>"
                  "<PatientId>p</PatientId></Patient><RequestType>" +
                      name + "</RequestType></ProcessPatientRequest>\n",
                  convertor.ProcessPatientRequestXml(request));
    }
    // Even an all-empty patient keeps its element.
    request.Patient.PatientId.clear();
    EXPECT_EQ("", XmllintValue(convertor.ProcessPatientRequestXml(request), "string(/ProcessPatientRequest/Patient)"));
    // The count is needed because string() of a node that does not exist is "" too; the line above
    // alone could not tell an empty Patient from a missing one.
    EXPECT_EQ("1", XmllintValue(convertor.ProcessPatientRequestXml(request), "count(/ProcessPatientRequest/Patient)"));

    // A number that stands for none of the named types must raise, so no request goes out without
    // a type name.
    request.RequestType = static_cast<TThreeShapeRequestType>(5);
    EXPECT_EQ("TThreeShapeXmlConvertor.SaveProcessPatientRequest: RequestType '5' not handled",
              MessageOf([&] { convertor.ProcessPatientRequestXml(request); }));
}

TEST(ThreeShapeXmlConvertorTest, DateTimesWriteOnlyTheirParts)
{
    struct TCase {
        TDateTime Value;
        bool Utc;
        std::string Text;  // empty: no element
    };
    // The value 0 means no date and writes nothing, even with the UTC mark. A value at midnight is
    // written as a date alone, while 23:00 gets its zero minutes and seconds. The 999 milliseconds
    // are cut off, not rounded up to :04. Month and day are padded to two digits, but the year 812
    // stays at three.
    const std::vector<TCase> cases{
        {0, true, ""},
        {EncodeDate(1961, 3, 7), false, "1961-03-07"},
        {EncodeDate(1961, 3, 7), true, "1961-03-07Z"},
        {EncodeDateTime(2024, 12, 1, 9, 5, 3, 999), false, "2024-12-01T09:05:03"},
        {EncodeDateTime(2024, 12, 1, 23, 0, 0, 0), true, "2024-12-01T23:00:00Z"},
        {EncodeDate(812, 1, 2), false, "812-01-02"},
    };
    TThreeShapeXmlConvertor convertor;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TProcessPatientRequest request;
        request.Patient.DateOfBirth.SetDateTime(c.Value, c.Utc);
        const std::string xml = convertor.ProcessPatientRequestXml(request);
        // Tells a missing element from an empty one, which the text comparison below cannot do.
        EXPECT_EQ(c.Text.empty() ? "0" : "1", XmllintValue(xml, "count(//DateOfBirth)"));
        EXPECT_EQ(c.Text, XmllintValue(xml, "string(//DateOfBirth)"));
    }
    // A time without a date has no "T".
    TThreeShapeWebServiceDateTime time;
    // The fields are set directly here, leaving the date parts unset. The second is not set either
    // and is expected as 00.
    time.Hour = 7;
    time.Minute = 30;
    TProcessPatientRequest request;
    request.Patient.DateOfBirth = time;
    EXPECT_EQ("07:30:00", XmllintValue(convertor.ProcessPatientRequestXml(request), "string(//DateOfBirth)"));
    // Setting 0 clears every field, the UTC mark too.
    time.SetDateTime(EncodeDate(2000, 1, 1), true);
    time.SetDateTime(0, true);
    EXPECT_TRUE(time.IsEmpty());
    EXPECT_FALSE(time.IsUtc);
}

TEST(ThreeShapeXmlConvertorTest, FaultDetailIsTheReasonTextOrTheIndentedBody)
{
    // The cases run from the best source to the last resort: the Reason's Text with its escapes
    // resolved, then the whole body indented when there is no such text or the root is no fault,
    // then the body unchanged when it is not XML. The namespace and the letter case of the root
    // element do not matter.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<Fault xmlns=\"http://schemas.microsoft.com/ws/2005/05/envelope/none\"><Code><Value>Receiver</Value></Code>"
         "<Reason><Text xml:lang=\"en-US\">Client &apos;X&apos; is busy</Text></Reason></Fault>",
         "Client 'X' is busy"},
        {"<FAULT><Reason><Text>upper case</Text></Reason></FAULT>", "upper case"},
        {"<Fault><Reason>no text</Reason></Fault>", "<Fault>\n  <Reason>no text</Reason>\n</Fault>\n"},
        {"<Error><Message>m</Message></Error>", "<Error>\n  <Message>m</Message>\n</Error>\n"},
        {"Service Unavailable", "Service Unavailable"},
        {"", ""},
    };
    for (const auto& [body, detail] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(detail, ThreeShapeFaultDetail(body));
    }
}

}  // namespace
}  // namespace orbenta
