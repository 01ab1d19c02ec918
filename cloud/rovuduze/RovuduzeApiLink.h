// The program's link to the osteoporosis-analysis service: its settings (section "Rovuduze" of
// the computer's link settings), the one client the program keeps, and turning patient data and
// a JPEG file into a new analysis. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/rovuduze/RovuduzeApi.h"
#include "foundation/lang/HvxLangIntf.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

class TCustomIniFile;
class TMemoryStream;
class TRovuduzeImage;
class TRovuduzeOpAnalysis;

// Answers to a risk question.
inline constexpr int32_t RovuduzeAnswerYes = 0;
inline constexpr int32_t RovuduzeAnswerNo = 1;
inline constexpr int32_t RovuduzeAnswerUnknown = 2;

inline constexpr const char* RovuduzeSettingsSection = "Rovuduze";

// What the link reads from its settings section.
struct TRovuduzeLinkSettings {
    std::string Server = RovuduzeDefaultHost;
    int32_t Port = 80;
    std::string User;
    // Deciphered from PasswordEnc (key kind Rovuduze of SettingKeys.h).
    std::string Password;
    // The CA certificates to trust (a PEM file) where the practice reaches the service through its
    // own TLS proxy; empty: the system's trusted roots.
    std::string CaFile;
    // One identifier per question slot (QuestionCount slots, "riskAnswer<n>" by default); an empty
    // one leaves its slot without a question.
    std::vector<std::string> QuestionIds;

    static TRovuduzeLinkSettings Read(const TCustomIniFile& Ini);
};

// The settings as the settings manager holds them (group "ext", the computer's link settings);
// raises Exception before the settings manager exists.
TRovuduzeLinkSettings ReadRovuduzeLinkSettings();

// "<clinic>:<patient link>", then " -" and " <first name>" and " <last name>" for the names that
// are not empty.
std::string FormatPatientReference(int32_t ClinicId, const std::string& PatientLink, const std::string& FirstName,
                                   const std::string& LastName);

// The service's session language for the program's language: Swedish "sv-SE", Norwegian "nb-NO",
// any other "en-US".
std::string RovuduzeSessionLanguageOf(LANGID Language);

class TRovuduzeApiLink {
public:
    TRovuduzeApi& Api() { return api_; }

    // Host, port, user and password of the client, the CA file and the program's proxy.
    void Configure(const TRovuduzeLinkSettings& Settings);
    // Stores the tag (in the ANSI code page) as the account's session language.
    void SetSessionLanguage(const std::string& Tag);

    // Checks and sends a new analysis; the caller owns the result. Before anything is sent it
    // raises ERovuduzeError "Birth date is not set: cannot start Osteoporis analysis" (BirthDate
    // 0), "No image: ..." (empty FileName), "Image not found: ..." or "Image is not a jpeg image:
    // ..." (an extension other than ".jpg"). Answers: RovuduzeAnswer... codes.
    std::unique_ptr<TRovuduzeOpAnalysis> StartAnalysis(int32_t ClinicId, const std::string& PatientLink,
                                                       const std::string& FileName, int32_t Answer1, int32_t Answer2,
                                                       int32_t Answer3, bool Female, TDateTime BirthDate,
                                                       const std::string& FirstName, const std::string& LastName);
    // The analysis; none when the service answered 500.
    std::unique_ptr<TRovuduzeOpAnalysis> GetAnalysis(int32_t Id);
    std::unique_ptr<TMemoryStream> GetAnalysisImage(const TRovuduzeImage& Image, bool WithRegion);

private:
    TRovuduzeApi api_;
};

// The program's link, made on the first call and kept until the program ends.
TRovuduzeApiLink& GetRovuduzeApiLink();

}  // namespace orbenta
