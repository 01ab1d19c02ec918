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
};

// Help contexts of the main window's lists and views for "What's this?"; the help folder's
// contexts.ini names their pages.
inline constexpr int32_t HelpContextThumbnails = 21316;
inline constexpr int32_t HelpContextFileDatabase = 21317;
inline constexpr int32_t HelpContextImageView = 21318;
inline constexpr int32_t HelpContextStatusView = 21319;

// The desktop's own: QDesktopServices for addresses (xdg-open where the platform offers no
// desktop services), QProcess for programs.
std::unique_ptr<IDesktopLauncher> CreateDesktopLauncher();

// Section "Internet" of the computer settings, with their defaults.
struct TWebAddresses {
    std::string DefaultManualUrl = "https://www.orbenta.example/manual";
    std::string DefaultOrbentaUrl = "https://www.orbenta.example";
    std::string DefaultSupportUrl = "mailto:support@orbenta.example";
};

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
