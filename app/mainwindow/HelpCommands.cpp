#include "app/mainwindow/HelpCommands.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <algorithm>

#include "foundation/util/LogCategories.h"

namespace orbenta {

namespace {

class TDesktopLauncher final : public IDesktopLauncher {
public:
    bool OpenUrl(const std::string& Url) override {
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
};

}  // namespace

std::unique_ptr<IDesktopLauncher> CreateDesktopLauncher() { return std::make_unique<TDesktopLauncher>(); }

std::string VideoHelpPlayerFolder(const std::string& RootPath) {
    std::string Root = RootPath;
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
    return Started(launcher_.StartProgram(Program, {}, Folder), Program);
}

bool THelpCommands::OrbentaManualOnTheWebItemClick(const TWebAddresses& Addresses) {
    return Started(launcher_.OpenUrl(Addresses.DefaultManualUrl), Addresses.DefaultManualUrl);
}

bool THelpCommands::OrbentaOnTheWebItemClick(const TWebAddresses& Addresses) {
    return Started(launcher_.OpenUrl(Addresses.DefaultOrbentaUrl), Addresses.DefaultOrbentaUrl);
}

bool THelpCommands::SupportMailItemClick(const TWebAddresses& Addresses) {
    return Started(launcher_.OpenUrl(Addresses.DefaultSupportUrl), Addresses.DefaultSupportUrl);
}

bool THelpCommands::FileManagerItemClick() {
    return Started(launcher_.StartProgram("xdg-open", {QDir::homePath().toStdString()}, QDir::homePath().toStdString()),
                   "xdg-open");
}

TWorkstationButtonAction WorkstationButtonAction(int32_t ButtonIndex, bool WorkstationsEnabled) {
    return WorkstationsEnabled && ButtonIndex > 0 ? TWorkstationButtonAction::ShowPopup
                                                  : TWorkstationButtonAction::ShowNoWorkstationRecord;
}

bool ToothWhitenerClick(IToothWhitenerHost& Host) {
    if (!Host.HasActiveImageWindow()) return false;
    bool Produced = false;
    if (!Host.RunToothWhitener(Produced)) return false;
    Host.SetCompareLayout(1);
    Host.SetCompareLayout(6);
    if (!Host.HasActiveImageWindow() || !Produced) return false;
    return Host.InsertWhitenedImage();
}

}  // namespace orbenta
