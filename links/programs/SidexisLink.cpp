/*
 * Finds the installed Sidexis, reads where its order mailbox lies and hands it patients as Slida
 * orders. ResolvePaths fills the program, kind and mailbox paths that the later steps need,
 * StartSidexis launches the program, and the order builders make the list that is saved to the
 * mailbox in the OEM code page. Sidexis 4 is configured by XML files in a station folder on a
 * share, the older kind by one INI file in its program folder, so each kind has its own pair of
 * readers.
 */
#include "links/programs/SidexisLink.h"

#include <cctype>
#include <pugixml.hpp>

#include "foundation/base/HvxApp.h"
#include "foundation/system/Processes.h"
#include "foundation/system/SessionData.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/LogCategories.h"
#include "links/programs/SlidaOrders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/Registry.h"

namespace orbenta {

namespace {

// Sidexis's configuration files are small; anything bigger is not one.
constexpr int64_t SidexisConfigLimit = 1 << 20;

// The file's text when it is a regular file of at most the limit; empty otherwise.
std::string ReadSidexisConfig(const std::string& Path)
{
    int error = 0;
    const TUniqueFd fd(OpenRegularFileForReading(Path, SidexisConfigLimit, error));
    std::string text;
    // Open and read failures both end as empty text. The readers find no mailbox in it, and
    // ResolvePaths then raises its mail slot error instead of a file error.
    if (!fd.Valid() || ReadAllBytes(fd.Get(), SidexisConfigLimit, text) != 0) return {};
    return text;
}

bool ParseXml(std::string_view Xml, pugi::xml_document& Document)
{
    // pugixml parses a copy of the buffer, so Xml has to live only for this call.
    return Document.load_buffer(Xml.data(), Xml.size(), pugi::parse_default, pugi::encoding_auto);
}

std::string ExistingFolder(const std::optional<std::string>& Folder)
{
    return Folder && !Folder->empty() && DirectoryExists(*Folder) ? *Folder : std::string();
}

}  // namespace

// Backslashes are replaced in the whole path, since the folder can come from the registry too:
// "/srv/share" and "Configuration\PC1" give "/srv/share/Configuration/PC1". An empty Folder adds
// no delimiter, so the function then just converts separators.
std::string JoinSidexisPath(const std::string& Folder, const std::string& Relative)
{
    std::string path = Folder.empty() ? Relative : IncludeTrailingPathDelimiter(Folder) + Relative;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string TSidexisInstallation::Program() const
{
    return JoinSidexisPath(Folder, Type == stSidexis4 ? "Sidexis4.exe" : "Sidexis.exe");
}

std::optional<TSidexisInstallation> FindSidexisInstallation()
{
    // A Sidexis 4 entry whose folder is gone does not end the search: ExistingFolder makes it
    // empty and the older key gets its turn.
    if (const std::string folder = ExistingFolder(ReadLocalMachineValue(Sidexis4RegistryKey, "InstallLocation"));
        !folder.empty())
        return TSidexisInstallation{folder, stSidexis4};
    if (const std::string older =
            ExistingFolder(ReadLocalMachineValue("Software\\Sirona Dental Systems\\Paths", "VZSIDEXIS"));
        !older.empty())
        return TSidexisInstallation{older, stSidexisXG};
    return std::nullopt;
}

std::string SidexisTypeText(int32_t Type)
{
    switch (Type) {
    case stNone: return "None";
    case stSidexisXG: return "Sidexis XG or older";
    case stSidexis4: return "Sidexis4";
    default: return Format("%d", Type);
    }
}

char SidexisGenderLetter(const std::string& Gender)
{
    if (Gender.empty()) return 0;
    // The cast keeps bytes above 127 from reaching toupper as negative values, which is undefined
    // behaviour. "female" and "v" give F, "x" gives 0.
    switch (std::toupper(static_cast<unsigned char>(Gender.front()))) {
    case 'F':
    case 'V': return 'F';
    case 'M': return 'M';
    default: return 0;
    }
}

std::string MailboxOfSlidaConfiguration(std::string_view Xml)
{
    pugi::xml_document document;
    if (!ParseXml(Xml, document)) return {};
    // pugixml returns an empty node for a missing child and "" as its text, so the chain needs no
    // checks between its steps.
    return document.child("SlidaConfiguration").child("MailboxFile").text().as_string();
}

std::string OwnMailboxOfOrderProductionConfiguration(std::string_view Xml)
{
    pugi::xml_document document;
    if (!ParseXml(Xml, document)) return {};
    const pugi::xml_node items = document.child("OrderProductionConfiguration").child("OrderProductionConfigurationItems");
    // The first item with the partner name decides, even when its MailboxFilename is missing;
    // later items of that name are not looked at.
    for (const pugi::xml_node item : items.children("OrderProductionConfigurationItem"))
        if (SameText(item.child("PartnerName").text().as_string(), SidexisPartnerName))
            return item.child("MailboxFilename").text().as_string();
    return {};
}

std::string MailboxOfSiFileDb(std::string_view Ini)
{
    const TMemIniFile file("", Ini);
    return file.ReadString("FromStation0", "File", "");
}

std::string OwnMailboxOfSiFileDb(std::string_view Ini)
{
    const TMemIniFile file("", Ini);
    // Numbers are tried until a key is missing, so a gap hides the keys behind it. With
    // OffManName=Other and OffManName2=Orbenta the file comes from section ToStation2; without
    // OffManName2 the search ends there, even if OffManName3 exists.
    for (int n = 1;; ++n) {
        const std::string key = n == 1 ? std::string("OffManName") : "OffManName" + std::to_string(n);
        LogLink("Key: " + key, llInfo);
        if (!file.ValueExists("OfficeManagement", key)) return {};
        const std::string partner = file.ReadString("OfficeManagement", key, "");
        LogLink("PartnerName: " + partner, llInfo);
        if (SameText(partner, SidexisPartnerName)) {
            const std::string result = file.ReadString(Format("ToStation%d", n), "File", "");
            LogLink("File: " + result, llInfo);
            return result;
        }
    }
}

TSidexisLink::TSidexisLink(std::string ComputerName)
    : computer_(ComputerName.empty() ? SystemComputerName() : std::move(ComputerName))
{
}

// resolved_ is set at the very end, so a call that raises leaves the object unresolved and the
// next call starts over, for example after Sidexis has been installed.
void TSidexisLink::ResolvePaths()
{
    if (resolved_) return;
    LogLink("Start GetSidexisExeFn", llInfo);
    const std::optional<TSidexisInstallation> installation = FindSidexisInstallation();
    if (installation) {
        type_ = installation->Type;
        folder_ = installation->Folder;
    }
    const std::string candidate = installation ? installation->Program() : std::string();
    LogLink("End GetSidexisExeFn", llInfo);
    if (candidate.empty()) throw Exception("Sidexis not found");
    if (!FileExists(candidate)) throw Exception("Sidexis filename does not exist: " + candidate);
    exe_ = candidate;

    // Sidexis 4 keeps its station's configuration on its deployment share.
    std::string stationFolder;
    // With computer PC1 and share \\srv\dep the folder becomes
    // //srv/dep/Configuration/StationSpecific/PC1. Without the share value it stays empty, both
    // XML files are skipped and the missing mailbox raises below.
    if (type_ == stSidexis4)
        if (const auto share = ReadLocalMachineValue(std::string(Sidexis4RegistryKey) + "\\Provisioning", "DeploymentShare"))
            stationFolder = JoinSidexisPath(*share, Format("Configuration\\StationSpecific\\%s", computer_));
    const std::string siFileDb = type_ == stSidexisXG ? ReadSidexisConfig(JoinSidexisPath(folder_, "SiFileDb.ini")) : "";

    LogLink("Start GetSidexisMailSlotFn", llInfo);
    mailbox_ = type_ == stSidexis4
                   ? (stationFolder.empty() ? std::string()
                                            : MailboxOfSlidaConfiguration(
                                                  ReadSidexisConfig(JoinSidexisPath(stationFolder, "SlidaConfiguration.xml"))))
                   : MailboxOfSiFileDb(siFileDb);
    mailbox_ = JoinSidexisPath("", mailbox_);
    LogLink("End GetSidexisMailSlotFn", llInfo);
    if (mailbox_.empty()) throw Exception("Sidexis mail slot filename not found or configured ");

    LogLink("Start GetOrbentaMailSlotFn", llInfo);
    // An empty result is accepted here, unlike for Sidexis's mailbox above: sending uses mailbox_
    // alone.
    ownMailbox_ = type_ == stSidexis4
                      ? (stationFolder.empty() ? std::string()
                                               : OwnMailboxOfOrderProductionConfiguration(ReadSidexisConfig(
                                                     JoinSidexisPath(stationFolder, "OrderProductionConfiguration.xml"))))
                      : OwnMailboxOfSiFileDb(siFileDb);
    LogLink("End GetOrbentaMailSlotFn", llInfo);

    LogLink("Sidexis exe fn: " + exe_, llInfo);
    LogLink("Sidexis type: " + SidexisTypeText(type_), llInfo);
    LogLink("Sidexis mailslot fn: " + mailbox_, llInfo);
    LogLink("Orbenta mailslot fn: " + ownMailbox_, llInfo);
    resolved_ = true;
}

// Exceptions also become 0, which ConvertToCodePage takes as "leave the text as it is". A missing
// code page therefore does not stop a patient from being sent.
int32_t TSidexisLink::GetOemCodePage()
{
    LogLink("Retrieving OEM code page", llInfo);
    try {
        const auto value = ReadLocalMachineValue("SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", "OEMCP");
        if (!value) return 0;
        int32_t number = 0;
        return TryStrToInt(Trim(*value), number) ? number : 0;
    } catch (const std::exception& e) {
        LogLink(std::string("Error retrieving OEM codepage: ") + e.what(), llInfo);
        return 0;
    }
}

int32_t TSidexisLink::GetCodePage()
{
    // The optional tells "not looked up yet" from a looked-up 0, so a failed lookup is kept too
    // and not repeated.
    if (!codePage_) {
        codePage_ = GetOemCodePage();
        LogLink(Format("Slida code page used: %d", *codePage_), llInfo);
    }
    return *codePage_;
}

void TSidexisLink::SendPatient(const std::string& LastName, const std::string& FirstName, TDateTime BirthDate,
                               const std::string& Gender, const std::string& PatientId)
{
    SendPatientEx(LastName, FirstName, BirthDate, "0", Gender, PatientId);
}

// ResolvePaths must come first, as it fills exe_ and mailbox_. A false from StartSidexis ends the
// call quietly because the user has already seen a message. The final false appends to an existing
// mailbox file, so orders still waiting in it are kept. Errors while saving reach the caller with
// Sidexis already started.
void TSidexisLink::SendPatientEx(const std::string& LastName, const std::string& FirstName, TDateTime BirthDate,
                                 const std::string& ImageNumber, const std::string& Gender, const std::string& PatientId)
{
    ResolvePaths();
    if (!StartSidexis(exe_)) return;
    SidexisOpenPatientOrders({LastName, FirstName, BirthDate, Gender, PatientId}, computer_, ImageNumber, Now())
        .SaveToMailbox(mailbox_, GetCodePage(), false);
}

namespace {

std::unique_ptr<TSlidaNOrder> NewPatientOrder(const TSidexisOrderPatient& Patient, const std::string& Sender,
                                              const std::string& Receiver)
{
    auto n = std::make_unique<TSlidaNOrder>();
    n->SetLastName(Patient.LastName);
    n->SetFirstName(Patient.FirstName);
    n->SetPatientId(Patient.PatientId);
    n->SetGender(SidexisGenderLetter(Patient.Gender));
    n->SetBirthDate(Patient.BirthDate);
    n->SetSenderAddress(Sender);
    n->SetReceiverAddress(Receiver);
    return n;
}

// Returns the concrete type so that the caller can still set an image number.
// SidexisOpenPatientOrders does; SidexisTakeXrayOrders leaves that field at its default.
std::unique_ptr<TSlidaAOrder> CallOrder(const TSidexisOrderPatient& Patient, const std::string& Computer,
                                        TDateTime Now, const std::string& Sender, const std::string& Receiver)
{
    auto a = std::make_unique<TSlidaAOrder>();
    a->SetLastName(Patient.LastName);
    a->SetFirstName(Patient.FirstName);
    a->SetPatientId(Patient.PatientId);
    a->SetBirthDate(Patient.BirthDate);
    a->SetCallingStation(Computer);
    a->SetTime(Now);
    a->SetSenderAddress(Sender);
    a->SetReceiverAddress(Receiver);
    return a;
}

// For computer PC1 the two addresses are \\PC1\Orbenta and \\PC1\Sidexis: same machine, different
// last part.
std::string SenderAddress(const std::string& Computer) { return Format("\\\\%s\\Orbenta", Computer); }
std::string ReceiverAddress(const std::string& Computer) { return Format("\\\\%s\\Sidexis", Computer); }

}  // namespace

TSlidaOrders SidexisOpenPatientOrders(const TSidexisOrderPatient& Patient, const std::string& Computer,
                                      const std::string& ImageNumber, TDateTime Now)
{
    const std::string sender = SenderAddress(Computer);
    const std::string receiver = ReceiverAddress(Computer);
    TSlidaOrders orders;
    orders.Add(NewPatientOrder(Patient, sender, receiver));

    auto u = std::make_unique<TSlidaUOrder>();
    u->SetNewLastName(Patient.LastName);
    u->SetNewFirstName(Patient.FirstName);
    u->SetNewPatientId(Patient.PatientId);
    u->SetNewBirthDate(Patient.BirthDate);
    // Has to follow the New setters, since it copies what they stored. Old and new data end up
    // equal, so the update changes no identity.
    u->CopyNewToOld();
    u->SetGender(SidexisGenderLetter(Patient.Gender));
    u->SetSenderAddress(sender);
    u->SetReceiverAddress(receiver);
    orders.Add(std::move(u));

    auto a = CallOrder(Patient, Computer, Now, sender, receiver);
    a->SetImageNumber(ImageNumber);
    orders.Add(std::move(a));
    return orders;
}

// Unlike the list that opens a patient, this one has no U order. The call and the X-ray order get
// the same Now and so carry the same time.
TSlidaOrders SidexisTakeXrayOrders(const TSidexisOrderPatient& Patient, const std::string& Computer,
                                   const std::string& ImageType, const std::string& OrderNum, TDateTime Now)
{
    const std::string sender = SenderAddress(Computer);
    const std::string receiver = ReceiverAddress(Computer);
    TSlidaOrders orders;
    orders.Add(NewPatientOrder(Patient, sender, receiver));
    orders.Add(CallOrder(Patient, Computer, Now, sender, receiver));
    auto x = std::make_unique<TSlidaXOrder>();
    x->SetOrderNum(OrderNum);
    x->SetLastName(Patient.LastName);
    x->SetFirstName(Patient.FirstName);
    x->SetPatientId(Patient.PatientId);
    x->SetBirthDate(Patient.BirthDate);
    x->SetGender(SidexisGenderLetter(Patient.Gender));
    x->SetPregnancy('N');
    x->SetImageType(ImageType);
    x->SetCallingStation(Computer);
    x->SetTime(Now);
    x->SetSenderAddress(sender);
    x->SetReceiverAddress(receiver);
    orders.Add(std::move(x));
    return orders;
}

bool StartSidexis(const std::string& Exe)
{
    TProcessCommand command{Exe, {}};
    // The check stands before the start, so a refused program is not run. It shows its refusal
    // itself, whereas a failed start is reported here.
    if (!UseTrustedProgram(command)) return false;
    if (StartProcess(command, "") != 0) {
        ShowErrorMsg(Format("Error executing Sidexis (%s)", Exe));
        return false;
    }
    return true;
}

}  // namespace orbenta
