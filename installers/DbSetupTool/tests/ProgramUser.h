// The installers' programs run in the tests as a user who is not root: when the tests run as root,
// the folders the program works in are handed to that user and the program is started through
// setpriv; otherwise it runs as this process's user.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orbenta::testing_support {

inline constexpr uid_t InstallerProgramUser = 65534;

// The command prefix that starts a program as that user (empty when the tests do not run as
// root), after giving it each existing folder of Folders with all it holds.
inline std::vector<std::string> AsInstallerProgramUser(const std::vector<std::string>& Folders)
{
    if (::geteuid() != 0) return {};
    for (const std::string& folder : Folders) {
        if (!std::filesystem::exists(folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            ::lchown(entry.path().c_str(), InstallerProgramUser, InstallerProgramUser);
        ::lchown(folder.c_str(), InstallerProgramUser, InstallerProgramUser);
    }
    const std::string id = std::to_string(InstallerProgramUser);
    return {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
}

}  // namespace orbenta::testing_support
