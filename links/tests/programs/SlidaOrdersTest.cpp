// Slida order records: the bytes of each order, the cuts of the fields, the code page, and the
// mailboxes a record can be written to (a file that keeps what Sidexis has not read yet, a FIFO
// and a datagram socket).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "links/programs/SlidaOrders.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using namespace std::string_literals;
using testing_support::TTempFolder;

// Checks the record format in both directions. Going out, an order is filled through its setters,
// handed over to TSlidaOrders and turned into bytes by Records, WriteToStream or SaveToMailbox;
// coming in, LoadFromBuffer replaces the list with the orders it reads. A record is a two-byte
// length, low byte first, then the kind letter and the fields, each ended by a NUL, then CR LF.
// DoeOrder supplies a filled N order, BodyFields cuts a written record into fields, and Record
// builds input for the reading tests.
std::unique_ptr<TSlidaNOrder> DoeOrder(const std::string& LastName = "Doe")
{
    auto order = std::make_unique<TSlidaNOrder>();
    order->SetLastName(LastName);
    order->SetFirstName("Jo");
    order->SetBirthDate(EncodeDate(1960, 2, 1));
    order->SetPatientId("815");
    order->SetGender('M');
    order->SetSenderAddress("\\\\PC1\\Orbenta");
    order->SetReceiverAddress("\\\\PC1\\Sidexis");
    return order;
}

