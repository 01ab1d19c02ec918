/*
 * Builds the program-wide objects at start, takes them down at the end, and holds a few helpers
 * for image fitting, file deletion and age. InitGlobals prepares the work folder and the settings
 * manager, requests the database stage, and only then loads the settings that the image keeper
 * depends on. The VDDS link is made last, and only if a factory was installed beforehand.
 * FreeGlobals undoes this and clears the plain pointers that other code uses to reach objects
 * owned here.
 */
#include "app/core/StartupGlobals.h"

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/core/CoreStages.h"
#include "app/core/ObAppCore.h"
#include "app/core/ProgramVersion.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/EventLog.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/LocalSettingsMgr.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/settings/ProgramSettingsLoader.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/system/FileOperations.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/SystemFolders.h"
#include "imaging/dib/DisplayDefaults.h"
#include "model/records/PatientValues.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

std::unique_ptr<TProgramSettings> GdSettings;
std::unique_ptr<TGdGlobal> GdGlobal;
std::unique_ptr<TObSaveLastImage> ObSaveLastImage;
std::unique_ptr<IVddsLink> VddsLink;

namespace {

constexpr size_t UntitledTextLimit = 80;

// These two own the objects; the rest of the program reaches them through the plain pointers
// ObSettingsMgr and GdCommonSettings, which must be cleared before the owners let go.
std::unique_ptr<TObSettingsMgr> settingsMgr;
std::unique_ptr<TGdCommonSettings> commonSettings;
TVddsLinkFactory vddsLinkFactory;

}  // namespace

