/*
 * Runs DtxSync, the command program of DTX Studio, and turns its failures into exceptions. Execute
 * writes the parameters as an XML command file and passes its path to RunDtxSync, which finds the
 * program, waits for it to end and, on a nonzero exit code, adds the warnings and errors that the
 * run left in the log. CommandFileText checks the required values before it builds any XML. The
 * command file has one fixed name in the temp folder, so a later command replaces the file of an
 * earlier one.
 */
#include "plugins/ct_drivers/common/OppLink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <sstream>
#include <vector>

#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/IsoDates.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Registry.h"

namespace orbenta::CtPlugin {
namespace {

// More of a log than this, written during one run, is not read.
constexpr int64_t MaxLogBytes = 4LL * 1024 * 1024;

// Value is the position in Names, so each table has to follow the numbering of its enum or bits. A
// null entry marks a position without a name and raises just as a value out of range does. Error
// needs one %d for the value.
std::string NameOf(const std::vector<const char*>& Names, int Value, const char* Error)
{
    if (Value < 0 || Value >= static_cast<int>(Names.size()) || Names[Value] == nullptr) throw Exception(Format(Error, Value));
    return Names[Value];
}

void SetIfValue(pugi::xml_node Node, const char* Name, const std::string& Value)
{
    // An attribute without a value is left out altogether, so an update does not mention fields
    // the caller has not filled.
    if (!Value.empty()) Node.append_attribute(Name) = Value.c_str();
}

const char* GenderText(TOppGender Gender)
{
    // Unknown also gives "OTHER"; creating commands write that, while a plain update omits the
    // attribute.
    switch (Gender) {
    case TOppGender::Male: return "MALE";
    case TOppGender::Female: return "FEMALE";
    default: return "OTHER";
    }
}

// The log files DtxSync may write, in the order they are looked for.
std::vector<std::string> DtxSyncLogFiles()
{
    const std::string data = SystemFolderPath(TSystemFolder::UserData);
    return {data + "/DTX Studio/Clinic/Logs/DTX Sync.html", data + "/Medicim/DTX Sync/DTX Sync.html"};
}

std::string ExistingLogFile()
{
    // When both files exist the first of the list wins, so the order in DtxSyncLogFiles matters.
    for (const std::string& file : DtxSyncLogFiles())
        if (FileExists(file)) return file;
    return {};
}

// The size of a log file now; 0 when it cannot be read.
int64_t LogSize(const std::string& File)
{
    struct stat info {};
    return !File.empty() && stat(File.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
}

// What the log file got from Position on (all of it when it became shorter).
std::string LogTextFrom(const std::string& File, int64_t Position)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(File, INT64_MAX, error);
    if (fd < 0) return {};
    struct stat info {};
    // A file shorter than the remembered position has been cut or replaced since, so the position
    // means nothing any more and reading starts at 0.
    if (fstat(fd, &info) != 0 || info.st_size < Position) Position = 0;
    // When too much was added, the end is kept rather than the beginning: 10 MiB of new text is
    // read from 6 MiB on, where the latest messages are.
    if (info.st_size - Position > MaxLogBytes) Position = info.st_size - MaxLogBytes;
    std::string text;
    if (lseek(fd, Position, SEEK_SET) == Position) ReadAllBytes(fd, MaxLogBytes, text);
    close(fd);
    return text;
}

}  // namespace

std::string DtxDataTypeToString(int Value)
{
    return NameOf({"", "CT_DATA", "CEPHALOGRAM", "INTRAORAL", "PANORAMIC", "PICTURE"}, Value, "DtxDataTypeToString: %d is unhandled");
}

std::string DtxDirectionToString(int Value)
{
    return NameOf({"", "FRONTAL", "LATERAL"}, Value, "DtxDirectionToString: %d is unhandled");
}

std::string DtxAnatomyToString(int Bit)
{
    // Bit is a bit number and not a mask: 2, which is mask 4, gives "MAXILLA". Bit 0 and bits from
    // 11 up have no name and raise.
    return NameOf({nullptr, "CRANIUM", "MAXILLA", "MANDIBULA", "CHIN", "LEFT_JAW_CONDYLE", "RIGHT_JAW_CONDYLE",
                   "LEFT_MANDIBULAR_NERVE", "RIGHT_MANDIBULAR_NERVE", "LEFT_MANDIBULAR_RAMUS", "RIGHT_MANDIBULAR_RAMUS"},
                  Bit, "DtxAnatomyToString: %d is unhandled");
}

std::string OppCommandToString(int Command)
{
    // CommandFileText casts its enum to int for this table, so a new command has to be added at
    // the same position in both.
    return NameOf({"CREATE", "UPDATE", "UPDATE_CREATE", "OPEN", "DELETE", "ACQUIRE", "VIEW_DATA"}, Command,
                  "Command %d is not implemented");
}

bool TOppDevice::IsEmpty() const
{
    return Manufacturer.empty() && Model.empty() && Level.empty() && Window.empty() && HardTissueThreshold.empty();
}

bool TOppPatientMedicalData::IsEmpty() const
{
    // One filled field is enough to make the data count as present; CommandFileText writes the
    // data element only then.
    return Reference.empty() && DataType == TOppDataType::None && Path.empty() && Direction == TOppDirection::None &&
           Teeth == 0 && Anatomy == 0 && Device.IsEmpty();
}

std::string TOppFileBasedParameters::CommandFileText(TOppFileBasedCommand Command) const
{
    // The command and the three required values are checked first. WriteToFile needs the finished
    // text before it writes, so a failed check leaves the command file as it was.
    const std::string commandText = OppCommandToString(static_cast<int>(Command));
    if (SoftwareName.empty()) throw Exception("software name is not set");
    if (SoftwareVersion.empty()) throw Exception("software version is not set");
    if (PatientReference.empty()) throw Exception("Patient reference ID not set");
    // UpdateCreate counts as creating, because the patient may not exist yet and then needs the
    // full set of attributes.
    const bool creates = Command == TOppFileBasedCommand::Create || Command == TOppFileBasedCommand::UpdateCreate;
    const bool changes = creates || Command == TOppFileBasedCommand::Update;

    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    // The declaration is built by hand because the one pugixml adds by itself does not name the
    // UTF-8 encoding.
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node opp = document.append_child("opp");
    opp.append_attribute("version") = "1.2";
    pugi::xml_node software = opp.append_child("software");
    software.append_attribute("name") = SoftwareName.c_str();
    software.append_attribute("version") = SoftwareVersion.c_str();
    pugi::xml_node command = opp.append_child("command");
    command.append_attribute("type") = commandText.c_str();
    // Open, Acquire and ViewData do not get the attribute even when Interactive is false; it goes
    // only to Create, Update, UpdateCreate and Delete.
    if (!Interactive && Command != TOppFileBasedCommand::Open && Command != TOppFileBasedCommand::Acquire &&
        Command != TOppFileBasedCommand::ViewData)
        command.append_attribute("silent") = "YES";
    pugi::xml_node patient = opp.append_child("patient");
    patient.append_attribute("reference") = PatientReference.c_str();
    // A birth date of 0 means that none is known and gives an empty text.
    const std::string birthDate = BirthDate != 0 ? DateToIsoStr(BirthDate) : "";
    // A creating command writes all four attributes, empty ones too, while a plain update writes
    // just those with a value.
    if (creates) {
        patient.append_attribute("firstName") = FirstName.c_str();
        patient.append_attribute("lastName") = LastName.c_str();
        patient.append_attribute("birthdate") = birthDate.c_str();
        patient.append_attribute("gender") = GenderText(Gender);
    } else if (Command == TOppFileBasedCommand::Update) {
        SetIfValue(patient, "firstName", FirstName);
        SetIfValue(patient, "lastName", LastName);
        SetIfValue(patient, "birthdate", birthDate);
        if (Gender != TOppGender::Unknown) patient.append_attribute("gender") = GenderText(Gender);
    }
    if (changes) {
        SetIfValue(patient, "patientID", PatientNumber);
        SetIfValue(patient, "clinicianFirstName", ClinicianFirstName);
        SetIfValue(patient, "clinicianLastName", ClinicianLastName);
    }
    // The note does not depend on the kind of command, unlike the clinician and the medical data.
    if (!Note.empty()) patient.append_child("note").text() = Note.c_str();
    if (changes && !MedicalData.IsEmpty()) {
        const TOppPatientMedicalData& medical = MedicalData;
        pugi::xml_node data = opp.append_child("data");
        SetIfValue(data, "reference", medical.Reference);
        // Type and path are written whenever there is a data element, even if another field was
        // the reason for it.
        data.append_attribute("type") = DtxDataTypeToString(static_cast<int>(medical.DataType)).c_str();
        data.append_attribute("path") = medical.Path.c_str();
        if (medical.Direction != TOppDirection::None)
            data.append_attribute("direction") = DtxDirectionToString(static_cast<int>(medical.Direction)).c_str();
        if (!medical.Device.IsEmpty()) {
            pugi::xml_node device = data.append_child("device");
            device.append_attribute("manufacturer") = medical.Device.Manufacturer.c_str();
            device.append_attribute("model") = medical.Device.Model.c_str();
            SetIfValue(device, "level", medical.Device.Level);
            SetIfValue(device, "window", medical.Device.Window);
            SetIfValue(device, "hardTissueThreshold", medical.Device.HardTissueThreshold);
        }
        if (medical.Teeth != 0 || medical.Anatomy != 0) {
            pugi::xml_node region = data.append_child("scannedRegion");
            // Bit 0 stands for tooth 1 and bit 31 for tooth 32: the mask 5 has bits 0 and 2 set
            // and gives teeth 1 and 3.
            for (int tooth = 0; tooth < 32; ++tooth)
                if (medical.Teeth & (1U << tooth)) region.append_child("tooth").text() = tooth + 1;
            // Unlike the teeth, the bit number is used without adding 1: the mask 6 has bits 1 and
            // 2 set and gives "CRANIUM" and "MAXILLA". A set bit without a name raises and no
            // command text results.
            for (int bit = 0; bit < 32; ++bit)
                if (medical.Anatomy & (1U << bit)) region.append_child("anatomy").text() = DtxAnatomyToString(bit).c_str();
        }
    }
    std::ostringstream text;
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    return text.str();
}

void TOppFileBasedParameters::WriteToFile(const std::string& FileName, TOppFileBasedCommand Command) const
{
    WriteFileSafely(FileName, CommandFileText(Command));
}

std::string DtxSyncResultText(int Code)
{
    switch (Code) {
    case 1: return "General/unknown error";
    case 2: return "Misuse of shell interface and/or interface not implemented";
    case 3: return "Reference not found [Reference ID]";
    case 4: return "Could not write";
    case 5: return "Command not supported";
    case 6: return "Reference already exists [Reference ID]";
    case 7: return "Invalid data";
    default: return Format("Unknown DtxSync error code %d", Code);
    }
}

std::string DtxSyncLogMessages(const std::string& NewLogText)
{
    std::vector<std::string> messages;
    std::istringstream lines(NewLogText);
    for (std::string line; std::getline(lines, line);) {
        // WARNING is looked for before ERROR, so a line with both is cut after WARNING. Lines with
        // neither word are dropped.
        size_t word = line.find("WARNING");
        size_t wordLength = 7;
        if (word == std::string::npos) {
            word = line.find("ERROR");
            wordLength = 5;
        }
        if (word == std::string::npos) continue;
        size_t start = line.find(':', word + wordLength);
        // The message starts after the first colon behind the word, or right after the word when
        // there is none: "ERROR: disk full" gives "disk full" and "ERROR 12" gives "12".
        start = start == std::string::npos ? word + wordLength : start + 1;
        std::string message;
        bool inMarkup = false;
        // The log is HTML, so text between angle brackets is skipped. The state starts anew on
        // each line, and a closing bracket outside a tag is kept as text.
        for (size_t i = start; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '<') inMarkup = true;
            else if (c == '>' && inMarkup) inMarkup = false;
            else if (!inMarkup) message += c;
        }
        message = Trim(message);
        if (!message.empty()) messages.push_back(std::move(message));
    }
    std::string joined;
    for (const std::string& message : messages) joined += (joined.empty() ? "" : "\r\n") + message;
    return joined;
}

