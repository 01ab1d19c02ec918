/*
 * Supplies the texts of connection states and the dial-up implementation that the program uses,
 * which never dials. RasStateText belongs to the base class and relies on the virtual
 * LoadRasLibrary and RasErrorText, so an implementation with a real service would get its texts
 * from the same table. With the LAN-only one it stops at the first check.
 */
#include "exchange/mail/DialUp.h"

#include "foundation/lang/HvxLang.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

namespace {

// A state's text: a language text number (0: none) or a fixed text.
struct TRasStateEntry {
    int32_t State;
    // When this is not 0, the fixed text is not shown.
    int32_t LangText;
    const char* Text;
};

// Searched from the top by state number, so the order is free and 19 can stand beside 5, whose
// text it shares.
constexpr TRasStateEntry RasStates[] = {
    {0, 777, "Opening port"},
    {1, 778, "Port opened"},
    {2, 779, "Calling"},
    {3, 780, "Device connected"},
    {4, 780, "Device connected"},
    {5, 781, "Checking username and password"},
    {19, 781, "Checking username and password"},
    {6, 0, "Authentication: notify"},
    {7, 0, "Authentication: retry"},
    {8, 0, "Authentication: callback"},
    {9, 0, "Authentication: change password"},
    {10, 0, "Authentication: projecting"},
    {11, 0, "Authentication: link speed"},
    {12, 0, "Authentication: acknowledge"},
    {13, 0, "Authentication: reauthenticate"},
    {14, 782, "Logged on"},
    {15, 0, "Preparing for callback"},
    {16, 0, "Waiting for modem reset"},
    {17, 0, "Waiting for callback"},
    {18, 0, "Projected"},
    {20, 0, "Callback complete"},
    {21, 783, "Logging on to network"},
    {4096, 0, "Interactive"},
    {4097, 0, "Retry Authentication"},
    {4098, 0, "Callback set by caller"},
    {4099, 0, "Password expired"},
    {RasStateConnected, 784, "Connected"},
    {RasStateDisconnected, 785, "Disconnected"},
};

}  // namespace

std::string TDialUpConnections::RasStateText(int32_t State, int32_t Error)
{
    // The checks go by precedence: a missing service hides everything, and an error hides the
    // state. Without an error, state 5 gives language text 781, state 6 its fixed text and state
    // 22, which is not listed, an empty string.
    if (!LoadRasLibrary()) return "RAS not initialized.";
    if (Error != 0) return RasErrorText(Error).substr(0, 100);
    for (const TRasStateEntry& entry : RasStates)
        if (entry.State == State) return entry.LangText != 0 ? GetLangStr(entry.LangText) : entry.Text;
    return {};
}

// No list at all rather than an empty one, so callers have to test the pointer.
std::unique_ptr<TStringList> TLanOnlyDialUp::RasListConnections() { return nullptr; }

uint32_t TLanOnlyDialUp::RasDialConnection(const std::string&, const TRasStateCallback&, int32_t& Error)
{
    // Handle 0 with error 0 means that nothing was dialled, as opposed to a dial that failed.
    Error = 0;
    return 0;
}

void TLanOnlyDialUp::RasHangUp(uint32_t& Handle, const std::string&) { Handle = 0; }

TDialUpConnections& DialUpConnections()
{
    // Made on the first call and kept until the program ends; callers only borrow it.
    static TLanOnlyDialUp lanOnly;
    return lanOnly;
}

}  // namespace orbenta
