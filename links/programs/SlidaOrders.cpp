/*
 * Turns patient and image data into Slida records, reads such records back and delivers them to a
 * mailbox. Each order kind lists its fields in its constructor; setters store texts by position,
 * and Body joins list and values into the record's content. TSlidaOrders owns the orders, frames
 * each body with a length and a line end, and writes the result to a stream, socket, pipe or file;
 * LoadFromBuffer goes the other way. The field order in a constructor is therefore the wire
 * format, and the positions in getters must match it.
 */
#include "links/programs/SlidaOrders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "foundation/util/LogCategories.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UniqueFd.h"

namespace orbenta {

namespace {

[[noreturn]] void RaiseMailboxError(const std::string& Mailbox, int Error)
{
    throw Exception("Cannot write to mailslot '" + Mailbox + "': " + SysErrorMessage(Error));
}

// write may take only part of the bytes, so the loop goes on from done. An interrupted call is
// repeated; a return of 0 sets no errno and is reported as EIO, so the loop cannot spin. After a
// failure midway, the bytes already written stay in the mailbox.
void WriteAll(int Fd, const std::string& Bytes, const std::string& Mailbox)
{
    size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t n = ::write(Fd, Bytes.data() + done, Bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) RaiseMailboxError(Mailbox, n < 0 ? errno : EIO);
        done += static_cast<size_t>(n);
    }
}

void SendDatagrams(const std::string& Mailbox, const std::vector<std::string>& Records)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy below includes the final zero byte, so a name as long as the array is already too
    // long.
    if (Mailbox.size() >= sizeof(address.sun_path)) RaiseMailboxError(Mailbox, ENAMETOOLONG);
    std::memcpy(address.sun_path, Mailbox.c_str(), Mailbox.size() + 1);
    const TUniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) RaiseMailboxError(Mailbox, errno);
    // One datagram per record keeps the record borders for the receiver. On a failure the records
    // before it have already been sent.
    for (const std::string& record : Records)
        if (::sendto(socket.Get(), record.data(), record.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                     sizeof(address)) != static_cast<ssize_t>(record.size()))
            RaiseMailboxError(Mailbox, errno);
}

// Two bytes, little-endian.
std::string LengthBytes(size_t Length)
{
    // A length of 300 is 0x012C and gives the bytes 2C 01. Higher bits are lost, which is why
    // Records checks the size first.
    return {static_cast<char>(Length & 0xFF), static_cast<char>((Length >> 8) & 0xFF)};
}

// Code page 0 means no conversion, so the text keeps the program's ANSI code page and that one
// decides.
bool IsUtf8CodePage(int32_t CodePage) { return CodePage == 0 ? AnsiCodePage() == CodePageUtf8 : CodePage == CodePageUtf8; }

}  // namespace

void TSidexisFieldDefs::AddField(const std::string& Name, int32_t Type, const std::string& Default, int32_t Width)
{
    fields_.push_back({Name, Type, Width, Default});
}

// UTF-8 is the middle step between the two code pages. An exception and an empty result both count
// as failure; the original text is then kept, so a name may be sent with wrong letters but is not
// lost.
std::string ConvertToCodePage(const std::string& Text, int32_t CodePage)
{
    if (CodePage == 0 || Text.empty()) return Text;
    try {
        const std::string converted = Utf8ToCodePage(AnsiToUtf8(Text), CodePage);
        if (!converted.empty()) return converted;
    } catch (const std::exception&) {
    }
    LogLink(Format("Converting to codepage %d failed", CodePage), llInfo);
    return Text;
}

std::string ConvertFromCodePage(const std::string& Text, int32_t CodePage)
{
    if (CodePage == 0 || Text.empty()) return Text;
    try {
        const std::string converted = Utf8ToAnsi(CodePageToUtf8(Text, CodePage));
        if (!converted.empty()) return converted;
    } catch (const std::exception&) {
    }
    LogLink(Format("Conversion from codepage %d failed", CodePage), llInfo);
    return Text;
}

// A position without a value reads as empty. This is normal, since values_ grows only as far as
// something was stored.
std::string TSlidaOrder::GetField(int Position) const
{
    return Position >= 0 && static_cast<size_t>(Position) < values_.size() ? values_[static_cast<size_t>(Position)]
                                                                            : std::string();
}

