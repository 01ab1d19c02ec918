// The input form's tooth selection on the chart's entries: selecting by a text of codes and the
// two texts read back, for the image's position and for a module.
#include <gtest/gtest.h>

#include <memory>

#include "acquisition/ui/InformToothSelection.h"
#include "viewer/status/O3ToothStatus.h"

namespace orbenta {
namespace {

class InformToothSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 32; ++i) Add(teeth, std::to_string((i / 8 + 1) * 10 + i % 8 + 1));
        for (const char* code : {"bwR1", "bwR2", "bwL1", "bwL2"}) Add(teeth, code);
        for (const char* code : {"PAN", "CEPH", "OCCLU", "OCCLL", "TOMO", "PAS"}) Add(extra, code);
    }
    static void Add(TToothList& List, const std::string& Code)
    {
        auto tooth = std::make_unique<TTooth>(nullptr);
        tooth->Code = Code;
        List.Add(std::move(tooth));
    }
    std::string Selected() const
    {
        std::string codes;
        for (const TToothList* list : {&teeth, &extra})
            for (int i = 0; i < list->Count(); ++i)
                if (list->Items(i)->Selected) codes += list->Items(i)->Code + ";";
        return codes;
    }
    TToothList teeth;
    TToothList extra;
};

TEST_F(InformToothSelectionTest, SelectingByTextAndReadingBack)
{
    const struct {
        const char* Text;
        const char* Selected;
        const char* Current;
        const char* ImageText;   // SelectedToothText
        const char* ModuleText;  // the one position for a module
    } rows[] = {
        {"  11\t12  PAN", "11;12;PAN;", "11", "pan", "11"},
        {"12 11", "11;12;", "12", "11 12", "11"},
        {"BWR1 pan", "bwR1;PAN;", "bwR1", "pan", "bwR1"},
        {"99 x 48", "48;", "48", "48", "48"},
        {"ceph", "CEPH;", "CEPH", "ceph", "ceph"},
        {"", "", nullptr, "", ""},
        {"77 \t ", "", nullptr, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Text);
        // Something selected before is cleared first.
        teeth.Items(5)->Selected = true;
        TTooth* current = SelectTeethByText(teeth, extra, row.Text);
        EXPECT_EQ(row.Selected, Selected());
        if (row.Current == nullptr) {
            EXPECT_EQ(nullptr, current);
        } else {
            ASSERT_NE(nullptr, current);
            EXPECT_EQ(row.Current, current->Code);
            EXPECT_EQ(current, CurrentToothEntry(teeth, extra, current));
        }
        EXPECT_EQ(row.ImageText, SelectedToothText(teeth, extra));
        std::string module = "left over";
        EXPECT_EQ(current != nullptr, SelectedToothForModule(teeth, extra, module));
        EXPECT_EQ(row.ModuleText, module);
    }
}

TEST_F(InformToothSelectionTest, TheCurrentEntryWithoutAFocusedOne)
{
    teeth.Items(3)->Selected = true;
    extra.Items(0)->Selected = true;
    // A focused entry that is not selected does not count: the first selected tooth does.
    EXPECT_EQ(teeth.Items(3), CurrentToothEntry(teeth, extra, teeth.Items(0)));
    EXPECT_EQ(extra.Items(0), CurrentToothEntry(teeth, extra, extra.Items(0)));
    teeth.Items(3)->Selected = false;
    EXPECT_EQ(extra.Items(0), CurrentToothEntry(teeth, extra, nullptr));
    extra.Items(0)->Selected = false;
    EXPECT_EQ(nullptr, CurrentToothEntry(teeth, extra, nullptr));
}

}  // namespace
}  // namespace orbenta
