// The pedal's serial line settings from the stored mode string, and the real port opened on a
// pseudo terminal with those settings, judged by stty.
#include "viewer/window/PedalPort.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "platform/ui/tests/QtTestApp.h"
#include "viewer/tests/window/PedalTestSupport.h"

namespace orbenta {
namespace {

using P = TPedalParity;
using S = TPedalStopBits;

struct TParseCase {
    const char* Text;
    const char* Name;
    const char* Path;
    int32_t Baud;
    TPedalParity Parity;
    int32_t Data;
    TPedalStopBits Stop;
};

TEST(PedalPortTest, ModeStringsGiveDeviceAndLineSettings) {
    const TParseCase Cases[] = {
        {"com1:1200,E,7,1", "com1", "/dev/ttyS0", 1200, P::Even, 7, S::One},
        {"COM2 14400 N 8 1", "COM2", "/dev/ttyS1", 14400, P::None, 8, S::One},
        {"COM2:14400,N,8,1", "COM2", "/dev/ttyS1", 14400, P::None, 8, S::One},
        {"com3: baud=19200 parity=O data=6 stop=1.5 dtr=on", "com3", "/dev/ttyS2", 19200, P::Odd, 6, S::OneAndHalf},
        {"com1:96,m,8,2", "com1", "/dev/ttyS0", 9600, P::Mark, 8, S::Two},
        {"com1:12,s,5,1,x", "com1", "/dev/ttyS0", 1200, P::Space, 5, S::One},
        // Rates the port does not offer become 9600; data bits outside 5 to 8 become 8.
        {"com4:31250,N,4,1", "com4", "/dev/ttyS3", 9600, P::None, 8, S::One},
        {"com1:256000,,9", "com1", "/dev/ttyS0", 256000, P::None, 8, S::One},
        {"/dev/ttyUSB0:115200,n,8,1", "/dev/ttyUSB0", "/dev/ttyUSB0", 115200, P::None, 8, S::One},
        {"ttyACM0:57600", "ttyACM0", "/dev/ttyACM0", 57600, P::None, 8, S::One},
        {"com10", "com10", "/dev/ttyS9", 9600, P::None, 8, S::One},
    };
    for (const TParseCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        const auto Parsed = ParseCommParameters(C.Text);
        ASSERT_TRUE(Parsed.has_value());
        const TPedalPortSettings Expected{C.Name, C.Path, C.Baud, C.Parity, C.Data, C.Stop};
        EXPECT_EQ(Expected, *Parsed);
    }
}

TEST(PedalPortTest, TextsThatAreNoModeStringAreRefused) {
    for (const char* Text : {"", "   ", ":9600,N,8,1", "com1:fast,N,8,1", "com1:9600,Q,8,1", "com1:9600,N,8,3",
                             "com1:9600,N,eight,1", "com1:9600,N,8,1,x,9", "com1:9600,N,8,1,z", "com0:9600",
                             "comx:9600", "../../etc/passwd:9600", "com1:baud=9600 speed=2", "com1:baud=",
                             "com1:-9600,N,8,1", "baud=9600"}) {
        SCOPED_TRACE(Text);
        EXPECT_FALSE(ParseCommParameters(Text).has_value());
    }
}

// The settings of the terminal as stty reports them.
std::string SttyOf(const std::string& Path) {
    QProcess Stty;
    Stty.start("stty", {"-F", QString::fromStdString(Path), "-a"});
    if (!Stty.waitForFinished(10000)) return {};
    return Stty.readAllStandardOutput().toStdString();
}

bool HasFlag(const std::string& Stty, const std::string& Flag) {
    // Flags stand between blanks or at a line's end.
    const std::string Padded = " " + Stty + " ";
    for (const char* Sep : {" ", "\n"})
        for (const char* Before : {" ", "\n"})
            if (Padded.find(std::string(Before) + Flag + Sep) != std::string::npos) return true;
    return false;
}

TEST(PedalPortTest, RealPortOpensTheTerminalWithTheParsedSettings) {
    testing::TestApp();
    struct TCase {
        const char* Line;  // after the device name
        const char* Speed;
        std::vector<const char*> Flags;
    };
    // A pseudo terminal keeps 8 data bits without parity whatever is asked (the kernel forces
    // them), so the cases vary what it does keep: rate and stop bits.
    const TCase Cases[] = {
        {":19200,N,8,2", "speed 19200 baud", {"-parenb", "cs8", "cstopb", "-crtscts", "-ixon"}},
        {":1200,N,8,1", "speed 1200 baud", {"-parenb", "cs8", "-cstopb", "-crtscts", "-ixon"}},
        {" 115200 N 8 1.5", "speed 115200 baud", {"-parenb", "cs8", "cstopb", "-crtscts"}},
        {":baud=38400 parity=N data=8 stop=1", "speed 38400 baud", {"cs8", "-cstopb"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Line);
        testing::TPtyPair Pty;
        ASSERT_TRUE(Pty.Ok());
        const auto Settings = ParseCommParameters(Pty.Path() + C.Line);
        ASSERT_TRUE(Settings.has_value());
        auto Port = CreateSerialPedalPort();
        ASSERT_TRUE(Port->Open(*Settings, true, true));
        EXPECT_TRUE(Port->IsOpen());
        const std::string Stty = SttyOf(Pty.Path());
        EXPECT_NE(std::string::npos, Stty.find(C.Speed)) << Stty;
        for (const char* Flag : C.Flags) EXPECT_TRUE(HasFlag(Stty, Flag)) << Flag << "\n" << Stty;
        // Raw: the device's carriage returns and control bytes arrive as sent.
        EXPECT_TRUE(HasFlag(Stty, "-icrnl")) << Stty;
        EXPECT_TRUE(HasFlag(Stty, "-icanon")) << Stty;
        ASSERT_TRUE(Pty.Send("go\r\x7f"));
        EXPECT_EQ("go\r\x7f", Port->Read(100));
        Port->Close();
        EXPECT_FALSE(Port->IsOpen());
    }
}

TEST(PedalPortTest, MissingDeviceDoesNotOpen) {
    testing::TestApp();
    auto Port = CreateSerialPedalPort();
    const auto Settings = ParseCommParameters("/dev/no-such-pedal-port:9600,N,8,1");
    ASSERT_TRUE(Settings.has_value());
    EXPECT_FALSE(Port->Open(*Settings, true, true));
    EXPECT_FALSE(Port->IsOpen());
    EXPECT_EQ("", Port->Read(10));
}

}  // namespace
}  // namespace orbenta