void TSlidaOrder::SetField(int Position, const std::string& Value)
{
    if (values_.size() <= static_cast<size_t>(Position)) values_.resize(static_cast<size_t>(Position) + 1);
    values_[static_cast<size_t>(Position)] = Value;
}

void TSlidaOrder::SetDateField(int Position, TDateTime Value)
{
    SetField(Position, Value == 0 ? std::string() : FormatDateTime("dd'.'mm'.'yyyy", Value));
}

// Here nn is the minutes, and the quotes keep the colons literal. Exactly 0 counts as unset; a
// full timestamp at midnight is not 0, as it includes the date.
void TSlidaOrder::SetTimeField(int Position, TDateTime Value)
{
    SetField(Position, Value == 0 ? std::string() : FormatDateTime("hh':'nn':'ss", Value));
}

void TSlidaOrder::SetCharField(int Position, char Value) { SetField(Position, Value == 0 ? "" : std::string(1, Value)); }

// Writes the kind letter and a zero byte, then each defined field with a zero byte behind it.
// Empty fields are written too, because fields are told apart by position alone: an N order for
// Smith begins N, 0, Smith, 0.
std::string TSlidaOrder::Body(int32_t CodePage) const
{
    std::string body(1, kind_);
    body += '\0';
    for (int i = 0; i < fields_.Count(); ++i) {
        const TSidexisFieldDef& def = fields_.Field(i);
        std::string value = GetField(i);
        // The default goes in before the conversion, so it is cut and padded like a set value. A
        // lone zero byte counts as empty; written out, it would shift the later fields.
        if (value.empty() || value == std::string(1, '\0')) value = def.DefaultValue;
        value = ConvertToCodePage(value, CodePage);
        // The cut follows the conversion because Width counts bytes as written. In UTF-8 a plain
        // byte cut could split a character, hence TruncateUtf8.
        if (def.Type == sftText && def.Width > 0 && value.size() > static_cast<size_t>(def.Width))
            value = IsUtf8CodePage(CodePage) ? TruncateUtf8(value, static_cast<size_t>(def.Width))
                                             : value.substr(0, static_cast<size_t>(def.Width));
        if (def.Type == sftRight && value.size() > static_cast<size_t>(def.Width))
            value = value.substr(0, static_cast<size_t>(def.Width));
        // "42" at width 6 becomes four spaces and 42. The cut above must come first, or the
        // subtraction would wrap around for longer values.
        if (def.Type == sftRight) value.insert(0, static_cast<size_t>(def.Width) - value.size(), ' ');
        // A letter that needs several bytes in the target code page does not fit this field and is
        // left out.
        if (def.Type == sftChar && value.size() > 1) value.clear();
        body += value;
        body += '\0';
    }
    return body;
}

// Reads dd.mm.yyyy by position: "03.07.1985" gives day 3, month 7, year 1985. The separators are
// not checked and text after the tenth character is ignored. Short text, non-digits and impossible
// dates give 0, which SetDateField stores as empty.
TDateTime TSlidaOrder::ParseDate(const std::string& Text)
{
    if (Text.size() < 10) return 0;
    auto number = [&](size_t From, size_t Count) {
        int value = 0;
        for (size_t i = From; i < From + Count; ++i) {
            if (Text[i] < '0' || Text[i] > '9') return -1;
            value = value * 10 + (Text[i] - '0');
        }
        return value;
    };
    const int day = number(0, 2), month = number(3, 2), year = number(6, 4);
    TDateTime result = 0;
    if (day < 0 || month < 0 || year < 0 ||
        !TryEncodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day), result))
        return 0;
    return result;
}

// Takes the digits at 0, 3 and 6 of hh:mm:ss. A result of 0 can mean midnight as well as
// unreadable text.
TDateTime TSlidaOrder::ParseTime(const std::string& Text)
{
    if (Text.size() < 8) return 0;
    auto number = [&](size_t From) {
        if (Text[From] < '0' || Text[From] > '9' || Text[From + 1] < '0' || Text[From + 1] > '9') return -1;
        return (Text[From] - '0') * 10 + (Text[From + 1] - '0');
    };
    const int hours = number(0), minutes = number(3), seconds = number(6);
    TDateTime result = 0;
    if (hours < 0 || minutes < 0 || seconds < 0 ||
        !TryEncodeTime(static_cast<uint16_t>(hours), static_cast<uint16_t>(minutes), static_cast<uint16_t>(seconds), 0,
                       result))
        return 0;
    return result;
}

