// Starting the scanner's launcher: the switches of both launch calls as a fake launcher records
// them, the launcher look-up and the checks before anything starts.
#include "links/ioscan/IoScanLink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "links/ioscan/IoScanOrder.h"
#include "links/tests/ioscan/IoScanTestSupport.h"
#include "platform/win/MessageDialog.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::TTempFolder;

// A test gets a fresh temporary folder, a fake launcher installed below it and a link of its own,
// so neither a record nor a resolved launcher name carries over from one test to the next.
class IoScanLinkTest : public ::testing::Test {
protected:
    TTempFolder folder{"ioscan-link"};
    // The fake copies itself into the folder, so it has to be declared after it. Members are
    // destroyed in reverse, which also ends the fake's record and program list before the folder
    // goes.
    TFakeIoScanLauncher launcher{folder};
    TIoScanLink link;

    // Without a configured path the link would search PATH for a launcher, as the look-up test
    // below shows, and could find one that belongs to the machine.
    void SetUp() override { link.SetLauncherPath(launcher.Program()); }
};

TEST_F(IoScanLinkTest, LaunchOrderPutsThePortBeforeTheConfiguration)
{
    // The blanks and apostrophes in the name show that a path reaches the launcher as one
    // argument, unsplit and with its quotes. The order file is named after the folder, so it
    // becomes "case 0003 'x'.inproject" inside it.
    const std::string caseFolder = folder.PathOf("case 0003 'x'");
    std::filesystem::create_directory(caseFolder);
    TIoScanDentalOrder order;
    order.PatientName->SetValue("Ann");
    TIoScanOrderConfigCommon config;
    // Setting a port is what adds the --udpPort switch; the next test leaves the member alone and
    // expects no such switch.
    link.UdpPort = 61398;
    link.LaunchOrder(caseFolder, order, &config);
    const std::string orderFile = caseFolder + "/case 0003 'x'.inproject";
    const std::string configFile = caseFolder + "/IoScanOrderCfg.json";
    EXPECT_EQ((std::vector<std::string>{"--source", "Common3rd", "--order", orderFile, "--udpPort", "61398", "--cfg",
                                        configFile}),
              launcher.WaitForArguments());
    // WorkingFolder is filled by WaitForArguments, from the first line of the record, so this
    // check has to follow the comparison above.
    EXPECT_EQ(launcher.Folder(), launcher.WorkingFolder()) << "the launcher runs in its own folder";
    EXPECT_TRUE(std::filesystem::is_regular_file(orderFile));
    EXPECT_TRUE(std::filesystem::is_regular_file(configFile));
}

TEST_F(IoScanLinkTest, LaunchOrderWithoutConfigurationOrPort)
{
    const std::string caseFolder = folder.PathOf("case_0000");
    std::filesystem::create_directory(caseFolder);
    TIoScanDentalOrder order;
    order.PatientName->SetValue("Ann");
    // The trailing slash must not disturb the naming: the order file is still case_0000.inproject,
    // and its path has a single slash before the name.
    link.LaunchOrder(caseFolder + "/", order, nullptr);
    EXPECT_EQ((std::vector<std::string>{"--source", "Common3rd", "--order", caseFolder + "/case_0000.inproject"}),
              launcher.WaitForArguments());
    // A null configuration drops both the --cfg switch and the file that would go with it.
    EXPECT_FALSE(std::filesystem::exists(caseFolder + "/IoScanOrderCfg.json"));
}

TEST_F(IoScanLinkTest, LaunchWithFilesPutsThePortAfterTheConfiguration)
{
    const std::string orderFile = folder.WriteFile("a b.inproject", "<SnDentalOrder/>");
    // A double quote inside a file name is the hard case for code that joins arguments into one
    // command line; the launcher has to receive it unchanged.
    const std::string configFile = folder.WriteFile("c\"d.json", "{}");
    link.UdpPort = 4711;
    // This call passes on files that exist already and writes none. Its switches come in another
    // order than those of LaunchOrder, with the port last, so the two expected lists can't be
    // shared.
    link.LaunchWithFiles(orderFile, configFile);
    EXPECT_EQ((std::vector<std::string>{"--source", "Common3rd", "--order", orderFile, "--cfg", configFile,
                                        "--udpPort", "4711"}),
              launcher.WaitForArguments());
}

