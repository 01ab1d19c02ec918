/*
 * Connects three things: the settings, the Romexis database read over ODBC, and the vendor's
 * bridge. Loading the settings or accepting the dialog may also load the bridge; opening and
 * taking need it loaded, while listing needs a server and a database name but no bridge. Listing,
 * opening and taking all use PatientId(), so the ID bound to the query is the one handed to the
 * bridge. Errors while settings are loaded or saved are shown here as messages, whereas those of a
 * scan, an opening or a taking leave as exceptions for the caller.
 */
#include "plugins/ct_drivers/CtPlugRomexis/RomexisDriver.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QWidget>

#include <exception>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/ct_drivers/CtPlugRomexis/RomexisCfgForm.h"
#include "plugins/ct_drivers/CtPlugRomexis/RomexisRecords.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::CtPlugin {
namespace {

void Log(const std::string& Text) { LogDevice(Text, 1); }

// The busy cursor while Romexis is reached.
class TBusyCursor {
public:
    // Qt keeps override cursors on a stack, so this push needs exactly one pop. The destructor
    // does it also when a bridge status is thrown midway, and copying is deleted because a copy
    // would pop a second time.
    TBusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The texts stay empty when there is no host link or it offers no IConfigLink7.
struct TOpenPatient {
    std::string FirstName;
    std::string LastName;
    std::string BirthDate;  // "yyyyMMdd"
};

TOpenPatient OpenPatient()
{
    TOpenPatient patient;
    if (IConfigLink* link = MxModuleBase::PluginLink())
        if (IntfPtr<IConfigLink7> data = Supports<IConfigLink7>(link)) {
            data->GetFirstName(patient.FirstName);
            data->GetLastName(patient.LastName);
            // In this pattern "mm" is the month, so 7 March 1980 becomes "19800307", with the
            // zeros kept.
            patient.BirthDate = FormatDateTime("yyyymmdd", data->GetBirthDate());
        }
    return patient;
}

}  // namespace

TRomexisDriver::TRomexisDriver()
    : TCtDriver("RomexisCT", "Romexis"),
      sessionFactory_([](const odbc::TOdbcConnectParams& Params) -> std::unique_ptr<odbc::IOdbcSession> {
          // Runs once per scan and not during construction, so creating the driver opens no
          // connection.
          return std::make_unique<odbc::TOdbcConnection>(Params);
      })
{
}

TRomexisDriver::~TRomexisDriver() = default;

odbc::TOdbcConnectParams TRomexisDriver::RomexisConnectParams() const
{
    return odbc::SqlServerConnectParams(cfg_.Server, cfg_.Database, cfg_.UseWinAuthentication, cfg_.UserName,
                                        cfg_.Password);
}

std::string TRomexisDriver::PatientId() const
{
    // The clinic comes from the basic link, the number from a host that offers IConfigLink3. What
    // the host does not supply stays 0 or empty.
    std::string number;
    int32_t clinic = 0;
    if (IConfigLink* link = MxModuleBase::PluginLink()) {
        clinic = link->GetClinicID();
        if (IntfPtr<IConfigLink3> patient = Supports<IConfigLink3>(link)) patient->GetPatientIdText(number);
    }
    return RomexisPatientId(cfg_.ClinicIDLinkMode, clinic, cfg_.ClinicIDFixed, number);
}

void TRomexisDriver::LoadBridge()
{
    // LoadSettings and Configure both come here, so a bridge already loaded is kept. Disabling the
    // driver later does not unload it.
    if (!cfg_.Enabled || bridge_.IsLoaded()) return;
    if (!bridge_.IsInstalled()) {
        Log("Romexis: PmBridge not installed");
        return;
    }
    Log("Romexis: PmBridge found: " + bridge_.Path());
    // A false answer is merely logged. Load can also raise, as for a library with missing entry
    // points, and that reaches the handler of LoadSettings or Configure, which shows it.
    if (!bridge_.Load()) Log("Romexis: Error loading " + bridge_.Path() + ": " + bridge_.Problem());
}

void TRomexisDriver::LoadSettings(TCustomIniFile& Ini)
{
    Log("Romexis: Loading settings");
    try {
        // The settings are read before the bridge is tried, so a bridge that raises still leaves
        // them in place and listing possible.
        cfg_.Load(Ini);
        LoadBridge();
    } catch (const std::exception& e) {
        ShowErrorMsg(Format("Error loading Romexis Ct configuration: %s ", e.what()));
    }
}

void TRomexisDriver::SaveSettings(TCustomIniFile& Ini)
{
    Log("Romexis: saving config");
    try {
        cfg_.Save(Ini);
    } catch (const std::exception& e) {
        ShowErrorMsg(Format("Error saving Romexis Ct configuration: %s ", e.what()));
    }
}

bool TRomexisDriver::Configure(TObHandle ParentWindow)
{
    Log("Romexis: Configure");
    if (IConfigLink* link = MxModuleBase::PluginLink()) MxModuleBase::SetPluginAppHandle(link->GetApplicationHandle());
    TRomexisCfgForm form(cfg_, static_cast<QWidget*>(ParentWindow));
    // The form works on cfg_ itself, so after an accepted dialog the new values already hold here.
    if (form.exec() != QDialog::Accepted) return false;
    try {
        LoadBridge();
    } catch (const std::exception& e) {
        // The settings were accepted before the bridge was tried, so the answer stays true.
        ShowErrorMsg(Format("Error loading Romexis Ct configuration: %s ", e.what()));
    }
    return true;
}

void TRomexisDriver::ScanRecordings(const std::string& PatientKey, ICtRecordingCollector* Collector)
{
    if (!cfg_.Enabled) return;
    Log("Romexis: scanning recordings...");
    if (cfg_.Server.empty() || cfg_.Database.empty()) {
        Log("Romexis: server or database not configured");
        return;
    }
    Log(Format("Romexis: Server: %s, Db: %s", cfg_.Server, cfg_.Database));
    // One connection per scan, closed when it ends, whatever happens.
    const std::unique_ptr<odbc::IOdbcSession> session = sessionFactory_(RomexisConnectParams());
    // The clinic name serves the log alone; without a row an empty name is logged and the scan
    // goes on.
    Log("Romexis: Clinic = " + session->Query(RomexisClinicSql).FirstValue("string_value").value_or(""));
    const std::string id = PatientId();
    Log("Romexis: PatID: " + id);
    // The ID travels as a bound parameter, so its characters never become part of the statement.
    const odbc::TOdbcRows rows = session->Query(RomexisVolumesSql, {odbc::TOdbcParam(id)});
    if (rows.Rows.empty()) Log("Romexis: no recordings found");
    const int image = rows.ColumnIndex("image_id"), date = rows.ColumnIndex("image_date"),
              time = rows.ColumnIndex("image_time"), pixel = rows.ColumnIndex("pixel_size");
    for (size_t row = 0; row < rows.Rows.size(); ++row) {
        IntfPtr<ICtRecording> recording;
        Collector->Add(this, PatientKey, recording);
        // The collector hands the recording back through the last argument; when that stays null
        // the row is skipped.
        if (!recording) continue;
        recording->SetDescription(RomexisDescription(rows.Text(row, pixel)));
        // An impossible date or time gives a warning and the row stays; a text that is no number
        // raises and ends the scan at this row.
        const TRomexisDateTime taken = ReadRomexisDateTime(rows.Text(row, date), rows.Text(row, time));
        for (const std::string& warning : taken.Warnings) ShowWarningMsg(warning);
        recording->SetDateTime(taken.Value);
        // For patient "1:4711" and image 31 this gives "1:4711:31".
        recording->SetFolderName(Format("%s:%s", id, rows.Text(row, image)));
    }
}

int32_t TRomexisDriver::StartAndSelect(const std::string& Id)
{
    if (!bridge_.IsLoaded()) throw Exception("PmBridge not loaded (not found).");
    if (const int32_t status = bridge_.Start(); status != 0) {
        // Logs the number first, because the text raised for a known status does not contain it.
        Log(Format("Romexis: PmBridge.PmStart error: %d", status));
        CheckPmBridgeStatus(status);
    }
    // Returned unchecked, because a patient not found is an error for OpenRecording but the cue to
    // insert for TakeRecording.
    return bridge_.SelectPatient(Id);
}

int32_t TRomexisDriver::OpenRecording(ICtRecording*)
{
    const TBusyCursor busy;
    const int32_t status = StartAndSelect(PatientId());
    Log("Romexis: Opening existing recording");
    CheckPmBridgeStatus(status);
    bridge_.SetWindowPlacement(3);
    return 0;
}

bool TRomexisDriver::TakeRecording()
{
    const TBusyCursor busy;
    const std::string id = PatientId();
    const int32_t status = StartAndSelect(id);
    Log("Romexis: New recording");
    const TOpenPatient patient = OpenPatient();
    // Just this one status leads to an insert. Any other, 0 or 8 for example, goes on to the
    // update, whose own status is then checked.
    if (status == PmBridgePatientNotFound) {
        Log("Romexis: Inserting new patient");
        CheckPmBridgeStatus(bridge_.InsertPatient(id, patient.LastName, patient.FirstName, patient.BirthDate));
    } else {
        Log("Romexis: Updating existing patient");
        CheckPmBridgeStatus(bridge_.UpdatePatient(id, patient.LastName, patient.FirstName, patient.BirthDate));
    }
    // Reached after the insert or update has passed its check, so a failure leaves the window
    // placement untouched.
    bridge_.SetWindowPlacement(3);
    return true;
}

}  // namespace orbenta::CtPlugin
