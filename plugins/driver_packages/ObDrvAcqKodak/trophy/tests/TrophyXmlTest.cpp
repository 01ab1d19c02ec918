// The XML exchange on its own: the request frame, the status of an answer, the inventory and the
// output list readers.
#include <gtest/gtest.h>

#include "foundation/testing/CoreTestDouble.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyInventory.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyXml.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

// Requests are built and parsed again to check their frame, and sample answers are given to the
// status check and to the readers of devices, lines and output files. The readers work on nodes of
// a pugi document, so each test keeps that document alive while they run. ShownErrors picks from
// the recording core the messages of category 0 and level 3, those the user gets to see, in the
// order they were logged.
std::vector<std::string> ShownErrors(const TCoreTestDouble& Core)
{
    std::vector<std::string> texts;
    for (const TCoreTestDouble::TLogCall& call : Core.Logs())
        if (call.Category == 0 && call.Level == 3) texts.push_back(call.Text);
    return texts;
}

TEST(TrophyXmlTest, RequestFrameNamesTheCommandAndItsVersion)
{
    TTrophyRequest request("querydevices");
    // The caller adds the content of its command to this node; the last check of the test finds it
    // again inside the frame.
    request.Acquisition().append_child("sensortypes");
    pugi::xml_document parsed;
    // By default pugi leaves the declaration out of the tree, so it has to be asked for, or the
    // first child would be the root element.
    ASSERT_TRUE(parsed.load_string(request.Text().c_str(), pugi::parse_default | pugi::parse_declaration));
    const pugi::xml_node declaration = parsed.first_child();
    EXPECT_EQ(pugi::node_declaration, declaration.type());
    EXPECT_STREQ("1.0", declaration.attribute("version").as_string());
    EXPECT_STREQ("UTF-8", declaration.attribute("encoding").as_string());
    const pugi::xml_node root = parsed.document_element();
    EXPECT_STREQ("trophy", root.name());
    EXPECT_STREQ("acquisition", root.attribute("type").as_string());
    const pugi::xml_node acquisition = root.child("acquisition");
    EXPECT_STREQ("querydevices", acquisition.attribute("command").as_string());
    // This is the version of the command, not the XML version checked above, although both read
    // 1.0.
    EXPECT_STREQ("1.0", acquisition.attribute("version").as_string());
    EXPECT_TRUE(acquisition.child("sensortypes"));
}

TEST(TrophyXmlTest, StatusAnswersAndWhatIsShown)
{
    struct TCase {
        const char* Response;
        bool Ok;
        const char* Shown;  // empty: nothing
    };
    // Only code 0 under a trophy root, in any letter case, is a success. A wrong root, a missing
    // status and text that is no XML fail without a message. Code 4 is a silent failure too, even
    // when it brings a text. Code 5 is shown to the user with a prefix before the library's own
    // words.
    const TCase cases[] = {
        {R"(<trophy><acquisition><status code="0"/></acquisition></trophy>)", true, ""},
        {R"(<TROPHY><acquisition><status code="0"/></acquisition></TROPHY>)", true, ""},
        {R"(<other><acquisition><status code="0"/></acquisition></other>)", false, ""},
        {R"(<trophy><acquisition/></trophy>)", false, ""},
        {R"(not xml)", false, ""},
        {R"(<trophy><acquisition><status code="4" message="Nothing could be done"/></acquisition></trophy>)", false, ""},
        {R"(<trophy><acquisition><status code="4"/></acquisition></trophy>)", false, ""},
        {R"(<trophy><acquisition><status code="5" message="Sensor busy"/></acquisition></trophy>)", false,
         "Error in Acquisition: Sensor busy"},
    };
    for (const TCase& c : cases) {
        // The messages are counted for each case, so every case gets a recording core of its own.
        TCoreTestDouble core;
        pugi::xml_document document;
        pugi::xml_node acquisition;
        EXPECT_EQ(c.Ok, CheckResponseStatus(c.Response, document, acquisition)) << c.Response;
        const std::vector<std::string> shown = ShownErrors(core);
        if (*c.Shown == '\0') {
            EXPECT_TRUE(shown.empty()) << c.Response;
        } else {
            EXPECT_EQ(std::vector<std::string>{c.Shown}, shown) << c.Response;
        }
    }
}

TEST(TrophyXmlTest, ControlCharactersAreFound)
{
    // Markup characters are allowed, and so are the two bytes c3 a4 of a UTF-8 letter. Where char
    // is signed those bytes are negative, so a plain comparison with 0x20 would take them for
    // control characters.
    EXPECT_FALSE(HasControlCharacters("Ann <\"&'> Doe \xc3\xa4"));
    EXPECT_TRUE(HasControlCharacters("Ann\nDoe"));
    // The length is given because a string made from the literal alone would end at the zero byte.
    EXPECT_TRUE(HasControlCharacters(std::string("A\0B", 3)));
    // 0x7f lies above the printable characters and counts as a control character as well.
    EXPECT_TRUE(HasControlCharacters("A\x7f"));
}

