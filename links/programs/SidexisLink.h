// The link to Sidexis: finds the installed Sidexis (Sidexis 4 before the older versions) through
// the registry, starts it and writes a new-patient, an update and a call order for the patient
// into Sidexis's order mailbox. One object per run: the paths are looked up once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"

namespace orbenta {

// Sidexis kinds.
enum TSidexisType : int32_t { stNone = 0, stSidexisXG = 1, stSidexis4 = 2 };
std::string SidexisTypeText(int32_t Type);

// F, M, or F for V (first letter, any case); 0 (the default letter) for anything else.
char SidexisGenderLetter(const std::string& Gender);

// The name this program has among Sidexis's communication partners.
inline constexpr const char* SidexisPartnerName = "Orbenta";

class TSlidaOrders;

// The patient as the orders to Sidexis carry it.
struct TSidexisOrderPatient {
    std::string LastName;
    std::string FirstName;
    TDateTime BirthDate = 0;
    std::string Gender;  // a text whose first letter tells (SidexisGenderLetter)
    std::string PatientId;
};

// The orders that open Patient in Sidexis: new patient, update and call (with ImageNumber), sent
// from this program on Computer to its Sidexis, called at Now.
TSlidaOrders SidexisOpenPatientOrders(const TSidexisOrderPatient& Patient, const std::string& Computer,
                                      const std::string& ImageNumber, TDateTime Now);
// The orders that ask Sidexis for an exposure of Patient: new patient, call and take X-ray (order
// number OrderNum, image type ImageType).
TSlidaOrders SidexisTakeXrayOrders(const TSidexisOrderPatient& Patient, const std::string& Computer,
                                   const std::string& ImageType, const std::string& OrderNum, TDateTime Now);
// Starts the Sidexis program Exe when it is on the list of programs this system may start (else
// the list's refusal is shown); a failed start shows "Error executing Sidexis (<Exe>)". True once
// started.
bool StartSidexis(const std::string& Exe);

// The readers of Sidexis's own configuration files (outside input). Empty results when the
// element or key is missing or the text is damaged.
// The text of SlidaConfiguration/MailboxFile.
std::string MailboxOfSlidaConfiguration(std::string_view Xml);
// The MailboxFilename of the first OrderProductionConfigurationItem whose PartnerName is
// "Orbenta" (case ignored).
std::string OwnMailboxOfOrderProductionConfiguration(std::string_view Xml);
// SiFileDb.ini: key File of section FromStation0.
std::string MailboxOfSiFileDb(std::string_view Ini);
// SiFileDb.ini: key File of section ToStation<n>, n the number of the first OffManName<n> of
// section OfficeManagement ("OffManName" itself is 1, then "OffManName2", ...) that equals
// SidexisPartnerName (case ignored).
std::string OwnMailboxOfSiFileDb(std::string_view Ini);

// The installed Sidexis as the registry names it (Sidexis 4 before the older versions): its
// folder and kind; none when neither names an existing folder.
struct TSidexisInstallation {
    std::string Folder;
    int32_t Type = stNone;
    // The program file in Folder ("Sidexis4.exe" or "Sidexis.exe").
    std::string Program() const;
};
std::optional<TSidexisInstallation> FindSidexisInstallation();
// Windows paths from the registry and Sidexis's files use "\"; Relative appended to Folder.
std::string JoinSidexisPath(const std::string& Folder, const std::string& Relative);
// The registry key of Sidexis 4.
inline constexpr const char* Sidexis4RegistryKey = "Software\\Sirona\\SIDEXIS4";

class TSidexisLink {
public:
    // The computer name that the orders' addresses and Sidexis 4's station folder carry; the
    // system's when empty.
    explicit TSidexisLink(std::string ComputerName = {});

    // SendPatientEx with image number "0".
    void SendPatient(const std::string& LastName, const std::string& FirstName, TDateTime BirthDate,
                     const std::string& Gender, const std::string& PatientId);
    // Resolves the paths (failures raise), starts Sidexis (a failure is shown and nothing is
    // sent) and saves the N, U and A orders into Sidexis's mailbox.
    void SendPatientEx(const std::string& LastName, const std::string& FirstName, TDateTime BirthDate,
                       const std::string& ImageNumber, const std::string& Gender, const std::string& PatientId);

    // Once per object: raises "Sidexis not found", "Sidexis filename does not exist: <path>" or
    // "Sidexis mail slot filename not found or configured ".
    void ResolvePaths();
    // The OEM code page, looked up once.
    int32_t GetCodePage();
    // OEMCP of SYSTEM\CurrentControlSet\Control\Nls\CodePage; 0 when missing or not a number.
    static int32_t GetOemCodePage();

    const std::string& SidexisExe() const { return exe_; }
    int32_t SidexisType() const { return type_; }
    const std::string& SidexisMailbox() const { return mailbox_; }
    const std::string& OwnMailbox() const { return ownMailbox_; }

private:
    std::string computer_;
    bool resolved_ = false;
    std::string exe_;
    int32_t type_ = stNone;
    std::string folder_;
    std::string mailbox_;
    std::string ownMailbox_;
    std::optional<int32_t> codePage_;
};

}  // namespace orbenta
