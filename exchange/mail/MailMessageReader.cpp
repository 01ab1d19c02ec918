#include "exchange/mail/MailMessageReader.h"

#include <gmime/gmime.h>

#include <memory>
#include <mutex>

#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

// GMime's entries, with the two GObject calls made on its objects. GMime is loaded when the
// program first reads a mail: it brings GObject and the GnuPG libraries that the program's start
// does not need.
struct TGMimeEntries {
    decltype(&g_object_unref) ObjectUnref;
    decltype(&g_type_check_instance_is_a) TypeCheckInstanceIsA;
    decltype(&g_mime_init) Init;
    decltype(&g_mime_stream_mem_new_with_buffer) StreamMemNewWithBuffer;
    decltype(&g_mime_stream_mem_new) StreamMemNew;
    decltype(&g_mime_stream_mem_get_byte_array) StreamMemGetByteArray;
    decltype(&g_mime_parser_new_with_stream) ParserNewWithStream;
    decltype(&g_mime_parser_set_format) ParserSetFormat;
    decltype(&g_mime_parser_construct_message) ParserConstructMessage;
    decltype(&g_mime_message_get_from) MessageGetFrom;
    decltype(&g_mime_message_get_subject) MessageGetSubject;
    decltype(&g_mime_message_foreach) MessageForeach;
    decltype(&internet_address_list_to_string) InternetAddressListToString;
    decltype(&g_mime_part_get_type) PartGetType;
    decltype(&g_mime_part_get_filename) PartGetFilename;
    decltype(&g_mime_part_is_attachment) PartIsAttachment;
    decltype(&g_mime_part_get_content) PartGetContent;
    decltype(&g_mime_data_wrapper_write_to_stream) DataWrapperWriteToStream;
};

const TGMimeEntries& GMime()
{
    return SystemLibraryEntries<TGMimeEntries>(
        OB_LIBGMIME_PATH, [](const TSystemLibrary& library, TGMimeEntries& entries) {
            library.Bind(entries.ObjectUnref, "g_object_unref");
            library.Bind(entries.TypeCheckInstanceIsA, "g_type_check_instance_is_a");
            library.Bind(entries.Init, "g_mime_init");
            library.Bind(entries.StreamMemNewWithBuffer, "g_mime_stream_mem_new_with_buffer");
            library.Bind(entries.StreamMemNew, "g_mime_stream_mem_new");
            library.Bind(entries.StreamMemGetByteArray, "g_mime_stream_mem_get_byte_array");
            library.Bind(entries.ParserNewWithStream, "g_mime_parser_new_with_stream");
            library.Bind(entries.ParserSetFormat, "g_mime_parser_set_format");
            library.Bind(entries.ParserConstructMessage, "g_mime_parser_construct_message");
            library.Bind(entries.MessageGetFrom, "g_mime_message_get_from");
            library.Bind(entries.MessageGetSubject, "g_mime_message_get_subject");
            library.Bind(entries.MessageForeach, "g_mime_message_foreach");
            library.Bind(entries.InternetAddressListToString, "internet_address_list_to_string");
            library.Bind(entries.PartGetType, "g_mime_part_get_type");
            library.Bind(entries.PartGetFilename, "g_mime_part_get_filename");
            library.Bind(entries.PartIsAttachment, "g_mime_part_is_attachment");
            library.Bind(entries.PartGetContent, "g_mime_part_get_content");
            library.Bind(entries.DataWrapperWriteToStream, "g_mime_data_wrapper_write_to_stream");
        });
}

void InitGMimeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { GMime().Init(); });
}

struct TGObjectUnref {
    void operator()(gpointer Object) const
    {
        if (Object != nullptr) GMime().ObjectUnref(Object);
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
        GMime().StreamMemNewWithBuffer(Bytes.data(), Bytes.size()));
    TGObject<GMimeParser> parser(GMime().ParserNewWithStream(stream.get()));
    GMime().ParserSetFormat(parser.get(), GMIME_FORMAT_MESSAGE);
    return TGObject<GMimeMessage>(GMime().ParserConstructMessage(parser.get(), nullptr));
}

void ReadHeaderFields(GMimeMessage* Message, TReceivedMail& Mail)
{
    InternetAddressList* from = GMime().MessageGetFrom(Message);
    if (from != nullptr) {
        std::unique_ptr<char, TGFree> text(GMime().InternetAddressListToString(from, nullptr, FALSE));
        if (text) Mail.From = text.get();
    }
    const char* subject = GMime().MessageGetSubject(Message);
    if (subject != nullptr) Mail.Subject = subject;
}

struct TAttachmentWalk {
    TReceivedMail* Mail;
    int64_t Budget;
};

void CollectAttachment(GMimeObject*, GMimeObject* Part, gpointer User)
{
    auto* walk = static_cast<TAttachmentWalk*>(User);
    if (!GMime().TypeCheckInstanceIsA(reinterpret_cast<GTypeInstance*>(Part), GMime().PartGetType())) return;
    auto* part = reinterpret_cast<GMimePart*>(Part);
    const char* fileName = GMime().PartGetFilename(part);
    if (!GMime().PartIsAttachment(part) && fileName == nullptr) return;
    GMimeDataWrapper* content = GMime().PartGetContent(part);
    if (content == nullptr) return;
    TGObject<GMimeStream> decoded(GMime().StreamMemNew());
    if (GMime().DataWrapperWriteToStream(content, decoded.get()) < 0) return;
    GByteArray* bytes = GMime().StreamMemGetByteArray(reinterpret_cast<GMimeStreamMem*>(decoded.get()));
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
    GMime().MessageForeach(message.get(), CollectAttachment, &walk);
    return mail;
}

}  // namespace orbenta
