#include "plugins/ct_drivers/CtPlugScanora3D/Scanora3DCfg.h"

#include <memory>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/ct_drivers/common/CtDatabasePassword.h"

namespace orbenta::CtPlugin {
namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kConnection = "Connection";

}  // namespace

TScanora3DCfg::TScanora3DCfg() { AddDefaultFilterSets(); }

void TScanora3DCfg::AddDefaultFilterSets()
{
    PreFilters.Clear();
    auto pan = std::make_unique<TPreFiltersCfg>("Pan");
    pan->Defaults.Gamma = -1.8;
    auto ceph = std::make_unique<TPreFiltersCfg>("Ceph");
    ceph->Defaults.Gamma = 0;
    ceph->Defaults.BlackClip = 5.0;
    ceph->Defaults.EqualizeEnabled = true;
    ceph->Defaults.EqualizeStrength = 0.9;
    auto scout = std::make_unique<TPreFiltersCfg>("Scout");
    for (auto* set : {pan.get(), ceph.get(), scout.get()}) set->ResetToDefaults();
    PreFilters.Add(std::move(pan));
    PreFilters.Add(std::move(ceph));
    PreFilters.Add(std::move(scout));
}

void TScanora3DCfg::Load(const TCustomIniFile& Ini, const std::string& LegacyKey)
{
    Enabled = Ini.ReadBool(kSettings, "IsEnabled", false);
    Server = Ini.ReadString(kConnection, "Server", "");
    Database = Ini.ReadString(kConnection, "Database", "");
    FileDatabase = Ini.ReadString(kConnection, "FileDatabase", "");
    UseWinAuthentication = Ini.ReadBool(kConnection, "UseWinAuthentication", true);
    UserName = Ini.ReadString(kConnection, "UserName", "");
    Password = ReadCtDatabasePassword(Ini, {"scanora3d", Server, Database}, LegacyKey);
    ScanoraFixedPatLen = Ini.ReadInteger(kSettings, "ScanoraFixedPatLen", 0);
    AutoScanImages = Ini.ReadBool(kSettings, "AutoScanImages", true);
    ShowOnlyNewImages = Ini.ReadBool(kSettings, "ShowOnlyNewImages", true);
    DisplayWaitDlg = Ini.ReadBool(kSettings, "DisplayWaitDlg", false);
    OnDemandAccessDb = Ini.ReadString(kConnection, "OnDemandAccessDb", "");
    OnDemandServerExists = Ini.ReadBool(kConnection, "OnDemandServerExists", true);
    OnDemandModuleID = Trim(Ini.ReadString(kSettings, "OnDemandModuleID", ""));
    if (!OnDemandModuleID.empty() && OnDemandModuleID.front() != '{') OnDemandModuleID = "{" + OnDemandModuleID + "}";
    Scanora3DExe = Ini.ReadString(kSettings, "Scanora3DExe", "");
    if (Ini.ValueExists(kSettings, "OnDemand3DBinDir")) {
        OnDemand3DBinDir = Ini.ReadString(kSettings, "OnDemand3DBinDir", "");
        OnDemand3DExeName = Ini.ReadString(kSettings, "OnDemand3DExeName", "");
    } else {
        OnDemand3DBinDir = Scanora3DExe.empty() ? std::string() : ExtractFilePath(Scanora3DExe);
        OnDemand3DExeName = Scanora3DExe.empty() ? std::string() : ExtractFileName(Scanora3DExe);
    }
    OnDemand3DSysName = Ini.ReadString(kSettings, "OnDemand3DSysName", "");
    OnDemand3DImageCaptureMsg = Ini.ReadString(kSettings, "OnDemand3DImageCaptureMsg", "");
    OnDemand3DProjectSavedMsg = Ini.ReadString(kSettings, "OnDemand3DProjectSavedMsg", "");
    PreFilters.LoadFromSettings(Ini, "");
    Loaded = true;
}

