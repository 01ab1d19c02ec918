#include "exchange/mail/MailMessageReader.h"

#include <gmime/gmime.h>

#include <memory>
#include <mutex>

namespace orbenta {

namespace {

void InitGMimeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

struct TGObjectUnref {
    void operator()(gpointer Object) const
    {
        if (Object != nullptr) g_object_unref(Object);
    }
};
template <class T>
using TGObject = std::unique_ptr<T, TGObjectUnref>;

struct TGFree {
    void operator()(gpointer Memory) const { g_free(Memory); }
};

TGObject<GMimeMessage> ParseMailBytes(std::string_view Bytes)
{
    InitGMimeOnce();
    // The stream copies the bytes; the parser reads them as one message, never as an mbox.
    TGObject<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(Bytes.data(), Bytes.size()));
    TGObject<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    return TGObject<GMimeMessage>(g_mime_parser_construct_message(parser.get(), nullptr));
}

void ReadHeaderFields(GMimeMessage* Message, TReceivedMail& Mail)
{
    InternetAddressList* from = g_mime_message_get_from(Message);
    if (from != nullptr) {
        std::unique_ptr<char, TGFree> text(internet_address_list_to_string(from, nullptr, FALSE));
        if (text) Mail.From = text.get();
    }
    const char* subject = g_mime_message_get_subject(Message);
    if (subject != nullptr) Mail.Subject = subject;
}

struct TAttachmentWalk {
    TReceivedMail* Mail;
    int64_t Budget;
};

void CollectAttachment(GMimeObject*, GMimeObject* Part, gpointer User)
{
    auto* walk = static_cast<TAttachmentWalk*>(User);
    if (!GMIME_IS_PART(Part)) return;
    GMimePart* part = GMIME_PART(Part);
    const char* fileName = g_mime_part_get_filename(part);
    if (!g_mime_part_is_attachment(part) && fileName == nullptr) return;
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content == nullptr) return;
    TGObject<GMimeStream> decoded(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(content, decoded.get()) < 0) return;
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(decoded.get()));
    const int64_t size = bytes == nullptr ? 0 : static_cast<int64_t>(bytes->len);
    if (size > walk->Budget) {
        walk->Mail->AttachmentsTooLarge = true;
        return;
    }
    walk->Budget -= size;
    TReceivedAttachment attachment;
    attachment.FileName = fileName == nullptr ? "" : fileName;
    if (size > 0) attachment.Bytes.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
    walk->Mail->Attachments.push_back(std::move(attachment));
}

}  // namespace

TReceivedMail ReadMailHeader(std::string_view Bytes)
{
    TReceivedMail mail;
    const TGObject<GMimeMessage> message = ParseMailBytes(Bytes);
    if (message) ReadHeaderFields(message.get(), mail);
    return mail;
}

TReceivedMail ReadMail(std::string_view Bytes, const TMailReadOptions& Options)
{
    TReceivedMail mail;
    const TGObject<GMimeMessage> message = ParseMailBytes(Bytes);
    if (!message) return mail;
    ReadHeaderFields(message.get(), mail);
    TAttachmentWalk walk{&mail, Options.MaxAttachmentBytes};
    g_mime_message_foreach(message.get(), CollectAttachment, &walk);
    return mail;
}

}  // namespace orbenta