std::optional<std::string> TOppFileBasedLink::DetectProgramDir()
{
    std::optional<std::string> folder = ReadLocalMachineValue("SOFTWARE\\Medicim\\DTX Studio Clinic", "InstallDir");
    // A missing value and an empty one both count as not detected, so the caller has one case to
    // handle.
    if (!folder || folder->empty()) return std::nullopt;
    return folder;
}

std::string TOppFileBasedLink::CommandFileName() const
{
    return SystemFolderPath(TSystemFolder::Temp) + "/OppLinkCmd.xml";
}

void TOppFileBasedLink::Execute(TOppFileBasedCommand Command, const TOppFileBasedParameters& Parameters)
{
    Parameters.WriteToFile(CommandFileName(), Command);
    RunDtxSync(CommandFileName());
}

void TOppFileBasedLink::RunDtxSync(const std::string& Parameter)
{
    // A configured folder of blanks only counts as not set and leads to detection. A folder that
    // is set is used even if it does not exist, and is then reported instead of being replaced by
    // the detected one.
    const std::string configured = Trim(ProgramDir);
    const std::optional<std::string> folder = configured.empty() ? DetectProgramDir() : std::optional(configured);
    if (!folder) throw Exception("Dtx Studio not detected");
    if (!DirectoryExists(*folder)) throw Exception("Dtx Studio program folder does not exist: " + *folder);
    TProcessCommand command{IncludeTrailingPathDelimiter(*folder) + "DtxSync.exe", {Parameter}};
    if (!FileExists(command.Program)) throw Exception("DtxSync.exe not found: " + command.Program);
    // A configured folder lives in the practice's settings: only a program the administrator
    // listed is run from it.
    if (std::string problem; !configured.empty() && !UseTrustedProgram(command, problem)) {
        LogDevice(problem, 1);
        throw Exception("DtxSync.exe not found: " + command.Program);
    }
    // The log's length has to be taken before the run, because the file may already hold messages
    // of earlier runs that do not belong in this error.
    const std::string logBefore = ExistingLogFile();
    const int64_t logEnd = LogSize(logBefore);
    int32_t exitCode = 0;
    // The returned error tells that the process could not be run; what DtxSync itself reports
    // comes in exitCode.
    if (const int error = RunProcessToEnd(command, {}, exitCode); error != 0)
        throw Exception("Could not run DtxSync.exe: " + SysErrorMessage(error));
    // Warnings in the log are not looked at when DtxSync reports success.
    if (exitCode == 0) return;
    const std::string logAfter = ExistingLogFile();
    // The log is looked for again because the run may have created it. In the same file only the
    // added part is read: 5000 bytes before and 5600 after leave the last 600. Another file than
    // before is read from the start.
    const std::string messages =
        logAfter.empty() ? std::string() : DtxSyncLogMessages(LogTextFrom(logAfter, logAfter == logBefore ? logEnd : 0));
    std::string text = Format("Errorcode %d executing DtxStudio link command: %s", exitCode, DtxSyncResultText(exitCode));
    if (!messages.empty()) text += "\r\n\r\n" + messages;
    throw Exception(text);
}

}  // namespace orbenta::CtPlugin
