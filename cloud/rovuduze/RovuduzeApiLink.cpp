/*
 * Reads the service's connection settings, applies them to one shared client and turns patient
 * data, answers and an image file into a create request. Settings have to be applied with
 * Configure before the client is used for the configured server. Input is checked before a request
 * is built, and texts in the ANSI code page are converted to UTF-8 on their way to the client.
 */
#include "cloud/rovuduze/RovuduzeApiLink.h"

#include <filesystem>

#include "cloud/rovuduze/RovuduzeApiData.h"
#include "foundation/net/HttpProxy.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/SettingKeys.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Primary language numbers, the low ten bits of a Windows LANGID: 0x041D (Sweden) and 0x081D
// (Finland) both give 0x1D.
constexpr uint16_t PrimarySwedish = 0x1D;
// Bokmål (0x0414) and Nynorsk (0x0814) share this number, so both lead to nb-NO.
constexpr uint16_t PrimaryNorwegian = 0x14;

// A code outside the known answers is sent as UNKNOWN, the same as RovuduzeAnswerUnknown.
const char* AnswerText(int32_t Answer)
{
    switch (Answer) {
    case RovuduzeAnswerYes: return "YES";
    case RovuduzeAnswerNo: return "NO";
    default: return "UNKNOWN";
    }
}

}  // namespace

TRovuduzeLinkSettings TRovuduzeLinkSettings::Read(const TCustomIniFile& Ini)
{
    const std::string s = RovuduzeSettingsSection;
    TRovuduzeLinkSettings settings;
    settings.Server = Ini.ReadString(s, "Server", RovuduzeDefaultHost);
    settings.Port = Ini.ReadInteger(s, "Port", 80);
    settings.User = Ini.ReadString(s, "User", "");
    settings.CaFile = Ini.ReadString(s, "CaFile", "");
    // The destination passed along is made of server, port and CA file, so those three must be
    // read before the password is deciphered.
    settings.Password = DecipherSecretFor(TSettingKeyKind::Rovuduze, Ini.ReadString(s, "PasswordEnc", ""),
                                          ServiceSecretDestination(settings.Server, settings.Port, settings.CaFile));
    // Slots count from 1: without settings there are three, and slot 2 reads QuestionID_2 with
    // riskAnswer2 as its default. A count of 0 or less gives no questions.
    const int32_t count = Ini.ReadInteger(s, "QuestionCount", 3);
    for (int32_t n = 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        settings.QuestionIds.push_back(Ini.ReadString(s, "QuestionID_" + number, "riskAnswer" + number));
    }
    return settings;
}

TRovuduzeLinkSettings ReadRovuduzeLinkSettings()
{
    // The manager is dereferenced just below, so a call made too early ends in a readable error
    // instead of a null access.
    if (ObSettingsMgr == nullptr) throw Exception("The link settings cannot be opened before the settings manager");
    return TRovuduzeLinkSettings::Read(*ObSettingsMgr->OpenDbIni("ext", GROUP_OBINI_DEFCOMPUTER));
}

std::string FormatPatientReference(int32_t ClinicId, const std::string& PatientLink, const std::string& FirstName,
                                   const std::string& LastName)
{
    // Clinic 3 and link P17 give "3:P17" without names, "3:P17 - Berg" with a last name alone and
    // "3:P17 - Anna Berg" with both.
    std::string text = std::to_string(ClinicId) + ":" + PatientLink;
    if (!FirstName.empty() || !LastName.empty()) text += " -";
    if (!FirstName.empty()) text += " " + FirstName;
    if (!LastName.empty()) text += " " + LastName;
    return text;
}

std::string RovuduzeSessionLanguageOf(LANGID Language)
{
    switch (PrimaryLangOf(Language)) {
    case PrimarySwedish: return "sv-SE";
    case PrimaryNorwegian: return "nb-NO";
    default: return "en-US";
    }
}

void TRovuduzeApiLink::Configure(const TRovuduzeLinkSettings& Settings)
{
    api_.SetHost(Settings.Server);
    api_.SetPort(Settings.Port);
    api_.SetUserName(Settings.User);
    api_.SetPassword(Settings.Password);
    api_.Http().CaFile = Settings.CaFile;
    // The proxy is set up last, for the address of the server entered above. Before the common
    // settings exist this step is skipped and the client's proxy stays as it is.
    if (GdCommonSettings != nullptr) {
        THttpProxyUtils proxy;
        proxy.InitHttpProxy(api_.Http().Proxy, api_.AddressOf("/"));
    }
}

void TRovuduzeApiLink::SetSessionLanguage(const std::string& Tag) { api_.UpdateSessionLanguage(AnsiToUtf8(Tag)); }

std::unique_ptr<TRovuduzeOpAnalysis> TRovuduzeApiLink::StartAnalysis(int32_t ClinicId, const std::string& PatientLink,
                                                                      const std::string& FileName, int32_t Answer1,
                                                                      int32_t Answer2, int32_t Answer3, bool Female,
                                                                      TDateTime BirthDate, const std::string& FirstName,
                                                                      const std::string& LastName)
{
    const std::string cannot = ": cannot start Osteoporis analysis";
    // A TDateTime of 0 stands for a date that was not entered; without this check a year would
    // still be decoded from it and sent.
    if (BirthDate == 0) throw ERovuduzeError("Birth date is not set" + cannot);
    if (FileName.empty()) throw ERovuduzeError("No image" + cannot);
    std::error_code error;
    // With the error code a path that cannot be examined counts as not found, instead of raising a
    // filesystem exception with another text.
    if (!std::filesystem::exists(FileName, error)) throw ERovuduzeError("Image not found" + cannot);
    // The check looks at the name, not the contents, and ignores letter case: scan.JPG passes,
    // scan.jpeg does not.
    if (!SameText(std::filesystem::path(FileName).extension().string(), ".jpg"))
        throw ERovuduzeError("Image is not a jpeg image" + cannot);

    TRovuduzeOpAnalysisCreate request;
    request.patientReference.SetValue(AnsiToUtf8(FormatPatientReference(ClinicId, PatientLink, FirstName, LastName)));
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(BirthDate, year, month, day);
    // Only the year of the birth date goes into the request: 14 March 1950 is sent as 1950.
    request.yearOfBirth.SetValue(year);
    request.gender.SetValue(Female ? "FEMALE" : "MALE");
    request.riskAnswer1.SetValue(AnswerText(Answer1));
    request.riskAnswer2.SetValue(AnswerText(Answer2));
    request.riskAnswer3.SetValue(AnswerText(Answer3));
    request.image.LoadFromFile(FileName);
    return api_.CreateOpAnalysis(request);
}

std::unique_ptr<TRovuduzeOpAnalysis> TRovuduzeApiLink::GetAnalysis(int32_t Id) { return api_.GetOpAnalysis(Id); }

std::unique_ptr<TMemoryStream> TRovuduzeApiLink::GetAnalysisImage(const TRovuduzeImage& Image, bool WithRegion)
{
    return api_.DownloadImage(Image, WithRegion);
}

TRovuduzeApiLink& GetRovuduzeApiLink()
{
    // The link starts without settings from the ini file; TRovuduzeLinkForm::GetLink calls
    // Configure on it before using it.
    static TRovuduzeApiLink link;
    return link;
}

}  // namespace orbenta
