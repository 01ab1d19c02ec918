// The mail settings: which method sends and which receives, the mail program's profile and
// behaviour, the SMTP and POP3 servers and account, the dial-up entry and the sender. They live per
// workstation (TLocalEmailOptions, settings group 13) or for all workstations (TCentralEmailOptions,
// group 14), both as the settings "MailAccount" of the settings manager (ObSettingsMgr).
//
// Passwords are in the clear only in memory. They are stored sealed under the keys "PasswordEnc"
// and "UserPasswordEnc" with the mail and proxy key of the installation (SettingKeys.h), the
// account's password together with the servers it is for (EncipherSecretFor); the clear
// keys "Password" and "UserPassword" of older versions are read when the sealed key is empty and
// are removed by every save. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orbenta {

class TCustomIniFile;

// Sending and receiving methods (EmailMode, EmailModeR).
inline constexpr uint8_t emMapi = 0;      // the workstation's mail program
inline constexpr uint8_t emDirect = 1;    // direct SMTP, POP3 for receiving
inline constexpr uint8_t emExternal = 2;  // the outside e-mail program of IEMailProgramPath
inline constexpr uint8_t emOutlook = 3;

class TEMailOptions {
public:
    virtual ~TEMailOptions() = default;
    TEMailOptions(const TEMailOptions&) = delete;
    TEMailOptions& operator=(const TEMailOptions&) = delete;

    // Reads the object's own storage; SectionFound tells whether it holds a [MAPI] section. A
    // storage that cannot be opened or read raises.
    virtual void LoadFromStorage(bool& SectionFound) = 0;
    virtual void SaveToStorage() = 0;

    // Every key from Ini; missing keys take their defaults. SectionFound: [MAPI] exists.
    void LoadFromIni(const TCustomIniFile& Ini, bool& SectionFound);
    // Every key but "EmailBodyTxt"; the clear password keys are deleted.
    void SaveToIni(TCustomIniFile& Ini) const;
    // What every user of the options calls. Central options whose storage has no [MAPI] section
    // yet take over the workstation's options when Migrate is set, and store them centrally, so
    // that the next load of any workstation finds them there.
    void Load(bool Migrate);

    bool IsCentral() const { return central_; }

    // Where the account's password goes: the POP3 and SMTP servers (host, port, TLS) and the CA
    // file's content (SecretDestination).
    std::string ServerDestination() const;
    // Stores Password, sealed for ServerDestination, in the options' own storage; the other stored
    // keys stay as they are. Raises the storage's errors.
    void SaveUserPassword(const std::string& Password) const;

    uint8_t EmailMode = emDirect;
    uint8_t EmailModeR = emDirect;
    std::string IEMailProgramPath;
    bool EnableMapiLogon = false;
    bool EnableMapiModeless = false;
    std::string User;
    std::string Password;
    bool MapiUseCurSession = false;
    bool MapiDeleteMessages = false;
    bool MapiForceDLAfterSend = false;
    bool MapiShowSendWindow = false;
    bool EmailBodyTxt = false;
    bool ShowTransportNote = false;
    bool OpenRecListOnTr = false;
    bool ConnectUsingLan = false;
    std::string DefaultRasEntry;
    bool DisconnectWhenDone = false;
    std::string PopHost;
    int32_t PopPort = 0;
    bool PopEncryption = false;
    std::string SmtpHost;
    int32_t SmtpServerPort = 0;
    bool SmtpEncryption = false;
    bool SMTPAuthentification = false;
    std::string SmtpBcc;
    std::string SmtpCc;
    std::string DisplayName;
    std::string UserName;
    // Sealed with the servers it goes to (ServerDestination): read only for the same servers.
    std::string UserPassword;
    // Set by LoadFromIni when a stored password was not read because it was stored for other
    // servers or without them (an earlier version): it must be typed again before it is sent.
    bool UserPasswordToEnter = false;
    std::string ReturnAddress;
    // The CA certificates (PEM) the SMTP and POP3 servers' certificates are verified against;
    // empty: the system's trusted roots.
    std::string CaFile;
    // The largest decoded attachments of a received mail, in megabytes (section DirectPOP,
    // "MaxAttachmentsMB"); a larger mail is not downloaded, stays on the server and is told.
    int32_t MaxAttachmentsMB = DefaultMaxAttachmentsMB;
    // The connection security of each server, a TMailSecurity (MailClients.h; section DirectPOP,
    // "PopSecurity" and "SmtpSecurity"): 0 by the port, 1 SSL/TLS, 2 STARTTLS, 3 none.
    int32_t PopSecurity = 0;
    int32_t SmtpSecurity = 0;
    static constexpr int32_t DefaultMaxAttachmentsMB = 1024;

protected:
    explicit TEMailOptions(bool Central) : central_(Central) {}
    // The storage of the subclass, opened through the settings manager.
    static std::unique_ptr<TCustomIniFile> OpenStorage(int32_t Group);
    void LoadFrom(int32_t Group, bool& SectionFound);
    void SaveTo(int32_t Group) const;

private:
    bool central_;
};

// The workstation's options: the settings of group 13 (with file settings, the program ini).
class TLocalEmailOptions : public TEMailOptions {
public:
    TLocalEmailOptions() : TEMailOptions(false) {}
    void LoadFromStorage(bool& SectionFound) override;
    void SaveToStorage() override;
};

// The options of all workstations: the settings of group 14 (with file settings, "MailAccount.ini"
// in the central configuration folder).
class TCentralEmailOptions : public TEMailOptions {
public:
    TCentralEmailOptions() : TEMailOptions(true) {}
    void LoadFromStorage(bool& SectionFound) override;
    void SaveToStorage() override;
};

// The options that the program setting "UseCentralEmailCfg" names; the caller loads them.
std::unique_ptr<TEMailOptions> CreateEmailOptions(bool Central);

}  // namespace orbenta
