/*
 * Turns a mail, given as bytes or as an open file, into a TReceivedMail by way of GMime. Both
 * forms are wrapped in a GMime stream and parsed by ParseMailStream; ReadHeaderFields then copies
 * the sender and subject, and for a whole mail ReadMessage walks the MIME parts with
 * CollectAttachment. InitGMimeOnce has to run before the first stream is made. A mail that yields
 * no message gives an empty result, not an exception.
 */
#include "exchange/mail/MailMessageReader.h"

#include <gmime/gmime.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/rtl/Exceptions.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

// GMime's entries, with the two GObject calls made on its objects. GMime is loaded when the
// program first reads a mail: it brings GObject and the GnuPG libraries that the program's start
// does not need.
#define OB_GMIME_ENTRIES(X)                                          \
    X(ObjectUnref, g_object_unref)                                   \
    X(TypeCheckInstanceIsA, g_type_check_instance_is_a)              \
    X(Init, g_mime_init)                                             \
    X(StreamMemNewWithBuffer, g_mime_stream_mem_new_with_buffer)     \
    X(StreamFsNew, g_mime_stream_fs_new)                             \
    X(StreamMemNew, g_mime_stream_mem_new)                           \
    X(StreamMemGetByteArray, g_mime_stream_mem_get_byte_array)       \
    X(ParserNewWithStream, g_mime_parser_new_with_stream)            \
    X(ParserSetFormat, g_mime_parser_set_format)                     \
    X(ParserConstructMessage, g_mime_parser_construct_message)       \
    X(MessageGetFrom, g_mime_message_get_from)                       \
    X(MessageGetSubject, g_mime_message_get_subject)                 \
    X(MessageForeach, g_mime_message_foreach)                        \
    X(InternetAddressListToString, internet_address_list_to_string)  \
    X(PartGetType, g_mime_part_get_type)                             \
    X(PartGetFilename, g_mime_part_get_filename)                     \
    X(PartIsAttachment, g_mime_part_is_attachment)                   \
    X(PartGetContent, g_mime_part_get_content)                       \
    X(DataWrapperWriteToStream, g_mime_data_wrapper_write_to_stream)
// A further GMime call needs its own X line in the list above before it can be called through
// GMime().
OB_SYSTEM_LIBRARY(TGMimeEntries, GMime, OB_LIBGMIME_PATH, OB_GMIME_ENTRIES)

void InitGMimeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { GMime().Init(); });
}

// Drops one reference, so an object that GMime still refers to elsewhere lives on after its
// TGObject is gone.
struct TGObjectUnref {
    void operator()(gpointer Object) const
    {
        if (Object != nullptr) GMime().ObjectUnref(Object);
    }
};
template <class T>
using TGObject = std::unique_ptr<T, TGObjectUnref>;

// For plain memory that GLib allocated, such as the address text, which is no GObject and must not
// be unreferenced.
struct TGFree {
    void operator()(gpointer Memory) const { g_free(Memory); }
};

// The parser reads the stream as one message, never as an mbox. On a seekable stream it keeps the
// parts' contents in the stream (GMime's persistent streams) until they are decoded.
TGObject<GMimeMessage> ParseMailStream(GMimeStream* Stream)
{
    TGObject<GMimeParser> parser(GMime().ParserNewWithStream(Stream));
    GMime().ParserSetFormat(parser.get(), GMIME_FORMAT_MESSAGE);
    // The parser is released on return while the message stays with the caller. The result may be
    // null, which callers have to check.
    return TGObject<GMimeMessage>(GMime().ParserConstructMessage(parser.get(), nullptr));
}

TGObject<GMimeMessage> ParseMailBytes(std::string_view Bytes)
{
    InitGMimeOnce();
    // The stream copies the bytes.
    TGObject<GMimeStream> stream(GMime().StreamMemNewWithBuffer(Bytes.data(), Bytes.size()));
    return ParseMailStream(stream.get());
}

// The address list and the subject belong to the message and are not released here; the text made
// from the list is. A missing header leaves its field empty.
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
    // Bytes the attachments still to come may take, carried from one callback to the next.
    int64_t Budget;
};

void CollectAttachment(GMimeObject*, GMimeObject* Part, gpointer User)
{
    auto* walk = static_cast<TAttachmentWalk*>(User);
    // The walk also visits multiparts and embedded messages, so the type is checked before the
    // cast to GMimePart.
    if (!GMime().TypeCheckInstanceIsA(reinterpret_cast<GTypeInstance*>(Part), GMime().PartGetType())) return;
    auto* part = reinterpret_cast<GMimePart*>(Part);
    const char* fileName = GMime().PartGetFilename(part);
    // A part shown inline still counts when it names a file; a body text that is neither an
    // attachment nor named is passed over.
    if (!GMime().PartIsAttachment(part) && fileName == nullptr) return;
    GMimeDataWrapper* content = GMime().PartGetContent(part);
    if (content == nullptr) return;
    TGObject<GMimeStream> decoded(GMime().StreamMemNew());
    if (GMime().DataWrapperWriteToStream(content, decoded.get()) < 0) return;
    GByteArray* bytes = GMime().StreamMemGetByteArray(reinterpret_cast<GMimeStreamMem*>(decoded.get()));
    const int64_t size = bytes == nullptr ? 0 : static_cast<int64_t>(bytes->len);
    // A refused part uses up no budget, so smaller ones after it can still fit. With a limit of
    // 100 and parts of 60, 50 and 30 bytes, the first leaves 40, the second is refused and sets
    // the flag, and the third is kept, leaving 10.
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

namespace {

TReceivedMail ReadMessage(GMimeMessage* Message, const TMailReadOptions& Options)
{
    TReceivedMail mail;
    if (Message == nullptr) return mail;
    ReadHeaderFields(Message, mail);
    TAttachmentWalk walk{&mail, Options.MaxAttachmentBytes};
    GMime().MessageForeach(Message, CollectAttachment, &walk);
    return mail;
}

}  // namespace

TReceivedMail ReadMail(std::string_view Bytes, const TMailReadOptions& Options)
{
    // The temporary message lives until the end of this full expression, so the raw pointer holds
    // for the whole of ReadMessage.
    return ReadMessage(ParseMailBytes(Bytes).get(), Options);
}

TReceivedMail ReadMailFile(int Fd, const TMailReadOptions& Options)
{
    InitGMimeOnce();
    // The stream gets a duplicate to close, which leaves Fd open. Both share one file offset, so
    // the caller's position in the file moves as well.
    const int own = ::fcntl(Fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) throw Exception("The received mail cannot be read: " + std::string(std::strerror(errno)));
    ::lseek(own, 0, SEEK_SET);
    // The stream owns (and closes) its descriptor.
    TGObject<GMimeStream> stream(GMime().StreamFsNew(own));
    // Parts may still be read from the descriptor while ReadMessage decodes them, so message and
    // stream are both kept until it returns.
    const TGObject<GMimeMessage> message = ParseMailStream(stream.get());
    return ReadMessage(message.get(), Options);
}

}  // namespace orbenta
