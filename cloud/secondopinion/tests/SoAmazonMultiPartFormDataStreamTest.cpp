// The multipart body of the upload: its exact bytes, its size known before reading, reading again
// after a reset, and python-multipart (an independent parser) taking the same parts from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cloud/secondopinion/SoAmazonMultiPartFormDataStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::TTempFolder;

// The whole body, pulled in pieces of Chunk bytes as an HTTP client would.
std::string ReadWholeBody(TStream& Stream, size_t Chunk)
{
    std::string bytes;
    std::vector<char> buffer(Chunk);
    for (int64_t n; (n = Stream.Read(buffer.data(), static_cast<int64_t>(Chunk))) > 0;)
        bytes.append(buffer.data(), static_cast<size_t>(n));
    return bytes;
}

std::string MultipartHex(const std::string& Bytes)
{
    static const char* const digits = "0123456789abcdef";
    std::string hex;
    for (const char c : Bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 0x0F];
    }
    return hex;
}

// What python-multipart reads from the body (see multipart_judge.py).
testing_support::TToolResult JudgeMultipart(const TSoAmazonMultiPartFormDataStream& Stream, const std::string& Body)
{
    return testing_support::RunToolCapture({OB_PYTHON3, OB_MULTIPART_JUDGE, Stream.Boundary()}, Body);
}

// Image bytes that hold what a careless writer would get wrong: line ends, a NUL and dashes.
const std::string SoTestImageBytes = std::string("\xFF\xD8\xFF\xE0\r\n--\0\x7F\n\r", 12) + std::string(70000, 'x');

class SoMultipartTest : public ::testing::Test {
protected:
    TTempFolder folder{"so-multipart"};
    std::string image = folder.WriteFile("1234.jpg", SoTestImageBytes);
};

TEST_F(SoMultipartTest, FieldsAndFileGiveTheExactBytesTheDeclaredSizeAndParseElsewhere)
{
    TSoAmazonMultiPartFormDataStream stream;
    stream.AddFormField("key", "uploads/r-1/image.jpg");
    stream.AddFormField("x-amz-signature", "0a1b2c");
    stream.AddFile("file", image);
    const std::string& b = stream.Boundary();
    ASSERT_EQ(23u, b.size());
    EXPECT_EQ("--------", b.substr(0, 8));
    EXPECT_EQ("multipart/form-data; boundary=" + b, stream.RequestContentType());

    const std::string expected =
        "--" + b + "\r\nContent-Disposition: form-data; name=\"key\"\r\n\r\nuploads/r-1/image.jpg\r\n" + "--" + b +
        "\r\nContent-Disposition: form-data; name=\"x-amz-signature\"\r\n\r\n0a1b2c\r\n" + "--" + b +
        "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"1234.jpg\"" +
        std::string("\r\nContent-Type: image/jpeg\r\n\r\n") + SoTestImageBytes + "\r\n--" + b + "--\r\n";
    const int64_t declared = stream.Size();
    const std::string body = ReadWholeBody(stream, 7);
    EXPECT_EQ(expected, body);
    EXPECT_EQ(static_cast<int64_t>(body.size()), declared);
    EXPECT_EQ(declared, stream.Position());
    EXPECT_EQ(std::string::npos, body.find("Content-Transfer-Encoding"));

    const auto judged = JudgeMultipart(stream, body);
    ASSERT_EQ(0, judged.ExitCode) << judged.Output;
    EXPECT_EQ("header Content-Disposition: form-data; name=\"key\"\n"
              "part name=key filename=- data=" + MultipartHex("uploads/r-1/image.jpg") + "\n"
              "header Content-Disposition: form-data; name=\"x-amz-signature\"\n"
              "part name=x-amz-signature filename=- data=" + MultipartHex("0a1b2c") + "\n"
              // The bare name: the folder it was read from is no one else's business.
              "header Content-Disposition: form-data; name=\"file\"; filename=\"1234.jpg\"\n"
              "header Content-Type: image/jpeg\n"
              "part name=file filename=1234.jpg data=" + MultipartHex(SoTestImageBytes) + "\n",
              judged.Output);
}

TEST_F(SoMultipartTest, AResetReplaysTheSameBytesWhereverReadingStopped)
{
    TSoAmazonMultiPartFormDataStream stream;
    stream.AddFormField("policy", "eyJleHBpcmF0aW9uIjoi");
    stream.AddFormField("empty", "");
    stream.AddFile("file", image);
    const std::string first = ReadWholeBody(stream, 4096);
    for (const int64_t stop : {int64_t(0), int64_t(1), int64_t(100), int64_t(35000), static_cast<int64_t>(first.size())}) {
        SCOPED_TRACE(stop);
        EXPECT_EQ(0, stream.Seek(0, TSeekOrigin::soBeginning));
        std::string partial(static_cast<size_t>(stop), '\0');
        EXPECT_EQ(stop, stream.Read(partial.data(), stop));
        EXPECT_EQ(first.substr(0, static_cast<size_t>(stop)), partial);
        EXPECT_EQ(stop, stream.Seek(0, TSeekOrigin::soCurrent));
        EXPECT_EQ(static_cast<int64_t>(first.size()), stream.Seek(0, TSeekOrigin::soEnd));
        EXPECT_EQ(stop, stream.Seek(5, TSeekOrigin::soBeginning));  // any other seek changes nothing
        EXPECT_EQ(0, stream.Seek(0, TSeekOrigin::soBeginning));
        EXPECT_EQ(first, ReadWholeBody(stream, 333));
    }
    char rest[8];
    EXPECT_EQ(0, stream.Read(rest, sizeof rest));
}

