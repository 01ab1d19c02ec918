/*
 * Reads the mail settings from an ini into the fields of the options object and writes them back,
 * for one workstation or for all. LoadFromIni and SaveToIni do the key work on whatever ini they
 * get; LoadFrom and SaveTo wrap them around the ini that OpenStorage returns for a settings group,
 * and the two subclasses supply that group. Load runs on top of these and can carry a
 * workstation's settings into an empty central storage. Passwords pass through the four helpers at
 * the top, and the account's password depends on the server fields, so those must be set first.
 */
#include "exchange/mail/EmailOptions.h"

#include "foundation/base/HvxApp.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/SettingKeys.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Both storages use this name; only the group number passed to OpenStorage keeps the workstation's
// settings apart from the central ones.
constexpr const char* MailSettingsName = "MailAccount";
// Besides holding keys, this section marks a storage as filled: LoadFromIni reports its presence
// and Load decides on it whether to migrate.
constexpr const char* SecMapi = "MAPI";
constexpr const char* SecSettings = "Settings";
// Holds the SMTP keys as well as the POP3 ones, and the account, sender and attachment limit.
constexpr const char* SecDirect = "DirectPOP";

// The sealed key when it holds a text, else the clear key of older versions. A sealed text that
// cannot be opened (changed, or sealed with another installation's key) reads as no password: the
// user types it again rather than the options failing to load.
std::string ReadMailPassword(const TCustomIniFile& Ini, const std::string& Section, const std::string& ClearKey)
{
    // The sealed key's name is derived from the clear one: "Password" gives "PasswordEnc".
    // WriteMailPassword builds it the same way, so the two must change together.
    const std::string sealed = Ini.ReadString(Section, ClearKey + "Enc", "");
    if (sealed.empty()) return Ini.ReadString(Section, ClearKey, "");
    try {
        return DecipherSecret(TSettingKeyKind::MailAndProxy, sealed);
    } catch (const Exception& e) {
        // The log names the key and the reason, not the stored text.
        CoreLogMessage("The stored mail password \"" + ClearKey + "\" cannot be read: " + e.Message, 0, 1);
        return {};
    }
}

// Removes the clear key along with writing the sealed one, so that no readable copy of the
// password stays beside it.
void WriteMailPassword(TCustomIniFile& Ini, const std::string& Section, const std::string& ClearKey,
                       const std::string& Password)
{
    Ini.DeleteKey(Section, ClearKey);
    Ini.WriteString(Section, ClearKey + "Enc", EncipherSecret(TSettingKeyKind::MailAndProxy, Password));
}

// The account's password goes to the POP3 and SMTP servers: it is sealed with them. One stored for
// other servers, or without them by an earlier version, is not read: the user types it again.
std::string ReadAccountPassword(const TCustomIniFile& Ini, const std::string& Destination, bool& ToEnter)
{
    // Reset first, so that a flag left from an earlier load of the same object does not survive a
    // load that succeeds.
    ToEnter = false;
    const std::string sealed = Ini.ReadString(SecDirect, "UserPasswordEnc", "");
    if (sealed.empty()) return Ini.ReadString(SecDirect, "UserPassword", "");
    try {
        return DecipherSecretFor(TSettingKeyKind::MailAndProxy, sealed, Destination);
    } catch (const Exception& e) {
        CoreLogMessage("The stored password of the mail account is not used: " + e.Message, 0, 1);
        // Tells a password that was refused apart from one that is simply empty, since both return
        // an empty text.
        ToEnter = true;
        return {};
    }
}

// Destination must be the text that ReadAccountPassword will get on the next load; sealed for
// another one, the password is refused there.
void WriteAccountPassword(TCustomIniFile& Ini, const std::string& Destination, const std::string& Password)
{
    Ini.DeleteKey(SecDirect, "UserPassword");
    Ini.WriteString(SecDirect, "UserPasswordEnc", EncipherSecretFor(TSettingKeyKind::MailAndProxy, Password, Destination));
}

}  // namespace

