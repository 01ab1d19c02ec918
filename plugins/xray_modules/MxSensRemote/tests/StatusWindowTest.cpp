// The window of a request to an X-ray server in worklist mode, as the host reaches it: a start of
// the loaded module against the fake X-ray server in worklist mode, the window driven offscreen
// while the start waits in it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <fstream>
#include <sstream>

#include "plugins/xray_modules/MxSensRemote/tests/RemoteModuleFixture.h"
#include "plugins/xray_modules/MxSensRemote/tests/ServerImages.h"
#include "plugins/xray_modules/common/tests/WindowScript.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "remoting/tests/RemotingTestSupport.h"

namespace orbenta::MxSensRemote {
namespace {

using namespace test;
using remoting_test::TPeerProgram;

using MxTest::TStep;

// Drives the status window while StartXray is still waiting in it, with a folder as the stage for
// the fake server. Tests put images, a status or an error text into that folder, StartWithScript
// starts the server and the acquisition, and the script's steps wait for a label or button before
// they act. A step may write a new status file, which the window's polling then picks up and
// shows. After the start returns, the tests look at the host's images, the messages, the files
// left in the folder and the server's log of calls.
QString LabelText(QWidget& Window) { return Window.findChild<QLabel*>("StatusLabel")->text(); }
// Gives null when the window has no button of that name, so a wrong name crashes at the call that
// follows.
QPushButton* Button(QWidget& Window, const char* Name) { return Window.findChild<QPushButton*>(Name); }

// The text is captured by value, because the condition is run long after this call has returned.
std::function<bool(QWidget&)> LabelIs(const QString& Text)
{
    return [Text](QWidget& w) { return LabelText(w) == Text; };
}
// For labels that go on with details after a fixed beginning, such as "Images loaded = 2".
std::function<bool(QWidget&)> LabelStartsWith(const QString& Text)
{
    return [Text](QWidget& w) { return LabelText(w).startsWith(Text); };
}

class StatusWindowTest : public TRemoteModuleFixture {
protected:
    // The folders have to exist before a test adds images and before StartWithScript starts the
    // server on them.
    void SetUp() override
    {
        orbenta::testing::TestApp();
        TRemoteModuleFixture::SetUp();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        fs::create_directories(Worklist("waiting"));
        fs::create_directories(Worklist("ready"));
        fs::create_directories(Worklist("history"));
    }