TEST_F(IoScanLinkTest, ChecksBeforeAnythingStarts)
{
    TIoScanDentalOrder order;
    order.PatientName->SetValue("Ann");
    const std::string orderFile = folder.WriteFile("o.inproject", "<SnDentalOrder/>");
    const std::string missingFolder = folder.PathOf("missing");
    const std::string missingOrder = folder.PathOf("missing.inproject");
    struct TCase {
        std::string Message;
        std::function<void()> Launch;
    };
    // Messages are compared whole. In the third case "c.json" is not created by the test either,
    // yet the message names the order file, so the order is checked before the configuration.
    const TCase cases[] = {
        {"Order filename is not set", [&] { link.LaunchWithFiles("", "c.json"); }},
        {"Order config filename is not set", [&] { link.LaunchWithFiles(orderFile, ""); }},
        {"Order filenname does not exist: " + missingOrder, [&] { link.LaunchWithFiles(missingOrder, "c.json"); }},
        {"OrderDir is not set", [&] { link.LaunchOrder("", order, nullptr); }},
        {"OrderDir does not exist: " + missingFolder, [&] { link.LaunchOrder(missingFolder, order, nullptr); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(c.Message, MessageOf(c.Launch));
    }
    // Started looks for the record file just once. WaitForArguments would be wrong here, because
    // it reports a failure when no start is recorded within 20 seconds.
    EXPECT_FALSE(launcher.Started());
}

TEST_F(IoScanLinkTest, OrderWithoutPatientNameLeavesNoFileAndStartsNothing)
{
    const std::string caseFolder = folder.PathOf("case_0001");
    std::filesystem::create_directory(caseFolder);
    TIoScanDentalOrder order;
    // The order is saved before the launcher starts, so the exception for the missing name ends
    // the call while the folder is still empty.
    EXPECT_EQ("PatientName field is required", MessageOf([&] { link.LaunchOrder(caseFolder, order, nullptr); }));
    EXPECT_TRUE(std::filesystem::is_empty(caseFolder));
    EXPECT_FALSE(launcher.Started());
}

TEST_F(IoScanLinkTest, LauncherIsLookedUpOnTheSearchPathWhenNoneIsConfigured)
{
    TTempFolder bin("ioscan-bin");
    const std::string installed = bin.PathOf(IoScanLauncherName);
    std::filesystem::copy_file(launcher.Program(), installed);
    // PATH now holds just this folder. The second scoped path below nests inside this one: it is
    // destroyed first and puts this folder back, then this object restores the original PATH.
    // Destroying them in the other order would leave PATH on a deleted folder.
    TScopedIoScanSearchPath path(bin.Path().string());
    // The fixture's link has a configured path since SetUp, so the look-up needs a link that was
    // never given one.
    TIoScanLink lookUp;
    EXPECT_EQ(installed, lookUp.GetLauncherFileName());

    // The resolved name is kept while the configured name stays the same.
    TScopedIoScanSearchPath elsewhere(folder.Path().string());
    // The empty name equals the one already in force, so the resolved path stays, although PATH
    // now points to a folder that has no launcher directly in it.
    lookUp.SetLauncherPath("");
    EXPECT_EQ(installed, lookUp.GetLauncherFileName());
    // A configured name (any change, also of letter case) is resolved anew.
    lookUp.SetLauncherPath(launcher.Program());
    EXPECT_EQ(launcher.Program(), lookUp.GetLauncherFileName());
    // With the copy gone and PATH elsewhere, neither the earlier result nor a new search can
    // succeed.
    std::filesystem::remove(installed);
    lookUp.SetLauncherPath("");
    // Nothing is configured, so the message ends after the colon and the blank.
    EXPECT_EQ("DentalLauncher.exe does not exist: ", MessageOf([&] { lookUp.GetLauncherFileName(); }));
}

TEST_F(IoScanLinkTest, ResolvedLauncherThatVanishedIsCheckedAgain)
{
    TTempFolder other("ioscan-other");
    const std::string program = other.PathOf("Launcher");
    std::filesystem::copy_file(launcher.Program(), program);
    TIoScanLink own;
    own.SetLauncherPath(program);
    EXPECT_EQ(program, own.GetLauncherFileName());
    // The configured name stays the same here, so the link still holds its resolved path. The next
    // call has to look at the disk again instead of returning that path.
    std::filesystem::remove(program);
    EXPECT_EQ("DentalLauncher.exe does not exist: " + program, MessageOf([&] { own.GetLauncherFileName(); }));
    // This differs from the earlier name only in its first letter. The message must carry the new
    // spelling, which shows that names are compared with regard to case.
    own.SetLauncherPath(other.PathOf("launcher"));
    EXPECT_EQ("DentalLauncher.exe does not exist: " + other.PathOf("launcher"),
              MessageOf([&] { own.GetLauncherFileName(); }));
}

TEST_F(IoScanLinkTest, LauncherThatCannotStartIsShownInTheErrorBox)
{
    const std::string notProgram = folder.WriteFile("NotAProgram", "plain text");
    // Without the execute permission the file exists and can be listed, but the system refuses to
    // run it, so the failure comes from the start itself and not from an earlier check.
    std::filesystem::permissions(notProgram, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::vector<std::string> boxes;
    // Boxes are collected instead of shown, since a real one would wait for a click. The lambda
    // refers to the local vector, so the previous provider has to be back before the test ends.
    const TMessageDialogProvider previous = SetMessageDialogProvider([&](const TMessageDlgRequest& Request) {
        boxes.push_back(Request.Caption + ": " + Request.Text);
        return mrOk;
    });
    link.SetLauncherPath(notProgram);
    // An unlisted program is refused with an exception before any start is tried, and the error
    // box would then never be reached.
    launcher.Allow(notProgram);
    const std::string orderFile = folder.WriteFile("o.inproject", "<SnDentalOrder/>");
    // One file serves as both order and configuration, because nothing here reads the contents;
    // the names just have to be set and the order has to exist.
    EXPECT_NO_THROW(link.LaunchWithFiles(orderFile, orderFile)) << "the caller is not told";
    SetMessageDialogProvider(previous);
    ASSERT_EQ(1u, boxes.size());
    // A find result of 0 means that the text begins this way. What follows the path is left open.
    EXPECT_EQ(0u, boxes.front().find("Error: Error creating process \"" + notProgram)) << boxes.front();
}

// The launcher's path is a setting any database client may change: a program that is not listed
// is not started, and the caller is told why.
TEST_F(IoScanLinkTest, ALauncherThatIsNotListedIsNotStarted)
{
    const std::string other = folder.PathOf("other/DentalLauncher");
    std::filesystem::create_directories(folder.PathOf("other"));
    // The copy has the same contents and the same file name as the listed program and differs in
    // its folder alone, so it is the full path that decides.
    std::filesystem::copy_file(launcher.Program(), other);
    link.SetLauncherPath(other);
    const std::string orderFile = folder.WriteFile("o.inproject", "<SnDentalOrder/>");
    EXPECT_EQ(0u, MessageOf([&] { link.LaunchWithFiles(orderFile, orderFile); }).find("The program \"" + other + "\" is not started"));
    EXPECT_FALSE(launcher.Started());
}

}  // namespace
}  // namespace orbenta