// The letters match those the constructors pass on. A kind without a case here is skipped by
// LoadFromBuffer.
std::unique_ptr<TSlidaOrder> TSlidaOrder::CreateOfKind(char Kind)
{
    switch (Kind) {
    case 'A': return std::make_unique<TSlidaAOrder>();
    case 'I': return std::make_unique<TSlidaIOrder>();
    case 'M': return std::make_unique<TSlidaMOrder>();
    case 'N': return std::make_unique<TSlidaNOrder>();
    case 'S': return std::make_unique<TSlidaSOrder>();
    case 'T': return std::make_unique<TSlidaTOrder>();
    case 'U': return std::make_unique<TSlidaUOrder>();
    case 'X': return std::make_unique<TSlidaXOrder>();
    default: return nullptr;
    }
}

// The patient ID is the fourth field and so position 3, where Describe reads it. A field inserted
// before it would shift the later positions.
TSlidaNOrder::TSlidaNOrder() : TSlidaOrder('N')
{
    fields_.AddLastName();
    fields_.AddFirstName();
    fields_.AddBirthDate();
    fields_.AddPatientId();
    fields_.AddGender();
    fields_.AddDentist();
    fields_.AddSenderAddress();
    fields_.AddReceiverAddress();
}

std::string TSlidaNOrder::Describe() const { return "Slida N order: Patient ID=" + GetField(3); }

// Old data take positions 0 to 3 and new data 4 to 7, in the same order; CopyNewToOld and Describe
// rely on this.
TSlidaUOrder::TSlidaUOrder() : TSlidaOrder('U')
{
    fields_.AddLastName("OldLastName");
    fields_.AddFirstName("OldFirstName");
    fields_.AddBirthDate("OldBirthDate");
    fields_.AddPatientId("OldPatientID");
    fields_.AddLastName("NewLastName");
    fields_.AddFirstName("NewFirstName");
    fields_.AddBirthDate("NewBirthDate");
    fields_.AddPatientId("NewPatientID");
    fields_.AddGender();
    fields_.AddDentist();
    fields_.AddSenderAddress();
    fields_.AddReceiverAddress();
}

std::string TSlidaUOrder::Describe() const { return "Slida U order: New Patient ID=" + GetField(7); }

void TSlidaUOrder::CopyNewToOld()
{
    SetOldLastName(GetField(4));
    SetOldFirstName(GetField(5));
    // The setter takes a date, not text, so the stored text is parsed again; an empty one becomes
    // 0, the value for no date.
    SetOldBirthDate(ParseDate(GetField(6)));
    SetOldPatientId(GetField(7));
}

TSlidaAOrder::TSlidaAOrder() : TSlidaOrder('A')
{
    fields_.AddLastName();
    fields_.AddFirstName();
    fields_.AddBirthDate();
    fields_.AddPatientId();
    fields_.AddCallingStation();
    fields_.AddCallDateTime();
    fields_.AddSenderAddress();
    fields_.AddReceiverAddress();
    fields_.AddImageNumber();
}

std::string TSlidaAOrder::Describe() const { return "Slida A order: Patient ID=" + GetField(3); }

TSlidaSOrder::TSlidaSOrder() : TSlidaOrder('S')
{
    fields_.AddLastName();
    fields_.AddFirstName();
    fields_.AddBirthDate();
    fields_.AddPatientId();
    fields_.AddCallingStation();
    fields_.AddCallDateTime();
    fields_.AddSenderAddress();
    fields_.AddReceiverAddress();
}

std::string TSlidaSOrder::Describe() const { return Format("Slida S order: Patient ID=%s", PatientId()); }

// The order number comes first, which moves the patient ID to position 4.
TSlidaXOrder::TSlidaXOrder() : TSlidaOrder('X')
{
    fields_.AddOrderNum();
    fields_.AddLastName();
    fields_.AddFirstName();
    fields_.AddBirthDate();
    fields_.AddPatientId();
    fields_.AddGender();
    fields_.AddPregnancy();
    fields_.AddImageType();
    fields_.AddImageNotes();
    fields_.AddCallingStation();
    fields_.AddCallDateTime();
    fields_.AddSenderAddress();
    fields_.AddReceiverAddress();
}

