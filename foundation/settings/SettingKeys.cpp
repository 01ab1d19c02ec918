#include "foundation/settings/SettingKeys.h"

#include <array>
#include <cctype>
#include <mutex>

#include "foundation/base/HvxApp.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

struct TKeyEntry {
    TSettingKeyKind Kind;
    const char* IniName;
    const char* Default;
};

constexpr std::array<TKeyEntry, 2> KeyTable{{
    {TSettingKeyKind::MailAndProxy, "MailAndProxy", "{5B7E3A90-C2D4-4F61-8E0B-7A93D1C6F284}"},
    {TSettingKeyKind::DatabasePassword, "DatabasePassword", "{0E6C2F87-9B41-4D3A-A5E2-61F8C04B7D19}"},
}};

std::mutex& KeysLock()
{
    static std::mutex lock;
    return lock;
}

std::array<std::string, KeyTable.size()>& Overrides()
{
    static std::array<std::string, KeyTable.size()> overrides;
    return overrides;
}

bool IsGuidKey(const std::string& Text)
{
    if (Text.size() != 38 || Text.front() != '{' || Text.back() != '}') return false;
    for (size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? Text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(Text[i]))) return false;
    }
    return true;
}

}  // namespace

std::string SettingKey(TSettingKeyKind Kind)
{
    const size_t index = static_cast<size_t>(Kind);
    std::lock_guard guard(KeysLock());
    return Overrides()[index].empty() ? std::string(KeyTable[index].Default) : Overrides()[index];
}

void LoadSettingKeys(const TCustomIniFile& Ini)
{
    std::array<std::string, KeyTable.size()> loaded;
    for (size_t i = 0; i < KeyTable.size(); ++i) {
        const std::string value = Ini.ReadString("SettingKeys", KeyTable[i].IniName, "");
        if (value.empty()) continue;
        if (IsGuidKey(value)) {
            loaded[i] = value;
        } else {
            CoreLogMessage(std::string("Ignoring the setting key '") + KeyTable[i].IniName +
                               "' of section [SettingKeys]: not a key in GUID form",
                           0, 1);
        }
    }
    std::lock_guard guard(KeysLock());
    Overrides() = loaded;
}

}  // namespace orbenta
