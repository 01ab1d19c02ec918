// Reads mails as the POP3 server hands them over (RFC 5322 with MIME): the sender, the subject and
// the attachments, decoded. Mails come from anyone, so the reader trusts nothing in them: parsing
// is GMime's, and the decoded attachments of one mail may not exceed MaxAttachmentBytes (larger
// ones are refused, not cut). One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbenta {

struct TReceivedAttachment {
    std::string FileName;
    std::string Bytes;
};

struct TReceivedMail {
    // The sender's address list as text, the subject decoded to UTF-8.
    std::string From;
    std::string Subject;
    std::vector<TReceivedAttachment> Attachments;
    // Attachments left out because the mail's decoded attachments would exceed the limit.
    bool AttachmentsTooLarge = false;
};

struct TMailReadOptions {
    int64_t MaxAttachmentBytes = int64_t(1) << 31;
};

// The sender and subject of a mail's header (or of a whole mail; attachments are not read).
TReceivedMail ReadMailHeader(std::string_view Bytes);
// The whole mail: every MIME part that is an attachment or names a file, decoded.
TReceivedMail ReadMail(std::string_view Bytes, const TMailReadOptions& Options = {});
// The same for a mail in the file Fd (read from its start, left open): the mail is read from the
// file as its parts are decoded, never whole into memory. Raises when the file cannot be read.
TReceivedMail ReadMailFile(int Fd, const TMailReadOptions& Options = {});

}  // namespace orbenta
