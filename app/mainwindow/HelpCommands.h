// The main window's help and small-tool commands: the video help player, the web help, web site
// and support mail, the file manager, the user-defined programs of the Tools menu, the
// workstation buttons and the tooth whitener. Programs and addresses go through a launcher so
// that nothing here waits for them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orbenta {

class IDesktopLauncher {
public:
    virtual ~IDesktopLauncher() = default;
    // Opens an address or file with the desktop's handler; false when none could be started.
    virtual bool OpenUrl(const std::string& Url) = 0;
    // Starts a program detached, in WorkFolder; false when it could not be started.
    virtual bool StartProgram(const std::string& Program, const std::vector<std::string>& Args,
                              const std::string& WorkFolder) = 0;
    // Starts the program file Program (a full path) detached, in WorkFolder, only when neither it
    // nor its folder can be changed by others than root or this user; false, with the reason in
    // Problem, otherwise.
    virtual bool StartTrustedProgram(const std::string& Program, const std::string& WorkFolder,
                                     std::string& Problem) = 0;
};

// Help contexts of the main window's lists and views for "What's this?"; the help folder's
// contexts.ini names their pages.
inline constexpr int32_t HelpContextThumbnails = 21316;
inline constexpr int32_t HelpContextFileDatabase = 21317;
inline constexpr int32_t HelpContextImageView = 21318;
inline constexpr int32_t HelpContextStatusView = 21319;
inline constexpr int32_t HelpContextPrintSelection = 21320;
inline constexpr int32_t HelpContextAdminNotes = 21321;

// The desktop's own: QDesktopServices for addresses (xdg-open where the platform offers no
// desktop services), QProcess for programs, the checked start of platform/win for program files.
std::unique_ptr<IDesktopLauncher> CreateDesktopLauncher();

// Section "Internet" of the installation's settings. The maker's pages have no address here: an
// item without one opens nothing.
struct TWebAddresses {
    std::string DefaultManualUrl;
    std::string DefaultOrbentaUrl;
    std::string DefaultSupportUrl;
};

// The help menu's settings. They come from the program ini of the administrator's configuration
// folder (/etc/orbenta), else from the installation's default program ini: never from the
// database or the user's own settings, which others can write (a video player path or an address
// there could have the user start a program or open a document of theirs).
struct THelpSettings {
    std::string VideoHelpRootPath;  // section "VideoHelp", key "RootPath"
    TWebAddresses Web;
};
THelpSettings ReadInstallationHelpSettings();

// Whether Url may go to the desktop's handler for a web page: an "https:" address with a host.
bool IsWebPageAddress(const std::string& Url);
// Whether Url is a "mailto:" address with a recipient, for the support mail item.
bool IsMailAddress(const std::string& Url);

// The video help player's folder: RootPath (section "VideoHelp", stored with "\" or "/") and
// "Player".
std::string VideoHelpPlayerFolder(const std::string& RootPath);
constexpr const char* VideoHelpPlayer = "HvxFilmView";

class THelpCommands {
public:
    explicit THelpCommands(IDesktopLauncher& Launcher) : launcher_(Launcher) {}
    bool OpenVideoHelpItemClick(const std::string& RootPath);
    bool OrbentaManualOnTheWebItemClick(const TWebAddresses& Addresses);
    bool OrbentaOnTheWebItemClick(const TWebAddresses& Addresses);
    bool SupportMailItemClick(const TWebAddresses& Addresses);
    // The file manager on the user's home folder.
    bool FileManagerItemClick();

private:
    // Logs a program or address that could not be started.
    bool Started(bool Ok, const std::string& What);
    // Opens Url when Allowed says it may go to the desktop; logs it otherwise.
    bool OpenAddress(const std::string& Url, bool (*Allowed)(const std::string&));

    IDesktopLauncher& launcher_;
};

// What a button of the workstation panel does.
enum class TWorkstationButtonAction { ShowPopup, ShowNoWorkstationRecord };
// Buttons after the first open the workstation's menu while workstations are enabled.
TWorkstationButtonAction WorkstationButtonAction(int32_t ButtonIndex, bool WorkstationsEnabled);

// The tooth whitener: the window runs the dialog on the shown bitmap.
class IToothWhitenerHost {
public:
    virtual ~IToothWhitenerHost() = default;
    virtual bool HasActiveImageWindow() const = 0;
    // Runs the dialog; true when it ended with Yes. Produced tells whether it made a bitmap.
    virtual bool RunToothWhitener(bool& Produced) = 0;
    // The compare area's layout (1 single, 6 two by two).
    virtual void SetCompareLayout(int32_t Layout) = 0;
    // Inserts the produced bitmap as a new acquired image of the patient; false on failure (the
    // host then frees the new record and the bitmap).
    virtual bool InsertWhitenedImage() = 0;
};
// ToothWhitenerItem and SmileBtn; true when an image was inserted.
bool ToothWhitenerClick(IToothWhitenerHost& Host);

}  // namespace orbenta
