// Saving and deleting the named compare views of a patient.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/mainwindow/SavedViewRules.h"

namespace orbenta {
namespace {

TImgViewRecord Layout(uint8_t Split, const std::string& FirstImage)
{
    TImgViewRecord record;
    record.SplitType = Split;
    record.ImageIds[0] = FirstImage;
    return record;
}

// A patient with the views "Front" (layout 1, v1) and "Side" (layout 2, v2), the given one current.
void Prepare(TPatientData& Patient, int32_t Current)
{
    Patient.SavedViews.Clear();
    for (const auto& [name, split, image] : {std::tuple{"Front", 1, "v1"}, std::tuple{"Side", 2, "v2"}}) {
        ISavedImgView* view = Patient.SavedViews.Add();
        view->SetName(name);
        view->SetViewData(Layout(static_cast<uint8_t>(split), image));
    }
    Patient.LastViewIx = Current;
}

std::vector<std::string> Names(const TPatientData& Patient)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < Patient.SavedViews.Count(); ++i) names.push_back(Patient.SavedViews.Item(i).Name);
    return names;
}

TEST(SavedViewRules, SavingUnderANameOverwritesRegardlessOfCaseOrAppends)
{
    struct Case {
        const char* Name;
        TImgViewRecord Shown;
        int32_t Index;
        bool Added;
        bool Changed;
        int32_t Current;
        std::vector<std::string> Names;
    } const cases[] = {
        {"front", Layout(6, "v3"), 0, false, true, -1, {"Front", "Side"}},    // the stored name stays
        {"  SIDE ", Layout(6, "v3"), 1, false, true, -1, {"Front", "Side"}},  // blanks around do not count
        {"Side", Layout(2, "v2"), 1, false, false, -1, {"Front", "Side"}},    // the same layout again
        {" Back", Layout(6, "v3"), 2, true, true, 2, {"Front", "Side", "Back"}},  // new and current
        {"   ", Layout(6, "v3"), -1, false, false, -1, {"Front", "Side"}},    // no name saves nothing
        {"", Layout(6, "v3"), -1, false, false, -1, {"Front", "Side"}},
    };
    for (const Case& c : cases) {
        TPatientData patient;
        Prepare(patient, -1);
        const TSavedViewSave saved = SaveViewAs(patient, c.Name, c.Shown);
        EXPECT_EQ(c.Index, saved.Index) << c.Name;
        EXPECT_EQ(c.Added, saved.Added) << c.Name;
        EXPECT_EQ(c.Changed, saved.Changed) << c.Name;
        EXPECT_EQ(c.Current, patient.LastViewIx) << c.Name;
        EXPECT_EQ(c.Names, Names(patient)) << c.Name;
        if (c.Index >= 0) {
            EXPECT_EQ(c.Shown, patient.SavedViews.Item(c.Index).View) << c.Name;
        }
        // The other view keeps its layout.
        if (c.Index == 0) {
            EXPECT_EQ(Layout(2, "v2"), patient.SavedViews.Item(1).View);
        }
    }
}

TEST(SavedViewRules, DeletingKeepsTheCurrentViewWhereItCan)
{
    struct Case {
        const char* Name;
        int32_t CurrentBefore;
        int32_t Deleted;
        int32_t CurrentAfter;
        std::vector<std::string> Names;
    } const cases[] = {
        {"SIDE", 1, 1, 0, {"Front"}},            // the current last view goes: the one before it
        {"front", 1, 0, 0, {"Side"}},            // a view before the current one: it stays current
        {"Front", 0, 0, 0, {"Side"}},            // the current view goes: the next one takes its place
        {"Side", -1, 1, -1, {"Front"}},          // none current stays none
        {"Top", 1, -1, 1, {"Front", "Side"}},    // unknown names delete nothing
    };
    for (const Case& c : cases) {
        TPatientData patient;
        Prepare(patient, c.CurrentBefore);
        EXPECT_EQ(c.Deleted, DeleteSavedView(patient, c.Name)) << c.Name;
        EXPECT_EQ(c.CurrentAfter, patient.LastViewIx) << c.Name;
        EXPECT_EQ(c.Names, Names(patient)) << c.Name;
    }
    // Deleting the last view leaves none current.
    TPatientData patient;
    Prepare(patient, 1);
    DeleteSavedView(patient, "front");
    DeleteSavedView(patient, "side");
    EXPECT_EQ(0, patient.SavedViews.Count());
    EXPECT_EQ(-1, patient.LastViewIx);
}

}  // namespace
}  // namespace orbenta
