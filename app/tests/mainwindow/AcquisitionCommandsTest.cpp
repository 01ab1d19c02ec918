// The scan commands' choice of scanner definition, the dated document scan under its role
// function, the Image menu's scan entries, the video command, the folder-import mode and the lock
// display of the acquire buttons.
#include "app/mainwindow/AcquisitionCommands.h"

#include <gtest/gtest.h>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"

namespace orbenta {
namespace {

// Holds copies of the name and time rather than references, so a recorded scan can still be
// checked after its definition and scanner are gone.
struct TScanCall {
    std::string Definition;
    TDateTime When = 0;
};

// Appends to a list it does not own. The host owns that list, so the records outlive the scanner,
// and the host has to outlive any scanner it hands out.
class TFakeScanner final : public IScanManager {
public:
    explicit TFakeScanner(std::vector<TScanCall>& Calls) : calls_(Calls) {}
    void Scan(const TScannerDefinition& Definition, TDateTime When) override { calls_.push_back({Definition.Name, When}); }

private:
    std::vector<TScanCall>& calls_;
};

class TFakeAcquisitionHost final : public IAcquisitionCommandHost {
public:
    bool Open = true;
    std::vector<TScannerDefinition> Definitions;
    // Both role functions are granted by default; a test that needs a refusal replaces or clears
    // this list.
    std::vector<int32_t> Allowed{RoleFuncDocumentDate, RoleFuncImportMode};
    std::vector<int32_t> Asked;
    bool DateAnswer = true;
    // The half day matters: a date cut to whole days on its way to the scanner would no longer
    // equal this value.
    TDateTime EnteredDate = 40000.5;
    std::vector<std::string> Prompts;
    int ManagersCreated = 0;
    std::vector<TScanCall> Scans;
    bool UseTwain = false;
    int VideoForms = 0;
    std::vector<std::string> Writes;
    int ImportApplied = 0;
    // Non-owning pointers in the order of binding. Tests compare them for identity and never
    // dereference them, since a manager from an earlier loop pass may already be gone.
    std::vector<IScanManager*> Bound;
    std::vector<int32_t> XrayForms;

    bool PatientOpen() const override { return Open; }
    // Keeps the list's order, so an index counts within one usage. With the fixture's definitions,
    // image index 1 is "Photo", although it stands third in the whole list.
    std::vector<TScannerDefinition> ScannerDefinitions(int32_t Usage) const override {
        std::vector<TScannerDefinition> Result;
        for (const auto& D : Definitions)
            if (D.Usage == Usage) Result.push_back(D);
        return Result;
    }
    // Records the question before answering, so refused functions appear in Asked as well.
    bool IsFunctionAllowed(int32_t FuncId) override {
        Asked.push_back(FuncId);
        return std::find(Allowed.begin(), Allowed.end(), FuncId) != Allowed.end();
    }
    // A cancelled dialog leaves Value untouched and returns false, but the prompt is recorded in
    // both cases.
    bool InputDateTime(const std::string& Caption, TDateTime& Value) override {
        Prompts.push_back(Caption);
        if (DateAnswer) Value = EnteredDate;
        return DateAnswer;
    }
    // The count shows whether a manager is reused. Every scanner made here writes to the same
    // Scans list, so scans stay in order across managers.
    std::unique_ptr<IScanManager> CreateScanManager() override {
        ++ManagersCreated;
        return std::make_unique<TFakeScanner>(Scans);
    }
    void BindScanImages(IScanManager& Manager) override { Bound.push_back(&Manager); }
    void OpenXrayInputForm(int32_t Configuration) override { XrayForms.push_back(Configuration); }
    bool VideoUseTwain() const override { return UseTwain; }
    void OpenVideoForm() override { ++VideoForms; }
    // Shares one list with the import setting, which lets a test check the order of writes across
    // both settings.
    void WriteDocScanAskDate(bool Value) override { Writes.push_back(std::string("DocScanAskDate=") + (Value ? "1" : "0")); }
    void WriteImportFilesAutomatic(bool Value) override {
        Writes.push_back(std::string("ImportFilesAutomatic=") + (Value ? "1" : "0"));
    }
    void ApplyDirectImportSettings() override { ++ImportApplied; }
};

class AcquisitionCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::ActivateEnglishGlobTexts();
        // Images and documents alternate on purpose: an index applied to the unfiltered list would
        // pick the wrong entry. Document index 1 must give "Docs B", while the whole list has
        // "Docs A" at 1.
        host_.Definitions = {{"Flatbed", ScanUsageImages}, {"Docs A", ScanUsageDocuments},
                             {"Photo", ScanUsageImages},   {"Docs B", ScanUsageDocuments},
                             {"Slide", ScanUsageImages}};
    }
    TCoreTestDouble core_;
    TFakeAcquisitionHost host_;
};

