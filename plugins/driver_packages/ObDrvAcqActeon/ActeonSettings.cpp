/*
 * Reads and writes the settings straight through to the record given to the constructor; no value
 * is kept here. A getter and its setter must use the same key text, or a saved value would not be
 * found again.
 */
#include "plugins/driver_packages/ObDrvAcqActeon/ActeonSettings.h"

namespace orbenta::ObDrvAcqActeon {

std::string TActeonPsPix2Settings::SdkPath() const { return values_->GetString("SdkPath", ""); }
bool TActeonPsPix2Settings::CenterWindow() const { return values_->GetBoolean("CenterWindow", false); }
bool TActeonPsPix2Settings::CloseIfNotUsed() const { return values_->GetBoolean("CloseIfNotUsed", false); }
int32_t TActeonPsPix2Settings::CloseIfNotUsedTimeOut() const { return values_->GetInteger("CloseIfNotUsedTimeOut", 60000); }
// The default 2 is the same number as Map2wOutput16, which TMap2wLaunchInputs also starts with.
int32_t TActeonPsPix2Settings::ImgBitsMode() const { return values_->GetInteger("ImgBitsMode", 2); }

void TActeonPsPix2Settings::SetSdkPath(const std::string& Value) { values_->SetString("SdkPath", Value); }
void TActeonPsPix2Settings::SetCenterWindow(bool Value) { values_->SetBoolean("CenterWindow", Value); }
void TActeonPsPix2Settings::SetCloseIfNotUsed(bool Value) { values_->SetBoolean("CloseIfNotUsed", Value); }
void TActeonPsPix2Settings::SetCloseIfNotUsedTimeOut(int32_t Value) { values_->SetInteger("CloseIfNotUsedTimeOut", Value); }
void TActeonPsPix2Settings::SetImgBitsMode(int32_t Value) { values_->SetInteger("ImgBitsMode", Value); }

}  // namespace orbenta::ObDrvAcqActeon
