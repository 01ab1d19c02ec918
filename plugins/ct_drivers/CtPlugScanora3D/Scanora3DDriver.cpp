/*
 * Reads the patient's recordings and 2D images from the vendor's database, starts the vendor's
 * program for a new acquisition and opens a listed volume in the OnDemand3D viewer. Each scan
 * opens a session of its own, takes the padded patient ID and the files root, runs one query and
 * turns its rows into entries. ScanRecordings stores the three DICOM UIDs in a recording's folder
 * name and OpenRecording takes them apart again, so the two must keep the same order and
 * separator. The settings and the cached files root are shared by these calls, and LoadSettings
 * and Configure renew both.
 */
#include "plugins/ct_drivers/CtPlugScanora3D/Scanora3DDriver.h"

#include <exception>

#include "foundation/base/HvxApp.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/LogCategories.h"
#include "imaging/tiff/TiffImage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/ct_drivers/CtPlugScanora3D/Scanora2DImage.h"
#include "plugins/ct_drivers/CtPlugScanora3D/Scanora3DCfgForm.h"
#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraStart.h"
#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraWaitForImagesDlg.h"
#include "plugins/ct_drivers/common/CmvViewerLinks.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::CtPlugin {
namespace {

constexpr const char* kNotConfigured = "Scanora3D: server or database not configured";
constexpr const char* kLinkError = "Error linking to Scanora program: ";

// The open patient as the Scanora program is told of it.
TScanoraPatient OpenPatient(const std::string& PaddedId)
{
    TScanoraPatient patient;
    patient.Id = PaddedId;
    // Without a host link, or with a host that lacks IConfigLink7, the program is told the ID
    // alone.
    if (IConfigLink* link = MxModuleBase::PluginLink()) {
        if (IntfPtr<IConfigLink7> data = Supports<IConfigLink7>(link)) {
            data->GetFirstName(patient.FirstName);
            data->GetLastName(patient.LastName);
            data->GetSsn(patient.Ssn);
            patient.BirthDate = data->GetBirthDate();
        }
    }
    return patient;
}

// Cuts the text at each dash, trims the pieces and drops empty ones. DICOM UIDs consist of digits
// and dots, so a dash can only be a separator: "1.2-1.3-1.4" gives three parts, while "1.2--1.4"
// gives two, which OpenRecording refuses.
std::vector<std::string> SplitFolderName(const std::string& Text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The end position itself is allowed: after "a-" start is 2, equal to the size, where substr
    // still gives an empty text, which is dropped before the loop ends.
    while (start <= Text.size()) {
        const size_t dash = Text.find('-', start);
        const std::string part = Trim(Text.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (!part.empty()) parts.push_back(part);
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    return parts;
}

}  // namespace

TScanora3DDriver::TScanora3DDriver()
    : TCtDriver("Scanora3DCT", "Scanora3D"),
      sessionFactory_([](const odbc::TOdbcConnectParams& Params) -> std::unique_ptr<odbc::IOdbcSession> {
          // The vendor's SQL Server and the viewer's Access database are both opened through this
          // factory, so replacing it redirects both.
          return std::make_unique<odbc::TOdbcConnection>(Params);
      })
{
    // The Scanora images are TIFF files; the library's own copy of the image library needs its reader.
    InstallTiffImageDataLoaders();
}

odbc::TOdbcConnectParams TScanora3DDriver::ScanoraConnectParams() const
{
    return odbc::SqlServerConnectParams(cfg_.Server, cfg_.Database, cfg_.UseWinAuthentication, cfg_.UserName,
                                        cfg_.Password);
}

// The queries and the started program both take the ID from here, so they name the patient alike.
std::string TScanora3DDriver::PatientId() const
{
    std::string id;
    if (IConfigLink* link = MxModuleBase::PluginLink())
        if (IntfPtr<IConfigLink3> patient = Supports<IConfigLink3>(link)) patient->GetPatientIdText(id);
    return PaddedPatientId(id, cfg_.ScanoraFixedPatLen);
}

std::unique_ptr<odbc::IOdbcSession> TScanora3DDriver::Connect()
{
    // Only server and database are logged; user name and password stay out of the log.
    LogDevice(Format("Scanora3D: Server: %s, Db: %s", cfg_.Server, cfg_.Database), 1);
    return sessionFactory_(ScanoraConnectParams());
}

// A folder from the settings wins, as LoadSettings and Configure put it into filesRoot_. Only when
// that is empty is the database asked, and its answer is kept for later scans. An empty answer is
// asked for again at the next scan.
std::string TScanora3DDriver::ResolveFilesRoot(TScanoraDatabase& Database)
{
    if (filesRoot_.empty()) {
        filesRoot_ = Database.FilesRoot();
        if (filesRoot_.empty()) LogDevice("Scanora3D: Database files root not found in database", 1);
    }
    return filesRoot_;
}

void TScanora3DDriver::ScanRecordings(const std::string& PatientKey, ICtRecordingCollector* Collector)
{
    if (!cfg_.Enabled) return;
    LogDevice("Scanora3D: scanning recordings...", 1);
    if (cfg_.Server.empty() || cfg_.Database.empty()) {
        LogDevice(kNotConfigured, 1);
        return;
    }
    // The database object holds only a reference to the session, so the session is declared first
    // and outlives it.
    const std::unique_ptr<odbc::IOdbcSession> session = Connect();
    TScanoraDatabase database(*session);
    const std::string id = PatientId();
    LogDevice("Scanora3D: PatID: " + id, 1);
    const std::string root = ResolveFilesRoot(database);
    const odbc::TOdbcRows rows = database.VolumeRows(id);
    if (rows.Rows.empty()) LogDevice("Scanora3D: no recordings found for " + id, 1);
    for (size_t row = 0; row < rows.Rows.size(); ++row) {
        // Volumes are looked up as TIFF only; the PNG fallback is for the 2D images.
        const TScanoraImage volume = ScanoraImageFromRow(rows, row, root, false);
        IntfPtr<ICtRecording> recording;
        Collector->Add(this, PatientKey, recording);
        // The collector supplies the recording through the reference; a row for which it gives
        // none is passed over.
        if (!recording) continue;
        recording->SetDescription("Scanora3D");
        recording->SetDateTime(volume.ImageTime);
        // Study, series, image: OpenRecording reads the parts by position.
        recording->SetFolderName(volume.DicomStudyUid + "-" + volume.DicomSeriesUid + "-" + volume.DicomImageUid);
        LogDevice("Scanora3D: Recording: " + volume.ImageGuid, 1);
        // A volume whose file is not found is still listed, with size 0.
        if (volume.File.empty()) {
            LogDevice("Scanora3D: CT file does not exist", 1);
            recording->SetSize(0);
        } else {
            LogDevice("Scanora3D: Recording filename: " + volume.File, 1);
            // The recording's size is 32 bits wide, so larger files are capped: 3,000,000,000
            // bytes become 2,147,483,647, where a plain cast would give -1,294,967,296.
            recording->SetSize(static_cast<int32_t>(std::min<int64_t>(volume.FileSize, INT32_MAX)));
        }
    }
}

// The list is emptied first and filled row by row, so after an exception it may hold the entries
// read so far; callers must go by the result, not by the count.
bool TScanora3DDriver::ScanImages(TScanoraImages& Images, bool Report)
{
    Images.Clear();
    LogDevice("Scanora3D: scanning recordings...", 1);
    // Returns false itself, so that each failing path can report and leave in one statement.
    const auto fail = [Report](const std::string& Text) {
        if (Report)
            ShowErrorMsg(Text);
        else
            LogDevice(Text, 1);
        return false;
    };
    if (cfg_.Server.empty() || cfg_.Database.empty()) return fail(kNotConfigured);
    try {
        const std::unique_ptr<odbc::IOdbcSession> session = Connect();
        TScanoraDatabase database(*session);
        const std::string id = PatientId();
        const std::string root = ResolveFilesRoot(database);
        const odbc::TOdbcRows rows = database.ImageRows(id);
        if (rows.Rows.empty()) LogDevice("Scanora3D: no images found for " + id, 1);
        for (size_t row = 0; row < rows.Rows.size(); ++row) {
            TScanoraImage image = ScanoraImageFromRow(rows, row, root, true);
            // The query's left joins give a row even for a study or series without images; such a
            // row has no GUID and is no image.
            if (image.ImageGuid.empty()) continue;
            if (image.File.empty())
                LogDevice(Format("Scanora3D: Image file does not exist (Dir=%s, ImgGuid=%s)", image.Folder, image.ImageGuid), 1);
            else
                LogDevice(Format("Scanora3D: Image (%s): %s", image.Modality, image.File), 1);
            // Moved last, because the log lines above still read the entry.
            Images.Add(std::move(image));
        }
    } catch (const std::exception& e) {
        return fail(std::string("Scanora3D: ") + e.what());
    }
    return true;
}

void TScanora3DDriver::Scan2DImages(const std::string&, I2DImages* Images)
{
    if (!cfg_.Enabled || !Images) return;
    TScanoraImages found;
    if (!ScanImages(found, true)) {
        LogDevice("Error scannning 2D images", 1);
        return;
    }
    for (int i = 0; i < found.Count(); ++i) {
        const TScanoraImage& image = found.Item(i);
        // The image query returns every modality; volumes are left out here because ScanRecordings
        // lists them.
        if (SameText(image.Modality, ScanoraVolumeModality)) continue;
        IntfPtr<T2DImage> entry(new T2DImage(image.ImageGuid, image.File));
        entry->Date = image.ImageTime;
        // Stays null for any other modality, and the entry then keeps the filter values it was
        // created with.
        const TPreFiltersCfg* set = nullptr;
        if (image.Modality == "panorama") {
            LogDevice("Pan filters", 1);
            set = cfg_.FilterSet("Pan");
            entry->Kind = "Pan";
        } else if (image.Modality == "cephalo") {
            LogDevice("Ceph filters", 1);
            set = cfg_.FilterSet("Ceph");
            entry->Kind = "Ceph";
        } else if (image.Modality == "CBCT_scout") {
            LogDevice("Scout filters", 1);
            // A scout gets its own filter set, but its Kind stays as created.
            set = cfg_.FilterSet("Scout");
        }
        // The cast limits the copy to the TPreFilterValues part; anything else in the entry's
        // Filters is left as it was.
        if (set) static_cast<TPreFilterValues&>(entry->Filters) = *set;
        LogDevice("Adding image: " + image.File, 1);
        Images->Add(IntfPtr<IInterface>(static_cast<I2DImage*>(entry.get())));
    }
}

// Each check throws on failure, so the catch at the end is the one place that shows the message
// and gives false. The order matters: ID, program path, the administrator's list, then the file
// itself, and only then the start.
bool TScanora3DDriver::StartScanora()
{
    try {
        const std::string id = PatientId();
        if (id.empty()) throw Exception(std::string(kLinkError) + "No patient ID specified");
        // The program comes from a setting every workstation of the database may share: it must be
        // one the administrator listed.
        const std::string program = cfg_.Scanora3DExe.empty() ? DetectScanoraProgram() : cfg_.Scanora3DExe;
        if (program.empty()) throw Exception(std::string(kLinkError) + "Scanora program not found");
        TProcessCommand command = ScanoraCommand(program, OpenPatient(id));
        std::string problem;
        // Runs before the file is looked at or started. The precise reason goes to the log, while
        // the user sees the same text as for a program that was not found.
        if (!UseTrustedProgram(command, problem)) {
            LogDevice("Scanora3D: " + problem, 1);
            throw Exception(std::string(kLinkError) + "Scanora program not found");
        }
        if (!FileExists(command.Program))
            throw Exception(std::string(kLinkError) + Format("Scanora program does not exist (%s)", command.Program));
        LogDevice("Starting Scanora: " + command.DisplayText(), 1);
        return RunProgram(command, "", false, false, false, true, 0, false);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TScanora3DDriver::TakeRecording()
{
    if (!cfg_.Enabled) {
        ShowErrorMsg("Scanora 3D CT module is not enabled");
        return false;
    }
    if (!StartScanora()) return false;
    // From here on the program has been started, so the result is true whatever happens in the
    // dialog: an error there is shown, but does not turn the acquisition into a failure. True
    // therefore does not mean that images have arrived.
    if (cfg_.DisplayWaitDlg) {
        IConfigLink* link = MxModuleBase::PluginLink();
        TScanoraWaitForImagesDlg dialog(*this, link != nullptr ? static_cast<QWidget*>(link->GetActiveWindow()) : nullptr);
        try {
            dialog.Execute();
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
        }
    }
    return true;
}

// An error while opening or querying the Access database is logged and counts as "not listed", so
// OpenRecording then starts the Scanora program instead of the viewer.
bool TScanora3DDriver::LocalViewerHasStudy(const std::string& StudyUid)
{
    odbc::TOdbcConnectParams params;
    params.Driver = "MDBTools";
    // Braced, so that a ";" in the file name adds no key.
    std::string file = cfg_.OnDemandAccessDb;
    // Inside ODBC braces a closing brace is written twice: "a}b.mdb" becomes "a}}b.mdb". The
    // search goes on two characters further, past both; one further would find the added brace and
    // never end.
    for (size_t at = file.find('}'); at != std::string::npos; at = file.find('}', at + 2)) file.insert(at, 1, '}');
    params.Extra = "DBQ={" + file + "};";
    try {
        const std::unique_ptr<odbc::IOdbcSession> session = sessionFactory_(params);
        if (session->Query("Select Study_Key from Study where StudyInstanceUID=?", {odbc::TOdbcParam(StudyUid)}).Rows.empty()) {
            LogDevice("Study not found in database", 1);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        LogDevice(std::string("Scanora3D: ") + e.what(), 1);
        return false;
    }
}

// The result is 0 on every path, so it tells the caller nothing about success; problems show up as
// messages or in the log.
int32_t TScanora3DDriver::OpenRecording(ICtRecording* Recording)
{
    if (!cfg_.Enabled || !Recording) return 0;
    TOnDemand3DLinkSdk& viewer = OnDemand3DLinkSdk();
    // Copied at each opening, so that settings changed since the last one take effect.
    viewer.BinDir = cfg_.OnDemand3DBinDir;
    viewer.ExeName = cfg_.OnDemand3DExeName;
    viewer.SysName = cfg_.OnDemand3DSysName;
    viewer.ModuleId = cfg_.OnDemandModuleID;
    const std::vector<std::string> parts = SplitFolderName(Recording->GetFolderName());
    // Fewer than three parts means that a UID was missing and the others have moved up, so the
    // positions can't be relied on.
    if (parts.size() < 3) return 0;
    const std::string& study = parts[0];
    const std::string& series = parts[1];
    LogDevice(Format("Scanora3D: ImageID='%s', StudyID='%s', SeriesID='%s'", parts[2], study, series), 1);
    // Only a viewer without server has its Access database searched first; with a server the link
    // is tried directly.
    if (!cfg_.OnDemandServerExists) {
        if (cfg_.OnDemandAccessDb.empty()) {
            ShowErrorMsg("OnDemand database not selected");
            StartScanora();
            return 0;
        }
        if (!LocalViewerHasStudy(study)) {
            StartScanora();
            return 0;
        }
    }
    try {
        // Series comes first here, the reverse of the order in the folder name.
        viewer.LinkBySeries(series, study);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    return 0;
}

// The window handle is not used: the dialog opens without a parent. On cancel the files root stays
// as it is.
bool TScanora3DDriver::Configure(TObHandle)
{
    if (!TScanora3DCfgForm::Execute(nullptr, cfg_)) return false;
    // Replaces a root that was read from the previously configured database.
    filesRoot_ = ExcludeTrailingPathDelimiter(cfg_.FileDatabase);
    return true;
}

// Errors are shown and go no further. If Load throws, the files root keeps its earlier value, as
// it is set only afterwards.
void TScanora3DDriver::LoadSettings(TCustomIniFile& Ini)
{
    LogDevice("Scanora3D: Loading settings", 1);
    try {
        cfg_.Load(Ini);
        filesRoot_ = cfg_.FileDatabase.empty() ? std::string() : ExcludeTrailingPathDelimiter(cfg_.FileDatabase);
    } catch (const std::exception& e) {
        ShowErrorMsg(Format("Error loading Scanora 3D configuration: %s ", e.what()));
    }
}

void TScanora3DDriver::SaveSettings(TCustomIniFile& Ini)
{
    LogDevice("Scanora3D: saving config", 1);
    try {
        cfg_.Save(Ini);
    } catch (const std::exception& e) {
        ShowErrorMsg(Format("Error saving Scanora 3D configuration: %s ", e.what()));
    }
}

}  // namespace orbenta::CtPlugin