TEST_F(AcquisitionCommandsTest, EachCommandScansWithTheDefinitionAtItsIndexAndUsage) {
    enum class TCommand { ScanItem, ScanMenu, DocScan, ScannerBtn, ScannerBtnWithMenu };
    struct TCase {
        TCommand Command;
        int32_t Index;
        bool Open;
        const char* Expected;  // nullptr: no scan
    };
    // The rows cover both ends of the index range: with three image definitions 2 is the last
    // valid index and 3 is one past it, and with two document definitions 2 is already too far.
    // The rows without a patient use valid indexes, so the closed patient alone stops the scan.
    const TCase Cases[] = {
        {TCommand::ScanItem, 0, true, "Flatbed"},
        {TCommand::ScannerBtn, 0, true, "Flatbed"},
        {TCommand::ScannerBtnWithMenu, 0, true, nullptr},
        {TCommand::ScanMenu, 0, true, "Flatbed"},
        {TCommand::ScanMenu, 1, true, "Photo"},
        {TCommand::ScanMenu, 2, true, "Slide"},
        {TCommand::ScanMenu, 3, true, nullptr},
        {TCommand::ScanMenu, -1, true, nullptr},
        {TCommand::DocScan, 0, true, "Docs A"},
        {TCommand::DocScan, 1, true, "Docs B"},
        {TCommand::DocScan, 2, true, nullptr},
        {TCommand::ScanItem, 0, false, nullptr},
        {TCommand::ScanMenu, 1, false, nullptr},
        {TCommand::DocScan, 0, false, nullptr},
    };
    for (const TCase& C : Cases) {
        // Gives the command in the hundreds and the index added: DocScan with index 1 shows 201,
        // ScanMenu with index -1 shows 99. The open flag is not part of it.
        SCOPED_TRACE(static_cast<int>(C.Command) * 100 + C.Index);
        host_.Open = C.Open;
        // The host is shared by all rows, so scans of the previous row must go before the counts
        // below mean anything.
        host_.Scans.clear();
        TAcquisitionCommands Commands(host_);
        // Taken before the command runs; together with the later call of Now() it brackets the
        // scan time without needing a fixed clock.
        const TDateTime Before = Now();
        bool Started = false;
        switch (C.Command) {
        case TCommand::ScanItem: Started = Commands.ScanItemClick(); break;
        case TCommand::ScanMenu: Started = Commands.ScanMenuItemClick(C.Index); break;
        case TCommand::DocScan: Started = Commands.DocScanItemClick(C.Index, false); break;
        case TCommand::ScannerBtn: Started = Commands.ScannerBtnClick(false); break;
        case TCommand::ScannerBtnWithMenu: Started = Commands.ScannerBtnClick(true); break;
        }
        EXPECT_EQ(C.Expected != nullptr, Started);
        if (C.Expected) {
            // Stops the test here if there is no scan, because the next lines read element 0.
            ASSERT_EQ(1u, host_.Scans.size());
            EXPECT_EQ(C.Expected, host_.Scans[0].Definition);
            EXPECT_GE(host_.Scans[0].When, Before);  // acquired now
            EXPECT_LE(host_.Scans[0].When, Now());
        } else {
            EXPECT_TRUE(host_.Scans.empty());
        }
    }
}

// The input form's chart names a definition by its name among all of the program's definitions,
// images and documents alike, without regard to letter case.
TEST_F(AcquisitionCommandsTest, AProfileNamedByTheChartScansWithTheDefinitionOfThatName) {
    // "Slides" shows that a name merely starting with a definition's name does not match, and the
    // empty name matches nothing.
    const struct {
        const char* Name;
        bool Open;
        const char* Expected;  // nullptr: no scan
    } Cases[] = {
        {"Photo", true, "Photo"}, {"docs b", true, "Docs B"}, {"SLIDE", true, "Slide"},
        {"Slides", true, nullptr}, {"", true, nullptr},      {"Photo", false, nullptr},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Name) + (C.Open ? "" : " without a patient"));
        host_.Open = C.Open;
        host_.Scans.clear();
        TAcquisitionCommands Commands(host_);
        const TDateTime Before = Now();
        EXPECT_EQ(C.Expected != nullptr, Commands.ScanWithDefinitionNamed(C.Name));
        if (C.Expected == nullptr) {
            EXPECT_TRUE(host_.Scans.empty());
            continue;
        }
        ASSERT_EQ(1u, host_.Scans.size());
        EXPECT_EQ(C.Expected, host_.Scans[0].Definition);
        EXPECT_GE(host_.Scans[0].When, Before);
        // The scan's images reach the window, as every scan's do.
        EXPECT_EQ(Commands.ScanManager(), host_.Bound.back());
    }
}

