// The instance settings in their state folder and the links of the shared folder's storage file.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "foundation/settings/IniFileStorage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "replication/server/ObSharedFolder.h"
#include "replication/server/ReplicationSrvSettings.h"

namespace orbenta {
namespace {

// A folder of the test's own, removed afterwards.
class TPrivateFolder : public testing_support::TTempFolder {
public:
    TPrivateFolder() : TTempFolder("replication") {}
    // Gives a std::string, not a filesystem path, so the result can be joined with + and searched
    // for in error messages as it is.
    std::string operator/(const std::string& name) const { return PathOf(name); }
};

TEST(ReplicationSrvSettings, AFolderWithoutSettingsGivesTheDefaults)
{
    TPrivateFolder state;
    TReplicationSrvSettings settings;
    settings.Load(state.Path());
    EXPECT_EQ(31000, settings.GetPort());
    EXPECT_EQ(300000, settings.GetWaitForDataTimeOut());
    EXPECT_EQ(60000, settings.GetReadTimeOut());
    EXPECT_EQ(60000, settings.GetWriteTimeOut());
    EXPECT_EQ(1, settings.GetMinLogLevel());
    EXPECT_TRUE(settings.GetLogReplication());
    EXPECT_FALSE(settings.GetLogDatabase());
    EXPECT_FALSE(settings.GetLogOrbentaServer());
    EXPECT_EQ("", settings.GetObServerFolder());
    EXPECT_EQ("", settings.GetAddress());
    EXPECT_EQ(100, settings.GetMaxConnections());
    EXPECT_EQ(10000, settings.GetHandshakeTimeOut());
}

TEST(ReplicationSrvSettings, SavedSettingsReadBackFromTheStateFolderOnly)
{
    TPrivateFolder state;
    // Two levels that do not exist yet: Save has to make them, or the file check below fails.
    const std::string folder = state / "instance/state";
    TReplicationSrvSettings written;
    written.SetPort(31007);
    written.SetObServerFolder("/srv/practice");
    written.SetLogDatabase(true);
    written.SetMinLogLevel(3);
    written.SetAddress("192.0.2.4");
    written.Save(folder);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(folder) / "OrbentaServer.dat"));

    TReplicationSrvSettings read;
    read.Load(folder);
    EXPECT_EQ(31007, read.GetPort());
    EXPECT_EQ("/srv/practice", read.GetObServerFolder());
    EXPECT_TRUE(read.GetLogDatabase());
    EXPECT_EQ(3, read.GetMinLogLevel());
    EXPECT_EQ("192.0.2.4", read.GetAddress());
    // Never set above, so the default has to survive the round trip beside the changed values.
    EXPECT_EQ(60000, read.GetReadTimeOut());
}

TEST(ReplicationSrvSettings, ADamagedFileIsAnErrorNamingItAndStaysAsItWas)
{
    TPrivateFolder state;
    // The length is given because the second byte is zero: built from the literal alone, the
    // string would end there and hold 1 byte instead of 9.
    const std::string damaged("\x0b\x00garbage", 9);
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before Load opens it.
    std::ofstream(state / "OrbentaServer.dat", std::ios::binary) << damaged;
    TReplicationSrvSettings settings;
    try {
        settings.Load(state.Path());
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(std::string::npos, e.Message.find(state / "OrbentaServer.dat")) << e.Message;
    }
    // Read back in binary and compared whole: a failed Load must neither rewrite the file with
    // defaults nor remove it.
    std::ifstream in(state / "OrbentaServer.dat", std::ios::binary);
    EXPECT_EQ(damaged, std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST(ReplicationSrvSettings, InstanceNames)
{
    EXPECT_EQ("ObReplicationServer", ServerSettingsName(""));
    // The underscore comes only with a name; the empty instance name above gives the bare base
    // name.
    EXPECT_EQ("ObReplicationServer_Main", ServerSettingsName("Main"));
}

TEST(ObSharedFolderMgr, PathsAndLinksOfTheStorageSettingsFile)
{
    TPrivateFolder root;
    TObSharedFolderMgr manager;
    // With no folder set the path is empty, not "/Config/StorageEngine.ini", which would point at
    // the root of the file system.
    EXPECT_EQ("", manager.GetStorageIniPath());
    TObSharedFolderLinks links;
    // A value left from before shows that ReadLinks clears the entry even when there is no folder
    // to read from.
    links.DentistImgPth = "stale";
    manager.ReadLinks(links);
    EXPECT_EQ("", links.DentistImgPth);
    // EXPECT_THROW checks only the type, so the inner handler compares the message and throws the
    // same exception on for the outer check.
    EXPECT_THROW(
        {
            try {
                manager.WriteLinks(links);
            } catch (const Exception& e) {
                EXPECT_EQ("Shared folder not set", e.Message);
                throw;
            }
        },
        Exception);

    const std::string shared = root / "Shared";
    manager.SetFolder(shared);
    EXPECT_TRUE(std::filesystem::is_directory(shared));
    EXPECT_EQ(shared + "/Config", manager.GetConfigFolder());
    EXPECT_EQ(shared + "/Config/StorageEngine.ini", manager.GetStorageIniPath());

    // A missing file reads as empty entries and is not made by reading.
    manager.ReadLinks(links);
    EXPECT_EQ("", links.DentistImgPth);
    EXPECT_FALSE(std::filesystem::exists(manager.GetStorageIniPath()));

    // Filled by position: alias, lock path, implant path, image path. Four different values make a
    // mix-up of two fields show in the checks below.
    links = {"alias", "/srv/lock", "/srv/implants", "/srv/images"};
    manager.WriteLinks(links);
    // Reads the file without the manager to pin the section and key names; a write and read
    // through the manager alone would still agree if both used a wrong key.
    TIniFileStorage storage(manager.GetStorageIniPath(), false, false);
    EXPECT_EQ("/srv/images", storage.ReadString("Dbase", "DentistImgPth", ""));
    EXPECT_EQ("/srv/implants", storage.ReadString("ImplantSettings", "LastFilePath", ""));
    TObSharedFolderLinks read;
    manager.ReadLinks(read);
    EXPECT_EQ("alias", read.DentistFDbAlias);
    EXPECT_EQ("/srv/lock", read.LockDbPath);
    EXPECT_EQ("/srv/implants", read.LastFilePath);
    EXPECT_EQ("/srv/images", read.DentistImgPth);
}

TEST(ObSharedFolderMgr, AFolderThatCannotBeMadeFailsWithTheReason)
{
    TPrivateFolder root;
    // A plain file where a parent folder is needed makes creation fail for root too, which a
    // folder without write permission would not.
    std::ofstream(root / "file") << "x";
    TObSharedFolderMgr manager;
    try {
        manager.SetFolder(root / "file/Shared");
        FAIL() << "no error";
    } catch (const Exception& e) {
        // rfind from position 0 can match only at the start, so this tests the prefix; the reason
        // after it is left open.
        EXPECT_EQ(0u, e.Message.rfind("Could not create Orbenta shared folder: ", 0)) << e.Message;
        EXPECT_NE(std::string::npos, e.Message.find(root / "file/Shared"));
    }
    // The failed call must not leave the manager pointing at a folder that does not exist.
    EXPECT_EQ("", manager.Folder());
}

}  // namespace
}  // namespace orbenta
