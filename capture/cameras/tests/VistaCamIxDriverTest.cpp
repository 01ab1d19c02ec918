/*
 * Tests the camera driver against a local server and with event texts handed to it directly. Over
 * HTTP the driver asks for the server's capabilities and sends a bitmap to be filtered; over the
 * event channel it gets small XML messages, which it turns into callbacks and the name of the
 * current camera. The server reports what it was asked, read back with Expect, and the core test
 * double records the log, so failures are checked by the returned value and by what was logged.
 * Most drivers get their settings through an ini file, as on a real computer.
 */
#include "capture/cameras/VistaCamIxDriver.h"

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>

#include "capture/cameras/tests/CameraServers.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/LogCategories.h"
#include "imaging/ui/DibDrawing.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using testing::ProcessEventsUntil;
using testing_support::TCameraServer;

class VistaCamIxDriverTest : public ::testing::Test {
protected:
    void SetUp() override { testing::TestApp(); }

    // The temporary stream is closed at the end of its statement, so the file is complete before a
    // server is given its path.
    std::string WriteFile(const std::string& Name, const std::string& Text)
    {
        const std::string path = folder_.Path().string() + "/" + Name;
        std::ofstream(path, std::ios::binary) << Text;
        return path;
    }
    // The driver as the computer's settings make it, on the test server's ports.
    TVistaCamIxSettings SettingsWith(const std::string& Password, int ImagingPort, int SocketPort = 8082)
    {
        TMemIniFile ini(folder_.Path().string() + "/computer.ini");
        ini.WriteInteger("Video", "VistaCamIx_ImagingServerPort", ImagingPort);
        ini.WriteInteger("Video", "VistaCamIx_SocketServerPort", SocketPort);
        // The password is stored enciphered, since ReadVistaCamIxSettings deciphers what it finds.
        // Without a password the key is left out, and the reader falls back on its default login.
        if (!Password.empty()) ini.WriteString("Video", "VistaCamIx_Password", EncipherSecret(TSettingKeyKind::Cameras, Password));
        return ReadVistaCamIxSettings(ini);
    }
    std::vector<std::string> Errors() const { return core_.LogsAt(llError); }
    // Lines of the video category at whatever level, in the order they were logged; Errors goes by
    // level instead.
    std::vector<std::string> VideoLines() const
    {
        std::vector<std::string> lines;
        for (const TCoreTestDouble::TLogCall& call : core_.Logs())
            if (call.Category == lcVideo) lines.push_back(call.Text);
        return lines;
    }

    testing_support::TTempFolder folder_{"vistacamix"};
    TCoreTestDouble core_;
};

TEST_F(VistaCamIxDriverTest, TheSettingsDefaultToTheServersOwnPortsAndLogin)
{
    TMemIniFile empty(folder_.Path().string() + "/none.ini");
    const TVistaCamIxSettings settings = ReadVistaCamIxSettings(empty);
    EXPECT_EQ(8081, settings.ImagingServerPort);
    EXPECT_EQ(8082, settings.SocketServerPort);
    EXPECT_EQ("/ddd", settings.EventResourceName);
    EXPECT_EQ("mepralt", settings.UserName);
    EXPECT_EQ("mepralt", settings.Password);
    // The password is kept sealed: the stored text is not the password.
    TMemIniFile ini(folder_.Path().string() + "/computer.ini");
    ini.WriteString("Video", "VistaCamIx_Password", EncipherSecret(TSettingKeyKind::Cameras, "s3cret"));
    // Read as a plain string, without the settings reader, to see the text as it is stored.
    EXPECT_EQ(std::string::npos, ini.ReadString("Video", "VistaCamIx_Password", "").find("s3cret"));
    EXPECT_EQ("s3cret", ReadVistaCamIxSettings(ini).Password);
}