TEST_F(AcquisitionCommandsTest, ScanManagerIsCreatedOnFirstUseAndBoundAgainAfterTheXrayForm) {
    TAcquisitionCommands Commands(host_);
    Commands.AcquireItemClick(3);  // no manager yet: nothing to bind
    EXPECT_TRUE(host_.Bound.empty());
    // An index out of range is turned down before a manager is made, which the zero count on the
    // next line confirms.
    EXPECT_FALSE(Commands.ScanMenuItemClick(7));
    EXPECT_EQ(0, host_.ManagersCreated);
    EXPECT_TRUE(Commands.ScanItemClick());
    EXPECT_TRUE(Commands.DocScanItemClick(1, false));
    EXPECT_EQ(1, host_.ManagersCreated);
    EXPECT_EQ(2u, host_.Scans.size());
    // Two scans leave a single entry: the manager is bound when it is created, not once per scan.
    EXPECT_EQ(std::vector<IScanManager*>{Commands.ScanManager()}, host_.Bound);
    Commands.AcquireItemClick(3);
    EXPECT_EQ((std::vector<int32_t>{3, 3}), host_.XrayForms);
    // The second visit to the X-ray form binds the same manager again, so the list holds it twice
    // while the created count was one.
    EXPECT_EQ((std::vector<IScanManager*>{Commands.ScanManager(), Commands.ScanManager()}), host_.Bound);
}

TEST_F(AcquisitionCommandsTest, DatedDocumentScanNeedsItsRoleFunctionAndADate) {
    struct TCase {
        const char* Name;
        bool RoleAllows;
        bool DateGiven;
        bool Started;
        bool Asked;  // the date dialog came up
    };
    // In the refusing row the dialog would have given a date, so the role alone accounts for the
    // missing scan and the missing prompt.
    const TCase Cases[] = {
        {"role refuses", false, true, false, false},
        {"cancelled", true, false, false, true},
        {"dated", true, true, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        host_.Allowed = C.RoleAllows ? std::vector<int32_t>{RoleFuncDocumentDate} : std::vector<int32_t>{};
        host_.DateAnswer = C.DateGiven;
        host_.Scans.clear();
        host_.Prompts.clear();
        host_.Asked.clear();
        TAcquisitionCommands Commands(host_);
        EXPECT_EQ(C.Started, Commands.DocScanItemClick(0, true));
        // The role is asked exactly once in each row, also when it refuses.
        EXPECT_EQ(std::vector<int32_t>{RoleFuncDocumentDate}, host_.Asked);
        EXPECT_EQ(C.Asked ? std::vector<std::string>{"Enter date for scanned document"} : std::vector<std::string>{},
                  host_.Prompts);
        if (C.Started) {
            ASSERT_EQ(1u, host_.Scans.size());
            EXPECT_EQ("Docs A", host_.Scans[0].Definition);
            // Exact equality holds because the entered value is passed on without any calculation.
            EXPECT_EQ(host_.EnteredDate, host_.Scans[0].When);
        } else {
            EXPECT_TRUE(host_.Scans.empty());
        }
    }
}

TEST_F(AcquisitionCommandsTest, ImageMenuShowsOneScanEntryByTheNumberOfDefinitions) {
    struct TCase {
        size_t Definitions;
        bool Open;
        TScanMenuState Expected;
    };
    // Read each state as two pairs. The first pair serves zero or one definition, the second
    // serves several; the second flag of a pair also needs an open patient, and with no definition
    // it stays false.
    const TCase Cases[] = {
        {0, true, {true, false, false, false}},  {0, false, {true, false, false, false}},
        {1, true, {true, true, false, false}},   {1, false, {true, false, false, false}},
        {3, true, {false, false, true, true}},   {3, false, {false, false, true, false}},
    };
    const auto All = std::vector<TScannerDefinition>{{"A", 0}, {"B", 0}, {"C", 0}, {"Doc", 1}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Definitions * 10 + C.Open);
        // Takes the first 0, 1 or 3 entries, which never reaches the document entry at the end;
        // that one is then added once in every row.
        host_.Definitions.assign(All.begin(), All.begin() + static_cast<std::ptrdiff_t>(C.Definitions));
        host_.Definitions.push_back(All.back());  // document scanners do not count
        host_.Open = C.Open;
        EXPECT_EQ(C.Expected, TAcquisitionCommands(host_).ImageMenuScanItems());
    }
}

