// What the package and the RayScan side exchange: the patient's query (its bytes judged by
// python's urllib), the server's replies, the input file (read back by python's xml.etree) and
// the output file's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/tests/ChildProcess.h"
#include "platform/rtl/Exceptions.h"
#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanExchange.h"

namespace orbenta::ObDrvAcqSamsung {
namespace {

// What python3 prints for Script run on Argument, one line.
std::string Python(const std::string& Script, const std::string& Argument)
{
    // Script and Argument go as separate arguments, so no shell quoting applies. A script that
    // fails before printing yields "(no output)", which then shows up as a failed comparison.
    testing_support::TChildProcess python(OB_PYTHON3, {"-c", Script, Argument});
    return python.ReadLine().value_or("(no output)");
}

TEST(RayScanQuery, EncodesEveryByteButTheUnreservedOnesAsPythonDoes)
{
    // The texts cover two-byte characters ("ü" is %C3%BC), reserved signs, the bytes that stay as
    // they are, and control and non-UTF-8 bytes. A zero byte cannot be tested this way, since it
    // would end the argument.
    for (const std::string text : {"Müller & Söhne/ü", "a b+c=d?e#f%g", "-._~AZaz09", "\x01\x7f\xff"}) {
        // surrogateescape carries a byte such as FF through python's argument decoding unchanged.
        // The safe list is given because quote would otherwise leave "/" alone, where %2F is
        // wanted.
        const std::string expected = Python("import sys,urllib.parse;print(urllib.parse.quote(sys.argv[1].encode('utf-8','surrogateescape'),safe='-._~'))", text);
        EXPECT_EQ(expected, RayScanPercentEncode(text)) << text;
    }
}

TEST(RayScanQuery, NamesIdNameBirthdayAndSexInThisOrder)
{
    TRayScanAlphaPlusSdkParameters parameters{"P 7", "Anna Berg", EncodeDate(1980, 2, 29), "F", "PANO"};
    EXPECT_EQ("?id=P%207&name=Anna%20Berg&birthday=1980-02-29&sex=F", RayScanPatientQuery(parameters));
    // An unset birthday keeps its key with an empty value, so the query always has the same four
    // names.
    parameters.Birthday = 0;
    EXPECT_EQ("?id=P%207&name=Anna%20Berg&birthday=&sex=F", RayScanPatientQuery(parameters));
    EXPECT_EQ("http://ray.local:9090/WebAdapter.asmx/InsertPatient", RayScanPatientPath("ray.local", 9090, true));
    EXPECT_EQ("http://127.0.0.1:81/WebAdapter.asmx/EditPatient", RayScanPatientPath("127.0.0.1", 81, false));
}

TEST(RayScanPatient, NameSexAndModalityFollowTheUnitsRules)
{
    // Each row is first name, last name and expected result; a single name gets no stray blank,
    // and two empty ones give "_".
    const std::vector<std::vector<std::string>> names = {
        {"Anna", "Berg", "Anna Berg"}, {"", "Berg", "Berg"}, {"Anna", "", "Anna"}, {"", "", "_"}};
    for (const auto& n : names) EXPECT_EQ(n[2], RayScanPatientName(n[0], n[1])) << n[0] << "/" << n[1];
    // The whole text is compared, not its first letter: "male" is "O", not "M".
    const std::vector<std::pair<std::string, std::string>> sexes = {{"m", "M"}, {"M", "M"}, {"f", "F"}, {"V", "F"},
                                                                    {"", "O"},  {"x", "O"}, {"male", "O"}};
    for (const auto& [gender, sex] : sexes) EXPECT_EQ(sex, RayScanSex(gender)) << gender;
    // "Intra" and the empty text show the fallback to "PANO" for modalities the unit does not
    // know.
    const std::vector<std::pair<std::string, std::string>> modalities = {
        {"Pan", "PANO"}, {"pan", "PANO"}, {"CEPH", "CEPH"}, {"Tomo", "CT"}, {"Intra", "PANO"}, {"", "PANO"}};
    for (const auto& [host, unit] : modalities) EXPECT_EQ(unit, RayScanModality(host)) << host;
}

TEST(RayScanReply, OnlyTheIntegerOfTheRayScanNamespaceCounts)
{
    struct TCase {
        std::string Body;
        bool Expected;
        int32_t Code;
    };
    // The third case is a valid reply that happens to carry -1, the same code a wrong shape gives,
    // so only the return value tells the two apart. Blanks around the number are accepted.
    const std::vector<TCase> cases = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<int xmlns=\"RAYSCAN\">0</int>", true, 0},
        {"<int xmlns=\"RAYSCAN\">5</int>", true, 5},
        {"<int xmlns=\"RAYSCAN\"> -1 </int>", true, -1},
        {"<int>0</int>", false, -1},
        {"<int xmlns=\"OTHER\">0</int>", false, -1},
        {"<long xmlns=\"RAYSCAN\">0</long>", false, -1},
        {"", false, -1},
        {"not xml", false, -1},
    };
    for (const TCase& c : cases) {
        // Starts at a value no case expects, so a reader that leaves Code untouched on a wrong
        // shape fails.
        int32_t code = 99;
        EXPECT_EQ(c.Expected, ReadRayScanReply(c.Body, code)) << c.Body;
        EXPECT_EQ(c.Code, code) << c.Body;
    }
    int32_t code = 0;
    // The right element with text that is no number raises instead of returning false, so callers
    // must expect both.
    EXPECT_THROW(ReadRayScanReply("<int xmlns=\"RAYSCAN\">zero</int>", code), EConvertError);
    EXPECT_EQ("Patient already exists", RayScanErrorText(5));
    EXPECT_EQ("No error", RayScanErrorText(0));
    EXPECT_EQ("Unknown error", RayScanErrorText(-1));
    EXPECT_EQ("Unknown error code 42", RayScanErrorText(42));
}

