// The modality mappings in a device's settings: what is loaded from stored sections (duplicates,
// gaps, unreadable or oversized counts), what is written back, and the lookup by modality.
#include <gtest/gtest.h>

#include "foundation/values/PersistentValues.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyModalityMappings.h"
#include "plugins/driver_packages/common/SettingsStoragePersistentValues.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

// Checks the mapping list against settings held in memory, with no device or dialog involved.
// Store writes one numbered section, and the entry count is a separate value that a test writes
// itself, so the two can be made to disagree. Loaded reads the settings into a fresh list and
// returns modality and device pairs, which is enough to tell which of two duplicates was kept.
class TrophyModalityMappingsTest : public ::testing::Test {
protected:
    // The line fields are derived from the device: Store(1, "Pan", "D2") fills
    // ModalityMappings_dm1 with LineID "LD2" and LineName "Line of D2".
    void Store(int Index, const std::string& Modality, const std::string& Device)
    {
        const std::string section = "ModalityMappings_dm" + std::to_string(Index);
        storage_.WriteString(section, "Modality", Modality);
        storage_.WriteString(section, "SensorType", "IO");
        storage_.WriteString(section, "DeviceID", Device);
        storage_.WriteString(section, "LineID", "L" + Device);
        storage_.WriteString(section, "LineName", "Line of " + Device);
    }
    std::vector<std::string> Loaded()
    {
        TTrophyModalityMappings mappings;
        mappings.LoadMappings(storage_, "ModalityMappings");
        std::vector<std::string> items;
        for (int i = 0; i < mappings.Count(); ++i) items.push_back(mappings.Item(i).Modality + ":" + mappings.Item(i).DeviceId);
        return items;
    }

    // Must stay declared before storage_, which is built from its raw pointer: members are
    // initialized in this order and destroyed in reverse.
    IntfPtr<IPersistentValues> root_ = TPersistentValues::Create("settings");
    ObDrvAcqBase::THvxSettingsStoragePersistentValues storage_{root_.get()};
};

TEST_F(TrophyModalityMappingsTest, LoadingKeepsTheFirstOfEachModalityAndDropsEmptySections)
{
    Store(0, "Pan", "D1");
    // Differs from section 0 in letter case only and so counts as a duplicate.
    Store(1, "pan", "D2");
    Store(3, "Ceph", "D4");
    // The count covers indices 0 to 3. Loading has to go on past the gap at 2 to reach Ceph.
    storage_.WriteInteger("ModalityMappings", "DevMappingCnt", 4);
    EXPECT_EQ((std::vector<std::string>{"Pan:D1", "Ceph:D4"}), Loaded())
        << "the second Pan is dropped, the missing section 2 has no modality";
}

TEST_F(TrophyModalityMappingsTest, CountsThatCannotBeTrustedAreCut)
{
    Store(0, "Intra", "D1");
    Store(1, "Pan", "D2");
    struct TCase {
        std::string Count;
        std::vector<std::string> Expected;
    } cases[] = {
        {"2", {"Intra:D1", "Pan:D2"}},
        {"1", {"Intra:D1"}},
        {"2000000000", {"Intra:D1", "Pan:D2"}},
        {"-3", {}},
        {"many", {}},
    };
    // A count of 1 hides the existing second section, and 2000000000 still yields just the two
    // stored ones. A negative count and one that is not a number both load nothing.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Count);
        storage_.DeleteKey("ModalityMappings", "DevMappingCnt");
        // Written as text so that a value such as "many" can be stored at all.
        storage_.WriteString("ModalityMappings", "DevMappingCnt", c.Count);
        EXPECT_EQ(c.Expected, Loaded());
    }
}

TEST_F(TrophyModalityMappingsTest, SavedListReadsBackAndLeavesFormerSectionsBehindItsCount)
{
    Store(0, "Intra", "D1");
    Store(1, "Pan", "D2");
    Store(2, "Ceph", "D3");
    storage_.WriteInteger("ModalityMappings", "DevMappingCnt", 3);
    // Never loaded from the storage, so it holds Tomo alone, and saving replaces section 0 and
    // lowers the count from 3 to 1.
    TTrophyModalityMappings mappings;
    TTrophyModalityMapping& tomo = *mappings.FindMapping("Tomo", true);
    tomo.SensorType = "3D";
    tomo.DeviceId = "T1";
    tomo.LineId = "LT";
    tomo.LineName = "Tomo line";
    mappings.SaveMappings(storage_, "ModalityMappings");
    // The default of -1 tells a missing count from a stored one.
    EXPECT_EQ(1, storage_.ReadInteger("ModalityMappings", "DevMappingCnt", -1));
    EXPECT_EQ("Pan", storage_.ReadString("ModalityMappings_dm1", "Modality", "")) << "left in place";
    TTrophyModalityMappings loaded;
    loaded.LoadMappings(storage_, "ModalityMappings");
    // Sections 1 and 2 still exist, but the count of 1 keeps them from being loaded.
    ASSERT_EQ(1, loaded.Count());
    const TTrophyModalityMapping& item = loaded.Item(0);
    EXPECT_EQ((std::vector<std::string>{"Tomo", "3D", "T1", "LT", "Tomo line"}),
              (std::vector<std::string>{item.Modality, item.SensorType, item.DeviceId, item.LineId, item.LineName}));
}

TEST_F(TrophyModalityMappingsTest, LookupIgnoresLetterCaseAndAssignSkipsUnnamedMappings)
{
    TTrophyModalityMappings mappings;
    TTrophyModalityMapping* intra = mappings.FindMapping("Intra", true);
    // Compares pointers: asking to create under another letter case must return the existing entry
    // itself, not a second one.
    EXPECT_EQ(intra, mappings.FindMapping("intra", true));
    EXPECT_EQ(1, mappings.Count());
    EXPECT_EQ(nullptr, mappings.FindMapping("Pan"));
    EXPECT_EQ(1, mappings.Count()) << "a lookup without Create adds nothing";
    // Whatever this leaves in the source list, the copy must hold Intra alone.
    mappings.FindMapping("", true);
    TTrophyModalityMappings copy;
    copy.Assign(mappings);
    ASSERT_EQ(1, copy.Count());
    EXPECT_EQ("Intra", copy.Item(0).Modality);
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
