// The SMTP and POP3 clients of the direct mail method, on libcurl with OpenSSL, and the helpers
// that prepare them from the mail options.
//
// Credentials never travel in the clear: a client that logs in demands TLS (implicit on the ports
// 465 and 995, STARTTLS otherwise) and fails when the server offers none. TLS always verifies the
// server's certificate and host name, against the system's trusted roots or the CA file of the
// options. SASL uses the mechanisms of SetSaslMechanisms that libcurl has (CRAM-MD5, LOGIN,
// PLAIN); libcurl picks among those the server offers, CRAM-MD5 first.
//
// The clients block the calling thread; their events (status, work) are called on it, so that a
// dialog can repaint itself and a cancel can be asked for (OnWork returning false aborts).
// Failures raise EMailClientError, whose Stage says what failed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

// What a failure stopped: reaching the server (resolving, connecting, TLS, certificate), logging
// in, or the work once logged in.
enum class TMailStage { Connect, Login, Transfer, Cancelled };

class EMailClientError : public Exception {
public:
    EMailClientError(TMailStage Stage, const std::string& Message) : Exception(Message), Stage(Stage) {}
    TMailStage Stage;
};

enum class TMailClientStatus { Resolving, Connecting, Connected, Sending, Done, Disconnecting, Disconnected };

// How TLS is used on a connection: not at all, required after the greeting (STARTTLS / STLS),
// from the start, or after the greeting when the server offers it (plain otherwise).
enum class TMailTlsUse { None, Explicit, Implicit, WhenOffered };

// The connection security the mail options choose for a server (stored as these numbers): by
// the port (SSL/TLS on 995 and 465, STARTTLS on the others), SSL/TLS from the start, STARTTLS, or
// none (refused as soon as a password would be sent).
enum class TMailSecurity { ByPort = 0, SslTls = 1, StartTls = 2, None = 3 };

// The TLS I/O handler: always client mode, the highest version both sides have, peer and host
// verified. CaFile empty: the system's trusted roots.
struct TTlsHandler {
    std::string CaFile;
};

// What both clients share: the server, the account and the way they log in.
class TMailClient {
public:
    virtual ~TMailClient();

    std::string Host;
    uint16_t Port = 0;
    std::string Username;
    std::string Password;
    // The SASL mechanisms, in order of preference; empty: the login the server offers (any SASL
    // mechanism libcurl has, else POP3's USER/PASS), and none at all without a user name.
    std::vector<std::string> SaslMechanisms;
    std::optional<TTlsHandler> IOHandler;
    TMailTlsUse UseTls = TMailTlsUse::None;
    // Where CreateTlsHandler takes its CA file from (the options' "CaFile").
    std::string CaFile;
    // Seconds a connection attempt and a stalled transfer may take.
    long TimeoutSeconds = 60;
    // Seconds the POP3 server's greeting may take: a server that waits for SSL/TLS from the start
    // sends none to a client that waits for it before STARTTLS.
    long GreetingTimeoutSeconds = 10;

    std::function<void(TMailClientStatus Status, const std::string& Text)> OnStatus;
    std::function<void(int64_t Total)> OnWorkBegin;
    // Bytes so far; false asks for the work to stop (it then fails with the stage Cancelled).
    std::function<bool(int64_t Done)> OnWork;
    std::function<void()> OnWorkEnd;

    // Whether credentials are sent: then the connection must be TLS.
    bool SendsCredentials() const { return !Username.empty(); }

protected:
    void Status(TMailClientStatus Status, const std::string& Text) const
    {
        if (OnStatus) OnStatus(Status, Text);
    }
};

// A mail to send: addresses as the user typed them ("a@b.c", "Name <a@b.c>", several separated by
// "," or ";"), attachments as display name and path.
struct TMailAttachmentFile {
    std::string DisplayName;
    std::string Path;
};

struct TOutgoingMail {
    std::string From;  // the sender's address; a mail without one is refused
    std::string Recipients;
    std::string Cc;
    std::string Bcc;
    std::string Subject;
    std::string Body;
    std::vector<TMailAttachmentFile> Attachments;
    std::string FromName;  // shown before the address in "From:"; empty: the address alone
};

