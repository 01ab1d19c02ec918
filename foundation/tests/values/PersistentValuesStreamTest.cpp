// Typed persistent values on a connection: the framing, the expected-kind checks, and a list sent
// as header plus members arriving exactly as the list sent whole, over a real socket pair.
#include "foundation/values/PersistentValuesStream.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/values/PersistentValues.h"
#include "foundation/tests/PersistentStreamTestUtil.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_values::Bytes;
using testing_values::ConnectionStream;

// One end of a socket, behaving as the protocol's connection stream does: a read waits until all
// bytes asked for have arrived or raises the connection's error, the size is unknown and the
// stream cannot seek. Records what it has read, so tests can compare the bytes of two messages.
class TSocketStream final : public TStream {
public:
    // Takes over the descriptor and closes it on destruction. The optional flag must outlive the
    // stream, as the destructor writes to it.
    explicit TSocketStream(int fd, bool* destroyed = nullptr) : fd_(fd), destroyed_(destroyed) {}
    ~TSocketStream() override
    {
        ::close(fd_);
        if (destroyed_) *destroyed_ = true;
    }

    int64_t Read(void* buffer, int64_t count) override
    {
        auto* bytes = static_cast<uint8_t*>(buffer);
        int64_t done = 0;
        // A socket may deliver any part of what was asked for, so the loop collects pieces until
        // count bytes are there. A request for 0 bytes returns without touching the socket.
        while (done < count) {
            pollfd ready{fd_, POLLIN, 0};
            // The limit of 20 seconds applies to each wait, not to the whole read; it turns a
            // stuck peer into a failed test instead of a hang.
            const int polled = ::poll(&ready, 1, 20000);
            // A signal interrupting the wait is no failure of the connection, so the wait is
            // simply repeated.
            if (polled < 0 && errno == EINTR) continue;
            if (polled == 0) throw Exception("Timeout waiting for data from socket");
            const ssize_t n = ::recv(fd_, bytes + done, size_t(count - done), 0);
            if (n < 0 && errno == EINTR) continue;
            // A result of 0 means the peer has closed its end, a negative one a socket error; both
            // give the same message.
            if (n <= 0) throw Exception("Aborted reading data from socket");
            done += n;
        }
        // Recorded after the full amount has arrived, so bytes of a read that failed halfway do
        // not appear here.
        Received.insert(Received.end(), bytes, bytes + count);
        return count;
    }
    int64_t Write(const void* buffer, int64_t count) override
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        int64_t done = 0;
        while (done < count) {
            // MSG_NOSIGNAL makes writing to a closed peer return an error; otherwise SIGPIPE would
            // by default end the whole test process.
            const ssize_t n = ::send(fd_, bytes + done, size_t(count - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            // A failed send is reported as a short count and not as an exception, leaving it to
            // the caller to notice that less than count was written.
            if (n <= 0) return done;
            done += n;
        }
        return done;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { throw EStreamError("TIOHandlerStream.Seek not implemented"); }
    // The answer for an unknown size: code that reads from here cannot use it to find out how much
    // is left.
    int64_t Size() override { return -1; }
    void SetSize(int64_t) override { throw EStreamError("TIOHandlerStream.SetSize not implemented"); }

    std::vector<uint8_t> Received;

private:
    int fd_;
    bool* destroyed_;
};

struct SocketPair {
    // EXPECT is used since the fatal ASSERT macros return from the function, which a constructor
    // does not allow. The struct closes nothing: each end belongs to the stream or the test that
    // takes it.
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
    int fds[2] = {-1, -1};
};

std::unique_ptr<TPersistentValuesStream> Over(const std::vector<uint8_t>& bytes)
{
    // Reads from a fixed byte sequence and collects what is written. The 100 is the protocol
    // version that the stream reports back.
    return std::make_unique<TPersistentValuesStream>(std::make_unique<ConnectionStream>(bytes), 100);
}

std::vector<uint8_t> Written(TPersistentValuesStream& pvs)
{
    // The cast is valid for streams made by Over, whose inner stream is a ConnectionStream; a
    // socket stream must not be passed.
    return static_cast<ConnectionStream&>(pvs.Stream()).written();
}

// The parameters of a call: a few kinds, a nested list, and a block larger than a socket's buffer
// so that writer and reader must take turns.
IntfPtr<IPersistentValues> CallParameters()
{
    IntfPtr<IPersistentValues> list = PvFactory().CreateValues("Params");
    list->AddString("Method", "GetImage");
    list->AddInteger("Id", 4711);
    IntfPtr<IPersistentValues> nested = list->AddValues("Filter");
    nested->AddDouble("Gamma", 1.25);
    nested->AddStringItem("item");
    std::vector<uint8_t> big(300000);
    // The pattern wraps at 256, so lost or shifted bytes show up. The last one is 299999 * 7 =
    // 2099993, which leaves 25.
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, big.size());
    // A moveable block has no fixed address; it must be locked to get a pointer and unlocked again
    // after the copy.
    std::memcpy(GlobalLock(block), big.data(), big.size());
    GlobalUnlock(block);
    list->AddHandle("Blob", block, int32_t(big.size()));
    return list;
}

TEST(PersistentValuesStream, HeaderPlusMembersEqualsWholeListOverASocketPair)
{
    SocketPair pair;
    IntfPtr<IPersistentValues> sent = CallParameters();
    // An exception leaving a thread's function would terminate the process, so it is stored here
    // and rethrown on the test's thread.
    std::exception_ptr writerFailure;
    // Declared before the reader, so a failing reader closes its end first and a writer blocked
    // on a full socket is released before it is joined.
    std::jthread writer([&] {
        try {
            // The stream is local to the thread's function, so its end closes the socket as soon
            // as both messages are out. The read for a further type code below depends on that.
            TPersistentValuesStream out(std::make_unique<TSocketStream>(pair.fds[0]), 100);
            // The header announces how many members follow; the loop must then write exactly that
            // number, or the reader would take the next message for a member.
            out.WriteValuesHeader(sent->GetName(), sent->GetCount());
            for (int32_t i = 0; i < sent->GetCount(); ++i) out.WriteValue(sent->GetItem(i).get());
            out.WriteValue(sent.get());
        } catch (...) {
            writerFailure = std::current_exception();
        }
    });

    TPersistentValuesStream in(std::make_unique<TSocketStream>(pair.fds[1]), 100);
    // Refers to the stream owned by the reader and is valid as long as that lives.
    auto& socket = static_cast<TSocketStream&>(in.Stream());
    IntfPtr<IPersistentValues> first = in.ReadValues();
    // A copy is needed because Received keeps growing; its length marks where the second message
    // begins.
    const std::vector<uint8_t> firstBytes = socket.Received;
    IntfPtr<IPersistentValues> second = in.ReadValues();
    const std::vector<uint8_t> secondBytes(socket.Received.begin() + std::ptrdiff_t(firstBytes.size()),
                                           socket.Received.end());
    // Once the writer has gone, the next read reports the connection's error unchanged.
    EXPECT_EQ(MessageOf([&] { in.ReadValType(); }), "Aborted reading data from socket");
    // Joining comes before the stored exception and the sent list are used here, so the two
    // threads never touch them at the same time.
    writer.join();
    if (writerFailure) std::rethrow_exception(writerFailure);

    EXPECT_EQ(firstBytes, secondBytes);
    TMemoryStream whole;
    const uint16_t code = VALTYPE_VALUES;
    whole.WriteBuffer(&code, 2);
    sent->SaveToStream(whole);
    // The wire form is the two-byte type code followed by what SaveToStream writes, so a list on a
    // connection and a stored list share one format.
    EXPECT_EQ(firstBytes, testing_values::StreamBytes(whole));

    for (IPersistentValues* got : {first.get(), second.get()}) {
        // The list was sent as "Params", but ReadValues does not pass on the name of the outermost
        // list; member names are kept.
        EXPECT_EQ(got->GetName(), "");
        ASSERT_EQ(got->GetCount(), 4);
        EXPECT_EQ(got->GetString("Method", ""), "GetImage");
        EXPECT_EQ(got->GetInteger("Id", 0), 4711);
        EXPECT_EQ(got->GetValues("Filter", false)->GetDouble("Gamma", 0), 1.25);
        HGLOBAL block = nullptr;
        int32_t size = 0;
        got->GetHandle("Blob", block, false, size);
        ASSERT_EQ(size, 300000);
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
        EXPECT_EQ(bytes[299999], uint8_t(299999 * 7));
        GlobalUnlock(block);
    }
    // Writing cleared the values' Modified flags.
    EXPECT_FALSE(sent->GetModified());
}

TEST(PersistentValuesStream, ConnectionClosedInsideAValue)
{
    SocketPair pair;
    // The text announces 10 bytes but carries 3, so the connection ends inside the value and not
    // between two values.
    const std::vector<uint8_t> cut = Bytes().U16(VALTYPE_STRING).Text("Name").I32(10).Raw("abc", 3).data();
    // The few bytes fit into the socket's buffer, so they can be sent before anyone reads and no
    // second thread is needed. They stay readable after the close that follows.
    ASSERT_EQ(::send(pair.fds[0], cut.data(), cut.size(), MSG_NOSIGNAL), ssize_t(cut.size()));
    ::close(pair.fds[0]);
    TPersistentValuesStream in(std::make_unique<TSocketStream>(pair.fds[1]), 100);
    EXPECT_EQ(MessageOf([&] { in.ReadString(); }), "Aborted reading data from socket");
}

// --- Reading ----------------------------------------------------------------------------------

TEST(PersistentValuesStream, ReadingKnownKindsChecksTheTypeCode)
{
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        bool readValues;  // else ReadString
        std::string message;
    };
    // The first three rows fail on the leading type code, before a value is created. The others
    // pass it and fail on a member: one has code 0, one has code 16 after a valid boolean, and one
    // has 4 of the 8 bytes of a 64-bit integer.
    const Row rows[] = {
        {"an integer where a string is expected", Bytes().U16(VALTYPE_INTEGER).Text("n").I32(1).data(), false,
         "Expected ValType 'VALTYPE_STRING', but found 'VALTYPE_INTEGER'"},
        {"a string where a list is expected", Bytes().U16(VALTYPE_STRING).Text("").Text("x").data(), true,
         "Expected ValType 'VALTYPE_VALUES', but found 'VALTYPE_STRING'"},
        {"an unknown code where a list is expected", Bytes().U16(99).data(), true,
         "Expected ValType 'VALTYPE_VALUES', but found 'Unknown valtype '99''"},
        {"a list member of code 0", Bytes().U16(VALTYPE_VALUES).Text("L").I32(1).U16(0).data(), true,
         "Could not create persistent value of type 0"},
        {"a list member of code 16", Bytes().U16(VALTYPE_VALUES).Text("L").I32(2).U16(VALTYPE_BOOLEAN).Text("").U8(1)
                                         .U16(16).data(),
         true, "Could not create persistent value of type 16"},
        {"a list member cut short", Bytes().U16(VALTYPE_VALUES).Text("L").I32(1).U16(VALTYPE_INT64).Text("").I32(0).data(),
         true, "Stream read error"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto pvs = Over(r.bytes);
        // The two reads return different types, so both are cast to void to fit one conditional
        // expression.
        EXPECT_EQ(MessageOf([&] { r.readValues ? (void)pvs->ReadValues() : (void)pvs->ReadString(); }), r.message);
    }
    // The stream is empty, so getting this message and not a read error shows that the kind is
    // refused before any byte is read.
    EXPECT_EQ(MessageOf([] { Over({})->ReadValue(VALTYPE_NONE); }), "Could not create persistent value of type 0");
}

TEST(PersistentValuesStream, ReadingWhatArrives)
{
    // Several messages in a row on one stream: each read must consume exactly its own bytes or the
    // next would start in the wrong place.
    auto pvs = Over(Bytes()
                        .U16(VALTYPE_STRING).Text("dropped").Text("text")
                        .U16(VALTYPE_VALUES).Text("ignored").I32(-3)
                        .U16(VALTYPE_VALUES).Text("outer").I32(2)
                        .U16(VALTYPE_VALUES).Text("inner").I32(1).U16(VALTYPE_INTEGER).Text("n").I32(9)
                        .U16(VALTYPE_POINT).Text("p").I32(1).I32(2)
                        .U16(VALTYPE_RECT).Text("r").I32(1).I32(2).I32(3).I32(4)
                        .data());
    EXPECT_EQ(pvs->ReadString(), "text");
    // A negative count of -3 is taken as an empty list; no member is read, so the following list
    // is still found intact.
    EXPECT_EQ(pvs->ReadValues()->GetCount(), 0);
    IntfPtr<IPersistentValues> outer = pvs->ReadValues();
    EXPECT_EQ(outer->GetName(), "");
    EXPECT_FALSE(Supports<ISortablePersistentValues>(outer)->GetSorted());
    EXPECT_EQ(outer->GetValues("inner", false)->GetInteger("n", 0), 9);
    EXPECT_EQ(outer->GetPoint("p").Y, 2);
    // Whatever comes: the code, then the value of that code.
    const uint16_t code = pvs->ReadValType();
    EXPECT_EQ(code, VALTYPE_RECT);
    IntfPtr<IPersistentValue> rect = pvs->ReadValue(code);
    // Unlike ReadString and ReadValues, this generic read keeps the name that was sent.
    EXPECT_EQ(rect->GetName(), "r");
    EXPECT_EQ(rect->GetAsString(), "(1,2,3,4)");

    TPersistentValuesStream::CheckValType(VALTYPE_RECT, VALTYPE_RECT);
    // The first argument is the expected kind and the second the one found; a match, as in the
    // line above, returns silently.
    EXPECT_EQ(MessageOf([] { TPersistentValuesStream::CheckValType(VALTYPE_DPOINT, VALTYPE_POINT); }),
              "Expected ValType 'VALTYPE_DPOINT', but found 'VALTYPE_POINT'");
}

// --- Writing ----------------------------------------------------------------------------------

TEST(PersistentValuesStream, WrittenForms)
{
    auto pvs = Over({});
    pvs->WriteStringValue("Name", "");
    // An empty text is still written in full, as a four-byte length of 0.
    EXPECT_EQ(Written(*pvs), Bytes().U16(VALTYPE_STRING).Text("Name").I32(0).data());

    auto second = Over({});
    // The header writes the name and count alone; the single string written next becomes the
    // list's one member, with no end mark after it.
    second->WriteValuesHeader("Result", 1);
    second->WriteStringValue("", "ok");
    EXPECT_EQ(Written(*second), Bytes().U16(VALTYPE_VALUES).Text("Result").I32(1).U16(VALTYPE_STRING).Text("").Text("ok")
                                    .data());

    IntfPtr<IPersistentInteger> value = PvFactory().CreateInteger("A");
    value->SetValue(5);
    // Makes sure the flag is set beforehand, so that finding it cleared after writing means
    // something.
    ASSERT_TRUE(value->GetModified());
    auto third = Over({});
    third->WriteValue(value.get());
    EXPECT_EQ(Written(*third), Bytes().U16(VALTYPE_INTEGER).Text("A").I32(5).data());
    EXPECT_FALSE(value->GetModified());
    // A null value is refused with an exception rather than written as some empty form.
    EXPECT_THROW(third->WriteValue(nullptr), EInvalidPointer);
}

TEST(PersistentValuesStream, OwnsItsStream)
{
    SocketPair pair;
    bool destroyed = false;
    {
        // The inner block ends the stream's life while the flag is still in scope, so ownership
        // can be observed.
        TPersistentValuesStream pvs(std::make_unique<TSocketStream>(pair.fds[0], &destroyed), 100);
        EXPECT_EQ(pvs.ProtocolVersion(), 100);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
    // The peer sees the connection end.
    char byte = 0;
    // A result of 0 is the sign of an orderly close: it shows that the descriptor itself was
    // released, not just the object.
    EXPECT_EQ(::recv(pair.fds[1], &byte, 1, 0), 0);
    ::close(pair.fds[1]);
}

}  // namespace
}  // namespace orbenta