    // With an empty name this is the root of the worklist, which is what the server gets on its
    // command line.
    std::string Worklist(const std::string& Name) const { return folder_.PathOf("worklist/" + Name); }
    // Whole at once: the server may read the file at any moment.
    void Write(const std::string& Name, const std::string& Text) const
    {
        // The stream is a temporary, closed at the end of this statement, so the text is complete
        // on disk before the rename.
        std::ofstream(Worklist(Name + ".new")) << Text;
        fs::rename(Worklist(Name + ".new"), Worklist(Name));
    }
    // An image of the server in folder ("waiting" or "ready"), requested from Source.
    void AddImage(const std::string& Folder, int Id, const std::string& Source = "") const
    {
        GrayImage16(ImgFormatIpp)->Values()->SaveToFile(Worklist(Folder + "/" + std::to_string(Id) + ".pv"));
        if (!Source.empty()) Write(Folder + "/" + std::to_string(Id) + ".source", Source);
    }
    // Looks at the folder itself and not through the server, so it also works after the server has
    // ended.
    bool OnServer(const std::string& Folder, int Id) const
    {
        return fs::exists(Worklist(Folder + "/" + std::to_string(Id) + ".pv"));
    }
    std::string Calls() const
    {
        std::ifstream in(Worklist("calls"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Starts an acquisition and runs Steps on the status window while the start waits in it; a
    // window still open after the last step, or a step not reached in time, fails the test and
    // the window is closed.
    void StartWithScript(std::vector<TStep> Steps)
    {
        // The server lives as long as this call. Its files stay behind, and the checks on OnServer
        // and Calls after the script rely on that.
        TPeerProgram server(OB_FAKE_XRAY_SERVER, {"--name", "Orbenta Server", "--worklist", Worklist("")});
        const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(server.Port());
        // Taken before the script is moved away, as the count is needed for the check at the end.
        const size_t steps = Steps.size();
        const size_t done = MxTest::RunWithScript("XrayServerStatusWindow", std::move(Steps),
                                                  [&] { instance->GetDeviceInfo()->StartXray(xmNormal, 0); });
        EXPECT_EQ(steps, done) << "the window closed before the script's end";
    }
};

TEST_F(StatusWindowTest, ARequestIsFollowedUntilReadyAndItsImagesComeBeforeTheServerDeletesThem)
{
    AddImage("ready", 1);
    AddImage("ready", 2);
    std::vector<bool> onServerWhenTaken;
    host_.BeforeImage = [&] {
        // BeforeImage runs before the host adds the image, so the number of images so far plus one
        // is the id now arriving: 1 with none received, then 2.
        onServerWhenTaken.push_back(OnServer("ready", static_cast<int>(host_.Images.size()) + 1));
    };

    // The test moves the status on from inside the steps: 2 makes the label "Acquiring", and 3
    // lets the images be fetched and the window close without a click.
    StartWithScript({
        {LabelIs("Waiting for acquisition"), [&](QWidget& w) {
             EXPECT_TRUE(w.windowTitle().endsWith(": Sensor A")) << w.windowTitle().toStdString();
             EXPECT_TRUE(Button(w, "DownloadLaterBtn")->isVisible());
             EXPECT_FALSE(Button(w, "LoadBtn")->isVisible());
             Write("status", "2");
         }},
        {LabelIs("Acquiring"), [&](QWidget&) { Write("status", "3"); }},
    });

    ASSERT_EQ(2u, host_.Images.size());
    for (const MxTest::TReceivedImage& image : host_.Images) {
        EXPECT_EQ(MxFormatImageFile, image.Record.Format);
        EXPECT_EQ("P5\n24 16\n255\n", DecodeWithDjpeg(image.Bytes));
    }
    EXPECT_EQ((std::vector<bool>{true, true}), onServerWhenTaken) << "deleted before the host had it";
    EXPECT_FALSE(OnServer("ready", 1));
    EXPECT_FALSE(OnServer("ready", 2));
    // Fetch and delete alternate for each image. Fetching both and then deleting both would fail
    // here.
    EXPECT_NE(std::string::npos, Calls().find("GetXrayServerImage 1\nDeleteXrayServerImage 1\nGetXrayServerImage 2\n"
                                              "DeleteXrayServerImage 2\n"))
        << Calls();
    EXPECT_TRUE(link_.Messages.empty()) << link_.Messages.front();
}

TEST_F(StatusWindowTest, AnImageTheHostCannotTakeStaysOnTheServer)
{
    // The server's copy of image 1 holds no image the module can hand on.
    IntfPtr<IPersistentValues> broken = PvFactory().CreateValues(std::string());
    broken->SetString("Core", "not an image");
    broken->SaveToFile(Worklist("ready/1.pv"));
    AddImage("ready", 2);
    // Written before the start, so the request counts as finished from the first poll on and the
    // script needs no steps.
    Write("status", "3");

    // The request is processed and the window closes by itself.
    StartWithScript({});

    // The broken file names no format, so the quotes in the message are empty.
    EXPECT_EQ(std::vector<std::string>{"Unexpected imageformat ''"}, link_.Messages);
    EXPECT_TRUE(OnServer("ready", 1)) << "kept for a later download";
    EXPECT_EQ(std::string::npos, Calls().find("DeleteXrayServerImage 1")) << Calls();
    // The failure of image 1 does not end the download: image 2 is still taken and then deleted.
    EXPECT_FALSE(OnServer("ready", 2));
}

TEST_F(StatusWindowTest, ARequestDeletedOnTheServerIsSaidAndTheWindowStays)
{
    // With no status file the window shows the request as waiting; the 0 written then is a change
    // and is reported. The closing click is put off by 1.5 seconds, to leave the window open for a
    // while after the message. The button is the timer's context, so the click is dropped if the
    // button is already gone.
    StartWithScript({
        {LabelIs("Waiting for acquisition"), [&](QWidget&) { Write("status", "0"); }},
        {LabelIs("Acquisition request has been deleted"),
         [&](QWidget& w) { QTimer::singleShot(1500, Button(w, "DownloadLaterBtn"), &QPushButton::click); }},
    });
    EXPECT_TRUE(host_.Images.empty());
}

TEST_F(StatusWindowTest, PollingThatFailsShowsWhyAndStops)
{
    // There before the start, so the polling fails at once and the window still has to stay open
    // to show the reason.
    Write("pollerror", "worklist is offline");
    StartWithScript({
        {LabelIs("Exception received: worklist is offline"),
         [&](QWidget& w) { Button(w, "DownloadLaterBtn")->click(); }},
    });
}

TEST_F(StatusWindowTest, ImagesOfThisWorkplaceAreCheckedAndOneOfAnotherIsAskedFor)
{
    // Three cases in one list: an image from Xray-1, one without a source and one from Xray-2. The
    // first two come checked, the third does not.
    AddImage("waiting", 1, "Xray-1");
    AddImage("waiting", 2);
    AddImage("waiting", 3, "Xray-2");
    // Answers the question about the foreign image with yes; the link's preset answer is 1.
    link_.Answer = mrYes;

    StartWithScript({
        {[](QWidget& w) { return Button(w, "LoadBtn")->isVisible(); }, [&](QWidget& w) {
             auto* tree = w.findChild<QTreeWidget*>("ImagesTreeView");
             // A failed ASSERT leaves just this step, not the test, but it keeps the lines below
             // from using rows that do not exist.
             ASSERT_EQ(3, tree->topLevelItemCount());
             EXPECT_EQ(Qt::Checked, tree->topLevelItem(0)->checkState(0));
             EXPECT_EQ(Qt::Checked, tree->topLevelItem(1)->checkState(0));
             EXPECT_EQ(Qt::Unchecked, tree->topLevelItem(2)->checkState(0));
             EXPECT_EQ("Xray-2", tree->topLevelItem(2)->text(2).toStdString());
             EXPECT_TRUE(LabelText(w).isEmpty());
             EXPECT_FALSE(Button(w, "DownloadLaterBtn")->isVisible());
             // Unchecking both must disable LoadBtn at once, and checking the third row must
             // enable it again. That leaves Xray-2's image as the sole choice for the download.
             tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
             tree->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
             EXPECT_FALSE(Button(w, "LoadBtn")->isEnabled()) << "nothing checked";
             tree->topLevelItem(2)->setCheckState(0, Qt::Checked);
             EXPECT_TRUE(Button(w, "LoadBtn")->isEnabled());
             Button(w, "LoadBtn")->click();
         }},
    });

    // One question for the one image from elsewhere.
    ASSERT_EQ(1u, link_.Messages.size());
    EXPECT_NE(std::string::npos, link_.Messages[0].find("came from operatory \"Xray-2\"\r\n\r\nDownload anyway?"))
        << link_.Messages[0];
    EXPECT_EQ(1u, host_.Images.size());
    EXPECT_FALSE(OnServer("waiting", 3));
    // An image left unchecked is neither fetched nor deleted.
    EXPECT_TRUE(OnServer("waiting", 1));
}

TEST_F(StatusWindowTest, CancelDuringADownloadStopsAfterTheCurrentImageAndLeavesTheRestOnTheServer)
{
    for (int id = 1; id <= 5; ++id) AddImage("waiting", id);
    // Set by the first step before it clicks LoadBtn, so it is valid by the time AfterImage runs
    // during the download.
    QPushButton* cancel = nullptr;
    host_.AfterImage = [&] {
        // The click is queued and handled by the event loop, not inside the host's callback. The
        // window must therefore process events between images, or Cancel would come too late to
        // stop at two.
        if (host_.Images.size() == 2) QTimer::singleShot(0, cancel, &QPushButton::click);
    };

    // CancelBtn has two uses here: the queued click stops the download and leaves the window open,
    // and the click in the second step, after the label has changed, closes it.
    StartWithScript({
        {[](QWidget& w) { return Button(w, "LoadBtn")->isVisible(); },
         [&](QWidget& w) {
             cancel = Button(w, "CancelBtn");
             Button(w, "LoadBtn")->click();
         }},
        {LabelStartsWith("Images loaded = 2"), [&](QWidget& w) { Button(w, "CancelBtn")->click(); }},
    });

    EXPECT_EQ(2u, host_.Images.size());
    for (int id = 3; id <= 5; ++id) EXPECT_TRUE(OnServer("waiting", id)) << id;
}

TEST_F(StatusWindowTest, AnImageDownloadedElsewhereIsNamedWithItsDownloaderAndTheWindowStays)
{
    AddImage("waiting", 1);
    AddImage("waiting", 2);
    // Tells the server who took image 2. The image itself is still in the waiting folder, so it
    // appears in the list first.
    Write("history/2", "Xray-3\n");

    StartWithScript({
        {[](QWidget& w) { return Button(w, "LoadBtn")->isVisible(); },
         [&](QWidget& w) {
             // Taken by another workplace after the list was made.
             fs::remove(Worklist("waiting/2.pv"));
             // The list still names both images here, though the file of the second has just been
             // removed, so the download meets the gap by itself.
             Button(w, "LoadBtn")->click();
         }},
        {LabelStartsWith("Images loaded = 1"), [&](QWidget& w) {
             EXPECT_TRUE(LabelText(w).contains("' is already downloaded by 'Xray-3'")) << LabelText(w).toStdString();
             // Closed from the event loop a little later rather than within the step, with the
             // window as the timer's context.
             QTimer::singleShot(200, &w, [&w] { w.close(); });
         }},
    });
    // Image 1 arrives although image 2 could not be fetched.
    EXPECT_EQ(1u, host_.Images.size());
}

}  // namespace
}  // namespace orbenta::MxSensRemote