std::string TSlidaXOrder::Describe() const
{
    return Format("Slida X order: Patient ID=%s, ImageType=%s", PatientId(), ImageType());
}

TSlidaTOrder::TSlidaTOrder() : TSlidaOrder('T')
{
    fields_.AddOrderNum();
    fields_.AddLastName();
    fields_.AddFirstName();
    fields_.AddBirthDate();
    fields_.AddPatientId();
    fields_.AddGender();
    fields_.AddPregnancy();
    fields_.AddImageType();
    fields_.AddImageDateTime();
    fields_.AddPersonInCharge();
    fields_.AddImageNotes();
    fields_.AddDiagnosis();
    fields_.AddRadiation();
    fields_.AddSenderAddress();
    fields_.AddReceiverAddress();
}

std::string TSlidaTOrder::Describe() const
{
    return Format("Slida T order: Patient ID=%s, ImageType=%s, OrderNum=%s", PatientId(), ImageType(), OrderNum());
}

TSlidaIOrder::TSlidaIOrder() : TSlidaOrder('I')
{
    fields_.AddLastName();
    fields_.AddFirstName();
    fields_.AddBirthDate();
    fields_.AddPatientId();
    fields_.AddImageNumber();
    fields_.AddImageType();
    fields_.AddImageDateTime();
    fields_.AddPersonInCharge();
    fields_.AddImageNotes();
    fields_.AddDiagnosis();
    fields_.AddRadiation();
    fields_.AddSenderAddress();
    fields_.AddReceiverAddress();
}

std::string TSlidaIOrder::Describe() const
{
    return Format("Slida I order: Patient ID=%s, ImageType=%s, ImageNumber=%s", PatientId(), ImageType(),
                  ImageNumber());
}

// The image's date and time take two positions, 5 and 6, which ImageDateTime reads. The image
// number stands behind the addresses, as in the A order.
TSlidaMOrder::TSlidaMOrder() : TSlidaOrder('M')
{
    fields_.AddLastName();
    fields_.AddFirstName();
    fields_.AddBirthDate();
    fields_.AddPatientId();
    fields_.AddImageType();
    fields_.AddImageDateTime();
    fields_.AddPersonInCharge();
    fields_.AddImageFilename();
    fields_.AddSenderAddress();
    fields_.AddReceiverAddress();
    fields_.AddImageNumber();
}

std::string TSlidaMOrder::Describe() const
{
    return Format("Slida M order: Patient ID=%s, ImageType=%s, ImageNumber=%s, ImageFile=%s", PatientId(), ImageType(),
                  ImageNumber(), ImageFilename());
}

// A TDateTime holds days in its whole part and the time of day in its fraction, so the sum is the
// full moment.
TDateTime TSlidaMOrder::ImageDateTime() const { return ParseDate(GetField(5)) + ParseTime(GetField(6)); }

// The reference stays valid while more orders are added, since the vector moves just the pointers.
// Order must not be null.
TSlidaOrder& TSlidaOrders::Add(std::unique_ptr<TSlidaOrder> Order)
{
    orders_.push_back(std::move(Order));
    return *orders_.back();
}

std::vector<std::string> TSlidaOrders::Records(int32_t CodePage) const
{
    std::vector<std::string> records;
    for (const auto& order : orders_) {
        const std::string body = order->Body(CodePage);
        // The length field has 16 bits; the cut fields keep a record far below that, but the
        // addresses are not cut.
        if (body.size() + 4 > 0xFFFF) throw Exception("Slida order too long: " + order->Describe());
        // The length counts itself, the body and the line end: a body of 50 bytes gives 54, the
        // full size of the record.
        records.push_back(LengthBytes(body.size() + 4) + body + "\r\n");
    }
    return records;
}