// Missing keys give the defaults named here, which differ from the initial values of the fields:
// an object never loaded has PopPort 0 and EnableMapiLogon false, while loading an empty ini gives
// 110 and true.
void TEMailOptions::LoadFromIni(const TCustomIniFile& Ini, bool& SectionFound)
{
    SectionFound = Ini.SectionExists(SecMapi);
    // No Simple MAPI exists here: without a choice, mail goes directly through the servers.
    EmailMode = static_cast<uint8_t>(Ini.ReadInteger(SecMapi, "EmailMode", emDirect));
    // Without its own key, receiving follows the sending method just read, so EmailMode must come
    // first: EmailMode 2 alone gives EmailModeR 2.
    EmailModeR = static_cast<uint8_t>(Ini.ReadInteger(SecMapi, "EmailModeR", EmailMode));
    IEMailProgramPath = Ini.ReadString(SecMapi, "IEMailProgramPath", "");
    EnableMapiLogon = Ini.ReadBool(SecMapi, "EnableMapiLogon", true);
    EnableMapiModeless = Ini.ReadBool(SecMapi, "EnableMapiModeless", true);
    User = Ini.ReadString(SecMapi, "User", "");
    Password = ReadMailPassword(Ini, SecMapi, "Password");
    MapiUseCurSession = Ini.ReadBool(SecMapi, "MapiUseCurSession", true);
    MapiDeleteMessages = Ini.ReadBool(SecMapi, "MapiDeleteMessages", false);
    MapiForceDLAfterSend = Ini.ReadBool(SecMapi, "MapiForceDLAfterSend", false);
    MapiShowSendWindow = Ini.ReadBool(SecMapi, "MapiShowSendWindow", true);
    EmailBodyTxt = Ini.ReadBool(SecMapi, "EmailBodyTxt", true);
    ShowTransportNote = Ini.ReadBool(SecSettings, "ShowTransportNote", false);
    OpenRecListOnTr = Ini.ReadBool(SecSettings, "OpenRecListOnTr", false);
    ConnectUsingLan = Ini.ReadBool(SecDirect, "ConnectUsingLan", true);
    DefaultRasEntry = Ini.ReadString(SecDirect, "DefaultRasEntry", "");
    DisconnectWhenDone = Ini.ReadBool(SecDirect, "DisconnectWhenDone", true);
    PopHost = Ini.ReadString(SecDirect, "PopHost", "");
    PopPort = Ini.ReadInteger(SecDirect, "PopPort", 110);
    PopEncryption = Ini.ReadBool(SecDirect, "PopEncryption", false);
    SmtpHost = Ini.ReadString(SecDirect, "SmtpHost", "");
    SmtpServerPort = Ini.ReadInteger(SecDirect, "SmtpServerPort", 25);
    SmtpEncryption = Ini.ReadBool(SecDirect, "SmtpEncryption", false);
    SMTPAuthentification = Ini.ReadBool(SecDirect, "SMTPAuthentification", false);
    SmtpBcc = Trim(Ini.ReadString(SecDirect, "SmtpBcc", ""));
    SmtpCc = Trim(Ini.ReadString(SecDirect, "SmtpCc", ""));
    DisplayName = Ini.ReadString(SecDirect, "DisplayName", "");
    UserName = Ini.ReadString(SecDirect, "UserName", "");
    ReturnAddress = Ini.ReadString(SecDirect, "ReturnAddress", "");
    CaFile = Ini.ReadString(SecDirect, "CaFile", "");
    // The range check below replaces the value instead of clamping it: 0 and 2048 both become
    // 1024, while 1 and 2047 stay.
    MaxAttachmentsMB = Ini.ReadInteger(SecDirect, "MaxAttachmentsMB", DefaultMaxAttachmentsMB);
    // Beyond 2 GB a mail does not fit the mail reader; none at all takes nothing.
    if (MaxAttachmentsMB < 1 || MaxAttachmentsMB > 2047) MaxAttachmentsMB = DefaultMaxAttachmentsMB;
    // An unknown choice is the port's.
    const auto security = [&Ini](const char* Key) {
        const int32_t value = Ini.ReadInteger(SecDirect, Key, 0);
        // A stored 2 stays 2; 7 or -1 becomes 0.
        return value >= 0 && value <= 3 ? value : 0;
    };
    PopSecurity = security("PopSecurity");
    SmtpSecurity = security("SmtpSecurity");
    // Must follow the hosts, ports, encryption flags and CaFile, because ServerDestination is
    // built from these fields. Read earlier, it would describe the object's previous servers and
    // the password would be refused.
    UserPassword = ReadAccountPassword(Ini, ServerDestination(), UserPasswordToEnter);
}

