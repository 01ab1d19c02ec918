/*
 * Fills the settings records by walking the key tables, with each pass picking its keys by their
 * Load column. A pass first puts the defaults back and then reads the stores, so a key that has
 * vanished does not keep its earlier value. LoadProgramSettings builds on LoadImageGlobalSettings,
 * lays machine-dependent defaults between reset and read, and ends with rules that derive further
 * fields from the values read. Two older storage layouts are carried over on the way, which means
 * that loading can also write to the stores.
 */
#include "foundation/settings/ProgramSettingsLoader.h"

#include "foundation/base/HvxApp.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/SettingStores.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

constexpr int32_t DutchLangId = 1043;
constexpr double UncalibratedDotSize = 0.3;

IObSettingsMgr& SettingsMgr()
{
    if (ObSettingsMgr == nullptr) throw Exception("Program settings: no settings manager");
    return *ObSettingsMgr;
}

// Sets the key's field to the value a new record holds, so that a reload starts from the defaults.
template <class R>
void ResetToDefault(const TSettingKey<R>& Key, R& Record)
{
    // One default record per record type, built on first use. The visit is needed because Field
    // may point to a member of any of five types.
    static const R defaults{};
    std::visit([&](auto member) { Record.*member = defaults.*member; }, Key.Field);
}

template <class R>
void ReadKeys(std::span<const TSettingKey<R>> Keys, TSettingLoad Load, R& Record, TSettingStores& Stores)
{
    for (const TSettingKey<R>& key : Keys)
        if (key.Load == Load) ReadSettingKey(key, Record, Stores);
}

// Defaults that depend on the machine; the keys are read over them.
void ApplyEnvironmentDefaults(TProgramSettings& s, const TSettingsEnvironment& env)
{
    // Has to run between the reset and ReadKeys: before the reset these values could be wiped,
    // after the read they would replace stored ones.
    s.ForceDateFormat = env.FormatSettings.ShortDateFormat;
    s.ForceTimeFormat = env.FormatSettings.ShortTimeFormat;
    s.Perform11Test = env.UserDefaultLangId == DutchLangId;
    s.MxDriverPath = env.ModuleFolder;
    // The practice's computers meet in the folder all users of this one share.
    s.SynchFilepathWrite = s.SynchFilepathRead = SystemFolderPath(TSystemFolder::CommonData) + "/syncfile.txt";
}

// Starts from the environment's forms and lays the Force values over them. The date and time
// patterns are taken as they stand; an empty separator leaves the environment's, and of a longer
// one just the first character counts, so "-/" gives "-".
void ApplyFormatSettings(TProgramSettings& s, const TSettingsEnvironment& env)
{
    s.FormatSettings = env.FormatSettings;
    s.FormatSettings.ShortDateFormat = s.ForceDateFormat;
    s.FormatSettings.ShortTimeFormat = s.ForceTimeFormat;
    if (!s.ForceDateSeperator.empty()) s.FormatSettings.DateSeparator = s.ForceDateSeperator[0];
    if (!s.ForceTimeSeperator.empty()) s.FormatSettings.TimeSeparator = s.ForceTimeSeperator[0];
    if (!s.ForceDecimalSeperator.empty()) s.FormatSettings.DecimalSeparator = s.ForceDecimalSeperator[0];
    s.FormatSettings.TwoDigitYearCenturyWindow = s.TwoDigitYearCenturyWindow;
}

// Earlier versions swapped save and freeze of the pedal with the video key CameraButtonIsSave;
// it is carried over once into PedalSwitchSaveFreeze and removed.
void MigrateCameraButtonIsSave(TProgramSettings& s, TSettingStores& stores)
{
    // A pedal setting other than 0 wins; the old key is then neither read nor removed.
    if (s.PedalSwitchSaveFreeze != 0) return;
    TCustomIniFile& computer = stores.Get(TSettingStore::Computer);
    if (!computer.ReadBool("Video", "CameraButtonIsSave", false)) return;
    // The record is changed along with the store because the keys have already been read and would
    // not show the new value until the next load.
    s.PedalSwitchSaveFreeze = 1;
    computer.WriteInteger("FootPedal", "PedalSwitchSaveFreeze", 1);
    computer.DeleteKey("Video", "CameraButtonIsSave");
    computer.UpdateFile();
}

