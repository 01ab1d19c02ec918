/*
 * Translates between the exchange structs and the ini keys of the two files. Writing fills an ini
 * object that the caller flushes to disk, and reading parses content the caller has already
 * loaded, so neither touches a file itself.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/SidiinExchange.h"

#include <charconv>

#include "platform/rtl/Convert.h"
#include "plugins/driver_packages/common/ExchangeIni.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

using ObDrvAcqBase::WriteExchangeIniString;

// The first MaxBytes of Text in the encoding SIDIIN reads.
std::string Cut(const std::string& Text, size_t MaxBytes, bool Utf8)
{
    if (Utf8) return TruncateUtf8(Text, MaxBytes);
    // Converted before the cut, so the limit counts bytes of the code page: an umlaut takes one
    // byte here and two in UTF-8.
    return Utf8ToAnsi(Text).substr(0, MaxBytes);
}

// The whole text must be a number that fits: "19" gives 19, while "19 ", "+19", an empty text and
// an overflowing one give 0.
int32_t ErrorNumber(const std::string& Text)
{
    int32_t value = 0;
    const char* end = Text.data() + Text.size();
    const auto [at, error] = std::from_chars(Text.data(), end, value);
    return error == std::errc() && at == end ? value : 0;
}

}  // namespace

void WriteSidiinInput(TCustomIniFile& Ini, const TSidiinInput& Input, bool Utf8)
{
    if (!Input.ImageDataPath.empty()) WriteExchangeIniString(Ini, "Config", "ImageDataPath", Input.ImageDataPath);
    Ini.WriteInteger("Config", "fDoAutoPostProc", Input.DoAutoPostProc ? 1 : 0);
    Ini.WriteInteger("Config", "fAssure8Bit", Input.Assure8Bit ? 1 : 0);
    WriteExchangeIniString(Ini, "Config", "FileFormat", Input.FileFormat);
    WriteExchangeIniString(Ini, "Patient", "LastName", Cut(Input.LastName, 32, Utf8));
    WriteExchangeIniString(Ini, "Patient", "FirstName", Cut(Input.FirstName, 32, Utf8));
    WriteExchangeIniString(Ini, "Patient", "BirthDate", Input.BirthDate);
    WriteExchangeIniString(Ini, "Patient", "ID", Cut(Input.PatientId, 19, Utf8));
    WriteExchangeIniString(Ini, "Info", "Doc", Input.Doc);
    WriteExchangeIniString(Ini, "Info", "Regio", Input.Regio);
    WriteExchangeIniString(Ini, "Info", "Type", Input.Type);
}

std::string TSidiinOutput::TotalErrorMessage() const
{
    if (ErrorNr == 0 || ErrorNr == 1) return {};
    // Error 19 with the text "No component" and no debug info becomes "19: No component" followed
    // by a line break.
    std::string text = std::to_string(ErrorNr) + ": " + ErrorMsg + "\r\n";
    if (!DebugInfo.empty()) text += DebugInfo;
    return text;
}

TSidiinOutput ReadSidiinOutput(std::string_view Content, bool Utf8)
{
    const TMemIniFile ini("", Content);
    const auto text = [&](const char* Section, const char* Key) {
        const std::string value = ini.ReadString(Section, Key, "");
        return Utf8 ? value : AnsiToUtf8(value);
    };
    TSidiinOutput output;
    // The path is not converted even with Utf8 off, because the driver opens the file by this very
    // string.
    output.ImageFile = ini.ReadString("Config", "ImageDataPathFile", "");
    output.Type = ini.ReadString("Info", "Type", "");
    output.ErrorNr = ErrorNumber(ini.ReadString("Info", "ErrorNr", ""));
    output.ErrorMsg = text("Info", "ErrorMsg");
    output.DebugInfo = text("Info", "DebugInfo");
    return output;
}

}  // namespace orbenta::ObDrvAcqSirona
