// The file-based command link of DTX Studio: a command and its patient and medical data written as
// an XML command file (OPP 1.2), handed to DTX Studio's command-line synchroniser DtxSync, whose
// exit code and the new lines of its log tell how it went. The command file lies in the user's
// private temporary folder; a configured program folder starts DtxSync only when the program
// allow-list names it, one found through the machine's registry is the administrator's. Main
// thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/rtl/DateTime.h"

namespace orbenta::CtPlugin {

enum class TOppGender { Unknown = 0, Male = 1, Female = 2, Other = 3 };
enum class TOppDataType { None = 0, CtData = 1, Cephalogram = 2, Intraoral = 3, Panoramic = 4, Picture = 5 };
enum class TOppDirection { None = 0, Frontal = 1, Lateral = 2 };
enum class TOppFileBasedCommand { Create = 0, Update = 1, UpdateCreate = 2, Open = 3, Delete = 4, Acquire = 5, ViewData = 6 };

// The texts of the file; an out-of-range value raises the error the file cannot be written with.
std::string DtxDataTypeToString(int Value);
std::string DtxDirectionToString(int Value);
// Bits 1 to 10 (bit 0 has no name).
std::string DtxAnatomyToString(int Bit);
std::string OppCommandToString(int Command);

struct TOppDevice {
    std::string Manufacturer, Model, Level, Window, HardTissueThreshold;
    bool IsEmpty() const;
};

struct TOppPatientMedicalData {
    std::string Reference;
    TOppDataType DataType = TOppDataType::None;
    std::string Path;
    TOppDirection Direction = TOppDirection::None;
    uint32_t Teeth = 0;     // bit i: tooth i + 1
    uint32_t Anatomy = 0;   // bits 1 to 10
    TOppDevice Device;
    bool IsEmpty() const;
};

struct TOppFileBasedParameters {
    std::string PatientReference, PatientNumber, FirstName, LastName;
    TDateTime BirthDate = 0;
    TOppGender Gender = TOppGender::Unknown;
    bool Interactive = false;
    std::string SoftwareName, SoftwareVersion;
    std::string ClinicianFirstName, ClinicianLastName, Note;
    TOppPatientMedicalData MedicalData;

    // The command file's text (UTF-8 XML); raises Exception with the user's text for missing
    // required values or values out of range.
    std::string CommandFileText(TOppFileBasedCommand Command) const;
    void WriteToFile(const std::string& FileName, TOppFileBasedCommand Command) const;
};

// The text of a DtxSync exit code.
std::string DtxSyncResultText(int Code);

// The messages of new DtxSync log lines: per line holding "WARNING" (else "ERROR"), the text after
// the first ":" behind that word, blanks and markup removed; empty results left out; joined by
// line breaks.
std::string DtxSyncLogMessages(const std::string& NewLogText);

class TOppFileBasedLink {
public:
    // The DTX Studio program folder; empty: the installation's.
    std::string ProgramDir;

    // Writes the command file and runs DtxSync with it; raises Exception with the user's text.
    void Execute(TOppFileBasedCommand Command, const TOppFileBasedParameters& Parameters);
    std::string CommandFileName() const;

    // The installation's program folder, if the registry names one.
    static std::optional<std::string> DetectProgramDir();

private:
    void RunDtxSync(const std::string& Parameter);
};

}  // namespace orbenta::CtPlugin
