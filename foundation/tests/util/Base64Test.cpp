/*
 * Checks Base64 encoding and decoding against known pairs, a round trip over every byte value,
 * input with line breaks, and malformed texts that must be refused.
 */
#include "foundation/util/Base64.h"

#include <gtest/gtest.h>

namespace orbenta {
namespace {

TEST(Base64, KnownTextsAndRoundTrip)
{
    struct Case {
        std::string Bytes;
        const char* Text;
    };
    const Case cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Text, EncodeBase64(c.Bytes));
        // Starting from "junk" shows that decoding replaces the old content; the row with the
        // empty text must leave an empty string.
        std::string bytes = "junk";
        ASSERT_TRUE(TryDecodeBase64(c.Text, bytes));
        EXPECT_EQ(c.Bytes, bytes);
    }
    std::string all;
    // As 256 leaves remainder 1 when divided by 3, three runs put each byte value at each position
    // of a three-byte group.
    for (int i = 0; i < 256 * 3; ++i) all.push_back(static_cast<char>(i));
    std::string back;
    ASSERT_TRUE(TryDecodeBase64(EncodeBase64(all), back));
    EXPECT_EQ(all, back);
}

TEST(Base64, LineBreaksAreSkipped)
{
    std::string bytes;
    ASSERT_TRUE(TryDecodeBase64("Zm9v\r\nYmFy\r\n", bytes));
    EXPECT_EQ("foobar", bytes);
}

TEST(Base64, RefusesWhatIsNotBase64)
{
    for (const char* text : {"Zg=", "Zg", "Z===", "Zm9v!", "Zg==Zg==", "=Zm9", "Zm=v", "Zm9v-_=="}) {
        SCOPED_TRACE(text);
        std::string bytes;
        EXPECT_FALSE(TryDecodeBase64(text, bytes));
    }
}

}  // namespace
}  // namespace orbenta
