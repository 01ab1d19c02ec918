// What the CT tests stand in for: the desktop's opener and the program's settings groups.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta::testing_support {

// With no desktop session set, Qt hands a local file or folder to "xdg-open": an xdg-open of the
// test's own, first on PATH, appends each address it is given to a record. Restores PATH and the
// session variable when it goes.
class TDesktopOpenerRecorder {
public:
    TDesktopOpenerRecorder() : folder_("desktop-opener")
    {
        const std::string opener = folder_.PathOf("xdg-open");
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << Record() << "'\n";
        std::filesystem::permissions(opener, std::filesystem::perms(0755));
        oldPath_ = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(folder_.Path().string() + ":") + oldPath_);
        oldDesktop_ = qgetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    ~TDesktopOpenerRecorder()
    {
        qputenv("PATH", oldPath_);
        if (!oldDesktop_.isEmpty()) qputenv("XDG_CURRENT_DESKTOP", oldDesktop_);
    }
    TDesktopOpenerRecorder(const TDesktopOpenerRecorder&) = delete;
    TDesktopOpenerRecorder& operator=(const TDesktopOpenerRecorder&) = delete;

    // The paths opened so far, once Count of them have come (the opener runs on its own) or the
    // generous time is up.
    std::vector<std::string> WaitFor(size_t Count) const
    {
        orbenta::testing::ProcessEventsUntil([&] { return Opened().size() >= Count; }, std::chrono::seconds(30));
        return Opened();
    }
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> opened;
        std::ifstream record(Record());
        for (std::string line; std::getline(record, line);) opened.push_back(line);
        return opened;
    }

private:
    std::string Record() const { return folder_.PathOf("opened.txt"); }

    TTempFolder folder_;
    QByteArray oldPath_;
    QByteArray oldDesktop_;
};

// The settings groups as files in a folder of the test's own, installed as the program's while it
// lives.
class TSettingsGroups {
public:
    TSettingsGroups() : folder_("ctsettings"), settings_(folder_.Path().string()) { ObSettingsMgr = &settings_; }
    ~TSettingsGroups() { ObSettingsMgr = nullptr; }
    TSettingsGroups(const TSettingsGroups&) = delete;
    TSettingsGroups& operator=(const TSettingsGroups&) = delete;
    std::unique_ptr<TCustomIniFile> Open(const std::string& Name, int32_t Group) { return settings_.OpenDbIni(Name, Group); }

private:
    TTempFolder folder_;
    TSettingsMgrTestDouble settings_;
};

}  // namespace orbenta::testing_support
