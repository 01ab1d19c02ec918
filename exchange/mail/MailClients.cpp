/*
 * Sends mail over SMTP and reads a POP3 mailbox by driving libcurl easy handles that block the
 * calling thread. Each transfer has its own TTransferState: the libcurl callbacks fill it and pass
 * events on to the client, and RaiseCurlError turns it and the result code into an
 * EMailClientError with a stage. An SMTP mail uses a handle of its own, whereas POP3 keeps one
 * handle in session_ so that consecutive commands share a connection and its mail numbers. The
 * configure helpers fill in server, account and TLS use, and have to run before Send or Connect,
 * which read those fields.
 */
#include "exchange/mail/MailClients.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>

#include "foundation/net/CurlSupport.h"
#include "foundation/util/Base64.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Lets a std::unique_ptr own the MIME tree, so that an exception thrown while the parts are being
// built still frees it.
struct TCurlMimeDeleter {
    void operator()(curl_mime* Mime) const { Curl().MimeFree(Mime); }
};

// Turns a failed append into an exception, so that a mail is never sent with a recipient or a
// header line missing.
void AppendSlist(TCurlSlist& List, const std::string& Item)
{
    if (!TryAppendCurlSlist(List, Item)) throw EMailClientError(TMailStage::Transfer, "Out of memory");
}

// A header value from user text: line breaks would start headers (or the body) of their own.
std::string SingleLine(const std::string& Text)
{
    std::string line = Text;
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

// RFC 2047: non-ASCII header text as UTF-8 encoded words, each at most 75 characters and cut on
// a character boundary.
std::string EncodeHeaderText(const std::string& Text)
{
    // Control characters count as not plain too, so a tab alone is enough to have the text
    // encoded.
    const bool plain = std::all_of(Text.begin(), Text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7f;
    });
    if (plain) return Text;
    std::string encoded;
    size_t start = 0;
    while (start < Text.size()) {
        // 45 bytes become 60 base64 characters; with the 12 of "=?UTF-8?B?" and "?=" a word is 72
        // long, under the limit of 75. When the cut would fall inside a character, the end moves
        // back: with 44 ASCII letters before a two-byte "é", Text[45] is a continuation byte, so
        // this word ends at 44 and the next one starts with the "é".
        size_t end = std::min(Text.size(), start + 45);
        while (end < Text.size() && end > start && (static_cast<unsigned char>(Text[end]) & 0xC0) == 0x80) --end;
        // Only text that is not valid UTF-8 gets here, a run of continuation bytes with no start
        // byte. Taking the full 45 bytes keeps the loop moving; with end equal to start it would
        // never finish.
        if (end == start) end = std::min(Text.size(), start + 45);
        // Words are separated by a folded line: the space after CR LF marks the continuation of
        // the same header, and decoders drop the white space between adjacent encoded words.
        if (!encoded.empty()) encoded += "\r\n ";
        encoded += "=?UTF-8?B?" + EncodeBase64(std::string_view(Text).substr(start, end - start)) + "?=";
        start = end;
    }
    return encoded;
}

// Builds the value of the "Date:" header in local time with its numeric offset from UTC. strftime
// is used for the numeric fields only, because its names follow the locale.
std::string MailDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // The day and month names must be English whatever the locale.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::strftime(text, sizeof text, "%d", &local);
    // Copied out because the next strftime writes into the same buffer.
    std::string day = text;
    std::strftime(text, sizeof text, "%Y %H:%M:%S %z", &local);
    return Format("%s, %s %s %s", days[local.tm_wday], day, months[local.tm_mon], text);
}

std::string NewMessageId(const std::string& From)
{
    // The clock reading alone could repeat for two mails sent close together or on two machines;
    // the two random numbers keep the identifiers apart.
    std::random_device device;
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    const size_t at = From.rfind('@');
    const std::string domain = at == std::string::npos ? "localhost" : From.substr(at + 1);
    return Format("<%x.%x%x@%s>", static_cast<unsigned long long>(stamp), device(), device(), domain);
}

// An IPv6 literal needs brackets in a URL, as its colons would otherwise be read as the start of
// the port: "::1" becomes "[::1]", while "[::1]" and plain host names stay as they are. front() is
// only reached when a colon was found, so Host is not empty there.
std::string UrlHost(const std::string& Host)
{
    if (Host.find(':') != std::string::npos && Host.front() != '[') return "[" + Host + "]";
    return Host;
}

// libcurl's names of the mechanisms of our list; those it does not have are left out.
std::string CurlMechanismName(const std::string& Mechanism)
{
    const std::string upper = UpperCase(Mechanism);
    if (upper == "CRAM-MD5" || upper == "LOGIN" || upper == "PLAIN") return upper;
    return {};
}

