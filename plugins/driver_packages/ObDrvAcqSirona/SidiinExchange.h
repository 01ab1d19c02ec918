// The two files of the SIDIIN exchange folder: "sidiin_in.ini", which tells SIDIIN the patient and
// what to acquire, and "sidiin_out.ini", which SIDIIN (or the package's demonstration) leaves
// behind with the image file or an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/IniFiles.h"

namespace orbenta::ObDrvAcqSirona {

inline constexpr const char* SidiinInputFileName = "sidiin_in.ini";
inline constexpr const char* SidiinOutputFileName = "sidiin_out.ini";

// What "sidiin_in.ini" carries. Texts are UTF-8 as the program holds them.
struct TSidiinInput {
    std::string ImageDataPath;  // written only when not empty
    bool DoAutoPostProc = true;
    bool Assure8Bit = false;
    std::string FileFormat = "TIF";
    std::string LastName;
    std::string FirstName;
    std::string BirthDate;  // "yyyymmdd", empty without a date
    std::string PatientId;
    std::string Doc;
    std::string Regio;
    std::string Type;
};

// The input file's keys into Ini. Patient texts are cut to their limits (names 32 bytes after
// encoding, the id 19), in UTF-8 when Utf8 is on, else in the system's single-byte code page; a
// UTF-8 cut falls on a character boundary. No value carries a control character.
void WriteSidiinInput(TCustomIniFile& Ini, const TSidiinInput& Input, bool Utf8);

// What "sidiin_out.ini" tells.
struct TSidiinOutput {
    std::string ImageFile;
    std::string Type;
    int32_t ErrorNr = 0;  // empty or not a number: 0; 1: the user aborted
    std::string ErrorMsg;
    std::string DebugInfo;

    // "<nr>: <text>\r\n<debug>" for an error other than 0 or 1, else empty.
    std::string TotalErrorMessage() const;
};

// Reads the output file's content. With Utf8 off the two texts are taken in the system's
// single-byte code page.
TSidiinOutput ReadSidiinOutput(std::string_view Content, bool Utf8);

}  // namespace orbenta::ObDrvAcqSirona