TEST(RayScanInputFile, HoldsTheElementsInOrderWithTheirValuesAsUtf8)
{
    // The name holds quotes, angle brackets and non-ASCII letters, which must be escaped or
    // encoded to survive inside an attribute.
    const TRayScanAlphaPlusSdkParameters parameters{"P-1", "Jörg \"J\" <Ünal>", EncodeDate(1975, 12, 1), "M", "CT"};
    const std::string xml = RayScanInputXml(parameters, "/tmp/RayScanS/RayScan_out.xml");
    // Position 0 means that nothing, not even a blank line or byte order mark, precedes the
    // declaration.
    EXPECT_EQ(0u, xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << xml;
    // Flattens the tree into one line, as Python reads only one: the root, then each section with
    // its children in document order. The strict encode fails on bytes that are not UTF-8.
    const std::string walk = Python(
        "import sys,xml.etree.ElementTree as E;r=E.fromstring(sys.argv[1].encode('utf-8'));"
        "print(r.tag+'|'+'|'.join(p.tag+':'+','.join(c.tag+'='+c.get('value') for c in p) for p in r))",
        xml);
    // The whole line is compared, so a changed order, an extra element or a value spelt "true"
    // instead of "True" fails.
    EXPECT_EQ("RAYSCAN|PatientInfo:ID=P-1,Name=Jörg \"J\" <Ünal>,Birthday=1975-12-01,Sex=M|"
              "AcquisitionInfo:Modality=CT,OutPath=/tmp/RayScanS/RayScan_out.xml,VisiblePatientInfo=True,"
              "EnableRejectRetake=True,Shutdown=False",
              walk);
}

TEST(RayScanTimes, AreReadByCharacterPositions)
{
    struct TCase {
        std::string Text;
        TDateTime Expected;
        bool TooShort;
    };
    const TDateTime march5 = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    // A "T" passes because separators are not looked at, and everything after the 19th character,
    // such as ".123Z", is ignored without any time zone shift. The ten characters of "2024-03-05"
    // are too short, while the empty text is merely absent and leaves the flag alone. Month 13 and
    // 30 February have the full length but give 0.
    const std::vector<TCase> cases = {
        {"2024-03-05 14:07:09", march5, false}, {"2024-03-05T14:07:09", march5, false},
        {"2024-03-05T14:07:09.123Z", march5, false}, {"2024-03-05", 0, true},
        {"", 0, false}, {"2024-13-05 14:07:09", 0, false},
        {"abcd-ef-gh ij:kl:mn", 0, false}, {"2024-02-30 10:00:00", 0, false},
    };
    for (const TCase& c : cases) {
        bool tooShort = false;
        EXPECT_EQ(c.Expected, RayScanDateTime(c.Text, tooShort)) << c.Text;
        EXPECT_EQ(c.TooShort, tooShort) << c.Text;
    }
}

// Both sections are always present here, so a test varies only their children; cases that lack a
// section write their XML out.
std::string Output(const std::string& Acquisition, const std::string& Info)
{
    return "<RAYSCAN><AcquisitionInfo>" + Acquisition + "</AcquisitionInfo><ImageInfo>" + Info + "</ImageInfo></RAYSCAN>";
}

TEST(RayScanOutputFile, GivesTheImagesAndTheirValuesByTheFilesRules)
{
    // Mixed-case names must match, and the second PixelSpacingX checks that a later duplicate (9)
    // does not replace the first value (0.1).
    const std::string values = "<modality value=\"CEPH\"/><PIXELSPACINGX value=\"0.1\"/><PixelSpacingY value=\"0.125\"/>"
                               "<PixelSpacingX value=\"9\"/><AcquisitionTime value=\"2024-03-05 14:07:09\"/>";
    const TRayScanOutput one = ReadRayScanOutput(Output(values, "<imagecount value=\"1\"/><ImageCount value=\"3\"/>"
                                                                "<ImageList><ImagePath value=\"/x/a.tif\"/></ImageList>"));
    ASSERT_TRUE(one.Complete) << one.Problem;
    EXPECT_EQ(1, one.ImageCount) << "the first value counts";
    EXPECT_EQ(std::vector<std::string>{"/x/a.tif"}, one.ImageFiles);
    EXPECT_EQ("CEPH", one.Modality);
    EXPECT_EQ("0.1", one.PixelSpacingX);
    EXPECT_EQ("0.125", one.PixelSpacingY);
    EXPECT_EQ(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0), one.AcquisitionTime);

    // " 3 " is read despite its blanks. Of the five children of ImageList, the foreign element and
    // the empty path drop out, which leaves three files in their order.
    const TRayScanOutput three = ReadRayScanOutput(
        Output("<AcquisitonTime value=\"2023-01-02 03:04:05\"/>",
               "<ImageCount value=\" 3 \"/><ImageList><ImagePath value=\"/x/1.dcm\"/><Other value=\"/x/no\"/>"
               "<imagepath value=\"\"/><IMAGEPATH value=\"/x/2.dcm\"/><ImagePath value=\"/x/3.dcm\"/></ImageList>"));
    ASSERT_TRUE(three.Complete) << three.Problem;
    EXPECT_EQ(3, three.ImageCount);
    EXPECT_EQ((std::vector<std::string>{"/x/1.dcm", "/x/2.dcm", "/x/3.dcm"}), three.ImageFiles);
    EXPECT_EQ(EncodeDateTime(2023, 1, 2, 3, 4, 5, 0), three.AcquisitionTime) << "the misspelt name when the right one is missing";

    // A date alone is kept for the log and the time stays 0, for which ProcessOutput puts in the
    // present time.
    const TRayScanOutput shortTime = ReadRayScanOutput(Output("<AcquisitionTime value=\"2024-03-05\"/>",
                                                              "<ImageCount value=\"1\"/><ImageList><ImagePath value=\"/a\"/></ImageList>"));
    EXPECT_EQ(0, shortTime.AcquisitionTime);
    EXPECT_EQ(std::vector<std::string>{"2024-03-05"}, shortTime.ShortTimes);

    // With a count of 0 the missing ImageList is no problem: the file is complete and simply holds
    // no images.
    const TRayScanOutput none = ReadRayScanOutput(Output("", "<ImageCount value=\"0\"/>"));
    EXPECT_TRUE(none.Complete);
    EXPECT_EQ(0, none.ImageCount);
    EXPECT_TRUE(none.ImageFiles.empty());
    // A count that is no number is taken as 0.
    EXPECT_EQ(0, ReadRayScanOutput(Output("", "<ImageCount value=\"many\"/>")).ImageCount);
}