// What one transfer reports back to its client.
struct TTransferState {
    const TMailClient* Client = nullptr;
    // Set by OnCurlPrereq, or taken over from an established POP3 session. It decides whether a
    // failure without a more specific code counts as Connect or as Transfer.
    bool Connected = false;
    // Keeps OnWorkBegin to one call per transfer, and tells the client afterwards whether an
    // OnWorkEnd is due.
    bool WorkBegun = false;
    bool Cancelled = false;
    // False for the short POP3 commands: they raise no work events, and so cannot be cancelled
    // through OnWork either.
    bool Progress = false;
    // Where OnCurlWrite puts the answer. ReceivedFd takes precedence when it is set; with neither,
    // the bytes are dropped.
    std::string* Received = nullptr;
    // Or the descriptor the answer goes to, and what went there.
    int ReceivedFd = -1;
    int64_t ReceivedBytes = 0;
    int WriteError = 0;
    // The upper limit for the answer, checked only when there is a destination. It is inclusive:
    // an answer of exactly this size passes.
    int64_t MaxBytes = 0;
    bool TooLarge = false;
    // The bytes an upload of unknown size is expected to take.
    int64_t ExpectedUpload = 0;
    // The server's last answer line, for the message of a failure.
    std::string LastAnswer;
};

// Only the server's answers are kept: what the client sends holds the credentials.
int OnCurlDebug(CURL*, curl_infotype Type, char* Data, size_t Size, void* User)
{
    // Returning here keeps sent commands, and with them the login, out of LastAnswer and so out of
    // error messages.
    if (Type != CURLINFO_HEADER_IN) return 0;
    auto* state = static_cast<TTransferState*>(User);
    // libcurl passes the data without a terminating zero, so the length has to come from Size.
    std::string line(Data, Size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Each non-empty line replaces the one before, so the last answer before a failure remains;
    // 200 characters keep the message readable.
    if (!line.empty()) state->LastAnswer = line.substr(0, 200);
    return 0;
}

// Runs for every socket libcurl opens, before it connects. A host with several addresses can
// therefore report Connecting more than once.
int OnCurlSocket(void* User, curl_socket_t, curlsocktype)
{
    auto* state = static_cast<TTransferState*>(User);
    if (state->Client->OnStatus)
        state->Client->OnStatus(TMailClientStatus::Connecting, state->Client->Host);
    return CURL_SOCKOPT_OK;
}

// libcurl calls this once a connection is established or reused, before the request goes out. In a
// POP3 session, each command thus reports Connected again.
int OnCurlPrereq(void* User, char*, char*, int, int)
{
    auto* state = static_cast<TTransferState*>(User);
    state->Connected = true;
    if (state->Client->OnStatus) state->Client->OnStatus(TMailClientStatus::Connected, state->Client->Host);
    return CURL_PREREQFUNC_OK;
}

int OnCurlProgress(void* User, curl_off_t DownTotal, curl_off_t DownNow, curl_off_t UpTotal, curl_off_t UpNow)
{
    auto* state = static_cast<TTransferState*>(User);
    if (!state->Progress) return 0;
    // The total comes from the best source there is: libcurl's own upload size, else the estimate
    // from EncodedSize, else the download size. The last may be 0 when the server does not
    // announce one.
    const int64_t total = UpTotal > 0 ? UpTotal : (state->ExpectedUpload > 0 ? state->ExpectedUpload : DownTotal);
    // The estimate can be lower than what is really sent, so the count is capped: with a total of
    // 1400 and 1500 bytes sent, 1400 is reported and a progress bar does not run past its end.
    const int64_t done = UpTotal > 0 || state->ExpectedUpload > 0 ? std::min<int64_t>(UpNow, total) : DownNow;
    if (!state->WorkBegun && done > 0) {
        state->WorkBegun = true;
        if (state->Client->OnWorkBegin) state->Client->OnWorkBegin(total);
    }
    // OnWork is asked only after the first byte has moved, so a cancel takes effect from then on.
    // The non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK.
    if (state->WorkBegun && state->Client->OnWork && !state->Client->OnWork(done)) {
        state->Cancelled = true;
        return 1;
    }
    return 0;
}

size_t OnCurlWrite(char* Data, size_t Size, size_t Count, void* User)
{
    auto* state = static_cast<TTransferState*>(User);
    const size_t bytes = Size * Count;
    // Claiming the bytes as handled lets the transfer go on; any smaller count would make libcurl
    // fail it with CURLE_WRITE_ERROR.
    if (state->Received == nullptr && state->ReceivedFd < 0) return bytes;
    // Checked before anything is stored, so the destination never holds more than MaxBytes. With a
    // limit of 100 and 90 bytes received, a block of 10 is taken and a block of 11 ends the
    // transfer.
    if (state->ReceivedBytes + static_cast<int64_t>(bytes) > state->MaxBytes) {
        state->TooLarge = true;
        return 0;
    }
    if (state->ReceivedFd >= 0) {
        // The error number is kept because libcurl reports only CURLE_WRITE_ERROR; RaiseCurlError
        // makes the message from it.
        state->WriteError = WriteAllBytes(state->ReceivedFd, Data, bytes);
        if (state->WriteError != 0) return 0;
    } else {
        state->Received->append(Data, bytes);
    }
    state->ReceivedBytes += static_cast<int64_t>(bytes);
    return bytes;
}

// Settings every transfer of a client has: TLS, login, time-outs, the event callbacks.
void SetCommonOptions(CURL* Easy, const TMailClient& Client, TTransferState& State, char* ErrorBuffer)
{
    Curl().EasySetopt(Easy, CURLOPT_ERRORBUFFER, ErrorBuffer);
    // Keeps libcurl from using signals for its time-outs, which matters in a program with several
    // threads.
    Curl().EasySetopt(Easy, CURLOPT_NOSIGNAL, 1L);
    Curl().EasySetopt(Easy, CURLOPT_CONNECTTIMEOUT, Client.TimeoutSeconds);
    // A transfer that moves nothing for the time-out is given up.
    Curl().EasySetopt(Easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().EasySetopt(Easy, CURLOPT_LOW_SPEED_TIME, Client.TimeoutSeconds);
    // Restricts the handle to the mail protocols, with and without TLS from the start.
    Curl().EasySetopt(Easy, CURLOPT_PROTOCOLS_STR, "smtp,smtps,pop3,pop3s");
    switch (Client.UseTls) {
    case TMailTlsUse::None: Curl().EasySetopt(Easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE)); break;
    case TMailTlsUse::WhenOffered: Curl().EasySetopt(Easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY)); break;
    case TMailTlsUse::Explicit:
    // Explicit and Implicit share this setting, which fails the transfer when TLS cannot be had.
    // What sets them apart is the URL scheme chosen by Send and Command: "smtps" or "pop3s" starts
    // with TLS, "smtp" or "pop3" upgrades after the greeting.
    case TMailTlsUse::Implicit: Curl().EasySetopt(Easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)); break;
    }
    ApplyVerifiedTls(Easy, Client.IOHandler ? Client.IOHandler->CaFile : std::string());
    if (!Client.Username.empty()) {
        Curl().EasySetopt(Easy, CURLOPT_USERNAME, Client.Username.c_str());
        Curl().EasySetopt(Easy, CURLOPT_PASSWORD, Client.Password.c_str());
        // Joins the usable mechanisms into libcurl's login options: CRAM-MD5, S/KEY, OTP, LOGIN,
        // PLAIN gives "AUTH=CRAM-MD5;AUTH=LOGIN;AUTH=PLAIN".
        std::string options;
        for (const std::string& mechanism : Client.SaslMechanisms) {
            const std::string name = CurlMechanismName(mechanism);
            if (name.empty()) continue;
            if (!options.empty()) options += ";";
            options += "AUTH=" + name;
        }
        // A list with no usable entry must fail here: the empty option string would otherwise be
        // passed on as "no list" and let libcurl pick a mechanism that was not configured.
        if (!Client.SaslMechanisms.empty() && options.empty())
            throw EMailClientError(TMailStage::Login, "None of the configured SASL mechanisms is available");
        // Without a list, libcurl logs in as the server offers: SASL, else POP3's USER/PASS.
        Curl().EasySetopt(Easy, CURLOPT_LOGIN_OPTIONS, options.empty() ? nullptr : options.c_str());
    }
    Curl().EasySetopt(Easy, CURLOPT_SOCKOPTFUNCTION, OnCurlSocket);
    Curl().EasySetopt(Easy, CURLOPT_SOCKOPTDATA, &State);
    Curl().EasySetopt(Easy, CURLOPT_PREREQFUNCTION, OnCurlPrereq);
    Curl().EasySetopt(Easy, CURLOPT_PREREQDATA, &State);
    Curl().EasySetopt(Easy, CURLOPT_DEBUGFUNCTION, OnCurlDebug);
    Curl().EasySetopt(Easy, CURLOPT_DEBUGDATA, &State);
    // libcurl calls the debug function only in verbose mode; without this line LastAnswer would
    // stay empty.
    Curl().EasySetopt(Easy, CURLOPT_VERBOSE, 1L);
    // The progress function is off by default and is called only when this is 0.
    Curl().EasySetopt(Easy, CURLOPT_NOPROGRESS, 0L);
    Curl().EasySetopt(Easy, CURLOPT_XFERINFOFUNCTION, OnCurlProgress);
    Curl().EasySetopt(Easy, CURLOPT_XFERINFODATA, &State);
}

