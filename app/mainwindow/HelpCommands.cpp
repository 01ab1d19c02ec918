/*
 * Carries out the help and tool commands and reports each outcome as a bool, with failed launches
 * and refused addresses logged. ReadInstallationHelpSettings supplies the values, which the caller
 * passes to the THelpCommands methods; these check them and hand them to the launcher.
 * THelpCommands keeps only a reference, so the launcher has to outlive it. WorkstationButtonAction
 * and ToothWhitenerClick stand apart from the launcher: one returns a decision, the other drives
 * its host through a fixed order of steps.
 */
#include "app/mainwindow/HelpCommands.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/IniFiles.h"
#include "platform/win/HelperProcess.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

constexpr const char* ProgramIniName = "Orbenta.ini";

class TDesktopLauncher final : public IDesktopLauncher {
public:
    bool OpenUrl(const std::string& Url) override {
        // fromUserInput is lenient and completes text that has no scheme. Nothing here limits the
        // scheme; that is done by OpenAddress before it calls the launcher.
        const QUrl Target = QUrl::fromUserInput(QString::fromStdString(Url));
        if (!Target.isValid()) return false;
        if (QDesktopServices::openUrl(Target)) return true;
        // Platforms without desktop services (no session, offscreen) still have xdg-open.
        return QProcess::startDetached("xdg-open", {Target.toString(QUrl::FullyEncoded)});
    }
    bool StartProgram(const std::string& Program, const std::vector<std::string>& Args,
                      const std::string& WorkFolder) override {
        QStringList Arguments;
        for (const std::string& Arg : Args) Arguments << QString::fromStdString(Arg);
        return QProcess::startDetached(QString::fromStdString(Program), Arguments, QString::fromStdString(WorkFolder));
    }
    bool StartTrustedProgram(const std::string& Program, const std::string& WorkFolder, std::string& Problem) override {
        // The qualified name reaches the free function; unqualified, it would find this method
        // instead.
        return orbenta::StartTrustedProgram(Program, {}, WorkFolder, Problem);
    }
};

// The program ini the administrator put into the admin configuration folder, else the
// installation's default one.
std::string InstallationProgramIni() {
    // One file is chosen as a whole: a key missing from the administrator's ini is not looked up
    // in the installation's.
    const std::string admin = SystemFolderPath(TSystemFolder::AdminConfig) + "/" + ProgramIniName;
    std::error_code Error;
    if (std::filesystem::is_regular_file(admin, Error)) return admin;
    return ProgramDataFolder() + "/" + ProgramIniName;
}

}  // namespace

std::unique_ptr<IDesktopLauncher> CreateDesktopLauncher() { return std::make_unique<TDesktopLauncher>(); }

THelpSettings ReadInstallationHelpSettings() {
    // Declared outside the try block, so the values read before an exception are still returned
    // and the others stay empty. An address left empty is later reported by OpenAddress as not
    // configured.
    THelpSettings Settings;
    const std::string File = InstallationProgramIni();
    std::error_code Error;
    if (!std::filesystem::is_regular_file(File, Error)) return Settings;
    try {
        const TMemIniFile Ini(File);
        Settings.VideoHelpRootPath = Ini.ReadString("VideoHelp", "RootPath", "");
        Settings.Web.DefaultManualUrl = Ini.ReadString("Internet", "DefaultManualUrl", "");
        Settings.Web.DefaultOrbentaUrl = Ini.ReadString("Internet", "DefaultOrbentaUrl", "");
        Settings.Web.DefaultSupportUrl = Ini.ReadString("Internet", "DefaultSupportUrl", "");
    } catch (const std::exception& E) {
        LogGeneral("The help settings of " + File + " cannot be read: " + E.what(), llWarning);
    }
    return Settings;
}

bool IsWebPageAddress(const std::string& Url) {
    const QUrl Address(QString::fromStdString(Url), QUrl::StrictMode);
    return Address.isValid() && Address.scheme() == "https" && !Address.host().isEmpty();
}