std::string ReadAll(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fields of a record's body, without the kind letter.
std::vector<std::string> BodyFields(const std::string& Record)
{
    std::vector<std::string> fields;
    // Four bytes go: the length in front and CR LF at the end. For N, NUL, Doe, NUL the first
    // field starts at 2, its NUL is at 5, and the next start, 6, ends the loop. Two NULs in a row
    // give an empty field, which keeps the later indexes in place.
    const std::string body = Record.substr(2, Record.size() - 4);
    size_t start = body.find('\0') + 1;
    while (start < body.size()) {
        const size_t end = body.find('\0', start);
        fields.push_back(body.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

TEST(SlidaOrdersTest, TheNewPatientOrderOfPatient815HasTheseBytes)
{
    TSlidaOrders orders;
    orders.Add(DoeOrder());
    const std::string body = "N\0Doe\0Jo\0" "01.02.1960\0" "815\0M\0\0\\\\PC1\\Orbenta\0\\\\PC1\\Sidexis\0"s;
    // Braces make a string of two characters here; parentheses would mean a count and a character.
    // The body has 55 bytes, so the length bytes are 59 and 0. A high byte of 0 is right as long
    // as the record stays below 256 bytes.
    const std::string expected = std::string{static_cast<char>(body.size() + 4), 0} + body + "\r\n";
    const std::vector<std::string> records = orders.Records(0);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(expected, records[0]);
    TMemoryStream stream;
    orders.WriteToStream(stream, 0);
    EXPECT_EQ(expected, std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())));
}

TEST(SlidaOrdersTest, NamesAreCutToTheirWidthInEveryOrderAndAddressesNever)
{
    const std::string longName(40, 'L');
    // Its 310 characters bring the N record to 385 bytes, so the length needs its high byte: 129 +
    // 256 * 1. The loop at the end of the test thereby checks both bytes.
    const std::string longAddress = "\\\\" + std::string(300, 'A') + "\\Orbenta";
    auto n = DoeOrder(longName);
    n->SetSenderAddress(longAddress);
    auto u = std::make_unique<TSlidaUOrder>();
    u->SetNewLastName(longName);
    u->SetNewBirthDate(0);
    // Comes after the setters, as it copies the values set so far; the name is then found in
    // fields 0 and 4, the empty date in 2 and 6.
    u->CopyNewToOld();
    auto a = std::make_unique<TSlidaAOrder>();
    a->SetLastName(longName);
    // The fraction of a date value is the time of day, so 0.5 is noon and field 6 reads 12:00:00.
    a->SetTime(EncodeDate(2026, 12, 28) + 0.5);
    a->SetImageNumber("0");
    TSlidaOrders orders;
    orders.Add(std::move(n));
    orders.Add(std::move(u));
    orders.Add(std::move(a));
    const std::vector<std::string> records = orders.Records(0);
    ASSERT_EQ(3u, records.size());
    const std::string cut(32, 'L');
    const auto nFields = BodyFields(records[0]);
    EXPECT_EQ(cut, nFields[0]);
    EXPECT_EQ(longAddress, nFields[6]);
    const auto uFields = BodyFields(records[1]);
    ASSERT_EQ(12u, uFields.size());
    EXPECT_EQ(cut, uFields[0]);
    EXPECT_EQ(cut, uFields[4]);
    // Birth date 0: empty in the new and the old identity; no gender letter: the default O.
    EXPECT_EQ("", uFields[2]);
    EXPECT_EQ("", uFields[6]);
    EXPECT_EQ("O", uFields[8]);
    const auto aFields = BodyFields(records[2]);
    ASSERT_EQ(10u, aFields.size());
    EXPECT_EQ(cut, aFields[0]);
    EXPECT_EQ("28.12.2026", aFields[5]);
    EXPECT_EQ("12:00:00", aFields[6]);
    EXPECT_EQ("0", aFields[9]);
    // The length field counts the whole record.
    for (const std::string& record : records)
        EXPECT_EQ(record.size(), static_cast<uint8_t>(record[0]) + 256u * static_cast<uint8_t>(record[1]));
}

TEST(SlidaOrdersTest, ValuesAreWrittenInTheGivenCodePageAndCutByItsCharacters)
{
    // Code page 850, the OEM code page of Western Europe: u-umlaut is 0x81, sharp s 0xE1.
    const std::string name = "M\xC3\xBCller-Stra\xC3\x9F" + std::string(30, 'e');
    TSlidaOrders orders;
    orders.Add(DoeOrder(name));
    const auto oem = BodyFields(orders.Records(850)[0]);
    // The name has 12 characters before the run of e, so the width of 32 leaves room for 20 of
    // them.
    EXPECT_EQ("M\x81ller-Stra\xE1" + std::string(20, 'e'), oem[0]);
    // Without a code page the program's text goes as it is, cut on a character boundary.
    const auto ansi = BodyFields(orders.Records(0)[0]);
    // In UTF-8 the same beginning takes 14 bytes, and 18 letters fill up the 32: the width counts
    // bytes here.
    EXPECT_EQ("M\xC3\xBCller-Stra\xC3\x9F" + std::string(18, 'e'), ansi[0]);
    EXPECT_EQ("M\xC3\xBCller", ConvertFromCodePage("M\x81ller", 850));
    EXPECT_EQ("text", ConvertToCodePage("text", 0));
}

TEST(SlidaOrdersTest, DatesAreReadOnlyInTheirFullForm)
{
    // 0 is also what an order without a birth date holds, so a text that cannot be read counts as
    // no date.
    EXPECT_EQ(EncodeDate(1960, 2, 1), TSlidaOrder::ParseDate("01.02.1960"));
    for (const char* bad : {"", "1.2.1960", "31.02.1960", "aa.bb.cccc", "01.02.196"})
        EXPECT_EQ(0, TSlidaOrder::ParseDate(bad)) << bad;
}

TEST(SlidaOrdersTest, AnExistingMailboxFileKeepsTheRecordsSidexisHasNotReadYet)
{
    TTempFolder temp("slida");
    const std::string mailbox = temp.PathOf("order.mbx");
    TSlidaOrders first;
    first.Add(DoeOrder("First"));
    // The file does not exist yet; it is created although the create flag is false.
    first.SaveToMailbox(mailbox, 0, false);
    TSlidaOrders second;
    second.Add(DoeOrder("Second"));
    second.SaveToMailbox(mailbox, 0, false);
    EXPECT_EQ(first.Records(0)[0] + second.Records(0)[0], ReadAll(mailbox));
    // The create flag starts the file afresh.
    second.SaveToMailbox(mailbox, 0, true);
    EXPECT_EQ(second.Records(0)[0], ReadAll(mailbox));
}

TEST(SlidaOrdersTest, AMailboxHeldBySidexisIsTriedThreeTimes)
{
    TTempFolder temp("slida");
    const std::string mailbox = temp.WriteFile("order.mbx", "");
    // A read-only descriptor is enough for an exclusive flock. holder keeps it open until the test
    // ends, so the lock lasts through the whole SaveToMailbox call.
    const TUniqueFd holder(::open(mailbox.c_str(), O_RDONLY));
    // Sidexis reading the mailbox holds its lock; the lock is on the open file, so another
    // open of the same file is refused like another program.
    ASSERT_EQ(0, ::flock(holder.Get(), LOCK_EX));
    TSlidaOrders orders;
    orders.Add(DoeOrder());
    EXPECT_THROW(orders.SaveToMailbox(mailbox, 0, false, 1), Exception);
    EXPECT_EQ("", ReadAll(mailbox));
}

TEST(SlidaOrdersTest, AFifoOrASocketMailboxGetsOneRecordPerWriteOrDatagram)
{
    TTempFolder temp("slida");
    TSlidaOrders orders;
    orders.Add(DoeOrder("One"));
    orders.Add(DoeOrder("Two"));
    const std::vector<std::string> records = orders.Records(0);

    const std::string socketPath = temp.PathOf("sidexis.sock");
    const TUniqueFd receiver(::socket(AF_UNIX, SOCK_DGRAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.c_str());
    // bind creates the socket file, so it has to come before SaveToMailbox, which is given the
    // mailbox by its path.
    ASSERT_EQ(0, ::bind(receiver.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    orders.SaveToMailbox(socketPath, 0, false);
    for (const std::string& record : records) {
        char buffer[1024];
        // Both datagrams wait in the socket's queue, so one thread can send and then receive. One
        // recv returns one datagram, which shows that the records are not joined.
        const ssize_t n = ::recv(receiver.Get(), buffer, sizeof buffer, 0);
        // A failed recv returns -1; taken as 0 it gives an empty text and a failed comparison
        // instead of a huge size.
        EXPECT_EQ(record, std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))));
    }

    const std::string fifo = temp.PathOf("sidexis.fifo");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // Without a reader the mailbox cannot be written, and the program does not hang.
    EXPECT_THROW(orders.SaveToMailbox(fifo, 0, false), Exception);
    // O_NONBLOCK lets the open return although no writer is there. The reader has to be open
    // before the write and stay open until the read, since the bytes wait in the FIFO meanwhile.
    const TUniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
    orders.SaveToMailbox(fifo, 0, false);
    char buffer[1024];
    const ssize_t n = ::read(reader.Get(), buffer, sizeof buffer);
    // A FIFO keeps no borders between writes, so one read yields both records joined.
    EXPECT_EQ(records[0] + records[1], std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))));
}

