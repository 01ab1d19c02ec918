// dpkg-query, apt-get and pkexec of the tests' own, in a folder of the test: a package is
// installed when a file of its name lies in "<folder>/packages"; apt-get "installs" by making that
// file, unless "<folder>/apt-fails" exists; every apt-get and pkexec call is recorded, one line
// each, in "<folder>/calls".
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>

#include "installers/DbSetupTool/Dependencies.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::testing_support {

class TFakePackageTools {
public:
    explicit TFakePackageTools(std::string Folder) : folder_(std::move(Folder))
    {
        std::filesystem::create_directories(folder_ + "/packages");
        const std::string packages = folder_ + "/packages";
        const std::string calls = folder_ + "/calls";
        const std::string dpkg = "#!/bin/sh\n"
                                 "pkg=\"$3\"\n"
                                 "if [ -e '" + packages + "/'\"$pkg\" ]; then echo 'install ok installed'; exit 0; fi\n"
                                 "echo \"dpkg-query: no packages found matching $pkg\" >&2; exit 1\n";
        const std::string apt = "#!/bin/sh\n"
                                "echo \"apt-get $*\" >> '" + calls + "'\n"
                                "if [ -e '" + folder_ + "/apt-fails' ]; then echo 'E: Unable to locate package'; exit 100; fi\n"
                                "touch '" + packages + "/'\"$3\"\necho \"Setting up $3\"\n";
        const std::string pkexec = "#!/bin/sh\necho \"pkexec $*\" >> '" + calls + "'\nexec \"$@\"\n";
        for (const auto& [name, text] : {std::pair{"dpkg-query", dpkg}, {"apt-get", apt}, {"pkexec", pkexec}}) {
            WriteWholeFile(folder_ + "/" + name, text);
            ::chmod((folder_ + "/" + name).c_str(), 0755);
        }
    }

    // The tools, for a user who is not the administrator unless Administrator.
    TPackageTools Tools(bool Administrator = false) const
    {
        return {folder_ + "/dpkg-query", folder_ + "/apt-get", folder_ + "/pkexec", Administrator};
    }
    void Installed(const std::string& Package) const { WriteWholeFile(folder_ + "/packages/" + Package, ""); }
    void Uninstalled(const std::string& Package) const { std::filesystem::remove(folder_ + "/packages/" + Package); }
    void AptFails(bool Fails) const
    {
        if (Fails)
            WriteWholeFile(folder_ + "/apt-fails", "");
        else
            std::filesystem::remove(folder_ + "/apt-fails");
    }
    std::string Calls() const
    {
        return std::filesystem::exists(folder_ + "/calls") ? ReadWholeFile(folder_ + "/calls") : std::string();
    }
    void ClearCalls() const { std::filesystem::remove(folder_ + "/calls"); }
    std::string PathOf(const std::string& Tool) const { return folder_ + "/" + Tool; }

private:
    std::string folder_;
};

}  // namespace orbenta::testing_support