// Shared by the calibration key names and the warning, so both show the same text: 1920 and 1080
// give "1920x1080".
std::string Resolution(int32_t Width, int32_t Height) { return Format("%dx%d", Width, Height); }

void LoadMonitorCalibration(TProgramSettings& s, const TSettingsEnvironment& env, TSettingStores& stores)
{
    const TCustomIniFile& computer = stores.Get(TSettingStore::Computer);
    // The default 0 stands for "not calibrated" here, not for a real dot size.
    s.MonitorXDPermm = ReadSettingFloat(computer, "Images", MonitorXDPermmKey(env.ScreenWidth, env.ScreenHeight), 0);
    s.MonitorYDPermm = ReadSettingFloat(computer, "Images", MonitorYDPermmKey(env.ScreenWidth, env.ScreenHeight), 0);
    // Both directions must be present. With 0.25 stored for X and nothing for Y, the 0.25 is
    // dropped and both become 0.3, so the two never mix a measured and an assumed size.
    if (s.MonitorXDPermm != 0 && s.MonitorYDPermm != 0) return;
    s.MonitorXDPermm = UncalibratedDotSize;
    s.MonitorYDPermm = UncalibratedDotSize;
    // Switches off just the message; the fallback size is already in place.
    if (!s.warnifnocalibration) return;
    const std::string resolution = Resolution(env.ScreenWidth, env.ScreenHeight);
    ShowErrorMsg("Warning: No monitor calibration for " + resolution + ".\r\n" + "(Add MonitorXDPermm" + resolution +
                 "=0.3 and MonitorYDPermm" + resolution + "=0.3" + "\r\n" + "to [Images] in orbenta.ini)");
}

// Needs the Program keys to be read already, since the derived fields are computed once from them.
// A later change to WorkstationName or NameOfOrbenta does not reach WorkstationFileName or
// WorkplaceName until the next load.
void ApplyProgramRules(TProgramSettings& s, const TSettingsEnvironment& env, TSettingStores& stores)
{
    MigrateCameraButtonIsSave(s, stores);
    // A stored 0 is treated as mode 1, so code after the load does not meet 0.
    if (s.StartupSplitMode == 0) s.StartupSplitMode = 1;
    s.StatusViewModeCurrent = s.StatusViewMode;
    s.WorkstationFileName = MakeFileNameSafe(ExpandEnvVars(s.WorkstationName));
    s.WorkplaceName = MakeFileNameSafe(ExpandEnvVars(s.NameOfOrbenta));
    CoreLogMessage("Workplace name: " + s.WorkplaceName, 2, 0);
    LoadMonitorCalibration(s, env, stores);
    ApplyFormatSettings(s, env);
}

// Earlier versions without XRImageCompressMode compressed with one fixed set.
void ApplyFixedCompression(TSharedImageSettings& s)
{
    s.XRImageCompressMode = 1;
    s.XRImageCompressFact = 90;
    s.IOImageCompressMode = 1;
    s.IOImageCompressFact = 80;
    s.IOLargeThumbCompressMode = 1;
    s.IOLargeThumbCompressFact = 75;
    s.DocCompressMode = 2;
    s.DocCompressFact = 60;
}

// An empty name matches nothing, so two stores without a file name count as different.
bool SameFile(const TCustomIniFile& a, const TCustomIniFile& b)
{
    return !a.FileName().empty() && a.FileName() == b.FileName();
}

}  // namespace

std::string MonitorXDPermmKey(int32_t Width, int32_t Height) { return "monitorxdpermm" + Resolution(Width, Height); }
std::string MonitorYDPermmKey(int32_t Width, int32_t Height) { return "monitorydpermm" + Resolution(Width, Height); }