TEST(RayScanOutputFile, NamesTheFirstMissingPart)
{
    // The cases follow the order in which parts are looked for. <Other> gets as far as ImageInfo,
    // so the root's name is not compared. The last case shows that the first path must be spelt
    // exactly "ImagePath", whereas later ones match in any case.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "XML node 'RAYSCAN' not found"},
        {"<RAYSCAN><ImageInfo/></RAYSCAN>", "XML node 'AcquisitionInfo' not found"},
        {"<Other><AcquisitionInfo/></Other>", "XML node 'ImageInfo' not found"},
        {Output("", "<ImageCount value=\"1\"/>"), "XML node 'ImageList' not found"},
        {Output("", "<ImageCount value=\"1\"/><ImageList/>"), "No XML node 'ImagePath' not found"},
        {Output("", "<ImageCount value=\"1\"/><ImageList><ImagePath/></ImageList>"), "No XML node 'ImagePath' not found"},
        {Output("", "<ImageCount value=\"1\"/><ImageList><imagepath value=\"/a\"/></ImageList>"),
         "No XML node 'ImagePath' not found"},
    };
    for (const auto& [xml, problem] : cases) {
        const TRayScanOutput output = ReadRayScanOutput(xml);
        EXPECT_FALSE(output.Complete) << xml;
        EXPECT_EQ(problem, output.Problem) << xml;
        // No path may be left behind in an incomplete result.
        EXPECT_TRUE(output.ImageFiles.empty()) << xml;
    }
}

}  // namespace
}  // namespace orbenta::ObDrvAcqSamsung
