// The reader of received mails: what it takes from mails that Python's email package wrote, and
// what it does with mails that are broken or too large.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "exchange/mail/MailFiles.h"
#include "exchange/mail/MailMessageReader.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta::mail_test {
namespace {

// The first attachment is base64, named by its Content-Disposition, and holds 5 bytes; the second
// is quoted-printable, named only by its Content-Type, and holds 3. Together they make 8 bytes,
// which the tests with a limit of 6 rely on.
const char* const TwoAttachmentsMail =
    "From: =?utf-8?q?Praxis_S=C3=BCd?= <sued@example.org>\r\n"
    "To: anna@example.org\r\n"
    "Subject: =?utf-8?b?JU9CJSBQYWtldCBmw7xyIE3DvGxsZXI=?=\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
    "\r\n"
    "--b1\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "\r\n"
    "Hallo\r\n"
    "--b1\r\n"
    "Content-Type: application/octet-stream\r\n"
    "Content-Disposition: attachment; filename=\"a.obd\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "AAECAwQ=\r\n"
    "--b1\r\n"
    "Content-Type: application/octet-stream; name=\"b.bin\"\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "=00=FFx\r\n"
    "--b1--\r\n";

TEST(MailReaderTest, SenderSubjectAndAttachmentsAreDecoded)
{
    const TReceivedMail mail = ReadMail(TwoAttachmentsMail);
    EXPECT_EQ("Praxis Süd <sued@example.org>", mail.From);
    EXPECT_EQ("%OB% Paket für Müller", mail.Subject);
    ASSERT_EQ(2u, mail.Attachments.size());
    EXPECT_EQ("a.obd", mail.Attachments[0].FileName);
    // The length is given because the first byte is NUL; without it the expected string would end
    // there and be empty.
    EXPECT_EQ(std::string("\0\1\2\3\4", 5), mail.Attachments[0].Bytes);
    EXPECT_EQ("b.bin", mail.Attachments[1].FileName);
    EXPECT_EQ(std::string("\0\xffx", 3), mail.Attachments[1].Bytes);
    EXPECT_FALSE(mail.AttachmentsTooLarge);

    const TReceivedMail header = ReadMailHeader(TwoAttachmentsMail);
    EXPECT_EQ(mail.Subject, header.Subject);
    EXPECT_TRUE(header.Attachments.empty());
}

// A received mail is read from the unnamed file it was written to, whatever the file's position,
// as from memory; the file stays open for its owner.
TEST(MailReaderTest, AMailInAFileReadsAsInMemory)
{
    const TUniqueFd file = NewUnnamedMailFile();
    const std::string mail = TwoAttachmentsMail;
    ASSERT_EQ(0, WriteAllBytes(file.Get(), mail.data(), mail.size()));
    TMailReadOptions options;
    options.MaxAttachmentBytes = 6;
    // After writing, the descriptor stands at the end of the mail, so the first pass shows that
    // reading does not begin at the current position; the second starts from wherever the first
    // left it.
    for (int twice = 0; twice < 2; ++twice) {
        const TReceivedMail read = ReadMailFile(file.Get(), options);
        EXPECT_EQ("%OB% Paket für Müller", read.Subject);
        ASSERT_EQ(1u, read.Attachments.size());
        EXPECT_EQ(std::string("\0\1\2\3\4", 5), read.Attachments[0].Bytes);
        EXPECT_TRUE(read.AttachmentsTooLarge);
    }
    EXPECT_NE(-1, ::fcntl(file.Get(), F_GETFD)) << "the caller's descriptor is still open";
}

TEST(MailReaderTest, AttachmentsOverTheLimitAreLeftOutAndSaidSo)
{
    TMailReadOptions options;
    // The limit covers the sum of the attachments, not each one: the second's 3 bytes would fit
    // into 6 alone, but 5 + 3 = 8 do not.
    options.MaxAttachmentBytes = 6;
    const TReceivedMail mail = ReadMail(TwoAttachmentsMail, options);
    ASSERT_EQ(1u, mail.Attachments.size()) << "the first fits, the second would pass the limit";
    EXPECT_EQ("a.obd", mail.Attachments[0].FileName);
    EXPECT_TRUE(mail.AttachmentsTooLarge);
}

TEST(MailReaderTest, BrokenMailsGiveWhatTheyHoldAndNoAttachment)
{
    // The cases are no bytes, text without a header, a multipart body cut off after its opening
    // boundary, and a subject whose base64 is invalid. Only the absence of attachments is checked;
    // what becomes of the broken subject is left open.
    for (const char* bytes : {"", "no header at all", "Subject: cut\r\nContent-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\n",
                              "Subject: =?utf-8?b?!!!?=\r\n\r\n"}) {
        SCOPED_TRACE(bytes);
        const TReceivedMail mail = ReadMail(bytes);
        EXPECT_TRUE(mail.Attachments.empty());
    }
}

}  // namespace
}  // namespace orbenta::mail_test
