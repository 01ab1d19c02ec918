/*
 * Imports, opens and exports CT recordings kept as DICOM files, with cfg_ deciding whether the
 * driver takes part and how files are converted. On import, a TIFF stack is first converted to a
 * DICOM file in a temporary work folder, and the base class then takes in that file or the
 * original source. On export, DICOM files with several frames are split and the others are copied.
 * Helpers report failures by throwing, and the import, export and settings methods turn these into
 * messages for the user.
 */
#include "plugins/ct_drivers/CtPlugPalodexNci/PalodexNciCt.h"

#include <sys/stat.h>

#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/system/VersionStrings.h"
#include "foundation/util/LogCategories.h"
#include "imaging/dicom/DicomReader.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"
#include "platform/win/PluginNote.h"
#include "plugins/ct_drivers/CtPlugPalodexNci/PalodexNciCfgDlg.h"
#include "plugins/ct_drivers/common/CtFolder.h"
#include "plugins/ct_drivers/common/tiffstack/PalodexNciSplitDicomFile.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffToDcm.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace fs = std::filesystem;

namespace orbenta::CtPlugin {

namespace {

constexpr const char* kDisplayName = "Palodex NCI CT";
// A fixed name, so each conversion replaces the result of the one before; a path returned by
// ConvertTiffStack holds only until the next call.
constexpr const char* kWorkFolderName = "PalodexNciTemp";

// "Orbenta <version>", the version this library notes.
std::string SoftwareVersions()
{
    TObVersionInput input;
    const std::string product = TObVersionStrings(&input, false).GetProductName();
    std::string error;
    const std::optional<TPluginNote> note = ReadPluginNote(MxModuleBase::ModuleLibraryPath(), error);
    // Without a readable note, or with an empty version in it, the product name stands alone.
    return note && !note->Version.empty() ? product + " " + note->Version : product;
}

// An empty folder of this user's only: whatever stood at the path before (a link included) goes.
void MakeFreshWorkFolder(const std::string& Folder)
{
    std::error_code error;
    fs::remove_all(Folder, error);
    // Also catches a failed removal: unlike create_directories, mkdir fails on an existing folder,
    // so success means that this call made it, with access for the owner only.
    if (::mkdir(Folder.c_str(), 0700) != 0) throw Exception(Format("Unable to create directory %s", Folder));
}

// Looks at the folder itself, not at its subfolders, and gives an empty list for a folder that
// cannot be opened.
std::vector<std::string> DicomFilesOf(const std::string& Folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && HasExtension(it->path().filename().string(), ".dcm"))
            files.push_back(it->path().string());
    // Directory order is unspecified; sorting by characters makes it repeatable, with "a10.dcm"
    // before "a2.dcm".
    std::ranges::sort(files);
    return files;
}

}  // namespace

TPalodexNciCtDriver::TPalodexNciCtDriver() : TFileDbCtDriver("PalodexNciCT", kDisplayName, "PalodexNci") {}

HRESULT TPalodexNciCtDriver::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<ICtDriver, ICt2DScanner, ICtMoveRecording, ICtImportFiles, ICtExportRecording>(this, iid,
                                                                                                            obj);
}

int32_t TPalodexNciCtDriver::OpenRecording(ICtRecording* Recording)
{
    // A disabled driver opens nothing, yet the result is 0 in either case.
    if (cfg_.Enabled) OpenInViewer(cfg_.ViewerId, Recording);
    return 0;
}

std::string TPalodexNciCtDriver::ConvertTiffStack(const std::string& Source)
{
    const std::string folder = IncludeTrailingPathDelimiter(GetTempDir()) + kWorkFolderName;
    MakeFreshWorkFolder(folder);
    // For "/data/scan.tif" this is "scan.dcm" in the work folder.
    const std::string dicom = (fs::path(folder) / fs::path(Source).filename().replace_extension(".dcm")).string();
    LogDevice(Format("%s: Converting %s to %s", GetName(), Source, dicom), 1);
    TPdxTiffToDcmOrbenta converter;
    // Empty settings are skipped here and below, so the converter keeps its own values for them.
    if (!cfg_.DcmImplementationClassID.empty()) converter.ImplementationClassUid = cfg_.DcmImplementationClassID;
    if (!cfg_.DcmImplementationVersionName.empty())
        converter.ImplementationVersionName = cfg_.DcmImplementationVersionName;
    converter.SoftwareVersions = SoftwareVersions();
    if (!cfg_.DcmImageType.empty()) converter.SetImageType(cfg_.DcmImageType);
    converter.Convert(Source, dicom);
    // A Convert that returns without writing the file is taken as an empty stack. The test works
    // because the folder was just made, so no earlier result of the same name can be there.
    if (!fs::exists(dicom)) throw Exception(Format("%s holds no slices", Source));
    return dicom;
}