// Send and Connect call this before they open a connection, so a user name together with
// TMailTlsUse::None fails with the stage Login before the new connection exists.
void CheckCredentialsProtected(const TMailClient& Client)
{
    if (Client.SendsCredentials() && Client.UseTls == TMailTlsUse::None)
        throw EMailClientError(TMailStage::Login, "The user name and password are sent over an encrypted connection "
                                                  "only: choose SSL/TLS or STARTTLS as the connection security");
}

// The stage and text of a failed transfer.
[[noreturn]] void RaiseCurlError(CURLcode Code, const TTransferState& State, const char* ErrorBuffer,
                                 const std::string& Protocol)
{
    // Tested first, because a cancelled transfer also ends with an error code and would otherwise
    // be reported as a technical failure.
    if (State.Cancelled || Code == CURLE_ABORTED_BY_CALLBACK)
        throw EMailClientError(TMailStage::Cancelled, "Cancelled by the user");
    std::string text = Curl().EasyStrerror(Code);
    // The buffer holds libcurl's detail for this transfer and may be empty; the comparison avoids
    // printing the same sentence twice.
    if (ErrorBuffer[0] != '\0' && text != ErrorBuffer) text += ": " + std::string(ErrorBuffer);
    // The default for codes the switch leaves alone: a recipient refused after the connection
    // stood is a Transfer failure, a break before that a Connect failure.
    TMailStage stage = State.Connected ? TMailStage::Transfer : TMailStage::Connect;
    switch (Code) {
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR: stage = TMailStage::Login; break;
    case CURLE_USE_SSL_FAILED:
        text = Format("The %s server offers no TLS (STARTTLS), and it is required: ", Protocol) + text;
        stage = TMailStage::Connect;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        // Nothing heard from the server: it waits for what the client does not send.
        if (State.LastAnswer.empty()) {
            stage = TMailStage::Connect;
            if (State.Client->UseTls != TMailTlsUse::Implicit)
                text += Format(". The %s server sent no greeting: it may expect SSL/TLS from the start (as on the "
                               "ports 995 and 465); choose SSL/TLS as the connection security",
                               Protocol);
        }
        break;
    case CURLE_SSL_CONNECT_ERROR:
        stage = TMailStage::Connect;
        if (State.Client->UseTls == TMailTlsUse::Implicit && State.LastAnswer.empty())
            text += Format(". The %s server may expect a plain start with STARTTLS (as on the ports 110, 25 and "
                           "587); choose STARTTLS as the connection security",
                           Protocol);
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_UNSUPPORTED_PROTOCOL: stage = TMailStage::Connect; break;
    case CURLE_WRITE_ERROR:
        if (State.TooLarge) text = "The mail is larger than allowed";
        // Comes after the size test, so a failed write decides the text when both are set.
        if (State.WriteError != 0)
            text = "The mail cannot be written to the temporary folder: " + std::string(std::strerror(State.WriteError));
        break;
    default: break;
    }
    // The answer is added only where the server can explain the failure. A mail over the size
    // limit or a full disk is a local matter, and the last line received would mislead.
    if (stage != TMailStage::Connect && !State.LastAnswer.empty() && !State.TooLarge && State.WriteError == 0)
        text += " (the server answered: " + State.LastAnswer + ")";
    throw EMailClientError(stage, text);
}

}  // namespace