TEST_F(AcquisitionCommandsTest, VideoCommandScansOrOpensTheVideoForm) {
    TAcquisitionCommands Commands(host_);
    Commands.VideoItemClick();
    EXPECT_EQ(1, host_.VideoForms);
    EXPECT_TRUE(host_.Scans.empty());
    host_.UseTwain = true;
    Commands.VideoItemClick();
    // The count is still 1 from the first click, so with TWAIN the scan replaces the form instead
    // of following it.
    EXPECT_EQ(1, host_.VideoForms);
    ASSERT_EQ(1u, host_.Scans.size());
    EXPECT_EQ("Flatbed", host_.Scans[0].Definition);
}

TEST_F(AcquisitionCommandsTest, SettingsFollowTheDateBoxAndTheImportMode) {
    TAcquisitionCommands Commands(host_);
    Commands.DocAskDateCkClick(true, true);  // options being applied: not written
    Commands.DocAskDateCkClick(true, false);
    Commands.DocAskDateCkClick(false, false);
    EXPECT_TRUE(Commands.ImportFilesModeClick(1));
    EXPECT_TRUE(Commands.ImportFilesModeClick(0));
    // Five calls give four writes, in call order; the first call adds none.
    EXPECT_EQ((std::vector<std::string>{"DocScanAskDate=1", "DocScanAskDate=0", "ImportFilesAutomatic=1",
                                        "ImportFilesAutomatic=0"}),
              host_.Writes);
    EXPECT_EQ(2, host_.ImportApplied);
    host_.Allowed.clear();
    EXPECT_FALSE(Commands.ImportFilesModeClick(1));
    // A refused mode change neither writes the setting nor applies it, so both totals stay where
    // they were.
    EXPECT_EQ(4u, host_.Writes.size());
    EXPECT_EQ(2, host_.ImportApplied);
}

TEST(AcquireButtonLockTest, LockedAndFreeLooksOfTheFourButtons) {
    const TAcquireLockFacts Held{true, true, "Sensor 2", "WS-7", "Intra-oral", "F6"};
    const TAcquireLockFacts Free{true, false, "", "", "Panoramic", "Ctrl+F7"};
    const TAcquireLockFacts Missing{false, true, "x", "y", "", ""};
    // Facts points at the locals above, which live until the test ends. Marker is the state the
    // button already shows, 1 for locked and 0 for free, and an empty Expected means the look
    // stays as it is.
    struct TCase {
        int32_t Index;
        const TAcquireLockFacts* Facts;
        int32_t Marker;
        std::optional<TAcquireButtonLook> Expected;
    };
    // Held facts with marker 0 give a new look whose marker is 1; with marker 1 there is nothing
    // to change. The locked picture number rises with the index, 56 for 0 and 59 for 3, but the
    // free ones do not start in step: 17 for 0, then 40 for 1 and 42 for 3. In the last row the
    // first flag is false, which suppresses a change that the lock would otherwise cause.
    const TCase Cases[] = {
        {0, &Held, 0, TAcquireButtonLook{56, "'Sensor 2' locked by 'WS-7'", 1}},
        {3, &Held, 0, TAcquireButtonLook{59, "'Sensor 2' locked by 'WS-7'", 1}},
        {0, &Held, 1, std::nullopt},
        {0, &Free, 1, TAcquireButtonLook{17, "Panoramic (Ctrl+F7)", 0}},
        {1, &Free, 1, TAcquireButtonLook{40, "Panoramic (Ctrl+F7)", 0}},
        {3, &Free, 1, TAcquireButtonLook{42, "Panoramic (Ctrl+F7)", 0}},
        {2, &Free, 0, std::nullopt},
        {1, &Missing, 0, std::nullopt},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Index);
        EXPECT_EQ(C.Expected, AcquireButtonLockLook(C.Index, *C.Facts, C.Marker));
    }
}

}  // namespace
}  // namespace orbenta
