/*
 * Reads and writes the patient files of two orthodontic programs and starts the programs.
 * PhaseLinkReadConfig comes first: it settles the paths and differences between the two, and the
 * path, patient and image functions work from its result. RunPhaseLinkEntry checks the key,
 * creates a missing patient after a question, and then either opens the patient or tells the
 * caller whether a phase image is still to be stored with PhaseWriteImage. No state is held in
 * memory between calls; whether a patient or phase exists is asked of the disk each time.
 */
#include "links/programs/PhaseLinks.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "links/programs/LinkPaths.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageLoop.h"

namespace orbenta {

namespace {

bool IsCompuCeph(const TPhaseLinkConfig& Config) { return Config.Program == TPhaseProgram::CompuCeph; }

std::string StoredFolder(const TCustomIniFile& Ini, const char* Key)
{
    // The trailing delimiter is relied on by PhaseIndexFile and PhasePatientFolder, which append
    // the key directly.
    return IncludeTrailingPathDelimiter(LinkPathOf(Ini.ReadString("DIRECTORIES", Key, "")));
}

std::string PhaseImageExtension(bool Jpeg) { return Jpeg ? ".jpg" : ".bmp"; }

}  // namespace

std::string PhaseLinkIniFolder() { return IncludeTrailingPathDelimiter(SystemFolderPath(TSystemFolder::UserConfig)); }

TPhaseLinkConfig PhaseLinkReadConfig(TPhaseProgram Program, const TCustomIniFile& LinkSettings)
{
    TPhaseLinkConfig config;
    config.Program = Program;
    const bool compuCeph = Program == TPhaseProgram::CompuCeph;
    // Compu-Ceph's ini lies in a fixed place, while OrthView's is looked for in the folder that
    // the link settings name. The settings entry called ExeFilePath is therefore used as a folder
    // here.
    config.ConfigIni =
        compuCeph ? PhaseLinkIniFolder() + "fyi.ini"
                  : IncludeTrailingPathDelimiter(LinkPathOf(LinkSettings.ReadString("OrthViewLink", "ExeFilePath", "c:\\aortho"))) +
                        "aortho.ini";
    const TMemIniFile ini(config.ConfigIni);
    // Both programs' ini files name the program folder under this same key. Only Compu-Ceph falls
    // back to the link settings when it is empty.
    const std::string programFolder = LinkPathOf(ini.ReadString("DIRECTORIES", "COMPU_CEPH", ""));
    if (compuCeph)
        config.ExeFilePath =
            IncludeTrailingPathDelimiter(
                programFolder.empty() ? LinkPathOf(LinkSettings.ReadString("CompuCephLink", "ExeFilePath", "c:\\cceph"))
                                      : programFolder) +
            "cceph.exe";
    else
        config.ExeFilePath = IncludeTrailingPathDelimiter(programFolder) + "orthview.exe";
    config.PatientsFolder = StoredFolder(ini, "Patients");
    config.IndexFolder = StoredFolder(ini, "Index");
    config.UsDates = !compuCeph && SameText(ini.ReadString("Format", "Us_date_format", "FALSE"), "TRUE");
    config.ImageFileFormat = LinkSettings.ReadInteger(compuCeph ? "CompuCephLink" : "OrthViewLink", "ImageFileFormat", 1);
    // For Compu-Ceph the active patient goes into the same file that the configuration came from.
    // For OrthView it goes into OrthView.ini, the file that WriteOrthViewHandOver also writes, but
    // into another section.
    config.ActivePatientIni = compuCeph ? config.ConfigIni : PhaseLinkIniFolder() + "OrthView.ini";
    config.ActivePatientSection = compuCeph ? "PATIENT" : "Patient";
    return config;
}

std::string PhaseIndexFile(const TPhaseLinkConfig& Config, const std::string& Key)
{
    return Config.IndexFolder + Key + ".pat";
}

std::string PhasePatientFolder(const TPhaseLinkConfig& Config, const std::string& Key)
{
    return Config.PatientsFolder + Key;
}

std::string PhaseRecordFile(const TPhaseLinkConfig& Config, const std::string& Key, int Phase)
{
    // Key "17" and phase 2 give "17/phase2.dat" below the patients folder.
    return PhasePatientFolder(Config, Key) + "/phase" + std::to_string(Phase) + ".dat";
}

bool PhasePatientExists(const TPhaseLinkConfig& Config, const std::string& Key)
{
    // Both parts must be there. PhaseCreatePatient relies on this when it writes the index file
    // last.
    return FileExists(PhaseIndexFile(Config, Key)) && DirectoryExists(PhasePatientFolder(Config, Key));
}

bool PhaseExists(const TPhaseLinkConfig& Config, const std::string& Key, int Phase)
{
    return PhasePatientExists(Config, Key) && FileExists(PhaseRecordFile(Config, Key, Phase));
}

void WriteShortString(std::string& Out, const std::string& Text)
{
    // The length has to fit into one byte. A text of 300 bytes is written as the byte 255 and its
    // first 255 bytes; an empty text is a single zero byte.
    const size_t length = std::min<size_t>(Text.size(), 255);
    Out.push_back(static_cast<char>(length));
    Out.append(Text, 0, length);
}

std::string CompuCephIndexBytes(const THandOverPatient& P)
{
    std::string bytes;
    WriteShortString(bytes, "CEPH");
    // The version 2.1 as a little-endian single-precision number.
    bytes.append("\x66\x66\x06\x40", 4);
    const std::string birthDate = FormatDateTime("ddddd", P.BirthDate, ProgramFormatSettings());
    // The fields have no names in the file, only their order, so a null pointer stands for a field
    // that is written empty to keep the later ones in place. These are fields 1 to 12.
    for (const std::string* field : {&P.PatientId, &P.FirstName, static_cast<const std::string*>(nullptr), &P.LastName,
                                     &P.Gender, static_cast<const std::string*>(nullptr), &birthDate, &P.Ssn, &P.Phone,
                                     &P.City, static_cast<const std::string*>(nullptr), &P.Zip})
        WriteShortString(bytes, field != nullptr ? *field : std::string());
    // Fields 13 to 16 stay empty, which makes the street the 17th; two more empty ones complete
    // the 19.
    for (int i = 0; i < 4; ++i) WriteShortString(bytes, "");
    WriteShortString(bytes, P.Street);
    WriteShortString(bytes, "");
    WriteShortString(bytes, "");
    return bytes;
}

std::string PhaseRecordBytes(const std::string& Key, int Phase, const std::string& Extension)
{
    std::string bytes;
    WriteShortString(bytes, "");
    WriteShortString(bytes, "");
    // The name must match the image file that PhaseWriteImage stores. Key "17", phase 2 and ".jpg"
    // give "%PATIENT%\17\xray2.jpg", written after the length byte 22.
    WriteShortString(bytes, "%PATIENT%\\" + Key + "\\xray" + std::to_string(Phase) + Extension);
    for (int i = 0; i < 6; ++i) WriteShortString(bytes, "NONE");
    for (int i = 0; i < 6; ++i) WriteShortString(bytes, "");
    return bytes;
}

void WriteOrthViewHandOver(const TPhaseLinkConfig& Config, const THandOverPatient& P)
{
    TMemIniFile ini(PhaseLinkIniFolder() + "OrthView.ini");
    const char* const section = "ExternalDataLink";
    // Values of the patient handed over before must not remain. Without this, a patient with no
    // birth date would keep the previous one's, as that line is skipped for 0.
    ini.EraseSection(section);
    ini.WriteString(section, "FirstName", P.FirstName);
    ini.WriteString(section, "LastName", P.LastName);
    ini.WriteString(section, "Sex", P.Gender);
    // The quoted dashes are literal, so 5 March 1980 becomes "03-05-1980" with UsDates; otherwise
    // the program's own short date format is used.
    if (P.BirthDate != 0)
        ini.WriteString(section, "Birthdate",
                        Config.UsDates ? FormatDateTime("mm'-'dd'-'yyyy", P.BirthDate)
                                       : FormatDateTime("ddddd", P.BirthDate, ProgramFormatSettings()));
    ini.WriteString(section, "SSNumber", P.Ssn);
    ini.WriteString(section, "Phone", P.Phone);
    ini.WriteString(section, "City", P.City);
    ini.WriteString(section, "ZipCode", P.Zip);
    ini.WriteString(section, "Address1", P.Street);
    ini.WriteString(section, "EmailAddress", P.Email);
    ini.WriteString(section, "PatientID", P.PatientId);
    // TMemIniFile keeps changes in memory; nothing reaches the disk before this call.
    ini.UpdateFile();
}

bool PhaseCreatePatient(const TPhaseLinkConfig& Config, const THandOverPatient& Patient)
{
    const std::string& key = Patient.PatientId;
    if (IsCompuCeph(Config)) {
        if (PhasePatientExists(Config, key)) {
            ShowErrorMsg(Format("Compu-Ceph patient '%s' already exists", key));
            return false;
        }
        // The folder is made first and the index file last. If the write fails, PhasePatientExists
        // still says no, and the creation can be tried again.
        const std::string folder = PhasePatientFolder(Config, key);
        if (const int error = MakeFolders(folder)) throw EFCreateError::ForFile(folder, SysErrorMessage(error));
        WriteFileSafely(PhaseIndexFile(Config, key), CompuCephIndexBytes(Patient));
        return true;
    }
    PhaseActivate(Config);
    WriteOrthViewHandOver(Config, Patient);
    // OrthView creates the patient from the section it reads.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    // Looks about every 20 ms, for at most 2 s, and handles window messages in between so that the
    // user interface keeps responding. The steady clock keeps the limit independent of changes to
    // the system time.
    while (!PhasePatientExists(Config, key) && std::chrono::steady_clock::now() < end) {
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The loop also ends when the time is up, so the disk is asked once more. If PhaseActivate
    // could not start the program, the wait runs out here and the result is normally false.
    return PhasePatientExists(Config, key);
}

bool PhaseWriteImage(const TPhaseLinkConfig& Config, const std::string& Key, int Phase, const std::string& Image,
                     TDateTime AcquisitionTime, bool Jpeg)
{
    // The caller's Jpeg flag alone chooses the extension; Config.ImageFileFormat is not consulted
    // and the image bytes are stored unconverted.
    const std::string extension = PhaseImageExtension(Jpeg);
    if (!PhasePatientExists(Config, Key)) {
        ShowErrorMsg("Patient does not exist");
        return false;
    }
    // An existing phase is never overwritten; the phase record is what marks it as taken.
    if (PhaseExists(Config, Key, Phase)) {
        ShowErrorMsg("Phase " + std::to_string(Phase) + " already exists");
        return false;
    }
    const std::string folder = PhasePatientFolder(Config, Key);
    WriteFileSafely(PhaseRecordFile(Config, Key, Phase), PhaseRecordBytes(Key, Phase, extension));
    if (const int error = MakeFolders(folder + "/thumbs"))
        throw EFCreateError::ForFile(folder + "/thumbs", SysErrorMessage(error));
    const std::string imageFile = folder + "/xray" + std::to_string(Phase) + extension;
    WriteFileSafely(imageFile, Image);
    // This has to follow the write, which gives the file a new date of its own.
    SetLinkFileDate(imageFile, AcquisitionTime);
    return true;
}

uint32_t PhaseProgramProcess(const TPhaseLinkConfig& Config)
{
    // Only the file name is searched for, such as "cceph.exe"; the configured folder plays no
    // part.
    return FindProgramProcess(ExtractFileName(Config.ExeFilePath), true, false, false);
}

void PhaseActivate(const TPhaseLinkConfig& Config)
{
    const char* const name = IsCompuCeph(Config) ? "Compu-Ceph" : "OrthView";
    if (PhaseProgramProcess(Config) != 0) {
        LogLink(Format("%s runs already; its window is left as it is", name), llInfo);
        return;
    }
    TProcessCommand command{Config.ExeFilePath, {}};
    std::string problem;
    // A refused program is shown to the user, while a failing start below is only logged. Neither
    // is returned, so callers that need the outcome have to look at the files, as
    // PhaseCreatePatient does.
    if (!UseTrustedProgram(command, problem)) {
        LogLink(Format("%s is not started: %s", name, problem), llInfo);
        ShowErrorMsg(problem);
        return;
    }
    // OrthView is started in its own folder; Compu-Ceph gets no start folder.
    const int error = StartProcess(command, IsCompuCeph(Config) ? std::string() : ExtractFilePath(command.Program));
    if (error != 0) LogLink(Format("%s could not be started: %s", name, SysErrorMessage(error)), llInfo);
}

void PhaseOpenPatient(const TPhaseLinkConfig& Config, const std::string& Key)
{
    if (!PhasePatientExists(Config, Key)) {
        ShowInfoMsg("Patient does not exist");
        return;
    }
    // The key must be on disk before PhaseActivate, so that a newly started program finds it in
    // the ini file.
    TMemIniFile ini(Config.ActivePatientIni);
    ini.WriteString(Config.ActivePatientSection, "Active", Key);
    ini.UpdateFile();
    PhaseActivate(Config);
}

bool RunPhaseLinkEntry(const TPhaseLinkConfig& Config, const THandOverPatient& Patient, bool PhaseEntry, int Phase)
{
    const std::string& key = Patient.PatientId;
    // The key becomes a file and folder name in the functions called below, which do not check it
    // again, so this test has to come before them.
    if (!IsPlainLinkName(key)) {
        ShowErrorMsg(Format("The patient ID \"%s\" cannot be used as a file name of %s.", key,
                            IsCompuCeph(Config) ? "Compu-Ceph" : "OrthView"));
        return true;
    }
    if (!PhasePatientExists(Config, key)) {
        const std::string question = Format(GetLangStr(IsCompuCeph(Config) ? 1068 : 1239), key);
        // Declining ends the entry: true tells the caller that nothing is left to do, not that a
        // patient was opened.
        if (AppMessageDlg(question, TMsgDlgType::mtConfirmation, mbYesNo, 0) != mrYes) return true;
        if (!PhaseCreatePatient(Config, Patient)) return true;
    }
    if (!PhaseEntry) {
        PhaseOpenPatient(Config, key);
        return true;
    }
    // With phase 2 and no phase2.dat yet this is false, and the caller goes on to store the image.
    // An existing phase gives true and is left alone without a message.
    return PhaseExists(Config, key, Phase);
}

}  // namespace orbenta
