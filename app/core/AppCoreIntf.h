// The application core as the rest of the program and the driver packages see it: the core
// interface and the core's host interfaces (log, progress and hints come from the foundation's
// HvxApp.h; the application information record from the driver-package boundary).
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/interfaces/AppInfo.h"
#include "app/roles/RoleChangeListener.h"
#include "platform/rtl/Interface.h"

namespace orbenta {

struct IObSettingsMgr;
struct ISessionData;
class TObDbController;
class TObDbConnectionFactoryList;
class TRoleMgr;

// Stores Text as a short string of at most 50 bytes, cut on a character boundary.
void SetAppInfoText(uint8_t (&Field)[51], const std::string& Text);
std::string AppInfoText(const uint8_t (&Field)[51]);

// The one application core of the program. Callers never set the stage: they request the stage
// they need and read GetStage to learn how far the climb got.
struct IApplicationCore : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{1987FAB7-9A4C-4AC9-8B31-DD387EE919AB}");

    virtual void RequestStage(uint8_t Stage) = 0;
    // Walks down until the stage is not above Stage; the stage reached.
    virtual uint8_t StageDown(uint8_t Stage) = 0;
    virtual uint8_t GetStage() = 0;
    // Walks down to 0 first, so the profile never changes while local settings are open.
    virtual void SetSettingsProfile(const std::string& Name) = 0;
    virtual std::string GetSettingsProfile() = 0;

    virtual ISessionData* GetSessionData() = 0;
    virtual TObDbController* GetDbController() = 0;
    virtual TObDbConnectionFactoryList* GetFactoryList() = 0;
    virtual TRoleMgr* GetRoleMgr() = 0;
    // The program-wide settings manager (none before the program creates it).
    virtual IObSettingsMgr* GetSettingsMgr() = 0;
    virtual void GetAppInfo(TObAppInfo& Info) = 0;
};

}  // namespace orbenta
