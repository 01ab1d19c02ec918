// The remote-support providers of the help menu, read from "RemoteSupport.ini" in the
// installation's configuration: the administrator's folder (/etc/orbenta), else the program's
// read-only data folder. Never from the working folder, whose file anyone who can write there
// could use to have the user start a program of theirs.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orbenta {

struct TRemoteSupportTool {
    std::string ToolName;
    std::string ToolExe;
};

struct TRemoteSupportProvider {
    std::string ProviderName;
    std::string EmailLink;
    std::string ProviderExe;
    std::vector<TRemoteSupportTool> Tools;
};

using TRemoteSupportList = std::vector<TRemoteSupportProvider>;

inline constexpr const char* RemoteSupportFileName = "RemoteSupport.ini";

// The file the program reads: RemoteSupport.ini of the administrator's folder when it exists,
// else that of the program's data folder.
std::string RemoteSupportFile();

// Appends the providers of FileName, in file order; a missing file adds none.
void LoadRemoteSupportList(const std::string& FileName, TRemoteSupportList& List);

}  // namespace orbenta