TEST(TrophyXmlTest, InventoryRecordsEverySensorTypeOfEachLine)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(R"(<acquisition><devices>
      <device id="D1"><lines>
        <line id="L1" name="Sensor" serialnumber="S-1">
          <displayMode name="Standard"/><synchronizationmode name="Auto"/><asyncsupport value="1"/>
          <sensortypes><sensortype id="IO"/><sensortype id=""/><sensortype id="PANO"/><sensortype id="CEPH"/></sensortypes>
        </line>
        <line id="L2"><asyncsupport value="0"/></line>
      </lines></device>
      <device id="D2"/>
    </devices></acquisition>)"));
    TQueryLineDevices lines;
    ReadQueryLines(document.document_element(), lines);
    // D2 has no lines and is still recorded, with a count of 0, as checked further down.
    ASSERT_EQ(2, lines.Count());
    ASSERT_EQ(2, lines.Item(0).Count());
    const TLineInfo& line = lines.Item(0).Item(0);
    EXPECT_EQ("L1", line.LineId);
    EXPECT_EQ("Sensor", line.Name);
    EXPECT_EQ("S-1", line.SerialNumber);
    EXPECT_EQ("Standard", line.DisplayModeName);
    EXPECT_EQ("Auto", line.SynchronizationModeName);
    EXPECT_TRUE(line.AsyncSupport);
    // The line lists four sensor types, one of them with an empty id. That one is left out and the
    // others keep their order.
    EXPECT_EQ((std::vector<std::string>{"IO", "PANO", "CEPH"}), line.SensorTypes);
    // The sample has CEPH in capitals, so the lookup ignores letter case.
    EXPECT_TRUE(line.HasSensorType("ceph"));
    EXPECT_FALSE(lines.Item(0).Item(1).AsyncSupport);
    EXPECT_EQ("D2", lines.Item(1).DeviceId);
    EXPECT_EQ(0, lines.Item(1).Count());

    TQueryDevices devices;
    // Loading again discards the earlier tree, so no node taken from it may be used from here on.
    ASSERT_TRUE(document.load_string(R"(<acquisition><devices><device id="D1"><sensortypes><sensortype id="IO"/></sensortypes></device><device id="D2"/></devices></acquisition>)"));
    ReadQueryDevices(document.document_element(), devices);
    ASSERT_EQ(2, devices.Count());
    EXPECT_EQ((std::vector<std::string>{"IO"}), devices.Item(0).SensorTypes);
    ASSERT_TRUE(document.load_string("<acquisition/>"));
    ReadQueryDevices(document.document_element(), devices);
    // The list still held two devices from the read before; reading an answer without devices
    // empties it instead of adding to it.
    EXPECT_EQ(0, devices.Count());
}

TEST(TrophyXmlTest, OutputListDecidesVolumeByTaskInfoOnlyWithoutSensorType)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(R"(<acquisition><imagefiles>
      <imagefile type="DoseReport" path="/a/dose.xml"/>
      <imagefile type="TaskInfo" subtype="MAR" path="/a/task.xml"/>
      <imagefile type="Image" path="/a/1.dcm"><associated_data_lst><associated_data path="/a/1.xml"/></associated_data_lst></imagefile>
      <imagefile type="TaskInfo"/>
    </imagefiles></acquisition>)"));
    const std::vector<TTrophyOutputFile> files = ReadOutputFiles(document.document_element());
    // The last entry has no path but is kept in the list, marked as incomplete, so the count is 4
    // and the positions match the XML.
    ASSERT_EQ(4u, files.size());
    EXPECT_EQ("MAR", files[1].SubType);
    EXPECT_EQ("/a/1.xml", files[2].AssociatedData);
    EXPECT_FALSE(files[3].HasTypeAndPath);
    // With no sensor type given, the complete TaskInfo entry decides that the output is a volume.
    EXPECT_TRUE(IsVolumeOutput(files, ""));
    EXPECT_TRUE(IsVolumeOutput(files, "3d"));
    // A known sensor type takes precedence: the same list with its TaskInfo is no volume for PANO.
    EXPECT_FALSE(IsVolumeOutput(files, "PANO"));
    // Leaves out the dose report and the complete TaskInfo, so only the image and the TaskInfo
    // without a path remain.
    const std::vector<TTrophyOutputFile> images(files.begin() + 2, files.end());
    EXPECT_FALSE(IsVolumeOutput(images, "")) << "a TaskInfo without a path does not count";
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
