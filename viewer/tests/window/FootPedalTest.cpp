// The foot pedal: the readers of the serial devices through a real pseudo terminal, the press
// length and the modem-line devices with lines the test sets, joysticks, the bit mapping, the
// delayed save and the error box.
#include "viewer/window/FootPedal.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/util/LogCategories.h"
#include "platform/ui/tests/QtTestApp.h"
#include "viewer/tests/window/PedalTestSupport.h"

namespace orbenta {
namespace {

using testing::TFakePedalPort;
using testing::TPtyPair;

// The fakes are built over port_, buttons_ and now_, so a test changes a member between polls and
// the pedal sees the new value at its next read. The pedals are locals of the test bodies and so
// are gone before these members.
class FootPedalTest : public ::testing::Test {
protected:
    // The save delay runs on a Qt timer, which needs the application and its events; the expected
    // error box texts are the English ones.
    void SetUp() override {
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
    }

    // Keeps the order in which the texts were logged, so a test can compare a whole sequence or
    // look at the last entry.
    std::vector<std::string> LogsOf(int32_t Category) const {
        std::vector<std::string> Texts;
        for (const auto& Call : core_.Logs())
            if (Call.Category == Category) Texts.push_back(Call.Text);
        return Texts;
    }

    // A pedal on a fake port and a clock the test moves.
    std::unique_ptr<TFootPedal> FakePedal(TFootPedalSettings Settings) {
        // No camera driver factory is set here; the camera test builds its own devices.
        TFootPedal::TDevices Devices;
        Devices.Port = std::make_unique<TFakePedalPort>(port_);
        // Captures the fixture and not the time: each call reads now_ afresh, so moving now_
        // between polls lengthens a press without waiting.
        Devices.TickCount = [this] { return now_; };
        Devices.Joysticks = std::make_unique<testing::TFakeJoysticks>(buttons_);
        return std::make_unique<TFootPedal>(std::move(Settings), std::move(Devices));
    }