TMailClient::~TMailClient() = default;

// "Name <address>": a plain name as a quoted string, any other as encoded words.
std::string FromHeaderValue(const std::string& Name, const std::string& Address)
{
    // Line breaks go first, so that neither the quoted nor the encoded form can start another
    // header line.
    const std::string name = SingleLine(Name);
    if (Trim(name).empty()) return Address;
    const std::string encoded = EncodeHeaderText(name);
    // A changed text means the name was not plain. Encoded words must not stand inside a quoted
    // string, so this form has no quotes.
    if (encoded != name) return encoded + " <" + Address + ">";
    std::string quoted = "\"";
    for (const char c : name) {
        // Inside a quoted string these two need a backslash: the name Doe "J" becomes "Doe \"J\""
        // in the header.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\" <" + Address + ">";
}

std::vector<std::string> MailAddresses(const std::string& List)
{
    std::vector<std::string> addresses;
    std::string item;
    bool quoted = false;
    int angle = 0;
    auto flush = [&] {
        std::string address = Trim(item);
        const size_t open = address.find('<');
        // Searched from the "<" onwards, so a ">" earlier in the item is ignored. Without a
        // complete pair the whole trimmed item is taken as the address.
        const size_t close = open == std::string::npos ? std::string::npos : address.find('>', open);
        if (open != std::string::npos && close != std::string::npos && close > open)
            address = Trim(address.substr(open + 1, close - open - 1));
        if (!address.empty()) addresses.push_back(SingleLine(address));
        item.clear();
    };
    for (const char c : List) {
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '<') ++angle;
        if (!quoted && c == '>' && angle > 0) --angle;
        if (!quoted && angle == 0 && (c == ',' || c == ';')) {
            flush();
            continue;
        }
        item += c;
    }
    // The last item has no separator after it and would be lost without this call.
    flush();
    return addresses;
}

