/*
 * Gives typed access to the Sirona settings in the IPersistentValues object passed to the
 * constructor. Nothing is cached, so a getter called after a setter asks that object again. The
 * getters other than SdkUsed go through String, Boolean and Integer, the setters through
 * SetString, SetBoolean and SetInteger, and those six helpers hold the null check. A key is spelt
 * out in both its getter and its setter, and the two must stay identical or a stored value is no
 * longer found. Values are passed on without a range check, so callers have to cope with odd
 * numbers.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/SironaSettings.h"

namespace orbenta::ObDrvAcqSirona {

int32_t TSironaSettings::SdkUsed() const
{
    if (values_ == nullptr) return sdkSidiin;
    // HasValue tells an absent key from a stored 0, which is sdkJwSdx and a valid choice. With
    // "SdkUsed" = 0 and "UseSidiin" = true the result is therefore 0, not sdkSidiin.
    if (values_->HasValue("SdkUsed")) return values_->GetInteger("SdkUsed", sdkSidiin);
    return values_->GetBoolean("UseSidiin", true) ? sdkSidiin : sdkJwSdx;
}

std::string TSironaSettings::SidiinFolder() const { return String("SidiinFolder", ""); }
std::string TSironaSettings::DataPath() const { return String("DataPath", ""); }
std::string TSironaSettings::ImagePath() const { return String("ImagePath", ""); }
std::string TSironaSettings::FileFormat() const { return String("FileFormat", "TIF"); }
bool TSironaSettings::DoAutoPostProc() const { return Boolean("DoAutoPostProc", true); }
bool TSironaSettings::Assure8Bit() const { return Boolean("Assure8Bit", true); }
bool TSironaSettings::PassParentWnd() const { return Boolean("PassParentWnd", true); }
bool TSironaSettings::DemoMode() const { return Boolean("DemoMode", false); }
bool TSironaSettings::SidiinUsesUtf8() const { return Boolean("SidiinUsesUtf8", true); }
bool TSironaSettings::SidiinCanRestartServer() const { return Boolean("SidiinCanRestartServer", true); }
int32_t TSironaSettings::WaitTimeBetween() const { return Integer("WaitTimeBetween", 2000); }
std::string TSironaSettings::SidexisExeFn() const { return String("SidexisExeFn", ""); }
int32_t TSironaSettings::SidexisType() const { return Integer("SidexisType", 0); }
std::string TSironaSettings::SidexisMailslotFn() const { return String("SidexisMailslotFn", ""); }
std::string TSironaSettings::OrbentaMailslotFn() const { return String("OrbentaMailslotFn", ""); }
bool TSironaSettings::ChangeTakeXrayToOpenPatient() const { return Boolean("ChangeTakeXrayToOpenPatient", false); }
// 0 means that no code page is set: the SLIDA form shows it as an empty field and stores 0 for an
// empty field.
int32_t TSironaSettings::SlidaCodePage() const { return Integer("SlidaCodePage", 0); }

// Leaves "UseSidiin" as it was, but from then on "SdkUsed" wins: with "UseSidiin" = false,
// SetSdkUsed(2) makes SdkUsed() return sdkSlida.
void TSironaSettings::SetSdkUsed(int32_t Value) { SetInteger("SdkUsed", Value); }
void TSironaSettings::SetSidiinFolder(const std::string& Value) { SetString("SidiinFolder", Value); }
void TSironaSettings::SetDataPath(const std::string& Value) { SetString("DataPath", Value); }
void TSironaSettings::SetImagePath(const std::string& Value) { SetString("ImagePath", Value); }
void TSironaSettings::SetFileFormat(const std::string& Value) { SetString("FileFormat", Value); }
void TSironaSettings::SetDoAutoPostProc(bool Value) { SetBoolean("DoAutoPostProc", Value); }
void TSironaSettings::SetAssure8Bit(bool Value) { SetBoolean("Assure8Bit", Value); }
void TSironaSettings::SetPassParentWnd(bool Value) { SetBoolean("PassParentWnd", Value); }
void TSironaSettings::SetDemoMode(bool Value) { SetBoolean("DemoMode", Value); }
void TSironaSettings::SetSidiinUsesUtf8(bool Value) { SetBoolean("SidiinUsesUtf8", Value); }
void TSironaSettings::SetSidiinCanRestartServer(bool Value) { SetBoolean("SidiinCanRestartServer", Value); }
void TSironaSettings::SetWaitTimeBetween(int32_t Value) { SetInteger("WaitTimeBetween", Value); }
void TSironaSettings::SetSidexisExeFn(const std::string& Value) { SetString("SidexisExeFn", Value); }
void TSironaSettings::SetSidexisType(int32_t Value) { SetInteger("SidexisType", Value); }
void TSironaSettings::SetSidexisMailslotFn(const std::string& Value) { SetString("SidexisMailslotFn", Value); }
void TSironaSettings::SetOrbentaMailslotFn(const std::string& Value) { SetString("OrbentaMailslotFn", Value); }
void TSironaSettings::SetChangeTakeXrayToOpenPatient(bool Value) { SetBoolean("ChangeTakeXrayToOpenPatient", Value); }
void TSironaSettings::SetSlidaCodePage(int32_t Value) { SetInteger("SlidaCodePage", Value); }

// Default must not be null, because without a values object it is itself turned into the returned
// std::string.
std::string TSironaSettings::String(const char* Key, const char* Default) const
{
    return values_ != nullptr ? values_->GetString(Key, Default) : Default;
}

bool TSironaSettings::Boolean(const char* Key, bool Default) const
{
    return values_ != nullptr ? values_->GetBoolean(Key, Default) : Default;
}

int32_t TSironaSettings::Integer(const char* Key, int32_t Default) const
{
    return values_ != nullptr ? values_->GetInteger(Key, Default) : Default;
}

// A write without a values object is dropped without a sign to the caller, here and in the two
// setters below.
void TSironaSettings::SetString(const char* Key, const std::string& Value)
{
    if (values_ != nullptr) values_->SetString(Key, Value);
}

void TSironaSettings::SetBoolean(const char* Key, bool Value)
{
    if (values_ != nullptr) values_->SetBoolean(Key, Value);
}

void TSironaSettings::SetInteger(const char* Key, int32_t Value)
{
    if (values_ != nullptr) values_->SetInteger(Key, Value);
}

}  // namespace orbenta::ObDrvAcqSirona