    TCoreTestDouble core_;
    TFakePedalPort::TState port_;
    // What the fake joystick reads give; nullopt stands for a read that failed.
    std::deque<std::optional<uint32_t>> buttons_;
    int64_t now_ = 100000;
};

struct TSerialCase {
    const char* Name;
    int32_t Mode;
    std::vector<std::pair<std::string, uint32_t>> Polls;  // bytes sent before the poll, its result
};

// The polls of one case share one pedal, so a result depends on the polls before it: flexiscope's
// 0xfe gives 0x01 after 0xfd, but 0 when it is sent again, because bit 0 was already low.
TEST_F(FootPedalTest, SerialDevicesReadThroughARealTerminal) {
    const std::string Ff("\xff", 1);
    // The flexiscope bytes that end in 0 are built with a length, as a plain literal would stop at
    // the zero; that byte has each active-low bit down and still gives 0. Sirona's 0x85 and 0xf0
    // arrive together and come out as 0x01 and then, at an empty poll, 0x02. In ergocom STOP and
    // SAVE in one poll give 0x02, the later match, and a noise line after SAVE does not undo it.
    const TSerialCase Cases[] = {
        // Active-low bits: bit 0 freeze, bit 2 save, bit 1 camera; rising edges of the last byte.
        {"flexiscope", 1, {{"\xfe", 0x01}, {"\xff", 0}, {"\xfb", 0x02}, {"\xfd", 0x04}, {"\xff\xfe", 0x01},
                           {"\xfe", 0}, {std::string("\xff\x00", 2), 0}, {"", 0}}},
        // One byte per poll: camera on (while off), large pedal down sets the camera on, top pedal.
        {"sirona", 9, {{"\x81", 0x04}, {"\x85", 0x01}, {"\x81", 0}, {"\xf0", 0x02}, {"\x83", 0x04},
                       {"\x81", 0x04}, {"\x07", 0}, {"\x85\xf0", 0x01}, {"", 0x02}, {"", 0}}},
        // Framed codes; a star empties the buffer.
        {"planmeca", 12, {{"*AFq", 0x01}, {"*AS~", 0x02}, {"*AT\x7f", 0x04}, {"*AR}", 0x04}, {"*AX", 0},
                          {"*A", 0}, {"S~", 0x02}, {"xx*AS~", 0x02}}},
        {"xo care 4-1", 14, {{"P", 0x02}, {"F", 0}, {"S", 0}, {"", 0}}},
        {"xo care 4-5", 15, {{"F", 0x01}, {Ff, 0x01}, {"P", 0x02}, {"S", 0x02}, {"\xfd", 0x02},
                             {"\xfe", 0x02}, {"A", 0}, {"", 0}}},
        // Text lines: trimmed, any case; a line split over two polls matches at its return.
        {"ergocom", 18, {{" go \r", 0x01}, {"Sto", 0}, {"P\r", 0x01}, {"save ...\r", 0x02},
                         {"Camera On\r", 0x0104}, {"CAMERA OFF\r", 0x0204}, {"\r", 0}, {"GOX\r", 0},
                         {"STOP\rSAVE ...\r", 0x02}, {"save ...\rnoise\r", 0x02}}},
    };
    // A new terminal and pedal for each case, so that no unread byte, half line or remembered
    // state reaches the next device.
    for (const TSerialCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPtyPair Pty;
        ASSERT_TRUE(Pty.Ok());
        TFootPedalSettings Settings;
        Settings.PedalMode = C.Mode;
        // Without a delay a save comes back from the poll itself; otherwise it would be held for
        // the timer and the poll would return 0.
        Settings.PedalSaveDelayMs = 0;
        Settings.CommParameters = Pty.Path() + ":9600,N,8,1";
        TFootPedal Pedal(Settings);
        ASSERT_TRUE(Pedal.InitPedal());
        int Poll = 0;
        for (const auto& [Bytes, Expected] : C.Polls) {
            SCOPED_TRACE(Poll++);
            // An empty string polls without sending, which shows what earlier polls left unread.
            if (!Bytes.empty()) {
                ASSERT_TRUE(Pty.Send(Bytes));
            }
            EXPECT_EQ(Expected, Pedal.ReadRawPedals());
        }
        Pedal.ClosePedal();
        EXPECT_FALSE(Pedal.PortOpen());
    }
    // The error boxes are logged at level 3, so an empty list means that none was shown.
    EXPECT_TRUE(core_.LogsAt(3).empty());
}

TEST_F(FootPedalTest, ErgoComLinesGoToTheDeviceLogAndOverlongLinesAreDropped) {
    TFootPedalSettings Settings;
    Settings.PedalMode = 18;
    Settings.PedalSaveDelayMs = 0;
    Settings.ErgoComSaveCmd = "";  // an empty command never matches
    auto Pedal = FakePedal(Settings);
    ASSERT_TRUE(Pedal->InitPedal());
    // A lone return is an empty line. It is logged, but must not match the save command, which is
    // empty too.
    port_.Data = "\r";
    EXPECT_EQ(0u, Pedal->ReadRawPedals());
    // 99 characters fill the buffer; the 100th empties it, so "GO" stands alone at the return.
    port_.Data = std::string(99, 'x');
    // No return has come yet, so nothing is matched or logged.
    EXPECT_EQ(0u, Pedal->ReadRawPedals());
    port_.Data = "yGO\r";
    EXPECT_EQ(0x01u, Pedal->ReadRawPedals());
    const auto Device = LogsOf(lcDevice);
    // A line is logged when its return arrives, so the 99 dropped characters and the y leave no
    // message.
    EXPECT_EQ((std::vector<std::string>{"Kavo footpedal message: ", "Kavo footpedal message: GO"}), Device);
}

TEST_F(FootPedalTest, DevicesOpenThePortWithTheirLineFlags) {
    struct TCase {
        int32_t Mode;
        bool Dtr;
        bool Rts;
    };
    for (const TCase& C : {TCase{1, true, true}, TCase{5, true, false}, TCase{11, false, false},
                           TCase{16, false, false}, TCase{18, true, true}}) {
        SCOPED_TRACE(C.Mode);
        TFootPedalSettings Settings;
        Settings.PedalMode = C.Mode;
        // Spaces may separate the parts as well as the colon and commas used in the other tests.
        Settings.CommParameters = "COM2 14400 N 8 1";
        auto Pedal = FakePedal(Settings);
        ASSERT_TRUE(Pedal->InitPedal());
        // COM numbers start at 1 and ttyS numbers at 0, so COM2 is ttyS1.
        EXPECT_EQ("/dev/ttyS1", port_.Settings.DevicePath);
        EXPECT_EQ(14400, port_.Settings.BaudRate);
        EXPECT_EQ(C.Dtr, port_.Dtr);
        EXPECT_EQ(C.Rts, port_.Rts);
    }
    // Devices without a port open nothing and are ready.
    for (const int32_t Mode : {0, 2, 3, 4, 19, -1}) {
        SCOPED_TRACE(Mode);
        // port_ outlives the pedals and still counts the opens of the loop above, so it must be
        // cleared for the check on Opens to hold.
        port_ = {};
        TFootPedalSettings Settings;
        Settings.PedalMode = Mode;
        auto Pedal = FakePedal(Settings);
        EXPECT_TRUE(Pedal->InitPedal());
        EXPECT_EQ(0, port_.Opens);
        EXPECT_EQ(0u, Pedal->ReadRawPedals());
    }
    EXPECT_TRUE(core_.LogsAt(3).empty());
}

// The box names the device and repeats the parameters as given, whatever made the open fail: a
// baud rate that is no number, a path that does not exist or an empty string.
TEST_F(FootPedalTest, PortThatCannotOpenShowsTheErrorBoxAndPollsGiveNothing) {
    struct TCase {
        int32_t Mode;
        std::string Parameters;
        std::string Box;
    };
    const TCase Cases[] = {
        {6, "com1:fast,N,8,1", "Footpedal error opening serial port for CommDsr:\r\n\r\nParameters: com1:fast,N,8,1"},
        {9, "/dev/no-such-pedal-port:9600,N,8,1",
         "Footpedal error opening serial port for Sirona:\r\n\r\nParameters: /dev/no-such-pedal-port:9600,N,8,1"},
        {18, "", "Footpedal error opening serial port for Kavo ERGOcom:\r\n\r\nParameters: "},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Parameters);
        // A log of its own for each case, so the comparison with a one-element list also proves
        // that the box came once.
        TCoreTestDouble Core;
        TFootPedalSettings Settings;
        Settings.PedalMode = C.Mode;
        Settings.CommParameters = C.Parameters;
        TFootPedal Pedal(Settings);  // the real port
        EXPECT_FALSE(Pedal.InitPedal());
        EXPECT_FALSE(Pedal.PortOpen());
        EXPECT_EQ(std::vector<std::string>{C.Box}, Core.LogsAt(3));
        EXPECT_EQ(0u, Pedal.ReadRawPedals());
    }
}

// Line levels per poll with the clock at that poll.
struct TPressStep {
    // Milliseconds; a test may add a base to it.
    int64_t At;
    // The raw level, before any inversion.
    bool Level;
    // Nonzero only at a poll that sees the release, when the press length is known.
    uint32_t Expected;
};

// The length runs from the first poll that finds the line active to the poll that finds it
// released. A save needs more than 1000 ms: 400 to 1900 is 1500 and gives 0x02, while 2000 to 3000
// is exactly 1000 and still gives 0x01.
TEST_F(FootPedalTest, PressLengthTellsFreezeFromSaveOnEachModemLine) {
    struct TCase {
        int32_t Mode;
        // A pointer to member, so that one table of steps can drive each line in turn.
        bool TModemLines::*Line;
    };
    const TCase Lines[] = {{5, &TModemLines::Cts}, {6, &TModemLines::Dsr}, {7, &TModemLines::Rlsd},
                           {8, &TModemLines::Ring}};
    // Press at 0; released after 300 ms: freeze; after 1500 ms: save; exactly the save time: freeze.
    const std::vector<TPressStep> Steps = {{0, false, 0},     {10, true, 0},      {20, true, 0},
                                           {310, false, 0x01}, {400, true, 0},     {1900, false, 0x02},
                                           {2000, true, 0},    {3000, false, 0x01}, {3100, false, 0}};
    for (const TCase& C : Lines) {
        SCOPED_TRACE(C.Mode);
        port_ = {};
        TFootPedalSettings Settings;
        Settings.PedalMode = C.Mode;
        Settings.PedalSaveDelayMs = 0;
        auto Pedal = FakePedal(Settings);
        ASSERT_TRUE(Pedal->InitPedal());
        for (const TPressStep& Step : Steps) {
            SCOPED_TRACE(Step.At);
            now_ = 50000 + Step.At;
            port_.Lines = {};
            // The other lines carry noise that must not count.
            port_.Lines.Cts = port_.Lines.Dsr = port_.Lines.Rlsd = port_.Lines.Ring = (Step.At / 10) % 2 == 1;
            // Must come after the noise, which sets this line too. At 310 the noise is high (31 is
            // odd) just when this line is released; at 20 it is low while this line is held.
            port_.Lines.*C.Line = Step.Level;
            EXPECT_EQ(Step.Expected, Pedal->ReadRawPedals());
        }
    }
}

// The high polls at 0 and 100 are rest and start no press. A press begins at a low poll: 200 to
// 500 is 300 ms, a freeze, and 600 to 1700 is 1100 ms, a save.
TEST_F(FootPedalTest, InvertTreatsAHighIdleLineAsReleased) {
    TFootPedalSettings Settings;
    Settings.PedalMode = 6;
    Settings.PedalInvert = true;
    Settings.PedalSaveDelayMs = 0;
    auto Pedal = FakePedal(Settings);
    ASSERT_TRUE(Pedal->InitPedal());
    const std::vector<TPressStep> Steps = {{0, true, 0},      {100, true, 0},     {200, false, 0},
                                           {500, true, 0x01}, {600, false, 0},    {1700, true, 0x02}};
    for (const TPressStep& Step : Steps) {
        SCOPED_TRACE(Step.At);
        now_ = Step.At;
        port_.Lines.Dsr = Step.Level;
        EXPECT_EQ(Step.Expected, Pedal->ReadRawPedals());
    }
}

// PedalSaveDelayMs keeps its default here, the 400 ms checked below. A delayed save is left out of
// the poll result and arrives through OnPedalSignal instead, so a caller has to handle both ways.
TEST_F(FootPedalTest, HeldSaveIsDelayedAndDeliveredByTheDelayTimer) {
    TFootPedalSettings Settings;
    Settings.PedalMode = 6;
    auto Pedal = FakePedal(Settings);
    std::vector<uint32_t> Signals;
    Pedal->OnPedalSignal = [&](uint32_t Bits) { Signals.push_back(Bits); };
    ASSERT_TRUE(Pedal->InitPedal());
    // The press starts at clock value 0 and must still count: released at 1500, it is a save.
    now_ = 0;
    port_.Lines.Dsr = true;
    EXPECT_EQ(0u, Pedal->ReadRawPedals());
    now_ = 1500;
    port_.Lines.Dsr = false;
    EXPECT_EQ(0u, Pedal->ReadRawPedals());
    EXPECT_TRUE(Pedal->PedalDelayTimer().isActive());
    EXPECT_EQ(400, Pedal->PedalDelayTimer().interval());
    EXPECT_TRUE(Signals.empty());
    // A short press is freeze at once.
    now_ = 2000;
    port_.Lines.Dsr = true;
    Pedal->ReadRawPedals();
    now_ = 2300;
    port_.Lines.Dsr = false;
    // The freeze is returned by the poll and does not cancel the save that is waiting.
    EXPECT_EQ(0x01u, Pedal->ReadRawPedals());
    // The timer runs on real time and not on now_, so the test has to let Qt events pass until it
    // fires.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !Signals.empty(); }));
    // Just the save: the freeze was already returned and is not signalled again.
    EXPECT_EQ(std::vector<uint32_t>{0x02}, Signals);
    EXPECT_FALSE(Pedal->PedalDelayTimer().isActive());
    const auto Video = LogsOf(lcVideo);
    EXPECT_NE(Video.end(), std::find(Video.begin(), Video.end(), "DelayPedalEvent starting"));
    EXPECT_EQ("DelayPedalEvent sending event", Video.back());
    // Closing the pedal drops a save still waiting.
    now_ = 3000;
    port_.Lines.Dsr = true;
    Pedal->ReadRawPedals();
    now_ = 5000;
    port_.Lines.Dsr = false;
    Pedal->ReadRawPedals();
    EXPECT_TRUE(Pedal->PedalDelayTimer().isActive());
    Pedal->ClosePedal();
    EXPECT_FALSE(Pedal->PedalDelayTimer().isActive());
}

// Mapping 1 exchanges the two lowest bits and leaves the rest, so 0x05 becomes 0x06 and 0x03
// stays. Mapping 2 adds the save bit to every second freeze: 0x01, then 0x03. A plain 0x02 does
// not use up a turn, so the next 0x01 is a freeze again and the 0x05 after it becomes 0x07.
// Mapping 7 has no rule and changes nothing.
TEST_F(FootPedalTest, MappingsSwapOrAlternateFreezeAndSave) {
    struct TCase {
        int32_t Mapping;
        std::vector<std::pair<uint32_t, uint32_t>> Bits;  // in, out, in order
    };
    const TCase Cases[] = {
        {0, {{0x01, 0x01}, {0x02, 0x02}, {0x03, 0x03}, {0x0104, 0x0104}}},
        {1, {{0x01, 0x02}, {0x02, 0x01}, {0x03, 0x03}, {0x05, 0x06}, {0x0204, 0x0204}, {0, 0}}},
        {2, {{0x01, 0x01}, {0x01, 0x03}, {0x02, 0x02}, {0x01, 0x01}, {0x05, 0x07}, {0x0104, 0x0104}}},
        {7, {{0x01, 0x01}, {0x02, 0x02}}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Mapping);
        TFootPedalSettings Settings;
        Settings.PedalSwitchSaveFreeze = C.Mapping;
        // One pedal for the whole row, because it keeps the turn of mapping 2 between calls.
        auto Pedal = FakePedal(Settings);
        for (auto [In, Out] : C.Bits) {
            // A copy, as MapFootPedalBits changes its argument in place.
            uint32_t Bits = In;
            Pedal->MapFootPedalBits(Bits);
            EXPECT_EQ(Out, Bits) << In;
        }
    }
}

// The second freeze maps to 0x03. As that contains a save, the delay takes the whole value from
// the poll, freeze included: the result is 0 and not 0x01.
TEST_F(FootPedalTest, AlternatingPedalWithSaveDelayHandsTheSaveToTheTimer) {
    TFootPedalSettings Settings;
    Settings.PedalSwitchSaveFreeze = 2;
    auto Pedal = FakePedal(Settings);
    ASSERT_TRUE(Pedal->InitPedal());
    std::vector<uint32_t> Polls;
    for (int i = 0; i < 3; ++i) {
        // Pending bits go through the same mapping and delay as bits read from a device.
        Pedal->SetPendingPedalBit(0x01);
        Polls.push_back(Pedal->ReadRawPedals());
        if (i == 1) {
            EXPECT_TRUE(Pedal->PedalDelayTimer().isActive());
        }
    }
    EXPECT_EQ((std::vector<uint32_t>{0x01, 0, 0x01}), Polls);
    // Re-opening starts again with freeze.
    ASSERT_TRUE(Pedal->InitPedal());
    // Without the delay the alternation shows in the polls themselves. After the three freezes
    // above the next one would have been a save, had opening not reset the turn.
    Settings.PedalSaveDelayMs = 0;
    Pedal->SetSettings(Settings);
    Pedal->SetPendingPedalBit(0x01);
    EXPECT_EQ(0x01u, Pedal->ReadRawPedals());
    Pedal->SetPendingPedalBit(0x01);
    EXPECT_EQ(0x03u, Pedal->ReadRawPedals());
}

// This device works by edges, with no press length. Cts is the raw save and Rlsd the raw freeze,
// which the swap turns over. When both rise in one poll Cts alone counts: raw 0x02 becomes 0x01,
// whereas both bits together would have stayed 0x03.
TEST_F(FootPedalTest, VistaCamLineEdgesWithSwappedMappingAndTheLog) {
    TFootPedalSettings Settings;
    Settings.PedalMode = 10;
    Settings.PedalSwitchSaveFreeze = 1;
    Settings.PedalSaveDelayMs = 0;
    auto Pedal = FakePedal(Settings);
    ASSERT_TRUE(Pedal->InitPedal());
    struct TStep {
        bool Cts;
        bool Rlsd;
        uint32_t Expected;  // after the swap
    };
    const TStep Steps[] = {{false, false, 0}, {true, false, 0x01}, {true, false, 0}, {false, true, 0x02},
                           {true, false, 0x01}, {false, false, 0}, {true, true, 0x01}};
    for (const TStep& Step : Steps) {
        port_.Lines.Cts = Step.Cts;
        port_.Lines.Rlsd = Step.Rlsd;
        EXPECT_EQ(Step.Expected, Pedal->ReadRawPedals());
    }
    const auto Video = LogsOf(lcVideo);
    EXPECT_NE(Video.end(), std::find(Video.begin(), Video.end(), "InitPedal: VistaCam pedal"));
    EXPECT_NE(Video.end(), std::find(Video.begin(), Video.end(), "Raw pedals: 0002"));
    EXPECT_NE(Video.end(), std::find(Video.begin(), Video.end(), "Translated pedals: 0001"));
}

// The two settings are bit numbers: 4 is mask 0x10 and 7 is mask 0x80. Going from 0x10 to 0x90
// reports only the newly pressed save button. A failed read counts as all buttons up, so 0x80
// after it is a new press although 0x90 came before the failure.
TEST_F(FootPedalTest, JoystickButtonsByPressLengthAndEdges) {
    TFootPedalSettings Settings;
    Settings.PedalMode = 3;
    Settings.PedalJoyDevIndex = 2;
    Settings.PedalJoyFreezeBit = 4;
    Settings.PedalJoySaveBit = 7;
    Settings.PedalSaveDelayMs = 0;
    TFootPedal::TDevices Devices;
    Devices.Port = std::make_unique<TFakePedalPort>(port_);
    auto Joysticks = std::make_unique<testing::TFakeJoysticks>(buttons_);
    // Taken before the move: the pedal then owns the fake, and Joy is valid as long as the pedal
    // lives.
    testing::TFakeJoysticks* Joy = Joysticks.get();
    Devices.Joysticks = std::move(Joysticks);
    Devices.TickCount = [this] { return now_; };
    TFootPedal Pedal(Settings, std::move(Devices));
    ASSERT_TRUE(Pedal.InitPedal());
    // Two channels: rising edges of each button; a failed read is no button.
    const std::vector<std::pair<std::optional<uint32_t>, uint32_t>> TwoChannels = {
        {0x10, 0x01}, {0x10, 0}, {0x90, 0x02}, {0x00, 0}, {0x90, 0x03}, {std::nullopt, 0}, {0x80, 0x02}, {0x0F, 0}};
    for (const auto& [Buttons, Expected] : TwoChannels) {
        buttons_ = {Buttons};
        EXPECT_EQ(Expected, Pedal.ReadRawPedals());
    }
    // The setting counts joysticks from 1, the reader from 0.
    EXPECT_EQ(1, Joy->LastIndex);
    // One channel: the freeze button by press length.
    Settings.PedalMode = 2;
    // The new mode takes effect at the next poll, with no new InitPedal.
    Pedal.SetSettings(Settings);
    const std::vector<TPressStep> OneChannel = {{0, false, 0}, {10, true, 0}, {200, false, 0x01}, {300, true, 0},
                                                {1400, false, 0x02}};
    for (const TPressStep& Step : OneChannel) {
        now_ = Step.At;
        // Released is 0x01, some other button held down, which must not pass for the freeze
        // button.
        buttons_ = {Step.Level ? 0x10u : 0x01u};
        EXPECT_EQ(Step.Expected, Pedal.ReadRawPedals());
    }
    // Below 1 the old game port would be read, which no Linux system has.
    Settings.PedalJoyDevIndex = 0;
    Pedal.SetSettings(Settings);
    // A marker that stays only if the reader is not called.
    Joy->LastIndex = -1;
    buttons_ = {0x10};
    EXPECT_EQ(0u, Pedal.ReadJoystickButtons());
    EXPECT_EQ(-1, Joy->LastIndex);
}

// The state lives in the test because the pedal owns the driver, and the test could not reach it
// there.
class TFakeCameraDriver final : public IPedalCameraDriver {
public:
    struct TState {
        bool Live = false;
        bool Connected = true;
        uint32_t Pending = 0;
    };
    explicit TFakeCameraDriver(TState& S) : s_(S) {}
    void SetLive(bool Live) override { s_.Live = Live; }
    bool IsConnected() const override { return s_.Connected; }
    // Hands the bits out once and clears them, so one button press is not reported by two polls.
    uint32_t TakePendingBits() override { return std::exchange(s_.Pending, 0u); }

private:
    // Not owned; it must outlive the driver.
    TState& s_;
};

TEST_F(FootPedalTest, CameraDriverButtonIsThePedal) {
    TFakeCameraDriver::TState Camera;
    int Created = 0;
    TFootPedalSettings Settings;
    Settings.PedalMode = 17;
    Settings.PedalSaveDelayMs = 0;
    TFootPedal::TDevices Devices;
    Devices.Port = std::make_unique<TFakePedalPort>(port_);
    Devices.CreateCameraDriver = [&] {
        ++Created;
        return std::make_unique<TFakeCameraDriver>(Camera);
    };
    TFootPedal Pedal(Settings, std::move(Devices));
    int UsbClosed = 0;
    Pedal.OnCloseVistaCamUsb = [&] { ++UsbClosed; };
    ASSERT_TRUE(Pedal.InitPedal());
    EXPECT_TRUE(Camera.Live);
    Camera.Pending = 0x02;
    EXPECT_EQ(0x02u, Pedal.ReadRawPedals());
    EXPECT_EQ(0u, Pedal.ReadRawPedals());
    Camera.Connected = false;
    EXPECT_FALSE(Pedal.InitPedal());
    // The second InitPedal failed for want of a camera but kept the first driver: the factory ran
    // once for two calls.
    EXPECT_EQ(1, Created);
    Pedal.ClosePedal();
    EXPECT_FALSE(Camera.Live);
    // One call for each of the two InitPedal calls and the ClosePedal.
    EXPECT_EQ(3, UsbClosed);
    // Without a driver the camera pedal cannot start.
    TFootPedal NoDriver(Settings, {std::make_unique<TFakePedalPort>(port_), nullptr, {}, {}});
    EXPECT_FALSE(NoDriver.InitPedal());
    EXPECT_EQ(0u, NoDriver.ReadRawPedals());
}

// The poll that hands out the pending bits does not look at the line, so the press starts at the
// poll after it. The release 100 ms later makes it a freeze.
TEST_F(FootPedalTest, PendingBitsReplaceOnePoll) {
    TFootPedalSettings Settings;
    Settings.PedalMode = 6;
    Settings.PedalSaveDelayMs = 0;
    auto Pedal = FakePedal(Settings);
    ASSERT_TRUE(Pedal->InitPedal());
    Pedal->SetPendingPedalBit(0x0104);
    port_.Lines.Dsr = true;  // a press starting now is not seen while the pending bits are returned
    EXPECT_EQ(0x0104u, Pedal->ReadRawPedals());
    now_ += 100;
    EXPECT_EQ(0u, Pedal->ReadRawPedals());
    now_ += 100;
    port_.Lines.Dsr = false;
    EXPECT_EQ(0x01u, Pedal->ReadRawPedals());
}

}  // namespace
}  // namespace orbenta
