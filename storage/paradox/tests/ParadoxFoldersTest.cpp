// The settings of the Paradox backend in their sections, and the image-data tables of a database
// folder: counted to the nearest ten (halves to the even ten) and named in hundreds up to 30.
#include "storage/paradox/ParadoxFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/settings/MemStorage.h"
#include "platform/rtl/Format.h"
#include "platform/tests/TestSupport.h"
#include "storage/paradox/ParadoxSettings.h"

namespace orbenta {
namespace {

// Each case builds a folder of numbered table files, counts it, then names a table with that
// count. The count picks the naming style: at 30, table 29 becomes ob2900, while at 40, table 35
// becomes ob0035.
TEST(ParadoxFoldersTest, ImageTablesAreCountedToTheNearestTenAndNamedByTheCount)
{
    struct Case {
        int Files;
        int Counted;
        int Table;
        std::string Name;
    };
    // 35 is halfway between 30 and 40 and goes up to 40, while 45 goes down to 40 and 25 down to
    // 20. The cases at 25 and 45 also catch a single stray file, since 26 would round to 30 and 46
    // to 50.
    for (const Case& c : std::vector<Case>{{30, 30, 7, "ob0700"},
                                           {40, 40, 7, "ob0007"},
                                           {34, 30, 29, "ob2900"},
                                           {35, 40, 35, "ob0035"},
                                           {45, 40, 0, "ob0000"},
                                           {25, 20, 3, "ob0300"},
                                           {0, 0, 0, "ob0000"}}) {
        SCOPED_TRACE(c.Files);
        // A new folder per case keeps the files of the previous case out of the count.
        testing_support::TTempFolder temp{"paradox-count"};
        // Even numbers get upper-case names and odd ones lower-case, so matching must ignore case.
        // With 35 files, counting just the 18 upper-case ones would give 20 instead of 40.
        for (int i = 0; i < c.Files; ++i) temp.WriteFile(Format(i % 2 ? "ob%0.4d.db" : "OB%0.4d.DB", i), "");
        // Neither the clinics nor the patients table, nor the companion files of a table, count.
        for (const char* other : {"obdent.DB", "obpat.db", "ob0000.px", "ob0000.mb", "ob0001.txt", "xb0001.db"}) temp.WriteFile(other, "");
        const int counted = CountParadoxImageTables(temp.Path().string());
        EXPECT_EQ(counted, c.Counted);
        EXPECT_EQ(MakeParadoxTableName(c.Table, counted), c.Name);
        EXPECT_EQ(MakeParadoxTableName(c.Table, counted, false), c.Name + ".db");
    }
    // A folder that does not exist counts as empty and does not raise.
    EXPECT_EQ(CountParadoxImageTables("/nonexistent-folder-of-the-test"), 0);
}

TEST(ParadoxSettingsTest, EachClassKeepsItsKeysInItsSectionAndNeverTheExclusiveFlag)
{
    TMemStorage storage;
    auto plain = TObjectSettings::Create<TParadoxSettings>(nullptr);
    EXPECT_EQ(plain->DbPath, "");
    EXPECT_EQ(plain->NetPath, "");
    plain->DbPath = "/srv/archive";
    plain->NetPath = "/srv/net";
    // Set before saving, so that the check for a missing Exclusive key below means something.
    plain->Exclusive = true;
    plain->SaveToStorage(storage);
    auto own = TObjectSettings::Create<TObParadoxSettings>(nullptr);
    EXPECT_FALSE(own->IsV4Db);
    own->DbPath = "/srv/own";
    own->IsV4Db = true;
    own->SaveToStorage(storage);

    EXPECT_EQ(storage.ReadString("DbParadox", "DbPath", "?"), "/srv/archive");
    EXPECT_EQ(storage.ReadString("DbParadox", "NetPath", "?"), "/srv/net");
    EXPECT_EQ(storage.ReadString("ObDbParadox", "DbPath", "?"), "/srv/own");
    EXPECT_TRUE(storage.ReadBool("ObDbParadox", "IsV4Db", false));
    // The default "none" comes back just when the key was not written.
    EXPECT_EQ(storage.ReadString("DbParadox", "Exclusive", "none"), "none");
    EXPECT_EQ(storage.ReadString("DbParadox", "IsV4Db", "none"), "none");

    auto back = TObjectSettings::Create<TObParadoxSettings>(nullptr);
    // Starts as true so that loading has to reset it, not merely leave it alone.
    back->Exclusive = true;
    back->LoadFromStorage(storage);
    EXPECT_EQ(back->DbPath, "/srv/own");
    EXPECT_EQ(back->NetPath, "");
    EXPECT_TRUE(back->IsV4Db);
    EXPECT_FALSE(back->Exclusive) << "false after loading";
    EXPECT_EQ(back->GetDisplayText(), "/srv/own");
    auto plainBack = TObjectSettings::Create<TParadoxSettings>(nullptr);
    plainBack->LoadFromStorage(storage);
    EXPECT_EQ(plainBack->NetPath, "/srv/net");
}

}  // namespace
}  // namespace orbenta
