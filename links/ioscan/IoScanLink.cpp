#include "links/ioscan/IoScanLink.h"

#include <QStandardPaths>
#include <QString>

#include <filesystem>

#include "foundation/system/TrustedPrograms.h"
#include "links/ioscan/IoScanOrder.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

bool IoScanFileExists(const std::string& FileName)
{
    std::error_code error;
    return !FileName.empty() && std::filesystem::is_regular_file(FileName, error);
}

bool IoScanFolderExists(const std::string& Folder)
{
    std::error_code error;
    return std::filesystem::is_directory(Folder, error);
}

}  // namespace

void TIoScanLink::SetLauncherPath(const std::string& FileName)
{
    if (FileName == launcherPath_) return;
    launcherPath_ = FileName;
    resolvedLauncher_.clear();
}

std::string TIoScanLink::GetLauncherFileName()
{
    if (resolvedLauncher_.empty()) resolvedLauncher_ = launcherPath_;
    // An installed launcher is found where the system finds installed programs.
    if (resolvedLauncher_.empty())
        resolvedLauncher_ = QStandardPaths::findExecutable(QString::fromLatin1(IoScanLauncherName)).toStdString();
    if (!IoScanFileExists(resolvedLauncher_))
        throw Exception("DentalLauncher.exe does not exist: " + resolvedLauncher_);
    return resolvedLauncher_;
}

void TIoScanLink::AddUdpPort(TProcessCommand& Command) const
{
    if (UdpPort == 0) return;
    Command.Arguments.insert(Command.Arguments.end(), {"--udpPort", std::to_string(UdpPort)});
}

void TIoScanLink::LaunchWithFiles(const std::string& OrderFile, const std::string& ConfigFile)
{
    if (OrderFile.empty()) throw Exception("Order filename is not set");
    if (ConfigFile.empty()) throw Exception("Order config filename is not set");
    if (!IoScanFileExists(OrderFile)) throw Exception("Order filenname does not exist: " + OrderFile);
    TProcessCommand command{GetLauncherFileName(),
                            {"--source", "Common3rd", "--order", OrderFile, "--cfg", ConfigFile}};
    AddUdpPort(command);
    RunLauncher(command);
}

void TIoScanLink::LaunchOrder(const std::string& OrderFolder, const TIoScanDentalOrder& Order,
                              const TIoScanOrderConfigScanOnly* Config)
{
    if (OrderFolder.empty()) throw Exception("OrderDir is not set");
    if (!IoScanFolderExists(OrderFolder)) throw Exception("OrderDir does not exist: " + OrderFolder);
    const std::string folder = IncludeTrailingPathDelimiter(OrderFolder);
    const std::string name = std::filesystem::path(ExcludeTrailingPathDelimiter(OrderFolder)).filename().string();
    const std::string orderFile = folder + name + ".inproject";
    Order.SaveToFile(orderFile);
    TProcessCommand command{GetLauncherFileName(), {"--source", "Common3rd", "--order", orderFile}};
    AddUdpPort(command);
    if (Config != nullptr) {
        const std::string configFile = folder + "IoScanOrderCfg.json";
        Config->SaveToFile(configFile);
        command.Arguments.insert(command.Arguments.end(), {"--cfg", configFile});
    }
    RunLauncher(command);
}

void TIoScanLink::RunLauncher(const TProcessCommand& Command)
{
    // The launcher found in the settings or on PATH runs only when it is a listed program.
    TProcessCommand listed = Command;
    std::string problem;
    if (!UseTrustedProgram(listed, problem)) throw Exception(problem);
    const std::string folder = launcherPath_.empty() ? std::string() : ExtractFilePath(listed.Program);
    RunProgram(listed, folder, false, false, false, false, 0, false);
}

}  // namespace orbenta