int64_t TSmtpClient::EncodedSize(const TOutgoingMail& Mail)
{
    // Base64 in lines of 76 characters and CR LF, a part header each; the text in quoted-printable
    // takes about its size; the mail's header some hundred bytes.
    int64_t size = 1000 + static_cast<int64_t>(Mail.Body.size() * 1.1) + 300;
    for (const TMailAttachmentFile& attachment : Mail.Attachments) {
        std::error_code error;
        const auto bytes = static_cast<int64_t>(std::filesystem::file_size(attachment.Path, error));
        // A file whose size cannot be read just adds nothing to the estimate; Send checks the
        // attachments itself and reports the error.
        if (error) continue;
        // Rounds up to whole groups of three bytes, then to whole lines: 1000 bytes give 334 * 4 =
        // 1336 characters, in 18 lines with 36 bytes of CR LF, so with the part header the
        // attachment counts 1672.
        const int64_t base64 = (bytes + 2) / 3 * 4;
        size += base64 + (base64 + 75) / 76 * 2 + 300;
    }
    return size;
}

// Checks everything that can be checked locally first, so that a missing recipient, sender or
// attachment fails before a connection is made. A failed transfer raises before Done and the
// disconnect statuses are reported.
void TSmtpClient::Send(const TOutgoingMail& Mail)
{
    InitCurlOnce();
    CheckCredentialsProtected(*this);
    const std::vector<std::string> to = MailAddresses(Mail.Recipients);
    const std::vector<std::string> cc = MailAddresses(Mail.Cc);
    const std::vector<std::string> bcc = MailAddresses(Mail.Bcc);
    const std::vector<std::string> from = MailAddresses(Mail.From);
    // One recipient in any of the three fields is enough, so a mail with only Bcc addresses is
    // accepted.
    if (to.empty() && cc.empty() && bcc.empty()) throw EMailClientError(TMailStage::Transfer, "The mail has no recipient");
    // An empty envelope sender is the null sender of bounces, which servers treat apart.
    if (from.empty()) throw EMailClientError(TMailStage::Transfer, "The mail has no sender address");
    for (const TMailAttachmentFile& attachment : Mail.Attachments) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(attachment.Path, error) || access(attachment.Path.c_str(), R_OK) != 0)
            throw EMailClientError(TMailStage::Transfer, "The attachment cannot be read: " + attachment.Path);
    }

    TCurlEasy easy(Curl().EasyInit());
    if (!easy) throw EMailClientError(TMailStage::Connect, "The mail library cannot be started");
    TTransferState state;
    state.Client = this;
    state.Progress = true;
    state.ExpectedUpload = EncodedSize(Mail);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    SetCommonOptions(easy.get(), *this, state, errorBuffer);
    const std::string url =
        Format("%s://%s:%d", UseTls == TMailTlsUse::Implicit ? "smtps" : "smtp", UrlHost(Host), int(Port));
    Curl().EasySetopt(easy.get(), CURLOPT_URL, url.c_str());
    // Only the first address of From is used, here as in the "From:" header.
    const std::string envelopeFrom = "<" + (from.empty() ? std::string() : from.front()) + ">";
    Curl().EasySetopt(easy.get(), CURLOPT_MAIL_FROM, envelopeFrom.c_str());
    // libcurl keeps a pointer to this list and to the header list below instead of copying them,
    // so both have to live until EasyPerform has returned.
    TCurlSlist recipients;
    // Bcc addresses appear only here, in the envelope. No header names them, so the other
    // recipients do not see them.
    for (const auto* list : {&to, &cc, &bcc})
        for (const std::string& address : *list) AppendSlist(recipients, "<" + address + ">");
    Curl().EasySetopt(easy.get(), CURLOPT_MAIL_RCPT, recipients.get());

    TCurlSlist headers;
    AppendSlist(headers, "Date: " + MailDate());
    AppendSlist(headers, "From: " + FromHeaderValue(Mail.FromName, from.front()));
    if (!to.empty()) AppendSlist(headers, "To: " + SingleLine(Mail.Recipients));
    if (!cc.empty()) AppendSlist(headers, "Cc: " + SingleLine(Mail.Cc));
    AppendSlist(headers, "Message-ID: " + NewMessageId(from.empty() ? std::string() : from.front()));
    // SingleLine has to come first: it turns line breaks into spaces, whereas the breaks
    // EncodeHeaderText adds are intended folds.
    AppendSlist(headers, "Subject: " + EncodeHeaderText(SingleLine(Mail.Subject)));
    Curl().EasySetopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, TCurlMimeDeleter> mime(Curl().MimeInit(easy.get()));
    curl_mimepart* text = Curl().MimeAddpart(mime.get());
    Curl().MimeData(text, Mail.Body.data(), Mail.Body.size());
    Curl().MimeType(text, "text/plain; charset=utf-8");
    Curl().MimeEncoder(text, "quoted-printable");
    for (const TMailAttachmentFile& attachment : Mail.Attachments) {
        curl_mimepart* part = Curl().MimeAddpart(mime.get());
        // Can still fail after the check above, for instance when the file was removed in the
        // meantime.
        if (Curl().MimeFiledata(part, attachment.Path.c_str()) != CURLE_OK)
            throw EMailClientError(TMailStage::Transfer, "The attachment cannot be read: " + attachment.Path);
        const std::string name = SingleLine(attachment.DisplayName.empty()
                                                ? std::filesystem::path(attachment.Path).filename().string()
                                                : attachment.DisplayName);
        // Has to follow MimeFiledata, which sets the file name to the last part of the path; this
        // call replaces it with the name to show.
        Curl().MimeFilename(part, name.c_str());
        Curl().MimeType(part, "application/octet-stream");
        Curl().MimeEncoder(part, "base64");
    }
    Curl().EasySetopt(easy.get(), CURLOPT_MIMEPOST, mime.get());
    // Large reads: the attachments are encoded as they are read, and every read is scanned for
    // lines to dot-stuff.
    Curl().EasySetopt(easy.get(), CURLOPT_UPLOAD_BUFFERSIZE, 2L << 20);
    // Allows the system to join short writes into fuller packets (Nagle's algorithm), which
    // libcurl turns off by default.
    Curl().EasySetopt(easy.get(), CURLOPT_TCP_NODELAY, 0L);

    Status(TMailClientStatus::Resolving, Host);
    const CURLcode result = Curl().EasyPerform(easy.get());
    // Called before the error is raised, so each OnWorkBegin is matched by an OnWorkEnd after a
    // failure or a cancel too.
    if (state.WorkBegun && OnWorkEnd) OnWorkEnd();
    if (result != CURLE_OK) RaiseCurlError(result, state, errorBuffer, "SMTP");
    Status(TMailClientStatus::Done, {});
    Status(TMailClientStatus::Disconnecting, {});
    // Releasing the handle closes the connection, so it happens between the two disconnect
    // statuses.
    easy.reset();
    Status(TMailClientStatus::Disconnected, {});
}