bool TPalodexNciCtDriver::ImportRecording(ICtRecording* Recording, const std::string& Source, bool DeleteSource,
                                          bool PackNew)
{
    if (!cfg_.Enabled) return false;
    std::string imported = Source;
    if (HasExtension(fs::path(Source).filename().string(), ".tif")) {
        try {
            imported = ConvertTiffStack(Source);
        } catch (const std::exception& e) {
            // Shown here: an exception does not cross the library's boundary.
            ShowErrorMsg(std::string("Error importing CT recording:\r\n\r\n") + e.what());
            return false;
        }
    }
    LogDevice(Format("%s: Importing from %s", GetName(), fs::path(imported).parent_path().string()), 1);
    return TFileDbCtDriver::ImportRecording(Recording, imported, DeleteSource, PackNew);
}

bool TPalodexNciCtDriver::Configure(TObHandle ParentWindow)
{
    TPalodexNciCtCfgForm dialog(static_cast<QWidget*>(ParentWindow));
    return dialog.Execute(cfg_);
}

void TPalodexNciCtDriver::LoadSettings(TCustomIniFile& Ini)
{
    LogDevice(GetName() + ": Loading settings", 1);
    try {
        cfg_.Load(Ini);
    } catch (const std::exception& e) {
        // Shown and not passed on, so the caller continues with whatever cfg_ holds by then.
        ShowErrorMsg(Format("Error loading Palodex Nci Ct configuration: %s ", e.what()));
    }
}

void TPalodexNciCtDriver::SaveSettings(TCustomIniFile& Ini)
{
    LogDevice(GetName() + ": Saving settings", 1);
    try {
        cfg_.Save(Ini);
    } catch (const std::exception& e) {
        ShowErrorMsg(Format("Error saving Palodex Nci Ct configuration: %s ", e.what()));
    }
}

void TPalodexNciCtDriver::ExportFiles(const std::string& Source, const std::string& TargetFolder, bool& Found)
{
    for (const std::string& file : DicomFilesOf(Source)) {
        // Set before the file is opened: it says that a DICOM file exists, not that its export
        // succeeded. A later failure throws, and ExportRecording then returns false regardless.
        Found = true;
        LogDevice(Format("Opening source file %s", file), 1);
        std::unique_ptr<TDicomReader> reader;
        try {
            reader = std::make_unique<TDicomReader>(new TFileStream(file, fmOpenRead), 1, true, file);
        } catch (const std::exception& e) {
            throw Exception("Error opening file: " + file + "\r\n\r\n" + e.what());
        }
        const TDicomDataElements& data = *reader->DataElements;
        // A missing element counts as 0, so files with 0 or 1 frames are copied and those with 2
        // or more are split.
        const int frames = data.FindElement(DicomTag::NumberOfFrames) ? data.GetIS(DicomTag::NumberOfFrames) : 0;
        const fs::path name = fs::path(file).filename();
        if (frames < 2) {
            LogDevice(Format("Copying to %s", TargetFolder), 1);
            fs::copy_file(file, fs::path(TargetFolder) / name, fs::copy_options::overwrite_existing);
            continue;
        }
        LogDevice("Splitting Dicom file", 1);
        try {
            TPalodexNciSplitDicomFile::SplitFile(*reader, TargetFolder, name.stem().string() + "_");
        } catch (const std::exception& e) {
            throw Exception("Error splitting file: " + file + "\r\n\r\n" + e.what());
        }
    }
}

bool TPalodexNciCtDriver::ExportRecording(ICtRecording* Recording, const std::string& TargetFolder)
{
    // Recordings whose description differs from this driver's name are refused before the target
    // folder is created.
    if (Recording->GetDescription() != GetName()) return false;
    bool found = false;
    try {
        fs::create_directories(TargetFolder);
        LogDevice(Format("Exporting CT recording to %s", TargetFolder), 1);
        std::string source;
        GetRecordingFolder(Recording, source);
        const bool packed = IsPacked(Recording);
        // A packed recording is unpacked for reading and packed again both after success and after
        // a failure, so the export leaves it packed as it was.
        if (packed) Pack(Recording, false);
        try {
            ExportFiles(source, TargetFolder, found);
        } catch (...) {
            if (packed) Pack(Recording, true);
            throw;
        }
        if (packed) Pack(Recording, true);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        // Files exported before the failure stay in TargetFolder.
        return false;
    }
    // False without a message when the recording's folder holds no .dcm file.
    return found;
}

}  // namespace orbenta::CtPlugin
