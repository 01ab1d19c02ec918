// Finds and starts the scanner vendor's launcher on an order.
//
// The launcher gets an argument vector, never a shell line: a file name with blanks or quotes
// reaches it as one argument. Its switches, in order:
//   LaunchWithFiles  --source Common3rd --order <order> --cfg <config> [--udpPort <port>]
//   LaunchOrder      --source Common3rd --order <order> [--udpPort <port>] [--cfg <config>]
#pragma once

#include <cstdint>
#include <string>

#include "foundation/system/Processes.h"

namespace orbenta {

class TIoScanDentalOrder;
class TIoScanOrderConfigScanOnly;

// The name the launcher is looked up by when no launcher is configured.
inline constexpr const char* IoScanLauncherName = "DentalLauncher";

class TIoScanLink {
public:
    // 0: the launcher gets no port.
    int32_t UdpPort = 0;

    const std::string& GetLauncherPath() const { return launcherPath_; }
    // A name other than the current one (compared exactly) forgets the resolved name.
    void SetLauncherPath(const std::string& FileName);
    // The configured launcher, else the one on the program search path; raises "DentalLauncher.exe
    // does not exist: <name>" when that file does not exist (the name is kept and checked again on
    // the next call).
    std::string GetLauncherFileName();

    // Starts the launcher on an existing order and configuration file. Raises "Order filename is
    // not set", "Order config filename is not set", "Order filenname does not exist: <name>".
    void LaunchWithFiles(const std::string& OrderFile, const std::string& ConfigFile);
    // Writes <folder>/<folder name>.inproject and, with a configuration, <folder>/IoScanOrderCfg.json,
    // then starts the launcher on them. Raises "OrderDir is not set", "OrderDir does not exist:
    // <folder>", the order's errors (nothing written, nothing started) and the file system's.
    void LaunchOrder(const std::string& OrderFolder, const TIoScanDentalOrder& Order,
                     const TIoScanOrderConfigScanOnly* Config);

    // Starts the command without waiting, in the folder of the configured launcher (the program's
    // own folder when none is configured). A program that cannot be started is shown in the error
    // box of RunProgram; the caller is not told.
    void RunLauncher(const TProcessCommand& Command);

private:
    void AddUdpPort(TProcessCommand& Command) const;

    std::string launcherPath_;
    std::string resolvedLauncher_;
};

}  // namespace orbenta