// Owns the easy handle that carries the POP3 connection. It cannot be copied, since two owners
// would clean the same handle up twice.
struct TPop3Client::TSession {
    TSession() : Easy(Curl().EasyInit()) {}
    ~TSession()
    {
        if (Easy != nullptr) Curl().EasyCleanup(Easy);
    }
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;
    CURL* Easy;
    // Turns true after the first command has succeeded, which means that connecting and logging in
    // worked.
    bool Connected = false;
};

TPop3Client::TPop3Client() = default;
// Disconnect reports its statuses through OnStatus, so what that callback refers to must still
// exist when a connected client is destroyed.
TPop3Client::~TPop3Client() { Disconnect(); }

bool TPop3Client::Connected() const { return session_ && session_->Connected; }

// Runs one POP3 command on the session's handle. An empty Request leaves the choice to libcurl: an
// empty Path lists the mails, a number retrieves that mail. NoBody is for commands answered by a
// single line, such as NOOP and DELE, where libcurl must not wait for a body.
std::string TPop3Client::Command(const std::string& Path, const std::string& Request, bool NoBody, int64_t MaxBytes,
                                 bool Progress, int ToFd, int64_t* Written)
{
    if (!session_) throw EMailClientError(TMailStage::Connect, "Not connected to the POP3 server");
    CURL* easy = session_->Easy;
    TTransferState state;
    state.Client = this;
    // Taken over so that a failure in a later command counts as Transfer and not as Connect.
    state.Connected = session_->Connected;
    state.Progress = Progress;
    std::string received;
    if (ToFd >= 0) {
        state.ReceivedFd = ToFd;
    } else {
        state.Received = &received;
    }
    state.MaxBytes = MaxBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    SetCommonOptions(easy, *this, state, errorBuffer);
    // Until the session stands, a server that answers nothing is given up soon.
    Curl().EasySetopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                      session_->Connected ? TimeoutSeconds : std::min(TimeoutSeconds, GreetingTimeoutSeconds));
    const std::string url =
        Format("%s://%s:%d/%s", UseTls == TMailTlsUse::Implicit ? "pop3s" : "pop3", UrlHost(Host), int(Port), Path);
    Curl().EasySetopt(easy, CURLOPT_URL, url.c_str());
    // The handle remembers its options between commands, so nullptr is needed to clear the request
    // of the previous one; otherwise a Retrieve after a Delete would send DELE again.
    Curl().EasySetopt(easy, CURLOPT_CUSTOMREQUEST, Request.empty() ? nullptr : Request.c_str());
    Curl().EasySetopt(easy, CURLOPT_NOBODY, NoBody ? 1L : 0L);
    Curl().EasySetopt(easy, CURLOPT_WRITEFUNCTION, OnCurlWrite);
    Curl().EasySetopt(easy, CURLOPT_WRITEDATA, &state);
    const CURLcode result = Curl().EasyPerform(easy);
    if (state.WorkBegun && OnWorkEnd) OnWorkEnd();
    long newConnections = 0;
    Curl().EasyGetinfo(easy, CURLINFO_NUM_CONNECTS, &newConnections);
    if (result != CURLE_OK) {
        // A first command that fails leaves no usable session, so it is dropped. An established
        // one stays after an error, such as a refused DELE, and can take further commands.
        if (!session_->Connected) session_.reset();
        RaiseCurlError(result, state, errorBuffer, "POP3");
    }
    // The count includes only connections opened for this command. It is expected to be non-zero
    // for the first one, and means a reconnect for any later one.
    if (session_->Connected && newConnections > 0) {
        // The session's connection was lost and libcurl made a new one: the mail numbers and the
        // marked deletions of the old session no longer hold.
        session_.reset();
        throw EMailClientError(TMailStage::Transfer, "The connection to the POP3 server was lost");
    }
    session_->Connected = true;
    if (Written != nullptr) *Written = state.ReceivedBytes;
    return received;
}

