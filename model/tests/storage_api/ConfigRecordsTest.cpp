#include "model/storage_api/ConfigRecords.h"

#include <gtest/gtest.h>

#include "model/storage_api/ObMemIniFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

TEST(ConfigRecordsTest, DeviceCategoryNames)
{
    using enum TXrayDeviceCategory;
    struct Case {
        TXrayDeviceCategory category;
        int32_t number;
        const char* name;
    };
    for (const Case& c : {Case{dtIntraOral, -1, "dtIntraOral"}, Case{dtIntraOral, 0, "dtIntraOral0"},
                          Case{dtIntraOral, 3, "dtIntraOral3"}, Case{dtPan, 3, "dtPan"}, Case{dtCeph, -1, "dtCeph"},
                          Case{dtTmj, 0, "dtTmj"}, Case{dtTomo, 0, "dtTomo"}, Case{dtOcclusal, 0, "dtOcclusal"},
                          Case{dtColor, 0, "dtColor"}, Case{dtDoc, 1, "dtDoc"},
                          Case{static_cast<TXrayDeviceCategory>(8), 0, ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, XrayDeviceCategoryName(c.category, c.number));
    }
}

const char* const DeviceSettings =
    "[Settings]\r\nInstanceID=5\r\nPort=COM1\r\n"
    "[5_Sensor]\r\nGain=2\r\n"
    "[5_Camera]\r\nMode=x\r\n"
    "[55_Other]\r\nKeep=1\r\n"
    "[Common]\r\nRef=[5_Sensor]\r\n";

std::string SectionValue(const std::string& settings, const std::string& section, const std::string& key)
{
    TObMemIniFile ini;
    ini.SetText(settings);
    return ini.ReadString(section, key, "<missing>");
}

TEST(ConfigRecordsTest, InstanceSectionsFollowTheConnectionId)
{
    TDbDeviceConnection device;
    device.SetConnectionID(7);
    device.SetSettings(DeviceSettings);
    const std::string& s = device.Settings();
    EXPECT_EQ("7", SectionValue(s, "Settings", "InstanceID"));
    EXPECT_EQ("COM1", SectionValue(s, "Settings", "Port"));
    EXPECT_EQ("2", SectionValue(s, "7_Sensor", "Gain"));
    EXPECT_EQ("x", SectionValue(s, "7_Camera", "Mode"));
    EXPECT_EQ("<missing>", SectionValue(s, "5_Sensor", "Gain"));
    EXPECT_EQ("1", SectionValue(s, "55_Other", "Keep"));         // another number's sections stay
    EXPECT_EQ("[5_Sensor]", SectionValue(s, "Common", "Ref"));  // values are not section names

    // Changing the id renames again; setting the same id changes nothing.
    device.SetConnectionID(9);
    EXPECT_EQ("9", SectionValue(device.Settings(), "Settings", "InstanceID"));
    EXPECT_EQ("2", SectionValue(device.Settings(), "9_Sensor", "Gain"));
    const std::string before = device.Settings();
    device.SetConnectionID(9);
    EXPECT_EQ(before, device.Settings());
}

TEST(ConfigRecordsTest, RenumberingChangesOnlyTheInstanceLines)
{
    // Empty values, comments, unsorted sections, blanks and both kinds of line break are the
    // device's own text: only the InstanceID value and the section headers of number 5 change.
    const std::string before =
        "; written by the driver\r\n"
        "[Settings]\r\n"
        "Port=\r\n"
        " InstanceID = 5\r\n"
        "; InstanceID=5 (a comment, not a key)\r\n"
        "[5_Sensor]\n"
        "Gain=2\n"
        "Empty=\n"
        "[Common]\r\n"
        "Ref=[5_Sensor]\r\n"
        "[ 5_Camera ]\r\n"
        "Mode=x";
    const std::string after =
        "; written by the driver\r\n"
        "[Settings]\r\n"
        "Port=\r\n"
        " InstanceID =12\r\n"
        "; InstanceID=5 (a comment, not a key)\r\n"
        "[12_Sensor]\n"
        "Gain=2\n"
        "Empty=\n"
        "[Common]\r\n"
        "Ref=[5_Sensor]\r\n"
        "[ 12_Camera ]\r\n"
        "Mode=x";
    TDbDeviceConnection device;
    device.SetConnectionID(12);
    device.SetSettings(before);
    EXPECT_EQ(after, device.Settings());
    // And back: the rename is its own inverse.
    device.SetConnectionID(5);
    EXPECT_EQ(StringReplace(before, " InstanceID = 5", " InstanceID =5"), device.Settings());
}

TEST(ConfigRecordsTest, InstanceSynchronisationLeavesOtherSettingsAsTheyAre)
{
    struct Case {
        const char* name;
        const char* settings;
    };
    const Case cases[] = {
        {"same id", "[Settings]\r\nInstanceID=5\r\n[5_Sensor]\r\nGain=2\r\n"},
        {"no instance id", "; comment\r\n[Settings]\r\nPort=1\r\n[5_Sensor]\r\nGain=2\r\n"},
        {"non-numeric id", "[Settings]\r\nInstanceID=five\r\n[5_Sensor]\r\nGain=2\r\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDbDeviceConnection device;
        device.SetConnectionID(5);
        device.SetSettings(c.settings);
        EXPECT_EQ(c.settings, device.Settings());
    }
}

TEST(ConfigRecordsTest, AssignFromConfigCopiesTheFields)
{
    TDbDeviceConnection config;
    config.SetLocationID("loc");
    config.SetConnectionID(3);
    config.SetSettings("[Settings]\r\nInstanceID=3\r\n");
    config.ModuleName = "Mx";
    config.DeviceID = "dev";
    config.Description = "desc";
    TDbDeviceConnection copy;
    copy.AssignFromConfig(config);
    EXPECT_EQ("loc", copy.LocationID());
    EXPECT_EQ(3, copy.ConnectionID());
    EXPECT_EQ(config.Settings(), copy.Settings());
    EXPECT_EQ("Mx", copy.ModuleName);
    EXPECT_EQ("dev", copy.DeviceID);
    EXPECT_EQ("desc", copy.Description);

    TDbAssignment assignment;
    TDbAssignment source;
    source.AssignmentID = 4;
    source.ButtonSetID = 2;
    source.UserName = "Jörg";
    source.GroupID = "g";
    assignment.AssignFromConfig(&source);
    EXPECT_EQ(4, assignment.AssignmentID);
    EXPECT_EQ("Jörg", assignment.UserName);
    EXPECT_EQ("g", assignment.GroupID);
    assignment.Clear();
    EXPECT_EQ(0, assignment.AssignmentID);
    EXPECT_EQ(0, assignment.ButtonSetID);
    EXPECT_EQ("", assignment.UserName);
    EXPECT_EQ("", assignment.GroupID);
}

TEST(ConfigRecordsTest, ButtonSetsAndPrinterProfiles)
{
    TDbButtonSets sets;
    std::unique_ptr<TDbButtonSet> set = sets.CreateItem();
    set->ButtonSetID = 2;
    set->Description = "two";
    set->Buttons = {1, 2, 3, 4};
    TDbButtonSet* kept = set.get();
    sets.Add(std::move(set));
    sets.Add(sets.CreateItem());
    TDbButtonSet copy;
    copy.Assign(*kept);
    EXPECT_EQ((std::array<int32_t, 4>{1, 2, 3, 4}), copy.Buttons);
    kept->Clear();
    EXPECT_EQ((std::array<int32_t, 4>{0, 0, 0, 0}), kept->Buttons);
    EXPECT_EQ(0, kept->ButtonSetID);
    EXPECT_EQ("", kept->Description);
    sets.Remove(kept);
    EXPECT_EQ(1, sets.GetCount());
    EXPECT_THROW(sets.GetItem(1), EListError);

    TDbPrinterProfile profile;
    profile.AddItem(std::make_unique<TDbPrinterProfileItem>());
    profile.AddItem(std::make_unique<TDbPrinterProfileItem>());
    profile.GetItem(1).Caption = "slot";
    EXPECT_EQ(2, profile.GetItemCount());
    EXPECT_EQ("slot", profile.GetItem(1).Caption);
    profile.ClearItems();
    EXPECT_EQ(0, profile.GetItemCount());
    profile.AddItem(std::make_unique<TDbPrinterProfileItem>());  // freed with the profile
}

}  // namespace
}  // namespace orbenta