void MakeVddsLink()
{
    // Without a factory or a language manager there is simply no link, so users of VddsLink must
    // expect it to be empty.
    if (!vddsLinkFactory || !GlobalLangManager) return;
    try {
        VddsLink = vddsLinkFactory(*GlobalLangManager);
        // If the scan throws, the error is shown and start-up goes on, with the link that was
        // already assigned still in place.
        VddsLink->ScanPvsModules();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

// Returns the user's work folder with a trailing slash and gives it an ini file on first use. The
// ini is named after the executable, "viewer" giving "viewer.ini". One that already exists is left
// alone, so the user's changes survive later starts.
std::string PrepareWorkFolder(const std::string& ExeName)
{
    const std::string folder = SystemFolderPath(TSystemFolder::UserConfig) + "/Orbenta/";
    MakeFolders(folder);
    const std::string ini = ChangeFileExt(ExtractFileName(ExeName), ".ini");
    if (!FileExists(folder + ini)) {
        const std::string admin = SystemFolderPath(TSystemFolder::AdminConfig) + "/" + ini;
        // The administrator's ini takes precedence over the one in the program's data folder. When
        // neither exists nothing is copied.
        const std::string source =
            FileExists(admin) ? admin : ProgramDataFolderOf(ExcludeTrailingPathDelimiter(ExtractFilePath(ExeName))) + "/" + ini;
        if (FileExists(source)) CopyFileRetry(source, folder + ini);
    }
    return folder;
}

void InitGlobals(TObAppCore& Core, const std::string& ExeName)
{
    const std::string exeFolder = IncludeTrailingPathDelimiter(ExtractFilePath(ExeName));
    const std::string workFolder = PrepareWorkFolder(ExeName);
    std::error_code ec;
    // The error code keeps a failed change of folder from throwing; the start goes on in the old
    // one.
    std::filesystem::current_path(workFolder, ec);
    CoreLogMessage("WorkPath: " + workFolder, 2, 1);

    settingsMgr = MakeOwned<TObSettingsMgr>(exeFolder, "", Core.GetSessionData(), workFolder);
    ObSettingsMgr = settingsMgr.get();
    // New secrets are enciphered with this installation's own keys, shared by a practice's users
    // through the machine-wide folder.
    LoadProgramInstallationKeys(settingsMgr->LocalValues().LocalSettings()->CommonProductDir());
    // An existing Gd is kept, so values put into it before this call are not lost.
    if (!Gd) Gd = std::make_unique<TGd>();
    // The common settings are read through the settings manager once the database is open.
    commonSettings = std::make_unique<TGdCommonSettings>();
    // The pointers to both settings objects must be set before the database stage is requested
    // below, because the common settings are read through them once the database is open.
    GdCommonSettings = commonSettings.get();
    GdSettings = std::make_unique<TProgramSettings>();
    GdGlobal = std::make_unique<TGdGlobal>();
    ShareDisplayDefaults(*GdGlobal);
    Gd->ExecutableFolder = exeFolder;
    Gd->WorkFolder = workFolder;

    Core.RequestStage(StageDbReady);

    Gd->UntitledText = TruncateUtf8(GetLangStr(543), UntitledTextLimit);
    // A failure here is shown but does not stop the start; the program goes on with whatever
    // values GdSettings holds by then.
    try {
        LoadBasicSettings(*GdSettings);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    Gd->VersionText = VersionStringsOf(ProgramVersion())->GetVersionText();
    // Must follow LoadBasicSettings, since it takes the folder and the number of days from
    // GdSettings as they are at this moment.
    MakeLastImageKeeper(Core);

    Gd->ReplicationServerStart = false;
    MakeVddsLink();
    LogStorage->SetEventLog(MakeIntf<TObEventLog>());
    Gd->ImportCommand = false;
}

void MakeLastImageKeeper(TObAppCore& Core)
{
    std::string lastImages = GdSettings->LastImageFilesSavedFolder;
    // A relative name is placed under the user's data folder: "last" becomes "<user
    // data>/Orbenta/last". An empty name stays empty, which means that nothing is kept.
    if (!lastImages.empty() && !std::filesystem::path(lastImages).is_absolute())
        lastImages = SystemFolderPath(TSystemFolder::UserData) + "/Orbenta/" + lastImages;
    // The function asks Core for the patient each time it is called, so a change of patient needs
    // no new keeper. It holds Core by reference, so Core must outlive the keeper. A dentist ID
    // that is not a number counts as clinic 0.
    ObSaveLastImage = std::make_unique<TObSaveLastImage>(
        lastImages, GdSettings->LastImageFilesSavedDays, "", [&Core] {
            return TLastImagePatient{StrToIntDef(Core.GetCurrentDentist().GetDentistID(), 0),
                                     Core.GetCurrentPatient().GetPatientID()};
        });
}

void ShareDisplayDefaults(const TGdGlobal& Settings)
{
    // The values are copied into a new object that replaces the old one whole. Later changes to
    // Settings show only after another call, and pointers to the former defaults become invalid.
    auto defaults = std::make_unique<TDisplayDefaults>();
    defaults->DefSharpenFactor = Settings.DefSharpenFactor;
    defaults->DefSmoothFactor = Settings.DefSmoothFactor;
    defaults->SuperFilter = {TSuperFilterPreset{Settings.FilterSD1, Settings.FilterAm1, Settings.FilterThr1},
                             TSuperFilterPreset{Settings.FilterSD2, Settings.FilterAm2, Settings.FilterThr2},
                             TSuperFilterPreset{Settings.FilterSD3, Settings.FilterAm3, Settings.FilterThr3},
                             TSuperFilterPreset{Settings.FilterSD4, Settings.FilterAm4, Settings.FilterThr4}};
    GdDisplayDefaults = std::move(defaults);
}

void ShareProgramSettings(const TProgramSettings& Settings, const TGdGlobal& Shared)
{
    TPhotoDataSettings& records = PhotoDataSettings();
    records.SmallThumbSize = Settings.SmallThumbSize;
    records.LargeThumbSize = Settings.LargeThumbSize;
    records.IOLargeThumbCompressMode = Shared.IOLargeThumbCompressMode;
    records.IOLargeThumbCompressFact = Shared.IOLargeThumbCompressFact;
    records.DisplayAgeInImageDate = Settings.DisplayAgeInImageDate;
    records.ToothNumberingSystem = Settings.DefToothNumberMode;
    SetProgramFormatSettings(Settings.FormatSettings);
}

TVddsLinkFactory SetVddsLinkFactory(TVddsLinkFactory Factory)
{
    // After the swap Factory holds the previous factory, which is returned so that the caller can
    // put it back. An empty Factory switches the link off for the next MakeVddsLink.
    std::swap(Factory, vddsLinkFactory);
    return Factory;
}

void InstallVddsLink()
{
    // Only stores the factory; the link itself is made when MakeVddsLink runs, so this has to be
    // called before InitGlobals.
    SetVddsLinkFactory([](THvxLangImpl& LangManager) { return std::make_unique<TVddsLinkImpl>(LangManager); });
}

void FreeGlobals()
{
    // The link and the image keeper go first, while the settings and Gd still exist.
    VddsLink.reset();
    ObSaveLastImage.reset();
    GdDisplayDefaults.reset();
    GdGlobal.reset();
    GdSettings.reset();
    // Cleared before its owner is reset, so that the pointer never refers to a deleted object;
    // ObSettingsMgr is treated the same way.
    GdCommonSettings = nullptr;
    commonSettings.reset();
    ObSettingsMgr = nullptr;
    LoadSettingKeys(TMemIniFile(""));  // no ini: back to the built-in keys
    // The test allows this function to run when InitGlobals has not made the manager.
    if (settingsMgr) settingsMgr->Close();
    settingsMgr.reset();
    Gd.reset();
}

TMonitorCalibration MonitorCalibrationOf(const TProgramSettings& Settings)
{
    return {Settings.DefaultXMuPD, Settings.DefaultYMuPD, Settings.MonitorXDPermm, Settings.MonitorYDPermm};
}

// Fits an image into Target so that its real proportions show, allowing for pixels that are not
// square in the image or on the monitor. True means that the height is filled, false the width.
// With equal monitor densities, a 1000 x 1000 image in 800 x 600 gives 600 x 600 and true; if its
// pixels are twice as wide as high, it gives 800 x 400 and false.
bool FitRectToCalibratedArea(const TDPoint& PixelSize, const TRect& Target, int32_t ImageWidth, int32_t ImageHeight,
                             const TMonitorCalibration& Calibration, int32_t& OutWidth, int32_t& OutHeight)
{
    TDPoint pixel = PixelSize;
    // One missing axis replaces both, so that the ratio is never formed from a measured and a
    // default value.
    if (pixel.X < 1e-15 || pixel.Y < 1e-15) pixel = {Calibration.DefaultXMuPD, Calibration.DefaultYMuPD};
    const int32_t targetWidth = Target.Right - Target.Left;
    const int32_t targetHeight = Target.Bottom - Target.Top;
    // The ratios stay 1 when a size is zero or a density is not set, which avoids dividing by
    // zero.
    double o = 1, r = 1, t = 1, u = 1;
    if (targetWidth != 0 && targetHeight != 0 && ImageWidth != 0 && ImageHeight != 0 &&
        Calibration.MonitorXDPerMm > 1e-15 && Calibration.MonitorYDPerMm > 1e-15) {
        o = Calibration.MonitorXDPerMm / Calibration.MonitorYDPerMm;
        r = static_cast<double>(ImageWidth) / ImageHeight;
        t = pixel.X / pixel.Y;
        u = static_cast<double>(targetWidth) / targetHeight;
    }
    if (u / t >= r / o) {
        OutHeight = targetHeight;
        OutWidth = static_cast<int32_t>(Round(t * r * OutHeight / o));
        return true;
    }
    OutWidth = targetWidth;
    OutHeight = static_cast<int32_t>(Round(o * OutWidth / r / t));
    return false;
}

// Centres the largest rectangle of the given proportions in Rect. For 1:1 in a Rect from 0,0 to
// 800,600, c is 1.33 and d is 1, so the height is filled: 600 x 600 at Left 100, Top 0, and the
// result is true. Equal proportions also count as filling the height.
bool FitAspectRect(const TRect& Rect, int32_t AspectWidth, int32_t AspectHeight, int32_t& Left, int32_t& Top,
                   int32_t& Width, int32_t& Height)
{
    const int32_t rectWidth = Rect.Right - Rect.Left;
    const int32_t rectHeight = Rect.Bottom - Rect.Top;
    double d = 1, c = 1;
    if (rectWidth != 0 && rectHeight != 0 && AspectWidth != 0 && AspectHeight != 0) {
        d = static_cast<double>(AspectWidth) / AspectHeight;
        c = static_cast<double>(rectWidth) / rectHeight;
    }
    const bool fillsHeight = c >= d;
    if (fillsHeight) {
        Height = rectHeight;
        Width = static_cast<int32_t>(Round(d * Height));
    } else {
        Width = rectWidth;
        Height = static_cast<int32_t>(Round(Width / d));
    }
    Left = (Rect.Left + Rect.Right - Width) / 2;
    Top = (Rect.Top + Rect.Bottom - Height) / 2;
    return fillsHeight;
}

// mrYes means that the file is gone. mrNo means that the user declined or the write protection
// could not be lifted, mrCancel that the user cancelled or the deletion failed. A file that is not
// read-only is deleted without a question.
TModalResult ConfirmDeleteFile(const std::string& FileName)
{
    TModalResult answer = mrYes;
    if (PathIsReadOnly(FileName)) {
        answer = AppMessageDlg(GetLangStr(1016), TMsgDlgType::mtConfirmation, mbYesNoCancel, 0);
        if (answer == mrYes && MakePathWritable(FileName) != 0) {
            AppMessageDlg(GetLangStr(1017), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
            answer = mrNo;
        }
    }
    // unlink, not remove: this deletes files and never an empty folder of that name.
    if (answer == mrYes && ::unlink(FileName.c_str()) != 0) {
        AppMessageDlg(Format(GetLangStr(660), FileName), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        answer = mrCancel;
    }
    return answer;
}

void YearsMonthsBetween(TDateTime Later, TDateTime Earlier, int32_t& Years, int32_t& Months)
{
    uint16_t y1, m1, d1, y2, m2, d2;
    DecodeDate(Later, y1, m1, d1);
    DecodeDate(Earlier, y2, m2, d2);
    Years = y1 - y2;
    Months = m1 - m2;
    // Borrows a year when the later month comes earlier in its year: month 3 of year 10 against
    // month 11 of year 6 gives 4 years and -8 months, corrected to 3 years and 4 months. Later
    // must not lie before Earlier, or Years turns negative.
    if (Months < 0) {
        Months += 12;
        --Years;
    }
}

}  // namespace orbenta