// Replaces the current orders. A cut-off last record or a length of 2 ends the loading without an
// error, and the orders before it are kept; unknown kinds are skipped. A length below 2 or a
// carriage return without linefeed raises, with the orders added so far still in the list.
void TSlidaOrders::LoadFromBuffer(std::string_view Data, int32_t CodePage)
{
    orders_.clear();
    size_t at = 0;
    while (Data.size() - at >= 2) {
        const size_t length = static_cast<uint8_t>(Data[at]) | (static_cast<size_t>(static_cast<uint8_t>(Data[at + 1])) << 8);
        at += 2;
        if (length < 2) {
            const char kind = Data.size() > at ? Data[at] : '?';
            throw Exception(Format("Error loading '%s' order from stream\r\n\r\n", std::string(1, kind)) +
                            Format("Invalid record length %d", static_cast<int>(length)));
        }
        if (Data.size() - at < length - 2) break;
        if (length == 2) break;
        const std::string_view record = Data.substr(at, length - 2);
        at += length - 2;
        if (record.size() < 2) continue;
        const char kind = record[0];
        std::unique_ptr<TSlidaOrder> order = TSlidaOrder::CreateOfKind(kind);
        if (!order) continue;
        TSlidaOrder& added = Add(std::move(order));
        try {
            std::string field;
            // Starts behind the kind letter and its zero byte. A field is stored when its zero
            // byte arrives, so empty fields keep their position and text without a closing zero
            // byte is dropped.
            for (size_t i = 2; i < record.size(); ++i) {
                const char c = record[i];
                if (c == '\0') {
                    added.AppendValue(ConvertFromCodePage(field, CodePage));
                    field.clear();
                } else if (c == '\r') {
                    if (i + 1 >= record.size() || record[i + 1] != '\n')
                        throw Exception("No linefeed after control character");
                    break;
                } else {
                    field.push_back(c);
                }
            }
        } catch (const std::exception& e) {
            throw Exception(Format("Error loading '%s' order from stream\r\n\r\n", std::string(1, kind)) + e.what());
        }
    }
}

// Writes the same bytes as Records in three pieces: a 54-byte record goes out as 2, 50 and 2.
void TSlidaOrders::WriteToStream(TStream& Stream, int32_t CodePage) const
{
    for (const std::string& record : Records(CodePage)) {
        Stream.WriteBuffer(record.data(), 2);
        Stream.WriteBuffer(record.data() + 2, static_cast<int64_t>(record.size()) - 4);
        Stream.WriteBuffer(record.data() + record.size() - 2, 2);
    }
}

void TSlidaOrders::SaveToMailbox(const std::string& Mailbox, int32_t CodePage, bool Create, int32_t RetryPauseMs) const
{
    LogDevice(Format("Saving to mailslot '%s'", Mailbox), llInfo);
    // Built before the mailbox is opened, so an order that is too long raises while an existing
    // file is still untouched.
    const std::vector<std::string> records = Records(CodePage);
    struct stat info {};
    const bool exists = ::stat(Mailbox.c_str(), &info) == 0;
    if (exists && S_ISSOCK(info.st_mode)) {
        SendDatagrams(Mailbox, records);
        return;
    }
    if (exists && S_ISFIFO(info.st_mode)) {
        // Without a reader the open fails at once (ENXIO) rather than blocking the program.
        const TUniqueFd fifo(::open(Mailbox.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (!fifo.Valid()) RaiseMailboxError(Mailbox, errno);
        // The pipe is non-blocking for writes too: when it is full, the write fails and the save
        // raises.
        for (const std::string& record : records) WriteAll(fifo.Get(), record, Mailbox);
        return;
    }
    const bool replace = Create || !exists;
    // A missing mailbox is created even when Create is false. O_APPEND puts each write at the
    // current end of the file; O_NOFOLLOW makes the open fail when the last part of the path is a
    // symbolic link.
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (replace ? O_CREAT | O_TRUNC : O_APPEND);
    TUniqueFd file(::open(Mailbox.c_str(), flags, 0644));
    if (!file.Valid()) RaiseMailboxError(Mailbox, errno);
    if (!replace) {
        // Sidexis holds the mailbox while it reads it: try three times before giving up.
        for (int attempt = 1;; ++attempt) {
            if (::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) break;
            const int error = errno;
            // The third failure raises, so there are at most two pauses: with a RetryPauseMs of
            // 500, about one second. The lock ends when the file is closed on leaving the method.
            if (attempt == 3) RaiseMailboxError(Mailbox, error);
            std::this_thread::sleep_for(std::chrono::milliseconds(RetryPauseMs));
        }
    }
    for (const std::string& record : records) WriteAll(file.Get(), record, Mailbox);
}

}  // namespace orbenta