bool IsMailAddress(const std::string& Url) {
    const QUrl Address(QString::fromStdString(Url), QUrl::StrictMode);
    // The path is the part before any "?", so a "mailto:" with nothing but a subject, or with its
    // recipient in the query, is refused.
    return Address.isValid() && Address.scheme() == "mailto" && Address.path().contains('@');
}

std::string VideoHelpPlayerFolder(const std::string& RootPath) {
    std::string Root = RootPath;
    // Makes both stored forms equal before the trailing delimiters are cut: "D:\Help\" becomes
    // "D:/Help/" and then gives "D:/Help/Player".
    std::replace(Root.begin(), Root.end(), '\\', '/');
    while (Root.size() > 1 && Root.back() == '/') Root.pop_back();
    return Root + "/Player";
}

bool THelpCommands::Started(bool Ok, const std::string& What) {
    if (!Ok) LogGeneral("Could not start " + What, llWarning);
    return Ok;
}

bool THelpCommands::OpenVideoHelpItemClick(const std::string& RootPath) {
    const std::string Folder = VideoHelpPlayerFolder(RootPath);
    const std::string Program = Folder + "/" + VideoHelpPlayer;
    std::string Problem;
    if (launcher_.StartTrustedProgram(Program, Folder, Problem)) return true;
    // Logged here and not through Started, because the reason in Problem is appended when there is
    // one.
    LogGeneral("Could not start " + Program + (Problem.empty() ? std::string() : ": " + Problem), llWarning);
    return false;
}

// The empty address is tested first to get its own message, since Allowed would refuse it as well.
// Allowed sees the text exactly as configured, before the launcher parses it.
bool THelpCommands::OpenAddress(const std::string& Url, bool (*Allowed)(const std::string&)) {
    if (Url.empty()) {
        LogGeneral("No address is configured for this help item", llWarning);
        return false;
    }
    if (!Allowed(Url)) {
        LogGeneral("The address " + Url + " is not opened: the help items open https pages and mail addresses only",
                   llWarning);
        return false;
    }
    return Started(launcher_.OpenUrl(Url), Url);
}

bool THelpCommands::OrbentaManualOnTheWebItemClick(const TWebAddresses& Addresses) {
    return OpenAddress(Addresses.DefaultManualUrl, IsWebPageAddress);
}

bool THelpCommands::OrbentaOnTheWebItemClick(const TWebAddresses& Addresses) {
    return OpenAddress(Addresses.DefaultOrbentaUrl, IsWebPageAddress);
}

bool THelpCommands::SupportMailItemClick(const TWebAddresses& Addresses) {
    return OpenAddress(Addresses.DefaultSupportUrl, IsMailAddress);
}

bool THelpCommands::FileManagerItemClick() {
    // "xdg-open" is a bare name looked up in PATH, so it goes through StartProgram;
    // StartTrustedProgram expects a full path. True means that xdg-open was started, not that a
    // folder was shown.
    return Started(launcher_.StartProgram("xdg-open", {QDir::homePath().toStdString()}, QDir::homePath().toStdString()),
                   "xdg-open");
}

TWorkstationButtonAction WorkstationButtonAction(int32_t ButtonIndex, bool WorkstationsEnabled) {
    // Index 0 and negative indexes give ShowNoWorkstationRecord even while workstations are
    // enabled; index 3 gives ShowPopup only when they are.
    return WorkstationsEnabled && ButtonIndex > 0 ? TWorkstationButtonAction::ShowPopup
                                                  : TWorkstationButtonAction::ShowNoWorkstationRecord;
}

bool ToothWhitenerClick(IToothWhitenerHost& Host) {
    if (!Host.HasActiveImageWindow()) return false;
    // Starts as false, so a host that does not set it gets no image inserted.
    bool Produced = false;
    if (!Host.RunToothWhitener(Produced)) return false;
    // The host is taken through the single layout first, so it is told to change to two by two
    // even if it already showed that. This happens after every Yes, also when no bitmap was made.
    Host.SetCompareLayout(1);
    Host.SetCompareLayout(6);
    // The active window is asked for again because the dialog and the layout changes have run
    // since the first test.
    if (!Host.HasActiveImageWindow() || !Produced) return false;
    return Host.InsertWhitenedImage();
}

}  // namespace orbenta
