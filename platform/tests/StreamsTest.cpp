#include "platform/rtl/Streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

using testing_support::ReadWholeFile;
using testing_support::TTempFolder;

void WriteAll(const std::string& fileName, const std::string& bytes)
{
    std::ofstream(fileName, std::ios::binary) << bytes;
}

// A connection-like stream: its size is unknown, it cannot seek, and it hands out at most
// `chunk` bytes per read, as a socket does.
class TChunkedSource : public TStream {
public:
    TChunkedSource(std::string data, int64_t chunk) : data_(std::move(data)), chunk_(chunk) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t n = std::min({count, chunk_, static_cast<int64_t>(data_.size()) - position_});
        std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
        position_ += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        if (origin == TSeekOrigin::soCurrent && offset == 0) return position_;
        throw EStreamError("cannot seek");
    }
    int64_t Size() override { return -1; }

private:
    std::string data_;
    int64_t chunk_;
    int64_t position_ = 0;
};

// A stream that only knows Read, Write and Seek: Size comes from the base class.
class TSeekOnlyStream : public TStream {
public:
    explicit TSeekOnlyStream(std::string data) : inner_(std::move(data)) {}
    int64_t Read(void* buffer, int64_t count) override { return inner_.Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override { return inner_.Write(buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return inner_.Seek(offset, origin); }

private:
    TStringStream inner_;
};

std::string Contents(TMemoryStream& stream)
{
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

TEST(StreamsTest, MemoryStreamGrowsAndSeeksPastTheEnd)
{
    TMemoryStream stream;
    stream.WriteBuffer("abc", 3);
    EXPECT_EQ(3, stream.Size());
    EXPECT_EQ(3, stream.Position());

    // Reading past the end gives nothing; the next write fills the gap with zeros.
    EXPECT_EQ(10, stream.Seek(10, TSeekOrigin::soBeginning));
    char byte = 'x';
    EXPECT_EQ(0, stream.Read(&byte, 1));
    EXPECT_EQ(3, stream.Size());
    stream.WriteBuffer("Z", 1);
    EXPECT_EQ(11, stream.Size());
    EXPECT_EQ(std::string("abc\0\0\0\0\0\0\0Z", 11), Contents(stream));

    // Overwriting in the middle keeps the size.
    stream.SetPosition(1);
    stream.WriteBuffer("XY", 2);
    EXPECT_EQ(11, stream.Size());
    EXPECT_EQ(8, stream.Seek(-3, TSeekOrigin::soEnd));
    EXPECT_EQ(9, stream.Seek(1, TSeekOrigin::soCurrent));

    // Many small writes: the content stays whole while the buffer grows.
    TMemoryStream big;
    for (int i = 0; i < 100000; ++i) big.WriteBuffer(&i, sizeof i);
    big.SetPosition(0);
    for (int i = 0; i < 100000; ++i) {
        int value = -1;
        big.ReadBuffer(&value, sizeof value);
        ASSERT_EQ(i, value);
    }
}

TEST(StreamsTest, MemoryStreamSetSizeAndClear)
{
    TMemoryStream stream;
    stream.WriteBuffer("abcdef", 6);
    stream.SetSize(3);
    EXPECT_EQ(3, stream.Position());  // clamped to the new end
    EXPECT_EQ("abc", Contents(stream));
    stream.SetSize(6);
    EXPECT_EQ(std::string("abc\0\0\0", 6), Contents(stream));
    EXPECT_EQ(3, stream.Position());

    try {
        stream.SetSize(-1);
        FAIL() << "no exception";
    } catch (const EStreamError& e) {
        EXPECT_EQ("Invalid stream size (-1)", e.Message);
    }
    EXPECT_EQ(6, stream.Size());

    stream.Clear();
    EXPECT_EQ(0, stream.Size());
    EXPECT_EQ(0, stream.Position());
    EXPECT_EQ(nullptr, stream.Memory());
    stream.WriteBuffer("q", 1);
    EXPECT_EQ("q", Contents(stream));
}

TEST(StreamsTest, ShortTransfersRaise)
{
    TMemoryStream source;
    source.WriteBuffer("abc", 3);
    source.SetPosition(0);
    char buffer[8] = {};
    try {
        source.ReadBuffer(buffer, 4);
        FAIL() << "no exception";
    } catch (const EReadError& e) {
        EXPECT_EQ("Stream read error", e.Message);
    }

    char memory[4] = {};
    TPointerStream fixed(memory, sizeof memory);
    EXPECT_EQ(4, fixed.Write("123456", 6));  // a plain write writes less
    fixed.SetPosition(2);
    try {
        fixed.WriteBuffer("xyz", 3);
        FAIL() << "no exception";
    } catch (const EWriteError& e) {
        EXPECT_EQ("Stream write error", e.Message);
    }

    // Negative counts are errors, never huge transfers.
    source.SetPosition(0);
    EXPECT_THROW(source.ReadBuffer(buffer, -1), EReadError);
    EXPECT_THROW(fixed.WriteBuffer(buffer, -1), EWriteError);
    TMemoryStream target;
    EXPECT_THROW(target.CopyFrom(source, -1), EReadError);
    EXPECT_EQ(0, source.Read(buffer, -1));
    EXPECT_EQ(0, target.Write(buffer, -1));
    EXPECT_EQ(0, target.Size());
    EXPECT_TRUE(ReadFileBytes("/dev/null").empty());
}

TEST(StreamsTest, ReadBufferCollectsPartialReads)
{
    TChunkedSource source("hello world", 3);
    char buffer[11] = {};
    source.ReadBuffer(buffer, 11);
    EXPECT_EQ("hello world", std::string(buffer, 11));
    EXPECT_THROW(source.ReadBuffer(buffer, 1), EReadError);
}

// Counts the reads that reach the source.
class CountingStream : public TMemoryStream {
public:
    int64_t Read(void* buffer, int64_t count) override
    {
        ++reads;
        return TMemoryStream::Read(buffer, count);
    }
    int reads = 0;
};

TEST(StreamsTest, BufferedReadStreamReadsAndSeeksLikeItsSource)
{
    CountingStream source;
    std::string bytes(1000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    source.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    source.SetPosition(10);
    TBufferedReadStream buffered(source, 64);
    EXPECT_EQ(buffered.Size(), 1000);
    EXPECT_EQ(buffered.Position(), 10);
    source.reads = 0;

    // Each step: where to seek (-1: stay), how many bytes to read.
    struct Step {
        int64_t seek;
        int64_t count;
    };
    const Step steps[] = {{-1, 3}, {-1, 100}, {-1, 5}, {150, 10}, {140, 20}, {999, 5}, {1000, 1}, {0, 1000}, {500, 0}};
    int64_t at = 10;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.seek << "," << step.count);
        if (step.seek >= 0) {
            EXPECT_EQ(buffered.Seek(step.seek, TSeekOrigin::soBeginning), step.seek);
            at = step.seek;
        }
        std::string got(size_t(step.count), '\0');
        const int64_t n = buffered.Read(got.data(), step.count);
        const int64_t expected = std::min<int64_t>(step.count, 1000 - at);
        ASSERT_EQ(n, expected);
        EXPECT_EQ(got.substr(0, size_t(n)), bytes.substr(size_t(at), size_t(n)));
        at += n;
        EXPECT_EQ(buffered.Position(), at);
    }
    EXPECT_EQ(buffered.Seek(-10, TSeekOrigin::soEnd), 990);
    EXPECT_EQ(buffered.Seek(2, TSeekOrigin::soCurrent), 992);
    EXPECT_THROW(buffered.WriteBuffer("x", 1), EStreamError);

    // Small reads cost one source read per buffer, not one each.
    buffered.SetPosition(0);
    source.reads = 0;
    char one = 0;
    for (int i = 0; i < 640; ++i) buffered.ReadBuffer(&one, 1);
    EXPECT_EQ(source.reads, 10);
}

TEST(StreamsTest, CopyFrom)
{
    TMemoryStream source;
    source.WriteBuffer("0123456789", 10);

    // Count 0 copies the whole source from its start, wherever it stands.
    source.SetPosition(7);
    TMemoryStream whole;
    EXPECT_EQ(10, whole.CopyFrom(source, 0));
    EXPECT_EQ("0123456789", Contents(whole));

    source.SetPosition(2);
    TMemoryStream part;
    EXPECT_EQ(5, part.CopyFrom(source, 5));
    EXPECT_EQ("23456", Contents(part));
    EXPECT_EQ(7, source.Position());

    EXPECT_THROW(part.CopyFrom(source, 4), EReadError);

    // Unknown size: count 0 copies until the end of data, without seeking.
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    TChunkedSource connection(big, 1000);
    TMemoryStream received;
    EXPECT_EQ(static_cast<int64_t>(big.size()), received.CopyFrom(connection, 0));
    EXPECT_EQ(big, Contents(received));

    TChunkedSource counted("abcdef", 2);
    TMemoryStream four;
    EXPECT_EQ(4, four.CopyFrom(counted, 4));
    EXPECT_EQ("abcd", Contents(four));
}

TEST(StreamsTest, BaseSizeSeeksToTheEndAndBack)
{
    TSeekOnlyStream stream("abcdef");
    stream.SetPosition(2);
    EXPECT_EQ(6, stream.Size());
    EXPECT_EQ(2, stream.Position());
    EXPECT_THROW(stream.SetSize(3), EStreamError);
}

TEST(StreamsTest, MemoryStreamLoadsFromStreams)
{
    TMemoryStream stream;
    TChunkedSource connection("from a peer", 4);
    stream.LoadFromStream(connection);
    EXPECT_EQ("from a peer", Contents(stream));
    EXPECT_EQ(0, stream.Position());

    TStringStream text("replaced");
    stream.LoadFromStream(text);
    EXPECT_EQ("replaced", Contents(stream));
}

TEST(StreamsTest, PointerStreamIsFixed)
{
    char memory[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    TPointerStream stream(memory, sizeof memory);
    EXPECT_EQ(6, stream.Size());
    char buffer[6] = {};
    stream.ReadBuffer(buffer, 6);
    EXPECT_EQ("abcdef", std::string(buffer, 6));
    stream.Seek(-2, TSeekOrigin::soEnd);
    EXPECT_EQ(2, stream.Write("XYZ", 3));
    EXPECT_EQ("abcdXY", std::string(memory, 6));
    stream.SetPosition(100);
    EXPECT_EQ(0, stream.Write("Q", 1));
    EXPECT_EQ(6, stream.Size());
    EXPECT_THROW(stream.SetSize(10), EStreamError);
}

TEST(StreamsTest, StringStream)
{
    TStringStream stream("hello");
    char buffer[5] = {};
    stream.ReadBuffer(buffer, 5);
    EXPECT_EQ("hello", std::string(buffer, 5));
    stream.WriteBuffer(" world", 6);
    EXPECT_EQ("hello world", stream.DataString());
    stream.SetPosition(0);
    stream.WriteBuffer("J", 1);
    EXPECT_EQ("Jello world", stream.DataString());  // writing does not cut the rest
    stream.SetPosition(13);
    stream.WriteBuffer("!", 1);
    EXPECT_EQ(std::string("Jello world\0\0!", 14), stream.DataString());
    stream.SetSize(5);
    EXPECT_EQ("Jello", stream.DataString());
    EXPECT_EQ(5, stream.Position());
    EXPECT_THROW(stream.SetSize(-2), EStreamError);
}

TEST(StreamsTest, FileStreamModes)
{
    TTempFolder dir("streams");
    const std::string name = dir.PathOf("data.bin");
    {
        TFileStream file(name, fmCreate);
        file.WriteBuffer("0123456789", 10);
        EXPECT_EQ(10, file.Size());
        EXPECT_EQ(name, file.FileName());
        // The handle is not inherited by programs the process starts.
        EXPECT_TRUE(::fcntl(file.Handle(), F_GETFD) & FD_CLOEXEC);
    }
    EXPECT_EQ("0123456789", ReadWholeFile(name));
    {
        TFileStream file(name, fmOpenRead | fmShareDenyNone);
        file.Seek(-3, TSeekOrigin::soEnd);
        char buffer[3];
        file.ReadBuffer(buffer, 3);
        EXPECT_EQ("789", std::string(buffer, 3));
        EXPECT_EQ(0, file.Read(buffer, 3));
        EXPECT_THROW(file.WriteBuffer("x", 1), EWriteError);  // opened for reading only
    }
    {
        // Opening for writing keeps the contents.
        TFileStream file(name, fmOpenWrite | fmShareExclusive);
        file.SetPosition(2);
        file.WriteBuffer("ab", 2);
        char byte;
        EXPECT_THROW(file.Read(&byte, 1), EReadError);  // opened for writing only
    }
    EXPECT_EQ("01ab456789", ReadWholeFile(name));
    {
        TFileStream file(name, fmOpenReadWrite);
        file.SetPosition(6);
        file.SetSize(4);
        EXPECT_EQ(4, file.Size());
        EXPECT_EQ(4, file.Position());  // moved back to the new end
        file.WriteBuffer("Z", 1);
        file.SetPosition(0);
        char buffer[5];
        file.ReadBuffer(buffer, 5);
        EXPECT_EQ("01abZ", std::string(buffer, 5));
        file.SetSize(8);
        EXPECT_EQ(5, file.Position());
    }
    EXPECT_EQ(std::string("01abZ\0\0\0", 8), ReadWholeFile(name));
    {
        // fmCreate truncates an existing file, whatever share mode comes with it.
        TFileStream file(name, fmCreate | fmShareExclusive);
        EXPECT_EQ(0, file.Size());
    }
    EXPECT_EQ("", ReadWholeFile(name));
}

TEST(StreamsTest, FileOpenErrorsNameTheFileAndTheReason)
{
    TTempFolder dir("streams");
    struct Case {
        std::string name;
        uint32_t mode;
        std::string className, message;
    };
    const std::string missing = dir.PathOf("missing.bin");
    const std::string inMissingDir = dir.PathOf("no/such/dir.bin");
    const std::string directory = dir.Path().string();
    const Case cases[] = {
        {missing, fmOpenRead, "EFOpenError", "Cannot open file \"" + missing + "\". No such file or directory"},
        {missing, fmOpenReadWrite, "EFOpenError", "Cannot open file \"" + missing + "\". No such file or directory"},
        {inMissingDir, fmCreate, "EFCreateError",
         "Cannot create file \"" + inMissingDir + "\". No such file or directory"},
        {directory, fmOpenRead, "EFOpenError", "Cannot open file \"" + directory + "\". Is a directory"},
        {directory, fmOpenWrite, "EFOpenError", "Cannot open file \"" + directory + "\". Is a directory"},
        {directory, fmCreate, "EFCreateError", "Cannot create file \"" + directory + "\". Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            TFileStream file(c.name, c.mode);
            ADD_FAILURE() << "no exception";
        } catch (const EStreamError& e) {
            EXPECT_STREQ(c.className.c_str(), e.ClassName());
            EXPECT_EQ(c.message, e.Message);
        }
    }
    EXPECT_FALSE(fs::exists(missing));  // opening never creates

    try {
        ReadFileBytes(missing);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_EQ("Cannot open file \"" + missing + "\". No such file or directory", e.Message);
    }
}

TEST(StreamsTest, FileOpenErrorForMissingPermission)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root may open any file";
    TTempFolder dir("streams");
    const std::string name = dir.PathOf("locked.bin");
    WriteAll(name, "secret");
    fs::permissions(name, fs::perms::none);
    try {
        TFileStream file(name, fmOpenRead);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_EQ("Cannot open file \"" + name + "\". Permission denied", e.Message);
    }
}

TEST(StreamsTest, WholeFiles)
{
    TTempFolder dir("streams");
    const std::string name = dir.PathOf("bytes.bin");
    std::string bytes(300000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    WriteAll(name, bytes);

    const std::vector<uint8_t> read = ReadFileBytes(name);
    EXPECT_EQ(bytes, std::string(read.begin(), read.end()));

    TMemoryStream stream;
    stream.LoadFromFile(name);
    EXPECT_EQ(bytes, Contents(stream));
    const std::string copy = dir.PathOf("copy.bin");
    stream.SaveToFile(copy);
    EXPECT_EQ(bytes, ReadWholeFile(copy));

    // A file whose size the system does not know ahead still reads whole.
    EXPECT_FALSE(ReadFileBytes("/proc/self/status").empty());
}

}  // namespace
}  // namespace orbenta
