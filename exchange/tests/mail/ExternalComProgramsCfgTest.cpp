// The Exquise link settings in their files: the workstation's in the program ini, the central ones
// in the shared configuration folder, which take over the workstation's once.
#include <gtest/gtest.h>

#include <string>

#include "exchange/export/ExternalComProgramsCfg.h"
#include "exchange/tests/mail/MailSettingsFixture.h"

namespace orbenta::mail_test {
namespace {

// Checks that the link's settings survive a save and a load, and that the central ones copy the
// workstation's a single time. The takeover test relies on its order: a load without migration
// comes first, while the central section is still absent, then the migrating load, then a change
// on the workstation that must not reach the central copy.
TEST_F(MailFilesTest, TheExquiseLinkIsOffWithoutAFolderUntilStored)
{
    TLocalExternalComProgramsCfg local;
    bool found = true;
    local.LoadFromStorage(found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(local.ExtMailEnabled);
    EXPECT_EQ("", local.DataFolder);
    local.ExtMailEnabled = true;
    local.DataFolder = "/srv/exquise/data";
    local.SaveToStorage();
    const TMemIniFile stored(settings.ProgramIni());
    EXPECT_EQ("1", stored.ReadString("ExquiseLink", "ExtMailEnabled", ""));
    EXPECT_EQ("/srv/exquise/data", stored.ReadString("ExquiseLink", "DataFolder", ""));
    TLocalExternalComProgramsCfg again;
    // found is still false from the first load, so this call has to set it; that first call, in
    // turn, had to clear a true.
    again.LoadFromStorage(found);
    EXPECT_TRUE(found);
    EXPECT_TRUE(again.ExtMailEnabled);
    EXPECT_EQ("/srv/exquise/data", again.DataFolder);
}

TEST_F(MailFilesTest, CentralExquiseSettingsTakeOverTheWorkstationsOnce)
{
    TLocalExternalComProgramsCfg local;
    local.ExtMailEnabled = true;
    local.DataFolder = "/srv/exquise/data";
    local.SaveToStorage();

    const std::unique_ptr<TExternalComProgramsCfg> withoutMigration = CreateExternalComProgramsCfg(true);
    // Must come before the migrating load below, which creates the ExquiseLink section whose
    // absence is checked here.
    withoutMigration->Load(false);
    EXPECT_TRUE(withoutMigration->IsCentral());
    EXPECT_FALSE(withoutMigration->ExtMailEnabled);
    EXPECT_FALSE(TMemIniFile(settings.ConfigFile("CommonSettings.ini")).SectionExists("ExquiseLink"));

    TCentralExternalComProgramsCfg central;
    central.Load(true);
    EXPECT_TRUE(central.ExtMailEnabled);
    EXPECT_EQ("/srv/exquise/data", central.DataFolder);
    // Read from the file itself: the takeover has to be stored and not just held in the central
    // object.
    EXPECT_EQ("/srv/exquise/data",
              TMemIniFile(settings.ConfigFile("CommonSettings.ini")).ReadString("ExquiseLink", "DataFolder", ""));

    // Later changes of the workstation stay its own.
    local.DataFolder = "/home/anna/exquise";
    local.SaveToStorage();
    TCentralExternalComProgramsCfg later;
    // Asks for migration again; the section already exists, so the folder taken over first stays.
    later.Load(true);
    EXPECT_EQ("/srv/exquise/data", later.DataFolder);
    // The factory's argument picks the kind: false gives the workstation's settings, true above
    // gave the central ones.
    EXPECT_FALSE(CreateExternalComProgramsCfg(false)->IsCentral());
}

}  // namespace
}  // namespace orbenta::mail_test