// Ends an earlier session first, which also commits the deletions marked in it. InitCurlOnce comes
// before TSession, whose constructor already creates a handle.
void TPop3Client::Connect()
{
    InitCurlOnce();
    Disconnect();
    CheckCredentialsProtected(*this);
    session_ = std::make_unique<TSession>();
    if (session_->Easy == nullptr) throw EMailClientError(TMailStage::Connect, "The mail library cannot be started");
    // One connection for the whole session, however long the user takes between two commands.
    Curl().EasySetopt(session_->Easy, CURLOPT_MAXAGE_CONN, 86400L);
    // 0 sets no limit on the total age of the connection.
    Curl().EasySetopt(session_->Easy, CURLOPT_MAXLIFETIME_CONN, 0L);
    Status(TMailClientStatus::Resolving, Host);
    // libcurl connects only when a transfer runs. The NOOP makes it connect and log in now, so
    // that a wrong host or password shows up here and not in the first real command.
    Command("", "NOOP", true, 0, false);
}

int32_t TPop3Client::CheckMessages()
{
    // Runs before sizes_ is cleared, so a failed listing leaves the earlier sizes in place. The
    // answer may take up to 64 MiB.
    const std::string list = Command("", "", false, int64_t(64) << 20, false);
    sizes_.clear();
    int32_t count = 0;
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        const std::string line = Trim(list.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        // Counted before the line is parsed: a line with an unreadable size is still a mail, and
        // Size then returns 0 for it.
        ++count;
        // "<number> <size>"
        long long number = 0, size = 0;
        if (std::sscanf(line.c_str(), "%lld %lld", &number, &size) != 2 || number < 1 || number > (1 << 24) || size < 0)
            continue;
        // Entries are placed by mail number, not by line, and gaps stay 0: "1 500" and "3 700"
        // give {500, 0, 700} and a count of 2. The limit of 1 << 24 on the number above keeps a
        // senseless line from demanding a huge vector.
        if (sizes_.size() < static_cast<size_t>(number)) sizes_.resize(static_cast<size_t>(number), 0);
        sizes_[static_cast<size_t>(number - 1)] = size;
    }
    return count;
}

int64_t TPop3Client::Size(int32_t Index) const
{
    // The test for Index >= 1 has to come first, as a negative number cast to size_t would become
    // very large.
    return Index >= 1 && static_cast<size_t>(Index) <= sizes_.size() ? sizes_[static_cast<size_t>(Index - 1)] : 0;
}

std::string TPop3Client::RetrieveHeader(int32_t Index)
{
    // TOP with 0 asks for the header and no lines of the body. An answer over 1 MiB fails.
    return Command("", Format("TOP %d 0", Index), false, int64_t(1) << 20, false);
}

int64_t TPop3Client::Retrieve(int32_t Index, int Fd, int64_t MaxBytes)
{
    int64_t written = 0;
    Command(std::to_string(Index), "", false, MaxBytes, true, Fd, &written);
    const int64_t listed = Size(Index);
    // An early close is not an error to libcurl, so the listed size is the only sign of it: 4200
    // bytes of a listed 5000 fail, more than listed is accepted. With a listed size of 0, as
    // before any CheckMessages, the test never applies.
    if (written < listed) {
        // The connection closed inside the mail: nothing more can be asked on it.
        session_.reset();
        throw EMailClientError(TMailStage::Transfer,
                               Format("The mail %d was cut off: %d of its %d bytes arrived before the connection to "
                                      "the POP3 server closed",
                                      Index, written, listed));
    }
    return written;
}

