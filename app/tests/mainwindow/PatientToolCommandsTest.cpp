// The patient and image tools and the view switches: what each command asks of the window, in
// order, under the conditions that decide it.
#include "app/mainwindow/PatientToolCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace orbenta {
namespace {

// Stands in for the window: methods that act append a line of text to Calls, while the plain
// queries answer from the flags and leave no trace. An expected list therefore shows what a
// command did, not which conditions it asked about.
class TFakeToolHost final : public IPatientToolHost {
public:
    // The defaults describe a window where nothing stands in the way, so a case's Setup changes
    // just the flag it is about.
    bool Separated = false;
    bool CoreAllows = true;
    bool MoveOpen = false;
    bool CanMove = true;
    std::vector<std::string> Calls;

    bool DefaultBWSeperated() const override { return Separated; }
    void SearchBitewings(int32_t Options) override { Calls.push_back("bitewings " + std::to_string(Options)); }
    bool CoreAllowsOpeningPatients() const override { return CoreAllows; }
    void RunFindImagesDialog() override { Calls.push_back("find images"); }
    bool MoveFormOpen() const override { return MoveOpen; }
    void CloseMoveForm() override {
        Calls.push_back("close move form");
        // The flag follows the form, so a query made after the close gets the new state;
        // ShowMoveForm does the same the other way round.
        MoveOpen = false;
    }
    bool StartMovingImages() override {
        // Recorded before the answer is given, so a refused move still leaves "start moving" in
        // the list, followed by "checked 0" and no "show move form".
        Calls.push_back("start moving");
        return CanMove;
    }
    void ShowMoveForm() override {
        Calls.push_back("show move form");
        MoveOpen = true;
    }
    void SetMoveToPatientChecked(bool Checked) override { Calls.push_back(std::string("checked ") + (Checked ? "1" : "0")); }
    void RunUserProgram(int32_t Position, TExtensionContext Context) override {
        // Position counts from zero after the separator: item 10 with the separator at 7 arrives
        // as 10 - 7 - 1 = 2, and item 7, the separator's own place, must run nothing.
        Calls.push_back("program " + std::to_string(Position) +
                        (Context == TExtensionContext::MainWindow ? " main" : " photo list"));
    }
    void SetToolButtonCaptions(bool On) override { Calls.push_back(std::string("captions ") + (On ? "1" : "0")); }
    void ArrangeToolBars() override { Calls.push_back("arrange"); }
    void PatientCommandsChanged() override { Calls.push_back("patient commands"); }
    void ReloadWorkstationPanel() override { Calls.push_back("reload panel"); }
    void SetWorkstationPanelVisible(bool Visible) override { Calls.push_back(std::string("panel ") + (Visible ? "1" : "0")); }
    void WriteBoolSetting(const std::string& Key, bool Value) override {
        // The key is part of the text, so a value stored under another name fails the case as
        // well.
        Calls.push_back(Key + "=" + (Value ? "1" : "0"));
    }
};

TEST(PatientToolCommandsTest, EachCommandAsksTheWindowInOrder) {
    using TCalls = std::vector<std::string>;
    struct TCase {
        const char* Name;
        std::function<void(TFakeToolHost&)> Setup;
        std::function<void(TPatientToolCommands&)> Run;
        // The full list in order; an empty one means that no recorded method may be called.
        TCalls Expected;
    };
    // Showing the panel expects the reload before it becomes visible, while hiding it expects no
    // reload at all.
    const TCase Cases[] = {
        {"bitewings together", [](TFakeToolHost&) {}, [](auto& C) { C.BitewingStatusClick(); }, {"bitewings 0"}},
        {"bitewings separated", [](TFakeToolHost& H) { H.Separated = true; }, [](auto& C) { C.BitewingStatusClick(); },
         {"bitewings 32"}},
        {"find images", [](TFakeToolHost&) {}, [](auto& C) { C.SearchImagesClick(); }, {"find images"}},
        {"find images refused", [](TFakeToolHost& H) { H.CoreAllows = false; }, [](auto& C) { C.SearchImagesClick(); }, {}},
        {"move starts", [](TFakeToolHost&) {}, [](auto& C) { C.MoveToPatientClick(); },
         {"start moving", "show move form", "checked 1"}},
        {"move refused", [](TFakeToolHost& H) { H.CanMove = false; }, [](auto& C) { C.MoveToPatientClick(); },
         {"start moving", "checked 0"}},
        {"move form closes", [](TFakeToolHost& H) { H.MoveOpen = true; }, [](auto& C) { C.MoveToPatientClick(); },
         {"close move form", "checked 0"}},
        {"first extension", [](TFakeToolHost&) {}, [](auto& C) { C.ExtensionItemClick(8, 7); }, {"program 0 main"}},
        {"third extension", [](TFakeToolHost&) {}, [](auto& C) { C.ExtensionItemClick(10, 7); }, {"program 2 main"}},
        {"item before the separator", [](TFakeToolHost&) {}, [](auto& C) { C.ExtensionItemClick(7, 7); }, {}},
        {"photo list tool", [](TFakeToolHost&) {}, [](auto& C) { C.PhotoListToolItemClick(1); }, {"program 1 photo list"}},
        {"captions on", [](TFakeToolHost&) {}, [](auto& C) { C.TextOnIconsClick(true); },
         {"captions 1", "arrange", "TextOnIcons=1"}},
        {"profiles", [](TFakeToolHost&) {}, [](auto& C) { C.ViewImageAreaProfilesClick(false); },
         {"ViewImageAreaProfiles=0", "patient commands"}},
        {"panel shown", [](TFakeToolHost&) {}, [](auto& C) { C.ShowWsToolBarClick(true); },
         {"reload panel", "panel 1", "WorkstationsVisible=1"}},
        {"panel hidden", [](TFakeToolHost&) {}, [](auto& C) { C.ShowWsToolBarClick(false); },
         {"panel 0", "WorkstationsVisible=0"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A new host for each case keeps calls and flags from leaking into the next one.
        TFakeToolHost Host;
        // Runs before the commands object exists, so the conditions already hold when it is
        // constructed.
        C.Setup(Host);
        TPatientToolCommands Commands(Host);
        C.Run(Commands);
        // Compares whole vectors, so an extra, missing or swapped call fails.
        EXPECT_EQ(C.Expected, Host.Calls);
    }
}

}  // namespace
}  // namespace orbenta
