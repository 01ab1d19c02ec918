// The rules of the database settings dialog that hold apart from any window: the compression
// list items and their stored mode codes, and the workstation texts as the list cuts them.
#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "settings_ui/database/ConfigDbForm.h"
#include "settings_ui/database/WorkstationsViewFrame.h"

namespace orbenta {
namespace {

TEST(DatabaseSettingsRulesTest, CompressionItemsMapToTheirStoredCodesAndUnknownCodesShowNone)
{
    struct TCase {
        int32_t Code;
        int Item;
    };
    // Item 2 is "JPEG2000" and item 3 "ZIP": their codes are the other way round.
    for (const TCase& c : {TCase{0, 0}, TCase{1, 1}, TCase{2, 3}, TCase{3, 2}}) {
        EXPECT_EQ(c.Item, CompressionItemOfMode(c.Code)) << c.Code;
        EXPECT_EQ(c.Code, CompressionModeOfItem(c.Item)) << c.Item;
    }
    for (int32_t unknown : {-1, 4, 9999}) EXPECT_EQ(0, CompressionItemOfMode(unknown)) << unknown;
    for (int none : {-1, 4}) EXPECT_EQ(0, CompressionModeOfItem(none)) << none;
}

TEST(DatabaseSettingsRulesTest, WorkstationTextsAreCutToWholeCharacters)
{
    struct TCase {
        std::string Text;
        int Length;
        std::string Cut;
    };
    const std::string sixty(60, 'w');
    const TCase cases[] = {
        {sixty, WorkstationListNameLength, std::string(40, 'w')},
        {std::string(40, 'n'), WorkstationListNameLength, std::string(40, 'n')},
        {"", WorkstationListNameLength, ""},
        // Two-byte and four-byte characters count once each and are never split.
        {"Äußeres Büro", 3, "Äuß"},
        {"a\xF0\x9F\xA6\xB7" "bc", 2, "a\xF0\x9F\xA6\xB7"},
        {std::string(100, 'd'), WorkstationListDescriptionLength, std::string(80, 'd')},
    };
    for (const TCase& c : cases) {
        const std::string cut = CutWorkstationText(c.Text, c.Length);
        EXPECT_EQ(c.Cut, cut) << c.Text;
        EXPECT_LE(QString::fromStdString(cut).toStdU32String().size(), static_cast<size_t>(c.Length));
    }
}

}  // namespace
}  // namespace orbenta
