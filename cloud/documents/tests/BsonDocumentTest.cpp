// The BSON reader and writer against the bson codec of the MongoDB Python driver: what we write it
// reads back, what it writes we read (handled types, skipped types, values left unread), and
// malformed documents, built byte by byte, fail with the reader's messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cloud/documents/BsonDocument.h"
#include "cloud/documents/DocumentErrors.h"
#include "platform/rtl/Streams.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using testing_support::RunToolCapture;

// Gives two lowercase digits per byte, high half first, so the byte 10 becomes "0a". The codec
// script is given documents in this form, and a test can compare them as plain text.
std::string BsonTestHex(const std::vector<uint8_t>& Bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : Bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// The reverse of BsonTestHex: takes the digits in pairs, so "0500" gives the bytes 5 and 0. Empty
// text gives no bytes, a single digit left at the end is ignored, and a pair without a hex digit
// makes std::stoi throw.
std::vector<uint8_t> BsonTestFromHex(const std::string& Hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < Hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(Hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Runs the Python script with Args, hands it Input and returns what it printed. Line ends at the
// back are stripped so that callers can compare the text whole or decode it as hex; the exit code
// goes out through ExitCode and is left for the caller to judge.
std::string BsonToolOutput(const std::vector<std::string>& Args, const std::string& Input, int& ExitCode)
{
    std::vector<std::string> argv{OB_PYTHON3, OB_BSON_TOOL_SCRIPT};
    argv.insert(argv.end(), Args.begin(), Args.end());
    const auto result = RunToolCapture(argv, Input);
    ExitCode = result.ExitCode;
    std::string out = result.Output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The codec's reading of a document: JSON with the BSON number types, or "invalid: ...".
std::string DecodedByCodec(const std::vector<uint8_t>& Bytes)
{
    int exitCode = -1;
    const std::string out = BsonToolOutput({"decode"}, BsonTestHex(Bytes), exitCode);
    // A refusal by the codec is a valid answer here, since the malformed cases expect one. Any
    // other failed run, such as a script that does not start, fails the test and shows its output.
    // rfind with position 0 tests only the start of the text.
    EXPECT_TRUE(exitCode == 0 || out.rfind("invalid:", 0) == 0) << out;
    return out;
}

// Name selects one of the documents that the script can build; its hex output is turned back into
// bytes. The exit code is checked with EXPECT because the fatal ASSERT macros work only in
// functions that return void.
std::vector<uint8_t> MadeByCodec(const std::string& Name)
{
    int exitCode = -1;
    const std::string out = BsonToolOutput({"make", Name}, {}, exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    return BsonTestFromHex(out);
}

// Handler adds the elements while WriteDocument runs, so the stream holds the finished document
// once the call returns. The bytes are copied out before the local stream goes away.
std::vector<uint8_t> BsonWritten(const TBsonDocumentHandler& Handler)
{
    TMemoryStream stream;
    TBsonDocumentWriter(stream, nullptr, Handler).WriteDocument();
    const auto* data = static_cast<const uint8_t*>(stream.Memory());
    return {data, data + stream.Size()};
}

// Reads a whole document from the bytes; the reader starts at position 0 with no end limit.
void BsonRead(const std::vector<uint8_t>& Bytes, const TBsonElementHandler& Handler, const std::string& Path = "root")
{
    TMemoryStream stream;
    stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    // Writing has moved the position behind the last byte; without the step back the reader would
    // start at the end of the stream.
    stream.SetPosition(0);
    TBsonDocumentReader reader(stream, Path, nullptr, Handler);
    reader.ReadElements();
}

TEST(BsonDocumentWriter, EmptyDocumentIsFiveBytes)
{
    const auto bytes = BsonWritten({});
    // The size comes first, in four bytes with the lowest in front, and counts itself and the end
    // byte: 4 + 0 + 1 = 5.
    EXPECT_EQ(BsonTestHex(bytes), "0500000000");
    EXPECT_EQ(DecodedByCodec(bytes), "{}");
}

TEST(BsonDocumentWriter, EveryWrittenTypeIsReadByTheCodec)
{
    const auto bytes = BsonWritten([](IBsonDocumentWriter& w, TObject*) {
        w.WriteDouble("d", -0.25);
        // The accented letter takes two bytes in UTF-8, so this text has five letters but six
        // bytes; a length counted in letters would break the document. The escape ends after A9
        // because the next character, l, is no hex digit.
        w.WriteString("s", "h\xC3\xA9llo");
        w.WriteString("empty", "");
        w.WriteBoolean("t", true);
        w.WriteBoolean("f", false);
        // This is -(2^53 + 1), which a double cannot hold. If the value passed through a double on
        // the way, the last digit would change.
        w.WriteInt64("i", -9007199254740993LL);
        w.WriteInt64("max", INT64_MAX);
        w.WriteNull("n");
        w.WriteArray("arr", nullptr, [](IBsonDocumentWriter& a, TObject*) {
            a.WriteDocument("0", nullptr, [](IBsonDocumentWriter& d, TObject*) { d.WriteInt64("x", 1); });
            a.WriteDocument("1", nullptr, [](IBsonDocumentWriter& d, TObject*) { d.WriteInt64("x", 2); });
        });
        w.WriteDocument("doc", nullptr, [](IBsonDocumentWriter& d, TObject*) {
            // An element name may be empty; the codec must still find the text under the name "".
            d.WriteDocument("deeper", nullptr, [](IBsonDocumentWriter& e, TObject*) { e.WriteString("", "no name"); });
        });
        // An element behind the nested documents: it shows up at the top level only if their sizes
        // and end bytes are right.
        w.WriteString("last", "z");
    });
    EXPECT_EQ(DecodedByCodec(bytes),
              R"({"d": {"$double": "-0.25"}, "s": "héllo", "empty": "", "t": true, "f": false, )"
              R"("i": {"$int64": "-9007199254740993"}, "max": {"$int64": "9223372036854775807"}, "n": null, )"
              R"("arr": [{"x": {"$int64": "1"}}, {"x": {"$int64": "2"}}], "doc": {"deeper": {"": "no name"}}, )"
              R"("last": "z"})");
}

TEST(BsonDocumentWriter, ArrayElementsAreNamedByIndexAndReadBack)
{
    // The handler passes the index names "0" and "1" itself, as BSON stores an array as a document
    // whose element names are the indexes. Reading hands the same names back.
    const auto bytes = BsonWritten([](IBsonDocumentWriter& w, TObject*) {
        w.WriteArray("list", nullptr, [](IBsonDocumentWriter& a, TObject*) {
            a.WriteDocument("0", nullptr, [](IBsonDocumentWriter& d, TObject*) { d.WriteString("k", "a"); });
            a.WriteDocument("1", nullptr, [](IBsonDocumentWriter& d, TObject*) { d.WriteString("k", "b"); });
        });
    });
    std::vector<std::string> seen;
    BsonRead(bytes, [&](IBsonDocumentReader& r, const std::string& name, TObject*, uint8_t type) {
        r.ReadArray(name, type, nullptr, [&](IBsonDocumentReader& a, const std::string& index, TObject*, uint8_t t) {
            a.ReadDocument(index, t, nullptr, [&](IBsonDocumentReader& d, const std::string& key, TObject*, uint8_t kt) {
                seen.push_back(index + ":" + key + "=" + d.ReadString(key, kt));
            });
        });
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"0:k=a", "1:k=b"}));
}

TEST(BsonDocumentWriter, NameWithZeroByteIsRefused)
{
    // The length 3 is given because a plain literal would end at the zero and give the harmless
    // name "a". In BSON a zero byte ends the name, so if this one were written, a reader would see
    // the name "a" and take the following "b" for data.
    EXPECT_THROW(BsonWritten([](IBsonDocumentWriter& w, TObject*) { w.WriteNull(std::string("a\0b", 3)); }),
                 EWriteError);
}

// Reads every handled type of the codec's document and leaves the rest to be passed over.
void BsonReadHandled(IBsonDocumentReader& r, const std::string& name, uint8_t type, std::vector<std::string>& seen)
{
    // Each case must call the reader that fits the type, because a wrong one throws. Values are
    // noted in the order of the document, which lets the caller compare one flat list.
    switch (type) {
    // ReadDouble is given no type, so it is called only once the type is known to be a double.
    case BsonTypes::Double: seen.push_back(name + "=" + std::to_string(r.ReadDouble(name))); break;
    case BsonTypes::String: seen.push_back(name + "=" + r.ReadString(name, type)); break;
    case BsonTypes::Boolean: seen.push_back(name + "=" + (r.ReadBoolean(name, type) ? "true" : "false")); break;
    // The value is in milliseconds since the start of 1970 in UTC: 1682936430500 is 2023-05-01
    // 10:20:30.500.
    case BsonTypes::DateTime: seen.push_back(name + "=" + std::to_string(r.ReadDateTime(name, type))); break;
    case BsonTypes::Int64: seen.push_back(name + "=" + std::to_string(r.ReadInt64(name, type))); break;
    case BsonTypes::Document:
    case BsonTypes::Array: {
        // Documents and arrays are both noted with braces, so the list shows where the nested
        // elements begin and end.
        seen.push_back(name + "={");
        auto inner = [&](IBsonDocumentReader& d, const std::string& n, TObject*, uint8_t t) { BsonReadHandled(d, n, t, seen); };
        if (type == BsonTypes::Document)
            r.ReadDocument(name, type, nullptr, inner);
        else
            r.ReadArray(name, type, nullptr, inner);
        seen.push_back("}");
        break;
    }
    // Nothing is read here, so the reader itself has to find the end of the value before it can
    // hand over the next element.
    default: seen.push_back(name + " left as type " + std::to_string(type)); break;
    }
}

// Unhandled types stand between handled ones in this document. A wrong length for a single skipped
// value would garble what follows it, so the closing "tail=end" also vouches for the skips before
// it.
TEST(BsonDocumentReader, ReadsTheCodecsDocumentAndPassesOverWhatItDoesNotHandle)
{
    std::vector<std::string> seen;
    BsonRead(MadeByCodec("all_types"), [&](IBsonDocumentReader& r, const std::string& name, TObject*, uint8_t type) {
        BsonReadHandled(r, name, type, seen);
    });
    // std::to_string prints doubles with six decimals, hence "1.500000". The 32-bit integer is
    // expected as type 16 and left over: it is not turned into a 64-bit one.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "double=1.500000", "string=h\xC3\xA9llo", "document={", "inner=7", "name=in", "}",
                        "array={", "0=2.500000", "1=x", "}", "binary left as type 5", "objectid left as type 7",
                        "true=true", "false=false", "datetime=1682936430500",
                        // the null element is never handed over
                        "regex left as type 11", "code left as type 13", "code_w_scope left as type 15",
                        "int32 left as type 16", "timestamp left as type 17", "int64=-9007199254740993",
                        "decimal left as type 19", "minkey left as type 255", "maxkey left as type 127",
                        "tail=end"}));
}

TEST(BsonDocumentReader, ElementsLeftUnreadArePassedOver)
{
    std::vector<std::string> seen;
    BsonRead(MadeByCodec("all_types"), [&](IBsonDocumentReader& r, const std::string& name, TObject*, uint8_t type) {
        // Unlike in the test above, the numbers, texts, document and array are left unread as
        // well, so the way to "tail" depends on skipping the handled types correctly too.
        if (name == "tail") seen.push_back(r.ReadString(name, type));
    });
    BsonRead(MadeByCodec("all_types"), nullptr);  // no handler: everything passed over
    EXPECT_EQ(seen, std::vector<std::string>{"end"});
}

TEST(BsonDocumentReader, ErrorThreeLevelsDownNamesTheElementOnce)
{
    const auto bytes = MadeByCodec("nested");
    // The handlers are defined from the innermost outwards because each outer one holds the next
    // by reference. They have to stay alive until BsonRead returns.
    TBsonElementHandler level3 = [](IBsonDocumentReader& r, const std::string& name, TObject*, uint8_t type) {
        if (name == "c") r.ReadInt64(name, type);  // a string: the wrong type
    };
    TBsonElementHandler level2 = [&](IBsonDocumentReader& r, const std::string& name, TObject*, uint8_t type) {
        if (name == "b") r.ReadDocument(name, type, nullptr, level3);
    };
    TBsonElementHandler level1 = [&](IBsonDocumentReader& r, const std::string& name, TObject*, uint8_t type) {
        if (name == "a") r.ReadDocument(name, type, nullptr, level2);
    };
    try {
        BsonRead(bytes, level1);
        FAIL() << "no error";
    } catch (const ELoadBsonItemException& e) {
        // The error leaves through three nested reads, yet the "Error loading" prefix and the full
        // path appear once. An implementation that wrapped the error again at each level would
        // fail this comparison.
        EXPECT_STREQ(e.what(), "Error loading 'root\\a\\b\\c' (Cnt=1): BSON element 'c' has type 2, but 18 is expected");
    }
}

// A small builder of documents: elements are appended, Finish() puts the size in front and the
// end byte behind.
class TBsonBytes {
public:
    // Returns the builder itself, as the other appending methods do, so a case can be written as
    // one chain in the order of its bytes.
    TBsonBytes& Byte(uint8_t b)
    {
        bytes_.push_back(b);
        return *this;
    }
    TBsonBytes& Int32(int32_t v)
    {
        // The lowest byte goes first, as BSON demands: 100 becomes 64 00 00 00 in hex. The value
        // is shifted as unsigned so that negative numbers give their plain bit pattern.
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    // Adds the characters alone, with neither a length nor a zero byte. Cases add both themselves
    // and can so leave one out or state it wrongly.
    TBsonBytes& Text(const std::string& s)
    {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    // The head of an element: type byte, name, zero byte. Name(3, "d") gives 03 64 00 in hex; the
    // value has to be appended next.
    TBsonBytes& Name(uint8_t type, const std::string& name) { return Byte(type).Text(name).Byte(0); }
    TBsonBytes& Raw(const std::vector<uint8_t>& b)
    {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    // SizeDelta changes the declared size from the true one.
    std::vector<uint8_t> Finish(int32_t SizeDelta = 0) const
    {
        TBsonBytes doc;
        // The 5 stands for the four size bytes and the end byte. In the cut double the element has
        // 3 + 8 = 11 bytes, so the true size is 16 and a SizeDelta of -4 declares 12.
        doc.Int32(static_cast<int32_t>(bytes_.size() + 5) + SizeDelta).Raw(bytes_).Byte(0);
        return doc.bytes_;
    }
    // Puts DeclaredSize in front unchecked and adds no end byte, which gives streams that stop too
    // early. An empty builder gives just the four size bytes.
    std::vector<uint8_t> Unfinished(int32_t DeclaredSize) const
    {
        TBsonBytes doc;
        doc.Int32(DeclaredSize).Raw(bytes_);
        return doc.bytes_;
    }

private:
    std::vector<uint8_t> bytes_;
};

// Reads texts and doubles and throws the values away, since the callers are after the errors;
// other types are left to be skipped.
TBsonElementHandler BsonReadEveryString()
{
    return [](IBsonDocumentReader& r, const std::string& name, TObject*, uint8_t type) {
        if (type == BsonTypes::String) r.ReadString(name, type);
        if (type == BsonTypes::Double) r.ReadDouble(name);
        // The handler for the inner document is made only when such a document is met, so the
        // function calling itself ends with the nesting of the data.
        if (type == BsonTypes::Document) r.ReadDocument(name, type, nullptr, BsonReadEveryString());
    };
}

TEST(BsonDocumentReader, MalformedDocumentsFailWithTheirMessage)
{
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
        // With a handler the value readers meet the fault, and the message starts with the
        // element's path. Without one the reader meets it in its own reading or skipping, and the
        // message has no such prefix.
        bool WithHandler;
        // The sizes decide which check fires. For the name past the document, 1 + 9 + 1 bytes make
        // a true size of 16, and -8 declares 8, leaving three bytes for the name. For the early
        // end byte, the document declares 11 bytes, but the zero after the boolean ends it after
        // 9.
        std::string Message;
    } cases[] = {
        {"embedded document runs past its parent", TBsonBytes().Name(3, "d").Int32(100).Finish(), true,
         "Error loading 'root\\d' (Cnt=0): Error reading BSON data: unexpected end of document reading document size"},
        {"string longer than its document", TBsonBytes().Name(2, "s").Int32(100).Text("abc").Byte(0).Finish(), true,
         "Error loading 'root\\s' (Cnt=0): BSON string of element 's' is too large (100)"},
        {"string without its zero byte", TBsonBytes().Name(2, "s").Int32(2).Text("ab").Finish(), true,
         "Error loading 'root\\s' (Cnt=0): BSON string 's' is not null terminated"},
        {"double cut by the document's size", TBsonBytes().Name(1, "d").Int32(0).Int32(0).Finish(-4), true,
         "Error loading 'root\\d' (Cnt=0): Error reading 'd' from BSON stream: unexpected end of document"},
        {"stream ends before the declared size", TBsonBytes().Name(1, "d").Int32(0).Int32(0).Unfinished(64), false,
         "Error reading 'BSON element type' from BSON stream: unexpected end of stream"},
        {"element name past the document", TBsonBytes().Byte(1).Text("long-name").Byte(0).Finish(-8), false,
         "Error reading CString 'BSON element name' from BSON stream: unexpected end of document"},
        {"binary skipped past the document", TBsonBytes().Name(5, "b").Int32(50).Byte(0).Text("xy").Finish(), false,
         "Error skipping 'b' from BSON stream: unexpected end of document"},
        {"binary skipped past the stream", TBsonBytes().Name(5, "b").Int32(50).Byte(0).Text("xy").Unfinished(200), false,
         "Error skipping 'b' from BSON stream: unexpected end of stream"},
        {"embedded document skipped with a size below five", TBsonBytes().Name(3, "d").Int32(0).Finish(), false,
         "Error reading BSON data: invalid document size (0)"},
        {"document size below five", TBsonBytes().Unfinished(4), false,
         "Error reading BSON data: invalid document size (4)"},
        {"end byte before the declared size", TBsonBytes().Name(8, "t").Byte(1).Byte(0).Byte(0).Finish(), false,
         "Error reading BSON data: document 'root' does not end where its size says"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        try {
            BsonRead(c.Bytes, c.WithHandler ? BsonReadEveryString() : TBsonElementHandler());
            // ADD_FAILURE does not leave the function as FAIL would, so the codec check and the
            // remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.Message);
        }
        // The codec refuses every one of them too.
        EXPECT_EQ(DecodedByCodec(c.Bytes).rfind("invalid:", 0), 0u);
    }
}

TEST(BsonDocumentReader, EmbeddedSizeOverrunInTheCodecsDocumentIsRefused)
{
    auto bytes = MadeByCodec("nested");
    // The document "a" starts after the size (4), "top" (1 + 4 + 8) and the header of "a" (1 + 2).
    const size_t sizeOfA = 4 + 13 + 3;
    // The size is stored lowest byte first, so this makes the declared size of "a" larger by 40,
    // provided the byte was below 216. The parent's size stays as it was, so "a" now claims to
    // reach past it.
    bytes[sizeOfA] = static_cast<uint8_t>(bytes[sizeOfA] + 40);
    try {
        BsonRead(bytes, BsonReadEveryString());
        FAIL() << "no error";
    } catch (const ELoadBsonItemException& e) {
        // Cnt is 1 here, where "top" comes before "a", and 0 in the table above, where the failing
        // element is the first.
        EXPECT_EQ(e.Message,
                  "Error loading 'root\\a' (Cnt=1): Error reading BSON data: unexpected end of document reading document size");
    }
    EXPECT_EQ(DecodedByCodec(bytes).rfind("invalid:", 0), 0u);
}

TEST(BsonDocumentReader, PassesOverTypesTheCodecReadsButDoesNotWrite)
{
    // Undefined (6), a database pointer (12: a string and 12 bytes), a symbol (14) and a type the
    // format does not know (0x20 has no value), each before an element that must still be read.
    const auto bytes = TBsonBytes()
                           .Name(6, "undefined")
                           .Name(12, "pointer").Int32(3).Text("db").Byte(0).Text("0123456789ab")
                           .Name(14, "symbol").Int32(4).Text("sym").Byte(0)
                           .Name(8, "last").Byte(1)
                           .Finish();
    EXPECT_EQ(DecodedByCodec(bytes).rfind("{\"undefined\": null, \"pointer\": {\"$type\": \"DBRef\"}, \"symbol\": \"sym\", \"last\": true}", 0), 0u);
    std::vector<std::string> seen;
    BsonRead(bytes, [&](IBsonDocumentReader& r, const std::string& name, TObject*, uint8_t type) {
        // The names are recorded before anything is read, and just "last" has its value read. A
        // wrong skip shows as a missing or garbled name in the list.
        seen.push_back(name);
        if (name == "last") {
            EXPECT_TRUE(r.ReadBoolean(name, type));
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"undefined", "pointer", "symbol", "last"}));

    seen.clear();
    // The type 0x20 is taken to have no value, so the byte after its name is already the type of
    // "last". Assuming any value length would swallow part of that element.
    BsonRead(TBsonBytes().Name(0x20, "unknown").Name(8, "last").Byte(1).Finish(),
             [&](IBsonDocumentReader& r, const std::string& name, TObject*, uint8_t type) {
                 seen.push_back(name);
                 if (name == "last") {
                     EXPECT_TRUE(r.ReadBoolean(name, type));
                 }
             });
    EXPECT_EQ(seen, (std::vector<std::string>{"unknown", "last"}));
}

TEST(BsonDocumentReader, StringOfLengthOneIsEmpty)
{
    // Starts with a text the document does not hold, so an empty result proves that the string was
    // read. The stored length counts the zero byte, which makes 1 the length of an empty string.
    std::string text = "unset";
    BsonRead(TBsonBytes().Name(2, "s").Int32(1).Byte(0).Name(8, "b").Byte(1).Finish(),
             [&](IBsonDocumentReader& r, const std::string& name, TObject*, uint8_t type) {
                 if (name == "s") text = r.ReadString(name, type);
             });
    EXPECT_EQ(text, "");
}

TEST(BsonDocumentReader, BooleanIsTrueOnlyForOne)
{
    std::vector<bool> values;
    // The byte 2 is the telling case: it reads as false, so the reader compares with 1 and does
    // not test for non-zero.
    BsonRead(TBsonBytes().Name(8, "a").Byte(1).Name(8, "b").Byte(2).Name(8, "c").Byte(0).Finish(),
             [&](IBsonDocumentReader& r, const std::string& name, TObject*, uint8_t type) {
                 values.push_back(r.ReadBoolean(name, type));
             });
    EXPECT_EQ(values, (std::vector<bool>{true, false, false}));
}

TEST(BsonDocumentReader, EndLimitBoundsTheDocument)
{
    const auto bytes = TBsonBytes().Name(8, "a").Byte(1).Finish();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    // The document has 4 + 4 + 1 = 9 bytes, so a limit of 8 cuts off its end and the limit of 3
    // below cannot even hold the size. Creating the reader is enough to throw; ReadElements is not
    // called.
    EXPECT_THROW(TBsonDocumentReader(stream, "root", nullptr, {}, static_cast<int64_t>(bytes.size()) - 1), EBsonReadError);
    stream.SetPosition(0);
    EXPECT_THROW(TBsonDocumentReader(stream, "root", nullptr, {}, 3), EBsonReadError);
    stream.SetPosition(0);
    TBsonDocumentReader(stream, "root", nullptr, {}, static_cast<int64_t>(bytes.size())).ReadElements();
    // With the limit exactly at the end the read succeeds and leaves the stream right behind the
    // end byte, so nothing beyond the document is consumed.
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(bytes.size()));
}

}  // namespace
}  // namespace orbenta