TEST_F(VistaCamIxDriverTest, TheCameraTypeIsTheFirstCameraCapabilityAndFailuresSayWhy)
{
    // The names differ in case on purpose: root, element and type must match in any case. The
    // light is passed over, and of the two cameras the first in the document is taken.
    const std::string capabilities = WriteFile("capabilities.xml",
                                               "<VistaCamIX><Capabilities>"
                                               "<capability type=\"light\" uniquename=\"lamp\"/>"
                                               "<Capability type=\"Camera\" uniquename=\"proofcamera\"/>"
                                               "<capability type=\"camera\" uniquename=\"macrocamera\"/>"
                                               "</Capabilities></VistaCamIX>");
    TCameraServer server({"http", "mepralt:s3cret", capabilities, "negate"});
    TVistaCamIxDriver driver(SettingsWith("s3cret", server.Port()));
    EXPECT_EQ("proofcamera", driver.GetCameraType());
    EXPECT_EQ("GET /vistacamix", server.Expect("GET"));
    EXPECT_TRUE(Errors().empty());

    // These settings hold the default login, which this server does not accept. The caller gets no
    // camera type, and the reason is in the log.
    TVistaCamIxDriver wrongLogin(SettingsWith("", server.Port()));
    EXPECT_EQ("", wrongLogin.GetCameraType());
    EXPECT_EQ((std::vector<std::string>{"Unable to get camera type: Login failed"}), Errors());

    const std::string noCamera = "<vistacamix><capabilities><capability type=\"light\"/></capabilities></vistacamix>";
    TCameraServer other({"http", "mepralt:mepralt", WriteFile("none.xml", noCamera), "negate"});
    TVistaCamIxDriver driverOfOther(SettingsWith("", other.Port()));
    EXPECT_EQ("", driverOfOther.GetCameraType());
    const std::vector<std::string> lines = VideoLines();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Unable to determine camera type from xml: \r\n" + noCamera));
    // Still the one error from the wrong login: a document without a camera is logged under the
    // video category with its whole text, but not as an error.
    EXPECT_EQ(1u, Errors().size());
}

TEST_F(VistaCamIxDriverTest, TheProofFilterSendsTheBitmapAsAFormFileAndReturnsTheServersPicture)
{
    TCameraServer server({"http", "mepralt:mepralt", "/nonexistent", "negate"});
    TVistaCamIxDriver driver(SettingsWith("", server.Port()));
    // An odd width, so that the rows carry padding.
    QImage picture(7, 5, QImage::Format_RGB888);
    // Each pixel gets its own colour, so swapped rows, columns or colour channels would show. A
    // row takes 7 * 3 = 21 bytes and is padded to 24.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(30 * x, 40 * y, 200 - 10 * x - y));
    size_t dibSize = 0;
    HGLOBAL dib = BitmapToDibHandle(picture, dibSize);
    ASSERT_NE(nullptr, dib);

    size_t filteredSize = 0;
    HGLOBAL filtered = nullptr;
    // The driver reads the bitmap through the locked pointer, so the handle is unlocked only after
    // the call.
    ASSERT_TRUE(driver.GetProofFilterImage(GlobalLock(dib), dibSize, filteredSize, filtered)) << ::testing::PrintToString(Errors());
    GlobalUnlock(dib);
    EXPECT_EQ("PUT /vistacamix/proofcamera/proofsource/prooffilter", server.Expect("PUT"));
    EXPECT_EQ("CONTENT-TYPE multipart/form-data", server.Expect("CONTENT-TYPE"));
    EXPECT_EQ("PART name=filter filename=filter.bmp type=image/bmp encoding=binary", server.Expect("PART"));
    ASSERT_NE(nullptr, filtered);
    // The reported size has to be the handle's own, as a caller goes by it when copying the data.
    EXPECT_EQ(GlobalSize(filtered), filteredSize);
    // ImageMagick read our bitmap file and negated it; we read its TIFF back upright.
    const QImage result = DibHandleToBitmap(filtered).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(picture.size(), result.size());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb in = picture.pixel(x, y);
            // The negated value is 255 minus each channel: the pixel at (6, 4) goes out as (180,
            // 160, 136) and must come back as (75, 95, 119).
            EXPECT_EQ(qRgb(255 - qRed(in), 255 - qGreen(in), 255 - qBlue(in)), result.pixel(x, y)) << x << "," << y;
        }
    // The filtered handle belongs to the caller, like the one sent, so both are freed here.
    GlobalFree(filtered);
    GlobalFree(dib);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VistaCamIxDriverTest, AProofFilterRefusalIsSilentAndOtherFailuresShowTheirCause)
{
    QImage picture(4, 4, QImage::Format_RGB888);
    picture.fill(Qt::gray);
    size_t dibSize = 0;
    // One bitmap serves all three rounds; each locks it for the call and unlocks it again.
    HGLOBAL dib = BitmapToDibHandle(picture, dibSize);
    struct Case {
        const char* reply;
        const char* error;  // empty: none
    };
    // Status 400 is the server's refusal and leaves no log line. Status 500 is logged with its
    // status line, and a reply that cannot be read as a picture with the reader's message.
    for (const Case& c : {Case{"400", ""}, Case{"500", "Unable to get proof filter image: HTTP/1.0 500"},
                          Case{"text", "Unable to get proof filter image: Unable to open stream"}}) {
        SCOPED_TRACE(c.reply);
        // A double for each round, so that one round's errors are not counted in the next.
        TCoreTestDouble core;
        TCameraServer server({"http", "mepralt:mepralt", "/nonexistent", c.reply});
        TVistaCamIxDriver driver(SettingsWith("", server.Port()));
        // Both outputs start with values other than zero, so the checks below show that a failed
        // call clears them.
        size_t size = 1;
        HGLOBAL result = reinterpret_cast<HGLOBAL>(1);
        EXPECT_FALSE(driver.GetProofFilterImage(GlobalLock(dib), dibSize, size, result));
        GlobalUnlock(dib);
        EXPECT_EQ(nullptr, result);
        EXPECT_EQ(0u, size);
        const std::vector<std::string> errors = core.LogsAt(llError);
        if (*c.error == '\0') {
            // The message after << is evaluated only when the check fails, and then there is a
            // first error to show.
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            ASSERT_EQ(1u, errors.size());
            // True when the error begins with the expected text; what follows it may vary.
            EXPECT_EQ(0u, errors[0].rfind(c.error, 0)) << errors[0];
        }
    }
    GlobalFree(dib);
}

