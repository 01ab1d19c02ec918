// The window-buffered file stream against a plain std::fstream on the same operations (random
// reads, writes, seeks and truncations, checked byte for byte), and the window's own rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/BufferedFileStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

std::string Pattern(size_t Size)
{
    std::string bytes(Size, '\0');
    for (size_t i = 0; i < Size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

std::string FileBytes(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BufferedFileStreamTest : public ::testing::Test {
protected:
    testing_support::TTempFolder folder_{"buffered"};
};

// The oracle keeps its own position (std::fstream shares one for reading and writing) and
// truncates through the file system, as TFileStream does.
TEST_F(BufferedFileStreamTest, RandomOperationsMatchAPlainFileStream)
{
    std::mt19937 random(20261230);
    for (int round = 0; round < 40; ++round) {
        const int32_t bufferSize = std::uniform_int_distribution<int32_t>(1, 64)(random);
        const std::string ours = folder_.WriteFile("ours" + std::to_string(round), Pattern(300));
        const std::string theirs = folder_.WriteFile("theirs" + std::to_string(round), Pattern(300));
        {
            TBufferedFileStream stream(ours, fmOpenReadWrite, bufferSize);
            std::fstream oracle(theirs, std::ios::in | std::ios::out | std::ios::binary);
            int64_t oraclePosition = 0;
            for (int step = 0; step < 400; ++step) {
                const int kind = std::uniform_int_distribution<int>(0, 9)(random);
                const int64_t size = static_cast<int64_t>(fs::file_size(theirs));
                SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) + " kind " +
                             std::to_string(kind));
                if (kind <= 3) {  // read
                    const int64_t count = std::uniform_int_distribution<int64_t>(0, 2 * bufferSize + 3)(random);
                    std::vector<char> got(static_cast<size_t>(count) + 1, 'x');
                    std::vector<char> expected(static_cast<size_t>(count) + 1, 'x');
                    const int64_t n = stream.Read(got.data(), count);
                    oracle.clear();
                    oracle.seekg(oraclePosition);
                    oracle.read(expected.data(), count);
                    const int64_t m = oracle.gcount();
                    oracle.clear();
                    if (count < bufferSize) {
                        // A small read delivers what the window holds: all of it, or up to the end.
                        ASSERT_EQ(m, n);
                    } else {
                        ASSERT_LE(n, m);
                    }
                    const auto delivered = static_cast<size_t>(n);
                    ASSERT_EQ(std::string(expected.data(), delivered), std::string(got.data(), delivered));
                    oraclePosition += n;
                } else if (kind <= 6) {  // write
                    const int64_t count = std::uniform_int_distribution<int64_t>(1, 2 * bufferSize + 3)(random);
                    std::string bytes(static_cast<size_t>(count), '\0');
                    for (char& c : bytes) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
                    ASSERT_EQ(count, stream.Write(bytes.data(), count));
                    oracle.clear();
                    oracle.seekp(oraclePosition);
                    oracle.write(bytes.data(), count);
                    oracle.flush();
                    oraclePosition += count;
                } else if (kind <= 8) {  // seek
                    const int origin = std::uniform_int_distribution<int>(0, 2)(random);
                    const int64_t target = std::uniform_int_distribution<int64_t>(0, size + 20)(random);
                    int64_t result = 0;
                    if (origin == 0) result = stream.Seek(target, TSeekOrigin::soBeginning);
                    if (origin == 1) result = stream.Seek(target - oraclePosition, TSeekOrigin::soCurrent);
                    if (origin == 2) result = stream.Seek(target - std::max(size, stream.Size()), TSeekOrigin::soEnd);
                    // The stream's own size counts window bytes the oracle has on disk already.
                    if (origin == 2) ASSERT_EQ(stream.Size(), size);
                    ASSERT_EQ(target, result);
                    oraclePosition = target;
                } else {  // truncate or extend
                    const int64_t newSize = std::uniform_int_distribution<int64_t>(0, size + 40)(random);
                    stream.SetSize(newSize);
                    oracle.flush();
                    fs::resize_file(theirs, static_cast<uintmax_t>(newSize));
                    oraclePosition = std::min(oraclePosition, newSize);
                    ASSERT_EQ(oraclePosition, stream.Position());
                }
                ASSERT_EQ(oraclePosition, stream.Position());
                oracle.flush();
                ASSERT_EQ(static_cast<int64_t>(fs::file_size(theirs)), stream.Size());
                ASSERT_LE(stream.WindowStart(), stream.Position());
                ASSERT_LE(stream.Position(), stream.WindowEnd());
            }
            stream.Flush();
            oracle.close();
            ASSERT_EQ(FileBytes(theirs), FileBytes(ours)) << "round " << round;
        }
        ASSERT_EQ(FileBytes(theirs), FileBytes(ours)) << "round " << round;
    }
}

TEST_F(BufferedFileStreamTest, AReadAcrossTheWindowsEndReloadsItAtTheReadPosition)
{
    const std::string file = folder_.WriteFile("straddle", Pattern(100));
    TBufferedFileStream stream(file, fmOpenRead | fmShareDenyNone, 16);
    EXPECT_EQ(0, stream.WindowStart());
    EXPECT_EQ(16, stream.WindowEnd());
    stream.Seek(14, TSeekOrigin::soBeginning);
    char bytes[4] = {};
    EXPECT_EQ(4, stream.Read(bytes, 4));
    EXPECT_EQ(Pattern(100).substr(14, 4), std::string(bytes, 4));
    EXPECT_EQ(14, stream.WindowStart());
    EXPECT_EQ(30, stream.WindowEnd());
}

TEST_F(BufferedFileStreamTest, AReadOfTheBufferSizeBypassesTheWindow)
{
    const std::string file = folder_.WriteFile("bypass", Pattern(100));
    TBufferedFileStream stream(file, fmOpenRead, 16);
    stream.Seek(8, TSeekOrigin::soBeginning);
    std::vector<char> bytes(16);
    EXPECT_EQ(16, stream.Read(bytes.data(), 16));
    EXPECT_EQ(Pattern(100).substr(8, 16), std::string(bytes.data(), 16));
    EXPECT_EQ(stream.WindowStart(), stream.WindowEnd());  // nothing was loaded for it
    EXPECT_EQ(24, stream.Position());
}

TEST_F(BufferedFileStreamTest, SeekingInsideTheWindowKeepsItAndOnePastItsEndEmptiesIt)
{
    const std::string file = folder_.WriteFile("seek", Pattern(100));
    TBufferedFileStream stream(file, fmOpenRead, 16);
    stream.Seek(16, TSeekOrigin::soBeginning);  // the end of the window still lies in it
    EXPECT_EQ(0, stream.WindowStart());
    EXPECT_EQ(16, stream.WindowEnd());
    stream.Seek(17, TSeekOrigin::soBeginning);
    EXPECT_EQ(17, stream.WindowStart());
    EXPECT_EQ(17, stream.WindowEnd());
    EXPECT_THROW(stream.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
}

TEST_F(BufferedFileStreamTest, AWrittenWindowIsWrittenBackBeforeTheStreamSeeksAway)
{
    const std::string file = folder_.WriteFile("writeback", Pattern(100));
    TBufferedFileStream stream(file, fmOpenReadWrite, 16);
    stream.Seek(4, TSeekOrigin::soBeginning);
    stream.Write("ABCD", 4);
    EXPECT_EQ(Pattern(100), FileBytes(file));  // still in the window
    stream.Seek(80, TSeekOrigin::soBeginning);
    std::string expected = Pattern(100);
    expected.replace(4, 4, "ABCD");
    EXPECT_EQ(expected, FileBytes(file));
}

TEST_F(BufferedFileStreamTest, TruncatingBelowTheWindowsEndWritesItBackFirst)
{
    const std::string file = folder_.WriteFile("truncate", Pattern(100));
    TBufferedFileStream stream(file, fmOpenReadWrite, 16);
    stream.Seek(90, TSeekOrigin::soBeginning);
    stream.Write("WXYZ", 4);
    stream.SetSize(92);
    std::string expected = Pattern(100).substr(0, 92);
    expected.replace(90, 2, "WX");
    EXPECT_EQ(expected, FileBytes(file));
    EXPECT_EQ(92, stream.Position());
    EXPECT_EQ(92, stream.Size());
}

TEST_F(BufferedFileStreamTest, AWriteToAReadOnlyFileFailsWithTheWriteError)
{
    const std::string file = folder_.WriteFile("readonly", Pattern(40));
    auto stream = std::make_unique<TBufferedFileStream>(file, fmOpenRead, 16);
    stream->Write("ABCD", 4);  // kept in the window
    try {
        stream->Flush();
        FAIL() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(0u, e.Message.rfind("Stream write error", 0)) << e.Message;
    }
    EXPECT_EQ(Pattern(40), FileBytes(file));
}

}  // namespace
}  // namespace orbenta
