// The package's Sidexis link reading its own mailbox: an empty file, orders Sidexis appends while
// the link hands over the earlier ones, a file left from a read that never ended, image messages
// whose file is a link or missing, and the paths the settings give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/tests/TestSupport.h"
#include "links/programs/SlidaOrders.h"
#include "platform/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SidexisLink.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

namespace fs = std::filesystem;
using testing_support::TTempFolder;

// Builds the bytes of a mailbox file with one TSlidaMOrder for each name in Images. Records(0)
// splits the orders into records, which are joined with nothing between them, so two results can
// also be written one after the other into the same file.
std::string MessageRecords(const std::vector<std::string>& Images)
{
    TSlidaOrders orders;
    for (const std::string& image : Images) {
        auto order = std::make_unique<TSlidaMOrder>();
        for (const char* value : {"Doe", "Jo", "01.02.1960", "815", "  XI", "31.12.2026", "10:20:30", ""})
            order->AppendValue(value);
        // The image name follows the eight fixed values, so it is the ninth value of the order.
        // Adding or dropping a value before it would move it out of place.
        order->AppendValue(image);
        orders.Add(std::move(order));
    }
    std::string bytes;
    for (const std::string& record : orders.Records(0)) bytes += record;
    return bytes;
}

// Each test gets its own folder and a link whose callbacks only record: images_ takes what
// ImageFileOf returns for each order, batches_ the count announced before a group of orders.
class SironaSidexisLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ResolvePaths refuses a program path that does not exist, so an empty file takes the
        // program's place.
        std::ofstream(temp_.PathOf("Sidexis")) << "";
        link_.SetSidexisExe(temp_.PathOf("Sidexis"), 1);
        link_.SetSidexisMailbox(temp_.PathOf("sidexis.sdx"));
        // The blanks are deliberate: the settings test expects OwnMailbox to return the path
        // without them.
        link_.SetOwnMailbox(" " + own_ + " ");
        link_.SetCodePage(850);
        link_.OnOrder = [this](TSidexisLink& Link, TSlidaOrder& Order) {
            // The cast is unchecked. It holds because the tests write only TSlidaMOrder records.
            images_.push_back(Link.ImageFileOf(static_cast<const TSlidaMOrder&>(Order)));
        };
        link_.OnBeforeOrders = [this](TSidexisLink&, int Count) { batches_.push_back(Count); };
    }

    // temp_ has to stay the first member, since own_ is initialised from it and members are
    // initialised in the order of their declaration.
    TTempFolder temp_{"sironasidexis"};
    std::string own_ = temp_.PathOf("Orbenta.sdx");
    TSidexisLink link_;
    std::vector<std::string> images_;
    std::vector<int> batches_;
};

TEST_F(SironaSidexisLinkTest, TheSettingsGiveThePathsWithoutAnInstallation)
{
    link_.ResolvePaths();
    EXPECT_EQ(temp_.PathOf("Sidexis"), link_.SidexisExe());
    EXPECT_EQ(1, link_.SidexisType());
    EXPECT_EQ(own_, link_.OwnMailbox());
    EXPECT_EQ(850, link_.CodePage());
    link_.SetSidexisExe(temp_.PathOf("missing"), 1);
    try {
        link_.ResolvePaths();
        // Reached only if ResolvePaths returns normally, which fails the test.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ("Sidexis filename does not exist: " + temp_.PathOf("missing"), e.what());
    }
    // Without a kind the program's name tells it.
    link_.SetSidexisExe(temp_.PathOf("Sidexis"), 0);
    link_.ResolvePaths();
    EXPECT_EQ(1, link_.SidexisType());
    std::ofstream(temp_.PathOf("Other")) << "";
    // The file exists and the kind is 0, so only the unknown program name can cause the error.
    link_.SetSidexisExe(temp_.PathOf("Other"), 0);
    try {
        link_.ResolvePaths();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ("Could not determine type of Sidexis executable: " + temp_.PathOf("Other"), e.what());
    }
}

