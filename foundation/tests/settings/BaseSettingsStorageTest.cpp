#include "foundation/settings/BaseSettingsStorage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "foundation/settings/IniFileStorage.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/tests/TestSupport.h"

namespace orbenta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::Lines;
using testing_support::Sections;

TEST(DummyStorageTest, HandsBackDefaultsAndHoldsNothing)
{
    IntfPtr<ISettingsStorage> storage = MakeIntf<TDummyStorage>();
    storage->WriteString("S", "k", "v");
    storage->WriteInteger("S", "i", 1);
    storage->WriteFloat("S", "f", 1);
    storage->WriteBool("S", "b", true);
    EXPECT_EQ("d", storage->ReadString("S", "k", "d"));
    EXPECT_EQ(-5, storage->ReadInteger("S", "i", -5));
    EXPECT_EQ(2.5, storage->ReadFloat("S", "f", 2.5));
    EXPECT_FALSE(storage->ReadBool("S", "b", false));
    EXPECT_FALSE(storage->ValueExists("S", "k"));

    TStringList list;
    list.Add("stale");
    storage->ReadSection("S", list);
    EXPECT_EQ(0, list.Count());
    list.Add("stale");
    storage->ReadSectionValues("S", list);
    EXPECT_EQ(0, list.Count());
    list.Add("stale");
    storage->ReadSections(list);
    EXPECT_EQ(0, list.Count());
    storage->EraseSection("S");
    storage->DeleteKey("S", "k");

    IntfPtr<ISettingsStorage> sub = storage->GetSubSettings("x");
    ASSERT_TRUE(sub);
    EXPECT_NE(sub, storage);
    EXPECT_EQ("d", sub->ReadString("S", "k", "d"));
}

TEST(CopyFromTest, ReplacesTheSourcesSectionsAndKeepsTheOthers)
{
    auto source = MakeIntf<TMemStorage>();
    source->WriteString("Shared", "b", "source b");
    source->WriteString("Shared", "a", "source a=with equals");
    source->WriteString("SourceOnly", "k", "v");
    source->GetSubSettings("Sub")->WriteString("S", "k", "v");

    auto target = MakeIntf<TMemStorage>();
    target->WriteString("Shared", "a", "old a");
    target->WriteString("Shared", "c", "old c");
    target->WriteString("Shared", "d", "old d");
    target->WriteString("TargetOnly", "k", "kept");

    target->CopyFrom(*source);
    EXPECT_THAT(Lines(*target, "Shared"), ElementsAre("b=source b", "a=source a=with equals"));
    EXPECT_THAT(Lines(*target, "SourceOnly"), ElementsAre("k=v"));
    EXPECT_THAT(Lines(*target, "TargetOnly"), ElementsAre("k=kept"));
    // Sub-storages are not copied.
    EXPECT_THAT(Sections(*target->GetSubSettings("Sub")), IsEmpty());
}

TEST(CopyFromTest, CopyingAStorageIntoItselfKeepsIt)
{
    auto storage = MakeIntf<TMemStorage>();
    storage->WriteString("S", "a", "1");
    storage->WriteString("S", "b", "2");
    storage->CopyFrom(*storage);
    EXPECT_THAT(Lines(*storage, "S"), ElementsAre("a=1", "b=2"));
}

TEST(CopyFromTest, CopiesBetweenKindsOfStorage)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ob-copyfrom-" + std::to_string(::getpid()) + ".ini");
    std::filesystem::remove(file);
    {
        auto memory = MakeIntf<TMemStorage>();
        memory->WriteString("Db", "Path", "/srv/db");
        memory->WriteInteger("Db", "Port", 3050);
        memory->WriteString("Link", "Exe", "/opt/v");

        IntfPtr<ISettingsStorage> ini = MakeIntf<TIniFileStorage>(file.string(), false, false);
        ini->WriteString("Db", "Stale", "x");
        ini->CopyFrom(*memory);
        EXPECT_THAT(Lines(*ini, "Db"), ElementsAre("Path=/srv/db", "Port=3050"));

        auto back = MakeIntf<TMemStorage>();
        back->CopyFrom(*ini);
        EXPECT_THAT(Sections(*back), ElementsAre("Db", "Link"));
        EXPECT_EQ(3050, back->ReadInteger("Db", "Port", 0));
        EXPECT_EQ("/opt/v", back->ReadString("Link", "Exe", ""));

        // Nothing to copy from a dummy storage.
        IntfPtr<ISettingsStorage> dummy = MakeIntf<TDummyStorage>();
        back->CopyFrom(*dummy);
        EXPECT_THAT(Sections(*back), ElementsAre("Db", "Link"));
    }
    std::filesystem::remove(file);
}

TEST(BaseSettingsStorageTest, AnswersForItsInterfaceOnly)
{
    IntfPtr<ISettingsStorage> storage = MakeIntf<TDummyStorage>();
    EXPECT_TRUE(Supports<ISettingsStorage>(storage));
    EXPECT_FALSE(Supports<IMemStorageXml>(storage));
    EXPECT_FALSE(Supports<IMemStorageStream>(storage));
}

}  // namespace
}  // namespace orbenta