TEST(SlidaOrdersTest, ATakeXrayOrderHasItsFieldsInOrderWithTheTypeRightAligned)
{
    TSlidaXOrder x;
    x.SetOrderNum("123");
    x.SetLastName("Doe");
    x.SetFirstName("Jo");
    x.SetBirthDate(EncodeDate(1960, 2, 1));
    x.SetPatientId("815");
    x.SetGender('M');
    x.SetPregnancy('N');
    x.SetImageType("XP");
    x.SetCallingStation("PC1");
    x.SetTime(EncodeDate(2026, 12, 31) + EncodeTime(10, 20, 30, 0));
    x.SetSenderAddress("\\\\PC1\\Orbenta");
    x.SetReceiverAddress("\\\\PC1\\Sidexis");
    TSlidaOrders orders;
    orders.Add(std::make_unique<TSlidaXOrder>(x));
    // The fields are separate literals because \0 followed by 123 would be read as the octal
    // escape \012 and a 3. XP is padded to four characters, and the body has 90 bytes, so the
    // length is 94.
    const std::string body = "X\0"s "123\0"s "Doe\0"s "Jo\0"s "01.02.1960\0"s "815\0"s "M\0"s "N\0"s "  XP\0"s "\0"s
                             "PC1\0"s "31.12.2026\0"s "10:20:30\0"s "\\\\PC1\\Orbenta\0"s "\\\\PC1\\Sidexis\0"s;
    const std::string length{static_cast<char>(body.size() + 4), 0};
    EXPECT_EQ(std::vector<std::string>{length + body + "\r\n"}, orders.Records(0));
    // Describe shows the type as it was set; the padding belongs to the written field. A type read
    // from a mailbox keeps its blanks.
    EXPECT_EQ("Slida X order: Patient ID=815, ImageType=XP", x.Describe());
}

// A record as Sidexis writes it: its length, kind, fields and CR LF.
std::string Record(char Kind, const std::vector<std::string>& Fields, const std::string& End = "\r\n")
{
    std::string body(1, Kind);
    body += '\0';
    for (const std::string& field : Fields) body += field + '\0';
    body += End;
    // The length counts its own two bytes: N with the field Doe has a body of 8 bytes and a length
    // of 10, written as 0x0A 0x00.
    const size_t length = body.size() + 2;
    return std::string{static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)} + body;
}