// Built afresh from the current fields at each call, so a change to any of them changes the
// result. With the default ports and no encryption the parts are "pop3", host, "110", "plain",
// "smtp", host, "25", "plain".
std::string TEMailOptions::ServerDestination() const
{
    return SecretDestination({"pop3", PopHost, std::to_string(PopPort), PopEncryption ? "tls" : "plain", "smtp",
                              SmtpHost, std::to_string(SmtpServerPort), SmtpEncryption ? "tls" : "plain"},
                             CaFile);
}

void TEMailOptions::SaveUserPassword(const std::string& Password) const
{
    // Picks the group from central_, whereas loading and saving take it from the subclass
    // overrides; both choices must name the same group. The password is sealed for the servers now
    // in the fields, so these should match the stored ones, which are not written here.
    const std::unique_ptr<TCustomIniFile> ini = OpenStorage(central_ ? GROUP_CENTRALMAILSETTINGS : GROUP_LOCALMAILSETTINGS);
    WriteAccountPassword(*ini, ServerDestination(), Password);
    ini->UpdateFile();
}

// Sections and key names must match those in LoadFromIni. Load also uses this pair to copy
// options, so a field left out here arrives as its default after a migration. UpdateFile is left
// to the caller.
void TEMailOptions::SaveToIni(TCustomIniFile& Ini) const
{
    Ini.WriteInteger(SecMapi, "EmailMode", EmailMode);
    Ini.WriteInteger(SecMapi, "EmailModeR", EmailModeR);
    Ini.WriteString(SecMapi, "IEMailProgramPath", IEMailProgramPath);
    Ini.WriteBool(SecMapi, "EnableMapiLogon", EnableMapiLogon);
    Ini.WriteBool(SecMapi, "EnableMapiModeless", EnableMapiModeless);
    Ini.WriteString(SecMapi, "User", User);
    WriteMailPassword(Ini, SecMapi, "Password", Password);
    Ini.WriteBool(SecMapi, "MapiUseCurSession", MapiUseCurSession);
    Ini.WriteBool(SecMapi, "MapiDeleteMessages", MapiDeleteMessages);
    Ini.WriteBool(SecMapi, "MapiForceDLAfterSend", MapiForceDLAfterSend);
    Ini.WriteBool(SecMapi, "MapiShowSendWindow", MapiShowSendWindow);
    Ini.WriteBool(SecSettings, "ShowTransportNote", ShowTransportNote);
    Ini.WriteBool(SecSettings, "OpenRecListOnTr", OpenRecListOnTr);
    Ini.WriteBool(SecDirect, "ConnectUsingLan", ConnectUsingLan);
    Ini.WriteString(SecDirect, "DefaultRasEntry", DefaultRasEntry);
    Ini.WriteBool(SecDirect, "DisconnectWhenDone", DisconnectWhenDone);
    Ini.WriteString(SecDirect, "PopHost", PopHost);
    Ini.WriteInteger(SecDirect, "PopPort", PopPort);
    Ini.WriteBool(SecDirect, "PopEncryption", PopEncryption);
    Ini.WriteString(SecDirect, "SmtpHost", SmtpHost);
    Ini.WriteInteger(SecDirect, "SmtpServerPort", SmtpServerPort);
    Ini.WriteBool(SecDirect, "SmtpEncryption", SmtpEncryption);
    Ini.WriteBool(SecDirect, "SMTPAuthentification", SMTPAuthentification);
    Ini.WriteString(SecDirect, "SmtpBcc", SmtpBcc);
    Ini.WriteString(SecDirect, "SmtpCc", SmtpCc);
    Ini.WriteString(SecDirect, "DisplayName", DisplayName);
    Ini.WriteString(SecDirect, "UserName", UserName);
    // Sealed for the same server values that this call writes, so the next load computes an equal
    // destination and can open it.
    WriteAccountPassword(Ini, ServerDestination(), UserPassword);
    Ini.WriteString(SecDirect, "ReturnAddress", ReturnAddress);
    Ini.WriteString(SecDirect, "CaFile", CaFile);
    Ini.WriteInteger(SecDirect, "MaxAttachmentsMB", MaxAttachmentsMB);
    Ini.WriteInteger(SecDirect, "PopSecurity", PopSecurity);
    Ini.WriteInteger(SecDirect, "SmtpSecurity", SmtpSecurity);
}