void TScanora3DCfg::Save(TCustomIniFile& Ini) const
{
    Ini.WriteBool(kSettings, "IsEnabled", Enabled);
    Ini.WriteString(kConnection, "Server", Server);
    Ini.WriteString(kConnection, "Database", Database);
    Ini.WriteString(kConnection, "FileDatabase", FileDatabase);
    Ini.WriteBool(kConnection, "UseWinAuthentication", UseWinAuthentication);
    Ini.WriteString(kConnection, "UserName", UserName);
    WriteCtDatabasePassword(Ini, {"scanora3d", Server, Database}, Password);
    Ini.WriteInteger(kSettings, "ScanoraFixedPatLen", ScanoraFixedPatLen);
    Ini.WriteBool(kSettings, "AutoScanImages", AutoScanImages);
    Ini.WriteBool(kSettings, "ShowOnlyNewImages", ShowOnlyNewImages);
    Ini.WriteInteger(kSettings, "ScanInterVal", ScanInterval);
    Ini.WriteBool(kSettings, "DisplayWaitDlg", DisplayWaitDlg);
    Ini.WriteString(kConnection, "OnDemandAccessDb", OnDemandAccessDb);
    Ini.WriteBool(kConnection, "OnDemandServerExists", OnDemandServerExists);
    Ini.WriteString(kSettings, "OnDemandModuleID", OnDemandModuleID);
    Ini.WriteString(kSettings, "Scanora3DExe", Scanora3DExe);
    Ini.WriteString(kSettings, "OnDemand3DBinDir", OnDemand3DBinDir);
    Ini.WriteString(kSettings, "OnDemand3DExeName", OnDemand3DExeName);
    Ini.WriteString(kSettings, "OnDemand3DSysName", OnDemand3DSysName);
    Ini.WriteString(kSettings, "OnDemand3DImageCaptureMsg", OnDemand3DImageCaptureMsg);
    Ini.WriteString(kSettings, "OnDemand3DProjectSavedMsg", OnDemand3DProjectSavedMsg);
    PreFilters.SaveToSettings(Ini, "");
}

void TScanora3DCfg::Assign(const TScanora3DCfg& Source)
{
    if (this == &Source) return;
    Enabled = Source.Enabled;
    Server = Source.Server;
    Database = Source.Database;
    FileDatabase = Source.FileDatabase;
    UseWinAuthentication = Source.UseWinAuthentication;
    UserName = Source.UserName;
    Password = Source.Password;
    ScanoraFixedPatLen = Source.ScanoraFixedPatLen;
    AutoScanImages = Source.AutoScanImages;
    ShowOnlyNewImages = Source.ShowOnlyNewImages;
    ScanInterval = Source.ScanInterval;
    DisplayWaitDlg = Source.DisplayWaitDlg;
    OnDemandAccessDb = Source.OnDemandAccessDb;
    OnDemandServerExists = Source.OnDemandServerExists;
    OnDemandModuleID = Source.OnDemandModuleID;
    Scanora3DExe = Source.Scanora3DExe;
    OnDemand3DBinDir = Source.OnDemand3DBinDir;
    OnDemand3DExeName = Source.OnDemand3DExeName;
    OnDemand3DSysName = Source.OnDemand3DSysName;
    OnDemand3DImageCaptureMsg = Source.OnDemand3DImageCaptureMsg;
    OnDemand3DProjectSavedMsg = Source.OnDemand3DProjectSavedMsg;
    PreFilters.Assign(Source.PreFilters);
    Loaded = Source.Loaded;
}

std::string PaddedPatientId(const std::string& SourceId, int32_t FixedLength)
{
    if (FixedLength <= 0 || SourceId.size() >= static_cast<size_t>(FixedLength)) return SourceId;
    return std::string(static_cast<size_t>(FixedLength) - SourceId.size(), '0') + SourceId;
}

}  // namespace orbenta::CtPlugin