TEST(SlidaOrdersTest, MailboxRecordsReadBackIntoTheirOrderKinds)
{
    const std::vector<std::string> image = {"Doe", "Jo", "01.02.1960", "815", "  XC", "31.12.2026", "10:20:30", "Dr",
                                            "img1.tif", "\\\\PC1\\Sidexis", "\\\\PC1\\Orbenta", "7"};
    TSlidaOrders orders;
    // The Q record in the middle has no order class; it is passed over and reading goes on with S,
    // hence two orders.
    orders.LoadFromBuffer(Record('M', image) + Record('Q', {"unknown"}) + Record('S', {"Doe", "Jo", "", "816"}), 0);
    ASSERT_EQ(2, orders.Count());
    ASSERT_EQ('M', orders.Order(0).Kind());
    const auto& m = static_cast<const TSlidaMOrder&>(orders.Order(0));
    EXPECT_EQ("815", m.PatientId());
    EXPECT_EQ("img1.tif", m.ImageFilename());
    EXPECT_EQ("7", m.ImageNumber());
    EXPECT_EQ("  XC", m.ImageType());
    EXPECT_EQ(EncodeDate(2026, 12, 31) + EncodeTime(10, 20, 30, 0), m.ImageDateTime());
    EXPECT_EQ("Slida M order: Patient ID=815, ImageType=  XC, ImageNumber=7, ImageFile=img1.tif", m.Describe());
    EXPECT_EQ("Slida S order: Patient ID=816", orders.Order(1).Describe());

    // A date or time that does not convert counts as 0.
    std::vector<std::string> undated = image;
    undated[5] = "31.13.2026";
    undated[6] = "10:2";
    orders.LoadFromBuffer(Record('M', undated), 0);
    EXPECT_EQ(0, static_cast<const TSlidaMOrder&>(orders.Order(0)).ImageDateTime());

    // Every kind the link exchanges has its class.
    for (const char kind : std::string("AIMNSTUX")) {
        // Each load replaces the orders of the one before, so the count stays 1.
        orders.LoadFromBuffer(Record(kind, {"a"}), 0);
        ASSERT_EQ(1, orders.Count()) << kind;
        EXPECT_EQ(kind, orders.Order(0).Kind());
        EXPECT_EQ("a", orders.Order(0).GetField(0));
    }
}

TEST(SlidaOrdersTest, TheReaderStopsAtTheEndAndRefusesWhatNoRecordIs)
{
    TSlidaOrders orders;
    // Without CR LF at the end the fields read so far stay.
    std::string open = Record('N', {"Doe", "Jo"}, "");
    orders.LoadFromBuffer(open, 0);
    ASSERT_EQ(1, orders.Count());
    EXPECT_EQ("Jo", orders.Order(0).GetField(1));
    // A record longer than the bytes left, and everything after a record of length 2, is not read.
    const std::string full = Record('N', {"Doe"});
    // full has 10 bytes; the second record still says 10 but has 7 left, so the first one alone is
    // kept.
    orders.LoadFromBuffer(full + full.substr(0, full.size() - 3), 0);
    EXPECT_EQ(1, orders.Count());
    orders.LoadFromBuffer(full + "\x02\x00"s + full, 0);
    EXPECT_EQ(1, orders.Count());
    orders.LoadFromBuffer("", 0);
    EXPECT_EQ(0, orders.Count());
    // Lengths 0 and 1 and a CR without LF raise.
    for (const std::string& bad : {full + "\x00\x00N"s, "\x01\x00"s + full, Record('X', {"1"}, "\rx")}) {
        try {
            orders.LoadFromBuffer(bad, 0);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(0u, std::string(e.what()).find("Error loading '")) << e.what();
        }
    }
    try {
        orders.LoadFromBuffer(Record('X', {"1"}, "\rx"), 0);
    } catch (const Exception& e) {
        // The loop above already requires this input to raise, so here the full text is compared.
        EXPECT_EQ("Error loading 'X' order from stream\r\n\r\nNo linefeed after control character", std::string(e.what()));
    }
}

TEST(SlidaOrdersTest, FieldsAreReadFromTheMailboxCodePage)
{
    TSlidaOrders orders;
    orders.LoadFromBuffer(Record('N', {"M\x81ller"}), 437);
    ASSERT_EQ(1, orders.Count());
    EXPECT_EQ(ConvertFromCodePage("M\x81ller", 437), orders.Order(0).GetField(0));
    // Rules out that both sides of the comparison above were left unconverted.
    EXPECT_NE("M\x81ller", orders.Order(0).GetField(0));
}

}  // namespace
}  // namespace orbenta