// The bare addresses of an address list ("Name <a@b.c>, d@e.f" → a@b.c, d@e.f).
std::vector<std::string> MailAddresses(const std::string& List);

class TSmtpClient : public TMailClient {
public:
    // The size of Mail as it goes over the wire, near enough for the progress (libcurl does not
    // tell the size of a MIME upload).
    static int64_t EncodedSize(const TOutgoingMail& Mail);
    // Connects, logs in when credentials are set, sends Mail as MIME (a text part and one base64
    // part per attachment) and disconnects. Raises EMailClientError; a refused sender or
    // recipient and a failed transfer are Transfer failures.
    void Send(const TOutgoingMail& Mail);
};

// One POP3 session: one connection from Connect to Disconnect; deletions marked during it are
// carried out by the server at Disconnect (QUIT) only. A connection that breaks ends the session
// (Connected() turns false) and the server keeps every mail of it.
class TPop3Client : public TMailClient {
public:
    TPop3Client();
    ~TPop3Client() override;

    // Connects and logs in (Stage Connect or Login on failure).
    void Connect();
    bool Connected() const;
    // The number of mails (LIST), whose sizes are kept for Size and Retrieve.
    int32_t CheckMessages();
    // The size the server listed for mail Index (1-based); 0 when it listed none.
    int64_t Size(int32_t Index) const;
    // The header of mail Index.
    std::string RetrieveHeader(int32_t Index);
    // Writes the whole mail Index to Fd as it arrives, so that no mail is held in memory; at most
    // MaxBytes (larger ones fail). The bytes written. A mail that arrives shorter than the server
    // listed it was cut off (the connection closed before its end, which the mail library takes
    // as the end): that fails and ends the session.
    int64_t Retrieve(int32_t Index, int Fd, int64_t MaxBytes);
    void Delete(int32_t Index);
    // QUIT, which commits the deletions; nothing when not connected.
    void Disconnect();

private:
    struct TSession;
    // The answer's body, or written to ToFd (its count in Written) when ToFd is a descriptor.
    std::string Command(const std::string& Path, const std::string& Request, bool NoBody, int64_t MaxBytes,
                        bool Progress, int ToFd = -1, int64_t* Written = nullptr);
    std::unique_ptr<TSession> session_;
    std::vector<int64_t> sizes_;
};

// Prepares Client: the password-based mechanisms of the list (in this order: CRAM-MD5, S/KEY, OTP,
// ANONYMOUS, EXTERNAL, LOGIN, PLAIN) bound to the user and password, those libcurl has; an empty
// Mechanisms clears the list.
void SetSaslMechanisms(TMailClient& Client, const std::vector<std::string>& Mechanisms, const std::string& UserName,
                       const std::string& Password);
// The list SetSaslMechanisms is given by the configure helpers.
const std::vector<std::string>& DefaultSaslMechanisms();
TTlsHandler& CreateTlsHandler(TMailClient& Client);

// Authentication when required (SASL with encryption, the default login without). TLS by
// Security; by the port: when encrypting or when credentials are sent implicit on port 465,
// STARTTLS on every other port, otherwise STARTTLS when the server offers it.
void ConfigureSmtp(TSmtpClient& Client, const std::string& Host, int32_t Port, bool RequiresAuth,
                   const std::string& UserName, const std::string& Password, bool UseEncryption,
                   TMailSecurity Security = TMailSecurity::ByPort);
// The POP3 login always sends credentials, so TLS is used unless Security is None (which the
// login then refuses): by the port implicit on port 995, STARTTLS (STLS) on every other port;
// with encryption through the SASL list, else as the server offers.
void ConfigurePop3(TPop3Client& Client, const std::string& Host, int32_t Port, const std::string& UserName,
                   const std::string& Password, bool UseEncryption, TMailSecurity Security = TMailSecurity::ByPort);

}  // namespace orbenta
