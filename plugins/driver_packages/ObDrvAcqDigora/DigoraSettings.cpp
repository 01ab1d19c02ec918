/*
 * Reads and writes the named values of one settings record through a few typed helpers. The
 * getters go through Boolean, Integer or String, which turn a missing record or a std::exception
 * into the default, and limits on numbers are applied on top of that. The setters check only for a
 * missing record and let exceptions through to the caller.
 */
#include "plugins/driver_packages/ObDrvAcqDigora/DigoraSettings.h"

#include <algorithm>
#include <exception>

namespace orbenta::ObDrvAcqDigora {

std::string TDigoraSettings::GetIpAddress() const { return String("IpAddress"); }

void TDigoraSettings::SetIpAddress(const std::string& Value)
{
    if (values_) values_->SetString("IpAddress", Value);
}

int32_t TDigoraSettings::GetCloseIfNotUsedTimeOut() const
{
    const int32_t value = Integer("CloseIfNotUsedTimeOut", DefaultCloseIfNotUsedTimeOut);
    // A stored 0 or -5 gives 60000, so no caller gets a zero or negative idle time.
    return value > 0 ? value : DefaultCloseIfNotUsedTimeOut;
}

// A stored 150 reads as 99 and -200 as -99; the record itself keeps its value.
int32_t TDigoraSettings::GetBrightnessOffset() const { return std::clamp(Integer("BrightnessOffset", 0), -99, 99); }

std::string TDigoraSettings::GetLockDirectory() const { return String("LockDirectory"); }

void TDigoraSettings::SetLockDirectory(const std::string& Value)
{
    if (values_) values_->SetString("LockDirectory", Value);
}

bool TDigoraSettings::Boolean(const std::string& Name, bool Default) const
{
    try {
        return values_ ? values_->GetBoolean(Name, Default) : Default;
    } catch (const std::exception&) {
        return Default;
    }
}

int32_t TDigoraSettings::Integer(const std::string& Name, int32_t Default) const
{
    try {
        return values_ ? values_->GetInteger(Name, Default) : Default;
    } catch (const std::exception&) {
        return Default;
    }
}

std::string TDigoraSettings::String(const std::string& Name) const
{
    try {
        return values_ ? values_->GetString(Name, "") : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

void TDigoraSettings::SetBoolean(const std::string& Name, bool Value)
{
    if (values_) values_->SetBoolean(Name, Value);
}

void TDigoraSettings::SetInteger(const std::string& Name, int32_t Value)
{
    if (values_) values_->SetInteger(Name, Value);
}

}  // namespace orbenta::ObDrvAcqDigora
