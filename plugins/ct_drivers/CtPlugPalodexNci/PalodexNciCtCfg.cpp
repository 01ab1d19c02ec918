/*
 * Moves the driver's settings between an ini file and memory. Load keeps a copy of the entire file
 * in ViewerSettings and then reads its own keys from the file into the fields. Save goes the other
 * way, the copy first and the fields after it, so sections this class does not know survive a
 * round trip.
 */
#include "plugins/ct_drivers/CtPlugPalodexNci/PalodexNciCtCfg.h"

#include "foundation/settings/IniFileStorage.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::CtPlugin {

namespace {

constexpr const char* kGeneral = "general";
constexpr const char* kToDicom = "Nci3DToDicom";

void CopyIni(TCustomIniFile& Source, TCustomIniFile& Target)
{
    const IntfPtr<ISettingsStorage> from = MakeIntf<TCustomIniFileStorage>(&Source, false);
    const IntfPtr<ISettingsStorage> to = MakeIntf<TCustomIniFileStorage>(&Target, false);
    to->CopyFrom(*from);
}

// An empty value deletes the key, because CopyIni may just have written an older value of it from
// ViewerSettings.
void WriteOrDelete(TCustomIniFile& Ini, const char* Key, const std::string& Value)
{
    if (Value.empty())
        Ini.DeleteKey(kToDicom, Key);
    else
        Ini.WriteString(kToDicom, Key, Value);
}

}  // namespace

void TPalodexNciCtCfg::Load(TCustomIniFile& Ini)
{
    // The old sections go first, so that a second Load keeps nothing of the first.
    TStringList sections;
    ViewerSettings.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) ViewerSettings.EraseSection(sections[i]);
    CopyIni(Ini, ViewerSettings);
    Enabled = Ini.ReadBool("General", "Enabled", true);
    // Index 0 or 1 decides the viewer alone and "viewerid" is ignored; with 2, any other number or
    // no index the name counts.
    switch (Ini.ReadInteger(kGeneral, "viewerindex", 2)) {
        case 0: ViewerId = PalodexOnDemand3dViewer; break;
        case 1: ViewerId = PalodexDtxStudioViewer; break;
        default: ViewerId = Ini.ReadString(kGeneral, "viewerid", PalodexOnDemand3dViewer);
    }
    ScanDicomFiles = Ini.ReadBool(kGeneral, "ScanDicomFiles", true);
    DcmImplementationClassID = Ini.ReadString(kToDicom, "DcmImplementationClassID", "");
    DcmImplementationVersionName = Ini.ReadString(kToDicom, "DcmImplementationVersionName", "");
    DcmImageType = Ini.ReadString(kToDicom, "DcmImageType", "");
    SettingsLoaded = true;
}

void TPalodexNciCtCfg::Save(TCustomIniFile& Ini)
{
    // The copy must be written before the fields: it still holds the values of the last Load and
    // would otherwise overwrite changed ones.
    CopyIni(ViewerSettings, Ini);
    Ini.WriteBool("General", "Enabled", Enabled);
    // A viewer known only by name, such as "BLUESKYPLAN", gets index 2, which makes Load read
    // "viewerid" again.
    const int index = SameText(ViewerId, PalodexOnDemand3dViewer) ? 0 : SameText(ViewerId, PalodexDtxStudioViewer) ? 1 : 2;
    Ini.WriteInteger(kGeneral, "viewerindex", index);
    Ini.WriteString(kGeneral, "viewerid", ViewerId);
    Ini.WriteBool(kGeneral, "ScanDicomFiles", ScanDicomFiles);
    WriteOrDelete(Ini, "DcmImplementationClassID", DcmImplementationClassID);
    WriteOrDelete(Ini, "DcmImplementationVersionName", DcmImplementationVersionName);
    WriteOrDelete(Ini, "DcmImageType", DcmImageType);
}

}  // namespace orbenta::CtPlugin
