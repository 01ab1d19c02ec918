// Helpers shared by the foundation tests: those of the runtime's tests, and settings storages
// read as plain vectors.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/settings/HvxSettingsStorageIntf.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::testing_support {

// A section's "name=value" lines as the storage lists them.
inline std::vector<std::string> Lines(ISettingsStorage& storage, const std::string& section)
{
    TStringList list;
    storage.ReadSectionValues(section, list);
    return Items(list);
}

inline std::vector<std::string> Sections(ISettingsStorage& storage)
{
    TStringList list;
    storage.ReadSections(list);
    return Items(list);
}

// Writes the bytes as the whole file (created or truncated).
inline void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets (or with none, removes) an environment variable and restores it when it goes. Only while
// the test has no other threads.
class TScopedEnv {
public:
    TScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ~TScopedEnv()
    {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The administrator's list of programs (TrustedPrograms.h) as the test's own stand-in for /etc/orbenta:
// Folder holds "programs.allow" with one entry per pair (name, command line: the program's full
// path, quoted when it holds a blank, and its fixed arguments), and ORBENTA_ADMIN_CONFIG names
// Folder while the object lives.
class TScopedProgramList {
public:
    TScopedProgramList(const std::string& Folder, const std::vector<std::pair<std::string, std::string>>& Programs)
        : folder_(Folder), admin_("ORBENTA_ADMIN_CONFIG", Folder)
    {
        std::filesystem::create_directories(Folder);
        for (const auto& [name, command] : Programs) list_ += name + "=" + command + "\r\n";
        Write();
    }
    // Lists the program Path with its FixedArguments (a command line's rest) under a name of its own.
    void Allow(const std::string& Path, const std::string& FixedArguments = {})
    {
        list_ += "Program" + std::to_string(++count_) + "=\"" + Path + "\"" +
                 (FixedArguments.empty() ? "" : " " + FixedArguments) + "\r\n";
        Write();
    }

private:
    void Write() const { WriteWholeFile(folder_ + "/programs.allow", "[Programs]\r\n" + list_); }

    std::string folder_;
    TScopedEnv admin_;
    std::string list_;
    int count_ = 0;
};

// The user's home, data and configuration folders and the common data folder moved under Root
// ("home", "data", "config", "common") and restored when the object goes, so that a later test of
// the same process finds the home it started with.
class TScopedUserFolders {
public:
    explicit TScopedUserFolders(const TTempFolder& Root)
        : home_("HOME", Root.PathOf("home")),
          data_("XDG_DATA_HOME", Root.PathOf("data")),
          config_("XDG_CONFIG_HOME", Root.PathOf("config")),
          common_("ORBENTA_COMMON_DATA", Root.PathOf("common"))
    {
    }

private:
    TScopedEnv home_;
    TScopedEnv data_;
    TScopedEnv config_;
    TScopedEnv common_;
};

}  // namespace orbenta::testing_support
