// What the source files of the acquisition form (InputFormMx*.cpp) share: its user-role
// functions, its device log, its captions and the computer's settings it reads.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta::input_form_mx {

// User-role functions of the form.
inline constexpr int32_t RoleSave = 3001;
inline constexpr int32_t RoleConfigurationOptions = 4005;

inline void Log(const std::string& Text) { LogDevice(Text, llInfo); }

// The caption of a language text without its hint part.
inline QString Caption(int32_t TextId)
{
    const std::string text = GetLangStr(TextId);
    return QString::fromStdString(text.substr(0, text.find('|')));
}

inline std::unique_ptr<TCustomIniFile> ComputerIni()
{
    return ObSettingsMgr != nullptr ? ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER) : nullptr;
}

}  // namespace orbenta::input_form_mx