TEST_F(VistaCamIxDriverTest, SocketEventsDriveTheButtonAndTheCurrentCameraHead)
{
    // No connection is made: the texts go straight into EventText, so the order of events is
    // fixed.
    TVistaCamIxDriver driver(TVistaCamIxSettings{});
    std::vector<std::string> seen;
    driver.OnButtonPressed = [&] { seen.push_back("pressed"); };
    driver.OnButtonReleased = [&] { seen.push_back("released"); };
    driver.OnCameraOn = [&](const std::string& Name) { seen.push_back("on " + Name); };
    driver.OnCameraOff = [&](const std::string& Name) { seen.push_back("off " + Name); };
    auto event = [](const char* Name, const char* Type, const char* State) {
        return std::string("<SocketEventArgs><UniqueName>") + Name + "</UniqueName><type>" + Type + "</type><State>" +
               State + "</State></SocketEventArgs>";
    };
    struct Step {
        std::string text;
        std::vector<std::string> events;
        std::string current;
    };
    // The steps share one driver, so each builds on the camera left by the one before. An "off"
    // reports the current camera and not the name in the message: macrocamera going off gives "off
    // ProofCamera". An unknown head, an unknown type, a foreign root element and a text cut short
    // change nothing. Types and states match in any case, but the reported name keeps its
    // spelling.
    const Step steps[] = {
        {event("camera", "head", "off"), {"off "}, ""},  // off without on: no name
        {event("ProofCamera", "head", "ON"), {"on ProofCamera"}, "ProofCamera"},
        {event("handswitch", "Button", "Pressed"), {"pressed"}, "ProofCamera"},
        {event("handswitch", "button", "released"), {"released"}, "ProofCamera"},
        {event("handswitch", "lever", "pressed"), {}, "ProofCamera"},
        {event("macrocamera", "head", "off"), {"off ProofCamera"}, ""},
        {event("polymerisation", "head", "on"), {"on polymerisation"}, "polymerisation"},
        {event("intraoral", "head", "on"), {}, "polymerisation"},
        {"<other><uniquename>camera</uniquename><state>on</state></other>", {}, "polymerisation"},
        {"<socketeventargs><uniquename>camera", {}, "polymerisation"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        seen.clear();
        driver.EventText(step.text);
        EXPECT_EQ(step.events, seen);
        EXPECT_EQ(step.current, driver.CurrentCamera());
    }
    // The raw text is logged with a prefix, even for an event that names no current camera.
    EXPECT_EQ("VistaCam iX: " + steps[0].text, VideoLines().at(0));
}

TEST_F(VistaCamIxDriverTest, TheEventChannelDeliversTheServersMessagesToTheDriver)
{
    TCameraServer server({"events"});
    // The imaging port is a filler here, as only the event channel is used.
    TVistaCamIxDriver driver(SettingsWith("", 1, server.Port()));
    driver.SetEventResource("/events");
    int pressed = 0;
    driver.OnButtonPressed = [&] { ++pressed; };
    // The connection stands when this call returns, so it can be checked at once; messages,
    // however, are delivered by the event loop.
    driver.SetConnected(true);
    EXPECT_TRUE(driver.Connected());
    EXPECT_EQ("OPEN /events", server.Expect("OPEN"));
    server.Command("send <socketeventargs><uniquename>handswitch</uniquename>|<type>button</type>|<state>pressed</state></socketeventargs>");
    EXPECT_TRUE(ProcessEventsUntil([&] { return pressed == 1; }));
    driver.SetConnected(false);
    // 1000 is the WebSocket code for a normal closure, so the driver has taken its leave and not
    // just dropped the line.
    EXPECT_EQ("CLOSED 1000 goodbye", server.Expect("CLOSED"));
    const std::vector<std::string> lines = VideoLines();
    EXPECT_EQ("VistaCamiX connected", lines.at(0));
    EXPECT_EQ("VistaCamiX disconnected", lines.back());
}

}  // namespace
}  // namespace orbenta