void LoadBasicSettings(TProgramSettings& Settings)
{
    TSettingStores stores(SettingsMgr());
    // Resets the Basic keys alone; fields filled by other loads keep their values.
    for (const TSettingKey<TProgramSettings>& key : ProgramSettingKeys())
        if (key.Load == TSettingLoad::Basic) ResetToDefault(key, Settings);
    ReadKeys(ProgramSettingKeys(), TSettingLoad::Basic, Settings, stores);
    // Remembers whether the key is there at all, which the field's value alone cannot tell from a
    // default.
    Settings.DbServerFolderExists = stores.Get(TSettingStore::ProgramIni).ValueExists("Dbase", "DbServerFolder");
    if (Gd) {
        Gd->LogGfx = Settings.LogGfx;
        Gd->LogLink = Settings.LogLink;
        Gd->LogXray = Settings.LogXray;
        Gd->LogVideo = Settings.LogVideo;
        Gd->LogUtil = Settings.LogUtil;
        Gd->LogDB = Settings.LogDb;
        Gd->LogRep = Settings.LogRep;
    }
}

void LoadImageGlobalSettings(TSharedImageSettings& Shared)
{
    TSettingStores stores(SettingsMgr());
    Shared = TSharedImageSettings{};
    TCustomIniFile& shared = stores.Get(TSettingStore::Shared);
    // Decided before anything is written, because the writes below may create the very section
    // that is tested.
    const bool moved = !shared.SectionExists("Images");
    const TSettingStore from = moved ? TSettingStore::Computer : TSettingStore::Shared;
    // The key is a copy, so redirecting its Store to the place read from leaves the table itself
    // unchanged.
    for (TSettingKey<TSharedImageSettings> key : SharedImageSettingKeys()) {
        key.Store = from;
        ReadSettingKey(key, Shared, stores);
    }
    // Tests the store that was read, and overrides what came from it: a stored XRImageCompressFact
    // of 70 becomes 90 when XRImageCompressMode is missing.
    if (!stores.Get(from).ValueExists("Images", "XRImageCompressMode")) ApplyFixedCompression(Shared);
    if (!moved) return;

    // Goes through the unmodified table, so each key is written to its own store rather than to
    // the one it was read from.
    for (const TSettingKey<TSharedImageSettings>& key : SharedImageSettingKeys()) WriteSettingKey(key, Shared, stores);
    TCustomIniFile& computer = stores.Get(TSettingStore::Computer);
    // With one file behind both groups, deleting would remove the values just written.
    if (!SameFile(shared, computer)) {
        for (const TSettingKey<TSharedImageSettings>& key : SharedImageSettingKeys())
            computer.DeleteKey(key.Section, key.Key);
    }
    stores.Commit();
}

void LoadProgramSettings(TProgramSettings& Settings, TSharedImageSettings& Shared, TGdCommonSettings* Common,
                         const TSettingsEnvironment& Environment)
{
    IObSettingsMgr& mgr = SettingsMgr();
    if (Common != nullptr) Common->Load();
    LoadImageGlobalSettings(Shared);

    // These stores are created after LoadImageGlobalSettings has finished with its own, including
    // the Commit of a move.
    TSettingStores stores(mgr);
    for (const TSettingKey<TProgramSettings>& key : ProgramSettingKeys())
        if (key.Load == TSettingLoad::Program) ResetToDefault(key, Settings);
    ApplyEnvironmentDefaults(Settings, Environment);
    ReadKeys(ProgramSettingKeys(), TSettingLoad::Program, Settings, stores);
    ApplyProgramRules(Settings, Environment, stores);

    for (const TSettingKey<TProgramSettings>& key : ProgramSettingKeys()) {
        // Picks the Basic keys of section Dbase again; other Basic keys keep what
        // LoadBasicSettings gave them, and DbServerFolderExists is not refreshed. The string_view
        // makes this a comparison of text, not of pointers.
        if (key.Load != TSettingLoad::Basic || std::string_view(key.Section) != "Dbase") continue;
        ResetToDefault(key, Settings);
        ReadSettingKey(key, Settings, stores);
    }
    // Set last, so a first load that ends in an exception leaves it false.
    Settings.SettingsLoaded = true;
}

}  // namespace orbenta
