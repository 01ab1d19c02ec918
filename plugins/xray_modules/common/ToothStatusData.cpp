/*
 * Fills the tooth records from ini data and writes them back, asking the module for its section
 * prefix, scale factors, acquisition mode and rotations at the time of the call instead of caching
 * them. The file and ini loaders all end in Load, and SaveToFile goes through SaveToIni, so both
 * routes use the same sections.
 */
#include "plugins/xray_modules/common/ToothStatusData.h"

#include <algorithm>

#include "acquisition/tooth/ToothStatus.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxModuleBase {
namespace {

int32_t ToothNotation()
{
    IConfigLink* link = PluginLink();
    return link != nullptr ? link->GetToothNumberMode() : 0;
}

}  // namespace

TToothStatusData::TToothStatusData(TXRayModule* Module) : Module(Module) {}

HRESULT TToothStatusData::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IToothStatus>(this, iid, obj);
}

std::string TToothStatusData::Prefix() const { return Module != nullptr ? Module->ModuleName() : std::string(); }

void TToothStatusData::Load(const TCustomIniFile* Ini)
{
    TCategoryScaleFactors factors{};
    uint8_t mode = 1;
    TDefaultRotations defaults{};
    if (Module != nullptr) {
        for (int category = 0; category < XrayDeviceCategoryCount; ++category)
            factors[size_t(category)] = Module->GetDefaultScaleFactor(static_cast<TXrayDeviceCategory>(category));
        mode = Module->GetDefaultAcquisitionMode();
        defaults = Module->GetToothDefaults();
    } else {
        // The same numbers as the table in TXRayModule::GetDefaultScaleFactor; a change to one
        // belongs in both.
        factors = {1.0, 1.3, 1.05, 1.0, 1.0, 1.0, 1.0, 1.0};
    }
    LoadToothStatus(Ini, Prefix(), factors, ToothNotation(), Record, mode, defaults);
}

void TToothStatusData::LoadFromFile(const std::string& FileName)
{
    if (FileName.empty()) {
        Load(nullptr);
        return;
    }
    const TMemIniFile ini(FileName);
    Load(&ini);
}

void TToothStatusData::SaveToFile(const std::string& FileName)
{
    // Opened on the existing file, so sections other than the tooth ones are kept when UpdateFile
    // writes it back.
    TMemIniFile ini(FileName);
    SaveToIni(ini);
    ini.UpdateFile();
}

// Source must point at ToothStatusRecordCount records, because the whole block is copied.
void TToothStatusData::Assign(const TToothStatusRec* Source)
{
    std::copy(Source, Source + ToothStatusRecordCount, Record.begin());
}

void TToothStatusData::LoadFromIni(TCustomIniFile& IniFile) { Load(&IniFile); }

void TToothStatusData::SaveToIni(TCustomIniFile& IniFile)
{
    SaveToothStatus(IniFile, Prefix(), Record, ToothNotation());
}

}  // namespace orbenta::MxModuleBase