TEST_F(SironaSidexisLinkTest, AnEmptyMailboxIsRemovedWithoutAnyOrder)
{
    std::ofstream(own_) << "";
    link_.ReadOwnMailbox();
    EXPECT_FALSE(fs::exists(own_));
    EXPECT_TRUE(batches_.empty());
    // No mailbox: nothing to do.
    link_.ReadOwnMailbox();
    EXPECT_TRUE(batches_.empty());
}

TEST_F(SironaSidexisLinkTest, OrdersAppendedWhileTheLinkReadsLandInANewMailbox)
{
    // The first read hands over a.tif and deletes it. The order for b.tif, appended during that
    // read, has to survive in a new mailbox and come out of the second read.
    std::ofstream(temp_.PathOf("a.tif")) << "a";
    std::ofstream(temp_.PathOf("b.tif")) << "b";
    std::ofstream(own_, std::ios::binary) << MessageRecords({"a.tif"});
    bool appended = false;
    link_.OnAfterOrders = [&](TSidexisLink&, int) {
        // The callback runs in the second read too. Without the flag it would append b.tif again,
        // and the check that the mailbox is gone would fail.
        if (appended) return;
        appended = true;
        std::ofstream(own_, std::ios::binary | std::ios::app) << MessageRecords({"b.tif"});
    };
    link_.ReadOwnMailbox();
    EXPECT_EQ(std::vector<std::string>{temp_.PathOf("a.tif")}, images_);
    EXPECT_FALSE(fs::exists(temp_.PathOf("a.tif")));
    ASSERT_TRUE(fs::exists(own_));
    link_.ReadOwnMailbox();
    EXPECT_EQ((std::vector<std::string>{temp_.PathOf("a.tif"), temp_.PathOf("b.tif")}), images_);
    EXPECT_FALSE(fs::exists(own_));
    EXPECT_EQ((std::vector<int>{1, 1}), batches_);
}

TEST_F(SironaSidexisLinkTest, AFileLeftFromAReadThatNeverEndedIsReadFirst)
{
    std::ofstream(temp_.PathOf("a.tif")) << "a";
    std::ofstream(temp_.PathOf("b.tif")) << "b";
    // The name is a dot, the mailbox's file name and ".reading", in the mailbox's folder. The link
    // finds the leftover by this name alone.
    std::ofstream(temp_.PathOf(".Orbenta.sdx.reading"), std::ios::binary) << MessageRecords({"a.tif"});
    std::ofstream(own_, std::ios::binary) << MessageRecords({"b.tif"});
    link_.ReadOwnMailbox();
    EXPECT_EQ(std::vector<std::string>{temp_.PathOf("a.tif")}, images_);
    // One call reads one file: with a leftover present, the newer mailbox waits for the next call.
    EXPECT_TRUE(fs::exists(own_));
    link_.ReadOwnMailbox();
    EXPECT_EQ((std::vector<std::string>{temp_.PathOf("a.tif"), temp_.PathOf("b.tif")}), images_);
    EXPECT_FALSE(fs::exists(temp_.PathOf(".Orbenta.sdx.reading")));
}

TEST_F(SironaSidexisLinkTest, AnImageThatIsALinkOrMissingIsNeitherLoadedNorDeleted)
{
    std::ofstream(temp_.PathOf("target.tif")) << "t";
    fs::create_directories(temp_.PathOf("sub"));
    fs::create_symlink(temp_.PathOf("target.tif"), temp_.PathOf("link.tif"));
    // In turn a link, a missing file, a folder, an absolute path outside the mailbox's folder and
    // a name with a backslash. All five orders still reach OnOrder, each with an empty image path.
    std::ofstream(own_, std::ios::binary) << MessageRecords({"link.tif", "missing.tif", "sub", "/etc/passwd", "a\\b.tif"});
    link_.ReadOwnMailbox();
    EXPECT_EQ((std::vector<std::string>{"", "", "", "", ""}), images_);
    EXPECT_TRUE(fs::is_symlink(temp_.PathOf("link.tif")));
    EXPECT_TRUE(fs::exists(temp_.PathOf("target.tif")));
    EXPECT_TRUE(fs::is_directory(temp_.PathOf("sub")));
}

}  // namespace
}  // namespace orbenta::ObDrvAcqSirona
