// Dial-up: the program's connections are LAN only, and the state texts a dialling service's
// progress is shown with.
#include <gtest/gtest.h>

#include <string>

#include "exchange/mail/DialUp.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/rtl/StringList.h"

namespace orbenta {
namespace {

// The arguments are preset to values the calls could disturb, so the checks tell an output that is
// written from one that is left alone.
TEST(DialUp, TheProgramReachesTheMailServersThroughTheNetworkOnly)
{
    TDialUpConnections& dialUp = DialUpConnections();
    EXPECT_FALSE(dialUp.LoadRasLibrary());
    TStringList entries;
    entries.Add("kept");
    // The list already holds one entry, so a count of 1 shows that the failed call neither clears
    // nor fills it.
    EXPECT_FALSE(dialUp.RasListEntries(entries));
    EXPECT_EQ(1, entries.Count());
    EXPECT_EQ(nullptr, dialUp.RasListConnections());
    // Starts at -1 so that the 0 checked below must have been written by the call.
    int32_t error = -1;
    bool called = false;
    EXPECT_EQ(0u, dialUp.RasDialConnection("Provider", [&](uint32_t, int32_t, int32_t) { called = true; }, error));
    EXPECT_EQ(0, error);
    EXPECT_FALSE(called);
    uint32_t handle = 17;
    dialUp.RasHangUp(handle, "Provider");
    EXPECT_EQ(0u, handle);
    EXPECT_EQ("RAS not initialized.", dialUp.RasStateText(RasStateConnected, 0));
    EXPECT_EQ("RAS not initialized.", dialUp.RasStateText(0, 633));
}

// A dialling service that is there, for the state texts.
class TAvailableDialUp : public TLanOnlyDialUp {
public:
    // Without this override the state texts would stay at "RAS not initialized."
    bool LoadRasLibrary() override { return true; }

protected:
    std::string RasErrorText(int32_t Error) override
    {
        // With error 633 this is 34 characters plus 200 dots, 234 in all, long enough to show the
        // cut to 100.
        return "The modem is not responding (" + std::to_string(Error) + ") " + std::string(200, '.');
    }
};

TEST(DialUp, StatesShowTheirTextsAndErrorsTheServicesText)
{
    testing_support::ActivateEnglishGlobTexts();
    TAvailableDialUp dialUp;
    // 22 and 4100 lie just past the last listed state of their runs and, like -1, give an empty
    // text.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Opening port"},
        {1, "Port opened"},
        {2, "Calling"},
        {3, "Device connected"},
        {4, "Device connected"},
        {5, "Checking username and password"},
        {19, "Checking username and password"},
        {6, "Authentication: notify"},
        {13, "Authentication: reauthenticate"},
        {14, "Logged on"},
        {17, "Waiting for callback"},
        {18, "Projected"},
        {20, "Callback complete"},
        {21, "Logging on to network"},
        {22, ""},
        {4096, "Interactive"},
        {4099, "Password expired"},
        {4100, ""},
        {RasStateConnected, "Connected"},
        {RasStateDisconnected, "Disconnected"},
        {-1, ""},
    };
    for (const auto& [state, text] : cases) {
        SCOPED_TRACE(state);
        EXPECT_EQ(text, dialUp.RasStateText(state, 0));
    }
    // An error other than 0 wins over the state: Connected with 633 shows the service's text.
    const std::string error = dialUp.RasStateText(RasStateConnected, 633);
    EXPECT_EQ(100u, error.size());
    // rfind from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(0u, error.rfind("The modem is not responding (633)", 0));
}

}  // namespace
}  // namespace orbenta