void TPop3Client::Delete(int32_t Index) { Command("", Format("DELE %d", Index), true, 0, false); }

// May be called repeatedly: without a session it does nothing and reports no status.
void TPop3Client::Disconnect()
{
    if (!session_) return;
    Status(TMailClientStatus::Disconnecting, {});
    // Cleaning the handle up closes its connection with QUIT, and waits for the answer.
    session_.reset();
    Status(TMailClientStatus::Disconnected, {});
}

// Keeps the usable mechanisms in their given order and spelling. From the default list CRAM-MD5,
// LOGIN and PLAIN remain.
void SetSaslMechanisms(TMailClient& Client, const std::vector<std::string>& Mechanisms, const std::string& UserName,
                       const std::string& Password)
{
    Client.SaslMechanisms.clear();
    for (const std::string& mechanism : Mechanisms)
        if (!CurlMechanismName(mechanism).empty()) Client.SaslMechanisms.push_back(mechanism);
    // With an empty list the user name and password stay as they were, so the configure helpers
    // set them separately.
    if (Mechanisms.empty()) return;
    Client.Username = UserName;
    Client.Password = Password;
}

const std::vector<std::string>& DefaultSaslMechanisms()
{
    // ANONYMOUS and EXTERNAL are not offered: nothing in the options chooses them.
    static const std::vector<std::string> mechanisms{"CRAM-MD5", "S/KEY", "OTP", "LOGIN", "PLAIN"};
    return mechanisms;
}

TTlsHandler& CreateTlsHandler(TMailClient& Client)
{
    Client.IOHandler = TTlsHandler{Client.CaFile};
    return *Client.IOHandler;
}

namespace {

// The TLS use Security chooses; none for ByPort.
std::optional<TMailTlsUse> ChosenTlsUse(TMailSecurity Security)
{
    // A stored number that matches no enumerator also ends at nullopt and is treated like ByPort.
    switch (Security) {
    case TMailSecurity::SslTls: return TMailTlsUse::Implicit;
    case TMailSecurity::StartTls: return TMailTlsUse::Explicit;
    case TMailSecurity::None: return TMailTlsUse::None;
    case TMailSecurity::ByPort: break;
    }
    return std::nullopt;
}

}  // namespace

void ConfigureSmtp(TSmtpClient& Client, const std::string& Host, int32_t Port, bool RequiresAuth,
                   const std::string& UserName, const std::string& Password, bool UseEncryption,
                   TMailSecurity Security)
{
    Client.Host = Host;
    Client.Port = static_cast<uint16_t>(Port);
    // Login without encryption passes an empty list, which leaves the mechanism to libcurl and the
    // server.
    SetSaslMechanisms(Client, RequiresAuth && UseEncryption ? DefaultSaslMechanisms() : std::vector<std::string>{},
                      UserName, Password);
    // Clears both when no login is required, so that SendsCredentials below is false. This has to
    // precede the choice of TLS, which depends on it.
    Client.Username = RequiresAuth ? UserName : std::string();
    Client.Password = RequiresAuth ? Password : std::string();
    CreateTlsHandler(Client);
    // An explicit choice wins over the port. Otherwise, with a login, port 465 gives Implicit and
    // 587 gives Explicit; with neither login nor encryption it is WhenOffered.
    if (const std::optional<TMailTlsUse> chosen = ChosenTlsUse(Security))
        Client.UseTls = *chosen;
    else if (UseEncryption || Client.SendsCredentials())
        Client.UseTls = Client.Port == 465 ? TMailTlsUse::Implicit : TMailTlsUse::Explicit;
    else
        // A mail without login still goes encrypted where the server offers it.
        Client.UseTls = TMailTlsUse::WhenOffered;
}

void ConfigurePop3(TPop3Client& Client, const std::string& Host, int32_t Port, const std::string& UserName,
                   const std::string& Password, bool UseEncryption, TMailSecurity Security)
{
    Client.Host = Host;
    // UseEncryption decides only about the mechanism list here; the TLS use below does not depend
    // on it.
    SetSaslMechanisms(Client, UseEncryption ? DefaultSaslMechanisms() : std::vector<std::string>{}, UserName,
                      Password);
    Client.Username = UserName;
    Client.Password = Password;
    Client.Port = static_cast<uint16_t>(Port);
    CreateTlsHandler(Client);
    // Needs Client.Port to be set already. By port, 995 gives Implicit and 110 gives Explicit.
    // None is passed on as chosen, and Connect then refuses it when there is a user name.
    Client.UseTls = ChosenTlsUse(Security).value_or(Client.Port == 995 ? TMailTlsUse::Implicit : TMailTlsUse::Explicit);
}

}  // namespace orbenta
