// Feeds arbitrary bytes to the reader of received mails, as a POP3 server hands a mail over: every
// input must end in a mail read (perhaps empty), never in a crash, a leak, a hang or decoded
// attachments past the limit. Each attachment then goes to the transport package reader, as the
// receiving dialog does it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "exchange/mail/MailMessageReader.h"
#include "exchange/mail/PhotoTransport.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/rtl/Streams.h"
#include "platform/win/MessageDialog.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        // The package reader's messages come from the program's texts.
        testing_support::ActivateEnglishGlobTexts();
        return true;
    }();
    (void)quiet;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)ReadMailHeader(bytes);
    TMailReadOptions options;
    options.MaxAttachmentBytes = 1 << 16;
    TReceivedMail mail = ReadMail(bytes, options);
    int64_t total = 0;
    for (TReceivedAttachment& attachment : mail.Attachments) {
        total += static_cast<int64_t>(attachment.Bytes.size());
        TPhotoTransport transport;
        TPointerStream stream(attachment.Bytes.data(), static_cast<int64_t>(attachment.Bytes.size()));
        TTransportReadOptions read;
        read.MaxImageBytes = 1 << 16;
        read.Interactive = false;
        (void)transport.LoadFromStream(stream, read);
    }
    if (total > options.MaxAttachmentBytes) std::abort();
    return 0;
}