void TEMailOptions::Load(bool Migrate)
{
    bool found = false;
    LoadFromStorage(found);
    // Only central options without a [MAPI] section go on; once migrated, the section exists and
    // later loads stop here.
    if (!Migrate || !central_ || found) return;
    TLocalEmailOptions local;
    bool localFound = false;
    // Reads the storage directly. Whether the workstation had a section does not matter: without
    // one its defaults are taken over and stored centrally.
    local.LoadFromStorage(localFound);
    // The general ini form: the strict one of the settings groups refuses ";", which address
    // lists hold.
    TMemIniFile transfer{std::string(), std::string_view()};
    // Passwords are sealed on the way in and opened again by the LoadFromIni below, which reads
    // the same servers from the transfer ini and so gets the same destination.
    local.SaveToIni(transfer);
    LoadFromIni(transfer, found);
    SaveToStorage();
}

// The caller owns the ini returned. A missing settings manager raises here, before anything is
// read or written.
std::unique_ptr<TCustomIniFile> TEMailOptions::OpenStorage(int32_t Group)
{
    if (ObSettingsMgr == nullptr) throw Exception("The mail settings cannot be opened: no settings manager");
    return ObSettingsMgr->OpenDbIni(MailSettingsName, Group);
}

void TEMailOptions::LoadFrom(int32_t Group, bool& SectionFound)
{
    const std::unique_ptr<TCustomIniFile> ini = OpenStorage(Group);
    LoadFromIni(*ini, SectionFound);
}

// UpdateFile is called only after every key is written, so an exception while sealing a password
// skips it.
void TEMailOptions::SaveTo(int32_t Group) const
{
    const std::unique_ptr<TCustomIniFile> ini = OpenStorage(Group);
    SaveToIni(*ini);
    ini->UpdateFile();
}

// These four overrides are all that the subclasses add beyond the constructor flag; each pair must
// keep one group for loading and saving.
void TLocalEmailOptions::LoadFromStorage(bool& SectionFound) { LoadFrom(GROUP_LOCALMAILSETTINGS, SectionFound); }
void TLocalEmailOptions::SaveToStorage() { SaveTo(GROUP_LOCALMAILSETTINGS); }
void TCentralEmailOptions::LoadFromStorage(bool& SectionFound) { LoadFrom(GROUP_CENTRALMAILSETTINGS, SectionFound); }
void TCentralEmailOptions::SaveToStorage() { SaveTo(GROUP_CENTRALMAILSETTINGS); }

// The object returned holds only the initial field values until Load or LoadFromStorage is called.
std::unique_ptr<TEMailOptions> CreateEmailOptions(bool Central)
{
    if (Central) return std::make_unique<TCentralEmailOptions>();
    return std::make_unique<TLocalEmailOptions>();
}

}  // namespace orbenta
