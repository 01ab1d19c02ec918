// The maintenance and test commands: what each does in which order, the generated patients, the
// simulated pedal button, and the window sizes for screenshots.
#include "app/mainwindow/MaintenanceCommands.h"

#include <gtest/gtest.h>

#include <set>

namespace orbenta {
namespace {

// Runs maintenance menu items against a fake host and checks which host calls they make, in which
// order. The fake notes most calls as text in one list, while patients and pedal signals go to
// lists of their own for the tests that look at their values. TMaintenanceCommands is built on the
// host for a single Run, optionally with a number source that makes the generated patients
// predictable. The last test needs no host and checks the arithmetic of the screenshot window
// sizes.
class TFakeMaintenanceHost final : public IMaintenanceHost {
public:
    bool Open = true;
    std::vector<std::string> Calls;
    std::vector<std::pair<std::string, std::string>> Patients;
    std::vector<uint32_t> Signals;

    void ClosePatient() override { Calls.push_back("close"); }
    void OpenNoPatient() override { Calls.push_back("open none"); }
    bool PatientOpen() const override { return Open; }
    void InsertPatient(const std::string& First, const std::string& Last) override {
        // A run of inserts is noted once, so the 100 generated patients appear as a single
        // "insert" between "close" and "open none".
        if (Calls.empty() || Calls.back() != "insert") Calls.push_back("insert");
        Patients.emplace_back(First, Last);
    }
    void SwapAllFirstNameLastName() override { Calls.push_back("swap"); }
    void RebuildPatientStatusView() override { Calls.push_back("rebuild"); }
    void ShowStatisticsDialog() override { Calls.push_back("statistics"); }
    void CheckStoredImageData() override { Calls.push_back("check image data"); }
    void ShowTestMessage(const std::string& Text) override { Calls.push_back("message " + Text); }
    void ShowGaussianFilterTest() override { Calls.push_back("gaussian"); }
    void ShowIniFileSettings() override { Calls.push_back("ini files"); }
    uint32_t MapFootPedalBits(uint32_t Bits) override {
        Calls.push_back("map " + std::to_string(Bits));
        // Turning 1 into 2 makes the mapping visible: a command that sent the unmapped bits would
        // signal 1.
        return Bits == 1 ? 2 : Bits;  // as a swapping pedal would
    }
    // Kept out of Calls, which is why the pedal row of the step table expects only "map 1".
    void PedalSignal(uint32_t Bits) override { Signals.push_back(Bits); }
};

TEST(MaintenanceCommandsTest, EachItemRunsItsSteps) {
    using I = TMaintenanceItem;
    using TCalls = std::vector<std::string>;
    struct TCase {
        TMaintenanceItem Item;
        // Whether a patient is open when the item runs. RebuildAllThumbnails has a row for each
        // state, since it does nothing without an open patient.
        bool Open;
        TCalls Expected;
    };
    const TCase Cases[] = {
        {I::CreateManyPatients, true, {"close", "insert", "open none"}},
        {I::SwapAllFirstNameLastName, true, {"close", "swap", "open none"}},
        {I::ClearAllPatExtRec, true, {"close"}},
        {I::ResetScaleFactors, true, {"close"}},
        {I::ResetToothCodes, true, {"close"}},
        {I::MoveCountryToExtraFields, true, {"close"}},
        {I::RebuildAllThumbnails, true, {"rebuild"}},
        {I::RebuildAllThumbnails, false, {}},
        {I::Statistics, false, {"statistics"}},
        {I::DatabaseHealthCheck, false, {"check image data"}},
        {I::DebugShowMessageDlg, false, {"message Test msg"}},
        {I::TestGaussianFilter, false, {"gaussian"}},
        {I::IniFileSettings, false, {"ini files"}},
        {I::SignalPedalAbit1, false, {"map 1"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Item));
        // A new host per row, so that calls noted for one item cannot show up in the next.
        TFakeMaintenanceHost Host;
        Host.Open = C.Open;
        TMaintenanceCommands(Host).Run(C.Item);
        EXPECT_EQ(C.Expected, Host.Calls);
    }
}

TEST(MaintenanceCommandsTest, ManyPatientsGetNamesFromBothLists) {
    TFakeMaintenanceHost Host;
    uint32_t Next = 0;
    // Replaces the random source by 0, 7, 14, 21 and so on. Each patient takes two draws, the
    // first name before the last name, and a draw is reduced modulo the 20 names of its list.
    TMaintenanceCommands(Host, [&] { return Next++ * 7; }).Run(TMaintenanceItem::CreateManyPatients);
    ASSERT_EQ(100u, Host.Patients.size());
    // The first draws 0 and 7, the second 14 and 21 (21 mod 20 = 1).
    EXPECT_EQ(TMaintenanceCommands::FirstNames[0], Host.Patients[0].first);
    EXPECT_EQ(TMaintenanceCommands::LastNames[7], Host.Patients[0].second);
    EXPECT_EQ(TMaintenanceCommands::FirstNames[14], Host.Patients[1].first);
    EXPECT_EQ(TMaintenanceCommands::LastNames[1], Host.Patients[1].second);
    const std::set<std::string> First(std::begin(TMaintenanceCommands::FirstNames), std::end(TMaintenanceCommands::FirstNames));
    const std::set<std::string> Last(std::begin(TMaintenanceCommands::LastNames), std::end(TMaintenanceCommands::LastNames));
    // A set drops duplicates, so a size of 20 proves that the names within a list are distinct.
    EXPECT_EQ(20u, First.size());
    EXPECT_EQ(20u, Last.size());
    for (const auto& [F, L] : Host.Patients) {
        EXPECT_TRUE(First.count(F)) << F;
        EXPECT_TRUE(Last.count(L)) << L;
    }
}

TEST(MaintenanceCommandsTest, SimulatedPedalButtonGoesThroughTheMapping) {
    TFakeMaintenanceHost Host;
    TMaintenanceCommands(Host).Run(TMaintenanceItem::SignalPedalAbit1);
    // Bit 1 goes in, the fake maps it to 2, and exactly one signal with the value 2 comes out.
    EXPECT_EQ(std::vector<uint32_t>{2}, Host.Signals);
}

TEST(MaintenanceCommandsTest, ScreenshotSizesAddTheFrameOnBothSides) {
    using S = TScreenshotSize;
    struct TCase {
        TScreenshotSize Size;
        int32_t FrameW, FrameH, Width, Height;
    };
    for (const TCase& C : {TCase{S::s640x480, 4, 4, 648, 488}, TCase{S::s800x600, 8, 30, 816, 660},
                           TCase{S::s1024x768, 0, 0, 1024, 768}, TCase{S::s1280x800, 3, 5, 1286, 810}}) {
        // The frame is counted twice in each direction: 800x600 with a frame of 8 and 30 gives 800
        // + 2*8 = 816 and 600 + 2*30 = 660. A frame of 0 leaves the size as it is.
        EXPECT_EQ((std::pair<int32_t, int32_t>{C.Width, C.Height}), ScreenshotWindowSize(C.Size, C.FrameW, C.FrameH));
    }
}

}  // namespace
}  // namespace orbenta