TEST_F(SoMultipartTest, PartHeadsByWhatTheCallerGives)
{
    // A relative name with backslashes: the head shows it with slashes, rooted.
    ASSERT_EQ(0, ::chdir(folder.Path().c_str()));
    folder.WriteFile("C:\\Temp\\1234.jpg", "jpeg");
    struct Case {
        const char* Title;
        std::string (*Add)(TSoAmazonMultiPartFormDataStream&);
        std::string Head;
        std::string Data;
    };
    const Case cases[] = {
        {"a Windows file name", [](TSoAmazonMultiPartFormDataStream& s) { s.AddFile("file", "C:\\Temp\\1234.jpg"); return std::string(); },
         "Content-Disposition: form-data; name=\"file\"; filename=\"1234.jpg\"\r\nContent-Type: image/jpeg\r\n",
         "jpeg"},
        {"an empty value", [](TSoAmazonMultiPartFormDataStream& s) { s.AddFormField("empty", ""); return std::string(); },
         "Content-Disposition: form-data; name=\"empty\"\r\n", ""},
        {"a text type without a character set",
         [](TSoAmazonMultiPartFormDataStream& s) { s.AddFormField("note", "plain", "", "text/plain"); return std::string(); },
         "Content-Disposition: form-data; name=\"note\"\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n", "plain"},
        {"a character set inside the type",
         [](TSoAmazonMultiPartFormDataStream& s) {
             s.AddFormField("note", "plain", "C:\\dir\\n.txt", "text/plain; charset=\"utf-8\"; format=flowed");
             return std::string();
         },
         "Content-Disposition: form-data; name=\"note\"; filename=\"n.txt\"\r\nContent-Type: text/plain; "
         "format=flowed; charset=\"utf-8\"\r\n",
         "plain"},
        {"a value outside ASCII goes as 7-bit text",
         [](TSoAmazonMultiPartFormDataStream& s) { s.AddFormField("name", "M\xC3\xBCller"); return std::string(); },
         "Content-Disposition: form-data; name=\"name\"\r\n", "M?ller"},
        {"names outside ASCII and with a quote",
         [](TSoAmazonMultiPartFormDataStream& s) { s.AddFormField("gr\xC3\xB6\xC3\x9F" "e", "1", "a\"b.txt"); return std::string(); },
         "Content-Disposition: form-data; name=\"=?UTF-8?B?Z3LDtsOfZQ==?=\"; filename=\"a%22b.txt\"\r\n", "1"},
        {"base64 of the value in its character set",
         [](TSoAmazonMultiPartFormDataStream& s) {
             s.AddFormField("b", "\xC3\xA4" "bc", "", "", "utf-8").ContentTransfer = "base64";
             return std::string();
         },
         "Content-Disposition: form-data; name=\"b\"\r\nContent-Transfer-Encoding: base64\r\n", "w6RiYw=="},
        {"quoted-printable of the value",
         [](TSoAmazonMultiPartFormDataStream& s) {
             s.AddFormField("q", "a=b\r\n\xC3\xA4", "", "", "windows-1252").ContentTransfer = "Quoted-Printable";
             return std::string();
         },
         "Content-Disposition: form-data; name=\"q\"\r\nContent-Transfer-Encoding: Quoted-Printable\r\n",
         "a=3Db=0D=0A=E4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        TSoAmazonMultiPartFormDataStream stream;
        c.Add(stream);
        const int64_t declared = stream.Size();
        const std::string body = ReadWholeBody(stream, 5);
        const std::string& b = stream.Boundary();
        EXPECT_EQ("--" + b + "\r\n" + c.Head + "\r\n" + c.Data + "\r\n--" + b + "--\r\n", body);
        EXPECT_EQ(static_cast<int64_t>(body.size()), declared);
        const auto judged = JudgeMultipart(stream, body);
        EXPECT_EQ(0, judged.ExitCode) << judged.Output;
    }
    // The independent parser decodes the transfer encodings to the bytes of the value.
    TSoAmazonMultiPartFormDataStream encoded;
    encoded.AddFormField("q", "a=b\r\n" + std::string(80, 'z') + "\xC3\xA4", "", "", "windows-1252").ContentTransfer =
        "quoted-printable";
    const auto judged = JudgeMultipart(encoded, ReadWholeBody(encoded, 64));
    EXPECT_NE(std::string::npos, judged.Output.find("data=" + MultipartHex("a=b\r\n" + std::string(80, 'z') + "\xE4")))
        << judged.Output;
    ASSERT_EQ(0, ::chdir("/"));
}

TEST_F(SoMultipartTest, RefusedOperations)
{
    TSoAmazonMultiPartFormDataStream stream;
    // Without parts there is no body at all: nothing declared, nothing delivered.
    char byte = 0;
    EXPECT_EQ(0, stream.Size());
    EXPECT_EQ(0, stream.Read(&byte, 1));
    EXPECT_EQ("Unsupported operation.", MessageOf<EStreamError>([&] { stream.Write("x", 1); }));
    EXPECT_EQ("Unsupported operation.", MessageOf<EStreamError>([&] { stream.SetSize(3); }));
    EXPECT_THROW(stream.AddFile("file", folder.PathOf("missing.jpg")), EFOpenError);
    EXPECT_EQ(0u, stream.Fields().Count());
}

}  // namespace
}  // namespace orbenta
